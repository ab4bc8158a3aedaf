#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>

namespace gridhawk::testing {

// Same kinds (an unsigned 5 is not an integer 5), same values, same key order: stricter than
// the library's ==, which takes 5u for 5 and ignores the order of keys.
inline bool sameJson(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b)
{
    if (a.type() != b.type() || a.size() != b.size())
        return false;
    if (a.is_object()) {
        for (auto x = a.items().begin(), y = b.items().begin(); x != a.items().end(); ++x, ++y) {
            if (x.key() != y.key() || !sameJson(x.value(), y.value()))
                return false;
        }
        return true;
    }
    if (a.is_array()) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!sameJson(a[i], b[i]))
                return false;
        }
        return true;
    }
    return a == b;
}

}  // namespace gridhawk::testing
