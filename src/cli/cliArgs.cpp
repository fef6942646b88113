#include "cliArgs.h"

#include <algorithm>
#include <charconv>

TCliArgs TCliArgs::Parse(const std::vector<std::string>& aArgs, std::span<const TOptionSpec> aOptions) {
    TCliArgs result;
    bool optionsEnded = false;
    for (size_t i = 0; i < aArgs.size(); ++i) {
        const std::string& arg = aArgs[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            result.FPositional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const auto known = std::find_if(aOptions.begin(), aOptions.end(),
                                        [&](const TOptionSpec& s) { return name == s.Name; });
        if (known == aOptions.end())
            throw ECliUsage("unknown option " + name);
        if (result.Has(name))
            throw ECliUsage("option " + name + " given twice");
        if (!known->HasValue) {
            if (eq != std::string::npos)
                throw ECliUsage("option " + name + " takes no value");
            result.FValues[name];
        } else if (eq != std::string::npos) {
            result.FValues[name] = arg.substr(eq + 1);
        } else {
            if (i + 1 >= aArgs.size())
                throw ECliUsage("option " + name + " needs a value");
            result.FValues[name] = aArgs[++i];
        }
    }
    return result;
}

uint64_t TCliArgs::GetUInt(const std::string& aName, uint64_t aDefault, uint64_t aMin, uint64_t aMax) const {
    const auto it = FValues.find(aName);
    if (it == FValues.end())
        return aDefault;
    const std::string& text = it->second;
    uint64_t value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size() || value < aMin ||
        value > aMax)
        throw ECliUsage("option " + aName + " needs a whole number from " + std::to_string(aMin) + " to " +
                        std::to_string(aMax) + ", not \"" + text + "\"");
    return value;
}
