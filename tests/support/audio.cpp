/*
 * Generates sine tones as WAV or Ogg Vorbis bytes, puts files in place by rename, and opens and
 * closes the game's mixer around a test. The resident bank's files must be written before a
 * GameMixer is made, because its constructor runs the start-up that loads them. GameMixer works on
 * process-wide state (descriptor 1, the sound globals, SDL's audio), so two of them must not
 * overlap.
 */
#include "support/audio.h"

#include "host/sound.h"
#include "support/bytes.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>

#include <vorbis/vorbisenc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

std::string MakeWav(int rate, int channels, const std::vector<int16_t>& samples)
{
    uint32_t dataBytes = (uint32_t)samples.size() * 2;
    ByteWriter w;
    // The RIFF size leaves out its own first 8 bytes of the 44-byte header: 100 samples give 36 +
    // 200 = 236.
    w.text("RIFF", 4).u32(36 + dataBytes);
    w.text("WAVEfmt ", 8).u32(16).u16(1).u16((uint32_t)channels);
    w.u32((uint32_t)rate).u32((uint32_t)(rate * channels * 2)).u16((uint32_t)(channels * 2)).u16(16);
    w.text("data", 4).u32(dataBytes);
    for (int16_t v : samples)
        w.u16((uint16_t)v);
    return std::string(w.out.begin(), w.out.end());
}

std::string MakeToneWav(int rate, int channels, double frequency, int frames, int16_t amplitude)
{
    std::vector<int16_t> samples;
    samples.reserve((size_t)frames * channels);
    for (int i = 0; i < frames; ++i) {
        int16_t v = (int16_t)std::lround(amplitude * std::sin(2.0 * M_PI * frequency * i / rate));
        for (int c = 0; c < channels; ++c)
            samples.push_back(v);
    }
    return MakeWav(rate, channels, samples);
}

std::string MakeToneOgg(int rate, int channels, double frequency, int frames)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0)
        throw std::runtime_error("vorbis_encode_init_vbr failed");
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);

    std::string out;
    // Without force only pages that have filled up leave the stream; with it a part-filled page
    // goes too.
    auto flushPages = [&](bool force) {
        ogg_page og;
        while (force ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
            out.append((const char*)og.header, (size_t)og.header_len);
            out.append((const char*)og.body, (size_t)og.body_len);
        }
    };
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Vorbis audio has to begin on a fresh page, so the three header packets are forced out first.
    flushPages(true);

    const int block = 1024;
    // The pass at done == frames writes the end mark: 2500 frames go in as 1024, 1024 and 452,
    // then a count of 0, and done = 2501 ends the loop.
    for (int done = 0; done <= frames;) {
        int n = frames - done < block ? frames - done : block;
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; ++i) {
                float v = 0.5f * (float)std::sin(2.0 * M_PI * frequency * (done + i) / rate);
                for (int c = 0; c < channels; ++c)
                    buf[c][i] = v;
            }
            vorbis_analysis_wrote(&vd, n);
            done += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);  // end of stream
            done = frames + 1;
        }
        // One write can complete no block or several, so the encoder is drained before more
        // samples go in.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                flushPages(false);
            }
        }
    }
    flushPages(true);
    // The block and the analysis state depend on vi, so the info is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

void WriteFileAtomic(const std::string& path, const std::string& data)
{
    std::filesystem::path p(path);
    std::filesystem::create_directories(p.parent_path());
    // A temporary file beside the target keeps the rename within one folder, and the process id
    // keeps parallel test processes from sharing it.
    std::string temp = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temp, std::ios::binary);
        out.write(data.data(), (std::streamsize)data.size());
    }
    // The scope above has closed the stream, so its buffer is written out before the file gets its
    // final name.
    std::filesystem::rename(temp, p);
}

void CloseMixer()
{
    Mix_HaltMusic();
    sound_PlayMusicTrack(-1, 0, 0);
    for (int r = 0; r < SOUND_BANK_ROWS; ++r)
        sound_FreeBank(r);
    if (Mix_QuerySpec(nullptr, nullptr, nullptr))
        Mix_AllocateChannels(0);
    // Mix_QuerySpec returns how many times the device has been opened and each close undoes one
    // opening, hence the loop.
    while (Mix_QuerySpec(nullptr, nullptr, nullptr))
        Mix_CloseAudio();
    sound_MixerOpen = 0;
    Mix_Quit();
}

void WriteResidentBank(const std::string& res, int frames)
{
    const std::string tone = MakeToneWav(22050, 1, 441.0, frames, 4000);
    const SoundBankDef& resident = SoundBankTable[0];
    for (int i = 0; i < resident.count; ++i)
        WriteFileAtomic(res + "/sound/sfx/final/" + resident.files[i], tone);
}

GameMixer::GameMixer()
{
    // The start-up's report lines go nowhere.
    std::fflush(stdout);
    const int saved = dup(1);
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0)
        dup2(quiet, 1);
    sound_Init();
    // Flushed while descriptor 1 still leads to /dev/null; lines left in the buffer would
    // otherwise appear once it is restored.
    std::fflush(stdout);
    if (saved >= 0) {
        dup2(saved, 1);
        close(saved);
    }
    if (quiet >= 0)
        close(quiet);
}

GameMixer::~GameMixer()
{
    // The channels stop before CloseMixer frees the banks they may be playing from.
    Mix_HaltChannel(-1);
    CloseMixer();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool GameMixer::open() const
{
    return sound_MixerOpen == 1;
}

int GameMixer::Playing()
{
    return Mix_Playing(-1);
}
