#!/usr/bin/env bash
# Installs what is missing, builds, starts the bundled shop server on 127.0.0.1
# and the program pointed at it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target brevano brevano-shop-server
PORT=${BREVANO_SHOP_PORT:-8470}
# The local shop signs its tool and builds with the development key kept in
# the repository; the program trusts that key for this run only.
SEED=$(grep -v '^#' server/local_shop_key.seed | tr -d '[:space:]')
mkdir -p build/shop
rm -f build/shop/tool_key.pub
./build/server/brevano-shop-server --port "$PORT" --root "$PWD/build/shop" --key-seed "$SEED" &
SERVER=$!
trap 'kill $SERVER 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -s build/shop/tool_key.pub ] && break
  sleep 0.1
done
if [ -s build/shop/tool_key.pub ]; then
  export BREVANO_UPDATE_KEY=$(tr -d '[:space:]' < build/shop/tool_key.pub)
fi
sleep 0.3
# Chromium refuses its sandbox for root; a desktop user keeps it.
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
./build/app/brevano --server "http://127.0.0.1:$PORT" "$@"
