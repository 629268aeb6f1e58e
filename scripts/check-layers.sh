#!/usr/bin/env bash
# Refuses includes that point up the layer order
# platform < foundation < imaging < document < controls < editor < photos < app.
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
layers=(platform foundation imaging document controls editor photos app)
rank() { local i; for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done; echo -1; }
status=0
for layer in "${layers[@]}"; do
  own=$(rank "$layer")
  [ -d "$root/$layer" ] || continue
  while IFS=: read -r file line inc; do
    target=$(sed -E 's/.*#include *"([a-z_]+)\/.*/\1/' <<<"$inc")
    r=$(rank "$target")
    if [ "$r" -gt "$own" ]; then
      echo "upward include: ${file#$root/}:$line includes $target/ from $layer/"
      status=1
    fi
  done < <(grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#include *"[a-z_]+/' "$root/$layer" || true)
done
# Inside app/: the shop link (app/shop/) includes nothing of the windows: not the
# main window's files at the top of app/, nor app/editor/, app/dialogs/, app/tools/.
if [ -d "$root/app/shop" ]; then
  while IFS=: read -r file line inc; do
    target=$(sed -E 's/.*#include *"([^"]*)".*/\1/' <<<"$inc")
    if [[ $target =~ ^app/[^/]+$ || $target =~ ^app/(editor|dialogs|tools)/ ]]; then
      echo "upward include: ${file#$root/}:$line includes $target from app/shop/"
      status=1
    fi
  done < <(grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#include *"app/' "$root/app/shop" || true)
fi
exit $status
