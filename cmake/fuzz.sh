#!/bin/sh
# Runs one libFuzzer target.
#   fuzz.sh replay FUZZER STARTING ARTIFACTS
#       every input of the starting corpus STARTING once, as a test does:
#       the same inputs each time, nothing written but a crashing input.
#   fuzz.sh timed FUZZER STARTING ARTIFACTS SECONDS CORPUS
#       fuzzing for SECONDS: STARTING is copied into the working CORPUS
#       (STARTING itself is never written to), and the fuzzer adds what it
#       finds there.
# Inputs that crash the fuzzer are kept in ARTIFACTS.
set -eu
usage() {
  echo "usage: $0 replay FUZZER STARTING ARTIFACTS | timed FUZZER STARTING ARTIFACTS SECONDS CORPUS" >&2
  exit 2
}
[ $# -ge 4 ] || usage
mode=$1 fuzzer=$2 starting=$3 artifacts=$4
mkdir -p "$artifacts"
rc=0
case "$mode" in
  replay)
    [ $# -eq 4 ] || usage
    [ -d "$starting" ] || { echo "$0: no starting corpus $starting" >&2; exit 1; }
    # The inputs as separate arguments: each is run once, in the order ls gives.
    set --
    for input in "$starting"/*; do
      [ -f "$input" ] && set -- "$@" "$input"
    done
    [ $# -gt 0 ] || { echo "$0: the starting corpus $starting is empty" >&2; exit 1; }
    "$fuzzer" -artifact_prefix="$artifacts/" "$@" || rc=$?
    ;;
  timed)
    [ $# -eq 6 ] || usage
    seconds=$5 corpus=$6
    mkdir -p "$corpus"
    [ ! -d "$starting" ] || cp -R "$starting/." "$corpus/"
    "$fuzzer" -max_total_time="$seconds" -artifact_prefix="$artifacts/" "$corpus" || rc=$?
    ;;
  *) usage ;;
esac
if [ $rc -ne 0 ]; then
  name=$(basename "$fuzzer")
  if [ -n "$(ls -A "$artifacts" 2>/dev/null)" ]; then
    echo "$name failed (exit status $rc); the inputs that crashed it are in $artifacts" >&2
  else
    echo "$name failed (exit status $rc) before it ran an input to a crash; see its output above" >&2
  fi
fi
exit $rc
