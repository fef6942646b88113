#!/bin/sh
# A plant on one machine: PORTS TCP ports of one kro-sim with PER recorders of 16 channels each,
# polled every 0.1 s and recorded at an interval of 1 s by `kro-cli record --tree` for SECONDS.
# Prints the rows of every file (SECONDS ± 1 expected) and the CPU the recording process used.
#
#   scripts/plant-check.sh [BUILD_DIR [PORTS [PER [SECONDS]]]]     (build 64 4 60)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
ports=${2:-64}
per=${3:-4}
seconds=${4:-60}
bin=$(cd "$build/bin" && pwd)
work=$(mktemp -d)
sim_pid=
trap '[ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

set --
p=0
while [ "$p" -lt "$ports" ]; do set -- "$@" --tcp 127.0.0.1:0; p=$((p + 1)); done
a=1
while [ "$a" -le "$per" ]; do set -- "$@" --addr "$a" --channels 16 --no-history; a=$((a + 1)); done
"$bin/kro-sim" "$@" >"$work/sim.out" 2>/dev/null &
sim_pid=$!
tries=0
until grep -q '^ready' "$work/sim.out"; do
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || { echo "kro-sim did not start" >&2; exit 1; }
    sleep 0.1
done

{
    printf '<?xml version="1.0"?>\r\n<DevTree fileid="kro.devtree" rev="1">\r\n'
    n=0
    for port in $(sed -n 's/^tcp .*:\([0-9]*\)$/\1/p' "$work/sim.out"); do
        n=$((n + 1))
        printf '  <port name="P%d" timeout="1000" interval="0.1" delay="500" useTcp="1" comName="" ' "$n"
        printf 'baudrate="9600" parity="0" stopBit="0" devHost="127.0.0.1" devPort="%s">\r\n' "$port"
        a=1
        while [ "$a" -le "$per" ]; do
            printf '    <dev name="D%d" addr="%d" interval="1" backColor="$00C0C0C0" disabled="0" breakAct="0"/>\r\n' "$a" "$a"
            a=$((a + 1))
        done
        printf '  </port>\r\n'
    done
    printf '</DevTree>\r\n'
} >"$work/KroTree.xml"

/usr/bin/time -f '%U %S %e' -o "$work/time" \
    env KRO_HOME="$work" "$bin/kro-cli" record --tree "$work/KroTree.xml" --seconds "$seconds" \
    >/dev/null 2>"$work/record.err" || { cat "$work/record.err" >&2; exit 1; }

total=0
outside=0
min=
max=
for f in "$work"/Data/*/*/*.nhd; do
    rows=$("$bin/kro-cli" info --json "$f" | sed -n 's/.*"recCount": *\([0-9]*\).*/\1/p' | head -n 1)
    total=$((total + 1))
    [ -z "$min" ] || [ "$rows" -ge "$min" ] || min=$rows
    [ -z "$min" ] && min=$rows
    [ -z "$max" ] || [ "$rows" -le "$max" ] || max=$rows
    [ -z "$max" ] && max=$rows
    if [ "$rows" -lt $((seconds - 1)) ] || [ "$rows" -gt $((seconds + 1)) ]; then outside=$((outside + 1)); fi
done
read -r user sys wall <"$work/time"
echo "plant: $((ports * per)) recorders x 16 channels on $ports TCP ports, poll 0.1 s, interval 1 s, kro-cli record --tree for $seconds s"
echo "  files: $total, rows per file min $min max $max (expected $seconds +- 1), outside: $outside"
awk -v u="$user" -v s="$sys" -v w="$wall" \
    'BEGIN { printf "  CPU of kro-cli record: %.2f %% of one core (user %.2f s, system %.2f s, wall %.2f s)\n", 100 * (u + s) / w, u, s, w }'
