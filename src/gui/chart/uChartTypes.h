// Small types the chart layer shares with its users: colours in the station's 0x00BBGGRR form and
// the pen styles that the display settings store as numbers.
#pragma once

#include "uDevTree.h"

#include <QColor>
#include <QPen>

// The pen styles of assistant lines and grids, in the order the settings file numbers them
// (0 solid … 4 dash-dot-dot). The last four are kept for files that carry them; they draw solid
// (psClear draws nothing).
enum TPenStyle : int {
    psSolid,
    psDash,
    psDot,
    psDashDot,
    psDashDotDot,
    psClear,
    psInsideFrame,
    psUserStyle,
    psAlternate
};

inline QColor ToQColor(TColor aColor) {
    return QColor(int(aColor & 0xFF), int((aColor >> 8) & 0xFF), int((aColor >> 16) & 0xFF));
}
inline TColor FromQColor(const QColor& aColor) {
    return TColor(aColor.red()) | TColor(aColor.green()) << 8 | TColor(aColor.blue()) << 16;
}
inline constexpr TColor RgbColor(int aRed, int aGreen, int aBlue) {
    return TColor(aRed) | TColor(aGreen) << 8 | TColor(aBlue) << 16;
}

inline Qt::PenStyle ToQtPenStyle(TPenStyle aStyle) {
    switch (aStyle) {
    case psDash:
        return Qt::DashLine;
    case psDot:
    case psAlternate:
        return Qt::DotLine;
    case psDashDot:
        return Qt::DashDotLine;
    case psDashDotDot:
        return Qt::DashDotDotLine;
    case psClear:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

// A pen of aColor, aWidth pixels (0 = the thinnest line) and aStyle with flat line ends.
inline QPen ChartPen(const QColor& aColor, int aWidth = 0, TPenStyle aStyle = psSolid) {
    QPen pen(aColor, aWidth, ToQtPenStyle(aStyle));
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}
