#!/bin/sh
# soak.sh [CYCLES]: the customer's cycle (Download, four photos and a text,
# FileSave; Download, four photos and a text, FileUpload) CYCLES times
# (default 1000) in one offscreen process against the bundled shop. Prints
# the figures every 10 cycles and the medians of every window of 100 cycles
# (a quarter of a shorter run); exits non-zero when the saved design or the
# shop's upload does not read back as the design edited (its pages, the four
# photos byte for byte, the text), when a folder the program writes (Temp,
# Editor, Order, the data folder, the system temp folder) is missing or keeps
# more than it should, or when memory, descriptors, threads or processor
# time per cycle of the program, or the web engine's processes, memory,
# descriptors or threads, drift in a window from the third on against the
# second (the wall time is printed beside them with the load average).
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
