// Writer of small Ogg movies: a Theora video stream of solid-colour frames
// and a Vorbis audio stream of a sine tone, either of them optional.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct OggColour {
    uint8_t y, cb, cr;
};

struct OggMovieSpec {
    // Video: one frame per colour; none means no Theora stream.
    std::vector<OggColour> frames;
    uint32_t width = 32;   // picture size; the coded frame is rounded up to 16
    uint32_t height = 32;
    uint32_t fpsNumerator = 10;
    uint32_t fpsDenominator = 1;
    int pixelFormat = 0;   // th_pixel_fmt (0 is 4:2:0)
    // Audio: a sine tone; 0 seconds means no Vorbis stream.
    double audioSeconds = 0.0;
    int channels = 1;
    int rate = 44100;
    double toneHz = 440.0;
    float amplitude = 0.5f;
    // Only the stream headers, no data packets (the frames only ask for a
    // video stream).
    bool headersOnly = false;
};

// The bytes of the movie; empty when an encoder refuses the set-up.
std::string OggMovieBytes(const OggMovieSpec& spec);
// Writes the movie to `path`; false on failure.
bool WriteOggMovie(const std::string& path, const OggMovieSpec& spec);
