#!/bin/sh
# Starts the program on the sample tree under Xvfb and plays the first story
# level from the attract screen with the keyboard: Return on the attract
# screen, "New Game", "1 Player" and the first difficulty; the character
# selection page; Return takes the first character to the level select;
# Return there plays the level's intro and shows the load screen and then
# the level-start box; Return starts play, where the chosen fighter stands
# in the level; L swings his sabre; W walks him along the hall towards the
# guard until the guard comes into view; H and K strike the guard until it
# falls; Escape shows the pause box, whose "Quit" row asks
# whether to quit, and "YES" leads back to the title; closing the window
# ends the program with status 0 and a log without an error line.
#   title_to_level.sh <qvk> <qvk_sample> <qvk_x11tool> <work folder>
set -eu
. "$(dirname "$0")/common.sh"
e2e_args "$@"
# The level-start and pause boxes, the title frame, the highlighted row and
# the view's middle come with the shared level steps.
. "$(dirname "$0")/play_steps.sh"
# The panels: the splash (5), the selection page's backdrop (175), the
# level select's and load screen's backdrop (164, seen through the
# foreground's window right of the wheel); the first character's
# figure and the guard's.
SPLASH_RGB=$(picture_rgb 5)
SELECT_RGB=$(picture_rgb 175)
LOAD_RGB=$(rgb "$("$SAMPLE" --colour 164 | awk '{ for (i = 1; i <= 3; i++) printf "%d ", $i * 225 / 255 }')")
FIGHTER_RGB=$(figure_rgb 0)
GUARD_RGB=$(figure_rgb -1)

# The middle is still when it has not changed since the last screenshot.
settled() {
    centre settled
    e2e_d=$(changed_pixels still settled)
    cp "$WORK/settled-centre.png" "$WORK/still-centre.png"
    [ "$e2e_d" -lt 100 ]
}

walk() {
    until_shown attract 'above $(share "$WORK/attract.png" 200x120+1000+300 "$SPLASH_RGB") 0.95' \
        "no splash panel on the attract screen"
    echo "e2e: attract screen"

    # Return on the attract screen, on "New Game" (no saved progress, so no
    # question), on "1 Player" and on the first difficulty: the story's
    # selection page over its backdrop (a top corner clear of the cards).
    leave_attract
    for step in "New Game" "1 Player" difficulty; do
        press Return
        sleep 1.5
    done
    until_shown select 'above $(share "$WORK/select.png" 200x100+40+120 "$SELECT_RGB") 0.9' \
        "no character selection page"
    echo "e2e: character selection"

    # Return takes the first character: the level select over its backdrop
    # (drawn a little darker than the picture).
    press Return
    until_shown levels 'above $(share "$WORK/levels.png" 20x250+1226+60 "$LOAD_RGB" 10) 0.9' \
        "no level select after the character was chosen"
    echo "e2e: level select"

    # Return on the first level: the level's intro movie, the load screen,
    # then the level-start box.
    press Return
    until_shown starting 'above $(share "$WORK/starting.png" 300x60+500+350 "$START_RGB") 0.9' \
        "no level-start box after the level was chosen"
    echo "e2e: level-start box"

    # Return starts play: the first character's figure stands in the middle.
    leave_start_box started
    until_shown playing 'above $(share "$WORK/playing.png" 320x240+480+240 "$FIGHTER_RGB" 6) 0.004' \
        "no fighter in the level"
    echo "e2e: the fighter stands in the level"
    above 0.001 $(share "$WORK/playing.png" 1280x720+0+0 "$GUARD_RGB" 6) || fail "the guard is in view at the start"

    # L swings the sabre: the fighter's pose changes in the middle of the
    # view (the HUD's pips fill meanwhile; the guard is out of view). The
    # Return that started play may have started a swing: the view is taken
    # once it has settled. A swing lasts a fraction of a second, so a press
    # whose swing was not caught by a screenshot is pressed again.
    cp "$WORK/playing.png" "$WORK/still.png"
    centre still
    until_shown settled settled "the view at the start never settled"
    swung=0
    for attempt in 1 2 3 4 5; do
        key L 200
        for i in 1 2 3; do
            shot attack
            centre attack
            if above $(changed_pixels still attack) 300; then
                swung=1
                break 2
            fi
        done
        sleep 1
    done
    [ $swung -eq 1 ] || fail "the fighter's pose did not change after L"
    echo "e2e: the fighter swung his sabre"

    # The guard waits ahead along the hall: W walks the fighter away from
    # the camera towards it until it comes into view (it wakes and comes to
    # meet him once he is near).
    until_shown walked 'above $(share "$WORK/walked.png" 1280x720+0+0 "$GUARD_RGB" 6) 0.002' \
        "the guard never came into view while the fighter walked" 'key W 300'
    echo "e2e: the fighter walked to the guard"

    # The fight: H turns him to the guard and K swings the felling blow,
    # until the guard has fallen and gone from the view.
    fell=0
    for attempt in $(seq 1 60); do
        key H 150
        key K 250
        shot fight
        if ! above $(share "$WORK/fight.png" 1280x720+0+0 "$GUARD_RGB" 6) 0.0003; then
            fell=1
            break
        fi
    done
    [ $fell -eq 1 ] || fail "the guard did not fall"
    echo "e2e: the guard fell"

    # Escape pauses: the pause box. A press that falls between two slow
    # frames is not seen, so it is pressed again while no box has shown for
    # six seconds (a press seen shows the box within a few frames).
    paused=0
    for attempt in 1 2 3 4 5; do
        key Escape 400
        e2e_until=$(($(date +%s) + 6))
        while [ "$(date +%s)" -le $e2e_until ]; do
            shot paused
            if above $(share "$WORK/paused.png" 100x100+290+330 "$PAUSE_RGB") 0.9; then
                paused=1
                break 2
            fi
            sleep 0.3
        done
    done
    [ $paused -eq 1 ] || fail "no pause box after Escape"
    echo "e2e: pause box"
    # Up from "Continue" turns round to "Quit", highlighted.
    press Up
    until_shown quitrow 'lit quitrow 240x36+520+378' \
        "the Quit row was not highlighted after Up"
    echo "e2e: the Quit row"

    # Return on "Quit": the question in the same box, "NO" highlighted;
    # Down highlights "YES".
    press Return
    until_shown quitask 'lit quitask 200x30+540+297 && ! lit quitask 240x36+520+378' \
        "no question after Quit"
    echo "e2e: asked whether to quit"
    press Down
    until_shown quityes 'lit quityes 200x30+540+337' "YES was not highlighted after Down"

    # Return on "YES" leaves the level for the title menu in its frame over
    # the splash.
    press Return
    until_shown title 'above $(share "$WORK/title.png" 520x80+380+460 "$FRAME_RGB") 0.5' \
        "no title menu after quitting the level"
    echo "e2e: back on the title"
}

e2e_run walk
