#!/bin/sh
# Starts the program on the sample tree under Xvfb and enters each kind of
# level from the menus as a player does, one after the other: the streets,
# the core and the first three bonus levels from the story's level select
# (Down steps the level up from the first), the timed training level from
# "Training" (the first character, then the second training level) and the
# arena from "VS. Mode" (one player choosing both fighters, seen side by
# side). In each a step and a swing change the view (in the race, where the
# riders run by themselves, the boost keys lengthen player 1's speed bar);
# Escape, "Quit" and "YES" lead back to the title. A second match in the
# arena is fought until its rule names the winner and the title comes back.
# Closing the window ends the program with status 0 and a log without an
# error line. Given groups, only those are walked, each from the title and
# back to it, so that parts can run side by side: story (the streets and
# the core), bonus (the first bonus level and the race), timed (the third
# bonus level's count and the training level) and arena.
#   level_kinds.sh <qvk> <qvk_sample> <qvk_x11tool> <work folder> [group...]
set -eu
. "$(dirname "$0")/common.sh"
e2e_args "$@"
KINDS=${E2E_ARGS:-story bonus timed arena}
for group in $KINDS; do
    case $group in
    story | bonus | timed | arena) ;;
    *) echo "e2e: no level group $group"; exit 2 ;;
    esac
done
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

# The story's levels of other rules: the streets and the core.
story_kinds() {
    from_level_select 8 7
    # The chase camera looks down the middle of the street: the hall's
    # bands on the floor at both sides of the fighter.
    STREET_SHOWN='above $(share "$WORK/$1.png" 640x360+0+360 "$SHOWN_RGB" 12) 0.05 &&
        above $(share "$WORK/$1.png" 640x360+640+360 "$SHOWN_RGB" 12) 0.05'
    play_level 8 "$(hall_rgb 8)" 0.01 "$STREET_SHOWN"
    from_level_select 10 9
    play_level 10 "$FIGHTER_RGB" 0.0005
}

# The first bonus level and the race.
bonus_kinds() {
    # The first bonus level's destroyers: the swing fires their bolts.
    from_level_select 11 10
    play_level 11 "$(hall_rgb 11)" 0.01
    # The race draws the level's grid: its hall's bands and walls under the
    # beasts.
    from_level_select 12 11
    play_level 12 "$(hall_rgb 12)" 0.01 'above $(share "$WORK/$1.png" 1280x720+0+0 "$BEAST_RGB") 0.001'
}

# Whether the card of the training page's second column in <name>.png
# shows picture n (226 and the training level's number).
card_shows() { above $(share "$WORK/$1.png" 160x220+820+170 "$(picture_rgb "$2")") 0.5; }
# Whether <name>.png shows a selection page's arrows beside its first or
# its second column: the left one (picture 172) by the broad end, next to
# the column.
ARROW_RGB=$(picture_rgb 172)
arrows_first() { above $(share "$WORK/$1.png" 16x16+129+347 "$ARROW_RGB") 0.9; }
arrows_second() { above $(share "$WORK/$1.png" 16x16+782+347 "$ARROW_RGB") 0.9; }

# The third bonus level's timed count, then "Training": the first
# character, Right to the second training level, a timed score.
timed_kinds() {
    from_level_select 13 12
    play_level 13 "$(hall_rgb 13)" 0.01
    menu Down
    press Return
    until_shown 17-page 'arrows_first $1 && card_shows $1 227' "no training page after \"Training\""
    menu Return
    until_shown 17-chosen 'arrows_second $1' "the arrows did not pass to the training level after Return"
    menu Right
    until_shown 17-card 'card_shows $1 228' "no second training level after Right"
    # A short press: a key still held when the level-start box opens would
    # take the box too. Pressed again while the page stays (a press between
    # two slow frames is not seen).
    press_away Return 17-leaving 'card_shows 17-leaving 228' "the training page stayed after Return" 150
    play_level 17 "$(hall_rgb 17)" 0.01
}

# "VS. Mode", one player, who chooses his own fighter and then the other,
# as <tag>-*.png; the level-start box follows.
vs_mode() {
    menu Down
    menu Down
    menu Return
    press Return
    until_shown "$1-pair" 'arrows_first $1' "no selection page for two fighters after \"VS. Mode\""
    menu Return
    until_shown "$1-other" 'arrows_second $1' "the arrows did not pass to the second fighter after Return"
    # A short press, as for the training level; pressed again while the page
    # stays.
    press_away Return "$1-chosen" 'arrows_second '"$1"'-chosen' "the selection page stayed after Return" 150
}

# The middle of a figure's colour across <name>.png, below the scores (-1
# where the colour is not seen).
figure_x() {
    convert "$WORK/$1.png" -crop 1280x600+0+100 +repage -fuzz 3% -fill white -opaque "$2" -fill black +opaque white \
        -scale 1280x1! -depth 16 txt:- |
        awk -F'[,:() ]+' 'NR > 1 { s += $4; m += $4 * $1 } END { if (s > 0) printf "%d\n", m / s; else print -1 }'
}

# The hall seen from its side with both fighters, player 1's on the left
# and player 2's on the right; then a match.
arena_kind() {
    vs_mode 25
    ARENA_SHOWN='above $(share "$WORK/$1.png" 640x720+0+0 "$FIGHTER_RGB") 0.002 &&
        above $(share "$WORK/$1.png" 640x720+640+0 "$SECOND_RGB") 0.002'
    play_level 25 "$(hall_rgb 25)" 0.005 "$ARENA_SHOWN"
    # Once more, for a match: player 1 steps to player 2 and fells him
    # (K) until the deaths reach the allowance; the winner is named, then
    # the game is over and the title comes back.
    vs_mode 25-match
    start_play 25-match
    until_shown 25-match-playing "$ARENA_SHOWN" "the arena does not show both fighters"
    # A (towards player 2 as the side view shows it) in short presses until
    # the middles of the two figures are less than 120 pixels apart, some 45
    # frames of walking: the blow reaches him from anywhere between a few
    # frames' walk and passing him, but a loaded machine plays fewer frames
    # in a hold of fixed length.
    i=0
    while :; do
        shot 25-match-near
        red=$(figure_x 25-match-near "$FIGHTER_RGB")
        blue=$(figure_x 25-match-near "$SECOND_RGB")
        [ "$red" -lt 0 ] || [ "$blue" -lt 0 ] || [ $((blue - red)) -ge 120 ] || break
        i=$((i + 1))
        [ $i -le 40 ] || fail "player 1 did not come up to player 2 (at $red and $blue)"
        key A 100
    done
    echo "e2e: player 1 at $red, player 2 at $blue after $i presses of A"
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
    echo "e2e: the arena names its winner after $i rounds of K"
    until_shown 25-match-title "on_title 25-match-title" "no title menu after the match"
    echo "e2e: the match over, the title"
}

walk() {
    until_shown attract 'above $(share "$WORK/attract.png" 200x120+1000+300 "$SPLASH_RGB") 0.95' \
        "no splash panel on the attract screen"
    leave_attract
    until_shown title "on_title title" "no title menu"
    # Each group from the title and back to it.
    for group in $KINDS; do
        case $group in
        story) story_kinds ;;
        bonus) bonus_kinds ;;
        timed) timed_kinds ;;
        arena) arena_kind ;;
        esac
    done
}

e2e_run walk
