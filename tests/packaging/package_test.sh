#!/usr/bin/env bash
# Builds the Debian package into a scratch folder and checks it: the files
# of the install target under /usr, and dependencies that dpkg-shlibdeps
# read from the binaries (the Qt WebEngine, picture and C libraries they link).
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out") >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack"; }
debs=("$scratch"/out/brevano_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "no brevano_*.deb: $(ls "$scratch/out")"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = brevano ] || fail "package name"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort)
[ "$files" = "./usr/bin/brevano
./usr/bin/brevano-tool
./usr/share/applications/brevano.desktop
./usr/share/doc/brevano/copyright
./usr/share/icons/hicolor/scalable/apps/brevano.svg" ] || fail "package files:
$files"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/brevano.desktop | grep -qxF "Exec=/usr/bin/brevano" ||
  fail "the packaged desktop entry does not start /usr/bin/brevano"

depends=$(dpkg-deb -f "$deb" Depends)
names=$(sed 's/ ([^)]*)//g; s/, /\n/g' <<<"$depends")
for lib in libc6 libstdc++6 libqt6webenginewidgets6 libqt6widgets6 libjpeg62-turbo libpng16-16 libcurl4 libsodium23; do
  grep -qxF "$lib" <<<"$names" || fail "no $lib in Depends: $depends"
done
echo "Debian package: ok"
