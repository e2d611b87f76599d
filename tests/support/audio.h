// Sound fixtures: 16-bit PCM WAV files and Ogg Vorbis streams of generated
// tones, and a writer that puts files in place atomically (tests running
// side by side may write the same fixture).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A 16-bit PCM WAV of interleaved samples.
std::string MakeWav(int rate, int channels, const std::vector<int16_t>& samples);
// A sine tone of `frames` frames, the same on every channel.
std::string MakeToneWav(int rate, int channels, double frequency, int frames, int16_t amplitude);
// An Ogg Vorbis stream of a sine tone.
std::string MakeToneOgg(int rate, int channels, double frequency, int frames);

// Writes data to path (creating folders) through a temporary file and a
// rename, so a concurrent reader sees the old or the new file whole.
void WriteFileAtomic(const std::string& path, const std::string& data);

// The game's mixer closed as a fresh process has it: no music, no banks, no
// channels, the device closed and the mixer library quit. SDL_mixer keeps
// its channel count past the close, so a later stop of a channel would reach
// the freed channels: the count goes to none first.
void CloseMixer();

// Every file of the resident sound bank under `res`/sound/sfx/final/, each a
// quiet tone of `frames` frames at 22,050 Hz.
void WriteResidentBank(const std::string& res, int frames);

// The game's mixer as its start-up opens it (SDL's dummy driver in tests),
// with the resident bank of the current base path loaded. A started sound
// holds its channel for its tone's length, so Mix_Playing(-1) counts the
// sounds started meanwhile. The destructor stops the music and closes the
// mixer and its banks.
class GameMixer {
public:
    GameMixer();
    ~GameMixer();
    GameMixer(const GameMixer&) = delete;
    GameMixer& operator=(const GameMixer&) = delete;
    bool open() const;
    // The channels playing now.
    static int Playing();
};
