#!/bin/sh
# soak.sh [CYCLES]: the customer's cycle (Download, four photos and a text,
# FileSave, Download, FileUpload) CYCLES times (default 1000) in one
# offscreen process against the bundled shop. Prints the figures every 10
# cycles; exits non-zero when an upload differs from its saved design, a
# file is left in Temp, or (200 cycles and more) memory, descriptors,
# threads or the program's processor time per cycle drift from those of
# cycle 100 (the wall time is printed beside it with the load average).
set -eu
cycles=${1:-1000}
case $cycles in
  ''|*[!0-9]*) echo "usage: scripts/soak.sh [CYCLES]" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
cmake --build "$build" --target test_app_soak brevano-shop-server brevano
BREVANO_SOAK_CYCLES=$cycles QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 \
  QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu --disable-background-networking --disable-component-update" \
  LC_ALL=C.UTF-8 exec "$build/tests/test_app_soak"
