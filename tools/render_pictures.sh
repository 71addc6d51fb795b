#!/bin/sh
# Renders the raster images from their SVG sources in art/: the pages' images in data/Gfx and the
# icon's fixed sizes in packaging/. Needs rsvg-convert (librsvg2-bin) and ImageMagick.
#
#   tools/render_pictures.sh        # into this repository
#   tools/render_pictures.sh DIR    # into DIR/Gfx and DIR/packaging instead
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
art=$root/art
if [ $# -gt 0 ]; then
    gfx=$1/Gfx
    packaging=$1/packaging
else
    gfx=$root/data/Gfx
    packaging=$root/packaging
fi
mkdir -p "$gfx" "$packaging"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The cream of the pages. A GIF has no partial transparency, so a pixel at least half covered is
# blended over this colour and made opaque, and the rest is left transparent.
matte='#FAF8F2'

gif() {
    rsvg-convert "$art/$1.svg" -o "$work/$1.png"
    convert "$work/$1.png" \
        \( -clone 0 -background "$matte" -flatten \) \
        \( -clone 0 -alpha extract -threshold 50% \) \
        -delete 0 -alpha off -compose CopyOpacity -composite \
        +dither -colors 256 -strip "$gfx/$1.gif"
}

for name in addr cat gotomail gotomain gotomin; do
    gif "$name"
done

rsvg-convert "$art/back.svg" -o "$work/back.png"
convert "$work/back.png" -strip -sampling-factor 1x1 -quality 92 "$gfx/back.jpg"

# The icon's fixed sizes for the hicolor theme; 64 is the one the window takes.
rsvg-convert -w 64 -h 64 "$art/quillory.svg" -o "$packaging/quillory.png"
for size in 16 32 48 128 256; do
    rsvg-convert -w $size -h $size "$art/quillory.svg" -o "$packaging/quillory-$size.png"
done
