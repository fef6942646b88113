/*
 * Draws every command icon in code on a 24-unit grid. Draw sends each TCmdImage to a few shared
 * shape helpers, and Render scales that grid into an image of the requested size, greying it for
 * the disabled mode. TCmdIconEngine calls Render whenever Qt paints the icon or asks for a pixmap,
 * and CommandIcon wraps such an engine in a QIcon. Any size and device pixel ratio is therefore
 * drawn directly, not scaled from a bitmap.
 */
#include "uCmdIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

// The palette shared by all pictures; cBlue has the same value as the light end of the banners'
// gradient.
const QColor cInk(0x40, 0x40, 0x40);
const QColor cPaper(0xFF, 0xFF, 0xFF);
const QColor cBlue(0x2F, 0x6D, 0xB5);
const QColor cLightBlue(0xB8, 0xD4, 0xF0);
const QColor cGreen(0x2E, 0x9E, 0x3E);
const QColor cRed(0xD0, 0x30, 0x30);
const QColor cYellow(0xF2, 0xC4, 0x4A);
const QColor cDarkYellow(0xB0, 0x84, 0x20);
const QColor cGrey(0x90, 0x90, 0x90);

// Round joins and caps keep short strokes and corners smooth at small sizes.
QPen Pen(const QColor& aColor, qreal aWidth = 1.0) {
    QPen pen(aColor, aWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// A page with a folded upper right corner.
void Sheet(QPainter& p, QRectF r) {
    // The fold is a fixed share of the width: a 14-wide sheet folds 4 units, an 8-wide one about
    // 2.3.
    const qreal f = r.width() / 3.5;
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - f, r.top());
    path.lineTo(r.right(), r.top() + f);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(Pen(cInk));
    p.setBrush(cPaper);
    p.drawPath(path);
    // The fold triangle is drawn after the page, so its grey fill and its edges lie on top.
    QPainterPath fold;
    fold.moveTo(r.right() - f, r.top());
    fold.lineTo(r.right() - f, r.top() + f);
    fold.lineTo(r.right(), r.top() + f);
    p.setBrush(QColor(0xE0, 0xE0, 0xE0));
    p.drawPath(fold);
}

// Draws aCount grey lines from aTop downward, aStep apart; ciHistory's call gives lines at 9, 12,
// 15 and 18.
void TextLines(QPainter& p, qreal aLeft, qreal aRight, qreal aTop, int aCount, qreal aStep = 3) {
    p.setPen(Pen(cGrey));
    for (int i = 0; i < aCount; ++i)
        p.drawLine(QPointF(aLeft, aTop + i * aStep), QPointF(aRight, aTop + i * aStep));
}

// A window frame with a blue title bar.
void Window(QPainter& p, QRectF r) {
    p.setPen(Pen(cInk));
    p.setBrush(cPaper);
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(cBlue);
    // The title bar is inset by half a unit so it stays inside the outline drawn on the half-unit
    // edge.
    p.drawRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 1, 3));
}

// The font's pixel size is the rectangle's height cut to whole units, and the text is centred in
// the rectangle, so the glyph scales with the icon.
void Glyph(QPainter& p, QRectF r, const QString& aText, const QColor& aColor, bool aBold = true) {
    QFont font("DejaVu Sans");
    font.setPixelSize(int(r.height()));
    font.setBold(aBold);
    p.setFont(font);
    p.setPen(aColor);
    p.drawText(r, Qt::AlignCenter, aText);
}

void Arrow(QPainter& p, QPointF aFrom, QPointF aTo, const QColor& aColor, qreal aWidth = 2) {
    p.setPen(Pen(aColor, aWidth));
    p.drawLine(aFrom, aTo);
    // The head follows the line's angle. The tip lies 1.5 past aTo so it covers the round cap, and
    // the two barbs lie 3.5 back at 0.6 rad on either side; for a rightward arrow they sit at aTo
    // + (-2.9, ±2.0).
    const qreal a = std::atan2(aTo.y() - aFrom.y(), aTo.x() - aFrom.x());
    const qreal h = 3.5;
    QPolygonF head;
    head << aTo + QPointF(std::cos(a) * 1.5, std::sin(a) * 1.5)
         << aTo - QPointF(std::cos(a - 0.6) * h, std::sin(a - 0.6) * h)
         << aTo - QPointF(std::cos(a + 0.6) * h, std::sin(a + 0.6) * h);
    p.setPen(Pen(aColor, 1));
    p.setBrush(aColor);
    p.drawPolygon(head);
}

