// The station's pictures: the banner across the top of the About box and the side banner that
// several dialogs copy into their own side picture. Drawn, so they follow the product name.
#pragma once

#include <QPixmap>
#include <QString>

inline constexpr int cAboutBannerWidth = 279;
inline constexpr int cAboutBannerHeight = 80;
inline constexpr int cSideBannerWidth = 128;
inline constexpr int cSideBannerHeight = 512;

QPixmap AboutBanner(const QString& aProductName);
QPixmap SideBanner();
