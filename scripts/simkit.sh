# Shared by the scripts that run kro-sim (sourced, not run): start simulators, wait for them, stop
# them. The sourcing script sets $bin (the folder of kro-sim) and $work (a temporary folder) first.
#
#   sim_start NAME [kro-sim options]   starts kro-sim, waits for "ready", prints its TCP ports
#                                      (one a line); its output stays in $work/NAME.out
#   sims_stop                          stops every simulator started (and any pid in $work/pids)
#   wait_for FILE TEXT                 waits until FILE holds a line starting with TEXT

# The processes started, one pid a line: sim_start often runs in a command substitution (a
# subshell), so they are kept in a file rather than a variable.
: >"$work/pids"

sims_stop() {
    while read -r pid; do
        kill "$pid" 2>/dev/null || true
    done <"$work/pids"
    : >"$work/pids"
}

wait_for() {
    tries=0
    until grep -q "^$2" "$1" 2>/dev/null; do
        tries=$((tries + 1))
        [ "$tries" -lt 300 ] || { echo "$1: no \"$2\"" >&2; exit 1; }
        sleep 0.1
    done
}

sim_start() {
    name=$1
    shift
    "$bin/kro-sim" "$@" >"$work/$name.out" 2>/dev/null &
    echo $! >>"$work/pids"
    wait_for "$work/$name.out" ready
    sed -n 's/^tcp .*:\([0-9]*\)$/\1/p' "$work/$name.out"
}
