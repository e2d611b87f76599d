// Writes the seed corpus of every fuzz target: <out>/<target>/<n>.
#include "effects.h"
#include "support/ai_files.h"
#include "support/aiscript.h"
#include "support/anim_files.h"
#include "support/archive.h"
#include "support/console_files.h"
#include "support/combo_files.h"
#include "support/models.h"
#include "support/powerup_files.h"
#include "support/effect_files.h"
#include "support/camerafile.h"
#include "support/levelfile.h"
#include "support/fbx.h"
#include "support/images.h"
#include "support/ogg_movie.h"
#include "support/savefiles.h"
#include "support/sprite_layout.h"

#include "d3d12/pipelinecache.h"
#include "dxc/shadercache.h"

#include <ogg/ogg.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes one seed as <dir>/<n>. The mkdir makes a single folder level and its result is ignored,
// so a folder that exists already is fine, but the parent has to be there first, which main sees
// to. A file that cannot be opened is passed over without a message.
void Write(const std::string& dir, int n, const Bytes& b)
{
    mkdir(dir.c_str(), 0755);
    std::string path = dir + "/" + std::to_string(n);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        // An empty vector may have a null data pointer, so the write is skipped, yet the file has
        // already been created and an empty seed still exists at zero length.
        if (!b.empty())
            std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
}

// A seed's place in the list is its file name, so a second run overwrites the same names.
// Shortening a list leaves the higher-numbered files of an earlier run in the folder.
void Seeds(const std::string& dir, const std::vector<Bytes>& seeds)
{
    for (size_t i = 0; i < seeds.size(); i++)
        Write(dir, (int)i, seeds[i]);
}

// A grid with flat, switchable and free polygons, and a file of every chunk.
// A movie whose Theora identification header states another frame and
// picture size: the header's page gets its checksum again, so the stream
// stays one that Ogg accepts.
Bytes WithFrameSize(Bytes movie, uint32_t width, uint32_t height)
{
    // The packet type byte 0x80 followed by the codec's name, which is how a Theora identification
    // header begins.
    static const uint8_t kMagic[7] = {0x80, 't', 'h', 'e', 'o', 'r', 'a'};
    // Walks the Ogg pages from the start. A page is 27 fixed bytes, then a table of as many
    // segment lengths as byte 26 says, then a body as long as those lengths added up. The next
    // page starts right after the body.
    for (size_t at = 0; at + 27 <= movie.size();) {
        if (std::memcmp(movie.data() + at, "OggS", 4) != 0)
            break;
        const size_t segments = movie[at + 26];
        size_t body = 0;
        // The second condition keeps the sum inside the movie when the segment table is cut off.
        // The head then reaches past the end by itself, so the check below leaves the loop.
        for (size_t i = 0; i < segments && at + 27 + i < movie.size(); ++i)
            body += movie[at + 27 + i];
        const size_t head = 27 + segments;
        if (at + head + body > movie.size())
            break;
        uint8_t* b = movie.data() + at + head;
        // The fields end at byte 20 of the packet, so a body of 22 bytes has room for the whole
        // overwrite.
        if (body >= 22 && std::memcmp(b, kMagic, sizeof kMagic) == 0) {
            // The frame is counted in 16-pixel macroblocks, rounded up: 99,999 gives 100,014 / 16
            // = 6,250. The picture size itself stays in pixels. All the fields are stored high
            // byte first, the block counts in two bytes and the picture's width and height in
            // three.
            const uint32_t across = (width + 15) / 16, down = (height + 15) / 16;
            const uint8_t fields[10] = {uint8_t(across >> 8), uint8_t(across), uint8_t(down >> 8), uint8_t(down),
                                        uint8_t(width >> 16), uint8_t(width >> 8), uint8_t(width),
                                        uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height)};
            std::memcpy(b + 10, fields, sizeof fields);
            // The page points into the movie's own bytes, so the checksum is written in place. It
            // covers head and body, which is why it has to come after the new fields are copied
            // in.
            ogg_page page{movie.data() + at, (long)head, b, (long)body};
            ogg_page_checksum_set(&page);
            break;
        }
        at += head + body;
    }
    // The movie was taken by value, so the caller's bytes are untouched. Without an identification
    // header it comes back as it was.
    return movie;
}

