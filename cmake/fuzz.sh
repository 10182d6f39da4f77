#!/bin/sh
# Runs one libFuzzer target as a test.
#   fuzz.sh FUZZER STARTING CORPUS ARTIFACTS SECONDS
# The starting corpus kept in the repository (STARTING, if it exists) is
# copied into the working CORPUS, and is never written to; the fuzzer adds
# what it finds to CORPUS and keeps inputs that crash it in ARTIFACTS. It
# stops after SECONDS.
set -eu
[ $# -eq 5 ] || { echo "usage: $0 FUZZER STARTING CORPUS ARTIFACTS SECONDS" >&2; exit 2; }
fuzzer=$1 starting=$2 corpus=$3 artifacts=$4 seconds=$5
mkdir -p "$corpus" "$artifacts"
if [ -d "$starting" ]; then
  cp -R "$starting/." "$corpus/"
fi
rc=0
"$fuzzer" -max_total_time="$seconds" -artifact_prefix="$artifacts/" "$corpus" || rc=$?
if [ $rc -ne 0 ]; then
  echo "$(basename "$fuzzer") failed (exit status $rc); inputs that crashed it are in $artifacts" >&2
fi
exit $rc
