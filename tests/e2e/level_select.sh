#!/bin/sh
# Starts the program on the sample tree under Xvfb and plays every level
# the story's level select lets a new game choose, one after the other: from
# the title "New Game", "1 Player", the first difficulty and the first
# character; Down steps the level select on from the first level (locked
# levels are passed over) until it comes round to the first again. Each
# chosen level loads, shows its level-start box and then its first frame of
# play (kept as <level>-first.png); Escape, "Quit" and "YES" lead back to
# the title. None ends the program: closing the window ends it with status
# 0 and a log without an error line. Given a first and a last step, only
# those steps are played (the story's steps are 0-9, the bonus levels' and
# the way round to the first level 10-15), so that parts can run side by
# side.
#   level_select.sh <qvk> <qvk_sample> <qvk_x11tool> <work folder> [first last]
set -eu
. "$(dirname "$0")/common.sh"
e2e_args "$@"
set -- $E2E_ARGS
FIRST=${1:-0}
LAST=${2:-15}
. "$(dirname "$0")/play_steps.sh"
SPLASH_RGB=$(picture_rgb 5)

# Whether level n's hall colour covers at least 1% of a screenshot.
shows_hall() { above $(share "$WORK/$1.png" 1280x720+0+0 "$(rgb "$("$SAMPLE" --hall $2)")" 12) 0.01; }
# Of the levels given after the screenshot, the one whose hall colour
# covers the most of it (at least 1%), or none.
level_shown() {
    shot_name=$1
    shift
    best=none
    best_share=0.01
    for level in "$@"; do
        s=$(share "$WORK/$shot_name.png" 1280x720+0+0 "$(rgb "$("$SAMPLE" --hall $level)")" 12)
        if above "$s" "$best_share"; then
            best=$level
            best_share=$s
        fi
    done
    echo $best
}
# The capital's (3) and the ruins' (7) water over the pools ahead of the
# start, as their two surfaces draw it (the colour and its fuzz): at least
# 5% of the first frame's upper band.
water_rgb() { case $1 in 3) echo "rgb(88,138,158)" ;; 7) echo "rgb(82,119,100)" ;; esac; }
water_fuzz() { case $1 in 3) echo 10 ;; 7) echo 6 ;; esac; }
shows_water() { above $(share "$WORK/$1.png" 1280x160+0+0 "$(water_rgb $2)" $(water_fuzz $2)) 0.05; }
# The level counter's disc at the bottom centre (the capital's on level 3,
# the bonus level's count on 11): its middle, left of where the count is
# printed, shows the disc and no dark ink, the picture's own label kept
# small to its top edge. Waits for the disc to fade in.
counter_clear() {
    above $(convert "$WORK/$1.png" -crop 60x36+610+617 +repage -format "%[fx:mean]" info:) 0.1 &&
        ! above $(share "$WORK/$1.png" 60x36+610+617 "rgb(0,0,0)" 8) 0.005
}
FIGHTER_RGB=$(figure_rgb 0)
BEAST_RGB=$(rgb "$("$SAMPLE" --beast)")

walk() {
    until_shown attract 'above $(share "$WORK/attract.png" 200x120+1000+300 "$SPLASH_RGB") 0.95' \
        "no splash panel on the attract screen"
    leave_attract
    until_shown title "on_title title" "no title menu"

    # The story's levels are always open, in their order; after them the
    # bonus levels that are open, and then the first again.
    seen=" "
    steps=$FIRST
    while [ $steps -le $LAST ]; do
        from_level_select "step$steps" $steps
        start_play "step$steps"
        # The first frame of play, once the box has gone.
        until_shown "step$steps-first" '! above $(share "$WORK/step$steps-first.png" 300x60+500+350 "$START_RGB") 0.5' \
            "the level-start box did not close on Return after $steps steps"
        # The story's levels in their order, each with the fighter in view
        # and its own hall before it; then the open bonus
        # levels, told by their halls, or the first level again.
        if [ $steps -lt 10 ]; then
            level=$((steps + 1))
            until_shown "step$steps-play" 'above $(share "$WORK/step$steps-play.png" 1280x720+0+0 "$FIGHTER_RGB" 6) 0.0005' \
                "no fighter in level $level after $steps steps on the level select"
            if [ $level -lt 10 ]; then
                # On one frame with the fighter, from the first on: a view
                # that moves by itself (the streets' chase) may leave the
                # hall a moment after the start, sooner or later by the
                # machine's speed.
                for shot_name in "step$steps-first" "step$steps-play"; do
                    if above $(share "$WORK/$shot_name.png" 1280x720+0+0 "$FIGHTER_RGB" 6) 0.0005 &&
                        shows_hall "$shot_name" $level; then
                        break
                    fi
                    [ "$shot_name" != "step$steps-play" ] || fail "level $level does not show its own hall"
                done
                echo "e2e: level $level shows its own hall"
            fi
            case $level in
            3 | 7)
                shows_water "step$steps-play" $level || fail "level $level shows no water ahead of its start"
                echo "e2e: level $level shows its water"
                ;;
            esac
        else
            level=$(level_shown "step$steps-first" 1 11 12 13 14)
            # The race shows its riding beasts.
            if [ "$level" = none ] && above $(share "$WORK/step$steps-first.png" 1280x720+0+0 "$BEAST_RGB" 6) 0.001; then
                level=12
            fi
            [ "$level" != 1 ] || break
            [ "$level" != none ] || fail "no level in play after $steps steps on the level select"
            case "$seen" in
            *" $level "*) fail "level $level came again after $steps steps" ;;
            esac
        fi
        cp "$WORK/step$steps-first.png" "$WORK/level$level-first.png"
        case $level in
        3 | 11)
            until_shown "level$level-counter" "counter_clear level$level-counter" \
                "level $level's counter shows a label in its middle"
            echo "e2e: level $level's counter is clear of its picture's label"
            ;;
        esac
        echo "e2e: $steps steps on the level select: level $level in play"
        seen="$seen$level "
        pause_and_quit "step$steps"
        steps=$((steps + 1))
    done
    echo "e2e: the level select offered:$seen"
}

e2e_run walk
