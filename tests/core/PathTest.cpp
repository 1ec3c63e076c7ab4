/*
 * Checks splitting and joining path texts, and the search for a file through a list of folders.
 * The split and join tests work on strings alone, with attention to length limits and to outputs
 * that share memory with an input. The search tests build a small game folder, make it the working
 * folder and name a screen pack folder, both of which are undone after each test.
 */
#include "core/Path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempWorkDir.h"

#include "core/Log.h"

namespace fs = std::filesystem;

// The cut comes after the last slash of either kind, and the slash stays with the folder. The
// table lists folder before name, while PathSplit takes the name output first.
TEST(Path, Split) {
  struct Case {
    const char *path, *dir, *name;
  } cases[] = {
      {"chars/tarvo/tarvo.def", "chars/tarvo/", "tarvo.def"},
      {"chars\\tarvo\\tarvo.def", "chars\\tarvo\\", "tarvo.def"},
      {"mixed/a\\b.sff", "mixed/a\\", "b.sff"},
      {"tarvo.def", "", "tarvo.def"},
      {"folder/", "folder/", ""},
      {"/abs.txt", "/", "abs.txt"},
      {"", "", ""},
  };
  for (const Case &c : cases) {
    char dir[PATH_MAX_LEN] = "junk", name[PATH_MAX_LEN] = "junk";
    PathSplit(c.path, name, dir);
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
    char only[PATH_MAX_LEN];
    // Either output may be null when only the other part is wanted.
    PathSplit(c.path, nullptr, only);
    EXPECT_STREQ(only, c.dir);
    PathSplit(c.path, only, nullptr);
    EXPECT_STREQ(only, c.name);
  }
  // Over-long paths are cut to fit the path texts, never overrun them.
  std::string longPath = std::string(600, 'd') + "/" + std::string(600, 'n');
  char dir[PATH_MAX_LEN], name[PATH_MAX_LEN];
  PathSplit(longPath.c_str(), name, dir);
  // Each half has 600 characters, more than a path text holds, so both are cut to leave room for
  // the terminator.
  EXPECT_EQ(strlen(dir), PATH_MAX_LEN - 1u);
  EXPECT_EQ(strlen(name), PATH_MAX_LEN - 1u);
  // The output may be the input.
  char inPlace[PATH_MAX_LEN] = "stages/stage0.def";
  PathSplit(inPlace, nullptr, inPlace);
  EXPECT_STREQ(inPlace, "stages/");
}

// A separator is added only when the folder is not empty and doesn't end in one. A name that
// starts with a slash, a backslash or a drive letter is absolute and ignores the folder.
TEST(Path, Join) {
  struct Case {
    const char *rel, *dir, *want;
  } cases[] = {
      {"tarvo.sff", "chars/tarvo", "chars/tarvo/tarvo.sff"},
      {"tarvo.sff", "chars/tarvo/", "chars/tarvo/tarvo.sff"},
      {"tarvo.sff", "chars\\tarvo\\", "chars\\tarvo\\tarvo.sff"},
      {"tarvo.sff", "", "tarvo.sff"},
      {"C:\\games\\tarvo.sff", "chars/tarvo", "C:\\games\\tarvo.sff"},
      {"/usr/x.sff", "chars", "/usr/x.sff"},
      {"\\x.sff", "chars", "\\x.sff"},
      {"sub/x.sff", "data", "data/sub/x.sff"},
  };
  for (const Case &c : cases) {
    char out[PATH_MAX_LEN];
    PathJoin(c.rel, out, c.dir);
    EXPECT_STREQ(out, c.want) << c.rel << " in " << c.dir;
  }
  char same[PATH_MAX_LEN] = "chars/tarvo";
  // The output is also the folder input, so the folder must not be overwritten before it has been
  // used.
  PathJoin("tarvo.cmd", same, same);
  EXPECT_STREQ(same, "chars/tarvo/tarvo.cmd");
  std::string big(700, 'x');
  char out[PATH_MAX_LEN];
  PathJoin(big.c_str(), out, "dir");
  EXPECT_EQ(strlen(out), PATH_MAX_LEN - 1u);
}

