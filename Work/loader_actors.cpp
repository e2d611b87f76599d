#include "loader.h"
#include "fatal.h"

#include "actor.h"
#include "ai.h"
#include "anim.h"
#include "body.h"
#include "camera.h"
#include "combo.h"
#include "filesys.h"
#include "frontend/effect.h"
#include "game.h"
#include "host/sound.h"
#include "host/texture.h"
#include "levelfile.h"
#include "memory.h"
#include "model.h"
#include "stub.h"
#include "wHook.h"


#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int kPart = MODEL_FILE_PART_BYTES;
constexpr int kWeaponDonor = 53;
constexpr int kFirstCopiedPart = 39;

uint8_t g_comboStore[ACTOR_SLOTS][LOADER_MAX_COMBOS * LOADER_COMBO_BYTES];

// The combined models of character 79 made for the level in play (one per
// player row at most); the next player creation frees them, when the level
// start has emptied every model instance that pointed into them.
uint8_t* g_combined[4];
int32_t g_combinedCount = 0;


// Why the last player model asked for could not be used ("<path> is
// missing", "... is cut short", "... is damaged"); empty when it could.
char g_modelTrouble[RESOURCE_PATH_SIZE + 32] = "";

int32_t TypeOfRow(int32_t row)
{
    return game_Record.PlayerCharacter[row & 1];
}

const char* Name(int32_t model)
{
    return loader_GetModelName(model);
}

// A file read whole into pool 1: image + 4, with its size from there.
uint8_t* LoadSkipped(const char* path, int32_t* size)
{
    int32_t n = 0;
    uint8_t* image = path ? (uint8_t*)filesys_LoadFilePool(path, &n, 1) : nullptr;
    if (!image || n < 4)
        return nullptr;
    *size = n - 4;
    return image + 4;
}

// Move n of the actor's table. A shifted table (an enemy's move offset,
// kept as a negative move base) has that many records fewer behind it.
MoveRecord* Move(ActorRecord* a, int32_t n)
{
    if (!a || !a->moveTable)
        return nullptr;
    int32_t room = a->moveCount + (a->moveBase < 0 ? a->moveBase : 0);
    return n >= 0 && n < room ? &a->moveTable[n] : nullptr;
}

void SetBehaviour(ActorRecord* a, int32_t n, int32_t slot)
{
    if (MoveRecord* m = Move(a, n))
        for (int k = 0; k < 4; k++)
            m->bytes[64 + k] = (uint8_t)((uint32_t)slot >> (8 * k));
}

void SetSpeed(ActorRecord* a, int32_t n, int32_t speed)
{
    if (MoveRecord* m = Move(a, n)) {
        m->bytes[50] = (uint8_t)speed;
        m->bytes[51] = (uint8_t)((uint32_t)speed >> 8);
    }
}

void SetNumbers(MoveRecord* m, int32_t n)
{
    m->bytes[4] = m->bytes[6] = (uint8_t)n;
    m->bytes[5] = m->bytes[7] = (uint8_t)(n >> 8);
}

bool CopyMove(ActorRecord* a, int32_t to, int32_t from)
{
    MoveRecord* d = Move(a, to);
    MoveRecord* s = Move(a, from);
    if (!d || !s)
        return false;
    std::memmove(d, s, sizeof *d);
    return true;
}

// The player's own directory entry n, or null.
AnimDirEntry* Dir(ActorRecord* a, int32_t n)
{
    AnimPlayer* p = anim_PlayerOf(a);
    if (!p || !p->readerA.directory || n < 0 || n >= p->readerA.moveCount)
        return nullptr;
    return const_cast<AnimDirEntry*>(p->readerA.directory) + n;
}

bool CopyDir(ActorRecord* a, int32_t to, int32_t from)
{
    AnimDirEntry* d = Dir(a, to);
    AnimDirEntry* s = Dir(a, from);
    if (!d || !s)
        return false;
    std::memmove(d, s, sizeof *d);
    return true;
}

// The move named by byte 3 of combo entry k.
int32_t ComboMove(ActorRecord* a, int32_t k)
{
    if (!a->comboTable || k >= a->comboCount)
        return -1;
    return a->comboTable[k * LOADER_COMBO_BYTES + 3];
}

