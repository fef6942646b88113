// Programming errors of the station (a short read, a row outside the store) are raised as
// EAssertionFailed carrying the system's own message. They are exceptions, not aborts: the
// exception hook logs them and the station keeps recording.
#pragma once

#include <stdexcept>
#include <string>

class EAssertionFailed : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

inline void Assert(bool aCondition, const std::string& aMessage) {
    if (!aCondition)
        throw EAssertionFailed(aMessage);
}
