/*
 * Writes one JSON document into a string the caller owns. FStack holds one entry per open object
 * or array, recording its kind and whether it has items yet. Every value goes through BeforeValue,
 * which places the comma and line break. Inside an object, Key must come before each value, and
 * FAfterKey marks that it did. An indent above 0 puts each item on its own line, FIndent spaces
 * per level, while 0 writes everything on one line; asserts check the order of calls in debug
 * builds.
 */
#include "jsonWriter.h"

#include "uUtf.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>

// The round trip repairs the text before escaping; quote, backslash and the named control
// characters get their short escapes.
std::string JsonQuote(std::string_view aText) {
    // Through UTF-16 and back: valid text comes back unchanged, every malformed sequence as U+FFFD.
    const std::string text = Utf16ToUtf8(Utf8ToUtf16(std::string(aText)));
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

TJsonWriter::TJsonWriter(std::string& aOut, int aIndent) : FOut(aOut), FIndent(aIndent) {}

// Indents by the depth of open containers; with no indent, nothing is written.
void TJsonWriter::NewLine() {
    if (FIndent <= 0)
        return;
    FOut += '\n';
    FOut.append(FStack.size() * static_cast<size_t>(FIndent), ' ');
}

// A value right after its key takes no comma, and the root value takes no separator at all.
void TJsonWriter::BeforeValue() {
    if (FAfterKey) {
        FAfterKey = false;
        return;
    }
    if (FStack.empty()) {
        assert(!FHasRoot && "one JSON document per writer");
        FHasRoot = true;
        return;
    }
    TLevel& level = FStack.back();
    assert(!level.IsObject && "a member of an object needs its Key first");
    if (level.HasItems)
        FOut += ',';
    level.HasItems = true;
    NewLine();
}

void TJsonWriter::Key(std::string_view aName) {
    assert(!FStack.empty() && FStack.back().IsObject && !FAfterKey);
    TLevel& level = FStack.back();
    if (level.HasItems)
        FOut += ',';
    level.HasItems = true;
    NewLine();
    FOut += JsonQuote(aName);
    FOut += FIndent > 0 ? ": " : ":";
    FAfterKey = true;
}

void TJsonWriter::BeginObject() {
    BeforeValue();
    FOut += '{';
    FStack.push_back({true, false});
}

void TJsonWriter::BeginArray() {
    BeforeValue();
    FOut += '[';
    FStack.push_back({false, false});
}

// The level is popped before NewLine, so the closing bracket lines up with its opening line; an
// empty container stays "{}" or "[]". A line break ends the document when indenting.
void TJsonWriter::Close(bool aObject) {
    assert(!FStack.empty() && FStack.back().IsObject == aObject && !FAfterKey);
    const bool hadItems = FStack.back().HasItems;
    FStack.pop_back();
    if (hadItems)
        NewLine();
    FOut += aObject ? '}' : ']';
    if (FStack.empty() && FIndent > 0)
        FOut += '\n';
}

void TJsonWriter::EndObject() {
    Close(true);
}
void TJsonWriter::EndArray() {
    Close(false);
}

void TJsonWriter::String(std::string_view aText) {
    BeforeValue();
    FOut += JsonQuote(aText);
}

void TJsonWriter::Int(int64_t aValue) {
    BeforeValue();
    FOut += std::to_string(aValue);
}

void TJsonWriter::UInt(uint64_t aValue) {
    BeforeValue();
    FOut += std::to_string(aValue);
}

void TJsonWriter::Bool(bool aValue) {
    BeforeValue();
    FOut += aValue ? "true" : "false";
}

void TJsonWriter::Null() {
    BeforeValue();
    FOut += "null";
}

// Appended unchecked; the caller must give valid JSON number text.
void TJsonWriter::RawNumber(std::string_view aNumber) {
    BeforeValue();
    FOut.append(aNumber);
}

void TJsonWriter::StringMember(std::string_view aKey, std::string_view aText) {
    Key(aKey);
    String(aText);
}

void TJsonWriter::UIntMember(std::string_view aKey, uint64_t aValue) {
    Key(aKey);
    UInt(aValue);
}

namespace {

// JSON has no infinities or NaN, so these are written as null.
template <typename T>
void AppendShortest(std::string& aOut, T aValue) {
    if (!std::isfinite(aValue)) {
        aOut += "null";
        return;
    }
    char buf[32];
    aOut.append(buf, std::to_chars(buf, buf + sizeof buf, aValue).ptr);
}

} // namespace

// std::to_chars of a float writes the shortest text for a float, so 0.1f gives "0.1", where as a
// double it would be 0.10000000149011612.
void TJsonWriter::Float(float aValue) {
    BeforeValue();
    AppendShortest(FOut, aValue);
}

void TJsonWriter::Double(double aValue) {
    BeforeValue();
    AppendShortest(FOut, aValue);
}
