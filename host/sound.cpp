/*
 * Plays effects, owner-bound loops and music through SDL_mixer. sound_Init opens the mixer and
 * loads the resident bank; other banks are loaded into numbered rows from the tables here. A play
 * request looks up a file name in a row, works out panning and distance from the listener, and
 * starts a channel. Loops also take a reserved channel and a record, which sound_UpdateLoops must
 * visit regularly to follow the moving source and to free finished ones. Reopening the device
 * drops the music and may reload every chunk, and while no mixer is open the play calls refuse.
 */
#include "host/sound.h"

#include "actor.h"
#include "body.h"
#include "filesys.h"
#include "game.h"
#include "host/save.h"
#include "win32/IO.h"

#include <SDL.h>
#include <soundtouch/SoundTouch.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A sound's position in its list is its index in a loaded bank, and BankSound::name points
// straight at these strings. When a list changes, its count in SoundBankTable must change with it.
// This list holds two of the looping names, fan_big and pistloop.
const char* const kList0[] = {
    "resident/xkshscrl.wav",
    "resident/xkshsel.wav",
    "resident/xsecret.wav",
    "resident/xpointbp.wav",
    "resident/xlvselct.wav",
    "resident/xopt_sel.wav",
    "resident/xlvbrows.wav",
    "resident/xlocklvl.wav",
    "resident/xsavload.wav",
    "resident/xtimerbp.wav",
    "resident/xposion.wav",
    "resident/xlockon.wav",
    "resident/good.wav",
    "resident/explosm.wav",
    "resident/explomed.wav",
    "resident/walbreak.wav",
    "resident/trap.wav",
    "resident/sabrhit1.wav",
    "resident/sabrhit7.wav",
    "resident/lgspark.wav",
    "resident/keshhit.wav",
    "resident/tink.wav",
    "resident/splash.wav",
    "resident/rico1.wav",
    "resident/ricoext.wav",
    "resident/glasbrk1.wav",
    "resident/break1.wav",
    "resident/break2.wav",
    "resident/brk_pole.wav",
    "resident/beam_on.wav",
    "resident/lasrgate.wav",
    "resident/step1.wav",
    "resident/teleprt2.wav",
    "resident/lshum.wav",
    "resident/fan_big.wav",
    "resident/pistloop.wav",
    "resident/sabrhit4.wav",
    "resident/sabrhit5.wav",
    "resident/xsaberup.wav",
    "resident/pushkesh.wav",
    "resident/trflsphr.wav",
    "resident/stmfrcht.wav",
    "resident/forcefld1.wav",
};
// tanksty1 is a looping name and also stands in kList2, kList11 and kList32. From whichever of
// these banks it is played, it needs an actor as its owner.
const char* const kList1[] = {
    "marsh/tanksty1.wav",
    "marsh/marh01.wav",
    "marsh/marh02.wav",
    "marsh/marh03.wav",
    "marsh/marh04.wav",
    "marsh/marh05.wav",
    "marsh/marh06.wav",
    "marsh/marh07.wav",
    "marsh/marh08.wav",
    "marsh/marh09.wav",
    "marsh/marh10.wav",
    "marsh/marh11.wav",
    "marsh/marh12.wav",
    "marsh/marh13.wav",
    "marsh/marh14.wav",
    "marsh/marh15.wav",
    "marsh/marh16.wav",
    "marsh/marh17.wav",
    "marsh/marh18.wav",
    "marsh/marh19.wav",
    "marsh/marh20.wav",
    "marsh/marh21.wav",
    "marsh/marh22.wav",
    "marsh/marh23.wav",
    "marsh/marh24.wav",
    "marsh/marh25.wav",
    "marsh/marh26.wav",
    "marsh/marh27.wav",
    "marsh/marh28.wav",
    "marsh/marh29.wav",
    "marsh/marh30.wav",
    "marsh/marh31.wav",
    "marsh/marh32.wav",
    "marsh/marh33.wav",
    "marsh/marh34.wav",
    "marsh/marh35.wav",
    "marsh/marh36.wav",
    "marsh/marh37.wav",
    "marsh/marh38.wav",
};
// The vexa names start with 'v', which sound_PlayNamed plays without a position and at a fixed
// left and right level of 128. The tank and rifle sounds in the same list are placed normally.
const char* const kList2[] = {
    "vexa/vexa01.wav",
    "vexa/vexa02.wav",
    "vexa/vexa03.wav",
    "vexa/vexa04.wav",
    "vexa/vexa05.wav",
    "vexa/vexa06.wav",
    "vexa/vexa07.wav",
    "vexa/vexa08.wav",
    "vexa/vexa09.wav",
    "vexa/vexa10.wav",
    "vexa/vexa11.wav",
    "vexa/vexa12.wav",
    "vexa/vexa13.wav",
    "vexa/vexa14.wav",
    "vexa/vexa15.wav",
    "vexa/vexa16.wav",
    "vexa/vexa17.wav",
    "vexa/vexa18.wav",
    "vexa/vexa19.wav",
    "vexa/vexa20.wav",
    "vexa/vexa21.wav",
    "vexa/vexa22.wav",
    "vexa/vexa23.wav",
    "vexa/vexa24.wav",
    "vexa/vexa25.wav",
    "vexa/vexa26.wav",
    "vexa/vexa27.wav",
    "vexa/vexa28.wav",
    "vexa/vexa29.wav",
    "vexa/vexa30.wav",
    "vexa/vexa31.wav",
    "vexa/vexa32.wav",
    "vexa/vexa33.wav",
    "vexa/vexa34.wav",
    "vexa/vexa35.wav",
    "vexa/tankstrt.wav",
    "vexa/tankstop.wav",
    "vexa/td_rotat.wav",
    "vexa/tanksty1.wav",
    "vexa/tankfire.wav",
    "vexa/tanklasr.wav",
    "vexa/riflfire.wav",
    "vexa/plasma.wav",
};
// zyphstdy is a looping name that starts with 'z', so it begins at the unplaced level; once it has
// a record with a position, sound_UpdateLoops places it.
const char* const kList3[] = {
    "dunm/zyphstdy.wav",
    "dunm/dunm01.wav",
    "dunm/dunm02.wav",
    "dunm/dunm03.wav",
    "dunm/dunm04.wav",
    "dunm/dunm05.wav",
    "dunm/dunm06.wav",
    "dunm/dunm07.wav",
    "dunm/dunm08.wav",
    "dunm/dunm09.wav",
    "dunm/dunm10.wav",
    "dunm/dunm11.wav",
    "dunm/dunm12.wav",
    "dunm/dunm13.wav",
    "dunm/dunm14.wav",
    "dunm/dunm15.wav",
    "dunm/dunm16.wav",
    "dunm/dunm17.wav",
    "dunm/dunm18.wav",
    "dunm/dunm19.wav",
    "dunm/dunm20.wav",
    "dunm/dunm21.wav",
    "dunm/dunm22.wav",
    "dunm/dunm23.wav",
    "dunm/dunm24.wav",
    "dunm/dunm25.wav",
    "dunm/dunm26.wav",
    "dunm/dunm27.wav",
    "dunm/dunm28.wav",
    "dunm/dunm29.wav",
    "dunm/dunm30.wav",
    "dunm/dunm31.wav",
    "dunm/dunm32.wav",
    "dunm/dunm33.wav",
    "dunm/dunm34.wav",
    "dunm/dunm35.wav",
    "dunm/dunm36.wav",
    "dunm/dunm37.wav",
    "dunm/dunm38.wav",
    "dunm/ruskrifl.wav",
};
const char* const kList4[] = {
    "streets/strs01.wav",
    "streets/strs02.wav",
    "streets/strs03.wav",
    "streets/strs04.wav",
    "streets/strs05.wav",
    "streets/strs06.wav",
    "streets/strs07.wav",
    "streets/strs08.wav",
    "streets/strs09.wav",
    "streets/strs10.wav",
    "streets/strs11.wav",
    "streets/strs12.wav",
    "streets/strs13.wav",
    "streets/strs14.wav",
    "streets/strs15.wav",
    "streets/strs16.wav",
    "streets/strs17.wav",
    "streets/strs18.wav",
    "streets/strs19.wav",
    "streets/strs20.wav",
    "streets/strs21.wav",
    "streets/strs22.wav",
    "streets/strs23.wav",
    "streets/strs24.wav",
    "streets/strs25.wav",
    "streets/strs26.wav",
    "streets/strs27.wav",
    "streets/strs28.wav",
    "streets/strs29.wav",
    "streets/strs30.wav",
    "streets/strs31.wav",
    "streets/zyphstdy.wav",
    "streets/zyphfire.wav",
};
const char* const kList5[] = {
    "ruins/ruis01.wav",
    "ruins/ruis02.wav",
    "ruins/ruis03.wav",
    "ruins/ruis04.wav",
    "ruins/ruis05.wav",
    "ruins/ruis06.wav",
    "ruins/ruis07.wav",
    "ruins/ruis08.wav",
    "ruins/ruis09.wav",
    "ruins/ruis10.wav",
    "ruins/ruis11.wav",
    "ruins/ruis12.wav",
    "ruins/ruis13.wav",
    "ruins/ruis14.wav",
    "ruins/ruis15.wav",
    "ruins/ruis16.wav",
    "ruins/ruis17.wav",
    "ruins/ruis18.wav",
    "ruins/ruis19.wav",
    "ruins/ruis20.wav",
    "ruins/elyrlasr.wav",
    "ruins/dstfire1.wav",
};
const char* const kList6[] = {
    "palace/pale01.wav",
    "palace/pale02.wav",
    "palace/pale03.wav",
    "palace/pale04.wav",
    "palace/pale05.wav",
    "palace/pale06.wav",
    "palace/pale07.wav",
    "palace/pale08.wav",
    "palace/pale09.wav",
    "palace/pale10.wav",
    "palace/pale11.wav",
    "palace/pale12.wav",
    "palace/pale13.wav",
    "palace/pale14.wav",
    "palace/pale15.wav",
    "palace/pale16.wav",
    "palace/pale17.wav",
    "palace/pale18.wav",
    "palace/pale19.wav",
    "palace/pale20.wav",
    "palace/pale21.wav",
    "palace/pale22.wav",
    "palace/pale23.wav",
    "palace/pale24.wav",
    "palace/pale25.wav",
    "palace/pale26.wav",
    "palace/pale27.wav",
    "palace/pale28.wav",
    "palace/pale29.wav",
    "palace/pale30.wav",
    "palace/pale31.wav",
    "palace/pale32.wav",
    "palace/pale33.wav",
    "palace/pale34.wav",
    "palace/pale35.wav",
    "palace/pale36.wav",
    "palace/pozzlasr.wav",
};
const char* const kList7[] = {
    "mini4/min401.wav",
    "mini4/min402.wav",
    "mini4/min403.wav",
    "mini4/min404.wav",
    "mini4/min405.wav",
    "mini4/min406.wav",
    "mini4/min407.wav",
    "mini4/min408.wav",
    "mini4/min409.wav",
    "mini4/min410.wav",
    "mini4/min411.wav",
    "mini4/min412.wav",
    "mini4/min413.wav",
    "mini4/min414.wav",
    "mini4/min415.wav",
    "mini4/min416.wav",
    "mini4/min417.wav",
    "mini4/min418.wav",
    "mini4/min419.wav",
    "mini4/min420.wav",
    "mini4/min421.wav",
    "mini4/min422.wav",
    "mini4/min423.wav",
    "mini4/min424.wav",
    "mini4/min425.wav",
    "mini4/min426.wav",
    "mini4/min427.wav",
    "mini4/min428.wav",
    "mini4/min429.wav",
    "mini4/min430.wav",
    "mini4/min431.wav",
    "mini4/min432.wav",
    "mini4/min433.wav",
    "mini4/min434.wav",
    "mini4/min435.wav",
    "mini4/min436.wav",
    "mini4/min437.wav",
    "mini4/min438.wav",
    "mini4/min439.wav",
    "mini4/min440.wav",
    "mini4/min441.wav",
    "mini4/min442.wav",
    "mini4/min443.wav",
    "mini4/min444.wav",
    "mini4/min445.wav",
    "mini4/min446.wav",
    "mini4/min447.wav",
    "mini4/min448.wav",
    "mini4/min449.wav",
    "mini4/min450.wav",
    "mini4/min451.wav",
    "mini4/min452.wav",
    "mini4/min453.wav",
    "mini4/min454.wav",
    "mini4/min455.wav",
    "mini4/min456.wav",
    "mini4/min457.wav",
    "mini4/min458.wav",
};
const char* const kList8[] = {
    "mini3/min301.wav",
    "mini3/min302.wav",
    "mini3/min303.wav",
    "mini3/min304.wav",
    "mini3/min305.wav",
    "mini3/min306.wav",
    "mini3/min307.wav",
    "mini3/min308.wav",
    "mini3/min309.wav",
};
const char* const kList9[] = {
    "mini2/min201.wav",
    "mini2/min202.wav",
    "mini2/min203.wav",
    "mini2/min204.wav",
    "mini2/min205.wav",
    "mini2/min206.wav",
    "mini2/min207.wav",
    "mini2/min208.wav",
    "mini2/min209.wav",
    "mini2/min210.wav",
    "mini2/min211.wav",
    "mini2/min212.wav",
    "mini2/min213.wav",
    "mini2/min214.wav",
    "mini2/min215.wav",
    "mini2/min216.wav",
    "mini2/min217.wav",
    "mini2/min218.wav",
    "mini2/min219.wav",
    "mini2/min220.wav",
    "mini2/min221.wav",
    "mini2/min222.wav",
    "mini2/min223.wav",
    "mini2/min224.wav",
    "mini2/min225.wav",
    "mini2/min226.wav",
    "mini2/min227.wav",
    "mini2/min228.wav",
    "mini2/min229.wav",
    "mini2/min230.wav",
    "mini2/min231.wav",
    "mini2/min232.wav",
};
const char* const kList10[] = {
    "mini1/min101.wav",
    "mini1/min102.wav",
    "mini1/min103.wav",
    "mini1/min104.wav",
    "mini1/min105.wav",
    "mini1/min106.wav",
    "mini1/min107.wav",
    "mini1/min108.wav",
    "mini1/min109.wav",
    "mini1/min110.wav",
    "mini1/min111.wav",
    "mini1/min112.wav",
    "mini1/min113.wav",
    "mini1/min114.wav",
    "mini1/min115.wav",
};
// Holds three of the looping names: elev1lp, taxiloop and tanksty1.
const char* const kList11[] = {
    "hangar/elev1lp.wav",
    "hangar/taxiloop.wav",
    "hangar/hanr01.wav",
    "hangar/hanr02.wav",
    "hangar/hanr03.wav",
    "hangar/hanr04.wav",
    "hangar/hanr05.wav",
    "hangar/hanr06.wav",
    "hangar/hanr07.wav",
    "hangar/hanr08.wav",
    "hangar/hanr09.wav",
    "hangar/hanr10.wav",
    "hangar/hanr11.wav",
    "hangar/hanr12.wav",
    "hangar/hanr13.wav",
    "hangar/hanr14.wav",
    "hangar/hanr15.wav",
    "hangar/hanr16.wav",
    "hangar/hanr17.wav",
    "hangar/hanr18.wav",
    "hangar/hanr19.wav",
    "hangar/hanr20.wav",
    "hangar/hanr21.wav",
    "hangar/hanr22.wav",
    "hangar/hanr23.wav",
    "hangar/tankstrt.wav",
    "hangar/tankstop.wav",
    "hangar/td_rotat.wav",
    "hangar/tanksty1.wav",
    "hangar/tankfire.wav",
    "hangar/tanklasr.wav",
    "hangar/dfpsby1.wav",
    "hangar/dfrblstr.wav",
    "hangar/probfire.wav",
};
const char* const kList12[] = {
    "feyl/feyl01.wav",
    "feyl/feyl02.wav",
    "feyl/feyl03.wav",
    "feyl/feyl04.wav",
    "feyl/feyl05.wav",
    "feyl/feyl06.wav",
    "feyl/feyl07.wav",
    "feyl/feyl08.wav",
    "feyl/feyl09.wav",
    "feyl/feyl10.wav",
    "feyl/feyl11.wav",
    "feyl/feyl12.wav",
    "feyl/feyl13.wav",
    "feyl/feyl14.wav",
    "feyl/feyl15.wav",
    "feyl/feyl16.wav",
    "feyl/feyl17.wav",
    "feyl/feyl18.wav",
    "feyl/feyl19.wav",
    "feyl/feyl20.wav",
    "feyl/feyl21.wav",
    "feyl/feyl22.wav",
    "feyl/feyl23.wav",
    "feyl/feyl24.wav",
    "feyl/feyl25.wav",
    "feyl/feyl26.wav",
    "feyl/feyl27.wav",
    "feyl/feyl28.wav",
    "feyl/feyl29.wav",
    "feyl/feyl30.wav",
    "feyl/feyl31.wav",
    "feyl/feyl32.wav",
    "feyl/feyl33.wav",
    "feyl/feyl34.wav",
    "feyl/feyl35.wav",
    "feyl/feyl36.wav",
    "feyl/feyl37.wav",
    "feyl/smspark.wav",
    "feyl/barnlasr.wav",
    "feyl/pulsgrnd.wav",
};
const char* const kList13[] = {
    "council/coul01.wav",
    "council/coul02.wav",
    "council/coul03.wav",
    "council/coul04.wav",
    "council/coul05.wav",
    "council/coul06.wav",
    "council/coul07.wav",
    "council/coul08.wav",
    "council/coul09.wav",
    "council/coul10.wav",
    "council/coul11.wav",
    "council/coul12.wav",
    "council/coul13.wav",
    "council/coul14.wav",
    "council/coul15.wav",
    "council/coul16.wav",
    "council/coul17.wav",
    "council/coul18.wav",
};
// The zen names start with 'z' and so ignore any position given to them; thuglasr, last in the
// list, is placed normally.
const char* const kList14[] = {
    "zenth1/zen101.wav",
    "zenth1/zen102.wav",
    "zenth1/zen103.wav",
    "zenth1/zen104.wav",
    "zenth1/zen105.wav",
    "zenth1/zen106.wav",
    "zenth1/zen107.wav",
    "zenth1/zen108.wav",
    "zenth1/zen109.wav",
    "zenth1/zen110.wav",
    "zenth1/zen111.wav",
    "zenth1/zen112.wav",
    "zenth1/zen113.wav",
    "zenth1/zen114.wav",
    "zenth1/zen115.wav",
    "zenth1/zen116.wav",
    "zenth1/zen117.wav",
    "zenth1/zen118.wav",
    "zenth1/zen119.wav",
    "zenth1/zen120.wav",
    "zenth1/zen121.wav",
    "zenth1/zen122.wav",
    "zenth1/zen123.wav",
    "zenth1/zen124.wav",
    "zenth1/zen125.wav",
    "zenth1/zen126.wav",
    "zenth1/zen127.wav",
    "zenth1/zen128.wav",
    "zenth1/zen129.wav",
    "zenth1/zen130.wav",
    "zenth1/zen131.wav",
    "zenth1/zen132.wav",
    "zenth1/zen133.wav",
    "zenth1/zen134.wav",
    "zenth1/zen135.wav",
    "zenth1/zen136.wav",
    "zenth1/zen137.wav",
    "zenth1/zen138.wav",
    "zenth1/zen139.wav",
    "zenth1/zen140.wav",
    "zenth1/zen141.wav",
    "zenth1/zen142.wav",
    "zenth1/zen143.wav",
    "zenth1/zen144.wav",
    "zenth1/zen145.wav",
    "zenth1/zen146.wav",
    "zenth1/zen147.wav",
    "zenth1/thuglasr.wav",
};
const char* const kList15[] = {
    "core/core01.wav",
    "core/core02.wav",
    "core/core03.wav",
    "core/core04.wav",
    "core/core05.wav",
    "core/core06.wav",
    "core/core07.wav",
    "core/core08.wav",
    "core/core09.wav",
    "core/core10.wav",
    "core/core11.wav",
    "core/core12.wav",
    "core/core13.wav",
    "core/core14.wav",
    "core/core15.wav",
    "core/core16.wav",
    "core/core17.wav",
    "core/core18.wav",
    "core/core19.wav",
    "core/core20.wav",
    "core/core21.wav",
    "core/core22.wav",
    "core/core23.wav",
    "core/core24.wav",
    "core/core25.wav",
    "core/core26.wav",
    "core/core27.wav",
    "core/core28.wav",
    "core/core29.wav",
    "core/core30.wav",
    "core/core31.wav",
    "core/core32.wav",
    "core/core33.wav",
    "core/core34.wav",
    "core/core35.wav",
    "core/core36.wav",
    "core/core37.wav",
    "core/core38.wav",
    "core/vbjhit.wav",
};
const char* const kList16[] = {
    "tarnvell/tarl01.wav",
    "tarnvell/tarl02.wav",
    "tarnvell/tarl03.wav",
    "tarnvell/tarl04.wav",
    "tarnvell/tarl05.wav",
    "tarnvell/tarl06.wav",
    "tarnvell/tarl07.wav",
    "tarnvell/tarl08.wav",
    "tarnvell/tarl09.wav",
    "tarnvell/tarl10.wav",
    "tarnvell/tarl11.wav",
    "tarnvell/tarl12.wav",
};
const char* const kList17[] = {
    "kuv/kuvv01.wav",
    "kuv/kuvv02.wav",
    "kuv/kuvv03.wav",
    "kuv/kuvv04.wav",
    "kuv/kuvv05.wav",
    "kuv/kuvv06.wav",
    "kuv/kuvv07.wav",
    "kuv/kuvv08.wav",
    "kuv/kuvv09.wav",
    "kuv/kuvv10.wav",
    "kuv/kuvv11.wav",
    "kuv/kuvv12.wav",
};
const char* const kList18[] = {
    "brisco/brio01.wav",
    "brisco/brio02.wav",
    "brisco/brio03.wav",
    "brisco/brio04.wav",
    "brisco/brio05.wav",
    "brisco/brio06.wav",
    "brisco/brio07.wav",
    "brisco/brio08.wav",
};
const char* const kList19[] = {
    "orrik/orrk01.wav",
    "orrik/orrk02.wav",
    "orrik/orrk03.wav",
    "orrik/orrk04.wav",
    "orrik/orrk05.wav",
    "orrik/orrk06.wav",
    "orrik/orrk07.wav",
    "orrik/orrk08.wav",
    "orrik/orrk09.wav",
    "orrik/orrk10.wav",
};
const char* const kList20[] = {
    "kragg/krag01.wav",
    "kragg/krag02.wav",
    "kragg/krag03.wav",
    "kragg/krag04.wav",
    "kragg/krag05.wav",
    "kragg/krag06.wav",
    "kragg/krag07.wav",
    "kragg/krag08.wav",
    "kragg/krag09.wav",
    "kragg/krag10.wav",
    "kragg/krag11.wav",
    "kragg/krag12.wav",
    "kragg/krag13.wav",
    "kragg/krag14.wav",
};
const char* const kList21[] = {
    "hald/hald01.wav",
    "hald/hald02.wav",
    "hald/hald03.wav",
    "hald/hald04.wav",
    "hald/hald05.wav",
    "hald/hald06.wav",
    "hald/hald07.wav",
    "hald/hald08.wav",
    "hald/hald09.wav",
    "hald/hald10.wav",
    "hald/hald11.wav",
    "hald/hald12.wav",
};
const char* const kList22[] = {
    "mireki_2/mir201.wav",
    "mireki_2/mir202.wav",
    "mireki_2/mir203.wav",
    "mireki_2/mir204.wav",
    "mireki_2/mir205.wav",
    "mireki_2/mir206.wav",
    "mireki_2/mir207.wav",
    "mireki_2/mir208.wav",
};
const char* const kList23[] = {
    "mireki_1/mir101.wav",
    "mireki_1/mir102.wav",
    "mireki_1/mir103.wav",
    "mireki_1/mir104.wav",
    "mireki_1/mir105.wav",
    "mireki_1/mir106.wav",
    "mireki_1/mir107.wav",
    "mireki_1/mir108.wav",
};
const char* const kList24[] = {
    "destroyu/desu01.wav",
    "destroyu/desu02.wav",
    "destroyu/desu03.wav",
    "destroyu/desu04.wav",
    "destroyu/desu05.wav",
    "destroyu/desu06.wav",
    "destroyu/desu07.wav",
    "destroyu/desu08.wav",
    "destroyu/desu09.wav",
    "destroyu/desu10.wav",
    "destroyu/desu11.wav",
};
const char* const kList25[] = {
    "destroye/dese01.wav",
    "destroye/dese02.wav",
    "destroye/dese03.wav",
    "destroye/dese04.wav",
    "destroye/dese05.wav",
    "destroye/dese06.wav",
    "destroye/dese07.wav",
    "destroye/dese08.wav",
    "destroye/dese09.wav",
    "destroye/dese10.wav",
    "destroye/dese11.wav",
};
const char* const kList26[] = {
    "elyra/elya01.wav",
    "elyra/elya02.wav",
    "elyra/elya03.wav",
    "elyra/elya04.wav",
    "elyra/elya05.wav",
    "elyra/elya06.wav",
    "elyra/elya07.wav",
};
const char* const kList27[] = {
    "slq/slqq01.wav",
    "slq/slqq02.wav",
    "slq/slqq03.wav",
    "slq/slqq04.wav",
    "slq/slqq05.wav",
    "slq/slqq06.wav",
    "slq/slqq07.wav",
    "slq/slqq08.wav",
    "slq/slqq09.wav",
    "slq/slqq10.wav",
    "slq/slqq11.wav",
};
const char* const kList42[] = {
    "training_level/trn01.wav",
    "training_level/trn02.wav",
    "training_level/trn03.wav",
    "training_level/trn04.wav",
    "training_level/trn05.wav",
    "training_level/trn06.wav",
    "training_level/trn07.wav",
};
// The 14 names of kList20 followed by the first 25 of kList1, 39 in all. The marsh sounds
// therefore have other indices here: tanksty1 is 14 instead of 0.
const char* const kList32[] = {
    "kragg/krag01.wav",
    "kragg/krag02.wav",
    "kragg/krag03.wav",
    "kragg/krag04.wav",
    "kragg/krag05.wav",
    "kragg/krag06.wav",
    "kragg/krag07.wav",
    "kragg/krag08.wav",
    "kragg/krag09.wav",
    "kragg/krag10.wav",
    "kragg/krag11.wav",
    "kragg/krag12.wav",
    "kragg/krag13.wav",
    "kragg/krag14.wav",
    "marsh/tanksty1.wav",
    "marsh/marh01.wav",
    "marsh/marh02.wav",
    "marsh/marh03.wav",
    "marsh/marh04.wav",
    "marsh/marh05.wav",
    "marsh/marh06.wav",
    "marsh/marh07.wav",
    "marsh/marh08.wav",
    "marsh/marh09.wav",
    "marsh/marh10.wav",
    "marsh/marh11.wav",
    "marsh/marh12.wav",
    "marsh/marh13.wav",
    "marsh/marh14.wav",
    "marsh/marh15.wav",
    "marsh/marh16.wav",
    "marsh/marh17.wav",
    "marsh/marh18.wav",
    "marsh/marh19.wav",
    "marsh/marh20.wav",
    "marsh/marh21.wav",
    "marsh/marh22.wav",
    "marsh/marh23.wav",
    "marsh/marh24.wav",
};

} // namespace

