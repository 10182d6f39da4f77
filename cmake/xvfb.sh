#!/bin/sh
# Starts and stops the private X server the window tests run on (the CTest
# fixture `xvfb`).
#   xvfb.sh start DIR   starts Xvfb on a free display number and writes its
#                       name (":N") to DIR/display and its process id to DIR/pid
#   xvfb.sh stop DIR    ends that server and removes both files
# Without Xvfb installed, start exits 77 (skipped), writes no display, and
# the window tests report themselves skipped.
set -u
[ $# -eq 2 ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }
action=$1 dir=$2

# running PID: whether PID is a live process (the server outlives its
# starter, so it ends as a zombie until init reaps it).
running() {
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# stop_server: ends the server DIR/pid names, if it is still an Xvfb (a
# run stopped half-way leaves its server behind; a pid may have been reused).
stop_server() {
  [ -f "$dir/pid" ] || return 0
  pid=$(cat "$dir/pid")
  if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then
    kill "$pid" 2>/dev/null
    i=0
    while running "$pid" && [ $i -lt 50 ]; do
      sleep 0.1
      i=$((i + 1))
    done
    kill -9 "$pid" 2>/dev/null
  fi
  rm -f "$dir/pid" "$dir/display"
}

case "$action" in
  start)
    stop_server
    if ! command -v Xvfb >/dev/null 2>&1; then
      echo "Xvfb is not installed (Debian package xvfb): window tests skipped" >&2
      exit 77
    fi
    mkdir -p "$dir"
    fd="$dir/displayfd"
    : >"$fd"
    # -displayfd: the server picks a free display and writes its number once
    # it is ready for clients. Its output goes to a log, not to CTest's pipes,
    # which would otherwise stay open, and the test with them, until it ends.
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset \
      3>"$fd" </dev/null >"$dir/log" 2>&1 &
    pid=$!
    echo "$pid" >"$dir/pid"
    i=0
    while [ $i -lt 100 ]; do
      if [ -s "$fd" ]; then
        echo ":$(tr -d '[:space:]' <"$fd")" >"$dir/display"
        rm -f "$fd"
        echo "Xvfb $pid on $(cat "$dir/display")"
        exit 0
      fi
      running "$pid" || break
      sleep 0.1
      i=$((i + 1))
    done
    echo "Xvfb did not start; its output:" >&2
    cat "$dir/log" >&2
    rm -f "$fd"
    stop_server
    exit 1
    ;;
  stop)
    stop_server
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
