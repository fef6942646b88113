// kro-bench-tools: what the statistics and the spreadsheet export cost on a large history file.
//
// A file of 1,000,000 rows x 16 channels is made once in <temp>/kro-bench and reused. Each figure
// is the median of five runs, in real and in process CPU time:
//   Walk       one IterateData over all rows with a visitor that only touches the first value
//   Stats      CalcStatistics over the whole file, step 1
//   Export     ExportExcel2 of the whole file, step 1
//   Writer     a plain buffered writer (stdio, 64 KB buffer) writing as many bytes as the export
// and the ratios Stats/Walk and Export/Writer.
#include "uExcelExport.h"
#include "uRecFile.h"
#include "uRecStatistics.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int cRows = 1000000;
constexpr int cChannels = 16;
constexpr int cRuns = 5;

struct TTimes {
    double RealMs = 0;
    double CpuMs = 0;
};

double CpuMSecs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The median real and CPU time of cRuns calls of aWork.
TTimes Median(const std::function<void()>& aWork) {
    std::vector<double> real, cpu;
    for (int i = 0; i < cRuns; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = CpuMSecs();
        aWork();
        cpu.push_back(CpuMSecs() - c0);
        real.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(real.begin(), real.end());
    std::sort(cpu.begin(), cpu.end());
    return {real[cRuns / 2], cpu[cRuns / 2]};
}

void Print(const char* aWhat, const TTimes& aTimes) {
    std::printf("  %-34s %9.1f ms real %9.1f ms CPU\n", aWhat, aTimes.RealMs, aTimes.CpuMs);
}

void PrintRatio(const char* aWhat, const TTimes& aTimes, const TTimes& aBase) {
    std::printf("  %-34s %9.2f real %9.2f CPU\n", aWhat, aTimes.RealMs / aBase.RealMs,
                aTimes.CpuMs / aBase.CpuMs);
}

} // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / "kro-bench";
    fs::create_directories(dir / "home");
    ::setenv("KRO_HOME", (dir / "home").c_str(), 1);
    const std::string fileName = (dir / "tools-1000000x16.NHD").string();
    const std::string outName = (dir / "tools-export.xls").string();
    const std::string plainName = (dir / "tools-plain.txt").string();
    try {
        std::error_code ec;
        if (fs::file_size(fileName, ec) != static_cast<uintmax_t>(RowOffset(cChannels, cRows)) || ec) {
            std::printf("Creating %s ...\n", fileName.c_str());
            TTestDataOptions options;
            options.Rows = cRows;
            options.Channels = cChannels;
            TRecFile file(fileName);
            file.NewTestData(options);
        }
        TRecFile file(fileName);
        file.LoadFileInfo(true);
        const int hi = file.RowCount() - 1;

        double sink = 0;
        const TTimes walk = Median([&] {
            file.IterateData([&](int, int, TDateTime, const double* aYs) { sink += aYs[0]; }, 0, hi, 1, true);
        });
        const TTimes stats = Median([&] { CalcStatistics(file, 0, hi, 1, 10.0, 70.0); });
        const TTimes exportTimes = Median([&] { ExportExcel2(file, outName, 0, hi, 1, {}); });
        const uintmax_t bytes = fs::file_size(outName);

        // The same number of bytes through a plain buffered writer, in lines of a typical length.
        const std::string line = "<Row><Cell><Data ss:Type=\"Number\">123.4</Data></Cell></Row>\r\n";
        const TTimes writer = Median([&] {
            std::FILE* out = std::fopen(plainName.c_str(), "wb");
            if (!out)
                throw std::runtime_error("cannot write " + plainName);
            std::vector<char> buffer(64 * 1024);
            std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
            uintmax_t written = 0;
            while (written < bytes) {
                const size_t n = static_cast<size_t>(std::min<uintmax_t>(line.size(), bytes - written));
                std::fwrite(line.data(), 1, n, out);
                written += n;
            }
            std::fclose(out);
        });

        std::printf("%d rows x %d channels, medians of %d runs (export: %ju bytes)\n", cRows, cChannels,
                    cRuns, bytes);
        Print("walk (IterateData)", walk);
        Print("statistics (CalcStatistics)", stats);
        Print("export (ExportExcel2)", exportTimes);
        Print("plain buffered writer", writer);
        PrintRatio("statistics / walk", stats, walk);
        PrintRatio("export / plain writer", exportTimes, writer);
        fs::remove(outName);
        fs::remove(plainName);
        return sink == -1 ? 2 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kro-bench-tools: %s\n", e.what());
        return 1;
    }
}