// sound_LoadBank takes the first row whose name begins with the requested one, so order matters
// where names share a beginning: "kragg" finds "kragg/" because it stands before "kragg_p/".
// Several rows share one file list, for example "feyl/", "battle_d/", "loader/" and "pilot/". Two
// such banks loaded into different rows still hold separate decoded chunks.
const SoundBankDef SoundBankTable[SOUND_BANK_DEFS] = {
    {"resident/", kList0, 43},
    {"marsh/", kList1, 39},
    {"vexa/", kList2, 43},
    {"dunm/", kList3, 40},
    {"streets/", kList4, 33},
    {"ruins/", kList5, 22},
    {"palace/", kList6, 37},
    {"mini4/", kList7, 58},
    {"mini3/", kList8, 9},
    {"mini2/", kList9, 32},
    {"mini1/", kList10, 15},
    {"hangar/", kList11, 34},
    {"feyl/", kList12, 40},
    {"council/", kList13, 18},
    {"zenth1/", kList14, 48},
    {"core/", kList15, 39},
    {"tarnvell/", kList16, 12},
    {"kuv/", kList17, 12},
    {"brisco/", kList18, 8},
    {"orrik/", kList19, 10},
    {"kragg/", kList20, 14},
    {"hald/", kList21, 12},
    {"mireki_2/", kList22, 8},
    {"mireki_1/", kList23, 8},
    {"destroyu/", kList24, 11},
    {"destroye/", kList25, 11},
    {"elyra/", kList26, 7},
    {"slq/", kList27, 11},
    {"battle_d/", kList12, 40},
    {"flame/", kList2, 43},
    {"zhanu/", kList16, 12},
    {"loader/", kList12, 40},
    {"kragg_p/", kList32, 39},
    {"pilot/", kList12, 40},
    {"rifle/", kList2, 43},
    {"thug_1/", kList14, 48},
    {"thug_2", kList14, 48},
    {"thug_3", kList14, 48},
    {"thug_4", kList14, 48},
    {"turret_d/", kList2, 43},
    {"ruskar_r/", kList3, 40},
    {"ruskar_s/", kList3, 40},
    {"training_level/", kList42, 7},
};
// The index is the track number passed to sound_PlayMusicTrack. A null entry is a number without
// music, and a request for it leaves the current music alone. The gaps must stay, or the later
// tracks would change their numbers.
const char* const MusicTrackNames[MUSIC_TRACK_COUNT] = {
    nullptr, // 0
    "00_SplashScreen.wav", // 1
    "00_PointScreen.wav", // 2
    "00_LevelOverDie.wav", // 3
    "00_LevelOverWin.wav", // 4
    "01_FeylIntro.wav", // 5
    "01_FeylAmbient1.wav", // 6
    "01_FeylFight1.wav", // 7
    "01_FeylBoss.wav", // 8
    "02_MarshAmbient1.wav", // 9
    "02_MarshFight1.wav", // 10
    "02_MarshBoss.wav", // 11
    "02_MarshAmbient2.wav", // 12
    "03_PalaceAmbient1.wav", // 13
    "03_PalaceFight1.wav", // 14
    "03_PalaceBoss.wav", // 15
    "04_VexaAmbient1.wav", // 16
    "04_VexaFight1.wav", // 17
    "04_VexaBoss.wav", // 18
    "05_DmrIntro.wav", // 19
    "05_DmrFight1.wav", // 20
    "05_DmrAmbient1.wav", // 21
    "05_DmrBoss.wav", // 22
    "06_ZthIntro.wav", // 23
    "06_ZthFight1.wav", // 24
    "06_ZthFight2.wav", // 25
    "06_ZthAmbient1.wav", // 26
    "06_ZthBoss.wav", // 27
    "07_RuinsIntro.wav", // 28
    "07_RuinsFight1.wav", // 29
    nullptr, // 30
    "07_RuinsAmbient1.wav", // 31
    "07_RuinsBoss.wav", // 32
    "08_StreetFight1.wav", // 33
    "09_HangarAmbient1.wav", // 34
    "09_HangarFight1.wav", // 35
    "10_CoreFight1.wav", // 36
    "10_CoreAmbient1.wav", // 37
    "10_CoreBoss.wav", // 38
    nullptr, // 39
    nullptr, // 40
    nullptr, // 41
    nullptr, // 42
    nullptr, // 43
    "11_Cue1_1.wav", // 44
    "11_Cue1_2.wav", // 45
    "11_Cue1_3.wav", // 46
    "11_Cue1_4.wav", // 47
    "11_Cue1_5.wav", // 48
    "11_Cue1_6.wav", // 49
    "11_Cue1_7.wav", // 50
    "11_Cue1_8.wav", // 51
    "11_Cue2_1.wav", // 52
    "11_Cue2_2.wav", // 53
    "11_Cue2_3.wav", // 54
    "11_Cue2_4.wav", // 55
    "11_Cue2_5.wav", // 56
    "11_Cue2_6.wav", // 57
    "11_Cue2_7.wav", // 58
    "11_Cue2_8.wav", // 59
    "11_Cue3_1.wav", // 60
    "11_Cue3_2.wav", // 61
    "11_Cue3_3.wav", // 62
    "11_Cue3_4.wav", // 63
    "11_Cue3_5.wav", // 64
    "11_Cue3_6.wav", // 65
    "11_Cue3_7.wav", // 66
    "11_Cue3_8.wav", // 67
    "11_Cue4_1.wav", // 68
    "11_Cue4_2.wav", // 69
    "11_Cue4_3.wav", // 70
    "11_Cue4_4.wav", // 71
    "11_Cue4_5.wav", // 72
    "11_Cue4_6.wav", // 73
    "11_Cue4_7.wav", // 74
    "11_Cue4_8.wav", // 75
    "11_Cue5_1.wav", // 76
    "11_Cue5_2.wav", // 77
    "11_Cue5_3.wav", // 78
    "11_Cue5_4.wav", // 79
    "11_Cue5_5.wav", // 80
    "11_Cue5_6.wav", // 81
    "11_Cue5_7.wav", // 82
    "11_Cue5_8.wav", // 83
    "11_Cue6_1.wav", // 84
    "11_Cue6_2.wav", // 85
    "11_Cue6_3.wav", // 86
    "11_Cue6_4.wav", // 87
    "11_Cue6_5.wav", // 88
    "11_Cue6_6.wav", // 89
    "11_Cue6_7.wav", // 90
    "11_Cue6_8.wav", // 91
    "12_BonusAmbient.ogg", // 92
    "13_TrainingAmbient.ogg", // 93
    "14_ArenaFight.ogg", // 94
    "06_ZthThugBoss.wav", // 95
    nullptr, // 96
    nullptr, // 97
    nullptr, // 98
    nullptr, // 99
    nullptr, // 100
    nullptr, // 101
    nullptr, // 102
    nullptr, // 103
};

