// The sample recording of TRecFile::NewTestData: a developer tool behind kro-cli gen.
#include "uRecFile.h"

#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>

namespace {

// Channel aIndex gets a scale of one decimal from 1000·aIndex to 1000·aIndex+800, which is
// 100·aIndex … 100·aIndex+80 in units. Its alarms lie 1, 3, 77 and 79 units above the low end, and
// each dead band is 1.0. For channel 2 the scale is 200.0 … 280.0, with AlmL 203.0 and AlmH 277.0.
TChanInfo TestChannel(int aIndex, uint32_t aColor) {
    TChanInfo c{};
    StrToFixed("通道" + std::to_string(aIndex + 1), c.ChanName);
    StrToFixed("mV", c.UnitName);
    c.Point = 1;
    const int32_t base = 1000 * aIndex;
    c.Low = base;
    c.Range = base + 800;
    c.AlmLL = base + 10;
    c.AlmL = base + 30;
    c.AlmH = base + 770;
    c.AlmHH = base + 790;
    c.AlmDBandLL = c.AlmDBandL = c.AlmDBandH = c.AlmDBandHH = 10;
    c.Low_point = c.Range_point = c.AlmLL_point = c.AlmL_point = c.AlmH_point = c.AlmHH_point = 1;
    c.AlmDBandLL_point = c.AlmDBandL_point = c.AlmDBandH_point = c.AlmDBandHH_point = 1;
    c.SumFun = 1;
    c.LineX = 2;
    c.LineColor = aColor;
    c.Display = 1;
    c.Axis = 0;
    return c;
}

} // namespace

void TRecFile::NewTestData() {
    NewTestData(TTestDataOptions{});
}

void TRecFile::NewTestData(const TTestDataOptions& aOptions) {
    // The checks run before anything is locked or cleared, so bad options leave the file as it
    // was. Channels and Interval must fit the 16-bit ChanNum and RecInterval.
    if (aOptions.Rows < 0 || aOptions.Channels < 1 || aOptions.Channels > 65535 || aOptions.Interval < 1 ||
        aOptions.Interval > 65535)
        throw std::invalid_argument("test data needs rows >= 0, 1 ... 65535 channels and an interval of "
                                    "1 ... 65535 s");
    // The write lock is held through the whole rewrite, headers and rows alike.
    std::lock_guard w(FWriteLock);
    if (!ClearFile()) {
        // errno is saved before the message is built, since building it may change errno.
        const int e = errno;
        throw ERecFileError("Cannot empty \"" + FFileName + "\": " + std::strerror(e), e);
    }
    const int n = aOptions.Channels;
    // R rows span R−1 intervals, and zero rows span nothing. For example, 86401 rows of 1 s span
    // 86400 s.
    const int64_t spanSecs = int64_t(std::max(aOptions.Rows - 1, 0)) * aOptions.Interval;
    // With a start given, the end is start plus span. Otherwise the recording ends now and its
    // start is worked out backwards.
    const TDateTime end = aOptions.Start ? aOptions.Start->AddSeconds(spanSecs) : TDateTime::Now();

    TUnitInfo ui{};
    StrToFixed("测试设备", ui.ProductName);
    StrToFixed("Vantel-S10", ui.UnitName);
    ui.UnitType = 7;
    ui.ChanNum = static_cast<uint16_t>(n);
    ui.RecInterval = static_cast<uint16_t>(aOptions.Interval);
    ui.Version = aOptions.Version;

    // By default the recording ends now; one day of one-second rows (86401 rows: both ends count).
    TRecInfo ri{};
    ri.EndTime = DateTimeToMark(end);
    ri.StartTime = DateTimeToMark(end.AddSeconds(-spanSecs));
    ri.RecCount = static_cast<uint32_t>(aOptions.Rows);

    // The same Seed gives the same channel colours.
    std::mt19937 rng{aOptions.Seed};
    std::uniform_int_distribution<uint32_t> part(0, 254);
    std::vector<TChanInfo> chans;
    for (int i = 0; i < n; ++i) {
        // Three bytes of 0 … 254 fill the low 24 bits of the 0x00BBGGRR colour.
        const uint32_t color = part(rng) | part(rng) << 8 | part(rng) << 16;
        chans.push_back(TestChannel(i, color));
    }

    TSumData sum{};
    sum.SumTime = DateTimeToMark(end);
    // SumNum is capped at the 60 slots of Accums. Accumulator i holds 10000·(i+1) flow and
    // 15000·(i+1) heat.
    sum.SumNum = static_cast<uint16_t>(std::min(n, cMaxAccums));
    for (int i = 0; i < sum.SumNum; ++i) {
        sum.Accums[i].Flow = 10000.0f * float(i + 1);
        sum.Accums[i].Therm = 15000.0f * float(i + 1);
    }

    // The headers in one write, then the memory copies.
    std::vector<char> head(static_cast<size_t>(DataOffset(n)), 0);
    std::memcpy(head.data() + cUnitInfoOffset, &ui, sizeof ui);
    std::memcpy(head.data() + cRecInfoOffset, &ri, sizeof ri);
    std::memcpy(head.data() + ChanInfoOffset(0), chans.data(), sizeof(TChanInfo) * chans.size());
    std::memcpy(head.data() + SumDataOffset(n), &sum, sizeof sum);
    // All headers reach the file in one write at offset 0.
    WriteAll(head.data(), int64_t(head.size()), 0);
    {
        std::unique_lock lock(FLock);
        FChanInfos.clear();
        LockedClear();
        LockedSetUnitInfo(ui);
        // The loop indexes FChanInfos by channel, so it needs the entries that exist once the unit
        // info is set.
        for (int i = 0; i < n; ++i)
            FChanInfos[static_cast<size_t>(i)]->SetInfo(chans[static_cast<size_t>(i)]);
        LockedRebuildScales();
        TRecInfo empty = ri;
        // With RecCount 0, readers see no rows while the blocks are still being built.
        empty.RecCount = 0; // rows become visible once they are in the store
        LockedSetRecInfo(empty);
        FSumData = sum;
    }

    // Rows, one block at a time: each value kept inside its scale and encoded as WriteRow does;
    // the store and the file get the same codes.
    TLoad load(n, aOptions.Version == 1, aOptions.Rows);
    // Rows are handled in blocks of cBlockRows, and the last block holds only the remainder.
    for (int r0 = 0; r0 < aOptions.Rows; r0 += cBlockRows) {
        const int count = std::min(cBlockRows, aOptions.Rows - r0);
        TDataBlock block = TDataBlock::ForLoad(n, count);
        uint16_t* codes = block.Data();
        for (int r = 0; r < count; ++r) {
            // The wave swings ±35 with a period of about 628 rows. Channel j therefore gets 100j+5
            // … 100j+75, inside its scale and between AlmL and AlmH.
            const double wave = std::sin((r0 + r) * 0.01) * 35;
            for (int j = 0; j < n; ++j)
                *codes++ = CodeOf(j, wave + 100.0 * j + 40);
        }
        // Each row is 2·n bytes, so the block lands at the file offset of its first row.
        WriteAll(block.Data(), 2 * int64_t(n) * count, RowOffset(n, r0));
        block.Seal(count);
        load.Add(std::move(block));
    }
    // The blocks are installed before the full RecInfo, so the row count never runs ahead of the
    // stored rows.
    std::unique_lock lock(FLock);
    LockedSetBlocks(std::move(load));
    LockedSetRecInfo(ri);
}
