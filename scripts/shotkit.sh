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
