#!/bin/sh
# Starts the program on the sample tree under Xvfb and enters each kind of
# level from the menus as a player does, one after the other: the streets,
# the core and the first three bonus levels from the story's level
# select (Down steps the level up from the first), the timed training level
# from "Training" (the first character, then the second training level) and
# the arena from "VS. Mode" (one player choosing both fighters, seen side by
# side). In each a step and a swing change the view (in the race, where the
# riders run by themselves, the boost keys lengthen player 1's speed bar);
# Escape, "Quit" and "YES" lead back to the title. A second match in the arena is fought until
# its rule names the winner and the title comes back. Closing the window
# ends the program with status 0 and a log without an error line.
#   level_kinds.sh <qvk> <qvk_sample> <qvk_x11tool> <work folder>
set -eu
. "$(dirname "$0")/common.sh"
e2e_args "$@"
. "$(dirname "$0")/play_steps.sh"
SPLASH_RGB=$(picture_rgb 5)
FIGHTER_RGB=$(figure_rgb 0)
SECOND_RGB=$(figure_rgb 1)
BEAST_RGB=$(rgb "$("$SAMPLE" --beast)")
hall_rgb() { rgb "$("$SAMPLE" --hall "$1")"; }

# In the level: its hall's colour (or the figure given) covering at least
# the share given (and a further condition on the screenshot, when given),
# then a step and a swing, then back to the title.
play_level() {
    start_play "$1"
    SHOWN_RGB=$2
    SHOWN_SHARE=$3
    SHOWN_MORE=${4:-true}
    until_shown "$1-playing" 'above $(share "$WORK/$1.png" 1280x720+0+0 "$SHOWN_RGB" 12) $SHOWN_SHARE && '"$SHOWN_MORE" \
        "level $1 does not show its hall"
    echo "e2e: level $1 in play"
    if [ "$1" = 12 ]; then
        race_boost "$1"
    else
        step_and_swing "$1"
    fi
    pause_and_quit "$1"
    echo "e2e: level $1 left for the title"
}

# The length in pixels of player 1's speed bar in <name>.png, drawn at half
# alpha at the foot of the screen: its red over green lifts any ground it
# covers, black or the hall's floor, by more than a quarter, which the
# floor's own colours do not reach.
race_bar() {
    convert "$WORK/$1.png" -crop 300x1+400+688 +repage -fx 'r - g > 0.25' -format "%[fx:round(mean * 300)]" info:
}
# The race's riders run by themselves, so nothing on screen holds still; but
# player 1's speed is his own: left alone it stays at its least, and K and
# Space in turn (each press of the other key a boost) raise it, so his bar
# grows. A press shorter than a frame is not seen and the speed falls again
# a little every 13 frames, so the presses get longer each round until one
# fits the frames.
race_boost() {
    shot "$1-still"
    still=$(race_bar "$1-still")
    above "$still" 20 || fail "no speed bar for player 1 in level $1 ($still pixels)"
    for ms in 40 80 160 320 640; do
        "$X11TOOL" keys QVK $ms $((600 / ms + 2)) K space || fail "cannot press K and Space"
        shot "$1-moved"
        moved=$(race_bar "$1-moved")
        echo "e2e: player 1's speed bar $still pixels, $moved after K and Space ${ms} ms each"
        above "$moved" $((still + 20)) && return 0
        sleep 2
        shot "$1-still"
        still=$(race_bar "$1-still")
    done
    fail "the boost keys did not speed up player 1's rider in level $1"
}

walk() {
    until_shown attract 'above $(share "$WORK/attract.png" 200x120+1000+300 "$SPLASH_RGB") 0.95' \
        "no splash panel on the attract screen"
    leave_attract
    until_shown title "on_title title" "no title menu"

    from_level_select 8 7
    # The chase camera looks down the middle of the street: the hall's
    # bands on the floor at both sides of the fighter.
    STREET_SHOWN='above $(share "$WORK/$1.png" 640x360+0+360 "$SHOWN_RGB" 12) 0.05 &&
        above $(share "$WORK/$1.png" 640x360+640+360 "$SHOWN_RGB" 12) 0.05'
    play_level 8 "$(hall_rgb 8)" 0.01 "$STREET_SHOWN"
    from_level_select 10 9
    play_level 10 "$FIGHTER_RGB" 0.0005
    # The first bonus level's destroyers: the swing fires their bolts.
    from_level_select 11 10
    play_level 11 "$(hall_rgb 11)" 0.01
    # The race draws the level's grid: its hall's bands and walls under the
    # beasts.
    from_level_select 12 11
    play_level 12 "$(hall_rgb 12)" 0.01 'above $(share "$WORK/$1.png" 1280x720+0+0 "$BEAST_RGB") 0.001'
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

    # "VS. Mode", one player, who chooses his own fighter and the other:
    # the hall seen from its side with both fighters, player 1's on the left
    # and player 2's on the right.
    vs_mode
    ARENA_SHOWN='above $(share "$WORK/$1.png" 640x720+0+0 "$FIGHTER_RGB") 0.002 &&
        above $(share "$WORK/$1.png" 640x720+640+0 "$SECOND_RGB") 0.002'
    play_level 25 "$(hall_rgb 25)" 0.005 "$ARENA_SHOWN"
    # Once more, for a match: player 1 steps to player 2 and fells him
    # (K) until the deaths reach the allowance; the winner is named, then
    # the game is over and the title comes back.
    vs_mode
    start_play 25-match
    until_shown 25-match-playing "$ARENA_SHOWN" "the arena does not show both fighters"
    key A 800
    won=0
    i=0
    # The winner's name is white over the floor from (512, 232), fading
    # out over four seconds.
    while [ $i -lt 300 ] && [ $won -eq 0 ]; do
        key K 100
        sleep 0.1
        key K 100
        sleep 0.1
        shot 25-match-fight
        if above $(share "$WORK/25-match-fight.png" 340x44+510+230 "rgb(255,255,255)" 20) 0.05; then
            cp "$WORK/25-match-fight.png" "$WORK/25-winner.png"
            won=1
        fi
        i=$((i + 1))
    done
    [ $won -eq 1 ] || fail "no winner named in the arena"
    echo "e2e: the arena names its winner"
    until_shown 25-match-title "on_title 25-match-title" "no title menu after the match"
    echo "e2e: the match over, the title"
}

vs_mode() {
    menu Down
    menu Down
    menu Return
    menu Return 300 2
    menu Return
    key Return 150
}

e2e_run walk
