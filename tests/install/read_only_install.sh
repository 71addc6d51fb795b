#!/bin/bash
# Installs the build into a prefix, makes the prefix read-only with a read-only bind mount in a
# private mount namespace (permission bits stop nothing for root, a mount stops everyone), and
# runs quillory-cli from it with a fresh HOME: the links files and pages must land under the
# user's data folder, every image the pages name must be there, and the install stays as it was.
#
#   read_only_install.sh BUILD_DIR WORK_DIR EXPECTED_LIST
set -euo pipefail
build=$1 work=$2 expected_list=$3

if [ "${QUILLORY_IN_NAMESPACE:-}" != 1 ]; then
    rm -rf "$work"
    mkdir -p "$work/home"
    cmake --install "$build" --prefix "$work/prefix" >/dev/null
    (cd "$work/prefix" && find . -type f -exec sha256sum {} + | sort) >"$work/install.before"
    # A mount namespace of our own where that is allowed (root), else one inside a user
    # namespace where we are root (anyone, or root in a container without CAP_SYS_ADMIN).
    if unshare -m true 2>/dev/null; then
        unshare_args=(-m)
    elif unshare -r -m true 2>/dev/null; then
        unshare_args=(-r -m)
    else
        echo "FAIL: cannot make a mount namespace (unshare -m, unshare -rm)"
        exit 1
    fi
    QUILLORY_IN_NAMESPACE=1 unshare "${unshare_args[@]}" "$0" "$@"
    (cd "$work/prefix" && find . -type f -exec sha256sum {} + | sort) >"$work/install.after"
    diff -u "$work/install.before" "$work/install.after" || {
        echo "FAIL: the install changed"
        exit 1
    }
    echo "install unchanged"
    exit 0
fi

mount --make-rprivate /
mount --bind "$work/prefix" "$work/prefix"
mount -o remount,bind,ro "$work/prefix"

cli=$work/prefix/bin/quillory-cli
[ -x "$cli" ] || cli=$work/prefix/lib/quillory/quillory-cli
if touch "$work/prefix/probe" 2>/dev/null; then
    echo "FAIL: the prefix is still writable"
    exit 1
fi

fail() { echo "FAIL: $*"; exit 1; }
run() { env -i PATH="$PATH" HOME="$work/home" "$cli" "$@"; }

data=$work/home/.local/share/quillory
[ "$(run where)" = "$data" ] || fail "where printed $(run where), not $data"
run list >"$work/list.out"
diff -u "$expected_list" "$work/list.out" || fail "list differs"
run generate >"$work/generate.out"
cat "$work/generate.out"

pages=("$data/BookMark Files/"*.html "$data/Frame Files/"*.html)
[ ${#pages[@]} = 3 ] && [ -f "${pages[0]}" ] || fail "pages missing: ${pages[*]}"
# Every image a page names, by its path relative to the page.
images=0
for page in "${pages[@]}"; do
    while read -r image; do
        [ -f "$(dirname "$page")/$image" ] || fail "$page names $image, which is not there"
        images=$((images + 1))
    done < <(grep -oiE '(SRC|BACKGROUND)="[^"]*\.(gif|jpg|png)"' "$page" | sed -E 's/^[^"]*"//; s/"$//')
done
[ "$images" -gt 0 ] || fail "no images named in the pages"
echo "[figure] read-only install: 3 pages under $data, $images image references resolved"

# A later run after the user changed things keeps them.
printf 'edited\r\n' >"$data/Data Files/Quillory.Dat"
run where >/dev/null
[ "$(cat "$data/Data Files/Quillory.Dat")" = $'edited\r' ] || fail "a later run replaced the user's links file"
# An image of the user's own in place of an installed one is kept too.
printf 'my own background' >"$data/Gfx/back.jpg"
run where >/dev/null
[ "$(cat "$data/Gfx/back.jpg")" = 'my own background' ] || fail "a later run replaced the user's own back.jpg"