void Circle(QPainter& p, QPointF c, qreal r, const QColor& aFill, const QColor& aLine) {
    p.setPen(Pen(aLine));
    p.setBrush(aFill);
    p.drawEllipse(c, r, r);
}

// The handle is drawn first, from 0.7 to 1.9 radii along the lower-right diagonal, so the lens
// circle covers its inner end.
void Magnifier(QPainter& p, QPointF c, qreal r) {
    p.setPen(Pen(cInk, 2.5));
    p.drawLine(c + QPointF(r * 0.7, r * 0.7), c + QPointF(r * 1.9, r * 1.9));
    Circle(p, c, r, QColor(0xE6, 0xF0, 0xFB), cInk);
}

// Uses fixed grid coordinates: a back piece with a tab at the upper left, then a front flap whose
// top edge reaches further right, drawn over it.
void Folder(QPainter& p) {
    QPainterPath back;
    back.moveTo(2, 6);
    back.lineTo(8, 6);
    back.lineTo(10, 8);
    back.lineTo(19, 8);
    back.lineTo(19, 20);
    back.lineTo(2, 20);
    back.closeSubpath();
    p.setPen(Pen(cDarkYellow));
    p.setBrush(cDarkYellow.lighter(130));
    p.drawPath(back);
    QPainterPath front;
    front.moveTo(5, 11);
    front.lineTo(22.5, 11);
    front.lineTo(19, 20);
    front.lineTo(2, 20);
    front.closeSubpath();
    p.setBrush(cYellow);
    p.drawPath(front);
}

void Grid(QPainter& p, QRectF r, const QColor& aHeader, int aRows, int aCols) {
    p.setPen(Pen(cInk));
    p.setBrush(cPaper);
    p.drawRect(r);
    // Each row is height / aRows high, so ciDataList's 17 units over 5 rows gives rows 3.4 high;
    // the header band fills only the first row, inset by half a unit.
    const qreal rh = r.height() / aRows, cw = r.width() / aCols;
    p.setPen(Qt::NoPen);
    p.setBrush(aHeader);
    p.drawRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 1, rh - 0.5));
    p.setPen(Pen(cGrey, 0.8));
    for (int i = 1; i < aRows; ++i)
        p.drawLine(QPointF(r.left(), r.top() + i * rh), QPointF(r.right(), r.top() + i * rh));
    for (int i = 1; i < aCols; ++i)
        p.drawLine(QPointF(r.left() + i * cw, r.top()), QPointF(r.left() + i * cw, r.bottom()));
    // The outline is drawn again without a brush so the ends of the grid lines and the header band
    // lie under it.
    p.setPen(Pen(cInk));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

// An L of axes shared by the chart icons, with the origin at the lower left (3, 21).
void Axes(QPainter& p) {
    p.setPen(Pen(cInk, 1.2));
    p.drawLine(QPointF(3, 3), QPointF(3, 21));
    p.drawLine(QPointF(3, 21), QPointF(21.5, 21));
}

