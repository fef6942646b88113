#!/usr/bin/env bash
# The Debian package as a user gets it: its contents, and its executables run from an unpacked
# root as an installed station (no KRO_HOME: settings and log in the user's data folder, the
# catalogues from share/kro).
#
# usage: package_test.sh PACKAGE.deb WORK_FOLDER
set -euo pipefail
deb=$1
work=$(mktemp -d "$2/package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/kro ./usr/bin/kro-cli ./usr/bin/kro-sim \
    ./usr/share/kro/locale/zh_CN/LC_MESSAGES/KRO.mo ./usr/share/kro/locale/en/LC_MESSAGES/KRO.mo \
    ./usr/share/kro/RptTemplate.krt ./usr/share/kro/eHelp.html ./usr/share/kro/cHelp.html \
    ./usr/share/kro/images/trend-en.png ./usr/share/applications/kro.desktop \
    ./usr/share/mime/packages/kro-nhd.xml ./usr/share/icons/hicolor/48x48/apps/kro.png \
    ./usr/share/icons/hicolor/scalable/apps/kro.svg ./usr/share/man/man1/kro.1 \
    ./usr/share/man/man1/kro-cli.1 ./usr/share/man/man1/kro-sim.1 \
    ./usr/share/doc/kro/examples/kro-record@.service; do
    grep -qxF "$f" <<<"$contents" || fail "$f is not in the package"
done
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "the package does not depend on Qt"
dpkg-deb -f "$deb" Depends | grep -q qt6-qpa-plugins || fail "the package does not depend on Qt's platform plugins"

root=$work/root
dpkg-deb -x "$deb" "$root"
version=$(env -u KRO_HOME HOME="$work/home" "$root/usr/bin/kro-cli" --version)
[ "$version" = "kro-cli $(dpkg-deb -f "$deb" Version)" ] || fail "kro-cli --version printed \"$version\""

# An installed kro-cli keeps its application folder in the user's data folder, never beside the
# executables.
env -u KRO_HOME HOME="$work/home" "$root/usr/bin/kro-cli" gen "$work/a.NHD" --rows 10 >/dev/null
[ -d "$work/home/.local/share/kro" ] || fail "no application folder in the user's data folder"
[ -z "$(ls -A "$root/usr/bin" | grep -v '^kro')" ] || fail "something was written beside the executables"
env -u KRO_HOME HOME="$work/home" "$root/usr/bin/kro-cli" info "$work/a.NHD" >/dev/null || fail "kro-cli info"

# The installed station starts (without a screen) and makes its application folder in the same
# place; it runs until stopped.
rm -rf "$work/home"
set +e
env -u KRO_HOME HOME="$work/home" QT_QPA_PLATFORM=offscreen timeout 5 "$root/usr/bin/kro" -s >"$work/kro.log" 2>&1
status=$?
set -e
[ "$status" = 124 ] || fail "the installed station ended with $status: $(cat "$work/kro.log")"
[ -d "$work/home/.local/share/kro/Data/Log" ] || fail "the installed station keeps no log in the user's data folder"

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/kro.desktop" || fail "the desktop entry is not valid"
fi
if command -v man >/dev/null; then
    man -l "$root/usr/share/man/man1/kro-cli.1" >/dev/null 2>&1 || fail "the manual page of kro-cli does not format"
fi
echo "ok: $(basename "$deb"), $(wc -l <<<"$contents") entries, kro-cli runs installed"
