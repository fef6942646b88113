/*
 * Turns a command's argument list into positional arguments and option values, checked against the
 * command's option table, and reads option values as bounded unsigned numbers. Parse makes one
 * pass, in which an option may take its value from the next argument. GetUInt then converts the
 * stored text when a command asks for it. Every fault becomes an ECliUsage whose text goes through
 * the run's catalogue.
 */
#include "cliArgs.h"

#include "uAppUtils.h"

#include <algorithm>
#include <charconv>

std::string CliText(const char* aMsgId, std::initializer_list<std::string> aArgs) {
    return FillText(TranslateText(aMsgId), aArgs);
}

TCliArgs TCliArgs::Parse(const std::vector<std::string>& aArgs, std::span<const TOptionDef> aOptions) {
    TCliArgs result;
    bool optionsEnded = false;
    for (size_t i = 0; i < aArgs.size(); ++i) {
        const std::string& arg = aArgs[i];
        // A lone "-" or an empty word is positional, as is everything after "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            result.FPositional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // The name is the text before the first '=': "--rows=5" gives "--rows" with the value "5".
        const size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const auto known = std::find_if(aOptions.begin(), aOptions.end(),
                                        [&](const TOptionDef& s) { return name == s.Name; });
        if (known == aOptions.end())
            throw ECliUsage(CliText("unknown option %s", {name}));
        // A repeated option is refused even when it is a flag.
        if (result.Has(name))
            throw ECliUsage(CliText("option %s given twice", {name}));
        if (!known->HasValue) {
            if (eq != std::string::npos)
                throw ECliUsage(CliText("option %s takes no value", {name}));
            // A flag is stored with an empty value, which is enough for Has to see it.
            result.FValues[name];
        } else if (eq != std::string::npos) {
            result.FValues[name] = arg.substr(eq + 1);
        } else {
            if (i + 1 >= aArgs.size())
                throw ECliUsage(CliText("option %s needs a value", {name}));
            // The next argument is taken as the value even if it starts with a dash: "--rows --x"
            // gives "--rows" the value "--x".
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
    // from_chars refuses a sign or a leading blank and reports overflow. The ptr check refuses
    // trailing text, so "12x" fails.
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size() || value < aMin ||
        value > aMax)
        throw ECliUsage(CliText("option %s needs a whole number from %s to %s, not \"%s\"",
                                {aName, std::to_string(aMin), std::to_string(aMax), text}));
    return value;
}
