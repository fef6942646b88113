#!/usr/bin/env bash
# The main job: installs what is missing, builds, generates a demo history file and shows it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DKRO_BUILD_TESTS=OFF -DKRO_BUILD_BENCH=OFF
demo="$root/build/demo/Demo.NHD"
mkdir -p "$(dirname "$demo")"
export KRO_HOME="$root/build/demo"
"$root/build/bin/kro-cli" gen "$demo"
"$root/build/bin/kro-cli" info "$demo"