void StartHealth(int32_t row, int32_t type)
{
    int32_t h = type >= 0 && type < GAME_CHARACTER_ENTRIES ? game_Record.CharMaxHealth[type] : 100;
    game_SetMaxHealth(row, h);
    game_SetHealth(row, h);
}

} // namespace

void loader_FreeCombinedModels()
{
    for (int32_t i = 0; i < g_combinedCount; i++)
        std::free(g_combined[i]);
    g_combinedCount = 0;
}

ActorRecord* loader_CreateActor(int32_t row, int32_t type, uint8_t* model, uint8_t* anims, ActorSetupFn setup)
{
    memory_SetDefaultPool(-1);
    ObjectRecord* o = actor_CreateModelObject(Name(type), model, -1);
    if (!o) {
        memory_SetDefaultPool(0);
        return nullptr;
    }
    anim_AttachPlayer(o, anims, o->links[LINK_MODEL]);
    actor_AttachBody(o);
    ActorRecord* a = actor_AllocSlot(o, type, setup);
    actor_LoadEventTable(a, anims);
    (void)row;
    memory_SetDefaultPool(0);
    return a;
}

uint8_t* loader_LoadCharacterAnims(int32_t row)
{
    int32_t t = TypeOfRow(row);
    if (t < 0 || t >= LOADER_MODEL_COUNT)
        return nullptr;
    const char* name;
    if (LevelId != 8 && LevelId != 12)
        name = t <= 8 ? Name(t) : loader_GetAnimSetName(loader_ModelRecords[t].animSet);
    else
        name = Name(0);
    const char* path = path_ResourceExt(name, 7, "cad");
    if (loader_ModelRecords[t].moveOffset >= 0)
        path = path_ResourceExt(Name(t), 7, "cad");
    if (t == 41)
        path = path_ResourceExt("turret_a", 7, "cad");
    int32_t size = 0;
    uint8_t* set = LoadSkipped(path, &size);
    // A set that does not hold together is not used.
    if (!set || !anim_RegisterSet(set, size))
        return nullptr;
    return set;
}

uint8_t* loader_LoadPlayerModel(int32_t row)
{
    int32_t t = TypeOfRow(row);
    if (t < 0 || t >= LOADER_MODEL_COUNT)
        return nullptr;
    const char* path = path_ResourceExt(Name(t == 79 ? 10 : t), 6, "bmd");
    char where[RESOURCE_PATH_SIZE];
    std::snprintf(where, sizeof where, "%s", path ? path : "");
    g_modelTrouble[0] = '\0';
    int32_t n = 0;
    uint8_t* image = path ? (uint8_t*)filesys_LoadFilePool(where, &n, 1) : nullptr;
    if (!image || n < 4) {
        std::snprintf(g_modelTrouble, sizeof g_modelTrouble, "%s is %s", where, image ? "cut short" : "missing");
        return nullptr;
    }
    int32_t size = n - 4;
    uint8_t* model = image + 4;
    if (t == 79)
        loader_AttachWeapon(&model, &size);
    if (!model_CheckFile(model, size)) {
        std::snprintf(g_modelTrouble, sizeof g_modelTrouble, "%s is damaged", where);
        return nullptr;
    }
    loader_Models[t] = model;
    loader_ModelSizes[t] = size;
    return model;
}

