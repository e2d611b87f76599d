// Named console variables and their commands, the players' position files,
// and the movers: development tools that nothing in the game starts.
#include "game_console.h"

#include "actor.h"
#include "ai.h"
#include "body.h"
#include "console.h"
#include "game.h"
#include "host/save.h"
#include "le.h"
#include "loader.h"
#include "maths.h"
#include "matrix.h"
#include "win32/IO.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// ---- named variables -----------------------------------------------------------------

const char* const NamedVarNames[GAME_NAMED_VARS + 1] = {
    "nada_mod", "players", "p1sel", "p2sel", "player1", "player2", "level", "fulllevel", "level2", "tlevel",
    "diff", "fun", "ai", "debuglevel", "shock1", "shock2", "walklim1", "walklim2", "runlim1", "runlim2",
    "music", "STEREO", "musicvol", "sfxvol", "conspkr", "moviesel", "control1", "control2", "qkdraw", "jumpy",
    "obj", "aidam", "keshdam", "hthrate", "rangedrate", "blockrate", "pooplvl", "forcelvl", "xatrack", "memcrd",
    "memcrd2", "memcrdslot", "aibit", "pausemenu", "dialogbox1", "screenshot", "timerbars", "maxdraw",
    "saveposslot", "keshcombo", "combosel", "gamedbmode", "gmi", "soundtest", "textures", "ultimate",
    "ingamemovie", "sbit", "training", "ai1", "ai2", "rescue", "camerablock", "orx", "runnin", "dimscreen",
    "maxbright", "versus", "streets", "freq", "nextlvl", "language", "resmode", "ressize", nullptr,
};

namespace {

// The rows without a game variable of their own keep a value here.
int32_t gOwnValues[GAME_NAMED_VARS];

// Each row first gets a default, then the calls below replace the rows that have a variable in the
// game. A name that matches no entry changes nothing and gives no message, so a new row needs its
// exact spelling in NamedVarNames.
std::array<NamedVar, GAME_NAMED_VARS> MakeNamedVars()
{
    std::array<NamedVar, GAME_NAMED_VARS> v{};
    // Default row: 32 bits wide, 0 to 255, stored in its own slot of gOwnValues, so a name with no
    // call below can still be set and read back.
    for (int i = 0; i < GAME_NAMED_VARS; ++i)
        v[i] = NamedVar{4, 0, 255, &gOwnValues[i]};
    // The comparison here is case-sensitive, unlike the lookup of a typed name in
    // game_FindNamedVar.
    auto row = [&](const char* name, uint8_t type, int32_t lo, int32_t hi, void* target) {
        for (int i = 0; i < GAME_NAMED_VARS; ++i)
            if (std::strcmp(NamedVarNames[i], name) == 0)
                v[i] = NamedVar{type, lo, hi, target};
    };
    // A null target makes the row inert: reading gives 0 and setting prints a message instead of
    // storing.
    row("nada_mod", 0, 0, 0, nullptr);
    row("freq", 0, 0, 1, nullptr);
    row("players", 0, 1, 2, &game_Record.PlayerCount);
    // Several names share LevelId and differ only in their range, so setting one changes what the
    // others read. A value of 20 is stored through "level" but is cut to 14 through "level2".
    row("level", 0, 1, 29, &LevelId);
    row("fulllevel", 0, 1, 29, &LevelId);
    row("level2", 0, 1, 14, &LevelId);
    row("obj", 0, 0, 1000, &LevelId);
    row("music", 1, 0, 1, &save_Options.musicOn);
    row("musicvol", 1, 0, 75, &save_Options.musicVolume);
    row("sfxvol", 1, 0, 75, &save_Options.effectsVolume);
    row("rescue", 4, 0, 8, &game_Record.LevelCounter);
    row("versus", 2, 0, 1, &game_Record.VersusMode);
    // Type 6 matches no case in the reader or the writer: a set still clamps and prints its
    // message but stores nothing, and a read gives 0.
    row("ressize", 6, 0, 256, &gOwnValues[GAME_NAMED_VARS - 1]);
    return v;
}

// Keeps out both the -1 of a failed lookup and GAME_NAMED_VARS itself, the index of the null entry
// that ends the names.
bool InList(int32_t index) { return index >= 0 && index < GAME_NAMED_VARS; }

// The row of the typed name, with the message for an unknown one.
int32_t Known(const char* name)
{
    const int32_t i = game_FindNamedVar(name);
    if (i < 0)
        console_Print("no such var: %s\n", name ? name : "");
    return i;
}

// Only the first character counts, so "?abc" asks for help as well.
bool Asks(const char* arg) { return arg && arg[0] == '?'; }

// increment, decrement and toggle: one variable named, else the help.
int32_t Step(int32_t argc, char** argv, const char* help, int32_t (*next)(int32_t index))
{
    // The count is tested first, so argv[0] is read only when there is exactly one argument.
    if (argc != 1 || Asks(argv[0])) {
        console_Print("%s", help);
        return 0;
    }
    // The new value goes through the clamping setter, so a step past the range leaves the variable
    // at its limit: dimscreen at 255 is asked for 256, prints the message and stays at 255.
    const int32_t i = Known(argv[0]);
    if (i >= 0)
        game_SetNamedVar(i, next(i));
    return 0;
}

}  // namespace

