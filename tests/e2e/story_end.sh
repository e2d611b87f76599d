#!/bin/sh
# Starts the program on the sample tree under Xvfb and finishes the story
# from the level select, where the story's levels are always open: a new
# game ("New Game", "1 Player", the first difficulty, the first character),
# Down nine times to the last story level (the core); in it W walks the
# fighter on while H and K strike what stands in the way, until the level
# ends with the tally; Return steps through the tally, after which the
# ending movie plays and the credits crawl over the new-game-plus notice;
# Escape leaves the credits, Return the notice, and the title menu comes
# back. Closing the window ends the program with status 0 and a log without
# an error line.
#   story_end.sh <qvk> <qvk_sample> <qvk_x11tool> <work folder>
set -eu
. "$(dirname "$0")/common.sh"
e2e_args "$@"
. "$(dirname "$0")/play_steps.sh"
SPLASH_RGB=$(picture_rgb 5)

# The backdrop of the tally and of the load screens in a top corner.
on_backdrop() { above $(share "$WORK/$1.png" 200x100+1000+40 "$LOAD_RGB" 10) 0.9; }
# How many pixels differ between two whole screenshots.
changed() { compare -metric AE -fuzz 5% "$WORK/$1.png" "$WORK/$2.png" null: 2>&1 | cut -d' ' -f1; }

walk() {
    until_shown attract 'above $(share "$WORK/attract.png" 200x120+1000+300 "$SPLASH_RGB") 0.95' \
        "no splash panel on the attract screen"
    leave_attract
    until_shown title "on_title title" "no title menu"
    from_level_select 10 9
    start_play 10
    sleep 1
    shot 10-first
    echo "e2e: the last story level in play"

    # The walk is counted in presses, and a loaded machine draws fewer
    # frames in each: the bound is generous.
    won=0
    for attempt in $(seq 1 360); do
        key W 1200
        key H 150
        key K 250
        shot 10-walk
        if on_backdrop 10-walk; then
            won=1
            break
        fi
    done
    [ $won -eq 1 ] || fail "the last story level never ended"
    echo "e2e: the last story level won: the tally"

    # Return through the tally until its backdrop goes: the ending movie,
    # then the credits, which crawl up by themselves. Each Return waits for
    # the screen's answer: one more, on a slow machine, would skip the movie
    # and the credits.
    left=0
    for attempt in $(seq 1 40); do
        press Return 200
        shot after-tally
        if ! on_backdrop after-tally; then
            left=1
            break
        fi
    done
    [ $left -eq 1 ] || fail "the tally of the last story level never ended"
    crawled=0
    for attempt in $(seq 1 60); do
        shot credits
        sleep 1
        shot credits-later
        if above $(changed credits credits-later) 500 && ! on_title credits-later; then
            crawled=1
            break
        fi
    done
    [ $crawled -eq 1 ] || fail "no crawling credits after the last tally"
    echo "e2e: the credits crawl"

    # Escape leaves the credits for the notice under them, in its box (below
    # its lines, above its prompt); Return on the notice leaves it for the
    # title.
    key Escape
    until_shown notice 'above $(share "$WORK/notice.png" 300x40+600+480 "$START_RGB") 0.9' \
        "no new-game-plus notice after Escape on the credits"
    on_title notice && fail "the title came straight after the credits, without the new-game-plus notice"
    echo "e2e: the new-game-plus notice"
    press Return
    until_shown title-after 'on_title title-after' "no title menu after the credits and the notice"
    echo "e2e: back on the title"
}

e2e_run walk
