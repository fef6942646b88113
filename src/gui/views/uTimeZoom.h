// The time window of the trend view under the mouse wheel: zooming around the pointer and panning,
// always inside the file's time span and never narrower than the least window the view allows.
// Values are the range bar's (milliseconds of TDateTime); nothing here draws.
#pragma once

struct TTimeSpan {
    double Lo = 0, Hi = 0;
    double Width() const { return Hi - Lo; }
};

// aWindow scaled by aFactor (below 1 narrower, above 1 wider) so that the time aAt stays on the
// same pixel; at least aMinSpan and at most aWhole wide, and moved back inside aWhole when it
// would cross an end.
TTimeSpan ZoomTimeSpan(TTimeSpan aWindow, TTimeSpan aWhole, double aAt, double aFactor, double aMinSpan);
// aWindow moved by aDelta (negative: earlier), its width kept; it stops at the ends of aWhole.
TTimeSpan PanTimeSpan(TTimeSpan aWindow, TTimeSpan aWhole, double aDelta);
