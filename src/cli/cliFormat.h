// Text forms of the values that kro-cli prints, shared by its commands.
#pragma once

#include <cstdint>
#include <string>

// A scaled field of a history file (an integer with its own decimal point count) as the exact
// decimal it stands for: 1234 with 1 decimal gives "123.4", -5 with 2 gives "-0.05", 800 with
// 1 gives "80.0". Built from the digits, never through a double, so it is a valid JSON number
// equal to the recorder's value.
std::string ScaledToText(int32_t aValue, unsigned aPoint);

// The shortest decimal text that reads back as the same float ("10000", "0.1", "1e+20");
// "nan", "inf" or "-inf" for the values that have no decimal form.
std::string FloatToText(float aValue);

// aValue as "0x" followed by at least aDigits lower-case hexadecimal digits ("0x0007").
std::string HexText(uint32_t aValue, int aDigits);

// Shown instead of a time whose stamp in the file is no valid date (all zeros, say).
inline constexpr const char* cInvalidTimeText = "(invalid time)";
