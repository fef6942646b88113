#!/bin/sh
# Screenshots of the trend view zoomed with the mouse wheel under Xvfb, in English and Chinese: the
# station opens a history file of four days (kro-cli gen, one row every 10 s) and the wheel turns
# over the chart, as a user's would (xdotool). For each language:
#   zoom-LANG.png       two notches away from the user: 0.64 of the four days around the pointer;
#                       the time labels carry the date under the first label and at each new day
#   zoom-pan-LANG.png   then eight notches with Shift: the window moved earlier by 0.8 of its width
#   zoom-deep-LANG.png  twelve notches: under a day, time labels without dates
#   zoom-home-LANG.png  zoomed, then Home ("Whole Range"): the four days again
#
#   scripts/screenshots-zoom.sh [BUILD_DIR [OUT_DIR]]    (build, /tmp/shots)
#
# Needs xvfb-run, xdotool and the built kro and kro-cli. Each station runs in an application folder
# of its own below a temporary folder (KRO_HOME), with the language in its kro.ini.
set -eu
. "$(dirname "$0")/shotkit.sh"

# Four days from 2026-03-01 06:00:00, one row every 10 s.
"$bin/kro-cli" gen "$work/FourDays.NHD" --rows 34561 --interval 10 --start "2026-03-01 06:00:00" --version 1

# shot NAME LANG INPUT: one station run on the file; INPUT, xdotool's commands, runs once the
# window is up, with the pointer on the chart; the screen is saved as NAME-LANG.png.
shot() {
    station_home "$1" "$2" 0
    cat >"$home/run.sh" <<EOF
#!/bin/sh
KRO_HOME="$home" KRO_SCREENSHOT="$out/$1-$2.png" KRO_SCREENSHOT_DELAY=9000 "$bin/kro" -s "$work/FourDays.NHD" &
kro=\$!
sleep 5
xdotool mousemove 640 420 sleep 0.3 $3
wait \$kro
EOF
    chmod +x "$home/run.sh"
    xvfb-run -a -s "-screen 0 1280x800x24" "$home/run.sh" >"$home/kro.out" 2>&1
    echo "$out/$1-$2.png"
}

for lang in en zh_CN; do
    shot zoom "$lang" "click --repeat 2 --delay 200 4"
    shot zoom-pan "$lang" "click --repeat 2 --delay 200 4 sleep 0.5 keydown shift click --repeat 8 --delay 100 4 keyup shift"
    shot zoom-deep "$lang" "click --repeat 12 --delay 100 4"
    shot zoom-home "$lang" "click --repeat 12 --delay 100 4 sleep 0.5 key Home"
done