// Each loaded row is a heap block that owns its entries and their chunks; null means that nothing
// is loaded there.
SoundBankRow* sound_Banks[SOUND_BANK_ROWS];
SoundLoopRecord sound_Loops[SOUND_LOOP_RECORDS];
// Indexed by mixer channel. sound_Init marks channel 0 as used and no code here gives it back, so
// loops run on channels from 1 up.
uint8_t sound_ReservedUsed[SOUND_RESERVED];
uint8_t sound_LoopsPaused;
// Set by OpenMixer and cleared when sound_ReopenAudio closes the device. Code that touches
// channels tests it first.
uint8_t sound_MixerOpen;

namespace {

constexpr int kFrequency = 44100;
constexpr Uint16 kFormat = 0x8120;  // 32-bit float samples
constexpr int kChunkSize = 8192;

// Bare names without folder or ".wav", compared exactly after the leading marks are removed. A
// name listed here plays until it is stopped and takes a reserved channel.
const char* const kLoopNames[] = {"fan_big", "pistloop", "elev1lp", "zyphstdy", "tanksty1", "taxiloop"};

Mix_Music* g_music = nullptr;
// The path of the last track started, before io_ResolvePath. It means something only while g_music
// is not null, and sound_PlayMusicTrack compares it to tell a resume from a new start.
char g_musicPath[256];
// The channel count of the last successful open, which is also the layout of the loaded chunks.
// sound_ReopenAudio compares against it.
int g_outputChannels = 2;

void ClearLoop(SoundLoopRecord& r)
{
    r.kind = -1;
    r.ownerId = -1;
    r.inUse = 0;
    r.channel = -1;
    r.position = nullptr;
    r.left = r.right = 0;
}

void ReleaseReserved(int32_t channel)
{
    // The lower bound keeps channel 0 marked as used; the upper one keeps ordinary channel numbers
    // out of the array.
    if (channel >= 1 && channel < SOUND_RESERVED)
        sound_ReservedUsed[channel] = 0;
}

// Clears the first in-use record of the channel and gives its reserved
// channel back.
void ForgetLoopChannel(int32_t channel)
{
    for (SoundLoopRecord& r : sound_Loops)
        if (r.inUse && r.channel == channel) {
            // Sets the record's own channel to -1, so the reserved slot has to be released through
            // the parameter.
            ClearLoop(r);
            ReleaseReserved(channel);
            return;
        }
}

// Empties a row but keeps the row block for reuse. Mix_FreeChunk stops a channel that is still
// playing the chunk; a loop stopped this way keeps its record until the next sound_UpdateLoops.
// The names are not freed because they belong to the file lists.
void FreeEntries(SoundBankRow* row)
{
    for (BankSound*& s : row->sounds) {
        if (!s)
            continue;
        if (s->chunk)
            Mix_FreeChunk(s->chunk);
        std::free(s);
        s = nullptr;
    }
    row->count = 0;
}

// Where a sound file of the tree lies; empty when it has no path.
std::string ChunkPath(const char* file)
{
    const char* path = path_Resource(file, 0);
    return path ? io_ResolvePath(path) : std::string();
}

Mix_Chunk* LoadChunkAt(const std::string& resolved)
{
    if (resolved.empty())
        return nullptr;
    SDL_RWops* rw = SDL_RWFromFile(resolved.c_str(), "rb");
    if (!rw)
        return nullptr;
    // The 1 makes SDL_mixer close the stream, whether or not decoding succeeds.
    return Mix_LoadWAV_RW(rw, 1);
}

Mix_Chunk* LoadChunk(const char* file) { return LoadChunkAt(ChunkPath(file)); }

// Decodes a bank's files on a few threads: decoding and converting each to
// the mixer's format is nearly all of a bank's load, and the files are
// independent. The paths are found first, on the calling thread.
std::vector<Mix_Chunk*> LoadChunks(const char* const* files, int32_t count)
{
    // The job shared by the threads. Both vectors reach their final size before a thread starts,
    // and each thread writes only the slots it has drawn, so the counter is the only thing that
    // needs to be atomic.
    struct Work {
        std::vector<std::string> paths;
        std::vector<Mix_Chunk*> chunks;
        std::atomic<int32_t> next{0};
        static int Run(void* p)
        {
            Work* w = static_cast<Work*>(p);
            // fetch_add gives each index to exactly one thread. Every thread draws one number past
            // the end before it stops: with 43 files and 4 workers the counter finishes at 47.
            for (int32_t i; (i = w->next.fetch_add(1)) < (int32_t)w->paths.size();)
                w->chunks[(size_t)i] = LoadChunkAt(w->paths[(size_t)i]);
            return 0;
        }
    } work;
    work.paths.resize((size_t)count);
    for (int32_t i = 0; i < count; ++i)
        work.paths[(size_t)i] = ChunkPath(files[i]);
    work.chunks.assign((size_t)count, nullptr);
    // SDL picks its sample converters on a first conversion and is not safe
    // doing so on several threads at once: a thread may find none yet and
    // fail its file. The pick is made here, before the workers start.
    SDL_AudioCVT prime;
    SDL_BuildAudioCVT(&prime, AUDIO_S16SYS, 1, 22050, AUDIO_F32SYS, 2, 44100);
    // SDL's own threads: the decoders keep SDL state per thread, which SDL
    // frees only for threads it made.
    const int workers = std::min({std::max(1, SDL_GetCPUCount()), 4, std::max(count, 1)});
    std::vector<SDL_Thread*> pool;
    // The calling thread is a worker too, so the loop starts at 1: 8 processors and 43 files give
    // 4 workers, of which 3 are new threads. If a thread cannot be made, the others take over its
    // files.
    for (int k = 1; k < workers; ++k)
        if (SDL_Thread* t = SDL_CreateThread(Work::Run, "sound bank", &work))
            pool.push_back(t);
    Work::Run(&work);
    // The threads use work, which lives on this stack frame, so they must have ended before its
    // chunks are moved out and the function returns.
    for (SDL_Thread* t : pool)
        SDL_WaitThread(t, nullptr);
    return std::move(work.chunks);
}

// Pan of a point by the listener's heading; both full with stereo off.
void Pan(const SoundListenerRecord* l, int64_t dx, int64_t dz, int32_t* left, int32_t* right)
{
    if (save_Options.stereo == 0) {
        *left = *right = 255;
        return;
    }
    // Turns the offset into the listener's frame. The products are taken in 64 bits because
    // sound_UpdateLoops passes differences that may exceed 32.
    int64_t s = l->negSin, c = l->negCos;
    double x = (double)(c * dx - s * dz);
    double y = -(double)(s * dx + c * dz);
    // Only the cosine of the angle is used, so front and back sound alike. An angle of 0 gives
    // left 255 and right 0, half a turn gives 0 and 255, and a quarter turn gives 127 on both.
    double h = std::atan2(y, x);
    *left = (int32_t)((std::cos(h) + 1.0) * 0.5 * 255.0);
    *right = (int32_t)((1.0 - std::cos(h)) * 0.5 * 255.0);
}

// On failure both globals keep their values. That is why sound_ReopenAudio clears sound_MixerOpen
// itself, and why g_outputChannels goes on describing the loaded chunks.
bool OpenMixer(int channels)
{
    if (Mix_OpenAudio(kFrequency, kFormat, channels, kChunkSize) != 0)
        return false;
    g_outputChannels = channels;
    sound_MixerOpen = 1;
    return true;
}

// A float coordinate truncated to an integer; values past the 32-bit range
// (and NaN) are held at its ends instead of overflowing.
int32_t TruncateCoordinate(float v)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also comes in
    // here; it gives 0. Exactly -2147483648 comes here too and gives INT32_MIN, its own value.
    if (!(v > -2147483648.0f))
        return v != v ? 0 : INT32_MIN;
    // 2147483648 is the first float too large for an int32_t; the float just below it, 2147483520,
    // still converts.
    if (v >= 2147483648.0f)
        return INT32_MAX;
    return (int32_t)v;
}

