#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on a project.
# Without a display it runs on Qt's offscreen platform (VK_XVFB=1: under a
# virtual X server through xvfb-run instead).
#   bash scripts/run.sh [project.prj] [/RUN]
# Without a project it opens examples/first-circuit.prj; " /RUN" starts the
# run right after loading. The program runs until its window is closed (or it
# gets SIGTERM / Ctrl+C, which stops the run and closes it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VK_BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
args=("$@")
first=$(printf '%s' "${args[0]:-}" | tr '[:lower:]' '[:upper:]')
if [ ${#args[@]} -eq 0 ] || [ "$first" = "/RUN" ]; then
  args=("$root/examples/first-circuit.prj" "${args[@]}")
fi
prog="$build/bin/velmarok40"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if [ "${VK_XVFB:-0}" = "1" ] && command -v xvfb-run >/dev/null 2>&1; then
    exec xvfb-run -a "$prog" "${args[@]}"
  fi
  export QT_QPA_PLATFORM=offscreen
fi
exec "$prog" "${args[@]}"
