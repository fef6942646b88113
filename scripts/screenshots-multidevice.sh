#!/bin/sh
# Screenshots of multi-device mode under Xvfb, in English and Chinese. The station records from
# three ports: two kro-sim processes on TCP with two recorders each (the second recorder of the
# first one falls silent after a while and breaks down, "Shutdown Comm"), and a kro-sim on a serial
# line (a socat pseudo-terminal pair mapped to COM7 in "ComMap") with two recorders. For each
# language:
#   md-digit-LANG.png      the tree window with every state beside the digit view, after a minute
#   md-bar-LANG.png        a recorder focused in the tree, and its bar view
#   md-menu-LANG.png       the tree's popup menu on a port
#   md-addport-LANG.png    the "Add Port" dialog
#   md-adddevice-LANG.png  the "Add Device" dialog of a focused port
# and beside them the rows each recorder wrote in the minute (md-rows-LANG.txt).
#
#   scripts/screenshots-multidevice.sh [BUILD_DIR [OUT_DIR]]    (build, /tmp/shots)
#
# Needs xvfb-run, xdotool, socat and the built kro and kro-sim. Each station runs in an
# application folder of its own below a temporary folder (KRO_HOME) with its kro.ini and
# KroTree.xml.
set -eu
. "$(dirname "$0")/shotkit.sh"

start_sims() {
    sims_stop
    port_a=$(sim_start simA --tcp 127.0.0.1:0 --addr 1 --channels 8 --addr 2 --channels 6 --silent-after 150)
    port_b=$(sim_start simB --tcp 127.0.0.1:0 --addr 1 --channels 4 --addr 3 --channels 10 --version 0)
    socat pty,raw,echo=0,link="$work/tty-sim" pty,raw,echo=0,link="$work/tty-kro" 2>/dev/null &
    echo $! >>"$work/pids"
    tries=0
    until [ -e "$work/tty-sim" ] && [ -e "$work/tty-kro" ]; do
        tries=$((tries + 1))
        [ "$tries" -lt 100 ] || { echo "socat did not start" >&2; exit 1; }
        sleep 0.1
    done
    sim_start simC --serial "$work/tty-sim" --addr 1 --channels 4 --addr 2 --channels 4 >/dev/null
}

# The tree: P1 and P2 on TCP, P3 on COM7, two recorders each.
write_tree() {
    cat >"$1/KroTree.xml" <<EOF
<?xml version="1.0"?>
<DevTree fileid="kro.devtree" rev="1">
  <port name="P1" timeout="500" interval="0.5" delay="500" useTcp="1" comName="" baudrate="9600" parity="0" stopBit="0" devHost="127.0.0.1" devPort="$port_a">
    <dev name="Boiler" addr="1" interval="1" backColor="\$00603010" disabled="0" breakAct="0"/>
    <dev name="Kiln" addr="2" interval="1" backColor="\$00104060" disabled="0" breakAct="0"/>
  </port>
  <port name="P2" timeout="500" interval="0.5" delay="500" useTcp="1" comName="" baudrate="9600" parity="0" stopBit="0" devHost="127.0.0.1" devPort="$port_b">
    <dev name="Dryer" addr="1" interval="1" backColor="\$00205020" disabled="0" breakAct="1"/>
    <dev name="Press" addr="3" interval="2" backColor="\$00505050" disabled="0" breakAct="4"/>
  </port>
  <port name="P3" timeout="500" interval="0.5" delay="500" useTcp="0" comName="COM7" baudrate="9600" parity="0" stopBit="0" devHost="" devPort="502">
    <dev name="Tank" addr="1" interval="1" backColor="\$00402060" disabled="0" breakAct="0"/>
    <dev name="Pump" addr="2" interval="1" backColor="\$00602040" disabled="0" breakAct="0"/>
  </port>
</DevTree>
EOF
}

# Where the rows of the unfolded tree window are (the station maximised on 1280 x 800): the centre
# of the row of port P1, then every row 48 px further down.
row_x=120
row_y() { echo $((73 + 48 * $1)); }

# shot NAME LANG DELAY_MS STEPS [X11 STEPS]: one station run, its screen saved as NAME-LANG.png.
# STEPS are the station's own (KRO_SCREENSHOT_OPEN); the X11 steps are "SECONDS:xdotool arguments"
# run while it runs, separated by ";".
shot() {
    station_home "$1" "$2" 1
    printf '[ComMap]\nCOM7=%s\n' "$work/tty-kro" >>"$home/kro.ini"
    write_tree "$home"
    cat >"$work/run.sh" <<EOF
#!/bin/sh
KRO_HOME="$home" KRO_SCREENSHOT="$out/$1-$2.png" KRO_SCREENSHOT_DELAY="$3" KRO_SCREENSHOT_OPEN="$4" \
    "$bin/kro" -s >"$home/kro.out" 2>&1 &
kro=\$!
start=0
echo "${5:-}" | tr ';' '\n' | while IFS=: read -r at args; do
    [ -n "\$at" ] || continue
    sleep \$((at - start))
    start=\$at
    xdotool \$args
done
wait \$kro
EOF
    chmod +x "$work/run.sh"
    xvfb-run -a -s "-screen 0 1280x800x24" "$work/run.sh"
    echo "$out/$1-$2.png"
}

for lang in en zh_CN; do
    start_sims
    shot md-digit "$lang" 65000 "UnfoldAll@1000,OnlineStart@1500"
    # The rows of each recorder's file, from the run of a minute.
    for file in $(find "$work/md-digit-$lang/Data" -name '*.nhd' | sort); do
        printf '%s %s\n' "${file#"$work/md-digit-$lang/Data/"}" \
            "$("$bin/kro-cli" info --json "$file" | sed -n 's/.*"recCount": *\([0-9]*\).*/\1/p')"
    done >"$out/md-rows-$lang.txt"
    cat "$out/md-rows-$lang.txt"
    start_sims
    shot md-bar "$lang" 16000 "UnfoldAll@1000,OnlineStart@1500,ViewBar@10000" \
        "8:mousemove $row_x $(row_y 4) click 1"
    shot md-menu "$lang" 4000 "UnfoldAll@1000" "2:mousemove $row_x $(row_y 0) click 3"
    shot md-addport "$lang" 3000 "AddPort@1500"
    shot md-adddevice "$lang" 4000 "AddDevice@2000" "1:mousemove $row_x $(row_y 0) click 1"
done
