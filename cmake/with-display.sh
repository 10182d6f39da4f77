#!/bin/sh
# Runs a window test driver on the private X server of the CTest fixture
# `xvfb`, whose name cmake/xvfb.sh wrote to DISPLAY_FILE. Exits 77, which
# ctest reports as skipped, when the fixture started none (no Xvfb
# installed), and 1 when the server it started no longer answers.
# Listing the tests needs no display.
#   with-display.sh DISPLAY_FILE DRIVER [ARGS...]
file=$1
shift
for arg in "$@"; do
  case "$arg" in
    --gtest_list_tests) exec "$@" ;;
  esac
done
if [ ! -s "$file" ]; then
  echo "no private X server (the xvfb fixture wrote no $file): window test skipped" >&2
  exit 77
fi
DISPLAY=$(cat "$file")
export DISPLAY
if command -v xdpyinfo >/dev/null 2>&1 && ! xdpyinfo >/dev/null 2>&1; then
  echo "the private X server at DISPLAY=$DISPLAY does not answer" >&2
  exit 1
fi
exec "$@"