// Zeroed until the initializer below has run; with null targets in that state, a read from an
// earlier initializer gives 0.
NamedVar NamedVars[GAME_NAMED_VARS] = {};
namespace {
// Filled before main, once the game variables have their addresses.
const bool gNamedVarsMade = [] {
    const auto v = MakeNamedVars();
    std::memcpy(NamedVars, v.data(), sizeof NamedVars);
    return true;
}();
}  // namespace

int32_t game_FindNamedVar(const char* name)
{
    if (!name)
        return -1;
    // The null entry ends the loop, not the count, so it must stay last in the list.
    for (int32_t i = 0; NamedVarNames[i]; ++i)
        if (strcasecmp(NamedVarNames[i], name) == 0)
            return i;
    return -1;
}

int32_t game_GetNamedVar(int32_t index)
{
    if (!InList(index) || !NamedVars[index].target)
        return 0;
    const NamedVar& v = NamedVars[index];
    const uint8_t* p = (const uint8_t*)v.target;
    switch (v.type) {
    case 0: return (int8_t)p[0];
    // Types 0 and 1 differ only here: the byte 0xFF reads as -1 for type 0 and as 255 for type 1.
    case 1: return p[0];
    // Copied bytewise because the target is an untyped pointer; this needs no alignment and breaks
    // no aliasing rule.
    case 2: { int16_t s; std::memcpy(&s, p, 2); return s; }
    case 3: { uint16_t s; std::memcpy(&s, p, 2); return s; }
    case 4:
    case 5: { int32_t s; std::memcpy(&s, p, 4); return s; }
    default: return 0;
    }
}

void game_SetNamedVar(int32_t index, int32_t value)
{
    if (!InList(index))
        return;
    const NamedVar& v = NamedVars[index];
    // Tested before the range, so a row without a target reports that alone and no clamp message.
    if (!v.target) {
        console_Print("modVar[%d].src == NULL!\n", (int)index);
        return;
    }
    // The limits are applied to the full 32-bit value, before it is narrowed for the store. For
    // dimscreen (0 to 255), 300 becomes 255 and -5 becomes 0.
    if (value > v.maximum) {
        console_Print("Too high - clamped to %d\n", (int)v.maximum);
        value = v.maximum;
    }
    if (value < v.minimum) {
        console_Print("Too low - clamped to %d\n", (int)v.minimum);
        value = v.minimum;
    }
    uint8_t* p = (uint8_t*)v.target;
    // Signed and unsigned types of one width share a store, since the low bytes are the same; the
    // sign matters only when reading. No neighbouring byte of the target is touched.
    switch (v.type) {
    case 0:
    case 1: p[0] = (uint8_t)value; break;
    case 2:
    case 3: { const uint16_t s = (uint16_t)value; std::memcpy(p, &s, 2); break; }
    case 4:
    case 5: std::memcpy(p, &value, 4); break;
    default: break;
    }
}

