#!/bin/sh
# Starts the program on the sample tree under Xvfb and looks at the two
# screens that only a level's result opens, by pixel probes where their
# drawing puts each element (the window is 1280 x 720, two thirds of the
# 1920 x 1080 layout):
# - the palace (the fourth story level) from the level select: "down" (S)
#   takes the fighter back to the pick-ups by the low wall behind the
#   start, "up" (W) to the way out; the score reaches the level's first
#   rank, and the tally's first box opens: its header frame and heading
#   ("Energy Award"), its frame and the two offers, "Increase Health"
#   highlighted; Return takes it;
# - the desert, the next level: "left" (A) takes the fighter onto the
#   burning floor left of the start, where he dies; each death restarts
#   the level, and the tenth opens the game-over screen: its frame, "Game
#   Over" and the prompt to continue with its key; Return leads to the
#   title.
# On the way, the level select's wheel (its bars' stretched middles plain)
# and the level-start box (its picture's label clear of its texts).
# Closing the window ends the program with status 0 and a log without an
# error line.
#   award_and_game_over.sh <qvk> <qvk_sample> <qvk_x11tool> <work folder>
set -eu
. "$(dirname "$0")/common.sh"
e2e_args "$@"
. "$(dirname "$0")/play_steps.sh"
SPLASH_RGB=$(picture_rgb 5)
hall_rgb() { rgb "$("$SAMPLE" --hall $1)"; }
# The award box's frame (234), its header's frame (comboHeader) and the
# tally's foreground (165), all drawn in 0xe1; the heading in colour 11.
tinted_rgb() {
    rgb "$("$SAMPLE" --colour "$1" | awk -v t="$2" '{ for (i = 1; i <= 3; i++) printf "%d ", $i * t / 255 }')"
}
BOX_RGB=$(tinted_rgb 234 225)
HEADER_RGB=$(tinted_rgb 235 225)
HEADING_RGB="rgb(240,240,240)"
# The plain rows' colour 15; the level select's pieces' light grey; the
# face of a key's cap.
PLAIN_RGB="rgb(192,192,192)"
WHEEL_RGB="rgb(225,225,225)"
KEY_RGB="rgb(225,225,225)"

