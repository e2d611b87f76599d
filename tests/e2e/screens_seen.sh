#!/bin/sh
# Starts the program on the sample tree under Xvfb and looks at screens
# whole: pixel probes where each screen's drawing puts each of its elements
# (the window is 1280 x 720, two thirds of the 1920 x 1080 layout), so that
# an element hidden behind a picture in front of it, or never drawn, fails:
# - "Options", "Audio": on "Music Volume:" Right fills the gauge;
# - "Options", "Credits": the crawl in its box, moving;
# - "New Game": the selection page shows its backdrop with the label in
#   its corner, arrows pointing left and right and the first character's
#   portrait in its card;
# - the level select: the level's picture, the wheel and both digits of the
#   level number;
# - the load screen: the level's picture and the bar filling while the
#   level loads;
# - the tally after the first level (walked to its way out): the heading,
#   the counted digits, the rank gauge, the character's score picture, the
#   bands and the score line, their labels on their upper ends.
# Closing the window ends the program with status 0 and a log without an
# error line.
#   screens_seen.sh <qvk> <qvk_sample> <qvk_x11tool> <work folder>
set -eu
. "$(dirname "$0")/common.sh"
e2e_args "$@"
. "$(dirname "$0")/play_steps.sh"
SPLASH_RGB=$(picture_rgb 5)
SELECT_RGB=$(picture_rgb 175)

# The colour of front-end picture n drawn in a tint of t (of 255) in every
# channel.
tinted_rgb() {
    rgb "$("$SAMPLE" --colour "$1" | awk -v t="$2" '{ for (i = 1; i <= 3; i++) printf "%d ", $i * t / 255 }')"
}
# The load screens' pictures are drawn in 0xe1; the sprites' colour 96 with
# the brightness 128 is 224.
LEVEL_PICTURE_RGB=$(tinted_rgb 80 225)
PORTRAIT_RGB=$(picture_rgb 201)
CREDITS_BOX_RGB=$(picture_rgb 236)
GAUGE_GROUND_RGB=$(picture_rgb 168)
SCORE_PICTURE_RGB=$(tinted_rgb 96 224)
RANK_GAUGE_RGB=$(picture_rgb 246)
SCORE_LINE_RGB=$(picture_rgb 247)
# The score line's label tab, in half its colour.
SCORE_LINE_TAB_RGB=$(rgb "$("$SAMPLE" --colour 247 | awk '{ printf "%d %d %d", $1 / 2, $2 / 2, $3 / 2 }')")
# The bands are their white line drawn in 0xff170e87 (red 0x87, green 0x0e,
# blue 0x17): the tally's dark red.
BANDS_RGB="rgb(135,14,23)"
# The sprite digits' amber ink (255, 200, 0) in 224; the level select's
# pieces' light grey; the heading's colour 11.
DIGIT_RGB="rgb(224,176,0)"
WHEEL_RGB="rgb(225,225,225)"
HEADING_RGB="rgb(240,240,240)"

differ() {
    convert "$WORK/$1.png" -crop "$3" +repage "$WORK/$1-part.png"
    convert "$WORK/$2.png" -crop "$3" +repage "$WORK/$2-part.png"
    compare -metric AE -fuzz 3% "$WORK/$1-part.png" "$WORK/$2-part.png" null: 2>&1 | cut -d' ' -f1
}

# The audio page's "Music Volume:" gauge: its ground (168) shows where the
# fill (166) ends, inside the mask (167) drawn in front.
GAUGE=290x14+566+477
audio_page() {
    menu Down
    menu Down
    menu Down
    menu Return 300 2
    shot options
    menu Down
    menu Return 300 2
    menu Down
    menu Down
    until_shown volume-before 'above $(share "$WORK/volume-before.png" $GAUGE "$GAUGE_GROUND_RGB") 0.2' \
        "the volume gauge shows no ground beyond its fill"
    echo "e2e: the audio page's gauge"
    menu Right
    until_shown volume-after '! above $(share "$WORK/volume-after.png" $GAUGE "$GAUGE_GROUND_RGB") 0.1' \
        "the volume gauge did not fill after Right" 'key Right 300'
    echo "e2e: the gauge filled after Right"
    menu Escape 300 2
}

credits() {
    menu Down
    menu Down
    menu Down
    menu Return 300 2
    until_shown credits1 'above $(share "$WORK/credits1.png" 200x100+300+500 "$CREDITS_BOX_RGB") 0.8' \
        "no credits box"
    # The crawl moves a step a frame: a loaded machine takes longer to move
    # it as far.
    until_shown credits2 'above $(differ credits1 credits2 700x400+290+120) 500' "the credits did not move"
    echo "e2e: the credits crawl"
    menu Escape 300 2
    menu Escape 300 2
    until_shown title-again "on_title title-again" "no title menu after the credits"
}

