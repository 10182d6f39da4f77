#!/usr/bin/env bash
# ./typelab run and replay start at once on a built tree, but only where
# nothing is stale: with the program's build stamp older than its sources,
# or the package stamp older than dpkg's record, the command goes the full
# way, which builds (or asks dpkg) and renews the stamp.
# Usage: stale_stamps.sh SOURCE_DIR BUILD_DIR
set -u
source="$1"
build="$2"
export TYPELAB_BUILD_DIR="$build"
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

t="$source/typelab"
# A copy in the scratch folder, whose path has no blank: the table below
# splits each command at blanks, and the source may lie under any path.
trace="$dir/tlslant.trace"
cp "$source/docs/traces/tlslant.trace" "$trace"
# Runs that make every stamp current.
"$t" run tlslant --output "$dir/a.png" >"$dir/log" 2>&1 || fail "run failed: $(tail -2 "$dir/log")"
"$t" replay "$trace" --output "$dir/r.png" >"$dir/log" 2>&1 || fail "replay failed: $(tail -2 "$dir/log")"
touch -d 2000-01-02 "$dir/old"

set -f
# Each line: the stamp, what makes it stale (old: the stamp itself set
# back; folder: a source folder touched, as adding a file to it does), and
# the command.
while read -r stamp how args; do
  case "$how" in
    old) touch -d 2000-01-01 "$build/$stamp" ;;
    folder) sleep 0.05 && touch "$source/demos/tlslant" && sleep 0.05 ;;
  esac
  : >"$dir/before"
  # shellcheck disable=SC2086
  "$t" $args --output "$dir/b.png" >"$dir/log" 2>&1 || fail "$args with $stamp stale ($how): $(tail -2 "$dir/log")"
  [ "$build/$stamp" -nt "$dir/old" ] && [ ! "$build/$stamp" -ot "$dir/before" ] ||
    fail "$args with $stamp stale ($how) did not renew it: it started without the full checks"
done <<EOF2
.typelab-built/tlslant old run tlslant
.typelab-built/tlslant folder run tlslant
.typelab-built/typelab-replay old replay $trace
.typelab-packages-run old run tlslant
.typelab-packages-run old replay $trace
EOF2
set +f

[ $failed -eq 0 ] && echo "a stale stamp sends run and replay the full way"
exit $failed
