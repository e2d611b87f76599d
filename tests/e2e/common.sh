# Shared steps of the end-to-end scripts, sourced by each of them:
#
#   . "$(dirname "$0")/common.sh"
#   e2e_args "$@"         # <qvk> <qvk_sample> <qvk_x11tool> <work folder> [the script's own...]
#   walk() { ...the steps, on the running program... }
#   e2e_run walk [after]  # after: checks once the program has ended
#
# e2e_run writes the sample tree into the work folder and runs the script
# again under an Xvfb server of its own; there it starts the program, waits for
# its window, runs the steps, closes the window and expects exit status 0
# and a log without an error line. Every step's screenshot and the program's
# log (qvk.log) stay in the work folder; a failed step names its screenshot.

e2e_args() {
    QVK=$1
    SAMPLE=$2
    X11TOOL=$3
    WORK=$4
    # The script's own arguments (words without spaces), in $E2E_ARGS.
    shift 4
    E2E_ARGS="$*"
}

rgb() { echo "$1" | awk '{ printf "rgb(%d,%d,%d)", $1, $2, $3 }'; }
# The colour of front-end picture n's panel and of character n's figure
# (any other n: the guard's), as the sample tree paints them.
picture_rgb() { rgb "$("$SAMPLE" --colour "$1")"; }
figure_rgb() { rgb "$("$SAMPLE" --figure "$1")"; }

# The last screenshot taken, named in a failure.
E2E_SHOT=
fail() {
    echo "e2e: $1"
    [ -z "$E2E_SHOT" ] || echo "e2e: last screenshot $WORK/$E2E_SHOT.png"
    echo "e2e: log $WORK/qvk.log"
    e2e_stop
    cat "$WORK/qvk.log"
    exit 1
}
# Ends the program: a terminate signal, then a kill when it is still there
# after five seconds (a terminate signal only posts a quit event).
e2e_stop() {
    [ -n "${E2E_PID:-}" ] || return 0
    kill "$E2E_PID" 2>/dev/null
    e2e_j=0
    while kill -0 "$E2E_PID" 2>/dev/null && [ $e2e_j -lt 20 ]; do
        e2e_j=$((e2e_j + 1))
        sleep 0.25
    done
    kill -9 "$E2E_PID" 2>/dev/null
    wait "$E2E_PID" 2>/dev/null
}
# Saves the screen as <name>.png in the work folder.
shot() {
    E2E_SHOT=$1
    import -window root "$WORK/$1.png" || fail "no screenshot"
}
# The share of a region's pixels within a few percent (3, or $4) of a colour.
share() {
    convert "$1" -crop "$2" +repage -fuzz "${4:-3}%" -fill white -opaque "$3" -fill black +opaque white \
        -format "%[fx:mean]" info:
}
above() { awk "BEGIN { exit !($1 > $2) }"; }
# Fails with message $5 unless region $2 of <name>.png shows colour $3 over
# more than the share $4 (within $6 percent, 3 unless given).
expect() {
    above $(share "$WORK/$1.png" "$2" "$3" "${6:-3}") "$4" || fail "$5 ($1.png, $2)"
}
# Screenshots <name>.png until the condition holds (at most a minute); a step
# to run before each screenshot may be given.
until_shown() {
    e2e_i=0
    while :; do
        [ -z "${4:-}" ] || eval "$4"
        shot "$1"
        if eval "$2"; then
            return 0
        fi
        e2e_i=$((e2e_i + 1))
        [ $e2e_i -lt 240 ] || fail "$3"
        sleep 0.25
    done
}
# Keys are held half a second: on a loaded machine a short press can fall
# between two frames.
key() { "$X11TOOL" key QVK "$1" "${2:-500}" || fail "cannot press $1"; }
# How many pixels differ between two screenshots.
e2e_changed() { compare -metric AE -fuzz 3% "$WORK/$1.png" "$WORK/$2.png" null: 2>&1 | cut -d' ' -f1; }
# Screenshots <name>.png until two come alike (at most three seconds: a
# screen that moves by itself never rests).
e2e_rest() {
    shot "$1"
    e2e_until=$(($(date +%s) + 3))
    while [ "$(date +%s)" -le $e2e_until ]; do
        sleep 0.2
        mv "$WORK/$1.png" "$WORK/$1-last.png"
        shot "$1"
        [ "$(e2e_changed "$1-last" "$1")" != 0 ] || return 0
    done
}
# A key the program answers on screen, held for ms (300): once the screen
# rests, the key, then screenshots until the screen shows a change and has
# come to rest again, so that no key comes in the middle of a slide. A press
# that falls between two slow frames, or in a screen's change, is not seen:
# it is pressed again, held longer, while the screen stays as it was for
# six seconds. (On
# a screen that moves by itself any screenshot shows a change.)
press() {
    e2e_rest press-before
    for e2e_press in 1 2 3 4; do
        key "$1" $((${2:-300} * e2e_press))
        e2e_until=$(($(date +%s) + 6))
        while [ "$(date +%s)" -le $e2e_until ]; do
            shot press-after
            if above "$(e2e_changed press-before press-after)" 20; then
                e2e_rest press-after
                return 0
            fi
            sleep 0.2
        done
        echo "e2e: $1 not seen (press $e2e_press), pressed again"
    done
    fail "the screen did not change after $1"
}
# A key on a screen that moves by itself (where a change says nothing),
# taken once screenshots <name>.png no longer meet the condition: held for
# ms (300), pressed again and held longer while they still meet it for six
# seconds; else fails with the message.
press_away() {
    for e2e_press in 1 2 3 4; do
        key "$1" $((${5:-300} * e2e_press))
        e2e_until=$(($(date +%s) + 6))
        while [ "$(date +%s)" -le $e2e_until ]; do
            shot "$2"
            eval "$3" || return 0
            sleep 0.2
        done
        echo "e2e: $1 not seen (press $e2e_press), pressed again"
    done
    fail "$4"
}
# Whether <name>.png shows the attract screen's notice lines.
on_attract() { above $(share "$WORK/$1.png" 700x100+290+595 "rgb(225,225,225)" 20) 0.02; }
# Return on the attract screen, taken once its notice lines have gone (its
# prompt blinks).
leave_attract() {
    press_away Return attract-left 'on_attract attract-left' "the attract screen stayed after Return"
}
# Return on a level-start box (START_RGB), taken once the box has gone: the
# level behind it moves by itself.
leave_start_box() {
    press_away Return "$1" 'above $(share "$WORK/'"$1"'.png" 300x60+500+350 "$START_RGB") 0.9' \
        "the level-start box stayed after Return" 500
}

