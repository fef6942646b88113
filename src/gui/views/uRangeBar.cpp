/*
 * A horizontal or vertical slider with two thumbs selecting a sub-range FPosLo…FPosHi of
 * FMin…FMax. Geometry converts the values into pixel centres P and Q with a half-thumb size S, and
 * HitTest, UpdatePointer and paintEvent all work from that one geometry. A mouse press records
 * which part was hit; each move converts the pixel offset from the last mouse position into value
 * units, moves the thumb or the whole range within its limits, and reports through OnChange. The
 * release reports once more after a drag.
 */
#include "uRangeBar.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QColor cOutline(172, 168, 153);
const QColor cThumb(231, 242, 167);
const QColor cBody(75, 243, 167);
const QColor cBevelLight(227, 253, 241);
const QColor cBevelDark(10, 151, 87);

// Round half to even, kept within what a pixel coordinate can hold.
int RoundPixel(double aValue) {
    if (!std::isfinite(aValue))
        return 0;
    return int(std::nearbyint(std::clamp(aValue, -1.0e6, 1.0e6)));
}

} // namespace

TRangeBar::TRangeBar(QWidget* aParent) : QWidget(aParent) {
    setMouseTracking(true);
}

void TRangeBar::InitRange(double aMax, double aMin, double aPosHi, double aPosLo) {
    FMax = aMax;
    FMin = aMin;
    FPosHi = aPosHi;
    FPosLo = aPosLo;
    update();
}

// L is the length along the bar and T its thickness, both less one pixel, and S is 3/8 of T. For a
// 200 × 17 horizontal bar on 0…100 with the range at 20…80: L = 199, T = 16, S = 6, track = 175, P
// = 35 + 6 = 41 and Q = 140 + 18 = 158. Reverse mirrors both centres and swaps them, so P stays
// the one nearer the start.
TRangeBar::TGeometry TRangeBar::Geometry() const {
    TGeometry g{};
    const bool vertical = Has(rboVertical);
    g.L = (vertical ? height() : width()) - 1;
    g.T = (vertical ? width() : height()) - 1;
    g.S = (3 * g.T) / 8;
    // A range without extent has no thumb positions of its own: both thumbs stand at the start.
    // The product comes before the division, so ties (0.5, 1.5 …) are exact and round to even.
    const double span = FMax - FMin;
    const double track = g.L - 4 * g.S;
    g.P = (span != 0 ? RoundPixel(track * (FPosLo - FMin) / span) : 0) + g.S;
    g.Q = (span != 0 ? RoundPixel(track * (FPosHi - FMin) / span) : 0) + 3 * g.S;
    if (Has(rboReverse)) {
        const int p = g.P;
        g.P = g.L - g.Q;
        g.Q = g.L - p;
    }
    return g;
}

// Later tests override earlier ones: the high thumb wins over the low one where they overlap, and
// the body wins over both. The ranges are open, so a pixel exactly S from a centre hits nothing.
TRangeBar::THit TRangeBar::HitTest(int aPos) const {
    const TGeometry g = Geometry();
    const bool reverse = Has(rboReverse);
    THit result = rbhNone;
    if (g.P - g.S < aPos && aPos < g.P + g.S)
        result = reverse ? rbhHigh : rbhLow;
    if (g.Q - g.S < aPos && aPos < g.Q + g.S)
        result = reverse ? rbhLow : rbhHigh;
    if ((g.P < g.Q && g.P + g.S < aPos && aPos < g.Q - g.S) ||
        (g.Q < g.P && g.Q + g.S < aPos && aPos < g.P - g.S))
        result = rbhBody;
    return result;
}

// The track is the length less twice the thickness, plus one. For 200 × 17 on 0…100 that is 167
// px, so 10 px move about 5.99.
double TRangeBar::PixelsToValue(int aPixels) const {
    const int track = Has(rboVertical) ? height() - 2 * width() + 1 : width() - 2 * height() + 1;
    // A bar too short for its thumbs moves one pixel's worth per pixel rather than dividing by zero.
    return (FMax - FMin) * aPixels / std::max(track, 1);
}

