// A strict reader of the JSON that kro-cli writes, for checking its output in tests. Numbers keep
// their text, so a test can ask for the exact decimal ("123.4") as well as the value.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TJsonMember;

struct TJsonValue {
    enum TKind { jkNull, jkBool, jkNumber, jkString, jkArray, jkObject } Kind = jkNull;
    bool BoolValue = false;
    std::string Text; // a string's content, or a number as written
    std::vector<TJsonValue> Items;
    // A pair of a string and this still incomplete type is more than Clang's standard library lets
    // a vector hold; a struct of the same two members is not.
    std::vector<TJsonMember> Members;

    bool IsNull() const { return Kind == jkNull; }
    bool Has(const std::string& aKey) const;
    // Member or item; raise std::runtime_error when absent or of the wrong kind.
    const TJsonValue& operator[](const std::string& aKey) const;
    const TJsonValue& operator[](size_t aIndex) const;
    double Number() const;
    size_t Size() const;
    std::vector<std::string> Keys() const;
};

struct TJsonMember {
    std::string first;
    TJsonValue second;
};

inline size_t TJsonValue::Size() const {
    return Kind == jkArray ? Items.size() : Members.size();
}

// Raises std::runtime_error with the offset of the first fault; anything after the value but
// blanks is a fault too.
TJsonValue ParseJson(std::string_view aText);
