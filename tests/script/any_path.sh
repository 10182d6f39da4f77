#!/usr/bin/env bash
# A copy of the source tree under a path with a space and shell-special
# characters, used through a link to the script: the plain build there
# passes a subset of the tests that expand the path in every way (test
# properties, the window tests' wrapper, child processes with the path as
# an argument, the installed documentation), the sanitizers' suppressions
# path is quoted so that they read it, the fuzz wrapper hands each input
# over whole, and the linked script finds its own folder, builds the tests
# it keeps and runs a program. Usage: any_path.sh SOURCE_DIR
set -u
source="$1"
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
unset TYPELAB_BUILD_DIR
tree="$dir/new comer's \$HOME & (draft)/typelab"
mkdir -p "$tree" "$dir/bin"
tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$tree" -xf -
# A link to a relative link to the script, from another folder.
ln -s "../new comer's \$HOME & (draft)/typelab/typelab" "$dir/bin/tl-direct"
ln -s tl-direct "$dir/bin/tl"
tl="$dir/bin/tl"

version="$(sed -n 's/^project(TypeLab VERSION \([^ )]*\).*/\1/p' "$source/CMakeLists.txt")"
[ "$("$tl" --version 2>&1)" = "typelab $version" ] || fail "tl --version: $("$tl" --version 2>&1)"
"$tl" list >"$dir/list" 2>&1 || fail "tl list failed: $(head -3 "$dir/list")"
grep -q '^tlslant ' "$dir/list" || fail "tl list shows no programs: $(head -3 "$dir/list")"

# The plain preset, without the benchmarks to save time.
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-4}"
if ! (cd "$tree" && cmake --preset plain -DTYPELAB_BENCH=OFF && cmake --build --preset plain -j"$jobs") \
  >"$dir/build.log" 2>&1; then
  fail "the plain build in \"$tree\" failed: $(grep -m3 -i error "$dir/build.log")"
  exit $failed
fi
# Through the link, build keeps the tests of a folder configured with them.
"$tl" build >"$dir/tl-build.log" 2>&1 || fail "tl build failed: $(tail -3 "$dir/tl-build.log")"
grep -q '^BUILD_TESTING:BOOL=ON$' "$tree/build/CMakeCache.txt" || fail "tl build turned the tests off"
"$tl" run tlslant --output "$tree/out.png" >"$dir/run.log" 2>&1 || fail "tl run failed: $(tail -3 "$dir/run.log")"
[ -s "$tree/out.png" ] || fail "tl run wrote no picture"

if ! (cd "$tree/build" && ctest -j"$jobs" --output-on-failure -R \
  'CommitMsgHook|Docs\.|PictureOutput|ProgramWithoutDisplay|ProgramFontResolution|script_command_line|script_run_keeps_files') \
  >"$dir/ctest.log" 2>&1; then
  fail "tests fail in \"$tree\":"
  grep -E 'Failed|FAIL|\*\*\*' "$dir/ctest.log" | head -20 >&2
fi
grep -q 'ProgramFontResolution' "$dir/ctest.log" || fail "the window tests did not run"

# The sanitizers with the settings the tests get: they parse the options and
# read the suppressions (at the leak check on exit) or fail loudly.
if (cd "$tree" && cmake --preset sanitizer && cmake --build --preset sanitizer --target typelab_man -j"$jobs") \
  >"$dir/asan.log" 2>&1; then
  settings="$(cat "$tree"/build-asan/unit_tests_TESTS_all_environment.cmake 2>/dev/null)"
  lsan="$(sed -n 's/.*\(LSAN_OPTIONS=string_prepend:\)\([^;]*\);.*/\2/p' <<<"$settings")"
  [[ "$lsan" == *"$tree/tests/lsan.supp"* ]] || fail "no suppressions of tests/lsan.supp in: $settings"
  LSAN_OPTIONS="$lsan" ASAN_OPTIONS=detect_leaks=1 "$tree/build-asan/bin/typelab_man" >/dev/null 2>"$dir/asan.err"
  ! grep -q -i 'sanitizer\|suppressions' "$dir/asan.err" || fail "the sanitizers refuse the settings: $(head -3 "$dir/asan.err")"
else
  fail "the sanitizer build of typelab_man failed: $(grep -m3 -i error "$dir/asan.log")"
fi

# The fuzz wrapper: every input of a starting corpus reaches the fuzzer whole.
fake="$tree/fake fuzzer"
printf '#!/bin/sh\nfor a in "$@"; do case "$a" in -*) ;; *) [ -f "$a" ] || { echo "no file: $a"; exit 1; } ;; esac; done\necho "$#"\n' >"$fake"
chmod +x "$fake"
got="$("$tree/cmake/fuzz.sh" replay "$fake" "$tree/fuzz/starting-corpus/paths" "$tree/build/fuzz artifacts" 2>&1)"
want=$(($(ls "$tree/fuzz/starting-corpus/paths" | wc -l) + 1))
[ "$got" = "$want" ] || fail "fuzz.sh replay handed over \"$got\", not $want arguments"

[ $failed -eq 0 ] && echo "the tree works under \"$tree\" and through a link"
exit $failed
