// The front end's pictures, loaded once at start-up: the named images, the
// white material, the sprite layout files, the load- and score-screen
// pictures and the button glyph sets.
#include "frontend/front_assets.h"

#include "effects.h"
#include "filesys.h"
#include "frontend/front.h"
#include "frontend/lang.h"
#include "frontend/ui.h"
#include "host/texture.h"
#include "host/texture2d.h"
#include "wHook.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Turns picture files into materials at start-up and hands them out through shared tables:
// FrontImageTable by image number, front_GlyphSets by device family and front_KeyImages, with
// UiSpriteTable entries describing some of the pictures. front_DecodePicturesAhead starts decoding
// early from the list that PictureFiles builds; front_LoadTextures then makes the materials in the
// same order and ends the early decoding. Paths come back in one shared buffer, so each must be
// used or copied before the next is asked for. An entry whose picture could not be made stays
// null, and users of the tables have to expect that.
MaterialHandle FrontImageTable[FRONT_IMAGE_COUNT] = {};
int32_t front_TexturesLoaded = 0;
GlyphSet front_GlyphSets[GLYPH_SET_COUNT] = {};
MaterialHandle front_KeyImages[FRONT_KEY_IMAGES] = {};

const int16_t front_GlyphTexts[GLYPH_ACTIONS] = {249, 250, 245, 299, 300, 301, 469, 251};
const char* const front_GlyphDeviceName = "controller";
const char* const front_GlyphEscapeName = "esc";
const char* const front_KeyImageNames[FRONT_KEY_IMAGES] = {"U_Key", "I_Key", "O_Key", "Y_Key"};

const char* const front_LoadScreenNames[] = {
    "feyl", "marsh", "vexa", "palace", "dunm", "zenth", "ruins", "streets",
    "hangar", "core", "mini1", "mini2", "mini3", "mini4", "council",
};

const char* const front_ScoreScreenNames[] = {
    "orx2", "tvq2", "hald2", "slq2", "kuv2", "Zha_Nu_Score", "kragg", "queen",
    "brisco", "PibPib_Score", "BattleMekronMelee_Score", "Pilot_Score", "BattleMekronRifle_Score",
    "FlameMekron_Score", "Destroyer_Score", "Loader_Score", "RuskarStaff_Score", "RuskarRifle_Score",
    "Wembri_Score", "DrevaNi_Score", "Sarvik_Score", "Merc_Score", "MirekiGuard_Score",
};

namespace {

constexpr ResourceType kFrontFolder = 8;
constexpr ResourceType kDefaultFolder = 18;
constexpr uint16_t kSharedSprite = 352;
constexpr int32_t kBarStep = 100;
// The clearing in front_LoadTextures stops short of images 249 and 250, which that function
// assigns unconditionally in its second step.
constexpr int32_t kClearedImages = 249;  // 0..248; the white pair is made below

} // namespace

