#!/usr/bin/env bash
# Sets up the machine, builds the program and starts it (under a virtual display when there is none).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" build/src/app/re50 "$@"
fi
exec build/src/app/re50 "$@"
