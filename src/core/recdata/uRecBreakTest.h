// The break test of one channel for walks over many samples (statistics, export, find).
//
// TRecChan decides a break by converting the value back to its raw code. A value inside the
// channel's scale always codes inside it, so the test converts only values outside the scale and
// gives the channel's own answer for every value.
#pragma once

#include "uRecChan.h"

#include <algorithm>

class TBreakTest {
public:
    TBreakTest() = default;
    explicit TBreakTest(const TRecChan* aChan) : FChan(aChan) {
        if (!aChan)
            return;
        FLo = std::min(aChan->ScaleMin(), aChan->ScaleMax());
        FHi = std::max(aChan->ScaleMin(), aChan->ScaleMax());
        FHasBreakCode = aChan->HasBreakCode();
    }

    // The value codes as the break code of a version-1 file.
    bool IsBreak(double aValue) const {
        if (!FHasBreakCode || (aValue >= FLo && aValue <= FHi))
            return false;
        return FChan->EUToRaw(aValue) == -1;
    }

private:
    const TRecChan* FChan = nullptr;
    double FLo = 0, FHi = 0;
    bool FHasBreakCode = false;
};