#define ROW(file, image) {file, image, kSharedSprite}
// The # operator turns the number into text exactly as written, so a leading zero survives and 09
// is not taken for an octal number: ART(09, 128) names art_09.png.
#define ART(n, image) ROW("art_" #n ".png", image)
#define CSI(name, image) ROW("NewUI/CharacterSelectImages/" name ".png", image)
// A file named in several rows is loaded once per row: NewUI/BlueBackground.png becomes images
// 175, 214, 219 and 224. The header declares the number of rows, so it has to change together with
// the table.
const FrontNamedImage front_NamedImages[] = {
    ROW("winsys0.png", 0), ROW("winif0.png", 1), ROW("winif2.png", 3),
    ROW("QVK_SplashV3_Sharpened.png", 4), ROW("QVK_SplashV3_Sharpened.png", 5),
    ROW("", 119),
    ART(01, 121), ART(02, 122), ART(03, 123), ART(04, 124), ART(05, 125), ART(06, 126), ART(07, 127),
    ART(09, 128), ART(10, 129), ART(11, 130), ART(12, 131), ART(13, 132), ART(14, 133), ART(15, 134),
    ART(16, 135), ART(18, 136), ART(19, 137), ART(20, 138), ART(21, 139), ART(22, 140), ART(23, 141),
    ART(24, 142), ART(25, 143), ART(27, 144), ART(28, 145), ART(29, 146), ART(30, 147), ART(31, 148),
    ART(32, 149), ART(33, 150), ART(34, 151), ART(35, 152), ART(36, 153), ART(37, 154), ART(38, 155),
    ART(39, 156), ART(40, 157), ART(41, 158), ART(42, 159), ART(43, 160), ART(44, 161), ART(46, 162),
    ROW("loadscreenbg.png", 164), ROW("loadscreenfg.png", 165), ROW("loadbar_gradient.png", 166),
    ROW("loadbar_mask.png", 167), ROW("loadbar_background.png", 168),
    ROW("NewUI/Arrow_Pressed_Left.png", 169), ROW("NewUI/Arrow_Pressed_Right.png", 170),
    ROW("NewUI/Arrow_Selected.png", 171), ROW("NewUI/Arrow_Unselected_Left.png", 172),
    ROW("NewUI/Arrow_Unselected_Right.png", 173), ROW("NewUI/blasterIcon.png", 174),
    ROW("NewUI/BlueBackground.png", 175), ROW("NewUI/fistIcon.png", 176),
    ROW("NewUI/GrayBar_Divider.png", 177), ROW("NewUI/Glowblade_Blue.png", 178),
    ROW("NewUI/Glowblade_Green.png", 179), ROW("NewUI/Glowblade_Purple.png", 180),
    ROW("NewUI/Glowblade_Red.png", 181), ROW("NewUI/Glowblade_Yellow.png", 182),
    ROW("NewUI/PlayerContainer.png", 183), ROW("NewUI/PlayerContainer_Blue.png", 184),
    ROW("NewUI/PlayerNameBar.png", 185), ROW("NewUI/PlayerNameBar_570.png", 186),
    ROW("NewUI/PlayerNameBar_610.png", 187), ROW("NewUI/SinglePlayerTopBar.png", 188),
    ROW("NewUI/SkillContainer.png", 189), ROW("NewUI/TwoPlayerTopBar_Half.png", 190),
    ROW("NewUI/WhiteBar_Detail.png", 191), ROW("NewUI/WhiteBars_Details.png", 192),
    ROW("NewUI/SmallArrow/Arrow_Pressed_Left_Small.png", 193),
    ROW("NewUI/SmallArrow/Arrow_Pressed_Right_Small.png", 194),
    ROW("NewUI/SmallArrow/Arrow_Pressed_Up_Small.png", 195),
    ROW("NewUI/SmallArrow/Arrow_Pressed_Down_Small.png", 196),
    ROW("NewUI/SmallArrow/Arrow_Unselected_Left_Small.png", 197),
    ROW("NewUI/SmallArrow/Arrow_Unselected_Right_Small.png", 198),
    ROW("NewUI/SmallArrow/Arrow_Unselected_Up_Small.png", 199),
    ROW("NewUI/SmallArrow/Arrow_Unselected_Down_Small.png", 200),
    CSI("Orx", 201), CSI("Tvq", 202), CSI("Hald", 203), CSI("Slq", 204), CSI("Kuv", 205),
    CSI("Kragg", 206), CSI("Queen", 207), CSI("Brisco", 208), CSI("Zha_Nu", 209), CSI("Pilot", 210),
    CSI("BattleMekronMelee", 211), CSI("BattleMekronRifle", 212), CSI("FlameMekron", 213),
    ROW("NewUI/BlueBackground.png", 214), CSI("Destroyer", 215), CSI("Loader", 216),
    CSI("RuskarStaff", 217), CSI("RuskarRifle", 218), ROW("NewUI/BlueBackground.png", 219),
    CSI("Wembri", 220), CSI("DrevaNi", 221), CSI("Sarvik", 222), CSI("Merc", 223),
    ROW("NewUI/BlueBackground.png", 224), CSI("MirekiGuard", 225), CSI("PibPib", 226),
    ROW("TrainingImages/Train1.png", 227), ROW("TrainingImages/Train2.png", 228),
    ROW("TrainingImages/Train3.png", 229), ROW("TrainingImages/Train4.png", 230),
    ROW("TrainingImages/Train5.png", 231), ROW("TrainingImages/Train6.png", 232),
    ROW("TrainingImages/Train7.png", 233),
    ROW("NewUI/LevelSelect/comboBox_Bottom.png", 234), ROW("NewUI/LevelSelect/comboHeader.png", 235),
    ROW("PopUpBoxes/Large_PopUp_Box.png", 236), ROW("PopUpBoxes/Small_PopUp_Box.png", 237),
    ROW("PopUpBoxes/Small_PopUp_Box_1250.png", 238), ROW("PopUpBoxes/confirm_Box_green.png", 239),
    ROW("PopUpBoxes/confirm_Box_650.png", 240), ROW("PopUpBoxes/confirm_Box_750.png", 241),
    ROW("PopUpBoxes/Extra_PopUp_1.png", 242), ROW("PopUpBoxes/Extra_PopUp_2.png", 243),
    ROW("mainMenuTextBox.png", 244),
    ROW("scorescreen/ExtraElements/score_Gradient.png", 246),
    ROW("scorescreen/ExtraElements/score_GreenLine.png", 247),
    ROW("scorescreen/ExtraElements/score_WhiteLine.png", 248),
};
#undef CSI
#undef ART
#undef ROW

