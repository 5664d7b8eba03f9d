#!/bin/bash
# Builds the Debian package into a temporary folder and checks it: its name and version, the
# library dependencies dpkg-shlibdeps found (not an empty list), the files it holds under /usr,
# and no lintian errors (warnings are printed, not failed).
#
# Usage: debian_package_test.sh BUILD_DIR VERSION
set -euo pipefail

build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; exit 1; }
arch=$(dpkg --print-architecture)
deb=$work/mevrada_${version}_${arch}.deb
[ -f "$deb" ] || { fail "no $deb: $(ls "$work")"; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = mevrada ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libmpg123-0 libout123-0 libqt6widgets6 libqt6core6; do
    tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -qxF "$library" ||
        fail "Depends lacks $library: $depends"
done

dpkg-deb -c "$deb" | awk '{print $6}' >"$work/contents"
for file in ./usr/bin/mevrada ./usr/bin/mevrada-cli ./usr/share/mevrada/help/Intro.html \
    ./usr/share/applications/org.mevrada.Mevrada.desktop ./usr/share/man/man1/mevrada-cli.1.gz \
    ./usr/share/doc/mevrada/copyright; do
    grep -qxF "$file" "$work/contents" || fail "the package lacks $file"
done
! grep -q '^\./usr/local' "$work/contents" || fail "the package installs under /usr/local"

# lintian refuses nothing as root but says so on stderr; its findings go to stdout.
lintian --no-tag-display-limit "$deb" >"$work/lintian" 2>/dev/null || true
cat "$work/lintian"
! grep -q '^E: ' "$work/lintian" || fail "lintian reports errors"

[ "$failures" -eq 0 ] || exit 1
echo "The Debian package is right; lintian warnings above, if any, are notes"
