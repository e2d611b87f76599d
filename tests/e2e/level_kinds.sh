#!/bin/sh
# Starts the program on the sample tree under Xvfb and enters each kind of
# level from the menus as a player does, one after the other: the streets,
# the core and the second and third bonus levels from the story's level
# select (Down steps the level up from the first), the timed training level
# from "Training" (the first character, then the second training level) and
# the arena from "VS. Mode" (one player choosing both fighters). In each a
# step and a swing change the view; Escape, "Quit" and "YES" lead back to the
# title. Closing the window ends the program with status 0 and a log
# without an error line.
#   level_kinds.sh <qvk> <qvk_sample> <qvk_x11tool> <work folder>
set -eu
. "$(dirname "$0")/common.sh"
e2e_args "$@"
. "$(dirname "$0")/play_steps.sh"
SPLASH_RGB=$(picture_rgb 5)
FIGHTER_RGB=$(figure_rgb 0)
BEAST_RGB=$(rgb "$("$SAMPLE" --beast)")
hall_rgb() { rgb "$("$SAMPLE" --hall "$1")"; }

# In the level: its hall's colour (or the figure given) covering at least
# the share given, then a step and a swing, then back to the title.
play_level() {
    start_play "$1"
    SHOWN_RGB=$2
    SHOWN_SHARE=$3
    until_shown "$1-playing" 'above $(share "$WORK/$1.png" 1280x720+0+0 "$SHOWN_RGB" 12) $SHOWN_SHARE' \
        "level $1 does not show its hall"
    echo "e2e: level $1 in play"
    step_and_swing "$1"
    pause_and_quit "$1"
    echo "e2e: level $1 left for the title"
}

walk() {
    until_shown attract 'above $(share "$WORK/attract.png" 200x120+1000+300 "$SPLASH_RGB") 0.95' \
        "no splash panel on the attract screen"
    menu Return
    until_shown title "on_title title" "no title menu"

    from_level_select 8 7
    play_level 8 "$(hall_rgb 8)" 0.01
    from_level_select 10 9
    play_level 10 "$FIGHTER_RGB" 0.0005
    # The race draws the level's grid: the beasts show.
    from_level_select 12 11
    play_level 12 "$BEAST_RGB" 0.001
    from_level_select 13 12
    play_level 13 "$(hall_rgb 13)" 0.01

    # "Training": the first character, Right to the second training level.
    menu Down
    menu Return 300 2
    menu Return
    menu Right
    # A short press: the training level loads without a load screen, and a
    # key still held when its level-start box opens would take the box too.
    key Return 150
    play_level 17 "$(hall_rgb 17)" 0.01

    # "VS. Mode", one player, who chooses his own fighter and the other.
    menu Down
    menu Down
    menu Return
    menu Return 300 2
    menu Return
    key Return 150
    play_level 25 "$(hall_rgb 25)" 0.005
}

e2e_run walk
