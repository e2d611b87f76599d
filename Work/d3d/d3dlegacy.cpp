/*
 * Turns DirectX result codes into names and debugger lines, formats text after filtering out n
 * conversions, and holds a global table of devices with a heap-allocated mode list per entry. An
 * error line gets its name from a linear search of the static name table. Formatting rewrites the
 * caller's format into a local buffer, using a replacement letter kept in a global, and hands the
 * copy to vsnprintf. That letter and the device table are plain globals without a lock, so threads
 * that share them need their own ordering.
 */
#include "d3d/d3dlegacy.h"

#include "win32/win32.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Each code is cast because a value such as 0x88760005 does not fit a signed 32-bit integer and
// would be a narrowing error inside the braces. The rows need no particular order. A new row goes
// before the closing one, and ERROR_NAME_ROWS grows with it; a row with code 0 further up would
// hide the rows below it.
const ErrorNameRow ErrorNameTable[ERROR_NAME_ROWS + 1] = {
    {(int32_t)0x88760005, "Alreadyinitialized"},
    {(int32_t)0x8876000A, "Cannotattachsurface"},
    {(int32_t)0x88760014, "Cannotdetachsurface"},
    {(int32_t)0x88760028, "Currentlynotavail"},
    {(int32_t)0x88760037, "Exception"},
    {(int32_t)0x8876005A, "Heightalign"},
    {(int32_t)0x8876005F, "Incompatibleprimary"},
    {(int32_t)0x88760064, "Invalidcaps"},
    {(int32_t)0x8876006E, "Invalidcliplist"},
    {(int32_t)0x88760078, "Invalidmode"},
    {(int32_t)0x88760082, "Invalidobject"},
    {(int32_t)0x88760091, "Invalidpixelformat"},
    {(int32_t)0x88760096, "Invalidrect"},
    {(int32_t)0x887600A0, "Lockedsurfaces"},
    {(int32_t)0x887600AA, "No3d"},
    {(int32_t)0x887600B4, "Noalphahw"},
    {(int32_t)0x887600B5, "Nostereohardware"},
    {(int32_t)0x887600B6, "Nosurfaceleft"},
    {(int32_t)0x887600CD, "Nocliplist"},
    {(int32_t)0x887600D2, "Nocolorconvhw"},
    {(int32_t)0x887600D4, "Nocooperativelevelset"},
    {(int32_t)0x887600D7, "Nocolorkey"},
    {(int32_t)0x887600DC, "Nocolorkeyhw"},
    {(int32_t)0x887600DE, "Nodirectdrawsupport"},
    {(int32_t)0x887600E1, "Noexclusivemode"},
    {(int32_t)0x887600E6, "Nofliphw"},
    {(int32_t)0x887600F0, "Nogdi"},
    {(int32_t)0x887600FA, "Nomirrorhw"},
    {(int32_t)0x887600FF, "Notfound"},
    {(int32_t)0x88760104, "Nooverlayhw"},
    {(int32_t)0x8876010E, "Overlappingrects"},
    {(int32_t)0x88760118, "Norasterophw"},
    {(int32_t)0x88760122, "Norotationhw"},
    {(int32_t)0x88760136, "Nostretchhw"},
    {(int32_t)0x8876013C, "Not4bitcolor"},
    {(int32_t)0x8876013D, "Not4bitcolorindex"},
    {(int32_t)0x88760140, "Not8bitcolor"},
    {(int32_t)0x8876014A, "Notexturehw"},
    {(int32_t)0x8876014F, "Novsynchw"},
    {(int32_t)0x88760154, "Nozbufferhw"},
    {(int32_t)0x8876015E, "Nozoverlayhw"},
    {(int32_t)0x88760168, "Outofcaps"},
    {(int32_t)0x8876017C, "Outofvideomemory"},
    {(int32_t)0x8876017E, "Overlaycantclip"},
    {(int32_t)0x88760180, "Overlaycolorkeyonlyoneactive"},
    {(int32_t)0x88760183, "Palettebusy"},
    {(int32_t)0x88760190, "Colorkeynotset"},
    {(int32_t)0x8876019A, "Surfacealreadyattached"},
    {(int32_t)0x887601A4, "Surfacealreadydependent"},
    {(int32_t)0x887601AE, "Surfacebusy"},
    {(int32_t)0x887601B3, "Cantlocksurface"},
    {(int32_t)0x887601B8, "Surfaceisobscured"},
    {(int32_t)0x887601C2, "Surfacelost"},
    {(int32_t)0x887601CC, "Surfacenotattached"},
    {(int32_t)0x887601D6, "Toobigheight"},
    {(int32_t)0x887601E0, "Toobigsize"},
    {(int32_t)0x887601EA, "Toobigwidth"},
    {(int32_t)0x887601FE, "Unsupportedformat"},
    {(int32_t)0x88760208, "Unsupportedmask"},
    {(int32_t)0x88760209, "Invalidstream"},
    {(int32_t)0x88760219, "Verticalblankinprogress"},
    {(int32_t)0x8876021C, "Wasstilldrawing"},
    {(int32_t)0x8876021E, "Ddscapscomplexrequired"},
    {(int32_t)0x88760230, "Xalign"},
    {(int32_t)0x88760231, "Invaliddirectdrawguid"},
    {(int32_t)0x88760232, "Directdrawalreadycreated"},
    {(int32_t)0x88760233, "Nodirectdrawhw"},
    {(int32_t)0x88760234, "Primarysurfacealreadyexists"},
    {(int32_t)0x88760235, "Noemulation"},
    {(int32_t)0x88760236, "Regiontoosmall"},
    {(int32_t)0x88760237, "Clipperisusinghwnd"},
    {(int32_t)0x88760238, "Noclipperattached"},
    {(int32_t)0x88760239, "Nohwnd"},
    {(int32_t)0x8876023A, "Hwndsubclassed"},
    {(int32_t)0x8876023B, "Hwndalreadyset"},
    {(int32_t)0x8876023C, "Nopaletteattached"},
    {(int32_t)0x8876023D, "Nopalettehw"},
    {(int32_t)0x8876023E, "Bltfastcantclip"},
    {(int32_t)0x8876023F, "Noblthw"},
    {(int32_t)0x88760240, "Noddropshw"},
    {(int32_t)0x88760241, "Overlaynotvisible"},
    {(int32_t)0x88760242, "Nooverlaydest"},
    {(int32_t)0x88760243, "Invalidposition"},
    {(int32_t)0x88760244, "Notaoverlaysurface"},
    {(int32_t)0x88760245, "Exclusivemodealreadyset"},
    {(int32_t)0x88760246, "Notflippable"},
    {(int32_t)0x88760247, "Cantduplicate"},
    {(int32_t)0x88760248, "Notlocked"},
    {(int32_t)0x88760249, "Cantcreatedc"},
    {(int32_t)0x8876024A, "Nodc"},
    {(int32_t)0x8876024B, "Wrongmode"},
    {(int32_t)0x8876024C, "Implicitlycreated"},
    {(int32_t)0x8876024D, "Notpalettized"},
    {(int32_t)0x8876024E, "Unsupportedmode"},
    {(int32_t)0x8876024F, "Nomipmaphw"},
    {(int32_t)0x88760250, "Invalidsurfacetype"},
    {(int32_t)0x88760258, "Nooptimizehw"},
    {(int32_t)0x88760259, "Notloaded"},
    {(int32_t)0x8876025A, "Nofocuswindow"},
    {(int32_t)0x8876025B, "Notonmipmapsublevel"},
    {(int32_t)0x8876026C, "Dcalreadycreated"},
    {(int32_t)0x88760276, "Nononlocalvidmem"},
    {(int32_t)0x88760280, "Cantpagelock"},
    {(int32_t)0x88760294, "Cantpageunlock"},
    {(int32_t)0x887602A8, "Notpagelocked"},
    {(int32_t)0x887602B2, "Moredata"},
    {(int32_t)0x887602B3, "Expired"},
    {(int32_t)0x887602B4, "Testfinished"},
    {(int32_t)0x887602B5, "Newmode"},
    {(int32_t)0x887602B6, "D3dnotinitialized"},
    {(int32_t)0x887602B7, "Videonotactive"},
    {(int32_t)0x887602B8, "Nomonitorinformation"},
    {(int32_t)0x887602B9, "Nodriversupport"},
    {(int32_t)0x887602BB, "Devicedoesntownsurface"},
    {(int32_t)0x887602BC, "Badmajorversion"},
    {(int32_t)0x887602BD, "Badminorversion"},
    {(int32_t)0x887602C1, "Invalid_device"},
    {(int32_t)0x887602C2, "Initfailed"},
    {(int32_t)0x887602C3, "Deviceaggregated"},
    {(int32_t)0x887602C6, "Execute_create_failed"},
    {(int32_t)0x887602C7, "Execute_destroy_failed"},
    {(int32_t)0x887602C8, "Execute_lock_failed"},
    {(int32_t)0x887602C9, "Execute_unlock_failed"},
    {(int32_t)0x887602CA, "Execute_locked"},
    {(int32_t)0x887602CB, "Execute_not_locked"},
    {(int32_t)0x887602CC, "Execute_failed"},
    {(int32_t)0x887602CD, "Execute_clipped_failed"},
    {(int32_t)0x887602D0, "Texture_no_support"},
    {(int32_t)0x887602D1, "Texture_create_failed"},
    {(int32_t)0x887602D2, "Texture_destroy_failed"},
    {(int32_t)0x887602D3, "Texture_lock_failed"},
    {(int32_t)0x887602D4, "Texture_unlock_failed"},
    {(int32_t)0x887602D5, "Texture_load_failed"},
    {(int32_t)0x887602D6, "Texture_swap_failed"},
    {(int32_t)0x887602D7, "Texture_locked"},
    {(int32_t)0x887602D8, "Texture_not_locked"},
    {(int32_t)0x887602D9, "Texture_getsurf_failed"},
    {(int32_t)0x887602DA, "Matrix_create_failed"},
    {(int32_t)0x887602DB, "Matrix_destroy_failed"},
    {(int32_t)0x887602DC, "Matrix_setdata_failed"},
    {(int32_t)0x887602DD, "Matrix_getdata_failed"},
    {(int32_t)0x887602DE, "Setviewportdata_failed"},
    {(int32_t)0x887602DF, "Invalidcurrentviewport"},
    {(int32_t)0x887602E0, "Invalidprimitivetype"},
    {(int32_t)0x887602E1, "Invalidvertextype"},
    {(int32_t)0x887602E2, "Texture_badsize"},
    {(int32_t)0x887602E3, "Invalidramptexture"},
    {(int32_t)0x887602E4, "Material_create_failed"},
    {(int32_t)0x887602E5, "Material_destroy_failed"},
    {(int32_t)0x887602E6, "Material_setdata_failed"},
    {(int32_t)0x887602E7, "Material_getdata_failed"},
    {(int32_t)0x887602E8, "Invalidpalette"},
    {(int32_t)0x887602E9, "Zbuff_needs_systemmemory"},
    {(int32_t)0x887602EA, "Zbuff_needs_videomemory"},
    {(int32_t)0x887602EB, "Surfacenotinvidmem"},
    {(int32_t)0x887602EE, "Light_set_failed"},
    {(int32_t)0x887602EF, "Lighthasviewport"},
    {(int32_t)0x887602F0, "Lightnotinthisviewport"},
    {(int32_t)0x887602F8, "Scene_in_scene"},
    {(int32_t)0x887602F9, "Scene_not_in_scene"},
    {(int32_t)0x887602FA, "Scene_begin_failed"},
    {(int32_t)0x887602FB, "Scene_end_failed"},
    {(int32_t)0x88760302, "Inbegin"},
    {(int32_t)0x88760303, "Notinbegin"},
    {(int32_t)0x88760304, "Noviewports"},
    {(int32_t)0x88760305, "Viewportdatanotset"},
    {(int32_t)0x88760306, "Viewporthasnodevice"},
    {(int32_t)0x88760307, "Nocurrentviewport"},
    {(int32_t)0x88760800, "Invalidvertexformat"},
    {(int32_t)0x88760802, "Colorkeyattached"},
    {(int32_t)0x8876080C, "Vertexbufferoptimized"},
    {(int32_t)0x8876080D, "Vbuf_create_failed"},
    {(int32_t)0x8876080E, "Vertexbufferlocked"},
    {(int32_t)0x8876080F, "Vertexbufferunlockfailed"},
    {(int32_t)0x88760816, "Zbuffer_notpresent"},
    {(int32_t)0x88760817, "Stencilbuffer_notpresent"},
    {(int32_t)0x88760818, "Wrongtextureformat"},
    {(int32_t)0x88760819, "Unsupportedcoloroperation"},
    {(int32_t)0x8876081A, "Unsupportedcolorarg"},
    {(int32_t)0x8876081B, "Unsupportedalphaoperation"},
    {(int32_t)0x8876081C, "Unsupportedalphaarg"},
    {(int32_t)0x8876081D, "Toomanyoperations"},
    {(int32_t)0x8876081E, "Conflictingtexturefilter"},
    {(int32_t)0x8876081F, "Unsupportedfactorvalue"},
    {(int32_t)0x88760821, "Conflictingrenderstate"},
    {(int32_t)0x88760822, "Unsupportedtexturefilter"},
    {(int32_t)0x88760823, "Toomanyprimitives"},
    {(int32_t)0x88760824, "Invalidmatrix"},
    {(int32_t)0x88760825, "Toomanyvertices"},
    {(int32_t)0x88760826, "Conflictingtexturepalette"},
    {(int32_t)0x88760834, "Invalidstateblock"},
    {(int32_t)0x88760835, "Inbeginstateblock"},
    {(int32_t)0x88760836, "Notinbeginstateblock"},
    {(int32_t)0x80004005, "Generic"},
    {(int32_t)0x80070057, "Invalidparams"},
    {(int32_t)0x8007000E, "Outofmemory"},
    {(int32_t)0x80004001, "Unsupported"},
    {(int32_t)0x800401F0, "Notinitialized"},
    {0, nullptr},
};

