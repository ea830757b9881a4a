#!/bin/bash
# Draws the wizard's pictures with ImageMagick; the PNG files beside this script are its
# output, kept in the repo. Run it from this folder after a change of a picture.
set -euo pipefail
png() { convert "${@:1:$#-1}" -strip -define png:exclude-chunks=date,time "PNG32:${@: -1}"; }
# 160: the band's pattern tile, a vertical blue gradient with a light stripe, so a repeat shows.
png -size 24x56 gradient:'#1c3f8c'-'#6f95d8' -fill '#9fb9e8' -draw 'rectangle 0,0 2,55' 160.png
# 132: the header picture at the band's right end.
png -size 180x56 gradient:'#6f95d8'-'#14306e' -fill '#f0f4ff' -font DejaVu-Sans-Bold -pointsize 15 \
    -draw "text 14,24 'Zelko Varnosk'" -font DejaVu-Sans -pointsize 11 -draw "text 14,42 'Database Connection Setup'" 132.png
# 133: the start window's picture on magenta, which shows the window behind it (drawn without
# smoothing, so that no edge pixel is nearly magenta).
png -size 96x112 xc:'#ff00ff' +antialias -fill '#3b62b0' -stroke '#1c3f8c' -strokewidth 2 \
    -draw 'rectangle 18,26 78,90' -draw 'ellipse 48,26 30,10 0,360' -fill '#6f95d8' -draw 'ellipse 48,90 30,10 0,180' \
    -fill '#9fb9e8' -draw 'ellipse 48,26 30,10 0,360' -stroke none -fill '#ffd24a' -draw 'circle 70,96 70,84' 133.png
# 169 to 178: the pages' pictures (177: the lists' picture on silver, the transparent colour).
page() {  # number, fill, drawing
  png -size 40x40 xc:'#e8eefc' -fill "$2" -stroke '#14306e' -strokewidth 2 -draw "$3" "$1.png"
}
page 169 '#3b62b0' 'rectangle 6,8 34,20 rectangle 6,22 34,34'            # server selection
page 170 '#6f95d8' 'circle 20,20 20,6'                                     # (spare)
page 171 '#c8a040' 'rectangle 8,6 32,34 line 12,14 28,14 line 12,20 28,20' # backup log
page 172 '#3b62b0' 'circle 17,17 17,6 line 25,25 34,34'                     # discovery
page 173 '#58a050' 'rectangle 5,14 35,26'                                   # entity name
page 174 '#6f95d8' 'rectangle 6,8 34,28 line 20,28 20,34 line 12,34 28,34'  # location
page 175 '#c04040' 'rectangle 10,18 30,34 arc 12,6 28,26 180,360'           # database login
page 176 '#58a050' 'circle 20,20 20,5 line 20,20 20,10 line 20,20 27,20'    # monitor interval
png -size 48x48 xc:'#c0c0c0' +antialias -fill '#3b62b0' -stroke '#14306e' -strokewidth 2 \
    -draw 'ellipse 24,12 14,5 0,360' -draw 'rectangle 10,12 38,36' -draw 'ellipse 24,36 14,5 0,180' 177.png
page 178 '#3b62b0' 'rectangle 6,10 34,30 line 10,16 30,16 line 10,22 24,22' # connection name
# Icons: 128 the application's, 136 done (a green check), 137 failed (a red cross), 138 running (a blue arrow).
png -size 32x32 xc:none -fill '#3b62b0' -stroke '#14306e' -strokewidth 2 \
    -draw 'ellipse 16,8 11,4 0,360' -draw 'rectangle 5,8 27,24' -draw 'ellipse 16,24 11,4 0,180' 128.png
png -size 16x16 xc:none -stroke '#108010' -strokewidth 3 -fill none -draw 'polyline 2,8 6,13 14,3' 136.png
png -size 16x16 xc:none -stroke '#d01010' -strokewidth 3 -draw 'line 3,3 13,13 line 13,3 3,13' 137.png
png -size 16x16 xc:none -fill '#1050d0' -stroke none -draw 'polygon 2,6 9,6 9,2 15,8 9,14 9,10 2,10' 138.png