// The ints run parallel to argv: in "set dimscreen 128" the name is argv[0] and the value ints[1].
// Arguments after the second are ignored, and without an ints array the value is 0, still subject
// to the clamp.
int32_t game_SetCommand(int32_t argc, char** argv, int32_t* ints, float*)
{
    if (argc <= 0) {
        console_Print("set - set console variables\nusage set [var] [value]\neg: set dimscreen 128\n");
        return 0;
    }
    if (argc == 1 && Asks(argv[0])) {
        console_Print("SET - set variable values\n");
        console_Print("Usage: set [[variablename] value]\n");
        return 0;
    }
    const int32_t i = Known(argv[0]);
    if (i < 0)
        return 0;
    // A name alone is a query and leaves the variable unchanged.
    if (argc == 1)
        console_Print("%s = %d (range %d to %d)\n", argv[0], (int)game_GetNamedVar(i), (int)NamedVars[i].minimum,
                      (int)NamedVars[i].maximum);
    else
        game_SetNamedVar(i, ints ? ints[1] : 0);
    return 0;
}

int32_t game_IncrementCommand(int32_t argc, char** argv, int32_t*, float*)
{
    return Step(argc, argv, "increment (inc)\nAdd 1 to a var!\nUsage: increment var\n",
                [](int32_t i) { return wrap_Add32(game_GetNamedVar(i), 1); });
}

int32_t game_DecrementCommand(int32_t argc, char** argv, int32_t*, float*)
{
    return Step(argc, argv, "decrement (dec)\nSubtract 1 from a var!\nUsage: decrement var\n",
                [](int32_t i) { return wrap_Sub32(game_GetNamedVar(i), 1); });
}

int32_t game_ToggleCommand(int32_t argc, char** argv, int32_t*, float*)
{
    // Any non-zero value goes to 0, and 0 goes to the maximum. The setter then applies the
    // minimum, so "level" at 5 is asked for 0 and ends at 1.
    return Step(argc, argv, "toggle (tog)\nSet var to 0 or MAX!\nUsage: toggle var\n",
                [](int32_t i) { return game_GetNamedVar(i) != 0 ? 0 : NamedVars[i].maximum; });
}

// ---- position files --------------------------------------------------------------------

namespace {

// "<name>.wpp", the level's short name without a name; false when too long.
bool PositionFileName(const char* name, char (&out)[256])
{
    if (!name)
        name = loader_GetLevelName();
    // snprintf returns the length it wanted to write, so a cut name shows as 256 or more. With the
    // four characters of the extension and the final zero, a name may have up to 251 characters.
    const int n = std::snprintf(out, sizeof out, "%s.wpp", name ? name : "");
    return n > 0 && n < (int)sizeof out;
}


// Shared by savepos and loadpos. Without an argument run gets null, which PositionFileName turns
// into the level's name; more than one argument prints the help.
int32_t PosCommand(int32_t argc, char** argv, const char* title, const char* usage, void (*run)(const char*))
{
    if (argc > 1 || (argc == 1 && Asks(argv[0]))) {
        console_Print("%s", title);
        console_Print("%s", usage);
        return 0;
    }
    run(argc == 1 ? argv[0] : nullptr);
    return 0;
}

}  // namespace

// Each player takes 16 bytes, the first at offset 0 and the second at 16, which fills the 32 bytes
// exactly. game_PositionsFromBytes relies on the same layout.
void game_PositionsToBytes(uint8_t out[POSITION_FILE_BYTES])
{
    for (int p = 0; p < 2; ++p) {
        const FixedVec3L& v = body_Table[p].positionInt;
        uint8_t* at = out + 16 * p;
        le_Put32(at, v.x);
        le_Put32(at + 4, v.y);
        le_Put32(at + 8, v.z);
        // The body record's word after the position is its ground-body
        // pointer, which names nothing in a file (the loader skips it): 0.
        le_Put32(at + 12, 0);
    }
}

