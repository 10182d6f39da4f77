#!/usr/bin/env bash
# zoo.sh BUILD [--fetch-only]: TypeRoll and tlfaces over real font
# collections, against fc-list over the same faces.
#
# The Debian packages named in bench/zoo-packages.txt are fetched once with
# apt-get download into BUILD/zoo/debs and unpacked there with dpkg-deb -x,
# never installed. Two private fontconfig files list them: all.conf every
# face, cjk.conf the Noto CJK collections alone. For each set, each program
# paints its first picture at 1920x1080 off-screen, warm (caches made by a
# run before) and cold (fontconfig's cache and the face records removed
# first; the kernel's page cache is left alone, the machine being shared).
# Times are the median of three runs; peak memory is the largest resident
# size of the process over all six. ZOO_SIZE sets another picture size.
set -uo pipefail

BUILD="$(cd "${1:?usage: zoo.sh BUILD [--fetch-only]}" && pwd)"
shift
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ZOO="$BUILD/zoo"
BIN="${ZOO_BIN:-$BUILD/bin}"  # ZOO_BIN: another build's programs, to compare
SIZE="${ZOO_SIZE:-1920x1080}"
RUNS=3

say() { printf 'zoo: %s\n' "$*"; }
die() { printf 'zoo: %s\n' "$*" >&2; exit 1; }

fetch() {
  mkdir -p "$ZOO/debs" || die "cannot make $ZOO/debs"
  local p missing=0
  while read -r p; do
    p="${p%%#*}"; p="${p// /}"
    [ -n "$p" ] || continue
    compgen -G "$ZOO/debs/${p}_*.deb" >/dev/null && continue
    say "fetching $p"
    (cd "$ZOO/debs" && apt-get download "$p" >/dev/null 2>&1) || { say "cannot fetch $p (left out)"; missing=1; }
  done <"$ROOT/bench/zoo-packages.txt"
  [ $missing -eq 0 ] || say "some packages could not be fetched; run apt-get update and try again to have them all"
}

unpack() {
  local deb
  mkdir -p "$ZOO/root" "$ZOO/unpacked"
  for deb in "$ZOO"/debs/*.deb; do
    [ -e "$deb" ] || die "no packages in $ZOO/debs"
    local mark="$ZOO/unpacked/$(basename "$deb")"
    [ -e "$mark" ] && continue
    dpkg-deb -x "$deb" "$ZOO/root" || die "cannot unpack $deb"
    touch "$mark"
  done
  # The CJK set: the Noto CJK collections alone, linked into one folder.
  rm -rf "$ZOO/cjk" && mkdir -p "$ZOO/cjk"
  find "$ZOO/root" -name 'Noto*CJK*.ttc' -exec ln -s {} "$ZOO/cjk/" \;
}

# conf NAME DIR...: a fontconfig file listing these folders alone, with the
# system's rules (aliases, the default families) but not its fonts.
conf() {
  local name="$1"; shift
  {
    echo '<?xml version="1.0"?>'
    echo '<!DOCTYPE fontconfig SYSTEM "fonts.dtd">'
    echo '<fontconfig>'
    local d
    for d in "$@"; do echo "  <dir>$d</dir>"; done
    echo "  <cachedir>$ZOO/fc-cache-$name</cachedir>"
    echo '  <include ignore_missing="yes">/etc/fonts/conf.d</include>'
    echo '</fontconfig>'
  } >"$ZOO/$name.conf"
}

# run CMD...: prints "seconds peak-KiB" for one run: the wall time to the
# microsecond, the largest resident size from /usr/bin/time.
run() {
  local tf="$ZOO/time.out" start end
  start=$EPOCHREALTIME
  /usr/bin/time -o "$tf" -f '%M' "$@" >/dev/null 2>&1
  end=$EPOCHREALTIME
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }') $(tail -1 "$tf")"
}

median() { sort -n | sed -n "$(( (RUNS + 1) / 2 ))p"; }

# measure SET NAME CMD...: prints "warm cold peak" (seconds, seconds, MiB).
measure() {
  local set="$1"; shift
  local name="$1"; shift
  local cache="$ZOO/xdg-$set"
  mkdir -p "$ZOO/out"
  export FONTCONFIG_FILE="$ZOO/$set.conf" XDG_CACHE_HOME="$cache" TYPELAB_SIZE="$SIZE" TYPELAB_DPI=96
  export TYPELAB_OUTPUT="$ZOO/out/$set-$name.png"
  local times=() peak=0 t m i
  # Cold: nothing cached, neither fontconfig's cache nor the face records.
  for i in $(seq $RUNS); do
    rm -rf "$ZOO/fc-cache-$set" "$cache"
    read -r t m < <(run "$@")
    times+=("$t"); [ "$m" -gt "$peak" ] && peak=$m
  done
  local cold warm
  cold=$(printf '%s\n' "${times[@]}" | median)
  times=()
  "$@" >/dev/null 2>&1
  for i in $(seq $RUNS); do
    read -r t m < <(run "$@")
    times+=("$t"); [ "$m" -gt "$peak" ] && peak=$m
  done
  warm=$(printf '%s\n' "${times[@]}" | median)
  echo "$warm $cold $((peak / 1024))"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else printf "-" }'; }

table() {
  local set="$1"
  local faces
  FONTCONFIG_FILE="$ZOO/$set.conf" fc-list >/dev/null 2>&1
  faces=$(FONTCONFIG_FILE="$ZOO/$set.conf" fc-list ':outline=true' file index | wc -l)
  say "set $set: $faces outline faces, first picture at $SIZE"
  local fw fc fp
  read -r fw fc fp < <(measure "$set" fc-list fc-list)
  printf '  %-10s %8s %8s %9s %10s %10s\n' program warm/s cold/s peak/MiB warm/fc cold/fc
  printf '  %-10s %8s %8s %9s %10s %10s\n' fc-list "$fw" "$fc" "$fp" 1.0 1.0
  local p w c m
  for p in TypeRoll tlfaces; do
    read -r w c m < <(measure "$set" "$p" "$BIN/$p")
    printf '  %-10s %8s %8s %9s %10s %10s\n' "$p" "$w" "$c" "$m" "$(ratio "$w" "$fw")" "$(ratio "$c" "$fc")"
  done
  if [ -x "$BIN/bench_face_names" ]; then
    printf '  names: '
    FONTCONFIG_FILE="$ZOO/$set.conf" XDG_CACHE_HOME="$ZOO/xdg-$set" "$BIN/bench_face_names" | tail -1
  fi
}

command -v apt-get >/dev/null && command -v dpkg-deb >/dev/null || die "needs apt-get and dpkg-deb (Debian)"
[ -x /usr/bin/time ] || die "needs /usr/bin/time (Debian package time)"
fetch
unpack
[ "${1:-}" = --fetch-only ] && exit 0
for p in TypeRoll tlfaces; do [ -x "$BIN/$p" ] || die "$BIN/$p is not built"; done
conf all "$ZOO/root/usr/share/fonts" "$ZOO/root/usr/share/texmf/fonts" "$ZOO/root/usr/share/texlive"
conf cjk "$ZOO/cjk"
table cjk
table all
