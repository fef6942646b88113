#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests:
#  1. the normal build with every test, and its Debian package checked;
#  2. the core again under AddressSanitizer and UndefinedBehaviorSanitizer, so the loaders of
#     untrusted files are checked for every out-of-bounds access and undefined operation;
#  3. every core test that starts threads (links, recorders, downloads, the record file read while
#     it is written, data blocks, MQTT, the asynchronous files and log, settings, device tree) under
#     ThreadSanitizer;
#  4. the core, kro-cli, kro-sim and their tests built once more with Clang.
# Warnings are errors in the normal build and the Clang build.
# Every test has a time-out (ctest --timeout), so a hung test fails instead of stalling the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

"$root/scripts/build.sh" "$root/build" -DKRO_WERROR=ON
(cd "$root/build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 900)
# The Debian package of that build, its contents and its executables run as installed.
rm -f "$root"/build/kro_*.deb
(cd "$root/build" && cpack -G DEB >/dev/null)
mkdir -p "$root/build/test-tmp"
"$root/tests/package/package_test.sh" "$root"/build/kro_*.deb "$root/build/test-tmp"

"$root/scripts/build.sh" "$root/build-asan" -DKRO_BUILD_GUI=OFF -DKRO_BUILD_BENCH=OFF -DKRO_SANITIZE=ON
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure --parallel "$(nproc)" --timeout 900)

# 3. the threaded core tests under ThreadSanitizer: the acquisition (link layer against the
#    recorder simulator, the main-thread poster), the download, the record file read while a
#    recording appends, data blocks, MQTT, the asynchronous files and the log written from several
#    threads, the settings file read while written, device tree notices from a linker thread.
tsan_tests=(test_kroprotocol test_linkframe test_mblinker test_linkoutcome test_linkpeers test_krosim
  test_linkleaks test_krodevice test_krohistory test_recfile_threads test_datablocks test_mqttpublisher
  test_asyncfile test_startup test_inifile test_devtree)
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DKRO_BUILD_GUI=OFF -DKRO_BUILD_BENCH=OFF -DKRO_TSAN=ON
# The catalogues as well: the tree's notices are checked in Chinese too.
cmake --build "$root/build-tsan" --parallel "$(nproc)" --target kro-sim kro_catalogues "${tsan_tests[@]}"
# Every case of the executables built above; the tests of the rest of the tree are not built here
# (ctest lists them as NAME_NOT_BUILT), nor are the end-to-end ones.
(cd "$root/build-tsan" && ctest --output-on-failure --parallel "$(nproc)" --timeout 900 -E '_NOT_BUILT$|^e2e_')

# 4. Clang (the fuzzing harnesses want it): everything but the windows compiles, warnings as errors.
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-clang" -G Ninja -DKRO_BUILD_GUI=OFF -DKRO_BUILD_BENCH=OFF \
  -DKRO_WERROR=ON
cmake --build "$root/build-clang" --parallel "$(nproc)"
echo "All tests passed."
