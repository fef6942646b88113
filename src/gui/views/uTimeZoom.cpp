/*
 * Moves and resizes a time window with plain arithmetic on TTimeSpan values. Both functions end in
 * Inside, which pushes a window back into the whole span without changing its width.
 */
#include "uTimeZoom.h"

#include <algorithm>

namespace {

// aWindow moved, width kept, so that it lies inside aWhole (or starts at its start when wider).
TTimeSpan Inside(TTimeSpan aWindow, TTimeSpan aWhole) {
    const double w = aWindow.Width();
    // Hi is checked before Lo, so a window wider than aWhole ends up starting at aWhole.Lo.
    if (aWindow.Hi > aWhole.Hi)
        aWindow = {aWhole.Hi - w, aWhole.Hi};
    if (aWindow.Lo < aWhole.Lo)
        aWindow = {aWhole.Lo, aWhole.Lo + w};
    return aWindow;
}

} // namespace

TTimeSpan ZoomTimeSpan(TTimeSpan aWindow, TTimeSpan aWhole, double aAt, double aFactor, double aMinSpan) {
    const double old = aWindow.Width();
    // `!(x > 0)` also rejects NaN.
    if (!(old > 0) || !(aFactor > 0) || !(aWhole.Width() > 0))
        return aWindow;
    const double least = std::min(std::max(aMinSpan, 0.0), aWhole.Width());
    const double width = std::clamp(old * aFactor, least, aWhole.Width());
    const double at = std::clamp(aAt, aWindow.Lo, aWindow.Hi);
    // Window [0,100], aAt 25, factor 0.5: width 50, lo = 25 - 25*50/100 = 12.5, giving
    // [12.5,62.5], with 25 still a quarter of the way in.
    const double lo = at - (at - aWindow.Lo) * width / old;
    return Inside({lo, lo + width}, aWhole);
}

TTimeSpan PanTimeSpan(TTimeSpan aWindow, TTimeSpan aWhole, double aDelta) {
    return Inside({aWindow.Lo + aDelta, aWindow.Hi + aDelta}, aWhole);
}
