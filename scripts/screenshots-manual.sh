#!/bin/sh
# The pictures of the user manual, in English and Chinese, under Xvfb: the station on a generated
# day of eight channels with its views, data tools and file commands. Each picture is taken by one
# station run in an application folder of its own (KRO_HOME), see KRO_SCREENSHOT in the station's
# main.
#
#   scripts/screenshots-manual.sh [BUILD_DIR [OUT_DIR]]    (build, resources/manual/images)
#
# The acquisition, multi-device and history pictures come from screenshots-acquisition.sh,
# screenshots-multidevice.sh and screenshots-history.sh.
set -eu
shots_out=resources/manual/images
. "$(dirname "$0")/shotkit.sh"

demo="$work/Demo.NHD"
"$bin/kro-cli" gen "$demo" --rows 8640 --channels 8 --interval 10 >/dev/null

# shot NAME LANG STEPS: one station run on the demo file, its screen saved as NAME-LANG.png.
shot() {
    station_home "$1" "$2" 0
    station_shot "$1" "$2" 5000 "$3" "$demo"
}

for lang in en zh_CN; do
    shot trend "$lang" ""
    shot grid "$lang" "ViewDataGrid@2000"
    shot polar "$lang" "ViewPolar@2000"
    shot tiled "$lang" "ViewDataGrid@1500,ViewPolar@2000,WindowTileVertical1@3000"
    shot filemenu "$lang" "File@2500"
    shot statistics "$lang" "ToolStatData@2000"
    shot fileinfo "$lang" "ViewFileInfo@2000"
    shot export "$lang" "FileExport@2000"
    shot find "$lang" "EditFind@2000"
    shot merge "$lang" "FileMerge@2000"
    shot display "$lang" "ToolViewSet@2000"
done