namespace {

// The material of one picture; a picture that cannot be made is named on the
// standard output and stays null.
MaterialHandle LoadPicture(const char* path, uint32_t type, uint32_t flags)
{
    // The path lives in the shared path buffer; keep it for the message.
    char kept[RESOURCE_PATH_SIZE];
    // A null pointer may not be printed with %s, so a null path becomes an empty text here. A path
    // longer than the buffer is cut to fit.
    std::snprintf(kept, sizeof kept, "%s", path ? path : "");
    const MaterialHandle m = host_CreateMaterialHandle(kept, type, flags);
    if (!m)
        std::printf("COULD NOT LOAD TEXTURE %s \n", kept);
    return m;
}

void SetSprite(int32_t sprite, int32_t page, int32_t height, int32_t width)
{
    // Describes a whole picture as one sprite: the corner is (0, 0) and the page is the image
    // number. Height comes before width in the parameters, a pair that is easily swapped. The
    // sprite number is used as it comes, so callers must keep it inside UiSpriteTable.
    UiSpriteEntry& e = UiSpriteTable[sprite];
    e.baseline = 0;
    e.page = (uint16_t)page;
    e.v = 0;
    e.u = 0;
    e.height = (uint16_t)height;
    e.width = (uint16_t)width;
}

// The file of a load- or score-screen picture (in the shared path buffer).
const char* ScreenPicturePath(const char* format, const char* name)
{
    // The format needs exactly one %s, which takes the name: "scorescreen/%s.png" with "queen"
    // gives "scorescreen/queen.png". This buffer holds the name relative to the folder and may go
    // out of scope, since the returned pointer is the one path_Resource answers.
    char file[RESOURCE_PATH_SIZE];
    std::snprintf(file, sizeof file, format, name);
    return path_Resource(file, kFrontFolder);
}

// PictureFiles and front_LoadTextures use the same two formats, so the names decoded ahead match
// the names asked for later.
constexpr const char* kLoadScreenFormat = "loadscreens/src/orig/%s.png";
constexpr const char* kScoreScreenFormat = "scorescreen/%s.png";

// Every picture file the steps below load, in their order.
std::vector<std::string> PictureFiles()
{
    // A picture added to front_LoadTextures belongs in this list too, at the same place. With no
    // name left out it holds 248 files: 132 named images, the white one, 15 + 23 screens, 8 x 9
    // glyphs, the escape key and the four key images.
    std::vector<std::string> files;
    auto add = [&files](const char* path) {
        // The text is copied into the vector at once, because the next path request reuses the
        // buffer that path points to. A null path is left out.
        if (path)
            files.emplace_back(path);
    };
    // As path_ResourceExt names it, without moving the loading bar.
    auto glyph = [&add](const char* name, ResourceType type) {
        if (name)
            add(path_Resource((std::string(name) + ".png").c_str(), type));
    };
    for (const FrontNamedImage& row : front_NamedImages)
        add(path_Resource(row.file, kFrontFolder));
    add(path_Resource("white.png", kDefaultFolder));
    for (int32_t j = 0; j < FRONT_LOAD_SCREEN_COUNT; ++j)
        add(ScreenPicturePath(kLoadScreenFormat, front_LoadScreenNames[j]));
    for (int32_t j = 0; j < FRONT_SCORE_SCREEN_COUNT; ++j)
        add(ScreenPicturePath(kScoreScreenFormat, front_ScoreScreenNames[j]));
    for (int32_t s = 0; s < GLYPH_SET_COUNT; ++s) {
        // Glyph file names are taken from the text table as it stands now. They match the later
        // load when the table holds the same language both times.
        const ResourceType type = GLYPH_FIRST_TYPE + s;
        for (int32_t e = 0; e < GLYPH_ACTIONS; ++e)
            glyph(TextTable[front_GlyphTexts[e]], type);
        glyph(front_GlyphDeviceName, type);
        if (type == GLYPH_KEYBOARD) {
            glyph(front_GlyphEscapeName, type);
            for (int32_t k = 0; k < FRONT_KEY_IMAGES; ++k)
                glyph(front_KeyImageNames[k], type);
        }
    }
    return files;
}

// Steps 4 and 5: a picture per name into consecutive images with a quarter-
// size sprite each; a picture that cannot be made keeps its sprite on the
// page with size 0, so nothing stale is drawn for it.
void LoadScreenPictures(const char* format, const char* const* names, int32_t count, int32_t image,
                        int32_t sprite)
{
    // Entry j goes to image + j and sprite + j. Load screens fill images 80 to 94 with sprites 410
    // to 424, score screens fill images 96 to 118 with sprites 426 to 448, so the two ranges do
    // not meet. A longer name list has to keep it that way.
    for (int32_t j = 0; j < count; ++j) {
        front_LoadingBarAdvance(kBarStep);
        const MaterialHandle m = LoadPicture(ScreenPicturePath(format, names[j]), MATERIAL_FRONT, 0);
        FrontImageTable[image + j] = m;
        // The division drops the remainder: a picture of 1920 x 1080 gets a sprite of 480 x 270.
        SetSprite(sprite + j, image + j, m ? m->height / 4 : 0, m ? m->width / 4 : 0);
    }
}

MaterialHandle LoadGlyph(const char* name, ResourceType type)
{
    // A text table without this entry names no picture.
    if (!name)
        return nullptr;
    return LoadPicture(path_ResourceExt(name, type, "png"), MATERIAL_FRONT, 0);
}

// The start's pictures decoding ahead, from the start to front_LoadTextures.
TextureDecodeAhead* gStartPictures = nullptr;

} // namespace

