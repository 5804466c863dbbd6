#!/usr/bin/env bash
# Renders the committed PNGs from their hand-written sources (needs ImageMagick's convert and,
# for the pictures at twice the size that a 200 % screen shows, rsvg-convert).
# The build uses the PNGs as committed; run this after changing a source.
set -euo pipefail
cd "$(dirname "$0")"
convert domira-16.xpm png32:domira-16.png
for size in 32 48; do
  convert -background none -density $((96 * size / 48)) domira.svg -resize ${size}x${size} \
    png32:domira-${size}.png
done
convert splash.svg png24:splash.png
convert about.svg png24:about.png
for picture in splash about; do
  rsvg-convert -z 2 -b white "$picture.svg" -o "$picture@2x.png"
done