void loader_AttachWeapon(uint8_t** modelPtr, int32_t* sizePtr)
{
    uint8_t* m = *modelPtr;
    int32_t s = *sizePtr;
    int32_t donorSize = 0;
    uint8_t* d = LoadSkipped(path_ResourceExt(Name(kWeaponDonor), 6, "bmd"), &donorSize);
    if (!d || !m || s < kPart * 2 || !model_CheckFile(d, donorSize))
        return;
    ModelFilePart* w = loader_FindPart((ModelFilePart*)d, donorSize, "weapon1");
    ModelFilePart* target = loader_FindPart((ModelFilePart*)m, s, "weapon1");
    // The part search reaches records that the donor's tree does not, so the
    // part lent here is checked on its own: its blocks and sub-parts must lie
    // in the donor, and the sub-parts must fit the copy's records 39 on.
    if (!w || !target || !model_PartInside(w, donorSize))
        return;
    int64_t b = w->countB();
    int64_t c = w->countC();
    int16_t subs = w->childCount();
    if ((int64_t)(kFirstCopiedPart + subs) * kPart > s)
        return;
    int64_t extra = 8 * c + 152 * b;
    if ((int64_t)s + extra > INT32_MAX)
        return;
    if (g_combinedCount >= (int32_t)(sizeof g_combined / sizeof g_combined[0]))
        return;
    uint8_t* copy = (uint8_t*)std::calloc((size_t)(s + extra), 1);
    if (!copy)
        return;
    g_combined[g_combinedCount++] = copy;
    std::memcpy(copy, m, (size_t)s);
    uint8_t* out = copy + s;
    auto append = [&](ModelFilePart::Block at, int64_t count, int64_t bytes) {
        if (count == 0)
            return;
        std::memcpy(out, d + (int32_t)w->block(at), (size_t)(count * bytes));
        out += count * bytes;
    };
    append(ModelFilePart::BLOCK_C0, c, 4);
    append(ModelFilePart::BLOCK_C1, c, 4);
    append(ModelFilePart::BLOCK_B128, b, 128);
    append(ModelFilePart::BLOCK_B16, b, 16);
    append(ModelFilePart::BLOCK_B8, b, 8);
    ModelFilePart* parts = (ModelFilePart*)copy;
    const ModelFilePart* donor = (const ModelFilePart*)d;
    for (int16_t k = 0; k < subs; k++)
        parts[kFirstCopiedPart + k] = donor[w->child(k)];
    ModelFilePart& part = parts[target - (ModelFilePart*)m];
    part = *w;
    part.setBlock(ModelFilePart::BLOCK_C0, (uint32_t)s);
    part.setBlock(ModelFilePart::BLOCK_C1, (uint32_t)(s + 4 * c));
    part.setBlock(ModelFilePart::BLOCK_B128, (uint32_t)(s + 8 * c));
    part.setBlock(ModelFilePart::BLOCK_B16, (uint32_t)(s + 8 * c + 128 * b));
    part.setBlock(ModelFilePart::BLOCK_B8, (uint32_t)(s + 8 * c + 144 * b));
    for (int16_t k = 0; k < subs; k++)
        part.setChild(k, (uint32_t)(kFirstCopiedPart + k));
    *modelPtr = copy;
    *sizePtr = (int32_t)(s + extra);
}

void loader_LoadCombos(int32_t row, ActorRecord* actor)
{
    if (!actor)
        return;
    int32_t model = actor->type == 79 ? kWeaponDonor : TypeOfRow(row);
    const char* path = path_ResourceExt(Name(model), 3, "cmb");
    // Only a file that cannot be opened gives way to model 17's; an empty
    // one is read, and holds no combos.
    int32_t size = filesys_FileSizeIfPresent(path);
    if (size < 0) {
        path = path_ResourceExt(Name(17), 3, "cmb");
        size = filesys_FileSizeIfPresent(path);
    }
    if (size >= 0) {
        // The size is checked before the table is filled.
        if ((uint32_t)size / LOADER_COMBO_BYTES > (uint32_t)LOADER_MAX_COMBOS)
            fatal_Exit("combo file %s: %u entries, more than the %d the table holds", path,
                       (uint32_t)size / LOADER_COMBO_BYTES, LOADER_MAX_COMBOS);
        if (!actor->comboTable && actor->slot >= 0 && actor->slot < ACTOR_SLOTS)
            actor->comboTable = g_comboStore[actor->slot];
        if (actor->comboTable) {
            int32_t got = filesys_LoadFileMax(path, actor->comboTable, LOADER_MAX_COMBOS * LOADER_COMBO_BYTES);
            actor->comboCount = (int16_t)((uint32_t)got / LOADER_COMBO_BYTES);
            // Checked here too, so that the stop names the file.
            const int32_t bad = combo_CheckOrder(actor);
            if (bad >= 0)
                fatal_Exit("combo file %s: entry %d is out of order", path, bad);
            combo_PrepareTable(actor);
        }
    }
    switch (actor->type) {
    case 0:
        SetBehaviour(actor, 66, 14);
        break;
    case 4:
        SetBehaviour(actor, 99, 24);
        break;
    case 1:
        SetBehaviour(actor, 66, 14);
        SetBehaviour(actor, 127, 17);
        break;
    case 2:
        SetBehaviour(actor, 127, 20);
        break;
    }
    if (MoveRecord* m = Move(actor, 25))
        m->bytes[12] = 10;
}

