#!/usr/bin/env bash
# ./typelab gallery in each format, its page opened in headless Chromium:
# the page loads, every picture on it shows and every link resolves; and
# each gallery starts from a fresh folder. Usage: gallery_page.sh
# SOURCE_DIR BUILD_DIR
set -u
source="$1"
build="$2"
export TYPELAB_BUILD_DIR="$build"
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

command -v chromium >/dev/null || { echo "FAIL: no chromium (Debian package chromium)" >&2; exit 1; }
chromium_flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --allow-file-access-from-files --virtual-time-budget=10000)
# Chromium's sandbox cannot run as root.
[ "$(id -u)" -ne 0 ] || chromium_flags+=(--no-sandbox)

# Run in the page once it has loaded: every picture shown, every link
# fetched; the verdict in an attribute of the body, which --dump-dom shows.
cat >"$dir/check.js" <<'JS'
<script>
window.addEventListener("load", function () {
  var problems = [];
  var pictures = document.images;
  for (var i = 0; i < pictures.length; i++)
    if (!pictures[i].complete || pictures[i].naturalWidth === 0)
      problems.push("picture not shown: " + pictures[i].getAttribute("src"));
  var links = document.querySelectorAll("a[href]");
  var pending = links.length;
  function settle() {
    document.body.setAttribute("data-check", problems.length ? "FAIL " + problems.join("; ")
      : "ok " + pictures.length + " pictures " + links.length + " links");
  }
  if (pending === 0) settle();
  links.forEach(function (a) {
    var x = new XMLHttpRequest();
    x.onload = function () { if (--pending === 0) settle(); };
    x.onerror = function () { problems.push("broken link: " + a.getAttribute("href")); if (--pending === 0) settle(); };
    x.open("GET", a.href);
    x.send();
  });
});
</script>
JS

programs=$(grep -c . "$build/programs.txt")
for format in png svg pdf; do
  out="$build/gallery/$format"
  mkdir -p "$out" && : >"$out/left-over.$format"
  if ! "$source/typelab" gallery --format "${format^^}" 320x240 >"$dir/gallery.log" 2>&1; then
    fail "gallery --format $format failed: $(tail -5 "$dir/gallery.log")"
    continue
  fi
  [ ! -e "$out/left-over.$format" ] || fail "gallery --format $format kept a file of an earlier gallery"

  # The page as the gallery wrote it, with the check added, beside the
  # gallery's own files.
  page="$dir/$format"
  mkdir -p "$page"
  for f in "$out"/*; do ln -s "$f" "$page/"; done
  rm -f "$page/index.html"
  awk -v check="$dir/check.js" '/<\/body>/ { while ((getline l < check) > 0) print l } { print }' \
    "$out/index.html" >"$page/index.html"
  timeout 120 chromium "${chromium_flags[@]}" --user-data-dir="$dir/profile-$format" --dump-dom \
    "file://$page/index.html" >"$dir/dom.html" 2>"$dir/chromium.log"
  verdict="$(grep -o 'data-check="[^"]*"' "$dir/dom.html" | sed 's/^data-check="//; s/"$//; s/&quot;/"/g')"
  case "$format:$verdict" in
    png:"ok $programs pictures $((programs + 1)) links") ;;  # and the contact sheet
    svg:"ok $programs pictures $programs links") ;;
    pdf:"ok 0 pictures $programs links") ;;
    *) fail "the $format gallery's page: ${verdict:-did not load (chromium: $(tail -3 "$dir/chromium.log"))}" ;;
  esac
done
[ $failed -eq 0 ] && echo "every gallery page loads, shows every picture, and every link resolves"
exit $failed
