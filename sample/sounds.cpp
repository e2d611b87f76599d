// Generated sounds for the sample tree: a short tone for every file of the
// sound banks, and tones for the menu and level music tracks.
#include "sample/sample.h"

#include "host/sound.h"
#include "support/audio.h"

#include <filesystem>
#include <fstream>
#include <set>

namespace {

bool Write(const std::string& path, const std::string& data)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(data.data(), (std::streamsize)data.size());
    return (bool)out;
}

} // namespace

bool sample_WriteSounds(const std::string& resDir)
{
    bool ok = true;
    std::set<const char*> written;
    for (int row = 0; row < SOUND_BANK_DEFS; ++row) {
        const SoundBankDef& d = SoundBankTable[row];
        for (int i = 0; i < d.count; ++i) {
            if (!written.insert(d.files[i]).second)
                continue;
            // A pitch per file, so that different sounds can be told apart.
            double pitch = 220.0 + 20.0 * (double)(written.size() % 40);
            ok &= Write(resDir + "/sound/sfx/final/" + d.files[i],
                        MakeToneWav(22050, 1, pitch, 2205, 6000));
        }
    }
    // The menu tracks, those the levels start with and the credits' eight.
    for (int track : {1, 2, 3, 4, 6, 7, 9, 10, 13, 14, 18, 21, 26, 27, 31, 33, 34, 35, 38, 92, 95}) {
        const char* name = MusicTrackNames[track];
        const std::string path = resDir + "/sound/streams/" + name;
        double pitch = 110.0 + 10.0 * track;
        std::string data = std::string(name).ends_with(".ogg")
                               ? MakeToneOgg(22050, 2, pitch, 44100)
                               : MakeToneWav(22050, 2, pitch, 44100, 3000);
        ok &= Write(path, data);
    }
    return ok;
}
