#!/usr/bin/env bash
# Configures and builds everything into ./build (Ninja, ccache when present).
# CMAKE_BUILD_PARALLEL_LEVEL sets the number of jobs (default: all CPUs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VK_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${VK_BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
