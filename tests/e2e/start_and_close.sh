#!/bin/sh
# Starts the program on the sample tree under Xvfb, waits until its window
# shows the attract screen's splash panel, closes the window and expects
# exit status 0; the first run stores the screen's own size.
#   start_and_close.sh <qvk> <qvk_sample> <qvk_x11tool> <work folder>
set -eu
. "$(dirname "$0")/common.sh"
e2e_args "$@"
# The colour of the splash panel that the attract screen shows.
SPLASH_RGB=$(picture_rgb 5)

walk() {
    # The root shows a grey weave (-retro); the attract screen covers the
    # window with the splash panel (a region clear of its texts and label).
    until_shown screenshot 'above $(share "$WORK/screenshot.png" 200x120+1000+300 "$SPLASH_RGB") 0.95' \
        "no splash panel on screen"
}

# The first run stores the size of display mode 0, the screen's own.
stored_size() {
    stored=$(od -A n -t d4 -j 36 -N 8 "$WORK/bin/SAVEDATA0/Options" | tr -s ' ')
    [ "$stored" = " 1280 720" ] || { echo "e2e: the first run stored the size$stored"; exit 1; }
}

e2e_run walk stored_size