// Builds two seeds: a collision grid cut down to the parts the level target takes, and a file made
// of chunks.
std::vector<Bytes> LevelSeeds()
{
    using namespace levelfile;
    GridBuilder g(2);
    uint32_t flat = g.plane(0, 511, 0);
    Piece plain;
    plain.polys.push_back(PiecePoly{flat, 1, 0, 3, 2});
    // This piece has to be added before the switchable one, whose Switch holds the number returned
    // here. Both share the polygon, since the second starts as a copy of the first.
    uint32_t low = g.piece(plain);
    Piece sw = plain;
    sw.switchable = true;
    sw.sw = Switch{low, 1, 0, 2, 3};
    uint32_t high = g.piece(sw);
    g.block(3, 1, 2, 8, 0, {Entry{high}, Entry{low}});
    g.block(4, 1, 2, 8, 0, {Entry{high}});
    const int16_t h[4] = {300, 300, 300, 300};
    // The corners span 256 units each way, 31232 to 31488 in x and -32256 to -32000 in z, and all
    // four are at height 300.
    const int32_t x[4] = {31232, 31488, 31232, 31488}, z[4] = {-32256, -32256, -32000, -32000};
    g.objectBlock(5, 1, 1, 4, g.objectPolygon(flat, 0, 0, h, x, z));
    // The grid form of the level target: rows, header words 0 and 3, the
    // cells and the words after the fixed tables.
    Bytes built = g.build();
    // The cells are 2,048 bytes and the fixed tables, which begin with them, 6,912 words or 27,648
    // bytes. Both are counted from byte 16, just after the four header words.
    const size_t cells = 2 * 1024, fixedBytes = (2 * 256 + 256 + 6144) * 4;
    // Two lead bytes, then bytes 0-3 and 12-15 of the built grid, its cells at 16-2063, and
    // everything from 27,664 on. Header words 1 and 2 and the rest of the fixed tables are left
    // out, which keeps the seed small. These offsets must follow any change to the grid's layout.
    Bytes grid = {1, 1};
    grid.insert(grid.end(), built.begin(), built.begin() + 4);
    grid.insert(grid.end(), built.begin() + 12, built.begin() + 16);
    grid.insert(grid.end(), built.begin() + 16, built.begin() + 16 + cells);
    grid.insert(grid.end(), built.begin() + 16 + fixedBytes, built.end());

    LevelWriter all;
    all.materials({Bytes(16, 1)});
    all.enemies({enemyRecord(3, 100, -50, 7)});
    all.aiScripts({aiRecord(5, 2, 80)});
    all.names({"blades"});
    const int16_t words[4] = {1, 2, 3, 4};
    all.map(0x102, 0, 10, 20, 30, words, Bytes(8, 0));
    all.library({{33, 1}});
    all.objects({objectRecord(3, {{1, 0}}, 2)});
    all.counted("B3D_TAMP", 2, 4);
    all.sized("B3D_TEPL", Bytes(16, 0));
    all.dlly(Bytes(1024, 0));
    all.counted("B3D_THIN", 1, 20);
    return {grid, all.bytes()};
}

} // namespace

