#!/bin/sh
# Screenshots of the station opening history files one after another under Xvfb, in English and
# Chinese. The station starts with one file on its command line; further files come from further
# starts ("kro FILE" while it runs), which hand them to the running station. For each language:
#   win-1-LANG.png   the first file, its trend view maximised
#   win-2-LANG.png   a grid view maximised in front, then the second file: its trend view in front
#   win-3-LANG.png   the third file in front
# Xvfb has no window manager to draw the main window's caption, so each shot ends with the Window
# menu open: it lists the child windows by their titles ("Trend View - Kiln.NHD"), the one in
# front checked.
#
#   scripts/screenshots-windows.sh [BUILD_DIR [OUT_DIR]]    (build, /tmp/shots)
#
# Needs xvfb-run and the built kro and kro-cli. Each station runs in an application folder of its
# own below a temporary folder (KRO_HOME), with the language in its kro.ini and a runtime folder of
# its own, where the further starts find it.
set -eu
. "$(dirname "$0")/shotkit.sh"

# Three recordings told apart by their channels and lengths (the status bar shows both).
"$bin/kro-cli" gen "$work/Boiler.NHD" --rows 3600 --channels 4 >/dev/null
"$bin/kro-cli" gen "$work/Dryer.NHD" --rows 7200 --channels 6 >/dev/null
"$bin/kro-cli" gen "$work/Kiln.NHD" --rows 1800 --channels 8 >/dev/null

# further FILE AT_S: a further start at AT_S seconds that hands FILE to the running station.
further() {
    sleep "$2"
    KRO_HOME="$home" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$bin/kro" "$1" \
        >>"$home/further.out" 2>&1
}

# shot NAME LANG DELAY_MS STEPS FILE...: one station run with the first FILE on its command line
# and the others handed over by further starts 3 s apart; its screen saved as NAME-LANG.png.
shot() {
    name=$1 lang=$2 delay=$3 steps=$4
    shift 4
    station_home "$name" "$lang" 0
    runtime="$home/run"
    first=$1
    shift
    KRO_HOME="$home" XDG_RUNTIME_DIR="$runtime" KRO_SCREENSHOT="$out/$name-$lang.png" \
        KRO_SCREENSHOT_DELAY="$delay" KRO_SCREENSHOT_OPEN="$steps" \
        xvfb-run -a -s "-screen 0 1280x800x24" "$bin/kro" "$first" >"$home/kro.out" 2>&1 &
    station=$!
    at=3
    pids=
    for file in "$@"; do
        further "$file" "$at" &
        pids="$pids $!"
        at=$((at + 3))
    done
    for pid in $pids; do
        wait "$pid"
    done
    wait "$station"
    echo "$out/$name-$lang.png"
}

for lang in en zh_CN; do
    shot win-1 "$lang" 3000 "Window@2500" "$work/Boiler.NHD"
    shot win-2 "$lang" 6000 "ViewDataGrid@1500,Window@5500" "$work/Boiler.NHD" "$work/Dryer.NHD"
    shot win-3 "$lang" 9000 "ViewDataGrid@1500,Window@8500" "$work/Boiler.NHD" "$work/Dryer.NHD" \
        "$work/Kiln.NHD"
done
