#!/bin/sh
# Renders every picture again from its SVG source into a scratch folder and checks that each
# raster the pages and the desktop use comes out in its format and size, and still shows what the
# committed file shows: a source edited without rendering again, or a script that no longer
# runs, fails here.
#
#   render_pictures_test.sh SOURCE_DIR SCRATCH_DIR
set -eu

src=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
sh "$src/tools/render_pictures.sh" "$out"

failed=0
# A little room for another version of the renderers' anti-aliasing and colour reduction.
limit=0.02

check() { # FILE FORMAT WIDTH HEIGHT TRANSPARENT
    rendered=$out/$1
    committed=$src/$1
    case $1 in Gfx/*) committed=$src/data/$1 ;; esac
    if [ ! -f "$rendered" ]; then
        echo "FAIL $1: not rendered"
        failed=1
        return
    fi
    got=$(identify -format '%m %w %h' "$rendered")
    if [ "$got" != "$2 $3 $4" ]; then
        echo "FAIL $1: rendered as '$got', wanted '$2 $3 $4'"
        failed=1
        return
    fi
    alpha=$(identify -format '%A' "$rendered")
    if [ "$5" = yes ] && [ "$alpha" = False ]; then
        echo "FAIL $1: has no transparent pixels"
        failed=1
    fi
    # compare prints the difference to standard error, the normalised one in parentheses.
    difference=$(compare -metric RMSE "$rendered" "$committed" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p')
    if [ -z "$difference" ] || ! awk -v d="$difference" -v l="$limit" 'BEGIN { exit !(d <= l) }'; then
        echo "FAIL $1: differs from the committed file (RMSE '$difference', at most $limit)"
        failed=1
        return
    fi
    echo "ok   $1: $got, RMSE $difference against the committed file"
}

check Gfx/addr.gif GIF 100 40 yes
check Gfx/back.jpg JPEG 128 128 no
check Gfx/cat.gif GIF 120 30 yes
check Gfx/gotomail.gif GIF 32 32 yes
check Gfx/gotomain.gif GIF 32 32 yes
check Gfx/gotomin.gif GIF 24 24 yes
check packaging/quillory.png PNG 64 64 yes
for size in 16 32 48 128 256; do
    check packaging/quillory-$size.png PNG $size $size yes
done

# Nothing else in the scratch folder: every file rendered is checked above.
count=$(find "$out" -type f | wc -l)
if [ "$count" -ne 12 ]; then
    echo "FAIL rendered $count files, wanted 12"
    failed=1
fi
exit $failed
