#pragma once

#include "platform/core/export.h"

#include <QString>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

namespace gridhawk {

// A stored session record that cannot be summed up (a text field stored as another kind).
class GRIDHAWK_APP_EXPORT SessionSummaryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The ticker's line for the newest session record (nullopt: the user has none). Throws
// SessionSummaryError when a field that must be text holds something else.
GRIDHAWK_APP_EXPORT QString summarizeSession(const std::optional<QVariantMap>& newestRecord);

// What the ticker scrolls for a summary: the summary, or the invitation when there is none.
GRIDHAWK_APP_EXPORT QString raceTickerText(const QString& sessionSummary);

// Track wetness and sky names, as the ticker shows them.
GRIDHAWK_APP_EXPORT QString trackWetnessName(const QVariant& stored);
GRIDHAWK_APP_EXPORT QString skiesName(const QVariant& stored);

}  // namespace gridhawk
