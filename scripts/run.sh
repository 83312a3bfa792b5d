#!/usr/bin/env bash
# Installs what the build needs, builds in build/ and starts MORVA (or, before MORVA exists,
# the PC session) on this terminal. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
if [ -x build/bin/morva ]; then exec build/bin/morva "$@"; fi
exec build/bin/vpc "$@"
