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

# The tests that count heap allocations skip themselves under ASan: its
# allocator must see every allocation, so those builds replace no operator new.
# The tests whose code runs on more than one thread, and their programs:
# platform     message boxes and file saves from other threads
# core         the per-thread allocation counter
# panel base   element changes asked for from the web server's threads
# instruments  scope and recorder changes from other threads
# hardware     device threads, the serial driver on a pseudo-terminal, the
#              USB readers and workers (HID devices, the EZ-USB board, EasyBus,
#              the vendor libraries' workers of USB modules and cards),
#              the ROBO Interface's transfer area beside its library's writer
# comm         network peers and their servers, serial protocols, link circuits
# app          the run driver
# integration  runs through the main window, the program in its own process
# The vendor libraries are loaded by the hardware tests at run time.
tsan_programs='tests_platform tests_core tests_panel_base tests_panel_instruments
               tests_hardware_framework tests_hardware_serial tests_hardware_ports tests_hardware_usb tests_comm tests_app tests_integration
               K8055D K8055D_incomplete KlibDrv TVicPort'
tsan_suites=(
  MessageBox SaveFile
  AllocCounter
  ElementTest
  ScopeWindow YtElement
  DeviceThread LatestValue SerialInterfaceTest 'SerialLine[A-Za-z]*' 'SerialPort[A-Za-z]*'
  HidFixture HidDevices DriverChannelBoards EasyBus RoboInterface
  LibraryWorker 'K8055[A-Za-z]*' 'K8061[A-Za-z]*' HygroBoards ControlDevices Deditec Quancom Etdl IoWarrior
  'CH341[A-Za-z]*' Kap9 Pt100 LabJack PmdUsb UniversalLibrary RedLabTemp BmcAd16f BmcDevices MeilhausIds OpenLayers
  CircuitTest 'Breno18[A-Za-z]*' NetFixture NetRotan3 NetFreq AuxFixture Rotan3Serial FreqSerial 'Dorvan[A-Za-z]*' LinkCircuits LinkPair
  'ModbusTCP[A-Za-z]*' NetLimits 'PureTCP[A-Za-z]*' 'TCPLink[A-Za-z]*'
  RunDriverTest
  'Midi[A-Za-z]*'
  FirstCircuit ShellFeaturesTest ShellCompositionTest ProgramTest ProgramProcessTest)
tsan_select="^([A-Za-z0-9_]+/)?($(IFS='|'; echo "${tsan_suites[*]}"))\\."
# Tests that start a child process (Python peers, the program itself): the
# thread sanitizer of clang 14 stops on a failed internal check right after
# the clone() that QProcess makes, before the test can run. The circuit's
# print preview stops on the same check inside the print system's library.
# Tests that bound a wall time (a start or a send that must not wait) measure
# the sanitizer's tenfold slowdown instead; they run in the normal suite.
tsan_exclude='Pymodbus|ProgramProcessTest|CircuitPrintsThroughThePreview|StartReturnsAtOnce|NetLimits\.SendsDoNotWait|NetLimits\.ConnectsToASilentHost'
# A test may take this long in seconds: the sanitizers slow everything down.
asan_timeout=${VK_ASAN_TIMEOUT:-600}
tsan_timeout=${VK_TSAN_TIMEOUT:-900}

configure_build() { # dir sanitizers targets [extra cmake args]
  local dir=$1 san=$2 targets=$3 t0 t1; shift 3
  t0=$(date +%s)
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "$@" \
        -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
        -DVK_SANITIZE="$san" -DVK_BUILD_BENCH=OFF -DVK_WERROR=OFF >/dev/null
  # shellcheck disable=SC2086
  nice -n 10 cmake --build "$dir" --parallel "$jobs" --target $targets
  t1=$(date +%s)
  echo "== $(basename "$dir"): built in $((t1 - t0)) s"
}

run_tests() { # dir ctest-args...
  local dir=$1 t0 t1 rc=0; shift
  t0=$(date +%s)
  (cd "$dir" && nice -n 10 ctest --output-on-failure --parallel "$jobs" "$@") || rc=$?
  t1=$(date +%s)
  echo "== $(basename "$dir"): tests ran in $((t1 - t0)) s (ctest exit $rc)"
  return $rc
}

status=0
for kind in "${kinds[@]}"; do
  case $kind in
    asan)
      export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"
      export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
      export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp"
      # With clang the ASan tree is the fuzz tree of scripts/fuzz.sh too
      # (same compiler and flags): one build serves both.
      extra=()
      if command -v clang++ >/dev/null && [ -z "${VK_SANITIZE_GCC:-}" ]; then
        extra=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVK_FUZZ=ON)
      fi
      configure_build "$root/build-asan" address,undefined all -DVK_TEST_TIMEOUT="$asan_timeout" "${extra[@]}"
      run_tests "$root/build-asan" || status=1
      ;;
    tsan)
      # Memory calls (memmove, memcpy) that Qt's own code makes count only
      # where our instrumented code makes them: Qt's pooled threads hand
      # buffers to each other through atomics the sanitizer cannot see, and
      # their stacks hold nothing but the call and an unnamed Qt Core frame.
      # Synchronisation calls from Qt are still followed, and a race planted
      # in our own threaded classes is still reported.
      export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$supp/tsan.supp"
      extra=()
      if command -v clang++ >/dev/null && [ -z "${VK_SANITIZE_GCC:-}" ]; then
        extra=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
      fi
      configure_build "$root/build-tsan" thread "$tsan_programs" -DVK_TEST_TIMEOUT="$tsan_timeout" "${extra[@]}"
      # A suite that was renamed or moved must not drop out of the run unseen.
      listed=$(cd "$root/build-tsan" && ctest -N | sed -n 's/^ *Test *#[0-9]*: //p')
      for suite in "${tsan_suites[@]}"; do
        if ! grep -Eq "^([A-Za-z0-9_]+/)?$suite\\." <<<"$listed"; then
          echo "tsan: no test of suite $suite in build-tsan (update tsan_suites)" >&2
          status=1
        fi
      done
      run_tests "$root/build-tsan" -R "$tsan_select" -E "$tsan_exclude" || status=1
      ;;
    *) echo "unknown kind: $kind (asan, tsan)" >&2; exit 2 ;;
  esac
done
exit $status
