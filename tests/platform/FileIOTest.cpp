// Replacing a file through the temporary-file-and-rename write.
#include "platform/FileIO.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TempWorkDir.h"

namespace {

// A file that can't be opened reads as an empty string, which matches none of the expected
// contents.
std::string Slurp(const char *path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream closes before the function returns, so a chmod or symlink that follows in a
// setup sees the finished file.
void Put(const char *path, const char *text) { std::ofstream(path, std::ios::binary) << text; }

int WriteNew(FILE *out, void *) { return fputs("new\n", out) != EOF; }
// Leaves partial output behind before reporting failure, so the case can show that the old
// contents survive a half-done write.
int WriteFails(FILE *out, void *) {
  fputs("half", out);
  return 0;
}

// lstat looks at the link itself, so a link in a loop still counts, where stat would fail.
bool IsLink(const char *path) {
  struct stat st;
  return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

// Everything below the working folder, links and folders included.
int EntriesBelowHere() {
  // The folder itself isn't counted. For "through a link" the result is 3: real, real/c.cfg and
  // the link c.cfg.
  int n = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(".");
       it != std::filesystem::recursive_directory_iterator(); ++it)
    n++;
  return n;
}

TEST(FileReplaceAtomic, ReplacesFollowsLinksAndLeavesReadOnlyFilesAlone) {
  struct Case {
    const char *name;
    void (*setup)();
    int (*write)(FILE *, void *);
    const char *path;  // what the write is given
    int result;
    // NULL when no regular file is expected, which skips the content and mode checks.
    const char *target;  // the file that must hold `contents` afterwards
    const char *contents;
    mode_t mode;       // the target's permission bits afterwards
    const char *link;  // still a link afterwards, when not NULL
    int files;         // entries below the folder afterwards: no temporary file left
  };
  // The 0640 of the first case differs from the 0644 a new file gets, so it shows that the old
  // mode is carried over.
  const Case cases[] = {
      {"plain file", [] { Put("a.cfg", "old\n"), chmod("a.cfg", 0640); }, WriteNew, "a.cfg",
       FILE_REPLACE_DONE, "a.cfg", "new\n", 0640, nullptr, 1},
      {"new file", [] {}, WriteNew, "b.cfg", FILE_REPLACE_DONE, "b.cfg", "new\n", 0644, nullptr, 1},
      {"through a link",
       [] { mkdir("real", 0755), Put("real/c.cfg", "old\n"), symlink("real/c.cfg", "c.cfg"); }, WriteNew,
       "c.cfg", FILE_REPLACE_DONE, "real/c.cfg", "new\n", 0644, "c.cfg", 3},
      {"through two links",
       [] { Put("d0.cfg", "old\n"), symlink("d0.cfg", "d1.cfg"), symlink("d1.cfg", "d2.cfg"); }, WriteNew,
       "d2.cfg", FILE_REPLACE_DONE, "d0.cfg", "new\n", 0644, "d2.cfg", 3},
      {"read-only", [] { Put("e.cfg", "old\n"), chmod("e.cfg", 0444); }, WriteNew, "e.cfg",
       FILE_REPLACE_READ_ONLY, "e.cfg", "old\n", 0444, nullptr, 1},
      {"read-only behind a link",
       [] { Put("f0.cfg", "old\n"), chmod("f0.cfg", 0444), symlink("f0.cfg", "f.cfg"); }, WriteNew, "f.cfg",
       FILE_REPLACE_READ_ONLY, "f0.cfg", "old\n", 0444, "f.cfg", 2},
      {"writer fails", [] { Put("g.cfg", "old\n"); }, WriteFails, "g.cfg", FILE_REPLACE_FAILED, "g.cfg",
       "old\n", 0644, nullptr, 1},
      {"no folder", [] {}, WriteNew, "missing/h.cfg", FILE_REPLACE_FAILED, nullptr, nullptr, 0, nullptr, 0},
      {"link loop", [] { symlink("i1.cfg", "i0.cfg"), symlink("i0.cfg", "i1.cfg"); }, WriteNew, "i0.cfg",
       FILE_REPLACE_FAILED, nullptr, nullptr, 0, "i0.cfg", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Comes before the setup because the paths and the entry count are relative to the working
    // folder. A new one for each case keeps leftovers out of the next count.
    TempWorkDir dir("fileio");
    ASSERT_FALSE(dir.Path().empty());
    // Fixes the mode of newly created files whatever mask the caller had: 0666 without 022 is
    // 0644.
    umask(022);
    c.setup();
    EXPECT_EQ(FileReplaceAtomic(c.path, c.write, nullptr), c.result);
    if (c.target) {
      EXPECT_EQ(Slurp(c.target), c.contents);
      struct stat st;
      ASSERT_EQ(stat(c.target, &st), 0);
      // The mask drops the file type bits, leaving the permissions with the set-id and sticky
      // bits.
      EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
    if (c.link) {
      EXPECT_TRUE(IsLink(c.link));
    }
    // Catches a temporary file left beside the target, on success and on failure alike.
    EXPECT_EQ(EntriesBelowHere(), c.files);
  }
}

// No temporary folder is set up here, so the calls have to be refused before they create anything.
TEST(FileReplaceAtomic, RefusesMissingArguments) {
  EXPECT_EQ(FileReplaceAtomic(nullptr, WriteNew, nullptr), FILE_REPLACE_FAILED);
  EXPECT_EQ(FileReplaceAtomic("", WriteNew, nullptr), FILE_REPLACE_FAILED);
  EXPECT_EQ(FileReplaceAtomic("x.cfg", nullptr, nullptr), FILE_REPLACE_FAILED);
}

}  // namespace
