#!/usr/bin/env bash
# Several ./typelab commands started together on a build folder that does
# not exist yet: they take turns to configure and build it, and each ends
# as it would alone. Usage: concurrent_runs.sh SOURCE_DIR
set -u
source="$1"
dir="$(mktemp -d)"
trap 'rm -rf -- "$dir"' EXIT
export TYPELAB_BUILD_DIR="$dir/build"
unset DISPLAY

pids=()
for n in 1 2 3; do
  program=tlslant
  [ $n -eq 3 ] && program=tlturn
  "$source/typelab" run "$program" --output "$dir/$n.png" >"$dir/$n.log" 2>&1 &
  pids+=($!)
done
"$source/typelab" list >"$dir/4.log" 2>&1 &
pids+=($!)

failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "FAIL: command $((i + 1)) failed:" >&2
    tail -20 "$dir/$((i + 1)).log" >&2
    failed=1
  fi
done
for n in 1 2 3; do
  [ -s "$dir/$n.png" ] || { echo "FAIL: run $n wrote no picture" >&2; failed=1; }
done
grep -q '^tlslant ' "$dir/4.log" || { echo "FAIL: list printed no programs" >&2; failed=1; }
[ $failed -eq 0 ] && echo "three runs and a list started together all ended well"
exit $failed
