#!/bin/sh
# Starts the program on the sample tree under Xvfb and wins the first story
# level with the keyboard: a new game from the attract screen ("New Game",
# "1 Player", the first difficulty, the first character, the first level);
# in the level W walks the fighter along the hall while H and K strike the
# guards in his way, until the keeper of the way out ends the level and the
# tally comes up; on the way, standing, he sees the belt's slats move and
# the guild ship's beams show before the way out; Return steps through the tally to the second level's load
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

# The belt's light slats (its colour over the texture's light rows), as a
# mask of <name>.png; the share of the frame they cover.
BELT_RGB="rgb(255,208,128)"
belt_mask() {
    convert "$WORK/$1.png" -fuzz 6% -fill white -opaque "$BELT_RGB" -fill black +opaque white "$WORK/$1-belt.png"
}
belt_share() { share "$WORK/$1.png" 1280x720+0+0 "$BELT_RGB" 6; }
# Once the belt is in view: the fighter stands still, and its slats move
# between two screenshots half a second apart (the belt scrolls); the share
# of the frame whose slats changed, against the share they cover.
BELT_SCROLLS=0
BELT_TRIES=0
belt_probe() {
    [ $BELT_SCROLLS -eq 0 ] || return 0
    above $(belt_share 1-walk) 0.02 || return 0
    sleep 0.6
    shot 1-belt-a
    sleep 0.5
    shot 1-belt-b
    belt_mask 1-belt-a
    belt_mask 1-belt-b
    moved=$(convert "$WORK/1-belt-a-belt.png" "$WORK/1-belt-b-belt.png" -compose difference -composite \
        -format "%[fx:mean]" info:)
    covered=$(belt_share 1-belt-a)
    echo "e2e: the belt's slats: $covered of the frame, $moved changed"
    if above "$moved" "$(awk "BEGIN { print $covered * 0.2 }")"; then
        echo "e2e: the belt scrolls"
        BELT_SCROLLS=1
    fi
    BELT_TRIES=$((BELT_TRIES + 1))
}
# The guild ship's beams before the way out, to the fighter's right (-x),
# live a third of the time: a white core in an orange glow, which over the
# floor saturates red and stays below the core's white. Once the way out's
# mark (green) shows ahead the fighter takes short steps, and after each a
# burst of screenshots while he stands; the share of the frame's right
# half (scaled down) in the glow.
EXIT_RGB="rgb(96,240,160)"
BEAMS_SHOWN=0
BEAM_SHOTS=0
STEP_MS=1200
beam_share() {
    convert "$WORK/$1.png" -crop 640x720+640+0 +repage -scale 25% \
        -fx "(r > 0.97 && g < 0.9 && b < 0.72 && r - b > 0.3) ? 1 : 0" -format "%[fx:mean]" info:
}
beams_probe() {
    [ $BEAMS_SHOWN -eq 0 ] || return 0
    above $(share "$WORK/1-walk.png" 1280x720+0+0 "$EXIT_RGB" 6) 0.005 || return 0
    STEP_MS=400
    for i in $(seq 1 16); do
        BEAM_SHOTS=$((BEAM_SHOTS + 1))
        shot 1-beams
        if above $(beam_share 1-beams) 0.003; then
            cp "$WORK/1-beams.png" "$WORK/1-beams-shown.png"
            echo "e2e: the volley's beams show (screenshot $BEAM_SHOTS)"
            BEAMS_SHOWN=1
            return 0
        fi
    done
}

walk() {
    until_shown attract 'above $(share "$WORK/attract.png" 200x120+1000+300 "$SPLASH_RGB") 0.95' \
        "no splash panel on the attract screen"
    leave_attract
    until_shown title "on_title title" "no title menu"
    from_level_select 1 0
    start_play 1
    until_shown 1-first 'above $(share "$WORK/1-first.png" 1280x720+0+0 "$(hall_rgb 1)" 12) 0.01' \
        "level 1 does not show its hall"
    echo "e2e: level 1 in play"

    # Along the hall to the way out, striking whatever stands in the way,
    # until the level ends and the tally's backdrop covers the view.
    # The walk is counted in presses, and a loaded machine draws fewer
    # frames in each: the bound is generous.
    won=0
    for attempt in $(seq 1 360); do
        key W $STEP_MS
        key H 150
        key K 250
        shot 1-walk
        if on_backdrop 1-walk; then
            won=1
            break
        fi
        belt_probe
        beams_probe
    done
    [ $won -eq 1 ] || fail "the first level never ended on the way along its hall"
    [ $BELT_SCROLLS -eq 1 ] || fail "the belt's slats never moved while the fighter stood ($BELT_TRIES tries)"
    [ $BEAMS_SHOWN -eq 1 ] || fail "no beam of the guild ship's volley showed ($BEAM_SHOTS screenshots)"
    echo "e2e: level 1 won: the tally"

    # Return steps through the tally's boxes; then the second level's load
    # screen and its level-start box.
    tally_to_start 2-starting "no level-start box of the second level after the tally"
    echo "e2e: the second level's start box"
    leave_start_box 2-started
    until_shown 2-first 'above $(share "$WORK/2-first.png" 1280x720+0+0 "$(hall_rgb 2)" 12) 0.01' \
        "the second level does not show its own hall"
    echo "e2e: level 2 in play"
}

e2e_run walk
