#!/usr/bin/env bash
# On a copy of the source tree with a build folder that does not exist yet:
# three runs and a list started together take turns to configure and build,
# and each ends as it would alone. Then a new folder under demos/ is found
# as a program at once: list shows it and run builds and runs it.
# Usage: concurrent_runs.sh SOURCE_DIR
set -u
source="$1"
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
tree="$dir/src"
mkdir -p "$tree"
tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$tree" -xf -
unset TYPELAB_BUILD_DIR

pids=()
for n in 1 2 3; do
  program=tlslant
  [ $n -eq 3 ] && program=tlturn
  "$tree/typelab" run "$program" --output "$dir/$n.png" >"$dir/$n.log" 2>&1 &
  pids+=($!)
done
"$tree/typelab" list >"$dir/4.log" 2>&1 &
pids+=($!)
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    fail "command $((i + 1)) of those started together failed:"
    tail -20 "$dir/$((i + 1)).log" >&2
  fi
done
for n in 1 2 3; do
  [ -s "$dir/$n.png" ] || fail "run $n wrote no picture"
done
grep -q '^tlslant ' "$dir/4.log" || fail "list printed no programs"

# A new program: a folder under demos/, on the tree just built.
mkdir "$tree/demos/tlnew"
sed 's/Character Shear/Shear again/' "$tree/demos/tlslant/tlslant.cpp" >"$tree/demos/tlnew/tlnew.cpp"
"$tree/typelab" list >"$dir/list.log" 2>&1 || fail "list failed"
grep -q '^tlnew ' "$dir/list.log" || fail "list does not show the new folder demos/tlnew"
"$tree/typelab" run TLNEW --output "$dir/new.png" >"$dir/new.log" 2>&1 || fail "run TLNEW failed: $(tail -5 "$dir/new.log")"
[ -s "$dir/new.png" ] || fail "run TLNEW wrote no picture"

[ $failed -eq 0 ] && echo "the commands started together, and the new program, all ended well"
exit $failed