bool game_PositionsFromBytes(const uint8_t* data, int32_t size)
{
    // Checked before either body is touched, so both players move or neither does. Bytes past the
    // 32nd are ignored.
    if (!data || size < POSITION_FILE_BYTES)
        return false;
    for (int p = 0; p < 2; ++p) {
        const uint8_t* at = data + 16 * p;
        BodyRecord& b = body_Table[p];
        // The integers become floats without scaling. This must come first, as both calls below
        // work from the body that now holds the new position.
        b.position = FloatVector{(float)le_S32(at), (float)le_S32(at + 4), (float)le_S32(at + 8)};
        actor_SyncBodyInts(&b);
        actor_SyncObjectPosition(p, b.angles, &b.position);
    }
    return true;
}

void game_SavePlayerPositions(const char* name)
{
    char file[256];
    // A name that is too long ends the save without a message, whereas the load reports it.
    if (!PositionFileName(name, file))
        return;
    uint8_t bytes[POSITION_FILE_BYTES];
    game_PositionsToBytes(bytes);
    card_BeginAccess();
    card_WriteFile(-1, file, bytes, POSITION_FILE_BYTES);
    card_EndAccess();
}

void game_LoadPlayerPositions(const char* name)
{
    char file[256];
    if (!PositionFileName(name, file)) {
        console_Print("Error loading %s\n", name ? name : "");
        return;
    }
    // Starts as null so that the free at the end is harmless when the read hands nothing back.
    void* data = nullptr;
    int32_t size = 0;
    const int32_t result = card_ReadFile(-1, file, &data, &size);
    // A short file is refused whole: nothing is read past its end.
    if (result != CARD_OK || !game_PositionsFromBytes((const uint8_t*)data, size))
        console_Print("Error loading %s\n", file);
    // Reached after success and failure alike; the buffer is this function's to release, and the
    // positions have been copied out by now.
    std::free(data);
}

int32_t game_SavePosCommand(int32_t argc, char** argv, int32_t*, float*)
{
    return PosCommand(argc, argv, "savepos - save the players' positions\n",
                      "usage: savepos filename (.wpp will be appended)\n", game_SavePlayerPositions);
}

int32_t game_LoadPosCommand(int32_t argc, char** argv, int32_t*, float*)
{
    return PosCommand(argc, argv, "loadpos - load the players' positions\n", "usage: loadpos filename\n",
                      game_LoadPlayerPositions);
}

// ---- movers ------------------------------------------------------------------------------

MoverChain mover_Chains[MOVER_CHAINS];
// The walk only sets this and does not clear it, so a 1 may come from an earlier mover or frame.
int32_t mover_StackOverflow;

