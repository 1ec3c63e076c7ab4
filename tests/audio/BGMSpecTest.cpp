/*
 * Tests how a music request is read from a settings group into a BGMSpec: path, volume, loop flag
 * and loop points. Stage files name each key separately, while screens share a prefix such as
 * title.bgm. Missing or unusable values fall back to defaults, and the return value tells whether
 * a path was found.
 */
#include "audio/BGMSpec.h"

#include <gtest/gtest.h>

#include <string>

#include "MusicTestSupport.h"

using music_test::Group;

namespace {

// The group ends with this function, so the spec must hold its own copy of the path.
int ReadStage(const std::string &keys, BGMSpec *out) {
  Group g("[Music]\n" + keys, "Music");
  return BGMReadSpec("bgmusic", out, g.f, "bgmvolume", "bgmloop", "bgmloopstart", "bgmloopend");
}

// A plug-in library built separately reads the same record, so a moved field would be misread
// there. A path of 512 characters and its terminator needs 513 bytes, and the next multiple of 8
// is 520, where volume starts.
TEST(BGMSpec, LayoutCrossesThePluginBoundary) {
  EXPECT_EQ(sizeof(BGMSpec), 544u);
  EXPECT_EQ(offsetof(BGMSpec, volume), 520u);
}

TEST(BGMSpec, StageKeysLowerThePathAndDropALoopEndBeforeTheStart) {
  BGMSpec s;
  ASSERT_EQ(ReadStage("bgmusic = Sound/Theme.mp3\nbgmloopstart = 500\nbgmloopend = 100\n", &s), 1);
  EXPECT_STREQ(s.path, "sound/theme.mp3");
  // With no keys for them, loop defaults to 1 and volume to 100. The end of 100 lies before the
  // start of 500 and becomes -1, meaning none.
  EXPECT_EQ(s.loop, 1);
  EXPECT_EQ(s.loopStart, 500);
  EXPECT_EQ(s.loopEnd, -1);
  EXPECT_DOUBLE_EQ(s.volume, 100.0);
}

TEST(BGMSpec, KeyValues) {
  struct Case {
    const char *keys;
    int ok, loop, start, end;
    double volume;
  } cases[] = {
      {"bgmusic = a.mod\nbgmloop = 0\nbgmvolume = 42.5\n", 1, 0, -1, -1, 42.5},
      {"bgmusic = a.mp3\nbgmloopstart = 10\nbgmloopend = 2000\n", 1, 1, 10, 2000, 100},
      {"bgmusic = a.mp3\nbgmloopstart = 10\nbgmloopend = 10\n", 1, 1, 10, -1, 100},
      // a loop end that fits a long but not the record's int means none
      {"bgmusic = a.mp3\nbgmloopstart = 0\nbgmloopend = 99999999999\n", 1, 1, 0, -1, 100},
      {"bgmusic = a.mp3\nbgmloopstart = 0\nbgmloopend = 2147483647\n", 1, 1, 0, 2147483647, 100},
      {"bgmloop = 0\n", 0, 0, -1, -1, 100},
      {"bgmusic =\n", 0, 1, -1, -1, 100},
  };
  for (const Case &c : cases) {
    BGMSpec s;
    // The other fields are filled even when no path is found: the row with only bgmloop = 0
    // returns 0 and still sets loop to 0. An end equal to the start, as in 10 and 10, is dropped
    // too.
    EXPECT_EQ(ReadStage(c.keys, &s), c.ok) << c.keys;
    EXPECT_EQ(s.loop, c.loop) << c.keys;
    EXPECT_EQ(s.loopStart, c.start) << c.keys;
    EXPECT_EQ(s.loopEnd, c.end) << c.keys;
    EXPECT_DOUBLE_EQ(s.volume, c.volume) << c.keys;
    if (!c.ok) {
      EXPECT_STREQ(s.path, "") << c.keys;
    }
  }
}

TEST(BGMSpec, LongPathsAreCutTo512Characters) {
  BGMSpec s;
  std::string path(600, 'Q');
  ASSERT_EQ(ReadStage("bgmusic = " + path + "\n", &s), 1);
  EXPECT_EQ(std::string(s.path), std::string(512, 'q'));
}

TEST(BGMSpec, PrefixedKeysOfScreens) {
  Group g(
      "[Music]\ntitle.bgm = Sound/Opening.MID\ntitle.bgm.volume = 70\ntitle.bgm.loop = 0\n"
      "title.bgm.loopstart = 4\ntitle.bgm.loopend = 9\nvs.bgm.volume = 5\n",
      "Music");
  BGMSpec s;
  ASSERT_EQ(BGMReadSpecKeys(g.f, "title.bgm", &s), 1);
  EXPECT_STREQ(s.path, "sound/opening.mid");
  EXPECT_DOUBLE_EQ(s.volume, 70.0);
  EXPECT_EQ(s.loop, 0);
  EXPECT_EQ(s.loopStart, 4);
  EXPECT_EQ(s.loopEnd, 9);
  // The vs.bgm prefix has a volume but no path, so the read fails. The same record is reused to
  // show that the earlier path is cleared.
  EXPECT_EQ(BGMReadSpecKeys(g.f, "vs.bgm", &s), 0);
  EXPECT_STREQ(s.path, "");
}

}  // namespace
