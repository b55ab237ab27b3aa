#!/bin/sh
# Renders the PNG sizes of the icon from ravelstock.svg; run after changing it
# (needs rsvg-convert, Debian package librsvg2-bin).
set -e
cd "$(dirname "$0")/icons"
for size in 16 32 48 64 128 256; do
  rsvg-convert --width=$size --height=$size ravelstock.svg --output=ravelstock-$size.png
done