// Returns the text of the first row with the same code. It points at a string literal, so the
// caller must neither free nor change it.
const char* host_ErrorName(int32_t code)
{
    // The end row is tested before the comparison, so code 0 matches nothing and falls through to
    // the default text.
    for (const ErrorNameRow* row = ErrorNameTable; row->code != 0; ++row)
        if (row->code == code)
            return row->text;
    // Code 0 and a code without a row both end here, so this text does not prove that a call
    // succeeded.
    return "?Noerror?";
}

void host_ErrorLine(int32_t code, const char* /*callText*/, int32_t line, const char* file)
{
    char text[256];
    // The mask drops the severity and facility bits: 0x8876017C prints as err 380 and 0x80070057
    // as err 87. The name is looked up with the full code, because the short number alone would
    // not match a row.
    std::snprintf(text, sizeof(text), "%s(%d): err %d - %s\n", file ? file : "", line,
                  code & 0x7FFF, host_ErrorName(code));
    OutputDebugStringA(text);
}

// host_SafeFormat sets this when called without an output and host_SanitizeFormat reads it at each
// n conversion, so a change affects later calls from anywhere in the program.
char host_FormatReplacement = 'd';

// Copies character by character, with one flag that is set at a percent sign and cleared at the
// letter that ends the conversion. With the letter d, "%5n of %s" becomes "%5d of %s"; an n met
// while the flag is off is copied unchanged.
void host_SanitizeFormat(const char* format, char* out)
{
    // Flags, widths and length prefixes are not in this list, so in "%ld" the flag stays set over
    // the l until the d.
    static const char kEnds[] = "cCdiouxXeEfgnpsS";
    bool inside = false;
    int n = 0;
    // A null format is read as an empty one. The limit stops n at 255 at the latest, which leaves
    // the last byte of out for the terminator.
    for (const char* p = format ? format : ""; *p && n < SAFE_FORMAT_SIZE - 1; ++p) {
        char c = *p;
        if (!inside) {
            if (c == '%')
                inside = true;
        } else if (c == 'n') {
            // This branch has to come before the lookup in kEnds, which also holds n and would let
            // it through. The letter is swapped and not dropped, so the format still has as many
            // conversions as the caller passed arguments for.
            c = host_FormatReplacement;
            inside = false;
        } else if (std::strchr(kEnds, c)) {
            inside = false;
        }
        out[n++] = c;
    }
    out[n] = '\0';
}

