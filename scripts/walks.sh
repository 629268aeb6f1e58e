#!/usr/bin/env bash
# walks.sh STEPS [SEED]: one random customer walk of STEPS steps through the
# editor window (tests/app/walk_test.cpp) in an offscreen process against the
# bundled shop, every promise checked after each step. SEED (default: a new
# one from the clock) replays a walk. Prints the seed, how far the walk is
# every 1000 steps, and at the end the steps, the invariant checks and the
# time; on a broken promise also the step list and the line that replays it,
# and exits non-zero.
set -euo pipefail
steps=${1:-}
case $steps in
  ''|*[!0-9]*) echo "usage: scripts/walks.sh STEPS [SEED]" >&2; exit 2 ;;
esac
seed=${2:-$(date +%s)}
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
cmake --build "$build" --target test_app_walk brevano-shop-server brevano
echo "walk of $steps steps, seed $seed"
# The walk's own lines, without the web view's start-up chatter.
BREVANO_WALK_SEED=$seed BREVANO_WALK_STEPS=$steps QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 \
  QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu --disable-background-networking --disable-component-update" \
  LC_ALL=C.UTF-8 "$build/tests/test_app_walk" --gtest_filter=Walk.FromTheEnvironment 2>&1 |
  sed -u -n '/^\[ RUN/,$p' | grep --line-buffered -v -e '^This plugin does not support' -e '^qt\.' -e '^\[' -e '^$'