// Looks for the name in the requested row, then in row 3, then in row 0, without trying a row
// twice. Row 5 gives 5, 3, 0; row 3 gives 3, 0; row 0 gives 0, 3. Only an answer of 0 moves on to
// the next row: a sound that was found but could not start returns its code at once.
uint16_t Fallback(ActorRecord* owner, const int32_t* position, int32_t row, const char* name,
                  int32_t flags)
{
    uint16_t r = sound_PlayNamed(owner, position, row, name, flags);
    if (r)
        return r;
    if (row != 3) {
        r = sound_PlayNamed(owner, position, 3, name, flags);
        if (r)
            return r;
    }
    if (row != 0)
        return sound_PlayNamed(owner, position, 0, name, flags);
    return 0;
}

} // namespace

// The order matters: the channels must exist before some are reserved, and the mixer must be open
// before the bank is loaded, because decoding converts samples to the device's format. When the
// mixer does not open, no bank is loaded.
void sound_Init()
{
    std::printf("[SOUND] Mix Init %d\n", Mix_Init(0));
    if (OpenMixer(2)) {
        std::printf("[SOUND] Mix Allocate Channles %d\n", Mix_AllocateChannels(64));
        // Keeps channels 0 to SOUND_RESERVED - 1 out of the free-channel search of
        // Mix_PlayChannel(-1), so that one-shot sounds cannot take a loop's channel.
        Mix_ReserveChannels(SOUND_RESERVED);
        // With channel 0 held back from loops and from one-shots alike, a started sound has a
        // channel above 0, and sound_PlayNamed can return 0 for "not found".
        sound_ReservedUsed[0] = 1;
        for (int i = 1; i < SOUND_RESERVED; ++i)
            sound_ReservedUsed[i] = 0;
        sound_LoadBank("resident/", 0);
    }
    // Done even without a mixer, so that the records hold their empty values in either case.
    for (SoundLoopRecord& r : sound_Loops)
        ClearLoop(r);
}

