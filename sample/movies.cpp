// Short generated movies for the sample tree: a few solid-colour frames with
// a tone, one for every entry of the movie table and its language versions,
// so that the start and the first level's intro play instead of failing.
#include "sample/sample.h"

#include "host/movie.h"
#include "support/ogg_movie.h"

#include <filesystem>
#include <string>

bool sample_WriteMovies(const std::string& resDir)
{
    bool ok = true;
    for (int n = 0; n < MOVIE_COUNT; ++n) {
        OggMovieSpec spec;
        spec.width = 64;
        spec.height = 36;
        spec.fpsNumerator = 10;
        // Six frames (0.6 s), each movie in its own colour.
        for (int i = 0; i < 6; ++i)
            spec.frames.push_back({(uint8_t)(60 + 16 * n), (uint8_t)(90 + 12 * i), (uint8_t)(200 - 10 * n)});
        spec.audioSeconds = 0.6;
        spec.channels = 2;
        spec.toneHz = 330.0 + 40.0 * n;
        spec.amplitude = 0.2f;
        std::string name = movie_Table[n];
        for (char& c : name)
            if (c == '\\')
                c = '/';
        for (int language = 0; language < 7; ++language) {
            const std::string local = movie_LanguagePath(name.c_str(), language);
            if (language > 0 && local == name)
                continue;  // the same movie for every language
            const std::string path = resDir + "/movies/" + local;
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
            ok &= WriteOggMovie(path, spec);
        }
    }
    return ok;
}
