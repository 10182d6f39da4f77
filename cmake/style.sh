#!/usr/bin/env bash
# The code style, for the CTest tests labelled style and the targets
# `format` and `tidy` (CMakeLists.txt):
#   style.sh check-format SOURCE CLANG_FORMAT   fails on a file clang-format would change
#   style.sh format       SOURCE CLANG_FORMAT   formats those files in place
#   style.sh tidy         BUILD RUN_CLANG_TIDY CLANG_TIDY JOBS
#                                               clang-tidy over every source the build compiles
# The files formatted are the C++ sources git tracks (every .cpp and .h of
# the tree when it is no git checkout). The sources tidied are those of
# BUILD/compile_commands.json, which are the project's own alone.
# A tool that is missing ends the test as skipped (77) with one line.
set -u
mode=$1
skip() { echo "style.sh: $1 not found; install it to check the code style" >&2; exit 77; }

sources() {  # NUL-separated, relative to the source folder, which is the current one
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- '*.cpp' '*.h'
  else
    find platform shell demos typeroll strokecap replay tools tests bench fuzz \
      \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null
  fi
}

case $mode in
  check-format | format)
    cd "$2" || exit 1
    format=$3
    [[ -x $format ]] || skip clang-format
    if [[ $mode == format ]]; then
      sources | xargs -0 -r "$format" -i
    else
      sources | xargs -0 -r "$format" --dry-run --Werror
    fi
    ;;
  tidy)
    build=$2 run=$3 tidy=$4 jobs=$5
    [[ -x $run ]] || skip run-clang-tidy
    [[ -x $tidy ]] || skip clang-tidy
    [[ -f $build/compile_commands.json ]] || { echo "style.sh: $build has no compile_commands.json" >&2; exit 1; }
    # run-clang-tidy colours its output whatever it writes to; logs want none.
    "$run" -quiet -j "$jobs" -clang-tidy-binary "$tidy" -p "$build" 2>&1 | sed 's/\x1b\[[0-9;]*m//g'
    exit "${PIPESTATUS[0]}"
    ;;
  *)
    echo "style.sh: unknown mode \"$mode\" (check-format, format or tidy)" >&2
    exit 2
    ;;
esac
