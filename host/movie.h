// The movie player: one full-screen movie from start to end, with its sound
// through an SDL audio device of its own, skippable except the logo.
#pragma once

#include "types.h"

#include <cstdint>
#include <string>
#include <vector>

struct DecodedAudio;

constexpr int32_t MOVIE_COUNT = 10;
// Movie files under "movies/", by movie number.
extern const char* const movie_Table[MOVIE_COUNT];

// Scales the movie sound; the front end sets it (0.0 at program start).
extern float MovieAudioGain;

// Plays movie `number` of the table; the second argument is not used.
void movie_PlayByIndex(int32_t number, int32_t unused);
// Plays one movie and returns when it has ended or was skipped.
void movie_Play(const char* path);
// Test seam: the clock of the passes in milliseconds (the frames' due times
// and the 30 Hz pacing) and the sleep of the pacing; null restores SDL's
// ticks and the performance counter. The clock's stamp restarts at its
// present reading. Play never installs it.
void movie_SetPassClock(uint32_t (*ticks)(), void (*sleep)(uint32_t milliseconds));
// Test seam: a player that gets the number of each movie played by index in
// place of playing it; null restores the real player.
void movie_SetIndexPlayerForTesting(void (*player)(int32_t number));

// The SDL audio callback: signed 16-bit samples from the audio list.
void movie_AudioCallback(void* userData, uint8_t* stream, int length);
// Appends a packet to the audio list under the audio lock; the list owns it
// from then on. False (and the packet freed) when no entry can be made.
bool movie_AppendAudio(DecodedAudio* packet);
// Frees every entry of the audio list with its packet, under the audio lock.
void movie_FreeAudioList();
// Whether the audio list is empty, under the audio lock.
bool movie_AudioListEmpty();

// The path with every "English" replaced by the word of the language
// (1 German .. 6 SChinese; 0 and any other value keep "English").
std::string movie_LanguagePath(const char* path, int32_t language);

// The 16:9 rectangle of the movie on a screen of that size, centred.
ScreenRect movie_LetterboxRect(int32_t screenWidth, int32_t screenHeight);

// The pixels that refill a movie texture of texWidth x texHeight from a
// frame of width x height (4 bytes a pixel, rows packed). A frame of the
// texture's size is used as it is; any other is copied into `staging`, at
// the top left, clipped, the rest black, so that the texture's update never
// reads past the frame.
const uint8_t* movie_TexturePixels(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t texWidth,
                                   uint32_t texHeight, std::vector<uint8_t>& staging);
