#!/bin/sh
# The real program on damaged data: each stop names its cause on standard
# error and leaves the saved options and progress as they were.
#  1. Without the shader folder, start-up fails with a non-zero status: the
#     error box's text and a line naming the missing shader file.
#  2. With combo files of more entries than the table holds, the way from the
#     title into the first level ends at the level start with exit status 1
#     and a line naming the combo file; the files are as the menus left them.
#  3. Without the first character's fighter model, the level starts without
#     a player and a line names the model; the level plays on, the window
#     closes with status 0 and the files are as the menus left them.
#   bad_data.sh <qvk> <qvk_sample> <qvk_x11tool> <work folder>
set -eu
. "$(dirname "$0")/common.sh"
e2e_args "$@"
SPLASH_RGB=$(picture_rgb 5)
SELECT_RGB=$(picture_rgb 175)
LOAD_RGB=$(rgb "$("$SAMPLE" --colour 164 | awk '{ for (i = 1; i <= 3; i++) printf "%d ", $i * 225 / 255 }')")
START_RGB=$(picture_rgb 238)

# A listing of the save folder with each file's checksum.
saves() { (cd "$WORK/bin" && find SAVEDATA0 -type f | sort | xargs -r md5sum); }

start() {
    XDG_CACHE_HOME="$WORK/cache" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
        "$WORK/bin/qvk" > "$WORK/qvk.log" 2>&1 &
    E2E_PID=$!
}

inner() {
    # A first run writes the options; the title shows.
    start
    "$X11TOOL" wait QVK 60 > /dev/null || fail "no window"
    touch "$WORK/started"
    until_shown first 'above $(share "$WORK/first.png" 200x120+1000+300 "$SPLASH_RGB") 0.95' \
        "no splash panel on screen"
    "$X11TOOL" close QVK || fail "cannot close the window"
    e2e_wait_exit "still running"
    [ "$e2e_status" = 0 ] || fail "the first run ended with status $e2e_status"
    before=$(saves)
    [ -n "$before" ] || fail "the first run wrote no options"

    # 1. No shader folder. The error box has no display to open on here, so
    # its text goes to standard error beside the line naming the file.
    mv "$WORK/bin/res/shaders" "$WORK/shaders.kept"
    XDG_CACHE_HOME="$WORK/cache" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
        "$WORK/bin/qvk" > "$WORK/qvk.log" 2>&1 &
    E2E_PID=$!
    e2e_wait_exit "still running"
    mv "$WORK/shaders.kept" "$WORK/bin/res/shaders"
    [ "$e2e_status" != 0 ] || fail "the failed start ended with status 0"
    grep -q -E "^shader .*res/shaders/[A-Za-z]+\.hlsl: cannot be read$" "$WORK/qvk.log" ||
        fail "no line names the missing shader file"
    grep -q "Generic application error" "$WORK/qvk.log" || fail "no error box text"
    [ "$(saves)" = "$before" ] || fail "the save folder changed without shaders"
    echo "e2e: without shaders the missing file is named"

    # 2. Every character's combo file one entry too long (49 x 60 bytes).
    for f in "$WORK"/bin/res/combo/*.cmb; do
        head -c 2940 /dev/zero > "$f"
    done
    start
    "$X11TOOL" wait QVK 60 > /dev/null || fail "no window"
    until_shown attract 'above $(share "$WORK/attract.png" 200x120+1000+300 "$SPLASH_RGB") 0.95' \
        "no splash panel on the attract screen"
    # Return on the attract screen, "New Game", "1 Player" and the first
    # difficulty, then on the first character and the first level.
    leave_attract
    for step in "New Game" "1 Player" difficulty; do
        press Return
        sleep 1.5
    done
    until_shown select 'above $(share "$WORK/select.png" 200x100+40+120 "$SELECT_RGB") 0.9' \
        "no character selection page"
    press Return
    until_shown levels 'above $(share "$WORK/levels.png" 20x250+1226+60 "$LOAD_RGB" 10) 0.9' \
        "no level select after the character was chosen"
    # The menus have stored the new game's progress by now.
    before=$(saves)
    press Return
    e2e_wait_exit "still running"
    [ "$e2e_status" = 1 ] || fail "the level start with bad combo files ended with status $e2e_status, not 1"
    grep -q -E "^qvk: fatal: combo file .*res/combo/[a-z0-9_]+\.cmb: 49 entries, more than the 48 the table holds$" \
        "$WORK/qvk.log" || fail "no line names the combo file"
    [ "$(saves)" = "$before" ] || fail "the save folder changed at the fatal stop"
    echo "e2e: a combo file that overflows its table is named at the level start"

    # 3. The first character's fighter model gone (the tree written again
    # first, for whole combo files): the level starts without a player, a
    # line names the model, and the level plays on until the window closes.
    "$SAMPLE" "$WORK/bin" > /dev/null
    rm "$WORK/bin/res/model/model_000.bmd"
    start
    "$X11TOOL" wait QVK 60 > /dev/null || fail "no window"
    until_shown nomodel-attract 'above $(share "$WORK/nomodel-attract.png" 200x120+1000+300 "$SPLASH_RGB") 0.95' \
        "no splash panel on the attract screen"
    leave_attract
    for step in "New Game" "1 Player" difficulty; do
        press Return
        sleep 1.5
    done
    until_shown nomodel-select 'above $(share "$WORK/nomodel-select.png" 200x100+40+120 "$SELECT_RGB") 0.9' \
        "no character selection page"
    press Return
    until_shown nomodel-levels 'above $(share "$WORK/nomodel-levels.png" 20x250+1226+60 "$LOAD_RGB" 10) 0.9' \
        "no level select after the character was chosen"
    before=$(saves)
    press Return
    e2e_i=0
    until grep -q -E "^qvk: level [0-9]+ starts without a player to control: .*res/model/model_000\.bmd is missing$" \
        "$WORK/qvk.log"; do
        kill -0 "$E2E_PID" 2>/dev/null || fail "the level start without a fighter model ended the program"
        e2e_i=$((e2e_i + 1))
        [ $e2e_i -lt 240 ] || fail "no line names the missing fighter model"
        sleep 0.25
    done
    # The level-start box, then play: the level without a fighter.
    until_shown nomodel-starting \
        'above $(share "$WORK/nomodel-starting.png" 300x60+500+350 "$START_RGB") 0.9' \
        "no level-start box in the level without a fighter"
    leave_start_box nomodel-started
    shot nomodel-level
    "$X11TOOL" close QVK || fail "cannot close the window"
    e2e_wait_exit "still running after the window was closed"
    [ "$e2e_status" = 0 ] || fail "the level without a fighter ended with status $e2e_status"
    [ "$(saves)" = "$before" ] || fail "the save folder changed in the level without a fighter"
    echo "e2e: a level without its fighter model names the model"
}

e2e_run_own inner