void front_DecodePicturesAhead()
{
    // The first call creates the decoder, before there is a device. A later call finds it running
    // and passes it the device instead of starting the same files again.
    if (gStartPictures) {
        gStartPictures->TakeDevice();
        return;
    }
    // The effects' pictures lead the list and the front end's follow. The second list is a
    // temporary that lives until the loop ends, so its strings can be moved out.
    std::vector<std::string> files = filesys_EffectPictureFiles();
    for (std::string& f : PictureFiles())
        files.push_back(std::move(f));
    gStartPictures = new TextureDecodeAhead(files);
}

void front_EndPicturesAhead()
{
    // Deleting null does nothing, so this may be called when no decoding was started, or twice.
    // Setting the pointer to null lets a later front_DecodePicturesAhead start afresh.
    delete gStartPictures;
    gStartPictures = nullptr;
}

void front_LoadTextures()
{
    std::memset(FrontImageTable, 0, kClearedImages * sizeof FrontImageTable[0]);
    // The files are decoded on other threads while the textures are made
    // here one by one, in the order below.
    const TextureDecodeAhead ahead(PictureFiles());

    // 1. The named images.
    for (const FrontNamedImage& row : front_NamedImages) {
        // One step per picture, made or not, so the bar's total does not depend on failures: 132
        // rows and 38 screens move it by 170 x 100 = 17000.
        front_LoadingBarAdvance(kBarStep);
        const MaterialHandle m = LoadPicture(path_Resource(row.file, kFrontFolder), MATERIAL_FRONT, 0);
        // Null is stored as well, but the sprite below needs the picture's size and is left alone
        // then. Rows share one sprite number, so each picture that is made overwrites the sprite
        // of the one before.
        FrontImageTable[row.image] = m;
        if (m)
            SetSprite(row.sprite, row.image, m->height, m->width);
    }

    // 2. The white material, twice.
    const char* white = path_Resource("white.png", kDefaultFolder);
    // The path is needed for two creations, so it is copied out of the shared buffer first. Both
    // calls use the same file and type and differ in the last argument, 1 and 2. A failure here
    // prints no message, unlike in LoadPicture.
    char whitePath[RESOURCE_PATH_SIZE];
    std::snprintf(whitePath, sizeof whitePath, "%s", white ? white : "");
    FrontImageTable[FRONT_WHITE_IMAGE] = host_CreateMaterialHandle(whitePath, 1, 1);
    FrontImageTable[FRONT_WHITE_IMAGE_2] = host_CreateMaterialHandle(whitePath, 1, 2);

    // 3. The sprite layouts of the four window-system pages.
    static uint8_t layoutBuffer[4 + UI_SPRITE_COUNT * 8 + 8];
    struct Layout {
        const char* name;
        // The page equals the image number of the picture with the same base name: winif2.vrm has
        // page 3 and winif2.png is image 3. The layouts come before the screen pictures, so
        // sprites from 410 on end up with the values of the later steps.
        int32_t first, page;
    } const layouts[] = {
        {"winsys0.vrm", 1, 0}, {"winif0.vrm", 154, 1}, {"winif1.vrm", 212, 2}, {"winif2.vrm", 232, 3},
    };
    for (const Layout& l : layouts)
        front_LoadSpriteTable(l.name, l.first, 256, layoutBuffer, (int32_t)sizeof layoutBuffer, l.page);

    // 4 and 5. Load and score screens.
    LoadScreenPictures(kLoadScreenFormat, front_LoadScreenNames, FRONT_LOAD_SCREEN_COUNT,
                       FRONT_LOAD_SCREEN_IMAGE, FRONT_LOAD_SCREEN_SPRITE);
    LoadScreenPictures(kScoreScreenFormat, front_ScoreScreenNames, FRONT_SCORE_SCREEN_COUNT,
                       FRONT_SCORE_SCREEN_IMAGE, FRONT_SCORE_SCREEN_SPRITE);

    // 6. The glyph sets, named by the texts of the current language.
    for (int32_t s = 0; s < GLYPH_SET_COUNT; ++s) {
        // Set s belongs to resource type 24 + s, so s = 1 is the keyboard (25). front_GlyphSets
        // must keep the order of the GLYPH_ types.
        const ResourceType type = GLYPH_FIRST_TYPE + s;
        GlyphSet& set = front_GlyphSets[s];
        for (int32_t e = 0; e < GLYPH_ACTIONS; ++e)
            set.image[e] = LoadGlyph(TextTable[front_GlyphTexts[e]], type);
        set.image[GLYPH_DEVICE] = LoadGlyph(front_GlyphDeviceName, type);
        // Cleared first, because the assignment below runs for the keyboard set alone.
        set.image[GLYPH_ESCAPE] = nullptr;
        if (type == GLYPH_KEYBOARD) {
            set.image[GLYPH_ESCAPE] = LoadGlyph(front_GlyphEscapeName, type);
            for (int32_t k = 0; k < FRONT_KEY_IMAGES; ++k)
                front_KeyImages[k] = LoadGlyph(front_KeyImageNames[k], type);
        }
    }

    // 7.
    front_TexturesLoaded = 1;
    host_UploadStub();
    // Comes last because the loads above may still take pictures from the early decoding; ending
    // it sooner would throw away work not yet used.
    front_EndPicturesAhead();
}