void Wave(QPainter& p, QRectF r, const QColor& aColor, qreal aPhase = 0) {
    QPainterPath path;
    // Spreads 21 points over one full sine period across the width. y is subtracted because screen
    // y grows downward, so with no phase the curve starts at the middle and rises first; aPhase
    // shifts it, as ciTrend's second curve does by 1.5.
    for (int i = 0; i <= 20; ++i) {
        const qreal x = r.left() + r.width() * i / 20.0;
        const qreal y = r.center().y() - std::sin(i / 20.0 * 2 * M_PI + aPhase) * r.height() / 2;
        if (i == 0)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
    p.setPen(Pen(aColor, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// Two quadratic curves bulging toward (12, 2) and (12, 22) make the almond outline; iris and pupil
// are concentric circles at its centre.
void Eye(QPainter& p) {
    QPainterPath eye;
    eye.moveTo(2, 12);
    eye.quadTo(12, 2, 22, 12);
    eye.quadTo(12, 22, 2, 12);
    p.setPen(Pen(cInk, 1.2));
    p.setBrush(cPaper);
    p.drawPath(eye);
    Circle(p, QPointF(12, 12), 4, cBlue, cBlue.darker(130));
    Circle(p, QPointF(12, 12), 1.6, Qt::black, Qt::black);
}

// Every picture is drawn in a 24 by 24 grid, and Render maps it to the real size; ciNone draws
// nothing.
void Draw(QPainter& p, TCmdImage aImage) {
    switch (aImage) {
    case ciNone:
        break;
    case ciOpen:
        Folder(p);
        break;
    case ciRealTime:
        p.setPen(Pen(cInk));
        p.setBrush(QColor(0x20, 0x28, 0x30));
        p.drawRoundedRect(QRectF(2, 3, 20, 15), 1.5, 1.5);
        Wave(p, QRectF(4, 6, 16, 9), QColor(0x50, 0xE0, 0x60));
        p.setPen(Pen(cInk, 1.5));
        p.drawLine(QPointF(12, 18), QPointF(12, 21));
        p.drawLine(QPointF(7, 21.5), QPointF(17, 21.5));
        Circle(p, QPointF(19, 6), 1.6, cRed, cRed);
        break;
    // A page with a clock over its lower-left corner, its hands pointing up and to the right.
    case ciHistory:
        Sheet(p, QRectF(7, 2, 14, 19));
        TextLines(p, 10, 18, 9, 4);
        Circle(p, QPointF(7.5, 15.5), 6, cPaper, cBlue);
        p.setPen(Pen(cBlue, 1.5));
        p.drawLine(QPointF(7.5, 15.5), QPointF(7.5, 11.5));
        p.drawLine(QPointF(7.5, 15.5), QPointF(10.5, 15.5));
        break;
    case ciStart: {
        QPolygonF tri;
        tri << QPointF(6, 3) << QPointF(20, 12) << QPointF(6, 21);
        p.setPen(Pen(cGreen.darker(140)));
        p.setBrush(cGreen);
        p.drawPolygon(tri);
        break;
    }
    case ciStop:
        p.setPen(Pen(cRed.darker(140)));
        p.setBrush(cRed);
        p.drawRoundedRect(QRectF(4.5, 4.5, 15, 15), 2, 2);
        break;
    // A floppy disk: a blue body, a white label at the top, and a grey shutter with a dark slot at
    // the bottom.
    case ciSave:
        p.setPen(Pen(cBlue.darker(150)));
        p.setBrush(cBlue);
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 1.5, 1.5);
        p.setBrush(cPaper);
        p.drawRect(QRectF(6, 3, 12, 7));
        p.setBrush(QColor(0xC8, 0xC8, 0xC8));
        p.drawRect(QRectF(7, 14, 10, 7));
        p.setBrush(cBlue.darker(150));
        p.drawRect(QRectF(9, 15.5, 2.5, 4));
        break;
    case ciMerge:
        Sheet(p, QRectF(2, 2, 8, 9));
        Sheet(p, QRectF(2, 13, 8, 9));
        Sheet(p, QRectF(14, 6, 8, 12));
        Arrow(p, QPointF(10.5, 7), QPointF(13, 10.5), cGreen, 1.5);
        Arrow(p, QPointF(10.5, 17), QPointF(13, 13.5), cGreen, 1.5);
        break;
    case ciDataList:
        Grid(p, QRectF(2.5, 3.5, 19, 17), cLightBlue, 5, 3);
        break;
    case ciSumData:
        Sheet(p, QRectF(4, 2, 16, 20));
        Glyph(p, QRectF(4, 6, 16, 14), QString(QChar(0x03A3)), cBlue);
        break;
    case ciFileInfo:
        Sheet(p, QRectF(3, 2, 15, 20));
        TextLines(p, 6, 15, 8, 4);
        Circle(p, QPointF(17, 17), 5.5, cBlue, cBlue.darker(130));
        Glyph(p, QRectF(12, 12, 10, 10), "i", cPaper);
        break;
    case ciStatData:
        Axes(p);
        p.setPen(Pen(cInk, 0.8));
        p.setBrush(cBlue);
        p.drawRect(QRectF(5.5, 12, 4, 9));
        p.setBrush(cGreen);
        p.drawRect(QRectF(11, 6, 4, 15));
        p.setBrush(cRed);
        p.drawRect(QRectF(16.5, 9, 4, 12));
        break;
    case ciExport:
        // A grid with a green header and an arrow leaving along the bottom.
        Grid(p, QRectF(2.5, 2.5, 15, 15), QColor(0x9C, 0xD6, 0xA4), 4, 3);
        Arrow(p, QPointF(12, 20), QPointF(22, 20), cGreen, 2);
        break;
    // A printer: paper in the top slot, a grey body, an output sheet with two lines, and a green
    // lamp.
    case ciPrint:
        p.setPen(Pen(cInk));
        p.setBrush(cPaper);
        p.drawRect(QRectF(6.5, 2.5, 11, 8));
        p.setBrush(QColor(0xB0, 0xB0, 0xB0));
        p.drawRoundedRect(QRectF(2.5, 9.5, 19, 9), 1.5, 1.5);
        p.setBrush(cPaper);
        p.drawRect(QRectF(6.5, 15.5, 11, 6));
        TextLines(p, 8.5, 15.5, 17.5, 2, 2);
        Circle(p, QPointF(18.5, 12.5), 0.8, cGreen, cGreen);
        break;
    case ciPreview:
        Sheet(p, QRectF(3, 2, 15, 20));
        TextLines(p, 6, 15, 6, 3);
        Magnifier(p, QPointF(13, 14), 4.5);
        break;
    case ciClose:
        Window(p, QRectF(2.5, 3.5, 19, 17));
        p.setPen(Pen(cRed, 2.2));
        p.drawLine(QPointF(8, 10), QPointF(16, 18));
        p.drawLine(QPointF(16, 10), QPointF(8, 18));
        break;
    // A brown door with a yellow knob and a red arrow leading out to the right.
    case ciExit:
        p.setPen(Pen(cInk));
        p.setBrush(QColor(0xA0, 0x70, 0x40));
        p.drawRect(QRectF(3.5, 2.5, 10, 19));
        Circle(p, QPointF(11.5, 12), 0.9, cYellow, cInk);
        Arrow(p, QPointF(13, 12), QPointF(22, 12), cRed, 2);
        break;
    case ciCopy:
        Sheet(p, QRectF(2.5, 2.5, 11, 14));
        TextLines(p, 4.5, 10, 7, 3);
        Sheet(p, QRectF(9.5, 7.5, 11, 14));
        TextLines(p, 11.5, 17, 12, 3);
        break;
    case ciSelectAll:
        TextLines(p, 6, 18, 7, 4, 3.5);
        p.setPen(QPen(cBlue, 1.2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2.5, 3.5, 19, 17));
        break;
    case ciFind:
        Magnifier(p, QPointF(10, 10), 6);
        break;
    case ciFindNext:
        Magnifier(p, QPointF(8, 8), 5);
        Arrow(p, QPointF(12, 20), QPointF(22, 20), cGreen, 2);
        break;
    case ciReplace:
        Glyph(p, QRectF(1, 1, 11, 11), "A", cBlue);
        Glyph(p, QRectF(12, 12, 11, 11), "B", cRed);
        Arrow(p, QPointF(5, 14), QPointF(11, 19), cGreen, 1.5);
        break;
    case ciRange:
        p.setPen(Pen(cInk, 1.5));
        p.drawLine(QPointF(3, 6), QPointF(3, 18));
        p.drawLine(QPointF(21, 6), QPointF(21, 18));
        Arrow(p, QPointF(12, 12), QPointF(4.5, 12), cBlue, 1.5);
        Arrow(p, QPointF(12, 12), QPointF(19.5, 12), cBlue, 1.5);
        break;
    case ciGoto:
        TextLines(p, 11, 21, 5, 5, 3.5);
        p.setPen(Pen(cBlue, 2));
        p.drawLine(QPointF(11, 12), QPointF(21, 12));
        Arrow(p, QPointF(2, 12), QPointF(9, 12), cGreen, 2);
        break;
    case ciTrend:
        Axes(p);
        Wave(p, QRectF(4, 6, 17, 10), cRed);
        Wave(p, QRectF(4, 9, 17, 8), cBlue, 1.5);
        break;
    case ciPolar:
        Circle(p, QPointF(12, 12), 9.5, cPaper, cInk);
        Circle(p, QPointF(12, 12), 5, Qt::NoBrush, cGrey);
        p.setPen(Pen(cGrey, 0.8));
        p.drawLine(QPointF(12, 2.5), QPointF(12, 21.5));
        p.drawLine(QPointF(2.5, 12), QPointF(21.5, 12));
        {
            QPainterPath path;
            // A three-lobed rose whose r runs from 3 to 8 as sin(3a) swings; there are 37 points,
            // the last at 2π, so the curve closes on its start.
            for (int i = 0; i <= 36; ++i) {
                const qreal a = i / 36.0 * 2 * M_PI;
                const qreal r = 5.5 + 2.5 * std::sin(3 * a);
                const QPointF pt(12 + r * std::cos(a), 12 + r * std::sin(a));
                if (i == 0)
                    path.moveTo(pt);
                else
                    path.lineTo(pt);
            }
            p.setPen(Pen(cRed, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        }
        break;
    case ciBar:
        // Three gauges at x 3, 9.5 and 16, filled from the bottom 6, 10 and 14 units high; the
        // middle fill is green.
        for (int i = 0; i < 3; ++i) {
            const qreal x = 3 + i * 6.5;
            const qreal h = 6 + i * 4;
            p.setPen(Pen(cInk));
            p.setBrush(cPaper);
            p.drawRect(QRectF(x, 3, 5, 18));
            p.setPen(Qt::NoPen);
            p.setBrush(i == 1 ? cGreen : cBlue);
            p.drawRect(QRectF(x + 0.5, 21 - h, 4, h));
        }
        break;
    case ciDigit:
        p.setPen(Pen(cInk));
        p.setBrush(QColor(0x10, 0x18, 0x10));
        p.drawRoundedRect(QRectF(1.5, 5.5, 21, 13), 1.5, 1.5);
        Glyph(p, QRectF(2, 6, 20, 12), "8.8", QColor(0x50, 0xE0, 0x60));
        break;
    case ciEvent:
        p.setPen(Pen(cInk));
        p.setBrush(cPaper);
        p.drawRect(QRectF(2.5, 2.5, 19, 19));
        // Four list rows at y 6.5, 10.5, 14.5 and 18.5, each a dot and a line; the third dot is
        // red.
        for (int i = 0; i < 4; ++i) {
            Circle(p, QPointF(6, 6.5 + i * 4), 1.2, i == 2 ? cRed : cGreen, i == 2 ? cRed : cGreen);
            p.setPen(Pen(cGrey));
            p.drawLine(QPointF(9, 6.5 + i * 4), QPointF(19, 6.5 + i * 4));
        }
        break;
    case ciRoll:
        Axes(p);
        Wave(p, QRectF(4, 5, 12, 9), cBlue);
        Arrow(p, QPointF(10, 17.5), QPointF(21, 17.5), cGreen, 2);
        break;
    case ciCurveSet:
        Axes(p);
        Wave(p, QRectF(4, 5, 17, 9), cRed);
        p.setPen(Pen(cBlue, 2));
        p.drawLine(QPointF(7, 18), QPointF(12, 18));
        p.setPen(Pen(cGreen, 2));
        p.drawLine(QPointF(14, 18), QPointF(19, 18));
        break;
    case ciShowAll:
        Eye(p);
        break;
    // The eye of ciShowAll with a red diagonal stroke across it.
    case ciHideAll:
        Eye(p);
        p.setPen(Pen(cRed, 2.2));
        p.drawLine(QPointF(4, 20), QPointF(20, 4));
        break;
    case ciPrior:
        Arrow(p, QPointF(20, 12), QPointF(4, 12), cBlue, 2.5);
        break;
    case ciNext:
        Arrow(p, QPointF(4, 12), QPointF(20, 12), cBlue, 2.5);
        break;
    case ciComSet:
        Arrow(p, QPointF(3, 8), QPointF(20, 8), cBlue, 2);
        Arrow(p, QPointF(21, 16), QPointF(4, 16), cGreen, 2);
        break;
    case ciViewSet:
        p.setPen(Pen(cInk, 1.2));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(3, 6 + i * 6), QPointF(21, 6 + i * 6));
        p.setBrush(cBlue);
        p.drawRect(QRectF(13, 3.5, 3, 5));
        p.setBrush(cGreen);
        p.drawRect(QRectF(6, 9.5, 3, 5));
        p.setBrush(cRed);
        p.drawRect(QRectF(16, 15.5, 3, 5));
        break;
    case ciCascade:
        Window(p, QRectF(1.5, 1.5, 13, 11));
        Window(p, QRectF(5.5, 6.5, 13, 11));
        Window(p, QRectF(9.5, 11.5, 13, 11));
        break;
    case ciTileH:
        Window(p, QRectF(2.5, 2.5, 19, 9));
        Window(p, QRectF(2.5, 12.5, 19, 9));
        break;
    case ciTileV:
        Window(p, QRectF(2.5, 2.5, 9, 19));
        Window(p, QRectF(12.5, 2.5, 9, 19));
        break;
    case ciHelp:
        Circle(p, QPointF(12, 12), 9.5, cBlue, cBlue.darker(130));
        Glyph(p, QRectF(4, 4, 16, 16), "?", cPaper);
        break;
    case ciAbout:
        Circle(p, QPointF(12, 12), 9.5, cBlue, cBlue.darker(130));
        Glyph(p, QRectF(4, 4, 16, 16), "i", cPaper);
        break;
    // A recorder face: a dark screen with a green trace and two lamps; the banners paint this
    // picture too.
    case ciApp:
        p.setPen(Pen(cInk));
        p.setBrush(QColor(0x3A, 0x48, 0x58));
        p.drawRoundedRect(QRectF(1.5, 2.5, 21, 19), 2.5, 2.5);
        p.setBrush(QColor(0x10, 0x20, 0x18));
        p.drawRect(QRectF(4, 5, 16, 11));
        Wave(p, QRectF(5, 7, 14, 7), QColor(0x50, 0xE0, 0x60));
        Circle(p, QPointF(6, 18.8), 1, cRed, cRed);
        Circle(p, QPointF(9.5, 18.8), 1, cGreen, cGreen);
        break;
    }
}

// The image starts transparent, so whatever the helpers leave unpainted shows the background.
QImage Render(TCmdImage aImage, QSize aSize, QIcon::Mode aMode) {
    QImage img(aSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The painter lives only in this block, so it has finished with the image before the
        // disabled pass reads the pixels.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The grid is scaled by the shorter side and centred along the longer one: a 32 by 24
        // image gives s = 1 and a shift of 4 units to the right.
        const qreal s = qMin(aSize.width(), aSize.height()) / 24.0;
        p.translate((aSize.width() - 24 * s) / 2, (aSize.height() - 24 * s) / 2);
        p.scale(s, s);
        Draw(p, aImage);
    }
    if (aMode == QIcon::Disabled) {
        // Grey and faint, the way disabled tool buttons look everywhere else.
        img = img.convertToFormat(QImage::Format_ARGB32);
        // The pixels are read after the conversion to non-premultiplied ARGB, so qGray and qAlpha
        // see plain colour and coverage values.
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                // Each pixel becomes a grey between 112 and 214: black gives 112, white 112 + 102
                // = 214, and the alpha drops to three fifths, 255 to 153.
                const int g = 0x70 + qGray(line[x]) * 2 / 5;
                line[x] = qRgba(g, g, g, qAlpha(line[x]) * 3 / 5);
            }
        }
    }
    return img;
}

// Keeps only the picture id and draws on demand; the engine holds no pixmaps of its own.
class TCmdIconEngine : public QIconEngine {
public:
    explicit TCmdIconEngine(TCmdImage aImage) : FImage(aImage) {}

    void paint(QPainter* aPainter, const QRect& aRect, QIcon::Mode aMode, QIcon::State) override {
        // Renders at device pixels: a 16 by 16 rectangle on a device of ratio 2 gets a 32 by 32
        // image, whose ratio of 2 maps it back onto the 16 logical pixels; a painter without a
        // device counts as ratio 1.
        const qreal dpr = aPainter->device() ? aPainter->device()->devicePixelRatioF() : 1.0;
        QImage img = Render(FImage, aRect.size() * dpr, aMode);
        img.setDevicePixelRatio(dpr);
        aPainter->drawImage(aRect, img);
    }
    QPixmap pixmap(const QSize& aSize, QIcon::Mode aMode, QIcon::State) override {
        // Pixmap requests are rendered at exactly aSize, with no device pixel ratio set.
        return QPixmap::fromImage(Render(FImage, aSize, aMode));
    }
    // Any size can be drawn, so the requested size is answered unchanged.
    QSize actualSize(const QSize& aSize, QIcon::Mode, QIcon::State) override { return aSize; }
    // A copy carries only the picture id.
    QIconEngine* clone() const override { return new TCmdIconEngine(FImage); }
    QString key() const override { return QStringLiteral("KroCmdIcon"); }

private:
    TCmdImage FImage;
};

} // namespace

// ciNone gives a null QIcon rather than an engine that would draw nothing.
QIcon CommandIcon(TCmdImage aImage) {
    if (aImage == ciNone)
        return QIcon();
    return QIcon(new TCmdIconEngine(aImage));
}
