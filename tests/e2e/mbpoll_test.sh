#!/usr/bin/env bash
# kro-sim is a Modbus server for any outside client: mbpoll reads its input registers over
# Modbus TCP, or over Modbus RTU on a socat pseudo-terminal pair with two recorders on the line.
# Usage: mbpoll_test.sh tcp|rtu KRO_SIM
set -euo pipefail
mode=$1
sim=$2
command -v mbpoll >/dev/null || { echo "mbpoll is not installed"; exit 77; }

base=${KRO_TEST_TMP:-${TMPDIR:-/tmp}}
mkdir -p "$base"
tmp=$(mktemp -d "$base/kro-e2e-mbpoll.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

# Starts kro-sim with the given options and waits for its "ready" line.
start_sim() {
  "$sim" "$@" >"$tmp/sim.out" 2>"$tmp/sim.err" &
  pids+=($!)
  for _ in $(seq 300); do
    grep -q '^ready$' "$tmp/sim.out" && return 0
    sleep 0.1
  done
  echo "kro-sim did not start:"; cat "$tmp/sim.err"; exit 1
}

# Checks that mbpoll printed aCount values within [aLow, aHigh].
check_values() {
  local out=$1 count=$2 low=$3 high=$4
  local values
  values=$(sed -n 's/^\[[0-9]*\]:[[:space:]]*\([-0-9.e+]*\).*/\1/p' "$out")
  local n
  n=$(printf '%s\n' "$values" | grep -c . || true)
  if [ "$n" -ne "$count" ]; then
    echo "expected $count values, got $n:"; cat "$out"; exit 1
  fi
  printf '%s\n' "$values" | awk -v lo="$low" -v hi="$high" \
    '{ if ($1 + 0 < lo || $1 + 0 > hi) { print "value out of range: " $1; bad = 1 } } END { exit bad }'
}

case "$mode" in
  tcp)
    start_sim --tcp 127.0.0.1:0 --no-history
    port=$(sed -n 's/^tcp .*:\([0-9]*\)$/\1/p' "$tmp/sim.out")
    # Raw codes of the eight channels (registers 0x0100 ...), then the same channels as floats
    # (two registers each from 0x0000): channel k spans 0 ... 100 (k + 1).
    mbpoll -m tcp -p "$port" -a 1 -t 3 -0 -r 256 -c 8 -1 -o 5 127.0.0.1 >"$tmp/raw.out"
    check_values "$tmp/raw.out" 8 0 65534
    mbpoll -m tcp -p "$port" -a 1 -t 3:float -0 -r 0 -c 8 -1 -o 5 127.0.0.1 >"$tmp/float.out"
    check_values "$tmp/float.out" 8 0 800
    ;;
  rtu)
    socat pty,raw,echo=0,link="$tmp/sim-end" pty,raw,echo=0,link="$tmp/client-end" 2>"$tmp/socat.err" &
    pids+=($!)
    for _ in $(seq 100); do [ -e "$tmp/sim-end" ] && [ -e "$tmp/client-end" ] && break; sleep 0.1; done
    start_sim --serial "$tmp/sim-end" --addr 1 --no-history --addr 2 --channels 4 --no-history
    mbpoll -m rtu -b 9600 -P none -a 1 -t 3 -0 -r 256 -c 8 -1 -o 5 "$tmp/client-end" >"$tmp/raw1.out"
    check_values "$tmp/raw1.out" 8 0 65534
    mbpoll -m rtu -b 9600 -P none -a 2 -t 3 -0 -r 256 -c 4 -1 -o 5 "$tmp/client-end" >"$tmp/raw2.out"
    check_values "$tmp/raw2.out" 4 0 65534
    # Recorder 2 has four channels: register 0x0104 is no register of it (exception, mbpoll fails).
    if mbpoll -m rtu -b 9600 -P none -a 2 -t 3 -0 -r 256 -c 5 -1 -o 2 "$tmp/client-end" >"$tmp/bad.out" 2>&1; then
      echo "reading past the registers of recorder 2 should fail:"; cat "$tmp/bad.out"; exit 1
    fi
    ;;
  *)
    echo "usage: $0 tcp|rtu KRO_SIM"; exit 2 ;;
esac
echo "mbpoll $mode: ok"
