// The images of the station's commands, drawn with QPainter on a 24 × 24 grid so that they stay
// sharp at every tool-bar and menu size. A disabled image is the same drawing in grey.
#pragma once

#include <QIcon>

enum TCmdImage {
    ciNone,
    ciOpen,
    ciRealTime,
    ciHistory,
    ciStart,
    ciStop,
    ciSave,
    ciMerge,
    ciDataList,
    ciSumData,
    ciFileInfo,
    ciStatData,
    ciExport,
    ciPrint,
    ciPreview,
    ciClose,
    ciExit,
    ciCopy,
    ciSelectAll,
    ciFind,
    ciFindNext,
    ciReplace,
    ciRange,
    ciGoto,
    ciTrend,
    ciPolar,
    ciBar,
    ciDigit,
    ciEvent,
    ciRoll,
    ciCurveSet,
    ciShowAll,
    ciHideAll,
    ciPrior,
    ciNext,
    ciComSet,
    ciViewSet,
    ciCascade,
    ciTileH,
    ciTileV,
    ciHelp,
    ciAbout,
    ciApp,
};

QIcon CommandIcon(TCmdImage aImage);
