#!/usr/bin/env bash
# Installs what the build needs, builds the programs in build/ and starts MORVA on this
# terminal with the given arguments: none goes resident over your shell in a session of the PC
# (Alt+Tab pops the editor up, `exit` ends the session); `./scripts/run.sh /N` runs the editor
# once. When the programs are built and nothing they are built from has changed since, it
# starts MORVA at once, without the package and build checks.
set -euo pipefail
cd "$(dirname "$0")/.."
stamp=build/.run-stamp
if [ -x build/bin/morva ] && [ -f "$stamp" ] &&
   [ -z "$(find CMakeLists.txt apps src help scripts -newer "$stamp" -print -quit 2>/dev/null)" ]; then
  exec build/bin/morva "$@"
fi
./scripts/setup.sh
echo "run.sh: building MORVA in build/ (the first build takes a few minutes)"
cmake -S . -B build >/dev/null
# The stamp is the time the build started: a file changed during the build is built next time.
touch build/.run-stamp.next
cmake --build build -j"$(nproc)" --target morva vpc morinst edit_hlp
mv build/.run-stamp.next "$stamp"
exec build/bin/morva "$@"
