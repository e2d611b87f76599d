// Sound effects in banks and streamed music, through SDL_mixer.
#pragma once

#include "types.h"

#include <SDL_mixer.h>

#include <cstdint>

constexpr int SOUND_BANK_DEFS = 43;
constexpr int SOUND_BANK_ROWS = 5;
constexpr int SOUND_BANK_MAX = 62;
constexpr int SOUND_LOOP_RECORDS = 100;
constexpr int SOUND_RESERVED = 16;
constexpr int MUSIC_TRACK_COUNT = 104;
// A play's channel answer: 0 nothing played, 0xFFFF found but not started.
constexpr uint16_t SOUND_NOT_STARTED = 0xFFFF;

// A bank of the program's data: its folder and its WAV files under the
// sound-effects folder ("resident/xkshland.wav").
struct SoundBankDef {
    char name[64];
    const char* const* files;
    int32_t count;
};
extern const SoundBankDef SoundBankTable[SOUND_BANK_DEFS];

struct BankSound {
    Mix_Chunk* chunk;  // null when the WAV failed to load
    const char* name;  // the bank table's file name
};
struct SoundBankRow {
    BankSound* sounds[SOUND_BANK_MAX];
    int32_t count;
};
// Row 0 the resident bank, 1 and 2 the players' characters, 3 the level.
extern SoundBankRow* sound_Banks[SOUND_BANK_ROWS];

struct SoundLoopRecord {
    int16_t kind;     // the owner's character or enemy type
    int16_t ownerId;  // the owner's player index
    uint8_t inUse;
    int32_t channel;
    const int32_t* position;  // the owner's live position, read every frame
    int32_t left, right;
};
extern SoundLoopRecord sound_Loops[SOUND_LOOP_RECORDS];
extern uint8_t sound_ReservedUsed[SOUND_RESERVED];
extern uint8_t sound_LoopsPaused;
// Whether the mixer is open: without a sound device the game runs silent.
extern uint8_t sound_MixerOpen;

extern const char* const MusicTrackNames[MUSIC_TRACK_COUNT];

void sound_Init();
int32_t sound_EnsureAudioSubsystem();
int32_t sound_LoadBank(const char* name, int32_t row);
void sound_FreeBank(int32_t row);

uint16_t sound_PlayNamed(ActorRecord* owner, const int32_t* position, int32_t row, const char* name,
                         int32_t flags);
uint16_t sound_PlayAt(const int32_t* position, int32_t row, const char* name, int32_t flags);
uint16_t sound_PlayMenu(const int32_t* position, int32_t row, const char* name, int32_t flags);
int32_t sound_PlayAtVoid(const int32_t* position, int32_t row, const char* name, int32_t flags);
uint16_t sound_PlayAtPoint(const float* point, int32_t row, const char* name, int32_t flags);
uint16_t sound_PlayOnActor(ActorRecord* actor, int32_t row, const char* name, int32_t flags);
// The attenuation (0..255) and the pan levels of a point against the listener.
void sound_PositionalLevels(const SoundListenerRecord* listener, const int32_t* point,
                            int32_t* attenuation, int32_t* left, int32_t* right);

void sound_StopChannel(int32_t channel);
void sound_FadeOutChannel(int32_t channel, int32_t seconds);
void sound_StopAllLoops();
void sound_Update();
void sound_UpdateLoops();
void sound_PauseLoops();
void sound_ResumeLoops();

void sound_PlayMusicTrack(int32_t track, int32_t volume, int32_t loop);
void sound_PauseMusic();
void sound_HaltMusic();
void sound_PauseMusicIfPlaying();
void sound_PauseMusicForMenu();
void sound_ResumeMusic();
// The mixer's music volume (0 to 128).
void sound_SetMusicVolume(int32_t volume);
void sound_ReopenAudio(int32_t outputChannels);

const char* sound_GetSoundName(int32_t row, int32_t index);
int32_t sound_CountBankSounds(int32_t row);

int32_t sound_AdjustStub();
int32_t sound_ResumeStub();
void sound_SetVoicePitchStub();
void sound_FrameStub();

// A pitch-shifted copy of a chunk of 16-bit samples (freed with the chunk).
Mix_Chunk* sound_PitchShiftSample(const Mix_Chunk* chunk, float pitch);
