#!/usr/bin/env bash
# Configures build/ once (Ninja, ccache when present) and builds everything; later runs go
# straight to Ninja, which configures again by itself when a CMake file changed.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j "$(nproc)"
