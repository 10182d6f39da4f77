#!/usr/bin/env bash
# On a copy of the source tree, the program CONTRIBUTING shows is added by
# the steps it lists: its folder, its line in docs/programs.tsv, its README
# row and ./typelab pictures. Then `pictures` has written the new
# program's picture and trace and changed no other file, and every test of
# the plain preset passes (the script's own tests aside, which this one is
# among, and the style tests, which hold the tree as a whole). Usage: new_program.sh SOURCE_DIR
set -u
source="$1"
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
unset TYPELAB_BUILD_DIR
tree="$dir/src"
mkdir -p "$tree"
tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$tree" -xf -

# Step 1: the program, as CONTRIBUTING shows it.
mkdir "$tree/demos/tlhello"
awk '/^## Add a program/ { on = 1 } on && /^```cpp$/ { take = 1; next } take && /^```$/ { exit } take' \
  "$tree/CONTRIBUTING.md" >"$tree/demos/tlhello/tlhello.cpp"
grep -q '^void PaintClient(HPS hps, SHORT cxClient, SHORT cyClient) {$' "$tree/demos/tlhello/tlhello.cpp" ||
  { fail "CONTRIBUTING's \"Add a program\" shows no PaintClient"; exit $failed; }
# Steps 2 and 3: its description, and its row after the last of the README's table.
about="one line of 24-point Helvetica across the middle of the window"
printf 'tlhello\t%s\n' "$about" >>"$tree/docs/programs.tsv"
row="| \`tlhello\` | $about | <a href=\"docs/pictures/tlhello.png\"><img src=\"docs/pictures/tlhello.png\" width=\"200\" alt=\"tlhello\"></a> |"
awk -v row="$row" '{ print } /^\| `StrokeCap` \|/ { print row }' "$tree/README.md" >"$dir/README.md" &&
  mv "$dir/README.md" "$tree/README.md"

jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-4}"
if ! (cd "$tree" && cmake --preset plain -DTYPELAB_BENCH=OFF && cmake --build --preset plain -j"$jobs") \
  >"$dir/build.log" 2>&1; then
  fail "the tree with tlhello does not build: $(grep -m3 -iE 'error|warning' "$dir/build.log")"
  exit $failed
fi
! grep -q 'programs.tsv' "$dir/build.log" || fail "the build warns: $(grep -m1 programs.tsv "$dir/build.log")"

# Step 4: the pictures, which write the new program's and no other file.
(cd "$tree/docs" && find . -type f | sort | xargs md5sum) >"$dir/before"
"$tree/typelab" pictures >"$dir/pictures.log" 2>&1 || fail "pictures failed: $(tail -3 "$dir/pictures.log")"
(cd "$tree/docs" && find . -type f | sort | xargs md5sum) >"$dir/after"
changed="$(diff "$dir/before" "$dir/after" | sed -n 's/^[<>] [0-9a-f]*  //p' | sort -u | tr '\n' ' ')"
[ "$changed" = "./gallery.png ./pictures/tlhello.png ./traces/tlhello.trace " ] ||
  fail "pictures changed \"$changed\", not the contact sheet and tlhello's picture and trace"

# Step 5: the tests.
if ! (cd "$tree" && ctest --preset plain -LE "script|style" -j"$jobs") >"$dir/ctest.log" 2>&1; then
  fail "the tests fail with tlhello added:"
  grep -E '\*\*\*|Failed' "$dir/ctest.log" | head -20 >&2
fi
grep -q 'tlhello' "$dir/ctest.log" || fail "no test ran tlhello"

[ $failed -eq 0 ] && echo "a program added by CONTRIBUTING's steps passes the tests"
exit $failed
