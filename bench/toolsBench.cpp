// kro-bench-tools: what the statistics and the spreadsheet export cost on a large history file.
//
// A file of 1,000,000 rows x 16 channels is made once in <temp>/kro-bench and reused. Each figure
// is the median of five runs, in real and in process CPU time:
//   Walk       one IterateData over all rows with a visitor that only touches the first value
//   Stats      CalcStatistics over the whole file, step 1
//   Export     ExportExcel2 of the whole file, step 1 (the XML workbook)
//   xlsx, CSV  ExportRows of the whole file, step 1, as an xlsx workbook and as CSV
//   Writer     a plain buffered writer (stdio, 64 KB buffer) writing as many bytes as the export
// and the ratios Stats/Walk, Export/Writer and xlsx/XML workbook (held to at most 3).
// KRO_BENCH_RUNS sets the number of runs (an odd number; five when unset).
#include "benchKit.h"
#include "uExcelExport.h"
#include "uRecFile.h"
#include "uRecStatistics.h"
#include "uSheetExport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int Runs() {
    const char* text = std::getenv("KRO_BENCH_RUNS");
    const int runs = text ? std::atoi(text) : 5;
    return runs > 0 ? runs : 5;
}

} // namespace

int main() {
    const fs::path dir = BenchDir();
    const std::string outName = (dir / "tools-export.xls").string();
    const std::string plainName = (dir / "tools-plain.txt").string();
    const std::string xlsxName = (dir / "tools-export.xlsx").string();
    const std::string csvName = (dir / "tools-export.csv").string();
    const int runs = Runs();
    try {
        TRecFile file(BenchFile("tools-1000000x16.NHD"));
        file.LoadFileInfo(true);
        const int hi = file.RowCount() - 1;

        double sink = 0;
        const TTimes walk = MedianTimes(runs, [&] {
            file.IterateData([&](int, int, TDateTime, const double* aYs) { sink += aYs[0]; }, 0, hi, 1, true);
        });
        const TTimes stats = MedianTimes(runs, [&] { CalcStatistics(file, 0, hi, 1, 10.0, 70.0); });
        const TTimes exportTimes = MedianTimes(runs, [&] { ExportExcel2(file, outName, 0, hi, 1, {}); });
        const uintmax_t bytes = fs::file_size(outName);
        const TTimes xlsxTimes = MedianTimes(runs, [&] { ExportRows(file, xlsxName, efXlsx, 0, hi, 1, {}); });
        const uintmax_t xlsxBytes = fs::file_size(xlsxName);
        const TTimes csvTimes = MedianTimes(runs, [&] { ExportRows(file, csvName, efCsv, 0, hi, 1, {}); });

        // The same number of bytes through a plain buffered writer, in lines of a typical length.
        const std::string line = "<Row><Cell><Data ss:Type=\"Number\">123.4</Data></Cell></Row>\r\n";
        const TTimes writer = MedianTimes(runs, [&] {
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

        std::printf("%d rows x %d channels, medians of %d runs (export: %ju bytes, xlsx: %ju bytes)\n",
                    cBenchRows, cBenchChannels, runs, bytes, xlsxBytes);
        PrintTimes("walk (IterateData)", walk);
        PrintTimes("statistics (CalcStatistics)", stats);
        PrintTimes("export (ExportExcel2)", exportTimes);
        PrintTimes("export xlsx (ExportRows)", xlsxTimes);
        PrintTimes("export CSV (ExportRows)", csvTimes);
        PrintTimes("plain buffered writer", writer);
        PrintRatio("statistics / walk", stats, walk);
        PrintRatio("export / plain writer", exportTimes, writer);
        PrintRatio("xlsx / XML workbook", xlsxTimes, exportTimes);
        fs::remove(outName);
        fs::remove(xlsxName);
        fs::remove(csvName);
        fs::remove(plainName);
        return sink == -1 ? 2 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kro-bench-tools: %s\n", e.what());
        return 1;
    }
}
