#!/bin/bash
# Builds the Debian package as `make package` does, into a folder of its own, and checks what it
# holds: the programs on the PATH, the program directory, the desktop entry, icons and metainfo
# (validated), and Depends that bring Qt.
#
#   package.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1 work=$2
fail() { echo "FAIL: $*"; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    fail "cpack failed"
}
debs=("$work"/quillory_*_"$(dpkg --print-architecture)".deb)
[ -f "${debs[0]}" ] || fail "no quillory_VERSION_ARCH.deb in $work: $(ls "$work")"
deb=${debs[0]}

dpkg-deb -c "$deb" >"$work/contents"
for entry in './usr/bin/quillory -> ../lib/quillory/quillory' \
             './usr/bin/quillory-cli -> ../lib/quillory/quillory-cli' \
             ./usr/lib/quillory/quillory ./usr/lib/quillory/quillory-cli \
             ./usr/lib/quillory/Quillory.hlp ./usr/lib/quillory/Quillory.Cfg \
             './usr/lib/quillory/Data Files/Quillory.Dat' ./usr/lib/quillory/Gfx/back.jpg \
             ./usr/share/applications/org.quillory.Quillory.desktop \
             ./usr/share/metainfo/org.quillory.Quillory.metainfo.xml \
             ./usr/share/icons/hicolor/16x16/apps/quillory.png \
             ./usr/share/icons/hicolor/256x256/apps/quillory.png; do
    grep -qF " $entry" "$work/contents" || fail "the package lacks $entry"
done

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6; do
    grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done

dpkg-deb -x "$deb" "$work/root"
grep -qx 'Exec=quillory' "$work/root/usr/share/applications/org.quillory.Quillory.desktop" ||
    fail "the desktop entry does not start quillory"
appstreamcli validate-tree --no-net "$work/root" || fail "appstreamcli validate-tree"
echo "[figure] package: $(basename "$deb"), $(wc -l <"$work/contents") entries, $(stat -c %s "$deb") bytes; Depends: $depends"
