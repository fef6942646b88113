// TCliArgs: the arguments of one kro-cli command, checked against the options it accepts.
//
// Options are "--name VALUE" or "--name=VALUE" for options with a value and "--name" for flags;
// they may stand before or after the positional arguments, and "--" ends the options (a file
// named "-x" is given as "-- -x"). Every fault is an ECliUsage, which the entry reports with the
// command's usage line and exit code 2.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

class ECliUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// aMsgId through the catalogue of the run's language, each "%s" replaced by the next of aArgs: every
// text kro-cli writes is in that one language.
std::string CliText(const char* aMsgId, std::initializer_list<std::string> aArgs = {});

struct TOptionDef {
    const char* Name; // with its dashes: "--rows"
    bool HasValue;
};

class TCliArgs {
public:
    static TCliArgs Parse(const std::vector<std::string>& aArgs, std::span<const TOptionDef> aOptions);

    const std::vector<std::string>& Positional() const { return FPositional; }
    bool Has(const std::string& aName) const { return FValues.count(aName) != 0; }
    // The option's value as an unsigned integer in aMin … aMax, or aDefault when the option is
    // absent; anything else (signs, blanks, hex, overflow) is an ECliUsage naming the option.
    uint64_t GetUInt(const std::string& aName, uint64_t aDefault, uint64_t aMin, uint64_t aMax) const;
    // The option's value as given (times, numbers with a sign or a point), or nullptr when absent.
    const std::string* Value(const std::string& aName) const {
        const auto it = FValues.find(aName);
        return it == FValues.end() ? nullptr : &it->second;
    }

private:
    std::vector<std::string> FPositional;
    std::map<std::string, std::string> FValues;
};
