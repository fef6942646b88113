#!/bin/sh
# Every picture the project makes, for a person to look at (nothing is checked): the station's
# windows under Xvfb (each scripts/screenshots-*.sh, the manual's pictures among them) and the
# views drawn offscreen by the view tests' Pictures cases (grid, trend and polar view, print
# previews), which write only when KRO_SCREENSHOT_DIR names a folder.
#
#   scripts/screenshots.sh [BUILD_DIR [OUT_DIR]]    (build, /tmp/shots)
#
# The manual's pictures go to resources/manual/images as ever; the rest to OUT_DIR.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-/tmp/shots}
mkdir -p "$out"
for script in scripts/screenshots-*.sh; do
    echo "== $script"
    case $script in
    *-manual.sh) sh "$script" "$build" ;;
    *) sh "$script" "$build" "$out" ;;
    esac
done
out=$(cd "$out" && pwd)
tmp=$(mkdir -p "$build/test-tmp" && cd "$build/test-tmp" && pwd)
for test in test_gridview test_trend_view test_polar_view; do
    echo "== $test Pictures"
    KRO_SCREENSHOT_DIR=$out QT_QPA_PLATFORM=offscreen KRO_TEST_TMP=$tmp "$build/bin/$test" Pictures
done