walk() {
    until_shown attract 'above $(share "$WORK/attract.png" 200x120+1000+300 "$SPLASH_RGB") 0.95' \
        "no splash panel on the attract screen"
    leave_attract
    until_shown title "on_title title" "no title menu"
    audio_page
    credits

    for step in "New Game" "1 Player" difficulty; do
        menu Return 300 1.5
    done
    until_shown select 'above $(share "$WORK/select.png" 200x100+40+120 "$SELECT_RGB") 0.9' \
        "no character selection page"
    # The backdrop's label stays in its corner above: the ground below it,
    # left of the cards, shows the backdrop alone.
    expect select 200x50+40+65 "$SELECT_RGB" 0.97 "the backdrop's label spreads over the selection page"
    # The arrows beside the card point away from it: the backdrop shows by
    # their tips, above and below.
    expect select 16x10+409+322 "$SELECT_RGB" 0.9 "the left arrow does not point left"
    expect select 16x10+856+322 "$SELECT_RGB" 0.9 "the right arrow does not point right"
    # The centre card's portrait below its bars, inside the card's frame.
    until_shown portrait 'above $(share "$WORK/portrait.png" 180x30+550+470 "$PORTRAIT_RGB") 0.8' \
        "no portrait in the selection card"
    echo "e2e: the selection page's portrait"

    press Return
    until_shown levels 'above $(share "$WORK/levels.png" 300x200+250+200 "$LEVEL_PICTURE_RGB" 5) 0.9' \
        "no level picture on the level select"
    until_shown levels levels_drawn "the level select never showed its picture, wheel and number together"
    expect levels 300x200+250+200 "$LEVEL_PICTURE_RGB" 0.9 "no level picture on the level select" 5
    expect levels 200x600+950+60 "$WHEEL_RGB" 0.2 "no level wheel on the level select"
    # The top bar's left cap, left of where the middle joins it, plain.
    expect levels 14x30+936+48 "$WHEEL_RGB" 0.97 "a number cut on the wheel's bar cap"
    expect levels 40x48+883+543 "$DIGIT_RGB" 0.05 "no tens digit of the level number" 8
    expect levels 40x48+950+543 "$DIGIT_RGB" 0.05 "no units digit of the level number" 8
    echo "e2e: the level select's picture, wheel and number"

    # The load screen: the picture, and the bar's window moving on while
    # the files load (the first screenshot with the bar against the last).
    key Return
    until_shown load-first 'above $(share "$WORK/load-first.png" 300x200+250+200 "$LEVEL_PICTURE_RGB" 5) 0.9 &&
        ! above $(share "$WORK/load-first.png" 300x60+500+350 "$START_RGB") 0.5' "no load screen"
    echo "e2e: the load screen"
    filled=0
    i=0
    while [ $i -lt 240 ]; do
        shot load-next
        if above $(share "$WORK/load-next.png" 300x60+500+350 "$START_RGB") 0.9; then
            break
        fi
        if [ $filled -eq 0 ] && above $(share "$WORK/load-next.png" 300x200+250+200 "$LEVEL_PICTURE_RGB" 5) 0.9 &&
            above $(differ load-first load-next 321x45+345+486) 200; then
            cp "$WORK/load-next.png" "$WORK/load-filled.png"
            filled=1
        fi
        i=$((i + 1))
        sleep 0.1
    done
    [ $filled -eq 1 ] || fail "the load bar did not move"
    echo "e2e: the load bar filled"
    until_shown starting 'above $(share "$WORK/starting.png" 300x60+500+350 "$START_RGB") 0.9' \
        "no level-start box after the load screen"
    leave_start_box started

    # W walks the fighter along the hall past the guards to the way out:
    # the tally, with its bands.
    until_shown tally 'above $(share "$WORK/tally.png" 400x60+100+420 "$BANDS_RGB") 0.3' \
        "no tally after the walk to the way out" 'key W 1500'
    # Once the score picture has faded in and the count has begun.
    until_shown tally tally_drawn "the tally never showed its heading, digits, gauge, picture, bands and line together"
    expect tally 160x40+560+80 "$HEADING_RGB" 0.03 "no heading on the tally" 5
    expect tally 240x48+752+549 "$DIGIT_RGB" 0.03 "no counted digits on the tally" 8
    # The gauge rises from the bottom, at least 20 units (61 pixels) high.
    expect tally 100x30+650+668 "$RANK_GAUGE_RGB" 0.8 "no rank gauge on the tally"
    expect tally 200x200+900+250 "$SCORE_PICTURE_RGB" 0.9 "no score picture on the tally" 5
    expect tally 400x60+100+420 "$BANDS_RGB" 0.3 "no bands on the tally"
    expect tally 100x200+700+200 "$SCORE_LINE_RGB" 0.02 "no score line on the tally"
    # The labels of the bands and of the score line sit on their upper
    # ends: none beside the bands' lower ends, none on the heading.
    expect tally 120x12+75+209 "$LOAD_RGB" 0.9 "a band's label beside the bands on the tally" 5
    ! above $(share "$WORK/tally.png" 40x14+640+111 "$SCORE_LINE_TAB_RGB") 0.05 ||
        fail "the score line's label on the tally's heading (tally.png, 40x14+640+111)"
    echo "e2e: the tally's heading, digits, gauge, picture and bands"
}

# Every part of the level select and of the tally that is checked, shown
# at once.
levels_drawn() {
    above $(share "$WORK/levels.png" 300x200+250+200 "$LEVEL_PICTURE_RGB" 5) 0.9 &&
        above $(share "$WORK/levels.png" 200x600+950+60 "$WHEEL_RGB") 0.2 &&
        above $(share "$WORK/levels.png" 40x48+883+543 "$DIGIT_RGB" 8) 0.05 &&
        above $(share "$WORK/levels.png" 40x48+950+543 "$DIGIT_RGB" 8) 0.05
}
tally_drawn() {
    above $(share "$WORK/tally.png" 160x40+560+80 "$HEADING_RGB" 5) 0.03 &&
        above $(share "$WORK/tally.png" 240x48+752+549 "$DIGIT_RGB" 8) 0.03 &&
        above $(share "$WORK/tally.png" 100x30+650+668 "$RANK_GAUGE_RGB") 0.8 &&
        above $(share "$WORK/tally.png" 200x200+900+250 "$SCORE_PICTURE_RGB" 5) 0.9 &&
        above $(share "$WORK/tally.png" 400x60+100+420 "$BANDS_RGB") 0.3 &&
        above $(share "$WORK/tally.png" 100x200+700+200 "$SCORE_LINE_RGB") 0.02
}

e2e_run walk
