#!/usr/bin/env bash
# Fails, naming file, line and check, when clang-tidy (the checks of .clang-tidy) finds
# something in a source of src/ or apps/. Uses the compile commands of build/ (configured
# here when missing) and runs one clang-tidy per core.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
[ -f build/compile_commands.json ] || cmake -S . -B build -DMORVA_WERROR=ON >/dev/null
jobs="${TIDY_JOBS:-$(nproc)}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# Compiler warnings are the builds' business (-Werror there): here only the checks speak.
if ! run-clang-tidy -p build -j "$jobs" -quiet -extra-arg=-Wno-everything \
    -header-filter="^$root/(src|apps)/" "^$root/(src|apps)/" >"$log" 2>&1; then
  grep -v -E '^(clang-tidy|[0-9]+ warnings? (and [0-9]+ errors? )?generated|Suppressed|Use -header-filter)' "$log" >&2 || true
  echo "clang-tidy found the above (fix it, or NOLINT(check) with a one-line reason)" >&2
  exit 1
fi
