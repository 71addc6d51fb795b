#!/bin/bash
# Takes the README's pictures from the real programs: the main window of `quillory` on a virtual
# X display (Xvfb), and the site `quillory-cli generate` makes from the sample links file, in
# Debian's headless Chromium. Runs on a copy of the staged program directory with a HOME of its
# own, so neither the build nor the user's settings are touched.
#
#   tools/screenshots.sh [BUILD_DIR]     # default build; writes docs/*.png
#
# SCREENSHOT_DISPLAY=:N picks the virtual display's number (one not in use); without it, one is
# picked at random.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
docs=$root/docs
work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
    [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cp -r "$build/stage" "$work/program"
mkdir -p "$work/home" "$docs"
export HOME=$work/home
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME

# XWD (what xwd writes) to PNG, in plain Python.
xwd_to_png() {
    python3 - "$1" "$2" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
h = struct.unpack(">25I", data[:100])
header_size, width, height = h[0], h[4], h[5]
byte_order, bits_per_pixel, bytes_per_line, ncolors = h[7], h[11], h[12], h[19]
masks = h[14:17]
if bits_per_pixel != 32:
    sys.exit(f"expected 32 bits per pixel, got {bits_per_pixel}")
pixels = data[header_size + 12 * ncolors:]
shifts = [(m & -m).bit_length() - 1 for m in masks]
fmt = "<" if byte_order == 0 else ">"
raw = bytearray()
for y in range(height):
    raw.append(0)
    row = pixels[y * bytes_per_line:y * bytes_per_line + 4 * width]
    for (p,) in struct.iter_unpack(fmt + "I", row):
        raw += bytes((p & m) >> s for m, s in zip(masks, shifts))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
PY
}

# The main window, on the sample links file, as it first opens.
display=${SCREENSHOT_DISPLAY:-:$((90 + RANDOM % 100))}
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
QT_QPA_PLATFORM=xcb "$work/program/quillory" >"$work/quillory.log" 2>&1 &
program_pid=$!
for _ in $(seq 100); do
    xwd -silent -name "Quillory v1.0" -out "$work/window.xwd" 2>/dev/null && break
    sleep 0.2
done
sleep 2 # let it paint
xwd -silent -name "Quillory v1.0" -out "$work/window.xwd"
xwd_to_png "$work/window.xwd" "$docs/main-window.png"
kill "$program_pid"
program_pid=

# The frames site of the sample links file.
(cd "$work/program" && ./quillory-cli generate)
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=900,560 \
    --screenshot="$docs/frames-site.png" \
    "file://$work/program/BookMark%20Files/Quillory.html" >"$work/chromium.log" 2>&1 ||
    { cat "$work/chromium.log"; exit 1; }
# The single page of the same links file, on a phone and on a desktop.
(cd "$work/program" && ./quillory-cli generate --layout single)
for size in 375,812:phone 1280,800:desktop; do
    chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size="${size%:*}" \
        --screenshot="$docs/single-page-${size#*:}.png" \
        "file://$work/program/BookMark%20Files/Quillory.html" >"$work/chromium.log" 2>&1 ||
        { cat "$work/chromium.log"; exit 1; }
done
ls -l "$docs"/*.png