int32_t sound_EnsureAudioSubsystem()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return 1;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        std::printf("SDL Error: %s\n", SDL_GetError());
        return 0;
    }
    return 1;
}

// Fills a row with the bank whose table name begins with the given name, ignoring case. Returns 0
// when done and -1 for a null name, a bad row, an unknown bank or lack of memory. The name and row
// are checked before anything is freed, so a wrong name leaves the row's present sounds in place.
// A file that cannot be decoded does not fail the load; its entry has a null chunk.
int32_t sound_LoadBank(const char* name, int32_t row)
{
    if (!name)
        return -1;
    size_t n = std::strlen(name);
    // This name has no table row of its own and is served by the mireki_2 bank. The length has to
    // be taken again for the new name.
    if (strncasecmp(name, "pibbo_playable", n) == 0) {
        name = "mireki_2";
        n = std::strlen(name);
    }
    if (row < 0 || row >= SOUND_BANK_ROWS)
        return -1;
    const SoundBankDef* def = nullptr;
    // Compares only the length of the given name, so "marsh" finds "marsh/" with or without the
    // slash in the request.
    for (const SoundBankDef& d : SoundBankTable)
        if (strncasecmp(d.name, name, n) == 0) {
            def = &d;
            break;
        }
    if (!def)
        return -1;
    SoundBankRow*& bank = sound_Banks[row];
    if (!bank) {
        // calloc gives null entries and a count of 0, a state that FreeEntries and the lookups
        // accept.
        bank = (SoundBankRow*)std::calloc(1, sizeof(SoundBankRow));
        if (!bank)
            return -1;
    } else {
        // A row loaded again gives up its old sounds first.
        FreeEntries(bank);
    }
    // Holds the count to the size of the row's sounds array.
    const int32_t count = std::clamp<int32_t>(def->count, 0, SOUND_BANK_MAX);
    std::vector<Mix_Chunk*> chunks = LoadChunks(def->files, count);
    for (int32_t i = 0; i < count; ++i) {
        BankSound* s = (BankSound*)std::malloc(sizeof(BankSound));
        if (!s) {
            // The chunks from i on belong to no entry yet and are freed here. The entries before i
            // stay in the row and can be played.
            for (int32_t k = i; k < count; ++k)
                if (chunks[(size_t)k])
                    Mix_FreeChunk(chunks[(size_t)k]);
            return -1;
        }
        s->chunk = chunks[(size_t)i];
        s->name = def->files[i];
        bank->sounds[i] = s;
        // Raised entry by entry, so the count matches the filled entries even if the next
        // allocation fails.
        bank->count = i + 1;
    }
    return 0;
}