walk() {
    until_shown attract 'above $(share "$WORK/attract.png" 200x120+1000+300 "$SPLASH_RGB") 0.95' \
        "no splash panel on the attract screen"
    leave_attract
    until_shown title "on_title title" "no title menu"

    # The palace, three steps down the level select. On the way, the
    # wheel's bars: the middle piece, stretched, plain between its ends.
    from_level_select palace 3
    expect palace-wheel 150x30+978+496 "$WHEEL_RGB" 0.97 "the wheel bar's middle is not plain"
    echo "e2e: the level select's wheel"
    start_play palace
    until_shown palace-first 'above $(share "$WORK/palace-first.png" 1280x720+0+0 "$(hall_rgb 4)" 12) 0.01' \
        "the palace does not show its hall"
    # Back to the wall behind the start, where the pick-ups lie, until the
    # fighter stands against it (a loaded machine draws fewer frames in a
    # step, so the walk is not timed); then along the hall to the way out,
    # striking whatever stands in the way.
    walk_back palace-back
    # The tally is seen by its foreground's frame and its score, drawn from
    # its first state on: no key is pressed once it shows, so none can move
    # the award box's highlight.
    won=0
    for attempt in $(seq 1 60); do
        for step in "W 1200" "H 150" "K 250"; do
            key $step
            shot palace-walk
            if on_tally palace-walk; then
                won=1
                break 2
            fi
        done
    done
    [ $won -eq 1 ] || fail "the palace never ended on the way along its hall"
    echo "e2e: the palace won: the tally"

    # The first box, open and settled: its header's frame from (126.5, 495)
    # to (973.5, 601) and the heading at (150, 525); the box's frame from
    # x 131 shown below y 601; the offers' rows in it, the first
    # highlighted.
    until_shown award 'above $(share "$WORK/award.png" 40x80+490+410 "$BOX_RGB") 0.9' \
        "no award box on the tally"
    until_shown award award_settled "the award box never settled with its header, heading and offers"
    expect award 280x50+350+340 "$HEADER_RGB" 0.9 "no header frame over the award box"
    expect award 250x40+95+350 "$HEADING_RGB" 0.08 "no heading on the award box" 8
    expect award 40x80+490+410 "$BOX_RGB" 0.9 "no frame of the award box"
    expect award 300x35+100+408 "$HIGHLIGHT_RGB" 0.06 "the first offer is not highlighted" 8
    expect award 230x35+100+448 "$PLAIN_RGB" 0.06 "no second offer in the award box" 8
    ! above $(share "$WORK/award.png" 230x35+100+448 "$HIGHLIGHT_RGB" 8) 0.01 || fail "the second offer is highlighted"
    echo "e2e: the tally's award box: header, heading, frame and both offers"

    # Return takes the highlighted offer; the tally ends and the desert's
    # load screen and level-start box follow.
    tally_to_start desert-starting "no level-start box of the desert after the tally"
    # The box's picture keeps its label clear of the texts at its top left.
    expect desert-starting 20x16+240+162 "$START_RGB" 0.95 "the level-start box's texts cross its picture's label"
    leave_start_box desert-started
    until_shown desert-first 'above $(share "$WORK/desert-first.png" 1280x720+0+0 "$(hall_rgb 5)" 12) 0.01' \
        "the desert does not show its hall"
    echo "e2e: the desert in play"

    # Onto the burning floor until the deaths are spent: the game-over
    # screen's frame (237, from (401, 220) to (1519, 705)), "Game Over" at
    # (460, 250) and the prompt to continue at (460, 630).
    until_shown gameover 'above $(share "$WORK/gameover.png" 100x100+290+330 "$PAUSE_RGB") 0.9' \
        "no game-over screen after the deaths on the burning floor" 'key A 1500'
    until_shown gameover gameover_settled "the game-over screen never settled with its frame, texts and key"
    expect gameover 300x150+600+220 "$PAUSE_RGB" 0.95 "no frame on the game-over screen"
    expect gameover 20x16+282+162 "$PAUSE_RGB" 0.95 "the game-over texts cross their frame's label"
    ! above $(share "$WORK/gameover.png" 300x150+600+220 "$PLAIN_RGB" 8) 0.001 || fail "text inside the game-over frame's middle"
    expect gameover 200x40+300+160 "$PLAIN_RGB" 0.05 "no \"Game Over\" on the game-over screen" 8
    expect gameover 380x45+300+415 "$PLAIN_RGB" 0.04 "no prompt to continue on the game-over screen" 8
    expect gameover 30x28+405+421 "$KEY_RGB" 0.4 "no key in the prompt to continue" 5
    echo "e2e: the game-over screen: frame, \"Game Over\" and the prompt to continue"
    menu Return 300 2
    until_shown title-after "on_title title-after" "no title after the game-over screen"
    echo "e2e: the title after the game over"
}

# S held in steps until the hall left of the fighter (the low wall and the
# floor before it, which the view's follow moves) shows no change over two
# steps running.
walk_back() {
    shot "$1"
    convert "$WORK/$1.png" -crop 560x130+0+250 +repage "$WORK/$1-hall.png"
    still=0
    for attempt in $(seq 1 60); do
        key S 400
        mv "$WORK/$1-hall.png" "$WORK/$1-hall-last.png"
        shot "$1"
        convert "$WORK/$1.png" -crop 560x130+0+250 +repage "$WORK/$1-hall.png"
        if [ "$(e2e_changed "$1-hall-last" "$1-hall")" = 0 ]; then
            still=$((still + 1))
            [ $still -lt 2 ] || return 0
        else
            still=0
        fi
    done
    fail "the fighter never came to the wall behind the palace's start"
}
# Every part of the award box and of the game-over screen that is checked,
# shown at once.
award_settled() {
    above $(share "$WORK/award.png" 280x50+350+340 "$HEADER_RGB") 0.9 &&
        above $(share "$WORK/award.png" 250x40+95+350 "$HEADING_RGB" 8) 0.08 &&
        above $(share "$WORK/award.png" 300x35+100+408 "$HIGHLIGHT_RGB" 8) 0.06 &&
        above $(share "$WORK/award.png" 230x35+100+448 "$PLAIN_RGB" 8) 0.06
}
gameover_settled() {
    above $(share "$WORK/gameover.png" 300x150+600+220 "$PAUSE_RGB") 0.95 &&
        above $(share "$WORK/gameover.png" 200x40+300+160 "$PLAIN_RGB" 8) 0.05 &&
        above $(share "$WORK/gameover.png" 380x45+300+415 "$PLAIN_RGB" 8) 0.04 &&
        above $(share "$WORK/gameover.png" 30x28+405+421 "$KEY_RGB" 5) 0.4
}

e2e_run walk
