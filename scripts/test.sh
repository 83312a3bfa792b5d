#!/usr/bin/env bash
# Installs what the build needs, checks that every C++ source is formatted (clang-format, as
# .clang-format says) and that clang-tidy finds nothing in src/ and apps/ (the checks of
# .clang-tidy), builds everything out of source in build/ and runs every test;
# then builds the same suite with AddressSanitizer and UndefinedBehaviorSanitizer (clang) in
# build-asan/, with the fuzz targets, and runs it there too: the end-to-end tests drive that
# tree's sanitized programs, and every fuzz target runs briefly from its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/check-format.sh
jobs="$(nproc)"
cmake -S . -B build -DMORVA_WERROR=ON
./scripts/check-tidy.sh
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The first report ends the program with an error; leaks count as reports.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
CXX=clang++ cmake -S . -B build-asan -DMORVA_SANITIZE=ON -DMORVA_FUZZ=ON -DMORVA_BENCH=OFF
cmake --build build-asan -j"$jobs"
if ! ctest --test-dir build-asan --output-on-failure -j"$jobs"; then
  # A program run by an end-to-end test reports on a terminal that is gone by then: run the
  # failed tests again with the reports written to files, and show those.
  logs="$(mktemp -d)"
  ASAN_OPTIONS="$ASAN_OPTIONS:log_path=$logs/asan" UBSAN_OPTIONS="$UBSAN_OPTIONS:log_path=$logs/ubsan" \
    ctest --test-dir build-asan --rerun-failed -j"$jobs" >/dev/null 2>&1 || true
  cat "$logs"/* 2>/dev/null || true
  rm -rf "$logs"
  exit 1
fi