namespace {

// The hold counter grows; at the hold time the mover moves on.
void Wait(MoverRecord* m, int32_t next)
{
    // With a hold time of 30 and a FrameDelta of 2, a counter starting at 0 gives 15 calls. It is
    // zeroed on leaving, so that the next hold starts afresh.
    m->holdCounter = wrap_Add32(m->holdCounter, FrameDelta);
    if (m->holdCounter >= m->holdTime) {
        m->state = next;
        m->holdCounter = 0;
    }
}

// Forward by the step; true on reaching the end (time held there).
bool Forward(MoverRecord* m, int32_t step)
{
    m->time = wrap_Add32(m->time, step);
    if (m->time < m->trackLength)
        return false;
    // Clamped exactly to the length, which the wrap in mover_Advance leaves alone since it acts
    // only on times beyond it.
    m->time = m->trackLength;
    return true;
}

bool Backward(MoverRecord* m, int32_t step)
{
    // The mirror of Forward: landing exactly on 0 already counts as arrival.
    m->time = wrap_Sub32(m->time, step);
    if (m->time > 0)
        return false;
    m->time = 0;
    return true;
}

int32_t Lerp(int32_t a, int32_t b, int64_t fraction)
{
    // The fraction runs from 0 to 4096, so 1024 between 100 and 200 gives 125. The 64-bit
    // difference keeps far-apart values from overflowing when multiplied.
    return (int32_t)((int64_t)a + ((int64_t)b - a) * fraction / 4096);
}

// The node's keys at the mover's time: the last key at or before it, moved
// toward the next one.
void PoseNode(const MoverRecord* m, const MoverNode& n)
{
    // A node refused here keeps its object as it was, but the walk still goes on to its children.
    if (!n.keys || n.keyCount <= 0 || n.model < 0 || n.model >= m->modelCount || n.model >= OBJECT_SLOTS)
        return;
    // The scan stops at the first later key, so keys must be in ascending time. A time before the
    // first key uses that key unblended, and of several keys with the same time the last one
    // counts.
    int32_t i = 0;
    while (i + 1 < n.keyCount && n.keys[i + 1].time <= m->time)
        ++i;
    const MoverKey& k = n.keys[i];
    int32_t position[3] = {k.position[0], k.position[1], k.position[2]};
    FixedVec3 angles{k.angles[0], k.angles[1], k.angles[2], 0};
    if (i + 1 < n.keyCount && m->time > k.time) {
        const MoverKey& next = n.keys[i + 1];
        const int64_t span = (int64_t)next.time - k.time;
        // With keys at 10 and 30 and the mover at 15, this is 5 * 4096 / 20 = 1024, a quarter of
        // the way.
        const int64_t fraction = span > 0 ? ((int64_t)m->time - k.time) * 4096 / span : 0;
        for (int a = 0; a < 3; ++a)
            position[a] = Lerp(k.position[a], next.position[a], fraction);
        // Angles blend as plain numbers, with no shorter way round: halfway from 4000 to 200 is
        // 2100. The keys themselves must carry the intended direction of turn.
        angles.x = (int16_t)Lerp(k.angles[0], next.angles[0], fraction);
        angles.y = (int16_t)Lerp(k.angles[1], next.angles[1], fraction);
        angles.z = (int16_t)Lerp(k.angles[2], next.angles[2], fraction);
    }
    TransformMatrix local{};
    math_MatrixFromAnglesXYZ(&angles, &local);
    std::memcpy(local.t, position, sizeof local.t);
    ObjectRecord& o = actor_Objects[n.model];
    // The parent is an object slot, not a node index, and its matrix must already hold this
    // frame's pose, so its node has to come earlier in the walk. A node naming itself is excluded,
    // as it would build on its own last result every frame.
    if (n.parent >= 0 && n.parent < OBJECT_SLOTS && n.parent != n.model) {
        const TransformMatrix& parent = actor_Objects[n.parent].rootMatrix;
        TransformMatrix world{};
        math_MulMatrixTo(&parent, &local, &world.m[0][0]);
        const FixedVec3L p{position[0], position[1], position[2]};
        FixedVec3L t{};
        math_RotateInt(&parent, &p, &t);
        world.t[0] = t.x;
        world.t[1] = t.y;
        world.t[2] = t.z;
        o.rootMatrix = world;
    } else {
        o.rootMatrix = local;
    }
    std::memcpy(o.position, o.rootMatrix.t, sizeof o.position);
    // Tests the earlier of the two keys, on every pose, so the call repeats each frame for as long
    // as that key is the current one.
    if ((k.flags & MOVER_KEY_WAKES) && m->placement >= 0)
        ai_WakePlacement(m->placement);
}

}  // namespace

