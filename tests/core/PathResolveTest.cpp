/*
 * Checks how file names written in any letter case, with either slash, are matched to the real
 * names on disk, for reading, for writing and for opening. The fixture builds a small tree in a
 * temp folder; one test resolves full paths inside it, the other makes it the working folder and
 * uses relative names.
 */
#include "platform/PathResolve.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempWorkDir.h"

namespace fs = std::filesystem;

namespace {

class PathResolveTest : public ::testing::Test {
 protected:
  TempFolder tmp{"tovak_resolve"};
  fs::path root;
  // Builds a full path below the temp folder, leaving backslashes and letter case in rel as
  // written.
  std::string R(const std::string &rel) { return (root / rel).string(); }
  void SetUp() override {
    ASSERT_FALSE(tmp.Path().empty());
    root = tmp.Path();
    fs::create_directories(root / "Chars" / "Hero");
    fs::create_directories(root / "data");
    std::ofstream(root / "Chars" / "Hero" / "HERO.def") << "def";
    // Two names that differ only in case, which needs a file system that tells them apart. They
    // check which one wins when both match.
    std::ofstream(root / "data" / "Same.txt") << "upper";
    std::ofstream(root / "data" / "same.txt") << "lower";
  }
};

}  // namespace

TEST_F(PathResolveTest, MatchesEachComponentIgnoringCase) {
  struct Case {
    std::string name, want;  // want empty: not found
  } cases[] = {
      {R("chars\\hero\\hero.DEF"), R("Chars/Hero/HERO.def")},
      {R("CHARS/HERO/HERO.DEF"), R("Chars/Hero/HERO.def")},
      {R("Chars/Hero/HERO.def"), R("Chars/Hero/HERO.def")},
      {R("chars/hero"), R("Chars/Hero")},
      {R("chars/./hero/../hero/hero.def"), R("Chars/./Hero/../Hero/HERO.def")},
      {R("data/same.txt"), R("data/same.txt")},  // the exact name wins
      {R("DATA/SAME.TXT"), R("data/Same.txt")},  // else the first by byte order
      {R("chars/villain/hero.def"), ""},
      {R("chars/hero/hero.def/more"), ""},
      {"", ""},
  };
  for (const Case &c : cases) {
    // Filled beforehand, so a failed call must be seen to empty the output. In the results, "."
    // and ".." are kept as written.
    char out[1024] = "junk";
    EXPECT_EQ(PathResolve(c.name.c_str(), out, sizeof out), c.want.empty() ? 0 : 1) << c.name;
    EXPECT_EQ(std::string(out), c.want) << c.name;
  }
  char small[8] = "junk";
  // A path that doesn't fit is a failure with an empty result, not a cut path that might name
  // another file.
  EXPECT_EQ(PathResolve(R("chars/hero/hero.def").c_str(), small, sizeof small), 0);
  EXPECT_STREQ(small, "");
}

TEST_F(PathResolveTest, RelativeNamesAndOpening) {
  fs::path cwd = fs::current_path();
  fs::current_path(root);
  char out[512];
  ASSERT_EQ(PathResolve("chars\\HERO\\hero.def", out, sizeof out), 1);
  EXPECT_STREQ(out, "Chars/Hero/HERO.def");

  FILE *f = PathFopen("CHARS\\hero\\Hero.def", "rb");
  ASSERT_NE(f, nullptr);
  // Zero-filled, so the three bytes read end in a terminator.
  char buf[8] = {0};
  EXPECT_EQ(fread(buf, 1, 3, f), 3u);
  EXPECT_STREQ(buf, "def");
  fclose(f);
  EXPECT_EQ(PathFopen("chars/hero/none.def", "rb"), nullptr);
  // Cleared first, so the EISDIR below must come from this call.
  errno = 0;
  EXPECT_EQ(PathFopen("chars\\hero", "rb"), nullptr);  // a folder is not a file
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(PathFopen("chars/hero", "w"), nullptr);

  // Writing: folders are matched, an existing file is found, a new one keeps
  // the name as written.
  ASSERT_EQ(PathResolveForWrite("CHARS/hero/New.AI", out, sizeof out), 1);
  EXPECT_STREQ(out, "Chars/Hero/New.AI");
  ASSERT_EQ(PathResolveForWrite("chars/hero/hero.def", out, sizeof out), 1);
  EXPECT_STREQ(out, "Chars/Hero/HERO.def");
  // A missing folder is not created, and a name ending in a slash has no file part to write.
  EXPECT_EQ(PathResolveForWrite("nofolder/x.txt", out, sizeof out), 0);
  EXPECT_EQ(PathResolveForWrite("chars/hero/", out, sizeof out), 0);
  f = PathFopen("chars\\hero\\new.ai", "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_TRUE(fs::is_regular_file(root / "Chars" / "Hero" / "new.ai"));

  EXPECT_EQ(PathIsRegularFile("Chars/Hero/HERO.def"), 1);
  EXPECT_EQ(PathIsRegularFile("Chars/Hero"), 0);
  EXPECT_EQ(PathIsRegularFile("missing"), 0);
  EXPECT_EQ(PathIsRegularFile(nullptr), 0);
  // The working folder belongs to the whole process, so it is put back for later tests.
  fs::current_path(cwd);
}
