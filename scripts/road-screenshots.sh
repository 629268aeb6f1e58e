#!/bin/sh
# road-screenshots.sh OUTDIR: runs the end-to-end road test under Xvfb with
# the X11 platform; the test writes its window grabs (editor.png, the design
# with the placed photos, and result.png, the result page) into OUTDIR.
set -eu
if [ $# -ne 1 ]; then
  echo "usage: scripts/road-screenshots.sh OUTDIR" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
mkdir -p "$1"
out=$(cd "$1" && pwd)
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (scripts/install-deps.sh)" >&2; exit 1; }
[ -x "$build/tests/test_app_road" ] || cmake --build "$build" --target test_app_road brevano-shop-server
BREVANO_ROAD_SHOTS="$out" QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 \
  QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu" \
  xvfb-run -a -s "-screen 0 1600x1000x24" "$build/tests/test_app_road"
for f in editor.png result.png; do
  [ -s "$out/$f" ] || { echo "missing $out/$f" >&2; exit 1; }
  echo "$out/$f"
done
