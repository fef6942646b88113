#!/usr/bin/env bash
# Live values over MQTT against a local mosquitto, with the figures printed:
#   1. a recording of SECS seconds (30) from kro-sim arrives at a subscriber as one row message per
#      recorded row, plus the retained description;
#   2. a second recording of SECS seconds, during which the broker is stopped for OUTAGE seconds
#      (10) and started again on the same port: every row arrives at the subscriber (counted by
#      row number) though the broker was away.
# The subscriber is what a historian would be: a persistent session (clean session off, QoS 1),
# and a broker that keeps its sessions over a restart (persistence on), so the rows published
# while the subscriber has not yet reconnected wait for it in the broker.
#
#   scripts/mqtt-check.sh [BUILD_DIR]        (build; SECS and OUTAGE from the environment)
#
# Needs mosquitto, mosquitto_sub and the built kro-cli and kro-sim. Exits 1 when a figure is off.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bin=$(cd "$build/bin" && pwd)
secs=${SECS:-30}
outage=${OUTAGE:-10}
work=$(mktemp -d)

# The processes started, one pid a line; only those are stopped at the end.
pids="$work/pids"
: >"$pids"
stop_all() {
    while read -r pid; do
        kill "$pid" 2>/dev/null || true
    done <"$pids"
}
trap 'stop_all; rm -rf "$work"' EXIT

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

wait_port() { # PORT: until something listens there (at most 10 s)
    for _ in $(seq 100); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
        sleep 0.1
    done
    echo "nothing listens on port $1" >&2
    return 1
}

broker_port=$(free_port)
mkdir -p "$work/db"
# Started as root, mosquitto would become the user "mosquitto", who may not write the database.
cat >"$work/mosquitto.conf" <<EOF
listener $broker_port 127.0.0.1
user $(id -un)
allow_anonymous true
persistence true
persistence_location $work/db/
EOF

start_broker() {
    mosquitto -c "$work/mosquitto.conf" >>"$work/broker.log" 2>&1 &
    broker_pid=$!
    echo "$broker_pid" >>"$pids"
    wait_port "$broker_port"
}

sim_port=$(free_port)
"$bin/kro-sim" --tcp "127.0.0.1:$sim_port" >"$work/sim.log" 2>&1 &
echo $! >>"$pids"
start_broker
wait_port "$sim_port"

# subscribe RUN: a persistent subscriber of run RUN's topics, its lines in $work/RUN.txt.
subscribe() {
    mosquitto_sub -h 127.0.0.1 -p "$broker_port" -q 1 -c -i "kro-check-$1" -t "check/$1/#" -v \
        >"$work/$1.txt" 2>"$work/$1.err" &
    sub_pid=$!
    echo "$sub_pid" >>"$pids"
    # The session exists once the subscriber has connected: a test message comes back.
    for _ in $(seq 100); do
        mosquitto_pub -h 127.0.0.1 -p "$broker_port" -q 1 -t "check/$1/hello" -m hi
        sleep 0.1
        grep -q "^check/$1/hello" "$work/$1.txt" && return 0
    done
    echo "the subscriber of $1 did not connect" >&2
    return 1
}

# report RUN: the figures of run RUN against the rows its file holds.
report() {
    local run=$1 file_rows rows distinct missing desc retained
    file_rows=$(sed -n 's/^P1\/D1: \([0-9]*\) rows in .*/\1/p' "$work/$run.cli")
    rows=$(grep -c "^check/$run/P1/D1/row " "$work/$run.txt" || true)
    grep "^check/$run/P1/D1/row " "$work/$run.txt" | sed 's/.*"row":\([0-9]*\).*/\1/' | sort -n | uniq >"$work/$run.rows"
    distinct=$(wc -l <"$work/$run.rows")
    missing=$(seq 0 $((file_rows - 1)) | comm -23 - "$work/$run.rows" | tr '\n' ' ')
    desc=$(grep -c "^check/$run/P1/D1/description " "$work/$run.txt" || true)
    retained=$(mosquitto_sub -h 127.0.0.1 -p "$broker_port" -t "check/$run/P1/D1/description" -C 1 -W 5 \
        --retained-only 2>/dev/null | grep -c '"channels"' || true)
    echo "$run: $file_rows rows recorded in ${secs} s; at the subscriber $rows row messages," \
        "$distinct distinct row numbers, missing: ${missing:-none}; $desc description messages," \
        "retained description present: $([ "$retained" -ge 1 ] && echo yes || echo no)"
    [ -z "$missing" ] && [ "$retained" -ge 1 ] && [ "$distinct" -eq "$file_rows" ]
}

record() { # RUN: kro-cli record for $secs seconds into RUN.NHD, publishing below check/RUN
    KRO_HOME="$work" "$bin/kro-cli" record --tcp "127.0.0.1:$sim_port" --seconds "$secs" \
        --mqtt "mqtt://127.0.0.1:$broker_port/check/$1" "$work/$1.NHD" >"$work/$1.cli" 2>&1
}

ok=0

# 1. A plain recording.
subscribe plain
record plain
sleep 1
kill "$sub_pid"
grep -h 'MQTT' "$work/plain.cli" | sed 's/^/plain: kro-cli: /'
report plain || ok=1

# 2. The broker stopped for $outage s after a third of the recording.
subscribe outage
record outage &
record_pid=$!
sleep $((secs / 3))
kill "$broker_pid"
wait "$broker_pid" || true
echo "outage: broker stopped at $((secs / 3)) s for $outage s"
sleep "$outage"
start_broker
wait "$record_pid" || { echo "kro-cli record failed:"; cat "$work/outage.cli"; ok=1; }
sleep 2
kill "$sub_pid"
grep -h 'MQTT' "$work/outage.cli" | sed 's/^/outage: kro-cli: /'
report outage || ok=1

exit $ok