// Writes one subfolder for each target, in no required order. The result is 2 when no folder is
// given and 0 otherwise, whether or not each file could be written.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: qvk_fuzz_seeds <folder>\n");
        return 2;
    }
    std::string out = argv[1];
    // Made before any call to Seeds, because each target's folder goes directly inside it. Folders
    // above this one are not created.
    mkdir(out.c_str(), 0755);

    Seeds(out + "/spritelayout", {WriteSpriteLayout({{0x0A0B, 1, 2, 3, 4}, {7, 8, 9, 10, 11}}, 1),
                                  WriteSpriteLayout({{1, 2, 3, 4, 5}}, 3), WriteSpriteLayout({}, 0)});
    Seeds(out + "/keyfile", {WriteKeyFile(176, 24, {{'a', "cls"}, {241, "color ff0000"}}),
                             WriteKeyFile(0, 2, {}), WriteKeyFile(255, 65, std::vector<KeyBinding>(64, {'k', "exit"}))});
    // In the first program the loop prints for I=1 and takes the subroutine at 100 for I=2 and
    // I=3. END at 50 stands between the loop and the subroutine, so the lines from 100 are reached
    // through GOSUB. The two listings together spread many statements over few lines.
    Seeds(out + "/basic",
          {WriteProgramFile({"10 FOR I=1 TO 3 STEP 1", "20 IF I>1 THEN GOSUB 100 ELSE PRINT \"A\";I,-2^3", "30 NEXT",
                             "40 SPRINT 1 2 3 \"S\",(4+5)*6/7%8", "50 END", "100 ANIM PLAY 1 2,PLAY 3",
                             "110 LINE 1 2 3 4", "120 KEYHELD \"a\"", "130 JOYPAD 3", "140 REM x",
                             "150 INPUT \"p\";Q", "160 RETURN"}),
           WriteProgramFile({"10 A=A+1", "20 SYSTEM \"list\"", "30 IF A<3 THEN GOTO 10", "40 NODE 1 2 3",
                             "50 CIRCLE 1 2 3", "60 POINT 1 2", "70 MOVE 1 2 3", "80 KEYPRESS 65", "90 CYCLE"})});

    Bytes sprite = EffectElement(1, 3);
    PutU32(sprite, 48, 0x10);
    Bytes ring = EffectElement(4, 7);
    PutU16(ring, 38, 0x40);
    const Bytes spark = SpriteElement({.material = 4, .velocity = {30, 60, 0}, .acceleration = {0, -8, 0},
                                       .brightnessRate = -4, .brightnessLimit = -1, .scaleRate = -40,
                                       .flags = SPRITE_FLPA | SPRITE_FLIK | SPRITE_SHRD});
    const Bytes shock = RingElement({.material = 11, .brightness = {200, -4, 0, 255},
                                     .innerRadius = {10, 20, -1, 400}, .outerRadius = {40, 24, 0, 500},
                                     .flags = 0x0b, .colour = 40, .spin = 9, .life = 30 * 256});
    // These go from a file with no elements, through plain and patched elements and a lone one
    // with an explicit second argument, to one whose embedded elements name definitions 0 and 1.
    Seeds(out + "/effects", {WriteEffectFile({}), WriteEffectFile({sprite, EffectElement(3, 2), ring, EffectElement(2, 1)}),
                             WriteEffectFile({sprite}, 16u),
                             WriteEffectFile({spark, shock, EmbedElement({.definition = 0, .delay = 1, .repeat = 2}),
                                              EmbedElement({.definition = 1})})});

    Bytes shot(34, 0);
    shot[4] = 0xFF;
    // The target loads the same bytes as both the projectile and the particle table, so there is a
    // seed in each record size, 34 and 48 bytes.
    Seeds(out + "/tables", {WriteRecordTable(std::vector<Bytes>(32, shot), 34), WriteRecordTable({Bytes(48, 1)}, 48)});

    // One odd byte at index 7 splits the data into runs of 7, 1 and 292 equal bytes. The last is
    // longer than a single byte can count, so the packer meets both a short run and a very long
    // one.
    Bytes data(300, 0x41);
    data[7] = 3;
    // A packed member beside a plain one, an archive with a tiny member, and a packed stream with
    // no archive around it.
    Seeds(out + "/archive", {WriteArchive({{"a.bin", PackedMember(data, 1, 2)}, {"b.bin", data}}),
                             WriteArchive({{"a.bin", Bytes{1, 2, 3}}}), RlePack(data)});
    Seeds(out + "/levelfile", LevelSeeds());
    // Level meshes: a quad of two triangles with uvs and colours in one part,
    // and a polygon split over an opaque and a glass part.
    Bytes quad = {4, 6, 2, 1, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    // Each corner's number is written three times, 18 bytes for the six corners. The two
    // triangles, 0 1 2 and 1 3 2, share the edge between 1 and 2.
    for (uint8_t c : {0, 1, 2, 1, 3, 2})
        quad.insert(quad.end(), {c, c, c});
    quad.insert(quad.end(), {0, 3, 3, 3, 2, 0, 1, 4, 'r', 'o', 'c', 'k'});
    Bytes polygon = {5, 5, 1, 2, 1, 0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0, 1, 1, 0};
    for (uint8_t c : {0, 1, 2, 3, 4})
        polygon.insert(polygon.end(), {c, c, c});
    polygon.insert(polygon.end(), {0, 5, 1, 0, 4, 'r', 'o', 'c', 'k', 1, 0, 12});
    // The name has twelve characters, the number that ends the bytes before it. A different name
    // needs that number changed too.
    for (char ch : std::string("t_orange.tga"))
        polygon.push_back(uint8_t(ch));
    Seeds(out + "/levelmesh", {quad, polygon});
    AnimSetSpec anims;
    anims.boneCount = 2;
    AnimSpec a;
    // Six frames with values that move a little each time, the second group's first going from 100
    // to 110. Only frame 3 has a 1 in that group's last place, so the data is not a plain repeat.
    for (int f = 0; f < 6; f++)
        a.frames.push_back({{(int16_t)f, 0, 0, 0}, {(int16_t)(100 + 2 * f), 8, 0, (int16_t)(f == 3)}, {0, 0, 40, 0}});
    a.leadIn = 2;
    // The animation is listed twice so that the blending move, which asks for number 1, has one to
    // refer to.
    anims.anims = {a, a};
    MoveSpec loop;
    loop.flags = 0x80000000u;
    loop.endMargin = 1;
    MoveSpec blend;
    blend.anim = 1;
    blend.blendIn = 5;
    MoveSpec shared;
    shared.flags = 0x20;
    anims.moves = {loop, blend, shared};
    AnimSetFiles files = WriteAnimSet(anims, 40);
    Seeds(out + "/animset", {Bytes(files.set.begin() + 4, files.set.end())});
    // The three tables sit at fixed places: the first at 0, the second at 2,048 and the third at
    // 10,240. Each resize fills the gap with zeros, and would cut off a table that outgrew its
    // room.
    Bytes tables = files.huff.opt;
    tables.resize(2048, 0);
    tables.insert(tables.end(), files.huff.tab.begin(), files.huff.tab.end());
    tables.resize(2048 + 8192, 0);
    tables.insert(tables.end(), files.huff.val.begin(), files.huff.val.end());
    Seeds(out + "/hufftables", {tables});
    // Loader: a pick-up model of 2 records and a whole camera file; a short
    // model and a short camera file.
    auto loaderSeed = [](const Bytes& model, const Bytes& camera) {
        Bytes b = {(uint8_t)model.size(), (uint8_t)(model.size() >> 8)};
        b.insert(b.end(), model.begin(), model.end());
        b.insert(b.end(), camera.begin(), camera.end());
        return b;
    };
    ModelPartSpec spare, root;
    root.b = root.c = 1;
    root.texture = "pick-up.bmp";
    CameraZone zone{};
    zone.flags = 0x2014;
    zone.x = -5;
    Seeds(out + "/loader", {loaderSeed(WriteModel({spare, root}), camerafile::file({zone})),
                            loaderSeed(Bytes(100, 7), camerafile::file({CameraZone{}, zone}, 3 * 32))});
    // Children are given as indices into this array: the body holds weapon1 and the arm, and the
    // arm holds the hand. Record 0 keeps its defaults, so the tree starts at 1.
    std::vector<ModelPartSpec> parts(5);
    parts[1] = {"body", ZonePartId(0), {1, 2, 3}, 1, 2, true, "leftsaber.bmp", {2, 3}};
    parts[2] = {"weapon1", ZonePartId(12), {4, 5, 6}, 0, 0, false, "", {}};
    parts[3] = {"arm", 0, {-1, -2, -3}, 1, 0, false, "x.bmp", {4}};
    parts[4] = {"hand", 0xFFFFFFFFu, {0, 0, 9}, 0, 0, false, "a.png", {}};
    Bytes model = WriteModel(parts);
    // A drawn tree: a painted box with a child box and a triangle leaf.
    std::vector<ModelPartSpec> drawn(4);
    drawn[1] = PaintedCube("root", 0x1000, 20, 0xff0000);
    drawn[2] = PaintedCube("child", 0x1001, 10, 0x00ff00);
    drawn[3] = PaintedCube("leaf", 0x1002, 5, 0x0000ff);
    drawn[3].faces[3] = 0x7fff;
    drawn[2].offset[0] = 100;
    drawn[1].children = {2};
    drawn[2].children = {3};
    Bytes painted = WriteModel(drawn);
    std::vector<ModelPartSpec> cube(3);
    cube[1] = CubePart("cube", 0x3000, 100);
    cube[1].children = {2};
    cube[2] = CubePart("lid", 0x3001, 20);
    Bytes cubeModel = WriteModel(cube);
    // The leaf's vertices are the whole file from its start, the second of
    // their kind: prepared twice, its registry index 1 would be read as an
    // offset and the last word read one byte past the file.
    std::vector<ModelPartSpec> whole(3);
    whole[1] = CubePart("root", 0x3000, 40);
    whole[1].children = {2};
    whole[2] = CubePart("leaf", 0x3001, 20);
    Bytes wholeModel(WriteModel(whole));
    // The target hands its input straight to the model check, so the four bytes the writer puts in
    // front are dropped. The other model seeds leave them out when they are listed below.
    wholeModel.erase(wholeModel.begin(), wholeModel.begin() + 4);
    // Taken after the erase, so that this many words counted from offset 0 reach exactly to the
    // end of the file. Counted earlier it would be one too many.
    const uint32_t words = (uint32_t)(wholeModel.size() / 4);
    // Records are 144 bytes, so the leaf, record 2, starts at 288. The words cleared are at 344
    // and 348, and the count goes in at 336.
    for (uint32_t at : {2 * 144 + 56, 2 * 144 + 60})
        PutU32(wholeModel, at, 0);
    PutU32(wholeModel, 2 * 144 + 48, words);
    Seeds(out + "/model", {Bytes(model.begin() + 4, model.end()), Bytes(painted.begin() + 4, painted.end()),
                           Bytes(cubeModel.begin() + 4, cubeModel.end()), wholeModel});
    // Weapon: a character model of 45 records with a weapon1 stub, then the
    // donor with its weapon1 part, blocks and two sub-parts.
    std::vector<ModelPartSpec> body(45), donor(6);
    body[1] = {"body", ZonePartId(0), {0, 0, 0}, 0, 0, false, "", {2}};
    body[2] = {"weapon1 stub", ZonePartId(12), {0, 0, 0}, 0, 0, false, "", {}};
    donor[1] = {"root", ZonePartId(0), {0, 0, 0}, 0, 0, false, "", {2}};
    donor[2] = {"weapon1", ZonePartId(12), {0, 0, 0}, 1, 2, false, "", {3, 4}};
    donor[3] = {"blade", ZonePartId(19), {0, 0, 0}, 0, 0, false, "", {}};
    donor[4] = {"hilt", ZonePartId(20), {0, 0, 0}, 0, 0, false, "", {}};
    Bytes character = WriteModel(body), lender = WriteModel(donor);
    // The length, low byte first, counts the character without its first four bytes, as it is
    // copied below. The donor follows whole, its first four bytes included, so the two models are
    // not in the same form.
    Bytes attach = {(uint8_t)(character.size() - 4), (uint8_t)((character.size() - 4) >> 8)};
    attach.insert(attach.end(), character.begin() + 4, character.end());
    attach.insert(attach.end(), lender.begin(), lender.end());
    Seeds(out + "/attach", {attach});
    // Combos: a table in order with windows, chains, locks and a queued
    // follow-up; one out of order; 48 empty entries.
    std::vector<ComboSpec> combos(8);
    const char* strings[] = {"n", "s", "w", "fn", "n+s", "n.n", "n.s", "s.s.w"};
    // Gives the entries moves 10 to 17 in table order. Entry 2 is then changed to 255, and entry 6
    // requires move 10, which belongs to entry 0.
    for (int i = 0; i < 8; ++i) {
        combos[i].buttons = strings[i];
        combos[i].move = 10 + i;
    }
    combos[0].flags = 0x20000 | 0x40000;
    combos[0].followUp = 5;
    combos[0].lockLength = 6;
    combos[1].windowMin = 1;
    combos[1].windowMax = 4;
    combos[1].alternate = 30;
    combos[2].move = 255;
    combos[2].flags = 0x200000;
    combos[3].flags = 0x4000000;
    combos[4].flags = 0x10;
    combos[6].flags = 0x1000000 | 0x80000;
    combos[6].requiredMove = 10;
    // Copied once every entry is complete, so the two tables differ only in the order of their
    // first two entries.
    std::vector<ComboSpec> unsorted = combos;
    std::swap(unsorted[0], unsorted[1]);
    // Power-up files: every kind with a taken one and a cut record; 129
    // records of check points and heals.
    std::vector<PowerupSpec> kinds;
    // Entry 13 is written as 0x8005, kind 5 with the top bit set, in place of its own number. The
    // positions also differ from one to the next, up to 1088, 136 and -17.
    for (int k = 0; k < 18; ++k)
        kinds.push_back({(int16_t)(64 * k), (int16_t)(8 * k), (int16_t)-k, (uint16_t)(k == 13 ? 0x8005 : k)});
    Bytes cutPowerups = WritePowerups(kinds);
    // Five more bytes after the last whole record make the cut one.
    cutPowerups.resize(cutPowerups.size() + 5, 1);
    std::vector<PowerupSpec> many;
    // Even entries are of kind 0 and odd ones of kind 5, 65 and 64 of them.
    for (int i = 0; i < 129; ++i)
        many.push_back({(int16_t)(i * 3), 0, 0, (uint16_t)(i % 2 ? 5 : 0)});
    Seeds(out + "/powerups", {WritePowerups(kinds), cutPowerups, WritePowerups(many)});
    Seeds(out + "/combos", {WriteCombos(combos), WriteCombos(unsorted), WriteCombos(ComboMoves(std::vector<int>(48, 9)))});
    // Options then progress image: whole files, and a short pair.
    auto saveSeed = [](const OptionsImage& o, const std::string& save) {
        std::string s = o.file() + save;
        return Bytes(s.begin(), s.end());
    };
    OptionsImage chosen = DefaultOptionsImage();
    chosen.i32(32, 1).i32(36, 1280).i32(40, 720).u8(27, 0).u8(28, 6).i32(52, 1);
    Seeds(out + "/gamesave", {saveSeed(DefaultOptionsImage(), PatternedGameSave(1)),
                              saveSeed(chosen, PatternedGameSave(2).substr(0, 3000))});

    // AI: byte 0 the level, the AI data part's length and bytes, then an
    // enemy chunk's payload.
    auto aiSeed = [](uint8_t level, const AiDataPart& part, const std::vector<levelfile::PlacementSpec>& ps) {
        Bytes ai = WriteAiData(part);
        Bytes s{level, (uint8_t)ai.size(), (uint8_t)(ai.size() >> 8)};
        s.insert(s.end(), ai.begin(), ai.end());
        std::vector<Bytes> records;
        for (const auto& p : ps)
            records.push_back(levelfile::placementRecord(p));
        levelfile::put32(s, (uint32_t)records.size());
        for (const Bytes& r : records)
            levelfile::put32(s, (uint32_t)r.size());
        for (const Bytes& r : records)
            s.insert(s.end(), r.begin(), r.end());
        return s;
    };
    AiDataPart fighter;
    fighter.closeAttacks = {30, 31};
    fighter.groupAttacks = {0, 32};
    fighter.blockChances = {40};
    fighter.reactions = {1, 2, 3};
    fighter.closeDelays = {10};
    fighter.sequences = {{30, 4, 31}, {33}};
    levelfile::PlacementSpec near, far, woken;
    near.flags = 0x1;
    near.params[2] = 2;
    near.wake = {2};
    near.waypoints = {{0, 0, 0}, {600, 0, 0}, {600, 0, 600}};
    far.flags = 0x41;
    far.halfSize = 500;
    far.params[0] = 900;
    far.enemyKind = 1;
    far.waypoints = {{3000, 0, 0}};
    woken.halfSize = 0;
    woken.params[2] = 3;
    woken.links[0] = 0;
    // The order of the first list matters: near wakes number 2, which is woken, and woken links
    // back to number 0, near. The second seed has near alone, so its wake entry names a placement
    // that is not there.
    Seeds(out + "/ai", {aiSeed(0, fighter, {near, far, woken}), aiSeed(5, AiDataPart{}, {near}),
                        aiSeed(8, fighter, {})});

    // AI scripts: level, record count, then the size list and the records.
    {
        using aiscript::F;
        using aiscript::I;
        using aiscript::Script;
        // The sizes are four bytes each, low byte first, and all come before the records. The
        // count is a single byte, so a seed can hold at most 255 scripts.
        auto scripts = [](uint8_t level, const std::vector<Bytes>& records) {
            Bytes b = {level, (uint8_t)records.size()};
            for (const Bytes& r : records)
                for (int i = 0; i < 4; ++i)
                    b.push_back((uint8_t)(r.size() >> (8 * i)));
            for (const Bytes& r : records)
                b.insert(b.end(), r.begin(), r.end());
            return b;
        };
        // Nodes are joined by label. Here start leads to cmp and cmp to set, where the chain ends.
        const Bytes counter = Script().node("start", 515, {I(0)}, "", "cmp").node("cmp", 257, {I(0), I(1), I(3)}, "set")
                                  .node("set", 1552, {I(60), I(1)}).build();
        // Two state headers in a row: h0 runs walk, near and push, and h1 runs chase and hit.
        const Bytes states = Script("go").node("go", 262, {}, "", "h0").header("h0", "walk", "h1").header("h1", "chase")
                                 .node("walk", 513, {I(1), I(0), F(1.0f)}, "", "near")
                                 .node("near", 263, {I(1), I(2), F(4.0f)}, "push").node("push", 1024, {I(1)})
                                 .node("chase", 513, {I(4), I(1), F(1.0f)}, "hit").node("hit", 775, {I(0), I(0), I(1), I(0)})
                                 .build();
        // Case a leads to x and case c to y. The start node and x both continue at b, so two paths
        // join there before z.
        const Bytes level = Script().node("start", 261, {I(5)}, "a", "b").caseNode("a", 0, "x", "c").caseNode("c", 0, "y")
                                .node("x", 1542, {I(16), I(52), F(1.0f)}, "", "b").node("y", 1542, {I(18), I(0), F(0.0f)})
                                .node("b", 1551, {I(0), I(1)}, "", "z").node("z", 1543, {I(0), I(0)}).build();
        Seeds(out + "/aiscript", {scripts(1, {counter, states, level}), scripts(15, {states, states}),
                                  scripts(5, {level, counter, states})});
    }

    // A shader entry with an included file, and a pipeline-cache file of the
    // identity the target checks against (vendor 0x10005, device 0, UUID of
    // 0x5a bytes).
    qvkdxc::ShaderCacheEntry entry;
    entry.key.fill(7);
    entry.includes.push_back({"Common.hlsli", {}});
    entry.diagnostics = "hlsl.hlsl:1: warning: '#pragma once' on the main file\n";
    // The explicit length of 8 is needed because the text holds zero bytes; without it the string
    // would stop after the first four. With the padding the code is 20 bytes.
    entry.code = std::string("\x03\x02\x23\x07\x00\x00\x01\x00", 8) + std::string(12, '\0');
    // The leading 32 is the header's own size: four words of four bytes and the 16-byte UUID. The
    // four bytes added last are the cache data after it.
    Bytes vulkan = {32, 0, 0, 0, 1, 0, 0, 0, 0x05, 0, 1, 0, 0, 0, 0, 0};
    vulkan.insert(vulkan.end(), 16, 0x5a);
    vulkan.insert(vulkan.end(), {1, 2, 3, 4});
    Seeds(out + "/cachefiles", {qvkdxc::WriteShaderCacheEntry(entry),
                                qvkgpu::WritePipelineCacheFile(vulkan.data(), vulkan.size())});

    // Movies: both streams, video only (two frames at 24 a second), sound
    // only in stereo.
    auto bytes = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
    OggMovieSpec both;
    both.frames = {{16, 128, 128}, {235, 128, 128}, {81, 90, 240}};
    both.width = both.height = 16;
    both.audioSeconds = 0.05;
    OggMovieSpec video;
    // At 20 x 12 the picture is not a whole number of macroblocks, so the coded frame is 32 x 16
    // and the decoder has to crop it.
    video.frames = {{145, 54, 34}, {41, 240, 110}};
    video.width = 20;
    video.height = 12;
    video.fpsNumerator = 24;
    OggMovieSpec sound;
    sound.audioSeconds = 0.1;
    sound.channels = 2;
    sound.rate = 22050;
    // A header that states a 99,999 x 99,999 picture, past what the decoder
    // takes (the encoder cannot be asked for one that large).
    OggMovieSpec huge;
    huge.frames = {{16, 128, 128}};
    huge.headersOnly = true;
    // The last movie states 6,250 macroblocks across, over the 120 the target's size filter looks
    // at, so it is not skipped there and reaches the decoder to be refused.
    Seeds(out + "/movie", {bytes(OggMovieBytes(both)), bytes(OggMovieBytes(video)), bytes(OggMovieBytes(sound)),
                           WithFrameSize(bytes(OggMovieBytes(huge)), 99999, 99999)});

    // FBX scenes, ASCII and binary: a textured quad, and a node of two
    // parts with colours and a physically based material; and the quad in a
    // shape the importer aborts on.
    FbxTestScene quadScene;
    quadScene.nodes.push_back(FbxQuad("quad", 0, 1, 1, 0, 2, "textures\\belt.bmp"));
    FbxTestScene twoParts;
    FbxTestNode two;
    two.name = "p_two";
    two.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    two.uvs = {{0, 0}, {0.5f, 0}, {0, 1}, {1, 0}, {1, 1}};
    two.colours = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}};
    // The triangle and the four-sided polygon share vertices 1 and 2 but belong to different
    // materials. The second material has an empty name and finds its textures through properties.
    two.parts = {{"rock", {{0, 1, 2}}, {}},
                 {"", {{1, 3, 4, 2}}, {{"Maya|TEX_color_map", "t_water.tga"}, {"TransparentColor", "a.png"}}}};
    twoParts.nodes = {{"empty", {}, {}, {}, {}}, two};
    Seeds(out + "/fbx", {bytes(FbxBytes(quadScene)), bytes(FbxBytes(twoParts)), bytes(FbxBytes(quadScene, true)),
                         bytes(FbxBytes(twoParts, true)), bytes(FbxBytesThatAbortTheImporter(quadScene))});

    // Position files: both players' points, and one a byte short.
    const int32_t points[2][3] = {{0, 512, -32000}, {256, 512, -32000}};
    // The second seed is cut to 31 bytes, one below the 32 at which the loader moves the players,
    // so both sides of that limit are covered.
    const std::string positions = PositionFile(points);
    Seeds(out + "/positions", {Bytes(positions.begin(), positions.end()),
                               Bytes(positions.begin(), positions.begin() + 31)});
    // DDS images: RGBA with alpha, and BGR without.
    Seeds(out + "/dds", {DdsBytes(TestImage::Pattern(3, 2, 90)), DdsBytes(TestImage::Pattern(2, 2), true, false)});
    return 0;
}
