#!/bin/bash
# Draws the launcher's splash picture with ImageMagick; splash.gif beside this script is its
# output, kept in the repo. Run it from this folder after a change of the picture.
set -euo pipefail
# 450 x 400: a blue gradient, the product's name and version, a few server racks, and a light
# band at the bottom behind the two buttons (at y 328 to 353).
convert -size 450x400 gradient:'#0e2252'-'#3b62b0' \
    -fill '#dfe7f7' -draw 'rectangle 0,310 449,399' -fill '#9fb9e8' -draw 'rectangle 0,306 449,309' \
    -fill '#f0f4ff' -font DejaVu-Sans-Bold -pointsize 54 -draw "text 34,96 'Varnosk'" \
    -font DejaVu-Sans -pointsize 17 -draw "text 38,130 'Zelko Varnosk 2.00.08'" \
    -fill '#c8d6f2' -pointsize 13 -draw "text 38,156 'Monitoring of database servers and their hosts'" \
    -stroke '#0e2252' -strokewidth 2 -fill '#6f95d8' \
    -draw 'rectangle 60,190 130,290' -draw 'rectangle 150,210 220,290' -draw 'rectangle 240,180 310,290' \
    -stroke none -fill '#ffd24a' \
    -draw 'rectangle 70,200 120,206' -draw 'rectangle 160,220 210,226' -draw 'rectangle 250,190 300,196' \
    -fill '#58d060' -draw 'circle 114,276 114,271' -draw 'circle 204,276 204,271' -draw 'circle 294,276 294,271' \
    -fill '#f0f4ff' -draw 'rectangle 340,230 400,232' -draw 'rectangle 340,245 390,247' -draw 'rectangle 340,260 410,262' \
    -fill '#14306e' -font DejaVu-Sans -pointsize 11 -draw "text 38,388 'Starting the console...'" \
    -strip -colors 128 GIF:splash.gif
