#!/bin/sh
# Runs one libFuzzer target as a test.
#   fuzz.sh FUZZER SEEDS CORPUS ARTIFACTS SECONDS LSAN_SUPPRESSIONS
# The seeds kept in the repository (SEEDS, if it exists) are copied into the
# working corpus, never written to; the fuzzer adds what it finds there and
# keeps inputs that crash it in ARTIFACTS. It stops after SECONDS.
# The fuzzer runs with fast unwinding, which cannot see past fontconfig's
# own frames; LSAN_SUPPRESSIONS names what it keeps by library instead.
set -eu
[ $# -eq 6 ] || { echo "usage: $0 FUZZER SEEDS CORPUS ARTIFACTS SECONDS LSAN_SUPPRESSIONS" >&2; exit 2; }
fuzzer=$1 seeds=$2 corpus=$3 artifacts=$4 seconds=$5 suppressions=$6
mkdir -p "$corpus" "$artifacts"
if [ -d "$seeds" ]; then
  cp -R "$seeds/." "$corpus/"
fi
LSAN_OPTIONS="suppressions=$suppressions${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export LSAN_OPTIONS
rc=0
# Every input must end in bounded work: one that runs for 30 seconds (the
# slowest seed takes a few under the sanitizers) is kept as a hang.
"$fuzzer" -max_total_time="$seconds" -timeout=30 -artifact_prefix="$artifacts/" "$corpus" || rc=$?
if [ $rc -ne 0 ]; then
  echo "$(basename "$fuzzer") failed (exit status $rc); inputs that crashed it are in $artifacts" >&2
fi
exit $rc
