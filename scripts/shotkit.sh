# Shared by the screenshots-*.sh scripts (sourced after `set -eu`, not run): the common first lines.
# It takes the script's arguments BUILD_DIR (build) and OUT_DIR (the script's $shots_out, else
# /tmp/shots) and leaves, from the top of the tree:
#   $bin    the built executables (BUILD_DIR/bin)
#   $out    the output folder, made, as an absolute path
#   $work   a temporary folder, removed at exit together with every kro-sim started through
#           simkit.sh (sim_start), which it sources
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-${shots_out:-/tmp/shots}}
bin=$(cd "$build/bin" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
. scripts/simkit.sh
trap 'sims_stop; rm -rf "$work"' EXIT

# station_home NAME LANG MODE: makes $home, the application folder of one station run, with a
# private runtime folder and a kro.ini that starts with the language and the run mode; the caller
# appends the sections its run needs.
station_home() {
    home="$work/$1-$2"
    mkdir -p "$home/run"
    chmod 700 "$home/run"
    printf '[ExeSet]\nLang=%s\nMode=%s\n' "$2" "$3" >"$home/kro.ini"
}

# tcp_comset PORT: the "ComSet" section of a single-device station that talks to kro-sim on PORT.
tcp_comset() {
    printf '[ComSet]\nUseTcp=1\nDevHost=127.0.0.1\nDevPort=%s\nAddress=1\n' "$1"
}

# station_shot NAME LANG DELAY_MS STEPS [ARGUMENTS...]: runs the station of $home with ARGUMENTS
# under Xvfb until it has saved its screen (after DELAY_MS and its own STEPS) as NAME-LANG.png in
# $out, and prints the picture's path.
station_shot() {
    name=$1 lang=$2 delay=$3 steps=$4
    shift 4
    KRO_HOME="$home" XDG_RUNTIME_DIR="$home/run" KRO_SCREENSHOT="$out/$name-$lang.png" \
        KRO_SCREENSHOT_DELAY="$delay" KRO_SCREENSHOT_OPEN="$steps" \
        xvfb-run -a -s "-screen 0 1280x800x24" "$bin/kro" "$@" >"$home/kro.out" 2>&1
    echo "$out/$name-$lang.png"
}