void sound_FreeBank(int32_t row)
{
    if (row < 0 || row >= SOUND_BANK_ROWS || !sound_Banks[row])
        return;
    FreeEntries(sound_Banks[row]);
    std::free(sound_Banks[row]);
    sound_Banks[row] = nullptr;
}

// Works out the attenuation and panning of a point from its horizontal offset; point[1] is not
// read. Distances up to 1024 give attenuation 0, after which it grows to 171 at 2560 and stays
// there, so a distant sound is faint but not silent. All three results fit the Uint8 that
// SDL_mixer takes.
void sound_PositionalLevels(const SoundListenerRecord* l, const int32_t* point, int32_t* attenuation,
                            int32_t* left, int32_t* right)
{
    // The differences are taken in 64 bits (a far point would overflow 32)
    // and then as 16-bit values.
    int64_t dx = (int16_t)(uint16_t)((int64_t)point[0] - l->x);
    int64_t dz = (int16_t)(uint16_t)((int64_t)point[2] - l->z);
    double d = std::sqrt((double)(dx * dx + dz * dz));
    // The part of the distance beyond 1024, held to 0..1536. At 1792 it is 768.
    int32_t c = (int32_t)d - 1024;
    if (c < 0)
        c = 0;
    if (c > 1536)
        c = 1536;
    // Falls in a straight line from 4096 at no excess to 1365 at 1536. For an excess of 768 it is
    // 4096 - 1365.33, cut to 2730.
    int32_t e = (int32_t)(4096.0f - (float)(c << 12) / 2304.0f);
    if (e > 16383)
        e = 16383;
    // Continuing that example, 2730 / 16383 * 1024 is 170 after truncation, so the attenuation is
    // 86. With 4096 it is 0, and with 1365 it is 171.
    int32_t a = 256 - (int32_t)((float)e / 16383.0f * 1024.0f);
    *attenuation = a < 255 ? a : 255;
    Pan(l, dx, dz, left, right);
}

