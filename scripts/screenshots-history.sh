#!/bin/sh
# Screenshots of the history download under Xvfb, in English and Chinese: the station in
# single-device mode opens "History Data" on kro-sim over TCP, which serves five history files made
# by kro-cli gen. For each language:
#   his-list-LANG.png      the window listing the recorder's files
#   his-download-LANG.png  a download under way (slow replies, small blocks)
#   his-done-LANG.png      all files downloaded: "Download is finished"
#
#   scripts/screenshots-history.sh [BUILD_DIR [OUT_DIR]]    (build, /tmp/shots)
#
# Needs xvfb-run and the built kro, kro-sim and kro-cli. Each station runs in an application folder
# of its own below a temporary folder (KRO_HOME), with the language and "ComSet" in its kro.ini;
# the downloads go to its "Data" folder.
set -eu
. "$(dirname "$0")/shotkit.sh"

# Five history files of different lengths and channel counts.
history=
for i in 0 1 2 3 4; do
    "$bin/kro-cli" gen "$work/source$i.NHD" --rows $((3000 + 2000 * i)) --channels $((4 + i)) >/dev/null
    history="$history --history $work/source$i.NHD"
done

# Starts kro-sim with the five files and the given options on a free loopback port; sets $sim_port.
start_sim() {
    # shellcheck disable=SC2086
    sim_port=$(sim_start sim --tcp 127.0.0.1:0 $history "$@")
}

# shot NAME LANG DELAY_MS STEPS: one station run, its screen saved as NAME-LANG.png.
shot() {
    station_home "$1" "$2" 0
    tcp_comset "$sim_port" >>"$home/kro.ini"
    station_shot "$1" "$2" "$3" "$4" -s
}

for lang in en zh_CN; do
    start_sim
    shot his-list "$lang" 4000 "FileHis@1000"
    shot his-done "$lang" 12000 "FileHis@1000,HisSelectAll@3000,HisDownload@3500"
    sims_stop
    # Every reply 30 ms late and blocks of 256 bytes: a file takes many seconds.
    start_sim --late 1:30 --block 256
    shot his-download "$lang" 9000 "FileHis@1000,HisSelectAll@3000,HisDownload@3500"
    sims_stop
done
