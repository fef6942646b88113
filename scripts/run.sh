#!/usr/bin/env bash
# The main job: installs what is missing, builds, generates a demo history file and starts the
# station on it. The demo folder is the station's application folder (settings, log, recordings).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DKRO_BUILD_TESTS=OFF -DKRO_BUILD_BENCH=OFF
demo="$root/build/demo/Demo.NHD"
mkdir -p "$(dirname "$demo")"
export KRO_HOME="$root/build/demo"
# One day of four channels ending now; kept across runs, so a running station keeps its file.
if [ ! -f "$demo" ]; then
  "$root/build/bin/kro-cli" gen "$demo"
fi
exec "$root/build/bin/kro" "$demo"
