#!/usr/bin/env bash
# Installs what the build needs, builds the programs in build/ and starts MORVA on this
# terminal with the given arguments: none goes resident over your shell in a session of the PC
# (Alt+Tab pops the editor up, `exit` ends the session); `./scripts/run.sh /N` runs the editor
# once. When the programs are built and nothing they are built from has changed since, it
# starts MORVA at once, without the package and build checks.
set -euo pipefail
# The repository root, without starting a process for it.
case $0 in */*) cd "${0%/*}/.." ;; *) cd .. ;; esac
stamp=build/.run-stamp
# Whether a file the programs are built from is newer than the stamp (bash alone: no process
# is started for the check).
changed() {
  local f
  shopt -s globstar nullglob
  for f in CMakeLists.txt apps/** src/** help/** scripts/**; do
    [[ $f -nt $stamp ]] && return 0
  done
  return 1
}
if [ -x build/bin/morva ] && [ -f "$stamp" ] && ! changed; then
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