namespace {

// The per-character adjustments; editTables false leaves the move table and
// the directory alone (the actor shares them with one already adjusted) and
// makes only the actor's own changes.
void SetupCharacter(ActorRecord* a, bool editTables)
{
    int32_t t = a->type;
    int32_t m[7];
    for (int k = 0; k < 7; k++)
        m[k] = ComboMove(a, k);
    if (ai_IsPlayableEnemy(t)) {
        game_SetMaxHealth(a->statRow, 200);
        game_SetHealth(a->statRow, 200);
        game_SetMaxForce(a->statRow, 200);
        game_SetForce(a->statRow, 200);
        if (editTables)
            for (int32_t n = 33; n <= 50; n++)
                if (MoveRecord* mv = Move(a, n))
                    mv->setFlags(mv->flags() | 0x1000000);
        if (t == 53 || t == 79) {
            MoveRecord* mv = Move(a, 71);
            if (mv && std::strncmp((const char*)mv->bytes + 68, "gs_stab_base", 13) == 0) {
                if (editTables) {
                    std::memset(mv->bytes + 28, 0, 16);
                    std::memcpy(mv->bytes + 28, "vggatk2", 7);
                    std::memcpy(mv->bytes + 36, "pnchswng", 8);
                }
                if (AnimPlayer* p = anim_PlayerOf(a)) {
                    p->triggerDeadline[0] = 19200;
                    p->triggerDeadline[1] = 21248;
                }
            }
        }
        if (editTables) {
            if (t == 15) {
                for (int k : {0, 1, 2, 3, 5})
                    SetSpeed(a, m[k], 6963);
                SetSpeed(a, m[4], 5324);
            } else if (t == 36) {
                for (int k = 0; k < 4; k++)
                    SetSpeed(a, m[k], 6963);
            } else if (t == 49) {
                for (int k = 0; k < 7; k++)
                    SetSpeed(a, m[k], 6963);
            } else if (t == 53 || t == 79) {
                for (int k = 0; k < 3; k++)
                    SetSpeed(a, m[k], 6144);
            }
        }
    }
    if (LevelId == 11)
        if (BodyRecord* body = body_OfActor(a))
            body->radius = 80;
    if (!editTables)
        return;
    if (t == 30) {
        MoveRecord* src = Move(a, 71);
        int32_t k = src ? src->animNumber() : -1;
        if (src && CopyDir(a, 15, k) && CopyMove(a, 15, 71)) {
            MoveRecord* m15 = Move(a, 15);
            m15->bytes[16] = m15->bytes[17] = 0;
            m15->bytes[24] = 0;
            SetNumbers(m15, 15);
            SetSpeed(a, 15, 8192);
            if (CopyDir(a, 21, k) && CopyMove(a, 21, 15)) {
                AnimDirEntry* d21 = Dir(a, 21);
                d21->bytes[10] = 13;
                d21->bytes[11] = 0;
                MoveRecord* m21 = Move(a, 21);
                m21->setFlags(0xA0000003u);
                SetNumbers(m21, 21);
                SetSpeed(a, 21, -1);
            }
        }
        SetSpeed(a, m[0], 8192);
        SetSpeed(a, m[1], 12288);
        SetSpeed(a, m[2], 12288);
        SetSpeed(a, m[3], 8192);
        SetSpeed(a, m[4], 8192);
        CopyMove(a, 19, 0);
        if (MoveRecord* m61 = Move(a, 61)) {
            m61->bytes[6] = (uint8_t)a->moveCount;
            m61->bytes[7] = (uint8_t)(a->moveCount >> 8);
        }
    }
    if (t == 79 || t == 53 || t == 54) {
        if (MoveRecord* m2 = Move(a, 2)) {
            int32_t v = (int32_t)(m2->speedA() * 1.2);
            m2->bytes[16] = (uint8_t)v;
            m2->bytes[17] = (uint8_t)(v >> 8);
        }
        if (CopyDir(a, 63, 24) && CopyMove(a, 63, 24))
            SetNumbers(Move(a, 63), 63);
        if (CopyDir(a, 62, 24) && CopyMove(a, 62, 24)) {
            AnimDirEntry* d62 = Dir(a, 62);
            d62->bytes[6] = 2;
            d62->bytes[7] = 0;
            SetNumbers(Move(a, 62), 62);
        }
    }
    if (t == 15 || t == 21 || t == 18)
        CopyMove(a, 82, 0);
    if (t == 37)
        SetBehaviour(a, 72, 49);
    int32_t source = (t == 79 || t == 53) ? 76 : t == 50 ? 73 : t == 26 ? 66 : t == 15 ? 75 : -1;
    if (source >= 0 && CopyMove(a, 65, source))
        SetBehaviour(a, 65, 25);
    if (LevelId == 20) {
        int32_t src = t == 17 ? 15 : (t == 6 || t == 7) ? 16 : -1;
        if (src >= 0)
            for (int32_t n : {16, 17, 18})
                if (n != src)
                    CopyMove(a, n, src);
    }
}

} // namespace

