# Sourced by the script tests: a scratch folder removed on exit, no X
# display, and fail(), which notes a failure and lets the test go on; a
# test ends with `exit $failed`.
unset DISPLAY
dir="$(mktemp -d)"
trap 'rm -rf -- "$dir"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
