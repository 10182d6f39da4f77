#!/usr/bin/env bash
# ./typelab run --output FILE never deletes or truncates FILE: each run that
# fails leaves it as it was, and a run that succeeds replaces it with the
# picture. Usage: run_keeps_files.sh SOURCE_DIR BUILD_DIR
set -u
source="$1"
export TYPELAB_BUILD_DIR="$2"
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

# expect_kept FILE ARGS...: the run fails and FILE keeps its bytes.
expect_kept() {
  local file="$1"; shift
  printf 'the user'"'"'s own words\n' >"$file"
  cp -- "$file" "$dir/before"
  if "$source/typelab" run tlslant --output "$file" "$@" >"$dir/log" 2>&1; then
    fail "run --output $(basename "$file") $* succeeded"
  fi
  cmp -s -- "$dir/before" "$file" || fail "run --output $(basename "$file") $* changed or removed the file"
}

expect_kept "$dir/notes.txt"              # an extension the program refuses
expect_kept "$dir/keep.png" --dpi 0       # a bad resolution
expect_kept "$dir/keep.png" --size abc    # a bad size
expect_kept "$dir/keep.svg" --size 0x0,x  # a bad list of sizes

# A run that works replaces the file with the picture.
printf 'old\n' >"$dir/new.png"
"$source/typelab" run tlslant --output "$dir/new.png" >"$dir/log" 2>&1 || fail "a good run failed: $(cat "$dir/log")"
[ "$(head -c 4 "$dir/new.png" | od -An -c | tr -d ' ')" = "211PNG" ] || fail "a good run did not write the PNG"

[ $failed -eq 0 ] && echo "every file kept"
exit $failed
