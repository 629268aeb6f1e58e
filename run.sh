#!/usr/bin/env bash
# Installs what is missing, builds, starts the bundled shop server on 127.0.0.1
# and the program pointed at it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target brevano brevano-shop-server
PORT=${BREVANO_SHOP_PORT:-8470}
./build/server/brevano-shop-server --port "$PORT" --root "$PWD/build/shop" &
SERVER=$!
trap 'kill $SERVER 2>/dev/null || true' EXIT
sleep 0.5
# Chromium refuses its sandbox for root; a desktop user keeps it.
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
./build/app/brevano --server "http://127.0.0.1:$PORT" "$@"
