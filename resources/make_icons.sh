#!/bin/sh
# Regenerate the button pictures and the program icons from their SVG sources.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert.
set -eu
cd "$(dirname "$0")"

render() { # svg png width height
    rsvg-convert -w "$3" -h "$4" -o "$2.tmp.png" "$1"
    # -strip drops the time stamps so a rerun gives identical files
    convert "$2.tmp.png" -strip "$2"
    rm -f "$2.tmp.png"
}

render print.svg   print.png   80 40
render exit.svg    exit.png    28 28
render save.svg    save.png    26 26
render preview.svg preview.png 28 28
render delete.svg  delete.png  28 28

# The icon is limited to a 16-colour palette.
rsvg-convert -w 32 -h 32 -o pd4sb.tmp.png pd4sb.svg
convert pd4sb.tmp.png -colors 16 -strip PNG8:pd4sb.png
rm -f pd4sb.tmp.png

# The icon theme's sizes for the desktop's menus, in full colour.
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "icons/${size}x${size}"
    render pd4sb.svg "icons/${size}x${size}/pd4sb.png" "$size" "$size"
done
