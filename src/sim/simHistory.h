// A history file that a simulated recorder keeps in its memory: the headers of a .NHD file and
// its data area, read from the file when asked. The file is opened read-only for each read, so
// the station may have the same file open at the same time.
#pragma once

#include "uDateTime.h"
#include "uRecTypes.h"

#include <string>
#include <vector>

class TSimHistFile {
public:
    // Reads the headers; raises std::runtime_error for a file that is no complete history file.
    explicit TSimHistFile(std::string aFileName);

    const std::string& FileName() const { return FFileName; }
    const TUnitInfo& UnitInfo() const { return FUnitInfo; }
    const TRecInfo& RecInfo() const { return FRecInfo; }
    const std::vector<TChanInfo>& Chans() const { return FChans; }
    const TSumData& SumData() const { return FSumData; }
    int ChanNum() const { return static_cast<int>(FChans.size()); }
    int Interval() const { return FUnitInfo.RecInterval ? FUnitInfo.RecInterval : 1; }
    int Rows() const { return static_cast<int>(FRecInfo.RecCount); }

    // The times of the first and the last row.
    TDateTime FirstTime() const { return FFirst; }
    TDateTime LastTime() const;

    // aCount bytes of the data area from aOffset (relative to the data area's start); fewer at the
    // end of the file.
    std::vector<uint8_t> ReadData(int64_t aOffset, int aCount) const;

private:
    std::string FFileName;
    TUnitInfo FUnitInfo{};
    TRecInfo FRecInfo{};
    std::vector<TChanInfo> FChans;
    TSumData FSumData{};
    TDateTime FFirst;
};

// Writes aCount sample history files of aChannels channels and data version aVersion into
// aFolder: one hour each at aInterval seconds, one after the other with a gap of one hour, the
// last ending now. Returns their paths. An existing file of the same name is replaced.
std::vector<std::string> MakeSampleHistory(const std::string& aFolder, int aCount, int aChannels,
                                           int aInterval, int aVersion);
