#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what lands there: the
# program and the tool, a desktop entry that desktop-file-validate accepts,
# the icon it names, the licence texts and nothing else. The installed
# program started against the bundled shop writes its desktop shortcut for
# itself and nothing under the prefix; the build's program writes one for
# the build.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
shop_pid=
cleanup() {
  [ -n "$shop_pid" ] && kill "$shop_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || { cat "$scratch/install.log"; fail "cmake --install"; }

expected="bin/brevano
bin/brevano-tool
share/applications/brevano.desktop
share/doc/brevano/copyright
share/icons/hicolor/scalable/apps/brevano.svg"
listed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[ "$listed" = "$expected" ] || fail "installed files:
$listed"
[ -x "$prefix/bin/brevano" ] && [ -x "$prefix/bin/brevano-tool" ] || fail "the programs are not executable"

entry="$prefix/share/applications/brevano.desktop"
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
for line in "Type=Application" "Name=Brevano" "Name[ko]=브레바노" "Exec=$prefix/bin/brevano" "Icon=brevano" \
            "Categories=Graphics;Photography;"; do
  grep -qxF "$line" "$entry" || fail "no line $line in the desktop entry"
done

# The icon is the one the entry names, in the hicolor theme, and draws at 256 px.
size=$(convert "$prefix/share/icons/hicolor/scalable/apps/brevano.svg" png:- | identify -format '%wx%h' -)
[ "$size" = "256x256" ] || fail "the icon draws at $size"

grep -q "SIL OPEN FONT LICENSE" "$prefix/share/doc/brevano/copyright" || fail "no font licence in copyright"
grep -q "Brevano developers" "$prefix/share/doc/brevano/copyright" || fail "no program part in copyright"

"$prefix/bin/brevano-tool" help >/dev/null || fail "the installed brevano-tool does not run"

# A prefix with a blank is named in double quotes.
cmake --install "$build" --prefix "$scratch/with blank" >/dev/null
grep -qxF "Exec=\"$scratch/with blank/bin/brevano\"" "$scratch/with blank/share/applications/brevano.desktop" ||
  fail "Exec for a prefix with a blank"
desktop-file-validate "$scratch/with blank/share/applications/brevano.desktop" || fail "validate, prefix with a blank"
rm -rf "$scratch/with blank"

# The bundled shop for the program's first start.
"$build/server/brevano-shop-server" --port 0 --root "$scratch/shop" >"$scratch/shop.out" 2>&1 &
shop_pid=$!
for _ in $(seq 100); do
  grep -q "^listening on " "$scratch/shop.out" && break
  sleep 0.1
done
base=$(sed -n 's/^listening on //p' "$scratch/shop.out")
[ -n "$base" ] || fail "the shop did not start: $(cat "$scratch/shop.out")"

# Starts program with its own home until its desktop shortcut is there; the
# shortcut's Exec line.
first_start() {
  local program=$1 home=$2
  mkdir -p "$home/Desktop"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
    QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 \
    "$program" --server "$base" >"$home.log" 2>&1 &
  local pid=$!
  for _ in $(seq 600); do
    [ -s "$home/Desktop/Brevano.desktop" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -s "$home/Desktop/Brevano.desktop" ] || fail "$program wrote no desktop shortcut: $(tail -5 "$home.log")"
  grep '^Exec=' "$home/Desktop/Brevano.desktop"
}
[ "$(first_start "$prefix/bin/brevano" "$scratch/home1")" = "Exec=\"$prefix/bin/brevano\"" ] ||
  fail "the installed program's shortcut: $(cat "$scratch/home1/Desktop/Brevano.desktop")"
after=$(cd "$prefix" && find . | LC_ALL=C sort)
before=$(printf '.\n./bin\n./share\n./share/applications\n./share/doc\n./share/doc/brevano\n./share/icons\n./share/icons/hicolor\n./share/icons/hicolor/scalable\n./share/icons/hicolor/scalable/apps\n%s\n' "$(echo "$expected" | sed 's|^|./|')" | LC_ALL=C sort)
[ "$after" = "$before" ] || fail "the program wrote under its prefix:
$(diff <(echo "$before") <(echo "$after"))"
[ "$(first_start "$build/app/brevano" "$scratch/home2")" = "Exec=\"$build/app/brevano\"" ] ||
  fail "the build's shortcut: $(cat "$scratch/home2/Desktop/Brevano.desktop")"
echo "install into a scratch prefix: ok"
