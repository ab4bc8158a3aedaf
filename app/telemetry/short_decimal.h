#pragma once

#include <cstdint>
#include <cstddef>
#include <optional>

namespace gridhawk {

// Reads the decimals the feeds write most ("-12.375", "91.250", "4200"): an optional "-", digits,
// and an optional "." with digits, 15 digits at the most in all; nullopt for any other form,
// which the caller then reads with its general parser. The value is exactly the one
// std::from_chars gives: up to 15 digits the digits make a whole number below 2^53 and the
// power of ten is exact too, so their quotient is rounded once, as from_chars rounds.
// For char (UTF-8) and char16_t (UTF-16) text alike; several hundred fields a record go through
// this instead of a library call each.
template <typename Char>
std::optional<double> readShortDecimal(const Char* p, std::ptrdiff_t n)
{
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr int kMaxDigits = 15;
    std::ptrdiff_t i = 0;
    const bool negative = n > 0 && p[0] == Char('-');
    if (negative)
        ++i;
    std::uint64_t digits = 0;
    int count = 0;
    const auto readDigits = [&] {
        const std::ptrdiff_t start = i;
        while (i < n && p[i] >= Char('0') && p[i] <= Char('9')) {
            if (++count > kMaxDigits)
                return false;
            digits = digits * 10 + static_cast<std::uint64_t>(p[i] - Char('0'));
            ++i;
        }
        return i > start;
    };
    if (!readDigits())
        return std::nullopt;
    int fractionDigits = 0;
    if (i < n && p[i] == Char('.')) {
        ++i;
        const int before = count;
        if (!readDigits())
            return std::nullopt;
        fractionDigits = count - before;
    }
    if (i != n)
        return std::nullopt;
    const double value = static_cast<double>(digits) / kPowersOfTen[fractionDigits];
    return negative ? -value : value;
}

}  // namespace gridhawk
