#!/bin/sh
# Starts the program on the sample tree under Xvfb, waits until its window
# shows the attract screen's splash panel, takes a screenshot, closes the
# window and expects exit status 0.
#   start_and_close.sh <qvk> <qvk_sample> <qvk_x11tool> <work folder>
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
# The colour of the splash panel that the attract screen shows.
SPLASH_RGB=$("$SAMPLE" --colour 5 | awk '{ printf "rgb(%d,%d,%d)", $1, $2, $3 }')

cat > "$WORK/inner.sh" <<INNER
set -u
cd "$WORK"
# The program keeps its shaders and pipelines in the run's own folder.
export XDG_CACHE_HOME="$WORK/cache"
"$WORK/bin/qvk" > "$WORK/qvk.log" 2>&1 &
pid=\$!
fail() { echo "e2e: \$1"; kill \$pid 2>/dev/null; wait \$pid 2>/dev/null; cat "$WORK/qvk.log"; exit 1; }
size=\$("$X11TOOL" wait QVK 60) || fail "no window"
echo "window \$size"
[ "\$size" = "1280x720" ] || fail "window is \$size, not the desktop's 1280x720"
# The root shows a grey weave (-retro); the attract screen covers the window
# with the splash panel (a region clear of its texts and its label).
i=0
while :; do
    import -window root "$WORK/screenshot.png" || fail "no screenshot"
    splash=\$(convert "$WORK/screenshot.png" -crop 200x120+1000+300 +repage -fuzz 3% -fill white \
        -opaque "$SPLASH_RGB" -fill black +opaque white -format "%[fx:mean]" info:)
    awk "BEGIN { exit !(\$splash > 0.95) }" && break
    i=\$((i + 1))
    [ \$i -lt 240 ] || fail "no splash panel on screen (\$splash of the region)"
    sleep 0.25
done
"$X11TOOL" close QVK || fail "cannot close the window"
i=0
while kill -0 \$pid 2>/dev/null; do
    i=\$((i + 1))
    [ \$i -lt 240 ] || fail "still running after the window was closed"
    sleep 0.25
done
wait \$pid
status=\$?
cat "$WORK/qvk.log"
[ \$status -eq 0 ] || { echo "e2e: exit status \$status"; exit 1; }
# The first run stores the size of display mode 0, the screen's own.
stored=\$(od -A n -t d4 -j 36 -N 8 "$WORK/bin/SAVEDATA0/Options" | tr -s ' ')
[ "\$stored" = " 1280 720" ] || { echo "e2e: the first run stored the size\$stored"; exit 1; }
echo "e2e: exit status 0"
INNER

xvfb-run -a -s "-screen 0 1280x720x24 -retro" sh "$WORK/inner.sh"