int32_t loader_SetupCharacter(ActorRecord* a)
{
    if (a)
        SetupCharacter(a, true);
    return 0;
}

void loader_CreatePlayers()
{
    GameRecord& g = game_Record;
    stub_FrontEndHook();
    if (LevelId == 11) {
        g.PlayerCharacter[0] = 26;
        g.PlayerCharacter[1] = 28;
    } else if (LevelId == 12) {
        g.PlayerCharacter[0] = 62;
        g.PlayerCharacter[1] = 15;
    } else if (LevelId == 13) {
        g.PlayerCharacter[0] = 54;
        g.PlayerCharacter[1] = 53;
    }
    sound_FreeBank(3);
    sound_FreeBank(2);
    sound_FreeBank(1);
    loader_FreeCombinedModels();
    loader_ClearTables();
    texture_Flush(14);
    bool two = g.PlayerCount == 2;
    if (LevelId != 0) {
        sound_LoadBank(Name(TypeOfRow(0)), 1);
        if (two)
            sound_LoadBank(Name(TypeOfRow(1)), 2);
    }
    uint8_t* anims = loader_LoadCharacterAnims(0);
    uint8_t* model = loader_LoadPlayerModel(0);
    ActorRecord* a = loader_CreateActor(0, TypeOfRow(0), model, anims, roster_SetupSabre);
    // The level plays on without its player; whoever runs it is told which
    // file took the fighter away.
    if (!a)
        std::fprintf(stderr, "qvk: level %d starts without a player to control: %s\n", int(LevelId),
                     g_modelTrouble[0] ? g_modelTrouble : "the fighter could not be made");
    if (a) {
        loader_LoadCombos(0, a);
        a->aura = effect_SpawnActorAura(a->slot, 48);
        StartHealth(0, a->type);
    }
    ActorRecord* b = nullptr;
    if (LevelId == 12) {
        uint8_t* model1 = loader_LoadPlayerModel(1);
        b = loader_CreateActor(1, TypeOfRow(1), model1, anims, roster_SetupSabre);
    } else if (two) {
        uint8_t* anims1 = loader_LoadCharacterAnims(1);
        uint8_t* model1 = loader_LoadPlayerModel(1);
        b = loader_CreateActor(1, TypeOfRow(1), model1, anims1, roster_SetupSabre);
        if (b) {
            loader_LoadCombos(1, b);
            b->aura = effect_SpawnActorAura(b->slot, 48);
            StartHealth(1, b->type);
        }
    } else {
        b = loader_CreateActor(1, TypeOfRow(0), model, anims, roster_SetupSabre);
    }
    if (a && b) {
        a->opponent = b;
        b->opponent = a;
    }
    if (two) {
        camera_SetMode(0);
    } else if (b) {
        if (LevelId == 12) {
            actor_SetPartFlags(b, 4, 32);
        } else {
            for (int32_t part : {4, 3, 0, 2, 1})
                actor_SetPartFlags(b, part, 32);
            camera_SetMode(1);
        }
    }
    loader_SetupCharacter(a);
    // A partner that mirrors player 1 shares its move table: the table is
    // adjusted once, and only the partner's own values are set.
    if (b)
        SetupCharacter(b, !(a && b->moveTable == a->moveTable && b->type == a->type));
}

