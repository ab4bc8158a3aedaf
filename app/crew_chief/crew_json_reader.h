#pragma once

#include "platform/core/export.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace gridhawk {

// The crew feed's JSON text read in one pass, for the forms the feed sends: the strict grammar,
// UTF-8 checked, the escapes other than "\u". Gives up (nullopt) on anything else: a "\u" escape,
// a byte-order mark, a whole number beyond 64 bits, a real number out of the range of double, any
// error, arrays and objects nested deeper than `maxDepth` (at most 64). What it reads equals what nlohmann::ordered_json::parse reads from the same text; what it
// gives up on is left to that parser, whose verdict then stands.
GRIDHAWK_APP_EXPORT std::optional<nlohmann::ordered_json> readCrewJsonQuickly(std::string_view text, int maxDepth = 64);

}  // namespace gridhawk
