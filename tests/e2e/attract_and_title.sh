#!/bin/sh
# Starts the program on the sample tree under Xvfb and walks the front end
# with the keyboard: the attract screen shows the splash panel with its
# label on its tab, Return brings the title menu in its frame (picture 244
# over the splash), Down moves the menu's rows with the highlight still
# shown; closing the window ends the program with status 0.
#   attract_and_title.sh <qvk> <qvk_sample> <qvk_x11tool> <work folder>
set -eu
. "$(dirname "$0")/common.sh"
e2e_args "$@"
# The title frame is drawn at alpha 0xbe over the splash.
SPLASH=$("$SAMPLE" --colour 5)
FRAME=$("$SAMPLE" --colour 244)
BLEND=$(echo "$FRAME $SPLASH" | awk '{ for (i = 1; i <= 3; i++) printf "%d ", ($i * 190 + $(i + 3) * 65) / 255 + 0.5 }')
SPLASH_RGB=$(rgb "$SPLASH")
FRAME_RGB=$(rgb "$BLEND")
# The highlighted row's colour (colour 14 of the UI colour table).
HIGHLIGHT_RGB="rgb(165,245,165)"

walk() {
    # The attract screen: the splash panel over the whole 16:9 window (a
    # corner clear of its texts and its label).
    until_shown attract 'above $(share "$WORK/attract.png" 200x120+1000+300 "$SPLASH_RGB") 0.95' \
        "no splash panel on the attract screen"
    # The splash's label stays whole on its tab in the corner: beside the
    # tab the panel shows.
    expect attract 12x22+214+30 "$SPLASH_RGB" 0.95 "the splash's label runs past its tab"
    echo "e2e: attract screen"

    # Return: the title menu in its frame, rows inside it.
    leave_attract
    until_shown title 'above $(share "$WORK/title.png" 520x80+380+460 "$FRAME_RGB") 0.5' \
        "no title frame after Return"
    until_shown title 'above $(share "$WORK/title.png" 564x100+358+450 "$HIGHLIGHT_RGB") 0.003' \
        "no highlighted row on the title"
    echo "e2e: title menu"

    # Down: the rows slide to the next one, which is highlighted in turn.
    press Down
    convert "$WORK/title.png" -crop 564x100+358+450 +repage "$WORK/rows-before.png"
    until_shown moved rows_moved "the menu rows did not move after Down"
    echo "e2e: the menu moved"
}
rows_moved() {
    convert "$WORK/moved.png" -crop 564x100+358+450 +repage "$WORK/rows-after.png"
    d=$(compare -metric AE "$WORK/rows-before.png" "$WORK/rows-after.png" null: 2>&1 | cut -d' ' -f1)
    above "$d" 500 && above $(share "$WORK/moved.png" 564x100+358+450 "$HIGHLIGHT_RGB") 0.003
}

e2e_run walk
