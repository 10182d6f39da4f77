#!/usr/bin/env bash
# The command line of ./typelab and of the bench driver: --version, help
# for each command, a suggestion with exit 2 for every unknown option,
# values checked before any build, messages on stderr alone, and --
# ending the options.
# Usage: command_line.sh SOURCE_DIR BUILD_DIR
set -u
source="$1"
build="$2"
export TYPELAB_BUILD_DIR="$build"
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

# expect STATUS STDOUT-PATTERN STDERR-PATTERN COMMAND...: the exit status,
# and each stream matching its extended pattern ("" for empty).
expect() {
  local status="$1" out="$2" err="$3"; shift 3
  "$@" >"$dir/out" 2>"$dir/err"
  local rc=$?
  [ $rc -eq "$status" ] || fail "$*: exit status $rc, not $status ($(head -2 "$dir/err"))"
  if [ -z "$out" ]; then [ ! -s "$dir/out" ] || fail "$*: printed on stdout: $(head -2 "$dir/out")"
  else grep -qE -- "$out" "$dir/out" || fail "$*: stdout lacks /$out/: $(head -2 "$dir/out")"; fi
  if [ -z "$err" ]; then [ ! -s "$dir/err" ] || fail "$*: printed on stderr: $(head -2 "$dir/err")"
  else grep -qE -- "$err" "$dir/err" || fail "$*: stderr lacks /$err/: $(head -2 "$dir/err")"; fi
}

t="$source/typelab"
version="$(sed -n 's/^project(TypeLab VERSION \([^ )]*\).*/\1/p' "$source/CMakeLists.txt")"
[ -n "$version" ] || fail "CMakeLists.txt's project() has no VERSION"
expect 0 "^typelab $version\$" "" "$t" --version
expect 0 "^usage: ./typelab COMMAND" "" "$t" help
expect 0 "^usage: ./typelab run NAME" "" "$t" help run
expect 0 "--annotate" "" "$t" run --help
expect 0 "--format FORMAT" "" "$t" gallery --help
expect 0 "^usage: ./typelab test" "" "$t" test --help
for cmd in build list pictures; do expect 0 "^usage: ./typelab $cmd" "" "$t" "$cmd" --help; done
"$t" help run >"$dir/a" && "$t" run --help >"$dir/b" && cmp -s "$dir/a" "$dir/b" || fail "help run and run --help differ"

# Unknown options, of every command, with the nearest.
expect 2 "" 'unknown option "--outptu"; did you mean --output\?' "$t" run tlslant --outptu x.png
expect 2 "" 'unknown option "--annotat"; did you mean --annotate\?' "$t" run --annotat tlslant
expect 2 "" 'unknown option "--formt"; did you mean --format\?' "$t" gallery --formt svg
expect 2 "" 'unknown option "--hlep"; did you mean --help\?' "$t" list --hlep
expect 2 "" 'unknown option "--hepl"; did you mean --help\?' "$t" build --hepl
expect 2 "" 'unknown option "--vers"; did you mean --version\?' "$t" --vers
expect 2 "" 'unknown command "bild"; did you mean build\?' "$t" bild
expect 2 "" 'no command "rn"; did you mean run\?' "$t" help rn
expect 2 "" 'no program named "tlslnat"; did you mean tlslant\?' "$t" run tlslnat
expect 2 "" 'the format must be png, svg or pdf' "$t" gallery --format=tiff
expect 2 "" 'takes no arguments' "$t" list -- extra
expect 2 "" 'run takes one program name' "$t" run tlslant -- tlturn

# Arguments are checked before anything is built: on a build folder that
# does not exist yet each line is refused, or its help printed, and the
# folder is not made.
fresh="$dir/not-built"
set -f
while IFS='|' read -r status out err args; do
  # shellcheck disable=SC2086
  TYPELAB_BUILD_DIR="$fresh" expect "$status" "$out" "$err" "$t" $args
done <<'EOF'
2||the size must be WxH, each side from 1 to 32767|gallery 0x0
2||the size must be WxH, each side from 1 to 32767|gallery 100000x100
2||bench: --only: "\[" is not a regular expression|bench --only=[
2||bench: --keep takes no value \(got "--keep=x"\)|bench --keep=x
2||bench: --rounds must be a whole number|bench --rounds=many
2||bench: --rounds must be a whole number from 1 to 1000 \(got "1001"\)|bench --rounds=1001
2||bench: unknown option "--benchmark_filtr"; did you mean --benchmark_filter\?|bench --benchmark_filtr=x
2||run: --annotate takes no value|run --annotate=1 tlslant
2||replay: --until needs a value|replay t.trace --until
0|--only REGEX||bench --help
0|--only REGEX||help bench
0|--strict||replay --help
EOF
set +f
[ ! -e "$fresh" ] || fail "a refused command line or a help made the build folder: $(ls -A "$fresh")"

# -- ends the options; the program is run and says what it wrote on stderr.
expect 0 "" "wrote $dir/a.png" "$t" run --output "$dir/a.png" -- TLSLANT
# A run that fails says so on stderr, and nothing on stdout.
expect 1 "" "tlslant exited with code 1" "$t" run tlslant --dpi 0 --output "$dir/b.png"

# The bench driver, where the build has it.
bench="$build/bin/typelab_bench"
if [ -x "$bench" ]; then
  "$bench" --help >"$dir/help" 2>&1 || fail "typelab_bench --help failed"
  own="$(grep -n -- '--only=REGEX' "$dir/help" | cut -d: -f1)"
  theirs="$(grep -n -- '--benchmark_filter' "$dir/help" | head -1 | cut -d: -f1)"
  [ -n "$own" ] && [ -n "$theirs" ] && [ "$own" -lt "$theirs" ] \
    || fail "typelab_bench --help does not list its own flags before Google Benchmark's"
  expect 2 "" '^typelab_bench: --only: "\[" is not a regular expression' "$bench" '--only=['
  [ "$(wc -l <"$dir/err")" -eq 1 ] || fail "a bad --only takes more than one line: $(cat "$dir/err")"
  expect 2 "" 'unknown option "--qiuck"; did you mean --quick\?' "$bench" --qiuck
  expect 2 "" 'did you mean --benchmark_filter\?' "$bench" --benchmark_filtr=x
  expect 2 "" 'whole number' "$bench" --rounds=many
fi

[ $failed -eq 0 ] && echo "the command line behaves"
exit $failed
