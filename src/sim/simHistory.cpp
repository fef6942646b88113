/*
 * Reads a history file's headers once and keeps them, then serves slices of its data area by
 * reopening the file for each read. The row count is cut to the whole rows the file holds, so
 * ReadData and LastTime never reach past its end. MakeSampleHistory writes generated files through
 * TRecFile and moves each one's times back, so the files form a sequence.
 */
#include "simHistory.h"

#include "uRecFile.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

TSimHistFile::TSimHistFile(std::string aFileName) : FFileName(std::move(aFileName)) {
    std::ifstream in(FFileName, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open history file " + FFileName);
    // Any short read, including a file shorter than the fixed headers, ends construction with an
    // exception.
    auto readAll = [&](void* aBuf, size_t aLen) {
        if (!in.read(static_cast<char*>(aBuf), static_cast<std::streamsize>(aLen)))
            throw std::runtime_error("not a complete history file: " + FFileName);
    };
    readAll(&FUnitInfo, sizeof FUnitInfo);
    readAll(&FRecInfo, sizeof FRecInfo);
    if (FUnitInfo.ChanNum == 0)
        throw std::runtime_error("history file without channels: " + FFileName);
    // The table's length comes from the unit header. The zero check above keeps the row arithmetic
    // below from dividing by zero.
    FChans.resize(FUnitInfo.ChanNum);
    readAll(FChans.data(), sizeof(TChanInfo) * FChans.size());
    readAll(&FSumData, sizeof FSumData);
    FFirst = MarkToDateTime(FRecInfo.StartTime);
    // Serve only the rows the file holds, whatever the header claims.
    in.seekg(0, std::ios::end);
    int64_t dataBytes = static_cast<int64_t>(in.tellg()) - DataOffset(ChanNum());
    // Each row holds two bytes per channel. For example, 100 data bytes with 4 channels give 100 /
    // 8 = 12 whole rows, and a partial trailing row is dropped.
    int64_t rows = dataBytes > 0 ? dataBytes / (2 * ChanNum()) : 0;
    if (rows < FRecInfo.RecCount)
        FRecInfo.RecCount = static_cast<uint32_t>(rows);
}

TDateTime TSimHistFile::LastTime() const {
    int rows = Rows();
    // With 5 rows at 10 s, the last row is 40 s after the first; an empty file reports its first
    // time.
    return FFirst.AddSeconds(int64_t(rows > 0 ? rows - 1 : 0) * Interval());
}

std::vector<uint8_t> TSimHistFile::ReadData(int64_t aOffset, int aCount) const {
    std::vector<uint8_t> out;
    int64_t total = int64_t(Rows()) * 2 * ChanNum();
    if (aOffset < 0 || aOffset >= total || aCount <= 0)
        return out;
    // The request is clamped to the end of the valid rows. A short read from the file shrinks the
    // result again to what gcount reports.
    out.resize(static_cast<size_t>(std::min<int64_t>(aCount, total - aOffset)));
    std::ifstream in(FFileName, std::ios::binary);
    in.seekg(DataOffset(ChanNum()) + aOffset);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<size_t>(in.gcount()));
    return out;
}

std::vector<std::string> MakeSampleHistory(const std::string& aFolder, int aCount, int aChannels,
                                           int aInterval, int aVersion) {
    std::filesystem::create_directories(aFolder);
    std::vector<std::string> names;
    // One hour of rows counting both ends: at 10 s this gives 361 rows.
    const int rows = 3600 / aInterval + 1;
    for (int i = 0; i < aCount; ++i) {
        std::string name =
            (std::filesystem::path(aFolder) / ("SimHist" + std::to_string(i + 1) + ".NHD")).string();
        // Removed first so TRecFile starts a fresh file.
        std::filesystem::remove(name);
        TRecFile file(name);
        TTestDataOptions opts;
        opts.Rows = rows;
        opts.Channels = aChannels;
        opts.Interval = aInterval;
        opts.Version = static_cast<uint16_t>(aVersion);
        file.NewTestData(opts);
        // Earlier files lie further back: file i ends (aCount - 1 - i) * 2 hours before now.
        int64_t shift = -int64_t(aCount - 1 - i) * 7200;
        if (shift != 0) {
            TRecInfo ri = file.RecInfo();
            ri.StartTime = IncMark(ri.StartTime, shift);
            ri.EndTime = IncMark(ri.EndTime, shift);
            file.SetRecInfo(ri);
        }
        names.push_back(name);
    }
    return names;
}