void mover_Advance(MoverRecord* m)
{
    if (!m)
        return;
    // A speed of 4096 is one unit of track per tick: FrameDelta 2 at speed 6144 gives 12288 / 4096
    // = 3. The fraction is dropped and not carried to the next frame.
    const int32_t step = wrap_Mul32(FrameDelta, m->speed) / 4096;
    // Keeps the raw frame time, not the step scaled by the speed.
    m->lastStep = FrameDelta;
    switch (m->kind) {
    case 0:
        // Runs on endlessly and relies on the wrap at the end of the function: 205 on a track of
        // 100 becomes 5, while 200 becomes 100, so a wrapped time lies between 1 and the length.
        m->time = wrap_Add32(m->time, step);
        break;
    case 1:
        // Here the hold counter limits the running time: the mover moves, looping if need be,
        // until the hold time is reached, then state 2 stops it where it is.
        if (m->state == 0 || m->state == 1) {
            m->holdCounter = wrap_Add32(m->holdCounter, FrameDelta);
            m->time = wrap_Add32(m->time, step);
            if (m->holdCounter >= m->holdTime)
                m->state = 2;
        }
        break;
    case 2:
        if (m->state == 1) {
            // Taken before Forward clamps the time. From 95 with a step of 10 on a track of 100,
            // the time becomes 100 and the hold starts at 5, so the excess counts toward the wait.
            const int32_t overshoot = wrap_Sub32(wrap_Add32(m->time, step), m->trackLength);
            if (Forward(m, step)) {
                m->state = 2;
                m->holdCounter = overshoot;
            }
        } else if (m->state == 2) {
            Wait(m, 3);
        } else if (m->state == 3) {
            if (Backward(m, step))
                m->state = 0;
        } else if (m->state == 0) {
            m->time = 0;
        }
        break;
    case 3:
        // The flag is cleared from the call after the arrival onward, not in the arriving call
        // itself.
        if (m->state == 1 && Forward(m, step))
            m->state = 2;
        else if (m->state == 2)
            m->clearedOnStop = 0;
        break;
    case 4:
    case 5:
        // Kind 4 stops before the step that would reach the end. At 95 with a step of 10 on a
        // track of 100 it stays at 95 and leaves clearedOnStop alone, while kind 5 moves to 100
        // and clears it.
        if (m->kind == 4 && m->state == 1 && wrap_Add32(m->time, step) >= m->trackLength)
            m->state = 2;
        if (m->state == 0) {
            m->time = 0;
        } else if (m->state == 1 && Forward(m, step)) {
            m->state = 2;
            m->clearedOnStop = 0;
        }
        break;
    case 6:
        // A two-way trip with a hold at each end. States 0 and 3 are resting places that no case
        // here leaves: outside code must set 1 to go out and 4 to come back.
        switch (m->state) {
        case 0: m->time = 0; break;
        case 1:
            if (Forward(m, step))
                m->state = 2;
            break;
        case 2: Wait(m, 3); break;
        case 3: m->time = m->trackLength; break;
        case 4:
            if (Backward(m, step))
                m->state = 5;
            break;
        case 5: Wait(m, 0); break;
        default: break;
        }
        break;
    case 7:
        m->time = 0;
        break;
    default:
        break;
    }
    // A negative speed can take kinds 0 and 1 below the start; they stop at 0 and do not loop
    // backward.
    if (m->time < 0)
        m->time = 0;
    // Taken round the track; a track of no length holds the start.
    if (m->time > m->trackLength)
        m->time = m->trackLength > 0 ? (m->time - 1) % m->trackLength + 1 : 0;
    // Posed even when the time has not moved, so a resting mover still rewrites its objects each
    // frame.
    mover_EvalNodeChain(m);
}

void mover_EvalNodeChain(MoverRecord* m)
{
    if (!m || m->nodeChain < 0 || m->nodeChain >= MOVER_CHAINS)
        return;
    const MoverChain& c = mover_Chains[m->nodeChain];
    if (!c.nodes || c.count <= 0)
        return;
    // Links outside the chain count as absent, just like -1.
    auto valid = [&](int32_t n) { return n >= 0 && n < c.count; };
    // The path from the root to the node being posed; a tree deeper than
    // the stack loses its deeper branches. Each node is posed once at most,
    // so links that loop end the walk.
    int32_t stack[MOVER_STACK];
    int32_t depth = 0, posed = 0;
    // Posing happens on entry, which puts every node before its children, as PoseNode needs for
    // the parent's matrix. On a full stack the node is skipped and the walk continues with
    // siblings.
    auto enter = [&](int32_t n) {
        if (depth == MOVER_STACK) {
            mover_StackOverflow = 1;
            return false;
        }
        stack[depth++] = n;
        PoseNode(m, c.nodes[n]);
        ++posed;
        return true;
    };
    enter(0);
    // Every pass either poses another node or empties the stack, so the count is enough to end a
    // walk whose links loop.
    while (depth > 0 && posed <= c.count) {
        const int32_t child = c.nodes[stack[depth - 1]].child;
        if (valid(child) && enter(child))
            continue;
        // Climbs until a popped node has a sibling, which takes the freed place, so this entry
        // cannot overflow. With 0 the parent of 1 and 3, and 1 the parent of 2, the order is 0, 1,
        // 2, 3.
        while (depth > 0) {
            const int32_t sibling = c.nodes[stack[--depth]].sibling;
            if (valid(sibling)) {
                enter(sibling);
                break;
            }
        }
    }
}
