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
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] &&
   { [ -z "${QT_QPA_PLATFORM:-}" ] || [ "$QT_QPA_PLATFORM" = offscreen ]; }; then
  # Nothing shows without a display: say so rather than seem to hang.
  if [ "${VK_XVFB:-0}" = "1" ]; then
    if command -v xvfb-run >/dev/null 2>&1; then
      echo "run: no display (DISPLAY and WAYLAND_DISPLAY unset): the program runs under" \
           "xvfb-run on a virtual X server, its window is invisible. Start it from a" \
           "desktop session (or over ssh -X) to see it. Ctrl+C ends it." >&2
      exec xvfb-run -a "$prog" "${args[@]}"
    fi
    echo "run: VK_XVFB=1 but xvfb-run is missing (Debian package xvfb); running offscreen." >&2
  fi
  echo "run: no display (DISPLAY and WAYLAND_DISPLAY unset): the program runs on Qt's" \
       "offscreen platform, its window is invisible. Start it from a desktop session" \
       "(or over ssh -X) to see it; VK_XVFB=1 runs it under xvfb-run on a virtual X" \
       "server instead. Ctrl+C ends it." >&2
  export QT_QPA_PLATFORM=offscreen
fi
exec "$prog" "${args[@]}"
