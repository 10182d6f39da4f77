#!/bin/sh
# Runs a window test driver only when an X server answers on $DISPLAY;
# otherwise exits 77, which ctest reports as skipped. Listing the tests
# needs no display.
for arg in "$@"; do
  case "$arg" in
    --gtest_list_tests) exec "$@" ;;
  esac
done
if [ -z "${DISPLAY:-}" ]; then
  echo "no DISPLAY set: window test skipped" >&2
  exit 77
fi
if command -v xdpyinfo >/dev/null 2>&1 && ! xdpyinfo >/dev/null 2>&1; then
  echo "X server at DISPLAY=$DISPLAY does not answer: window test skipped" >&2
  exit 77
fi
exec "$@"
