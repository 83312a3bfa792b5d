#!/usr/bin/env bash
# Installs the Debian packages the build needs (sudo when not root) and configures the build.
set -euo pipefail
cd "$(dirname "$0")/.."
# Build: compiler, CMake, pkg-config (vterm.pc, termkey.pc), GoogleTest with GoogleMock,
# Google Benchmark, libvterm, libtermkey. End-to-end tests: tmux, and pgrep from procps. The
# sanitizer build and the fuzz targets: clang with its sanitizer and libFuzzer runtimes. The
# format check: clang-format; the lint: clang-tidy (with run-clang-tidy). The PC's CPU:
# libx86emu; the test programs of real code: nasm.
pkgs=(build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev
      libvterm-dev libtermkey-dev tmux procps clang libclang-rt-14-dev clang-format clang-tidy
      libx86emu-dev nasm)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "setup.sh: installing the Debian packages the build needs: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
