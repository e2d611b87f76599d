#!/bin/sh
# Starts the program on the sample tree under Xvfb and walks the front end
# with the keyboard: the attract screen shows the splash panel, Return brings
# the title menu in its frame (picture 244 over the splash), Down moves the
# menu's rows with the highlight still shown; closing the window ends the
# program with status 0.
#   attract_and_title.sh <qvk> <qvk_sample> <qvk_x11tool> <work folder>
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
# The panels' colours as the sample tree paints them; the title frame is
# drawn at alpha 0xbe over the splash.
SPLASH=$("$SAMPLE" --colour 5)
FRAME=$("$SAMPLE" --colour 244)
BLEND=$(echo "$FRAME $SPLASH" | awk '{ for (i = 1; i <= 3; i++) printf "%d ", ($i * 190 + $(i + 3) * 65) / 255 + 0.5 }')
rgb() { echo "$1" | awk '{ printf "rgb(%d,%d,%d)", $1, $2, $3 }'; }
SPLASH_RGB=$(rgb "$SPLASH")
FRAME_RGB=$(rgb "$BLEND")
# The highlighted row's colour (colour 14 of the UI colour table).
HIGHLIGHT_RGB="rgb(165,245,165)"

cat > "$WORK/inner.sh" <<INNER
set -u
cd "$WORK"
export XDG_CACHE_HOME="$WORK/cache"
"$WORK/bin/qvk" > "$WORK/qvk.log" 2>&1 &
pid=\$!
fail() { echo "e2e: \$1"; kill \$pid 2>/dev/null; wait \$pid 2>/dev/null; cat "$WORK/qvk.log"; exit 1; }
# The share of a region's pixels within a few percent of a colour.
share() {
    convert "\$1" -crop "\$2" +repage -fuzz 3% -fill white -opaque "\$3" -fill black +opaque white \
        -format "%[fx:mean]" info:
}
above() { awk "BEGIN { exit !(\$1 > \$2) }"; }
# Screenshots until the condition holds (at most a minute).
until_shown() {
    i=0
    while :; do
        import -window root "$WORK/\$1.png" || fail "no screenshot"
        if eval "\$2"; then
            return 0
        fi
        i=\$((i + 1))
        [ \$i -lt 240 ] || fail "\$3"
        sleep 0.25
    done
}
size=\$("$X11TOOL" wait QVK 60) || fail "no window"
[ "\$size" = "1280x720" ] || fail "window is \$size"

# The attract screen: the splash panel over the whole 16:9 window (a corner
# clear of its texts and its label).
until_shown attract 'above \$(share "$WORK/attract.png" 200x120+1000+300 "$SPLASH_RGB") 0.95' \
    "no splash panel on the attract screen"
echo "e2e: attract screen"

# Return: the title menu in its frame, rows inside it.
# Held half a second: under load a short press can fall between two frames.
"$X11TOOL" key QVK Return 500 || fail "cannot press Return"
until_shown title 'above \$(share "$WORK/title.png" 520x80+380+460 "$FRAME_RGB") 0.5' \
    "no title frame after Return"
sleep 1
import -window root "$WORK/title.png" || fail "no screenshot"
above \$(share "$WORK/title.png" 564x100+358+450 "$HIGHLIGHT_RGB") 0.003 || fail "no highlighted row on the title"
echo "e2e: title menu"

# Down: the rows slide to the next one, which is highlighted in turn.
"$X11TOOL" key QVK Down 500 || fail "cannot press Down"
sleep 1.5
convert "$WORK/title.png" -crop 564x100+358+450 +repage "$WORK/rows-before.png"
changed() {
    convert "$WORK/moved.png" -crop 564x100+358+450 +repage "$WORK/rows-after.png"
    d=\$(compare -metric AE "$WORK/rows-before.png" "$WORK/rows-after.png" null: 2>&1 | cut -d' ' -f1)
    above "\$d" 500 && above \$(share "$WORK/moved.png" 564x100+358+450 "$HIGHLIGHT_RGB") 0.003
}
until_shown moved changed "the menu rows did not move after Down"
echo "e2e: the menu moved"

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

xvfb-run -a -s "-screen 0 1280x720x24 -retro" sh "$WORK/inner.sh"