int32_t loader_CreateEnemy(AiBrain* e)
{
    if (!e || !e->placement)
        return 0;
    const EnemyPlacement& p = e->placement;
    int32_t k = p.enemyKind();
    // Only the entries the level fills: a negative index would read before
    // the table and 20 an entry nothing filled.
    if (k < 0 || k >= LOADER_LEVEL_ENEMY_TYPES)
        return 0;
    int32_t m = loader_EnemyTypes[k].model;
    if (m < 0 || m >= LOADER_MODEL_COUNT || !loader_Models[m]) {
        host_Printf("loader_CreateEnemy: model not loaded\n");
        return 0;
    }
    uint8_t* set = loader_ModelRecords[m].animSet < LOADER_ANIMSET_COUNT ? (uint8_t*)loader_AnimSets[loader_ModelRecords[m].animSet] : nullptr;
    if (!set) {
        host_Printf("loader_CreateEnemy: anim not loaded\n");
        return 0;
    }
    ActorRecord* a = loader_CreateActor(-1, m, (uint8_t*)loader_Models[m], set, ai_SetupEnemyType);
    if (!a)
        return 0;
    ai_EnemyBaseType(a);
    a->opponent = level_Record.player1;
    a->brain = e;
    e->actor = a;
    a->aiData = ai_GetEnemyDataPart(loader_EnemyTypes[k].listPosition, e->dataPart);
    if (a->type != 72)
        a->aura = effect_SpawnActorAura(a->slot, a->auraTime);
    int32_t at[3];
    p.position(at);
    actor_SetPosition(a, at[0], at[1], at[2]);
    game_SetMaxHealth(a->statRow, (int16_t)p.startHealth());
    game_SetHealth(a->statRow, (int16_t)p.startHealth());
    actor_Respawn(a);
    actor_SetHeading(a, (int16_t)p.startHeading());
    int8_t offset = loader_ModelRecords[m].moveOffset;
    AnimPlayer* player = anim_PlayerOf(a);
    if (offset >= 0 && player && a->moveCount > offset) {
        // The tables move forward; the count stays, since the animation
        // numbers of the moves still count from the set's start.
        player->moveTable += offset;
        a->moveTable += offset;
        a->moveBase = (int16_t)-offset;
        a->flags |= 0x8000;
        player->flags |= ANIM_FLAG_ENEMY;
        for (int32_t n = 0; n < 8; n++)
            if (MoveRecord* mv = Move(a, n)) {
                mv->bytes[4] = (uint8_t)n;
                mv->bytes[5] = 0;
            }
        anim_PlayIfPriorityAtLeast(a, Move(a, 0));
    } else {
        a->moveBase = 0;
    }
    if (BodyRecord* body = body_OfActor(a)) {
        int32_t mode = e->movementMode;
        if (mode >= 2 && mode <= 4) {
            body->moveMode = mode - 1;
            body->flags |= BODY_FLIES;
        } else {
            body->moveMode = 0;
            body->flags &= ~BODY_FLIES;
        }
    }
    if (MoveRecord* m2 = Move(a, 2))
        if (MoveRecord* m1 = Move(a, 1))
            m2->bytes[13] = m1->bytes[13];
    switch (m) {
    case 9:
        SetBehaviour(a, 86, 24);
        a->flags2 |= 0x200;
        break;
    case 21:
        for (int32_t n : {95, 96, 97, 114})
            SetBehaviour(a, n, 11);
        break;
    case 34:
        SetBehaviour(a, 76, 25);
        a->flags2 |= 0x200;
        break;
    case 56:
        SetBehaviour(a, 76, 25);
        break;
    case 30: case 40: case 43: case 47: case 51: case 77: case 106:
        a->flags2 |= 0x200;
        break;
    }
    return a->slot;
}
