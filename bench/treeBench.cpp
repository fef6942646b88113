// kro-bench-tree: loading and freeing a device tree file of 10,000 … 80,000 recorders on one port
// (the worst case for anything that looks at every sibling per node). The time per recorder stays
// flat when loading is linear in the file's size.
#include "uAppUtils.h"
#include "uDevTree.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Writes one port "P1" holding aDevices recorders D1 … Dn. Each address is i % 247 + 1, so the
// addresses cycle through 1 … 247 (D1 gets 2, D246 gets 247, D247 gets 1) while every name stays
// unique. The stream closes at the end of the function, so the file is complete before it is
// loaded.
void WriteTree(const std::string& aFileName, int aDevices) {
    std::ofstream out(aFileName, std::ios::binary);
    out << "<?xml version=\"1.0\"?>\r\n<DevTree fileid=\"kro.devtree\" rev=\"1\">\r\n"
        << "  <port name=\"P1\" comName=\"COM1\" timeout=\"1000\" interval=\"1\" useTcp=\"0\">\r\n";
    for (int i = 1; i <= aDevices; ++i)
        out << "    <dev name=\"D" << i << "\" addr=\"" << (i % 247 + 1) << "\" interval=\"1\"/>\r\n";
    out << "  </port>\r\n</DevTree>\r\n";
}

} // namespace

int main() {
    // The directory name carries the process id, so two runs at once do not share files; KRO_HOME
    // points there before AppStartUp runs.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("kro-bench-tree-" + std::to_string(::getpid()))).string() +
        "/";
    std::filesystem::create_directories(dir);
    ::setenv("KRO_HOME", dir.c_str(), 1);
    AppStartUp();
    std::printf("%10s %12s %12s %14s %12s\n", "devices", "file bytes", "load ms", "us per device", "free ms");
    // Each size overwrites the same KroTree.xml and loads it into a new tree.
    for (int devices : {10000, 20000, 40000, 80000}) {
        const std::string file = dir + "KroTree.xml";
        WriteTree(file, devices);
        auto tree = std::make_unique<TRecTree>();
        const auto t0 = Clock::now();
        const TTreeLoad result = tree->LoadFromFile(file);
        const auto t1 = Clock::now();
        // Counts only the first port's devices; a tree with no port counts 0, which is then
        // reported as "not loaded".
        const int loaded = tree->PortCount() ? tree->Port(0)->DeviceCount() : 0;
        // Freeing the tree falls between t1 and t2, so that interval is the free time.
        tree.reset();
        const auto t2 = Clock::now();
        const double loadMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        // Microseconds per device are 1000 * loadMs / devices: 80,000 devices loaded in 400 ms
        // give 5.00.
        std::printf("%10d %12ju %12.1f %14.2f %12.1f%s\n", devices,
                    std::uintmax_t(std::filesystem::file_size(file)), loadMs, 1000 * loadMs / devices,
                    std::chrono::duration<double, std::milli>(t2 - t1).count(),
                    result == tlLoaded && loaded == devices ? "" : "  (not loaded!)");
    }
    AppShutDown();
    std::filesystem::remove_all(dir);
    return 0;
}
