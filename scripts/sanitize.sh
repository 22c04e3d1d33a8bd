#!/usr/bin/env bash
# Builds the test suite under AddressSanitizer + UndefinedBehaviorSanitizer
# (build-asan, every test) and under ThreadSanitizer (build-tsan, the tests
# that run threads: serial driver, network peers, device threads).
#   scripts/sanitize.sh [asan] [tsan]      (both when none is named)
# VK_JOBS limits build and test parallelism (default 4).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VK_JOBS:-4}
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(asan tsan)
supp=$root/scripts/sanitizers
export QT_QPA_PLATFORM=offscreen

# Tests that replace operator new to count heap allocations cannot run beside
# ASan's allocator; they are left out of the ASan run. Their replacement still
# serves the whole test program (only the plain forms are replaced, so the
# library's nothrow new meets the replaced delete): the mismatch check is off
# until those programs leave the replacement out under ASan.
asan_exclude='StepAllocation\.|K8055StepAllocation\.|PinAccess\.NumberPathsDoNotAllocate'
# The tests whose code runs on more than one thread, and their programs.
tsan_programs='tests_comm tests_hardware_core tests_platform tests_panel_instruments tests_app tests_program
               K8055D K8055D_incomplete KlibDrv TVicPort'
tsan_select='^(CircuitTest|Breno18|Dorvan|LinkCircuits|ModbusTCP|PureTCP|LinkPair|TCPLink|SerialInterfaceTest|SerialLine|SerialPort|EventPump|MessageBox|YtElement|Scope|RunDriverTest|ProgramTest|ProgramProcessTest)'

configure_build() { # dir sanitizers targets [extra cmake args]
  local dir=$1 san=$2 targets=$3 t0 t1; shift 3
  t0=$(date +%s)
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "$@" \
        -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
        -DVK_SANITIZE="$san" -DVK_BUILD_BENCH=OFF >/dev/null
  # shellcheck disable=SC2086
  nice -n 15 cmake --build "$dir" --parallel "$jobs" --target $targets
  t1=$(date +%s)
  echo "== $(basename "$dir"): built in $((t1 - t0)) s"
}

run_tests() { # dir ctest-args...
  local dir=$1 t0 t1 rc=0; shift
  t0=$(date +%s)
  (cd "$dir" && nice -n 15 ctest --output-on-failure --parallel "$jobs" --timeout 600 "$@") || rc=$?
  t1=$(date +%s)
  echo "== $(basename "$dir"): tests ran in $((t1 - t0)) s (ctest exit $rc)"
  return $rc
}

status=0
for kind in "${kinds[@]}"; do
  case $kind in
    asan)
      export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:alloc_dealloc_mismatch=0"
      export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
      export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp"
      # With clang the ASan tree is the fuzz tree of scripts/fuzz.sh too
      # (same compiler and flags): one build serves both.
      extra=()
      if command -v clang++ >/dev/null && [ -z "${VK_SANITIZE_GCC:-}" ]; then
        extra=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVK_FUZZ=ON)
      fi
      configure_build "$root/build-asan" address,undefined all "${extra[@]}"
      run_tests "$root/build-asan" -E "$asan_exclude" || status=1
      ;;
    tsan)
      export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"
      extra=()
      if command -v clang++ >/dev/null && [ -z "${VK_SANITIZE_GCC:-}" ]; then
        extra=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
      fi
      configure_build "$root/build-tsan" thread "$tsan_programs" "${extra[@]}"
      run_tests "$root/build-tsan" -R "$tsan_select" || status=1
      ;;
    *) echo "unknown kind: $kind (asan, tsan)" >&2; exit 2 ;;
  esac
done
exit $status