// Finds a name in one row and starts it. Returns 0 when there is nothing to play or the name is
// not in the row, SOUND_NOT_STARTED when it was found but no channel was started, and otherwise
// the channel. The name is given without folder or ".wav" and may carry leading marks. For a loop
// the position pointer is stored and read again on later updates, so it must stay valid until the
// loop ends.
uint16_t sound_PlayNamed(ActorRecord* owner, const int32_t* position, int32_t row, const char* name,
                         int32_t /*flags*/)
{
    // A mixer that a reopen could not bring back has no channels to play on.
    if (!name || !*name || !sound_MixerOpen)
        return 0;
    // The marks are read in a fixed order, '-' before '!', so "-!tink" is both quiet and unplaced.
    // With "!-tink" the '-' would stay part of the name.
    bool quiet = false, flat = false;
    if (*name == '-') {
        quiet = true;
        ++name;
    }
    if (*name == '!') {
        flat = true;
        ++name;
    }
    char key[64];
    int n = std::snprintf(key, sizeof(key), "%s.wav", name);
    // Refuses a name that does not fit instead of searching for a shortened one. With ".wav" and
    // the terminator, 59 characters are the limit.
    if (n <= 0 || n >= (int)sizeof(key))
        return 0;

    // A position is ignored for names starting with 'z' or 'v' and for names marked '!'. These
    // keep the fixed level of 200 on both sides.
    bool positional = position && name[0] != 'z' && name[0] != 'v' && !flat;
    int32_t left = 200, right = 200, attenuation = 0;
    if (positional)
        sound_PositionalLevels(&SoundListener, position, &attenuation, &left, &right);
    // About 1.2 times the level, held to 128. Since 'v' names are unplaced, 200 becomes 239 and
    // then 128. This branch comes first, so a '-' mark does not make a 'v' name quieter.
    if (name[0] == 'v') {
        left = (left * 4915) >> 12;
        right = (right * 4915) >> 12;
        if (left > 128)
            left = 128;
        if (right > 128)
            right = 128;
    } else if (quiet) {
        // About a fifth of the level: 200 becomes 39, and a full 255 becomes 50.
        left = (left * 819) >> 12;
        right = (right * 819) >> 12;
    }

    if (row < 0 || row >= SOUND_BANK_ROWS || !sound_Banks[row])
        return 0;
    const SoundBankRow* bank = sound_Banks[row];
    const BankSound* found = nullptr;
    for (int32_t i = 0; i < bank->count && i < SOUND_BANK_MAX && !found; ++i) {
        const BankSound* s = bank->sounds[i];
        if (!s || !s->name)
            continue;
        const char* base = s->name;
        // Keeps what follows the last slash of either kind, so "resident/tink.wav" is compared as
        // "tink.wav". Unlike the bank search, this comparison is case-sensitive, and the first
        // match in the row wins.
        for (const char* p = s->name; *p; ++p)
            if (*p == '/' || *p == '\\')
                base = p + 1;
        if (std::strcmp(base, key) == 0)
            found = s;
    }
    if (!found)
        return 0;

    bool looping = false;
    for (const char* l : kLoopNames)
        if (std::strcmp(name, l) == 0)
            looping = true;

    int channel;
    if (looping) {
        // A loop is tracked by its owner. Calls that pass no actor, such as sound_PlayAt,
        // therefore cannot start one.
        if (!owner)
            return SOUND_NOT_STARTED;
        int16_t ownerId = owner->statRow;
        // One loop per owner, whatever its name. Asking again while it runs is refused and does
        // not restart it, so a caller may repeat the request.
        for (const SoundLoopRecord& r : sound_Loops)
            if (r.inUse && r.ownerId == ownerId)
                return SOUND_NOT_STARTED;
        SoundLoopRecord* record = nullptr;
        for (SoundLoopRecord& r : sound_Loops)
            if (!r.inUse) {
                record = &r;
                break;
            }
        // Starts at 1 because channel 0 is held back. Both a free channel and a free record are
        // needed, and nothing has been marked yet if either is missing.
        int k = 1;
        while (k < SOUND_RESERVED && sound_ReservedUsed[k])
            ++k;
        if (k >= SOUND_RESERVED || !record)
            return SOUND_NOT_STARTED;
        sound_ReservedUsed[k] = 1;
        if (Mix_PlayChannel(k, found->chunk, -1) == -1) {
            // A loop that does not start gives its channel back.
            sound_ReservedUsed[k] = 0;
            return SOUND_NOT_STARTED;
        }
        channel = k;
        record->kind = owner->type;
        record->ownerId = ownerId;
        record->inUse = 1;
        record->channel = k;
        // The pointer is stored, not the coordinates: sound_UpdateLoops reads through it to follow
        // a moving source.
        record->position = position;
        record->left = left;
        record->right = right;
    } else {
        // Takes a free channel above the reserved ones; -1 comes back when they are all busy or
        // the entry has no chunk.
        channel = Mix_PlayChannel(-1, found->chunk, 0);
        if (channel == -1)
            return SOUND_NOT_STARTED;
    }

    // Set after the start because the channel is not known before, and because SDL_mixer drops a
    // channel's effects when its sound ends.
    Mix_SetPanning(channel, (Uint8)left, (Uint8)right);
    float factor = 0.92f;
    if (positional) {
        Mix_SetDistance(channel, (Uint8)attenuation);
        factor = 1.0f;
    }
    // An effects volume of 30 gives 30 for a placed sound and 27 for an unplaced one, where the
    // factor is 0.92. Distance is not included here, since Mix_SetDistance applies it separately.
    Mix_Volume(channel, (int)(save_Options.effectsVolume * factor));
    return (uint16_t)channel;
}

uint16_t sound_PlayAt(const int32_t* position, int32_t row, const char* name, int32_t flags)
{
    return Fallback(nullptr, position, row, name, flags);
}

uint16_t sound_PlayMenu(const int32_t* position, int32_t row, const char* name, int32_t flags)
{
    return Fallback(nullptr, position, row, name, flags);
}

int32_t sound_PlayAtVoid(const int32_t* position, int32_t row, const char* name, int32_t flags)
{
    // The channel is thrown away, so the caller cannot stop or fade this sound.
    Fallback(nullptr, position, row, name, flags);
    return 0;
}

uint16_t sound_PlayAtPoint(const float* point, int32_t row, const char* name, int32_t flags)
{
    if (!point)
        return Fallback(nullptr, nullptr, row, name, flags);
    // A local array is enough here: only loops keep the position pointer, and without an owner no
    // loop is started.
    int32_t p[3] = {TruncateCoordinate(point[0]), TruncateCoordinate(point[1]),
                    TruncateCoordinate(point[2])};
    return Fallback(nullptr, p, row, name, flags);
}

uint16_t sound_PlayOnActor(ActorRecord* actor, int32_t row, const char* name, int32_t flags)
{
    // If the name is a loop, the actor's position is read on later updates too, so the loop must
    // be stopped before that storage goes away.
    return Fallback(actor, actor_GetPosition(actor), row, name, flags);
}

void sound_StopChannel(int32_t channel)
{
    // Cutting to 16 signed bits turns an answer such as 65535 into -1, which the test below
    // rejects. An answer of 0 passes but halts channel 0, where nothing plays.
    int16_t ch = (int16_t)channel;
    // A play's failure answer taken as a channel must not halt every channel.
    if (ch < 0 || !sound_MixerOpen)
        return;
    Mix_HaltChannel(ch);
    ForgetLoopChannel(ch);
}

void sound_FadeOutChannel(int32_t channel, int32_t seconds)
{
    // Rejects -1, which SDL_mixer takes as every channel, and 16-bit answers above 32767.
    if (channel < 0 || channel > 0x7FFF || !sound_MixerOpen)
        return;
    // SDL_mixer counts in milliseconds. A loop's record stays in use during the fade;
    // sound_UpdateLoops frees it once the channel has stopped.
    Mix_FadeOutChannel(channel, seconds * 1000);
}

void sound_StopAllLoops()
{
    for (SoundLoopRecord& r : sound_Loops)
        if (r.inUse) {
            // With the mixer closed there is nothing to halt, but the records and reserved
            // channels are released all the same.
            if (sound_MixerOpen)
                Mix_HaltChannel(r.channel);
            ClearLoop(r);
        }
    for (int i = 1; i < SOUND_RESERVED; ++i)
        sound_ReservedUsed[i] = 0;
}

// Follows every running loop: frees the record of one that has ended, sets panning and volume from
// the source's present position, and applies the pause flag. It has to run regularly, since ended
// loops would otherwise hold their channels and their owners could not start new ones.
void sound_UpdateLoops()
{
    const SoundListenerRecord& l = SoundListener;
    // The records stay as they are while the mixer is closed.
    if (!sound_MixerOpen)
        return;
    for (SoundLoopRecord& r : sound_Loops) {
        if (!r.inUse)
            continue;
        // A paused channel still counts as playing, so pausing does not lose a record. This is
        // reached after a fade has finished, after the loop's chunk was freed or after the device
        // was reopened.
        if (!Mix_Playing(r.channel)) {
            int32_t ch = r.channel;
            Mix_HaltChannel(ch);
            ForgetLoopChannel(ch);
            continue;
        }
        // During a fade SDL_mixer changes the volume itself, and setting it here would disturb the
        // fade.
        if (Mix_FadingChannel(r.channel) == MIX_NO_FADING && r.position) {
            int32_t attenuation, left, right;
            // These kinds use the curve of sound_PositionalLevels, which ends at attenuation 171
            // and so keeps a volume of 32 at any distance. The other kinds fade to silence.
            bool curve = r.kind == 87 || (r.kind >= 67 && r.kind <= 70);
            if (curve) {
                sound_PositionalLevels(&l, r.position, &attenuation, &left, &right);
            } else {
                // The full 64-bit differences are used here, without the cut to 16 bits in
                // sound_PositionalLevels, so a very distant source stays distant.
                int64_t dx = (int64_t)r.position[0] - l.x;
                int64_t dz = (int64_t)r.position[2] - l.z;
                double d = std::sqrt((double)(dx * dx + dz * dz));
                double over = d - 1024.0;
                if (over < 0)
                    over = 0;
                if (over > 1536)
                    over = 1536;
                // A straight line from 0 at distance 1024 to 255 at 2560. At 1792 it is 127, which
                // gives a volume of 50 below.
                attenuation = (int32_t)(over / 1536.0 * 255.0);
                if (attenuation > 255)
                    attenuation = 255;
                Pan(&l, dx, dz, &left, &right);
            }
            r.left = left;
            r.right = right;
            Mix_SetPanning(r.channel, (Uint8)left, (Uint8)right);
            // Replaces the volume set by sound_PlayNamed with one taken from the distance alone.
            int volume = (int)((1.0 - attenuation / 255.0) * 100.0);
            if (volume < 0)
                volume = 0;
            if (volume > 100)
                volume = 100;
            if (volume == 100 &&
                ((r.kind >= 67 && r.kind <= 70) || (r.kind < 0 && game_Record.ActiveLevelId == 8)))
                volume = 25;
            Mix_Volume(r.channel, volume);
        }
        // Applied on every update, so a loop started during a pause is paused by the next one.
        if (sound_LoopsPaused)
            Mix_Pause(r.channel);
        else
            Mix_Resume(r.channel);
    }
}

