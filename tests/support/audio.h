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
