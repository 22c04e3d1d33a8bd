#!/usr/bin/env bash
# Builds the libFuzzer targets under fuzz/ (clang, ASan + UBSan + fuzzer)
# and runs each for the given time, several at once, then prints per target
# the executions, the coverage and the findings.
#   scripts/fuzz.sh [seconds] [target...]     (600 s, every target)
# VK_FUZZ_JOBS: targets run at once (4); VK_FUZZ_TIMEOUT: seconds one input
# may take (60). VK_FUZZ_BUILD_DIR: the build tree
# (build-asan, shared with scripts/sanitize.sh: same compiler and flags).
# New corpus entries go to <build>/fuzz-corpus/<target>, findings to
# <build>/fuzz-findings/<target>; the seeds in fuzz/corpus stay as they are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VK_FUZZ_BUILD_DIR:-$root/build-asan}
jobs=${VK_FUZZ_JOBS:-4}
seconds=${1:-600}
[ $# -gt 0 ] && shift
targets=("$@")

# clang and its runtimes are only needed here, not on the normal path.
mapfile -t wanted < <(grep -v '^\s*#' "$root/scripts/packages-fuzz.txt" | awk 'NF{print $1}')
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
      -DVK_SANITIZE=address,undefined -DVK_FUZZ=ON -DVK_BUILD_BENCH=OFF -DVK_WERROR=OFF >/dev/null
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(cd "$root/fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//')
fi
nice -n 15 cmake --build "$build" --parallel "${VK_JOBS:-4}" --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-"detect_leaks=1:abort_on_error=1"}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-"print_stacktrace=1:halt_on_error=1"}
export LSAN_OPTIONS=${LSAN_OPTIONS:-"suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0"}
logs=$build/fuzz-logs
mkdir -p "$logs"

run_one() {
  local t=$1 out=$build/fuzz-findings/$1/ work=$build/fuzz-corpus/$1
  mkdir -p "$out" "$work"
  local seeds=()
  [ -d "$root/fuzz/corpus/$t" ] && seeds=("$root/fuzz/corpus/$t")
  # A generous time-out: on a loaded machine a starved process can stall for
  # seconds in the middle of a trivial input.
  (cd "$out" && nice -n 15 "$build/fuzz/$t" -max_total_time="$seconds" -timeout=${VK_FUZZ_TIMEOUT:-60} -rss_limit_mb=2048 \
      -malloc_limit_mb=1024 -max_len=8192 -print_final_stats=1 -artifact_prefix="$out" \
      "$work" "${seeds[@]}") >"$logs/$t.log" 2>&1 || true
}
export -f run_one
export build root seconds logs
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'

printf '\n%-16s %12s %8s %8s %6s  %s\n' target executions cov ft corpus findings
status=0
for t in "${targets[@]}"; do
  log=$logs/$t.log
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | awk '{print $2}' | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  if [ -z "$execs" ]; then execs=$(sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$last"); fi
  findings=$(cd "$build/fuzz-findings/$t" 2>/dev/null && ls | grep -E '^(crash|timeout|oom|leak|slow-unit)-' | tr '\n' ' ' || true)
  [ -n "$findings" ] && status=1
  printf '%-16s %12s %8s %8s %6s  %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "${findings:-none}"
done
echo "logs: $logs"
exit $status