void sound_Update()
{
    sound_UpdateLoops();
}

void sound_PauseLoops()
{
    // The flag is set first so that the update below acts on it at once. With the mixer closed
    // only the flag changes, and it takes effect after a reopen.
    sound_LoopsPaused = 1;
    sound_UpdateLoops();
}

void sound_ResumeLoops()
{
    sound_LoopsPaused = 0;
    sound_UpdateLoops();
}

// Starts a track, or continues it if it is the one now paused. An unknown number or a null name
// returns before the current music is touched. The volume argument is not used;
// sound_SetMusicVolume sets the level.
void sound_PlayMusicTrack(int32_t track, int32_t /*volume*/, int32_t loop)
{
    if (track < 0 || track >= MUSIC_TRACK_COUNT || !MusicTrackNames[track])
        return;
    const char* built = path_Resource(MusicTrackNames[track], 1);
    if (!built)
        return;
    // The same size as g_musicPath, so the memcpy at the end can store the whole array. snprintf
    // always terminates it, cutting a longer path at 255 characters.
    char path[256];
    std::snprintf(path, sizeof(path), "%s", built);
    // Applies only to a paused track with the same path. The same track still running is freed and
    // started again from the beginning.
    if (g_music && Mix_PlayingMusic() && Mix_PausedMusic() && std::strcmp(path, g_musicPath) == 0) {
        Mix_ResumeMusic();
        return;
    }
    // Freeing also stops the old track. The pointer is cleared because the returns below would
    // otherwise leave it pointing at freed music.
    if (g_music) {
        Mix_FreeMusic(g_music);
        g_music = nullptr;
    }
    if (!sound_MixerOpen)
        return;
    g_music = Mix_LoadMUS(io_ResolvePath(path).c_str());
    if (!g_music) {
        std::printf("Failed to load sound effect: %s\n", Mix_GetError());
        return;
    }
    // -1 repeats the track without end; 0 plays it without repeating.
    Mix_PlayMusic(g_music, loop ? -1 : 0);
    std::memcpy(g_musicPath, path, sizeof(g_musicPath));
}

void sound_PauseMusic()
{
    Mix_PauseMusic();
}

void sound_HaltMusic()
{
    // The music stays loaded in g_music, but a halted track cannot be resumed: the next
    // sound_PlayMusicTrack loads it again.
    Mix_HaltMusic();
}

void sound_PauseMusicIfPlaying()
{
    if (Mix_PlayingMusic() && !Mix_PausedMusic())
        Mix_PauseMusic();
}

void sound_PauseMusicForMenu()
{
    sound_PauseMusicIfPlaying();
}

void sound_ResumeMusic()
{
    // Acts only on paused music, so a halted or running track is left as it is.
    if (Mix_PlayingMusic() && Mix_PausedMusic())
        Mix_ResumeMusic();
}

void sound_SetMusicVolume(int32_t volume)
{
    // SDL_mixer's scale ends at 128; a negative value only asks for the volume and changes
    // nothing.
    Mix_VolumeMusic(volume);
}

// Closes the device and opens it with another channel count. Loop records are not cleared here:
// their channels have stopped, so the next sound_UpdateLoops frees them. If the device does not
// open, sound_MixerOpen stays 0 and the banks are kept for a later attempt.
void sound_ReopenAudio(int32_t outputChannels)
{
    // Read before OpenMixer overwrites it, since it tells which layout the loaded chunks have.
    int before = g_outputChannels;
    if (g_music) {
        // The held music belongs to the device being closed.
        Mix_FreeMusic(g_music);
        g_music = nullptr;
        g_musicPath[0] = '\0';
    }
    Mix_CloseAudio();
    sound_MixerOpen = 0;
    if (!OpenMixer(outputChannels)) {
        std::printf("SDL_mixer could not initialize! SDL_mixer Error: %s\n", Mix_GetError());
        return;
    }
    std::printf("[SOUND] Mix Allocate Channles %d\n", Mix_AllocateChannels(32));
    Mix_ReserveChannels(SOUND_RESERVED);
    // Chunks hold samples in the format the device had when they were
    // loaded: with another channel count they are loaded again.
    if (outputChannels != before)
        for (SoundBankRow* bank : sound_Banks) {
            if (!bank)
                continue;
            for (BankSound* s : bank->sounds) {
                if (!s)
                    continue;
                if (s->chunk)
                    Mix_FreeChunk(s->chunk);
                // Null when the file cannot be read again. The entry and its name stay, and
                // playing it gives SOUND_NOT_STARTED.
                s->chunk = LoadChunk(s->name);
            }
        }
}

// Returns the path as written in the file list, folder included, for example
// "resident/xkshscrl.wav" for the first sound of the resident bank. The string belongs to the list
// and must not be freed.
const char* sound_GetSoundName(int32_t row, int32_t index)
{
    if (row < 0 || row >= SOUND_BANK_ROWS || !sound_Banks[row])
        return nullptr;
    const SoundBankRow* bank = sound_Banks[row];
    if (index < 0 || index >= bank->count || index >= SOUND_BANK_MAX || !bank->sounds[index])
        return nullptr;
    return bank->sounds[index]->name;
}

int32_t sound_CountBankSounds(int32_t row)
{
    if (row < 0 || row >= SOUND_BANK_ROWS || !sound_Banks[row])
        return 0;
    int32_t n = 0;
    // Counts the filled entries, including those whose chunk did not load.
    for (const BankSound* s : sound_Banks[row]->sounds)
        if (s)
            ++n;
    return n;
}

int32_t sound_AdjustStub()
{
    return 0;
}

int32_t sound_ResumeStub()
{
    return 0;
}

void sound_SetVoicePitchStub() {}

void sound_FrameStub() {}

// Makes a new chunk with the pitch changed and the byte length kept. The input is read as 16-bit
// mono samples in native byte order whatever format the mixer uses, so the caller must supply that
// form. The source is not changed. The caller frees the result with Mix_FreeChunk; null means no
// input samples or no memory.
Mix_Chunk* sound_PitchShiftSample(const Mix_Chunk* chunk, float pitch)
{
    if (!chunk || !chunk->abuf)
        return nullptr;
    const uint32_t bytes = chunk->alen;
    // Two bytes make a sample and an odd last byte is left out: 5 bytes give 2 samples, and the
    // fifth byte of the result stays 0.
    const uint32_t count = bytes / 2;
    std::vector<float> in(count), out(count);
    for (uint32_t i = 0; i < count; ++i) {
        int16_t s;
        // Copied by memcpy because abuf is a byte pointer with no promise of 16-bit alignment.
        std::memcpy(&s, chunk->abuf + 2 * i, 2);
        in[i] = s / 32768.0f;
    }
    soundtouch::SoundTouch st;
    st.setSampleRate(kFrequency);
    st.setChannels(1);
    st.setPitch(pitch);
    if (count)
        st.putSamples(in.data(), count);
    // SoundTouch works in blocks and holds back the last samples; the flush pushes them out, so it
    // must come between putting and receiving.
    st.flush();
    // Takes at most as many samples as went in. If fewer come back, the zeroed buffer leaves
    // silence at the end.
    uint32_t got = count ? st.receiveSamples(out.data(), count) : 0;
    // Allocated with SDL's allocator because Mix_FreeChunk later frees it through SDL. At least
    // one byte is requested, so that an empty chunk does not look like a failed allocation.
    Uint8* buffer = (Uint8*)SDL_calloc(1, bytes ? bytes : 1);
    if (!buffer)
        return nullptr;
    for (uint32_t i = 0; i < got; ++i) {
        float v = out[i] * 32768.0f;
        // Pitch shifting can push a sample past full scale, and even 1.0 becomes 32768, one more
        // than int16_t holds, so the value is limited before the cast.
        if (v > 32767.0f)
            v = 32767.0f;
        if (v < -32768.0f)
            v = -32768.0f;
        int16_t s = (int16_t)v;
        std::memcpy(buffer + 2 * i, &s, 2);
    }
    // Wraps the buffer without copying it, so the buffer must not be freed while the chunk exists;
    // if no chunk is made, it is still ours to free.
    Mix_Chunk* result = Mix_QuickLoad_RAW(buffer, bytes);
    if (!result) {
        SDL_free(buffer);
        return nullptr;
    }
    result->allocated = 1;  // the chunk owns its samples
    return result;
}
