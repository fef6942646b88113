// TRangeBar: a small custom-drawn control that selects a sub-range [PosLo, PosHi] of a value range
// [Min, Max] by dragging. Either thumb resizes the sub-range, the body between them moves it whole.
// The trend view uses one horizontal bar for its time window and one vertical, reversed bar for
// its value range.
//
// Programmatic changes (InitRange, the setters) store values only: no clamping, no repaint and no
// OnChange. OnChange comes while the user drags (Moving true) and once more when the button is
// released after a drag (Moving false again).
#pragma once

#include <QWidget>

#include <functional>

enum TRangeBarOption : unsigned {
    rboVertical = 1u << 0, // runs top to bottom, else left to right
    rboReverse = 1u << 1,  // values grow right to left, or bottom to top
    rboLoLock = 1u << 2,   // the low thumb cannot be dragged
    rboHiLock = 1u << 3,   // the high thumb cannot be dragged
    rboPanLock = 1u << 4,  // the sub-range cannot be moved whole
};
using TRangeBarOptions = unsigned;

class TRangeBar : public QWidget {
    Q_OBJECT
public:
    // What a point of the bar holds: nothing, the low thumb, the high thumb or the body.
    enum THit { rbhNone = 0, rbhLow = 1, rbhHigh = 2, rbhBody = 3 };

    explicit TRangeBar(QWidget* aParent = nullptr);

    TRangeBarOptions Options() const { return FOptions; }
    void SetOptions(TRangeBarOptions aValue) { FOptions = aValue; }
    double Max() const { return FMax; }
    double Min() const { return FMin; }
    double PosHi() const { return FPosHi; }
    double PosLo() const { return FPosLo; }
    void SetMax(double aValue) { FMax = aValue; }
    void SetMin(double aValue) { FMin = aValue; }
    void SetPosHi(double aValue) { FPosHi = aValue; }
    void SetPosLo(double aValue) { FPosLo = aValue; }
    bool Moving() const { return FMoving; }
    // Sets all four values and repaints; no OnChange.
    void InitRange(double aMax, double aMin, double aPosHi, double aPosLo);

    std::function<void(TRangeBar* aSender)> OnChange;

    // Geometry of the current size and values (pixels along the bar): the thumbs' centres and half
    // a thumb's size.
    struct TGeometry {
        int L, T, S, P, Q;
    };
    TGeometry Geometry() const;
    // What lies at coordinate aPos along the bar (all comparisons strict).
    THit HitTest(int aPos) const;
    // The value of aPixels pixels of movement along the bar, and the smallest sub-range a drag
    // leaves: the value of a thumb's width, unless SetMinSpan set one (a time window may be far
    // narrower than a thumb's worth of a long file).
    double PixelsToValue(int aPixels) const;
    double MinSpan() const;
    // aValue >= 0: the smallest sub-range; negative: a thumb's width again.
    void SetMinSpan(double aValue) { FMinSpan = aValue; }

protected:
    void paintEvent(QPaintEvent* aEvent) override;
    void mousePressEvent(QMouseEvent* aEvent) override;
    void mouseMoveEvent(QMouseEvent* aEvent) override;
    void mouseReleaseEvent(QMouseEvent* aEvent) override;

private:
    bool Has(TRangeBarOption aOption) const { return (FOptions & aOption) != 0; }
    int Along(const QPoint& aPos) const { return Has(rboVertical) ? aPos.y() : aPos.x(); }
    void UpdatePointer(int aAlong);

    TRangeBarOptions FOptions = 0;
    double FMax = 100;
    double FMin = 0;
    double FPosHi = 100;
    double FPosLo = 0;
    int FX = 0, FY = 0;
    int FIdx = rbhNone;
    bool FMoving = false;
    double FMinSpan = -1;
};
