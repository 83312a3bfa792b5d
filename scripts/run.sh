#!/usr/bin/env bash
# Installs what the build needs, builds in build/ and starts MORVA on this terminal with the
# given arguments: none goes resident over your shell in a session of the PC (Alt+Tab pops the
# editor up, `exit` ends the session); `./scripts/run.sh /N` runs the editor once.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
if [ -x build/bin/morva ]; then exec build/bin/morva "$@"; fi
exec build/bin/vpc "$@"
