/*
 * Paints the two banners into pixmaps at run time. Each lays a navy gradient, three translucent
 * wavy traces and the application icon, and the About banner adds the product name in bold white.
 */
#include "uBanners.h"

#include "uCmdIcons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// A few recorder traces across aRect, the motif of both banners.
void Traces(QPainter& p, const QRectF& aRect, bool aVertical) {
    // Partly transparent, so the gradient shows through the traces.
    const QColor colors[] = {QColor(0x6C, 0xE0, 0x7A, 200), QColor(0xFF, 0xD0, 0x60, 170),
                             QColor(0x9C, 0xC8, 0xFF, 170)};
    for (int c = 0; c < 3; ++c) {
        QPainterPath path;
        const int steps = 80;
        // Each trace has 81 points, and wave stays within about ±0.43. Horizontal traces centred
        // at 0.3, 0.5 and 0.7 of the height stray by at most about 0.13 of it; vertical ones
        // centred at 0.25, 0.5 and 0.75 of the width stray by about 0.09.
        for (int i = 0; i <= steps; ++i) {
            const qreal t = qreal(i) / steps;
            const qreal wave = std::sin(t * 9 + c * 1.7) * 0.35 + std::sin(t * 23 + c) * 0.08;
            QPointF pt;
            if (aVertical)
                pt = QPointF(aRect.left() + aRect.width() * (0.25 + c * 0.25 + wave * 0.2),
                             aRect.top() + aRect.height() * t);
            else
                pt = QPointF(aRect.left() + aRect.width() * t,
                             aRect.top() + aRect.height() * (0.3 + c * 0.2 + wave * 0.3));
            if (i == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        p.setPen(QPen(colors[c], 1.6));
        p.drawPath(path);
    }
}

// From dark navy to the same blue the command icons use, along the line from aFrom to aTo.
QLinearGradient Navy(QPointF aFrom, QPointF aTo) {
    QLinearGradient g(aFrom, aTo);
    g.setColorAt(0, QColor(0x0B, 0x24, 0x4E));
    g.setColorAt(1, QColor(0x2F, 0x6D, 0xB5));
    return g;
}

} // namespace

QPixmap AboutBanner(const QString& aProductName) {
    QPixmap pix(cAboutBannerWidth, cAboutBannerHeight);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(pix.rect(), Navy(QPointF(0, 0), QPointF(cAboutBannerWidth, cAboutBannerHeight)));
    // Traces start at x 110, to the right of the icon and the name; the 48-pixel icon at y 16 is
    // centred in the 80-pixel height.
    Traces(p, QRectF(110, 6, cAboutBannerWidth - 116, cAboutBannerHeight - 12), false);
    CommandIcon(ciApp).paint(&p, QRect(14, 16, 48, 48));
    QFont font("DejaVu Sans");
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(70, 0, 140, cAboutBannerHeight), Qt::AlignVCenter | Qt::AlignLeft, aProductName);
    return pix;
}

QPixmap SideBanner() {
    QPixmap pix(cSideBannerWidth, cSideBannerHeight);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(pix.rect(), Navy(QPointF(0, 0), QPointF(0, cSideBannerHeight)));
    Traces(p, QRectF(8, 120, cSideBannerWidth - 16, cSideBannerHeight - 140), true);
    // The 64-pixel icon is centred across the width at (128 - 64) / 2 = 32, above the traces that
    // run from y 120 to 492.
    CommandIcon(ciApp).paint(&p, QRect((cSideBannerWidth - 64) / 2, 28, 64, 64));
    return pix;
}
