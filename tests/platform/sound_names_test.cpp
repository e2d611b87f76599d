// Every sound the game code plays by a name written in the code is in a bank
// that the level playing it has: the resident bank, or the level's own bank.
#include "host/sound.h"
#include "loader.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The code with its comments blanked; string literals kept.
std::string StripComments(const std::string& s)
{
    std::string out = s;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '"' || out[i] == '\'') {
            const char q = out[i];
            for (++i; i < out.size() && out[i] != q; ++i)
                if (out[i] == '\\')
                    ++i;
        } else if (out.compare(i, 2, "//") == 0) {
            for (; i < out.size() && out[i] != '\n'; ++i)
                out[i] = ' ';
        } else if (out.compare(i, 2, "/*") == 0) {
            const size_t end = out.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n')
                    out[i] = ' ';
            --i;
        }
    }
    return out;
}

// The string literals between the bracket at `open` and its match.
std::vector<std::string> LiteralsIn(const std::string& s, size_t open)
{
    const char o = s[open], c = o == '(' ? ')' : '}';
    std::vector<std::string> found;
    int depth = 0;
    for (size_t i = open; i < s.size(); ++i) {
        if (s[i] == '"') {
            std::string lit;
            for (++i; i < s.size() && s[i] != '"'; ++i)
                lit += s[i];
            found.push_back(lit);
        } else if (s[i] == o) {
            ++depth;
        } else if (s[i] == c && --depth == 0) {
            break;
        }
    }
    return found;
}

bool IdentChar(char c)
{
    return std::isalnum((unsigned char)c) || c == '_';
}

// The play-by-name calls and the name tables the game code plays from.
const char* const kCalls[] = {"sound_PlayAt",   "sound_PlayNamed", "sound_PlayMenu",   "sound_PlayAtVoid",
                              "sound_PlayAtPoint", "sound_PlayOnActor", "playAt",         "actor_LockSound",
                              "actor_PlayVoice", "ai_PlayZoneVoices", "Sound",          "PlaySound"};
// Those of them that must show literal names, so that a rename cannot hide
// them from the scan; the tables: the sabre hits, the region sounds, the
// menu sounds and the projectiles' default fire and hit sounds.
const char* const kMustName[] = {"sound_PlayAt", "sound_PlayAtPoint", "sound_PlayOnActor", "playAt",
                                 "actor_LockSound", "Sound", "PlaySound", "kSabreHitSounds",
                                 "RegionSoundNames", "MenuSoundNames", "kNames"};
const struct {
    const char* file;
    const char* name;
} kTables[] = {{"hitzone.cpp", "kSabreHitSounds"},
               {"body_move.cpp", "RegionSoundNames"},
               {"menu_items.cpp", "MenuSoundNames"},
               {"shot.cpp", "kNames"}};

// name -> where it was found (file: call or table)
std::map<std::string, std::set<std::string>> PlayedNames(std::set<std::string>* sources)
{
    std::map<std::string, std::set<std::string>> names;
    const char* root = std::getenv("QVK_SOURCE_DIR");
    if (!root)
        return names;
    for (const char* folder : {"Work", "frontend", "tools"}) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(root) + "/" + folder)) {
            if (e.path().extension() != ".cpp")
                continue;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = StripComments(text.str());
            const std::string file = e.path().filename().string();
            auto add = [&](const std::string& source, const std::vector<std::string>& lits) {
                for (const std::string& n : lits) {
                    names[n].insert(file + ": " + source);
                    sources->insert(source);
                }
            };
            for (size_t i = 0; i < s.size(); ++i) {
                if (!IdentChar(s[i]) || (i > 0 && IdentChar(s[i - 1])))
                    continue;
                size_t j = i;
                while (j < s.size() && IdentChar(s[j]))
                    ++j;
                const std::string id = s.substr(i, j - i);
                size_t k = j;
                while (k < s.size() && std::isspace((unsigned char)s[k]))
                    ++k;
                bool call = false, table = false;
                for (const char* c : kCalls)
                    call |= id == c;
                for (const auto& t : kTables)
                    table |= id == t.name && file == t.file;
                if (call && k < s.size() && s[k] == '(') {
                    add(id, LiteralsIn(s, k));
                } else if (table && k < s.size() && s[k] == '[') {
                    const size_t eq = s.find_first_of("=;", k);
                    const size_t brace = eq == std::string::npos ? eq : s.find_first_not_of(" \t\n", eq + 1);
                    if (eq != std::string::npos && s[eq] == '=' && brace != std::string::npos && s[brace] == '{')
                        add(id, LiteralsIn(s, brace));
                }
                i = j - 1;
            }
        }
    }
    return names;
}

