#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
# CMAKE_BUILD_PARALLEL_LEVEL sets the build jobs, CTEST_PARALLEL_LEVEL the
# tests run at once (default for both: all CPUs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VK_BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"

# The tests start Python helpers with /usr/bin/python3: every module they
# import must load there (a Debian package may leave a module it needs to a
# recommendation, which the set-up does not install).
mapfile -t pyfiles < <(find "$root/tests" -name '*.py' | sort)
if [ ${#pyfiles[@]} -gt 0 ]; then
  if [ ! -x /usr/bin/python3 ]; then
    echo "test: /usr/bin/python3 is missing (Debian package python3)" >&2
    exit 1
  fi
  /usr/bin/python3 - "${pyfiles[@]}" <<'PY'
import ast, importlib, sys

# Debian names a module's package python3-<module>, "_" as "-"; the few
# that differ are listed.
OTHER_NAMES = {"serial_asyncio": "python3-serial-asyncio", "yaml": "python3-yaml"}

def package(module):
    top = module.split(".")[0]
    return OTHER_NAMES.get(top, "python3-" + top.replace("_", "-").lower())

modules = {}
for path in sys.argv[1:]:
    tree = ast.parse(open(path, encoding="utf-8").read(), path)
    for node in ast.walk(tree):
        if isinstance(node, ast.Import):
            names = [a.name for a in node.names]
        elif isinstance(node, ast.ImportFrom) and node.module and node.level == 0:
            names = [node.module]
        else:
            continue
        for n in names:
            modules.setdefault(n, path)

failed = False
for name, path in sorted(modules.items()):
    try:
        importlib.import_module(name)
    except ImportError as e:
        missing = getattr(e, "name", None) or name
        print(f"test: {path} imports {name}, which does not load with /usr/bin/python3: {e}\n"
              f"      install the Debian package {package(missing)} "
              f"(and add it to scripts/packages.txt)", file=sys.stderr)
        failed = True
sys.exit(1 if failed else 0)
PY
fi

# The build prints no compiler warning; one that appears fails the run, so
# that it is mended rather than scrolled past.
mkdir -p "$build"
bash "$root/scripts/build.sh" 2>&1 | tee "$build/build-output.txt"
if grep -q "warning:" "$build/build-output.txt"; then
  echo "test: the build printed compiler warnings:" >&2
  grep "warning:" "$build/build-output.txt" | sort -u | head -n 20 >&2
  exit 1
fi
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure --parallel "${CTEST_PARALLEL_LEVEL:-$(nproc)}" --timeout 300
