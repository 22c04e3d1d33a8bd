#!/usr/bin/env bash
# Prints the link graph of the program's libraries (each library and the
# libraries it links directly), as CMake configured it, and checks that every
# include points down those links.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VK_BUILD_DIR:-$root/build}
[ -f "$build/layers.txt" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
awk -F'|' 'NF { printf "%-15s %-18s -> %s\n", $1, $2, ($3 == "" ? "(Qt only)" : $3) }' "$build/layers.txt"
/usr/bin/python3 "$root/tests/layering/check_layers.py" "$root" "$build/layers.txt"
