// The sample game's sound files load into the effects device and hold every
// sound that the fighter's states and the fight screen name.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "audio/Sound.h"
#include "audio/SoundFile.h"
#include "characters/CharDef.h"
#include "core/Log.h"

namespace {

using Key = std::pair<int, int>;

// A file that can't be opened gives an empty list, not an error; for the common and fight sets
// ExpectAll then fails on the empty key set.
std::vector<std::string> Lines(const std::string &path) {
  std::ifstream f(std::string(TOVAK_SOURCE_DIR "/game/") + path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(f, line);) lines.push_back(line);
  return lines;
}

// "key = G,N" -> (G, N) when the line's key ends with suffix (ignoring case).
bool KeyOf(const std::string &line, const std::string &suffix, Key *out, bool *ownPrefix = nullptr) {
  const size_t eq = line.find('=');
  // The search for '=' comes first: once it succeeds the line is not empty and line[0] is a real
  // character.
  if (eq == std::string::npos || line[0] == ';') return false;
  std::string key = line.substr(0, eq);
  while (!key.empty() && key.back() == ' ') key.pop_back();
  for (char &c : key) c = (char)tolower((unsigned char)c);
  if (key.size() < suffix.size() || key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  std::string value = line.substr(eq + 1);
  while (!value.empty() && value[0] == ' ') value.erase(0, 1);
  // A leading S is cut off and reported through ownPrefix: "S5,0" gives (5, 0) with true, "5,0"
  // gives the same pair with false.
  const bool own = !value.empty() && (value[0] == 'S' || value[0] == 's');
  if (own) value.erase(0, 1);
  if (ownPrefix) *ownPrefix = own;
  // Both numbers must parse. After a false result *out may already hold the first one, so callers
  // use it only on true.
  return sscanf(value.c_str(), "%d,%d", &out->first, &out->second) == 2;
}

class SampleSounds : public testing::Test {
 protected:
  // The device must be open before a test loads sounds, and the hooks give the character loader
  // its functions for reading and freeing them. TearDown undoes this in reverse, the mixer layer
  // before SDL.
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
    const SoundInitParams p = {8, 44100, SND_RESAMPLE_LIBRESAMPLE, 0};
    ASSERT_EQ(SoundInit(16, 2, 10, &p), 1);
    CharSetSoundHooks(SndFileRead, SoundSetFree);
  }
  void TearDown() override {
    SoundShutdown();
    SDL_Quit();
  }
  void ExpectAll(const char *file, const std::set<Key> &keys) {
    SCOPED_TRACE(file);
    SoundSet *set = SoundLoadFile((std::string(TOVAK_SOURCE_DIR "/game/") + file).c_str());
    ASSERT_NE(set, nullptr) << ErrorTextGet();
    EXPECT_FALSE(keys.empty());
    for (const Key &k : keys) {
      const Mix_Chunk *chunk = SoundSetFind(set, k.first, k.second);
      EXPECT_NE(chunk, nullptr) << k.first << "," << k.second;
      // EXPECT_NE lets the test go on, so a missing sound must be kept from the read of alen.
      if (chunk) {
        EXPECT_GT(chunk->alen, 0u) << k.first << "," << k.second;
      }
    }
    SoundSetFree(set);
  }
};

TEST_F(SampleSounds, FighterAndFightScreenFindTheirSounds) {
  std::set<Key> own = {{11, 0}}, common, fight;  // the KO cry is played by the engine
  bool inPlaySnd = false;
  for (const std::string &line : Lines("chars/talvi/talvi.st")) {
    // A new section ends the previous controller. Only "value" lines that follow a PlaySnd type
    // line within the same section count, since other controllers use that key for other things.
    if (line[0] == '[') inPlaySnd = false;
    if (line.find("type = PlaySnd") == 0) inPlaySnd = true;
    Key k;
    bool prefixed = false;
    if (inPlaySnd && KeyOf(line, "value", &k)) own.insert(k);
    // KeyOf sets prefixed afresh before it returns true, so the flag belongs to the key that
    // matched: a hitsound of "S5,0" is looked up in the fighter's file, "5,0" in the common one.
    if (KeyOf(line, "hitsound", &k, &prefixed) || KeyOf(line, "guardsound", &k, &prefixed))
      (prefixed ? own : common).insert(k);
  }
  for (const std::string &line : Lines("data/fight.def")) {
    Key k;
    if (KeyOf(line, ".snd", &k)) fight.insert(k);
  }
  ExpectAll("chars/talvi/talvi.snd", own);
  ExpectAll("data/common.snd", common);
  ExpectAll("data/fight.snd", fight);
}

TEST_F(SampleSounds, FighterLoadsWithItsSounds) {
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  ASSERT_EQ(chdir(TOVAK_SOURCE_DIR "/game"), 0);
  CharLoadSettings g{};
  g.gameCoord = CoordSpace{640.0f, 480.0f, 0.75f, 319.0f, 239.0f};
  g.soundOn = 1;
  CharDef *def = CharLoad(&g, "chars/talvi", "talvi.def");
  EXPECT_EQ(chdir(cwd), 0);
  ASSERT_NE(def, nullptr) << ErrorTextGet();
  ASSERT_NE(def->sounds, nullptr);
  EXPECT_NE(SoundSetFind(def->sounds, 11, 0), nullptr);
  CharFreeDef(def);
}

}  // namespace
