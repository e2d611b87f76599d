# Steps in a level shared by the level scripts, sourced after common.sh
# (and after e2e_args):
#
#   . "$(dirname "$0")/play_steps.sh"
#
# They name their screenshots after the step and a tag of the caller's (a
# condition of until_shown reads its own screenshot as "$WORK/$1.png").

# The panels: the level-start box (238) and the pause box (237); the title
# frame (244) drawn at alpha 0xbe over the splash (5).
START_RGB=$(picture_rgb 238)
PAUSE_RGB=$(picture_rgb 237)
FRAME_RGB=$(echo "$("$SAMPLE" --colour 244) $("$SAMPLE" --colour 5)" |
    awk '{ for (i = 1; i <= 3; i++) printf "%d ", ($i * 190 + $(i + 3) * 65) / 255 + 0.5 }')
FRAME_RGB=$(rgb "$FRAME_RGB")
# The highlighted row's colour (colour 14 of the UI colour table).
HIGHLIGHT_RGB="rgb(165,245,165)"

# Whether a region of <name>.png shows the highlighted row.
lit() { above $(share "$WORK/$1.png" "$2" "$HIGHLIGHT_RGB") 0.01; }
# The middle of <name>.png, where the fighter stands, as <name>-centre.png.
centre() { convert "$WORK/$1.png" -crop 320x240+480+240 +repage "$WORK/$1-centre.png"; }
# How many pixels differ between the middles of two screenshots.
changed_pixels() {
    compare -metric AE -fuzz 5% "$WORK/$1-centre.png" "$WORK/$2-centre.png" null: 2>&1 | cut -d' ' -f1
}
# Whether the title menu shows in its frame over the splash.
on_title() { above $(share "$WORK/$1.png" 520x80+380+460 "$FRAME_RGB") 0.5; }

# The selection page's backdrop (175) and the level select's, the load
# screens' and the tally's (164, drawn in 0xe1 behind the foreground's
# window).
SELECT_RGB=$(picture_rgb 175)
LOAD_RGB=$(rgb "$("$SAMPLE" --colour 164 | awk '{ for (i = 1; i <= 3; i++) printf "%d ", $i * 225 / 255 }')")

# A menu key, seen on screen, then time for the highlight or the next
# screen.
menu() {
    press "$1" "${2:-300}"
    sleep "${3:-1.2}"
}

# From the title: "New Game", "1 Player" and the first difficulty; the
# first character; Down <steps> times on the level select (its first view
# kept as <tag>-wheel.png), then Return.
from_level_select() {
    for step in "New Game" "1 Player" difficulty; do
        menu Return
    done
    until_shown "$1-select" 'above $(share "$WORK/$1.png" 200x100+40+120 "$SELECT_RGB") 0.9' \
        "no character selection page on the way to level $1"
    menu Return
    # Right of the level wheel.
    until_shown "$1-levels" 'above $(share "$WORK/$1.png" 20x250+1226+60 "$LOAD_RGB" 10) 0.9' \
        "no level select on the way to level $1"
    sleep 1
    shot "$1-wheel"
    i=0
    while [ $i -lt "$2" ]; do
        level_down "$1-down"
        i=$((i + 1))
    done
    press Return 500
}

# Down on the level select, taken once the level number shows another
# level (the first frame that sees the press draws it), then the wheel's
# turn to its rest. A press that comes while the wheel still turns, or falls
# between two slow frames, is not seen: it is pressed again, and held
# longer, once the number has stayed for six seconds.
NUMBER_AREA=110x48+883+543
WHEEL_AREA=280x660+930+40
# The number's amber digits in <name>.png as a mask, <name>-number.png (the
# wheel's bars pass behind the units digit).
number_mask() {
    convert "$WORK/$1.png" -crop $NUMBER_AREA +repage -fuzz 10% -fill white -opaque "rgb(224,176,0)" \
        -fill black +opaque white "$WORK/$1-number.png"
}
wheel_part() { convert "$WORK/$1.png" -crop $WHEEL_AREA +repage "$WORK/$1-wheel.png"; }
level_down() {
    shot "$1"
    number_mask "$1"
    for press in 1 2 3 4 5; do
        # Held longer each time: a frame may take seconds here.
        key Down $((150 + 400 * (press - 1)))
        until=$(($(date +%s) + 6))
        while [ "$(date +%s)" -le $until ]; do
            shot "$1-next"
            number_mask "$1-next"
            if above "$(e2e_changed "$1-number" "$1-next-number")" 50; then
                # The wheel has come to rest when two screenshots show it
                # alike.
                wheel_part "$1-next"
                until=$(($(date +%s) + 5))
                while [ "$(date +%s)" -le $until ]; do
                    sleep 0.2
                    shot "$1-rest"
                    wheel_part "$1-rest"
                    [ "$(e2e_changed "$1-next-wheel" "$1-rest-wheel")" != 0 ] || break
                    mv "$WORK/$1-rest-wheel.png" "$WORK/$1-next-wheel.png"
                done
                return 0
            fi
            sleep 0.2
        done
        echo "e2e: Down on the level select not seen (press $press), pressed again"
    done
    fail "the level number did not change after Down on the level select"
}

