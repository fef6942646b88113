/*
 * Text forms for kro-cli output. Scaled integers are built from their digits, floats from
 * to_chars, and hexadecimal through snprintf.
 */
#include "cliFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>

std::string ScaledToText(int32_t aValue, unsigned aPoint) {
    // The magnitude in 64 bits, so that INT32_MIN negates safely.
    const int64_t value = aValue;
    std::string digits = std::to_string(value < 0 ? -value : value);
    // Zeros are padded so that one digit stays before the point: 5 with 2 decimals gives "005",
    // and then "0.05".
    if (digits.size() <= aPoint)
        digits.insert(0, aPoint + 1 - digits.size(), '0');
    if (aPoint > 0)
        digits.insert(digits.size() - aPoint, 1, '.');
    if (value < 0)
        digits.insert(0, 1, '-');
    return digits;
}

std::string FloatToText(float aValue) {
    if (std::isnan(aValue))
        return "nan";
    if (std::isinf(aValue))
        return aValue < 0 ? "-inf" : "inf";
    char buf[32];
    // to_chars without a precision gives the shortest text that reads back as the same float.
    const auto res = std::to_chars(buf, buf + sizeof buf, aValue);
    return std::string(buf, res.ptr);
}

std::string HexText(uint32_t aValue, int aDigits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%.*x", aDigits, aValue);
    return buf;
}