// The bank the level loader loads into the level's row.
const SoundBankDef* LevelBank(int32_t level)
{
    if (level < 1 || level > 25)
        return nullptr;
    const char* name = level == 15 ? "zenth1" : level >= 16 && level <= 22 ? "training_level" : loader_LevelNames[level];
    for (const SoundBankDef& d : SoundBankTable)
        if (strncasecmp(d.name, name, std::strlen(name)) == 0)
            return &d;
    return nullptr;
}

bool InBank(const SoundBankDef* d, const std::string& name)
{
    if (!d)
        return false;
    for (int32_t i = 0; i < d->count; ++i) {
        const char* f = d->files[i];
        const char* base = std::strrchr(f, '/');
        if (name + ".wav" == std::string(base ? base + 1 : f))
            return true;
    }
    return false;
}

TEST(SoundNamesTest, EveryNameTheCodePlaysIsInABankOfTheLevelPlayingIt)
{
    ASSERT_NE(std::getenv("QVK_SOURCE_DIR"), nullptr);
    std::set<std::string> sources;
    const auto names = PlayedNames(&sources);
    for (const char* s : kMustName)
        EXPECT_TRUE(sources.count(s)) << s << " named no sound: the scan no longer sees it";
    EXPECT_TRUE(names.count("sabrhit4"));

    // Sounds that only some levels play, by what the code ties them to:
    // the tank (levels 3 and 9), the street platform (8), the core's
    // columns and beams (10), the guild ship's beam volley (1).
    const std::map<std::string, std::vector<int32_t>> byLevel = {
        {"tankstrt", {3, 9}}, {"tankstop", {3, 9}}, {"td_rotat", {3, 9}}, {"tanksty1", {3, 9}},
        {"tankfire", {3, 9}}, {"tanklasr", {3, 9}}, {"zyphstdy", {8}},    {"zyphfire", {8}},
        {"vbjhit", {10}},     {"smspark", {1}},
    };
    // Sounds of enemy kinds and their weapons: the levels that place a kind
    // are level data, so each is in some level's bank.
    const std::set<std::string> ofEnemies = {"dfpsby1",  "dfrblstr", "barnlasr", "pozzlasr", "ruskrifl", "riflfire",
                                             "elyrlasr", "plasma",   "thuglasr", "pulsgrnd", "dstfire1", "probfire"};
    const SoundBankDef* resident = &SoundBankTable[0];
    for (const auto& [name, where] : names) {
        // No name: nothing to play. "none" is the spent blaster's silence.
        if (name.empty() || name == "none")
            continue;
        std::string at;
        for (const std::string& w : where)
            at += " " + w + ";";
        if (InBank(resident, name))
            continue;
        auto tied = byLevel.find(name);
        if (tied != byLevel.end()) {
            for (int32_t level : tied->second)
                EXPECT_TRUE(InBank(LevelBank(level), name)) << name << " on level " << level << ":" << at;
        } else if (ofEnemies.count(name)) {
            bool some = false;
            for (int32_t level = 1; level <= 25; ++level)
                some |= InBank(LevelBank(level), name);
            EXPECT_TRUE(some) << name << " is in no level's bank:" << at;
        } else {
            ADD_FAILURE() << name << " is not in the resident bank:" << at;
        }
    }
}

} // namespace