// A null output changes the replacement letter and prints nothing; otherwise the format is
// filtered into a local copy and printed from there.
void host_SafeFormat(char* output, size_t outputSize, const char* format, ...)
{
    // The test for an empty format matters because strchr also finds the terminator of its list,
    // and a zero stored as the letter would end later formats early. A format of "x" selects x;
    // one that begins with s leaves the letter as it was.
    if (!output) {
        // A letter that reads a pointer or writes through one would undo the
        // sanitiser; only number conversions may stand in for n.
        if (format && *format && std::strchr("diouxXcp", *format))
            host_FormatReplacement = *format;
        return;
    }
    if (outputSize == 0)
        return;
    char safe[SAFE_FORMAT_SIZE];
    host_SanitizeFormat(format, safe);
    va_list args;
    va_start(args, format);
    // Cuts the text to outputSize - 1 characters and terminates it. The return value is dropped,
    // so the caller is not told of a cut.
    std::vsnprintf(output, outputSize, safe, args);
    va_end(args);
}

// Static storage starts as zeros, so each modes pointer is null until a list is stored. The lists
// must come from malloc, because they are released with free.
LegacyDeviceEntry legacy_DeviceTable[LEGACY_DEVICE_MAX];
int32_t legacy_DeviceCount = 0;

// Can be called repeatedly, since each pointer is cleared once its list is freed. The device count
// and each modeCount keep their values, so a reader has to test modes for null.
void legacy_ReleaseDeviceModes()
{
    // The second test keeps the loop inside the array even if the count exceeds the 20 entries.
    for (int32_t i = 0; i < legacy_DeviceCount && i < LEGACY_DEVICE_MAX; ++i) {
        std::free(legacy_DeviceTable[i].modes);
        legacy_DeviceTable[i].modes = nullptr;
    }
}

// Hands out the address of the global table itself, so writes through it change the table and the
// caller must not free it. The count is a copy taken at the call. Either pointer may be null when
// that value is not wanted.
void legacy_GetDeviceTable(LegacyDeviceEntry** table, int32_t* count)
{
    if (table)
        *table = legacy_DeviceTable;
    if (count)
        *count = legacy_DeviceCount;
}

// The arguments are unnamed and unused, so a call changes nothing.
void host_SetScreenAreaStub(int32_t, int32_t, int32_t) {}
