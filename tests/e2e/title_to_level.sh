#!/bin/sh
# Starts the program on the sample tree under Xvfb and plays the way into the
# first story level with the keyboard: Return on the attract screen, "New
# Game", "1 Player" and the first difficulty; the character selection page;
# Return takes the first character to the level select; Return there shows the
# load screen and then the level-start box; Return starts play, where the
# chosen fighter stands in the level; S walks him towards the guard until
# the guard comes into view; Escape shows the pause box; closing the
# window ends the program with status 0.
#   title_to_level.sh <qvk> <qvk_sample> <qvk_x11tool> <work folder>
set -eu
QVK=$1
SAMPLE=$2
X11TOOL=$3
WORK=$4

rm -rf "$WORK"
mkdir -p "$WORK/bin"
cp "$QVK" "$WORK/bin/qvk"
if [ -d "$(dirname "$QVK")/res" ]; then
    cp -r "$(dirname "$QVK")/res" "$WORK/bin/"
fi
"$SAMPLE" "$WORK/bin"
rgb() { echo "$1" | awk '{ printf "rgb(%d,%d,%d)", $1, $2, $3 }'; }
# The panels as the sample tree paints them: the splash (5), the selection
# page's backdrop (175), the level select's and load screen's backdrop (165),
# the level-start box (238) and the pause box (237); the first character's
# figure and the guard's.
SPLASH_RGB=$(rgb "$("$SAMPLE" --colour 5)")
SELECT_RGB=$(rgb "$("$SAMPLE" --colour 175)")
LOAD_RGB=$(rgb "$("$SAMPLE" --colour 165)")
START_RGB=$(rgb "$("$SAMPLE" --colour 238)")
PAUSE_RGB=$(rgb "$("$SAMPLE" --colour 237)")
FIGHTER_RGB=$(rgb "$("$SAMPLE" --figure 0)")
GUARD_RGB=$(rgb "$("$SAMPLE" --figure -1)")

cat > "$WORK/inner.sh" <<INNER
set -u
cd "$WORK"
export XDG_CACHE_HOME="$WORK/cache"
"$WORK/bin/qvk" > "$WORK/qvk.log" 2>&1 &
pid=\$!
fail() { echo "e2e: \$1"; kill \$pid 2>/dev/null; wait \$pid 2>/dev/null; cat "$WORK/qvk.log"; exit 1; }
# The share of a region's pixels within a few percent of a colour.
share() {
    convert "\$1" -crop "\$2" +repage -fuzz "\${4:-3}%" -fill white -opaque "\$3" -fill black +opaque white \
        -format "%[fx:mean]" info:
}
above() { awk "BEGIN { exit !(\$1 > \$2) }"; }
# Screenshots until the condition holds (at most a minute); a step to run
# before each screenshot may be given.
until_shown() {
    i=0
    while :; do
        [ -z "\${4:-}" ] || eval "\$4"
        import -window root "$WORK/\$1.png" || fail "no screenshot"
        if eval "\$2"; then
            return 0
        fi
        i=\$((i + 1))
        [ \$i -lt 240 ] || fail "\$3"
        sleep 0.25
    done
}
# Keys are held half a second: on a loaded machine a short press can fall
# between two frames.
key() { "$X11TOOL" key QVK "\$1" "\${2:-500}" || fail "cannot press \$1"; }
size=\$("$X11TOOL" wait QVK 60) || fail "no window"
touch "$WORK/started"
[ "\$size" = "1280x720" ] || fail "window is \$size"

until_shown attract 'above \$(share "$WORK/attract.png" 200x120+1000+300 "$SPLASH_RGB") 0.95' \
    "no splash panel on the attract screen"
echo "e2e: attract screen"

# Return on the attract screen, on "New Game" (no saved progress, so no
# question), on "1 Player" and on the first difficulty: the story's
# selection page over its backdrop (a top corner clear of the cards).
for step in attract "New Game" "1 Player" difficulty; do
    key Return
    sleep 1.5
done
until_shown select 'above \$(share "$WORK/select.png" 200x100+40+120 "$SELECT_RGB") 0.9' \
    "no character selection page"
echo "e2e: character selection"

# Return takes the first character: the level select over its backdrop
# (drawn a little darker than the picture).
sleep 1
key Return
until_shown levels 'above \$(share "$WORK/levels.png" 200x100+1000+40 "$LOAD_RGB" 10) 0.9' \
    "no level select after the character was chosen"
echo "e2e: level select"

# Return on the first level: the load screen, then the level-start box.
sleep 1
key Return
until_shown starting 'above \$(share "$WORK/starting.png" 300x60+500+350 "$START_RGB") 0.9' \
    "no level-start box after the level was chosen"
echo "e2e: level-start box"

# Return starts play: the first character's figure stands in the middle.
sleep 1
key Return
until_shown playing 'above \$(share "$WORK/playing.png" 320x240+480+240 "$FIGHTER_RGB" 6) 0.004' \
    "no fighter in the level"
echo "e2e: the fighter stands in the level"
above 0.001 \$(share "$WORK/playing.png" 1280x720+0+0 "$GUARD_RGB" 6) || fail "the guard is in view at the start"

# The guard waits 700 from the start on the camera's side: S walks the
# fighter towards it until it comes into view (it wakes and comes to meet
# him once he is near). Its figure, at its kind's size, covers a few tenths
# of a percent of the screen.
until_shown walked 'above \$(share "$WORK/walked.png" 1280x720+0+0 "$GUARD_RGB" 6) 0.002' \
    "the guard never came into view while the fighter walked" 'key S 300'
echo "e2e: the fighter walked to the guard"

# Escape pauses: the pause box. A press that falls between two slow frames
# is not seen, so it is pressed again until the box shows (a press seen
# would show the box within a few frames).
paused=0
for attempt in 1 2 3 4 5; do
    key Escape 400
    for i in 1 2 3 4 5 6 7 8 9 10; do
        import -window root "$WORK/paused.png" || fail "no screenshot"
        if above \$(share "$WORK/paused.png" 100x100+290+330 "$PAUSE_RGB") 0.9; then
            paused=1
            break 2
        fi
        sleep 0.3
    done
done
[ \$paused -eq 1 ] || fail "no pause box after Escape"
echo "e2e: pause box"

"$X11TOOL" close QVK || fail "cannot close the window"
i=0
while kill -0 \$pid 2>/dev/null; do
    i=\$((i + 1))
    [ \$i -lt 240 ] || fail "still running after the window was closed"
    sleep 0.25
done
wait \$pid
status=\$?
[ \$status -eq 0 ] || { cat "$WORK/qvk.log"; echo "e2e: exit status \$status"; exit 1; }
echo "e2e: exit status 0"
INNER

# Several test runs share the machine: when two servers take the same
# display number the window never opens, and the run starts again.
for attempt in 1 2 3; do
    rm -f "$WORK/started"
    if xvfb-run -a -s "-screen 0 1280x720x24 -retro" sh "$WORK/inner.sh"; then
        exit 0
    fi
    [ ! -f "$WORK/started" ] || exit 1
    echo "e2e: no window on display attempt $attempt"
    sleep 2
done
exit 1