# The program's log must show no failure (SDL's notice that the sound goes
# to the disk driver aside).
e2e_check_log() {
    e2e_bad=$(grep -i -E 'error|fail|critical|abort|assert' "$WORK/qvk.log" \
        | grep -v -E 'disk i/o audio driver|Writing to file \[/dev/null\]' || true)
    [ -z "$e2e_bad" ] || { echo "e2e: error lines in the log:"; echo "$e2e_bad"; cat "$WORK/qvk.log"; exit 1; }
}

# Waits at most a minute for the program to end (else fails with the
# message given); its exit status in $e2e_status.
e2e_wait_exit() {
    e2e_i=0
    while kill -0 "$E2E_PID" 2>/dev/null; do
        e2e_i=$((e2e_i + 1))
        [ $e2e_i -lt 240 ] || fail "$1"
        sleep 0.25
    done
    e2e_status=0
    wait "$E2E_PID" || e2e_status=$?
    E2E_PID=
}

e2e_inner() {
    cd "$WORK"
    # The program keeps its shaders and pipelines in the run's own folder;
    # the sound goes nowhere, on a driver that, unlike the dummy one, lets
    # the movies open a device beside the mixer's.
    XDG_CACHE_HOME="$WORK/cache" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
        "$WORK/bin/qvk" > "$WORK/qvk.log" 2>&1 &
    E2E_PID=$!
    E2E_SIZE=$("$X11TOOL" wait QVK 60) || fail "no window"
    touch "$WORK/started"
    echo "window $E2E_SIZE"
    [ "$E2E_SIZE" = "1280x720" ] || fail "window is $E2E_SIZE, not the desktop's 1280x720"
    "$1"
    "$X11TOOL" close QVK || fail "cannot close the window"
    e2e_wait_exit "still running after the window was closed"
    [ $e2e_status -eq 0 ] || { cat "$WORK/qvk.log"; echo "e2e: exit status $e2e_status"; exit 1; }
    e2e_check_log
    [ -z "${2:-}" ] || "$2"
    echo "e2e: exit status 0"
}

e2e_run() {
    if [ "${E2E_INNER:-}" = 1 ]; then
        set +e
        e2e_inner "$1" "${2:-}"
        exit 0
    fi
    e2e_serve
}

# For a script that starts and ends the program itself: the same work
# folder and server as e2e_run, with <steps> run in the work folder under
# the server (they touch $WORK/started once a window has opened).
e2e_run_own() {
    if [ "${E2E_INNER:-}" = 1 ]; then
        cd "$WORK"
        "$1"
        exit 0
    fi
    e2e_serve
}

e2e_serve() {
    rm -rf "$WORK"
    mkdir -p "$WORK/bin"
    cp "$QVK" "$WORK/bin/qvk"
    if [ -d "$(dirname "$QVK")/res" ]; then
        cp -r "$(dirname "$QVK")/res" "$WORK/bin/"
    fi
    "$SAMPLE" "$WORK/bin"
    # Many runs share the machine, so the server picks a free display number
    # itself (a number chosen before the server starts can be taken by
    # another run in between) and writes it once it takes connections.
    Xvfb -displayfd 3 -screen 0 1280x720x24 -retro -nolisten tcp \
        3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
    e2e_xvfb=$!
    trap 'kill $e2e_xvfb 2>/dev/null' EXIT
    trap 'exit 1' INT TERM
    e2e_i=0
    until grep -q '^[0-9][0-9]*$' "$WORK/display" 2>/dev/null; do
        kill -0 $e2e_xvfb 2>/dev/null || { cat "$WORK/xvfb.log"; echo "e2e: Xvfb ended"; exit 1; }
        e2e_i=$((e2e_i + 1))
        [ $e2e_i -lt 600 ] || { cat "$WORK/xvfb.log"; echo "e2e: Xvfb gave no display"; exit 1; }
        sleep 0.1
    done
    e2e_status=0
    DISPLAY=":$(cat "$WORK/display")" E2E_INNER=1 \
        sh "$0" "$QVK" "$SAMPLE" "$X11TOOL" "$WORK" $E2E_ARGS || e2e_status=$?
    kill $e2e_xvfb 2>/dev/null
    wait $e2e_xvfb 2>/dev/null
    trap - EXIT
    exit $e2e_status
}