namespace {

// A game folder as the working folder, as the engine runs.
class FileFindTest : public ::testing::Test {
 protected:
  TempFolder tmp{"tovak_find"};
  fs::path root, cwd;
  void SetUp() override {
    ASSERT_FALSE(tmp.Path().empty());
    root = tmp.Path();
    cwd = fs::current_path();
    fs::current_path(root);
    for (const char *d : {"data/motif", "chars/hero", "chars/caller"}) fs::create_directories(d);
    for (const char *f : {"data/motif/shared.def", "data/shared.def", "data/only.def", "chars/hero/Hero.DEF",
                          "chars/caller/shared.def", "top.def"})
      std::ofstream(f) << "x";
    fs::create_directory("data/motif/folder.def");  // a folder must never be found
    std::ofstream("data/folder.def") << "x";
    // Set after the tree exists, with the closing slash that the results repeat in front of the
    // name.
    FileFindSetMotifDir("data/motif/");
  }
  void TearDown() override {
    // The motif folder and the working folder are process-wide. Both are reset here, before the
    // tmp member is destroyed and its folder with it.
    FileFindSetMotifDir(nullptr);
    fs::current_path(cwd);
  }
};

}  // namespace

TEST_F(FileFindTest, SearchesTheFoldersInOrder) {
  struct Case {
    const char *name, *caller, *path, *dir;
  } cases[] = {
      {"shared.def", nullptr, "data/motif/shared.def", "data/motif/"},  // screen pack before data/
      {"shared.def", "chars/caller/", "chars/caller/shared.def", "chars/caller/"},
      {"only.def", "chars/caller/", "data/only.def", "data/"},
      {"top.def", nullptr, "./top.def", "./"},
      {"folder.def", nullptr, "data/folder.def", "data/"},  // regular files only
      {"chars\\HERO\\hero.def", nullptr, "./chars/hero/Hero.DEF", "./chars/hero/"},
      {"hero/hero.def", "Chars/", "chars/hero/Hero.DEF", "chars/hero/"},
  };
  for (const Case &c : cases) {
    char path[PATH_MAX_LEN] = "", dir[PATH_MAX_LEN] = "";
    ASSERT_EQ(FileFind(c.name, path, dir, c.caller), 1) << c.name;
    EXPECT_STREQ(path, c.path) << c.name;
    EXPECT_STREQ(dir, c.dir) << c.name;
    char again[PATH_MAX_LEN];
    // The folder output is optional; leaving it out must not change the path found.
    EXPECT_EQ(FileFind(c.name, again, nullptr, c.caller), 1);
    EXPECT_STREQ(again, c.path);
  }
}

TEST_F(FileFindTest, AbsoluteNamesMissingFilesAndDrives) {
  std::string abs = (root / "chars" / "hero" / "hero.def").string();
  char path[PATH_MAX_LEN], dir[PATH_MAX_LEN];
  // An absolute name skips the folder list, so the caller's folder plays no part, but its letter
  // case is still matched.
  ASSERT_EQ(FileFind(abs.c_str(), path, dir, "chars/caller/"), 1);
  EXPECT_EQ(std::string(path), (root / "chars" / "hero" / "Hero.DEF").string());
  EXPECT_EQ(std::string(dir), (root / "chars" / "hero").string() + "/");

  struct Case {
    const char *name, *message;
  } missing[] = {
      {"nothing.def", "Can't find file nothing.def"},
      {"C:\\games\\nothing.def", "Can't find file \\games\\nothing.def"},
      {"motif", "Can't find file motif"},
      {"", "Can't find file "},
      {"%s%n.def", "Can't find file %s%n.def"},
  };
  for (const Case &c : missing) {
    // Cleared each round, so the message compared below belongs to this search. A drive letter is
    // missing from it, and a name with % signs is shown literally, not used as a format.
    ErrorTextClear();
    EXPECT_EQ(FileFind(c.name, path, dir, nullptr), 0) << c.name;
    EXPECT_STREQ(ErrorTextGet(), c.message);
  }
  // A drive letter is set aside before the folders are tried.
  ASSERT_EQ(FileFind("C:only.def", path, nullptr, nullptr), 1);
  EXPECT_STREQ(path, "data/only.def");
  // Without a screen pack folder the next candidates answer.
  FileFindSetMotifDir("");
  ASSERT_EQ(FileFind("shared.def", path, dir, nullptr), 1);
  EXPECT_STREQ(path, "data/shared.def");
  std::string longName(700, 'n');
  // A name too long for a path text is simply not found.
  EXPECT_EQ(FileFind(longName.c_str(), path, dir, nullptr), 0);
}
