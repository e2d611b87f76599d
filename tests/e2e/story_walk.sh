#!/bin/sh
# Starts the program on the sample tree under Xvfb and wins the first story
# level with the keyboard: a new game from the attract screen ("New Game",
# "1 Player", the first difficulty, the first character, the first level);
# in the level W walks the fighter along the hall while H and K strike the
# guards in his way, until the keeper of the way out ends the level and the
# tally comes up; Return steps through the tally to the second level's load
# screen and its level-start box; Return there starts the second level in
# its own hall. Closing the window ends the program with status 0 and a log
# without an error line.
#   story_walk.sh <qvk> <qvk_sample> <qvk_x11tool> <work folder>
set -eu
. "$(dirname "$0")/common.sh"
e2e_args "$@"
. "$(dirname "$0")/play_steps.sh"
SPLASH_RGB=$(picture_rgb 5)
hall_rgb() { rgb "$("$SAMPLE" --hall "$1")"; }

# The backdrop of the tally and of the load screens (drawn a little darker
# than the picture) in a top corner, through the foreground's window.
on_backdrop() { above $(share "$WORK/$1.png" 200x100+1000+40 "$LOAD_RGB" 10) 0.9; }
# The level-start box.
start_box() { above $(share "$WORK/$1.png" 300x60+500+350 "$START_RGB") 0.9; }

walk() {
    until_shown attract 'above $(share "$WORK/attract.png" 200x120+1000+300 "$SPLASH_RGB") 0.95' \
        "no splash panel on the attract screen"
    menu Return
    until_shown title "on_title title" "no title menu"
    from_level_select 1 0
    start_play 1
    until_shown 1-first 'above $(share "$WORK/1-first.png" 1280x720+0+0 "$(hall_rgb 1)" 12) 0.01' \
        "level 1 does not show its hall"
    echo "e2e: level 1 in play"

    # Along the hall to the way out, striking whatever stands in the way,
    # until the level ends and the tally's backdrop covers the view.
    won=0
    for attempt in $(seq 1 120); do
        key W 1200
        key H 150
        key K 250
        shot 1-walk
        if on_backdrop 1-walk; then
            won=1
            break
        fi
    done
    [ $won -eq 1 ] || fail "the first level never ended on the way along its hall"
    echo "e2e: level 1 won: the tally"

    # Return steps through the tally's boxes; then the second level's load
    # screen and its level-start box.
    # A press is let go of before the next screenshots, so that none falls
    # on the box itself.
    boxed=0
    for attempt in $(seq 1 40); do
        key Return 200
        for i in $(seq 1 12); do
            shot 2-starting
            if start_box 2-starting; then
                boxed=1
                break 2
            fi
            sleep 0.25
        done
    done
    [ $boxed -eq 1 ] || fail "no level-start box of the second level after the tally"
    echo "e2e: the second level's start box"
    sleep 1
    key Return
    until_shown 2-first 'above $(share "$WORK/2-first.png" 1280x720+0+0 "$(hall_rgb 2)" 12) 0.01' \
        "the second level does not show its own hall"
    echo "e2e: level 2 in play"
}

e2e_run walk