// A negative FMinSpan means the span defaults to the value worth of one thumb thickness, T pixels.
double TRangeBar::MinSpan() const {
    return FMinSpan >= 0 ? FMinSpan : PixelsToValue(Geometry().T);
}

void TRangeBar::UpdatePointer(int aAlong) {
    const THit hit = HitTest(aAlong);
    if ((hit == rbhLow && !Has(rboLoLock)) || (hit == rbhHigh && !Has(rboHiLock)))
        setCursor(Has(rboVertical) ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    else if (hit == rbhBody && !Has(rboPanLock))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

// FIdx stays set until release, so a drag keeps moving the part first pressed even after the
// pointer leaves it.
void TRangeBar::mousePressEvent(QMouseEvent* aEvent) {
    const QPoint pos = aEvent->position().toPoint();
    FX = pos.x();
    FY = pos.y();
    FIdx = HitTest(Along(pos));
}

void TRangeBar::mouseMoveEvent(QMouseEvent* aEvent) {
    const QPoint pos = aEvent->position().toPoint();
    UpdatePointer(Along(pos));
    if (FIdx == rbhNone)
        return;
    double delta = PixelsToValue(Has(rboVertical) ? pos.y() - FY : pos.x() - FX);
    if (Has(rboReverse))
        delta = -delta;
    const double minSpan = MinSpan();
    switch (FIdx) {
    case rbhLow:
        if (Has(rboLoLock))
            return;
        FPosLo += delta;
        FPosLo = std::max(FPosLo, FMin);
        // The span limit is applied last, so it takes precedence over FMin.
        FPosLo = std::min(FPosLo, FPosHi - minSpan);
        break;
    case rbhHigh:
        if (Has(rboHiLock))
            return;
        FPosHi += delta;
        FPosHi = std::min(FPosHi, FMax);
        FPosHi = std::max(FPosHi, FPosLo + minSpan);
        break;
    case rbhBody:
        if (Has(rboPanLock))
            return;
        // A step that would cross an end is refused whole.
        if (FPosLo + delta >= FMin && FPosHi + delta <= FMax) {
            FPosLo += delta;
            FPosHi += delta;
        }
        break;
    default:
        break;
    }
    // Updating the reference point on every move makes each delta incremental, not measured from
    // the press.
    FX = pos.x();
    FY = pos.y();
    if (delta != 0) {
        // FMoving lets the release send one more OnChange to mark the end of a drag.
        FMoving = true;
        if (OnChange)
            OnChange(this);
        update();
    }
}

void TRangeBar::mouseReleaseEvent(QMouseEvent*) {
    FIdx = rbhNone;
    if (FMoving) {
        FMoving = false;
        if (OnChange)
            OnChange(this);
    }
}

void TRangeBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width(), h = height();
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.setPen(cOutline);
    painter.drawRect(0, 0, w - 1, h - 1);
    painter.setPen(QColor(255, 255, 255));
    if (Has(rboVertical))
        painter.drawLine(1, 1, h - 1, 1);
    else
        painter.drawLine(1, h - 1, w - 1, h - 1);

    const TGeometry g = Geometry();
    const bool vertical = Has(rboVertical);
    // A rectangle from aFrom to aTo along the bar and 1 to T across it, filled and bevelled.
    const auto piece = [&](int aFrom, int aTo, const QColor& aColor) {
        if (aTo < aFrom)
            return;
        const QRect r =
            vertical ? QRect(QPoint(1, aFrom), QPoint(g.T, aTo)) : QRect(QPoint(aFrom, 1), QPoint(aTo, g.T));
        painter.fillRect(r, aColor);
        painter.setPen(cBevelLight);
        painter.drawLine(r.bottomLeft(), r.topLeft());
        painter.drawLine(r.topLeft(), r.topRight());
        painter.setPen(cBevelDark);
        painter.drawLine(r.topRight(), r.bottomRight());
        painter.drawLine(r.bottomRight(), r.bottomLeft());
    };
    piece(g.P - g.S, g.P + g.S, cThumb);
    piece(g.P + g.S + 1, g.Q - g.S - 1, cBody);
    piece(g.Q - g.S, g.Q + g.S, cThumb);
}
