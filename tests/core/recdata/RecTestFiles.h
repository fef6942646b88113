// Record files for the tests, in a fresh temporary folder that is also the application folder.
#pragma once

#include "TempFolder.h"
#include "uRecFile.h"

#include <memory>
#include <string>

// A record file of the given raw coding without channels: enough for channels that need a file.
inline std::unique_ptr<TRecFile> VersionFile(const TTempFolder& aDir, uint16_t aVersion) {
    auto f = std::make_unique<TRecFile>(aDir / ("v" + std::to_string(aVersion) + ".NHD"));
    TUnitInfo ui{};
    ui.Version = aVersion;
    ui.RecInterval = 1;
    f->SetUnitInfo(ui);
    return f;
}

// A channel record with the scale aLow'..aRange' and alarms; every point count 1 unless given.
inline TChanInfo ChanInfo(int32_t aLow, int32_t aRange, uint8_t aPoints = 1, uint16_t aDisplayPoint = 1,
                          int32_t aAlmL = -1000000, int32_t aAlmH = 1000000) {
    TChanInfo c{};
    c.Low = aLow;
    c.Range = aRange;
    c.AlmL = aAlmL;
    c.AlmH = aAlmH;
    c.Low_point = c.Range_point = c.AlmL_point = c.AlmH_point = aPoints;
    c.Point = aDisplayPoint;
    c.Display = 1;
    return c;
}
