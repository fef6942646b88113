#!/bin/sh
# Screenshots of real-time recording under Xvfb, in English and Chinese: the station in
# single-device mode records from kro-sim over TCP. For each language:
#   acq-trend-LANG.png     the trend view rolling after more than a minute of rows
#   acq-views-LANG.png     trend, grid and polar view of the recording side by side
#   acq-save-LANG.png      Stop: the question whether to save the recording
#   acq-comset-LANG.png    the "Comm Setting" dialog
#   acq-progress-LANG.png  the "Communication" window while the channels are read (slow replies)
#
#   scripts/screenshots-acquisition.sh [BUILD_DIR [OUT_DIR]]    (build, /tmp/shots)
#
# Needs xvfb-run and the built kro and kro-sim. Each station runs in an application folder of its
# own below a temporary folder (KRO_HOME), with the language and "ComSet" in its kro.ini.
set -eu
. "$(dirname "$0")/shotkit.sh"

# shot NAME LANG DELAY_MS STEPS: one station run, its screen saved as NAME-LANG.png.
shot() {
    station_home "$1" "$2" 0
    tcp_comset "$sim_port" >>"$home/kro.ini"
    printf 'Interval=1\nPeriod=0.5\n' >>"$home/kro.ini"
    station_shot "$1" "$2" "$3" "$4" -s
}

for lang in en zh_CN; do
    sim_port=$(sim_start sim --tcp 127.0.0.1:0)
    shot acq-trend "$lang" 75000 "OnlineStart@1000,FileNew@6000"
    shot acq-views "$lang" 16000 "OnlineStart@1000,ViewDataGrid@6000,ViewPolar@7000,WindowTileVertical1@8000"
    shot acq-save "$lang" 9000 "OnlineStart@1000,FileNew@5000,OnlineStop@8000"
    shot acq-comset "$lang" 3000 "ToolComSet@1000"
    sims_stop
    # Every reply 400 ms late: reading the eight channel descriptions takes a few seconds.
    sim_port=$(sim_start sim --tcp 127.0.0.1:0 --late 1:400)
    shot acq-progress "$lang" 3000 "OnlineStart@1000"
    sims_stop
done
