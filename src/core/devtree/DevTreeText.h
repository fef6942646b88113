// Attribute texts of the device tree file. Numbers are written and read the same way whatever the
// user's locale, so a file written under one language setting reads back under any other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The shortest text that reads back as the same number, with a decimal point ("0.5", "1").
std::string FloatToAttr(double aValue);
// A finite decimal number written with a point or a comma; blanks around it are ignored.
bool TryAttrToFloat(std::string_view aText, double& aValue);

// A decimal integer, or a hexadecimal one after "$" or "0x" (up to eight digits, taken as the
// 32-bit pattern, so "$FFFFFFFF" is -1); an optional sign first; blanks around it are ignored.
bool TryAttrToInt(std::string_view aText, int& aValue);
// A colour as "$" and eight upper-case hexadecimal digits ("$00C0C0C0").
std::string ColorToAttr(uint32_t aColor);
// Any integer text of TryAttrToInt, taken as the colour's 32-bit pattern.
bool TryAttrToColor(std::string_view aText, uint32_t& aColor);

// Files of earlier stations carry a bare "&" in attribute values. Every "&" that does not begin a
// character or entity reference ("&amp;", "&#10;", "&#x41;") becomes "&amp;".
std::string EscapeBareAmpersands(std::string_view aXml);
