#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on a project.
# Without a display it runs under a virtual X server (xvfb-run).
#   bash scripts/run.sh [project.prj] [/RUN]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VK_BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
args=("$@")
if [ ${#args[@]} -eq 0 ] && [ -f "$root/examples/first-circuit.prj" ]; then
  args=("$root/examples/first-circuit.prj")
fi
prog="$build/bin/velmarok40"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$prog" "${args[@]}"
fi
exec "$prog" "${args[@]}"