# The level-start box after a level was chosen; Return starts play, pressed
# again while the box stays.
start_play() {
    until_shown "$1-starting" 'above $(share "$WORK/$1.png" 300x60+500+350 "$START_RGB") 0.9' \
        "no level-start box after level $1 was chosen"
    leave_start_box "$1-started"
}

# The tally: the foreground frame it shares with the load screens (drawn in
# 0xe1, at the window's left edge) with its score's amber digits, which no
# load screen has.
TALLY_FRAME_RGB=$(rgb "$("$SAMPLE" --colour 165 | awk '{ for (i = 1; i <= 3; i++) printf "%d ", $i * 225 / 255 }')")
on_tally() {
    above $(share "$WORK/$1.png" 4x300+5+200 "$TALLY_FRAME_RGB") 0.9 &&
        above $(share "$WORK/$1.png" 240x50+750+550 "rgb(224,176,0)" 10) 0.04
}
# From the tally to the next level's start box, as <name>.png: Return is
# pressed only while a screenshot shows the tally, never on the load screen
# or on the box, and each press is let go of before the next screenshot
# (at most three minutes: a load takes long on a loaded machine).
tally_to_start() {
    e2e_until=$(($(date +%s) + 180))
    while :; do
        shot "$1"
        if above $(share "$WORK/$1.png" 300x60+500+350 "$START_RGB") 0.9; then
            return 0
        fi
        [ "$(date +%s)" -le $e2e_until ] || fail "$2"
        if on_tally "$1"; then
            key Return 200
            sleep 0.5
        else
            sleep 0.25
        fi
    done
}

# A step and a swing: D steps the fighter aside and L swings his sabre,
# pressed again until the middle of the view shows the change.
step_and_swing() {
    sleep 1
    shot "$1-still"
    centre "$1-still"
    moved=0
    for attempt in 1 2 3 4 5; do
        key D 300
        key L 200
        shot "$1-moved"
        centre "$1-moved"
        if above $(changed_pixels "$1-still" "$1-moved") 150; then
            moved=1
            break
        fi
        sleep 0.5
    done
    [ $moved -eq 1 ] || fail "nothing moved in level $1 after a step and a swing"
}

# Escape pauses (pressed again while no box has shown for six seconds: a
# press between two slow frames is not seen); Up turns round to "Quit",
# Return asks, Down takes "YES" and Return leaves the level for the title,
# each pressed again while the box stays as it was.
pause_and_quit() {
    paused=0
    for attempt in 1 2 3 4 5; do
        key Escape 400
        e2e_until=$(($(date +%s) + 6))
        while [ "$(date +%s)" -le $e2e_until ]; do
            shot "$1-paused"
            if above $(share "$WORK/$1-paused.png" 100x100+290+330 "$PAUSE_RGB") 0.9; then
                paused=1
                break 2
            fi
            sleep 0.3
        done
    done
    [ $paused -eq 1 ] || fail "no pause box after Escape in level $1"
    press Up
    until_shown "$1-quitrow" 'lit $1 240x36+520+378' "the Quit row was not highlighted after Up"
    press Return
    until_shown "$1-quitask" 'lit $1 200x30+540+297 && ! lit $1 240x36+520+378' \
        "no question after Quit"
    press Down
    until_shown "$1-quityes" 'lit $1 200x30+540+337' "YES was not highlighted after Down"
    press Return
    until_shown "$1-title" 'on_title $1' "no title menu after quitting level $1"
}
