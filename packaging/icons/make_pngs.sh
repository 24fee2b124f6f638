#!/bin/sh
# Renders pelmora.svg into the PNG sizes the hicolor theme installs (librsvg through gdk-pixbuf).
set -e
cd "$(dirname "$0")"
for s in 16 24 32 48 64 128 256; do
  gdk-pixbuf-thumbnailer -s "$s" pelmora.svg "pelmora-$s.png"
done
