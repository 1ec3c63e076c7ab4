/*
 * Checks one stream interface over memory, plain files and zip entries: lines, seeks, integers,
 * error codes and the adapters to SDL's RWops. Wanted contents come from the data just written or
 * from the unzip tool, not from the stream code. The error code is per thread and a later call may
 * replace it, so it is read right after the failing call. The zip tests share a fixture that packs
 * the same three files twice, once stored and once deflated.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Stream.h"
#include "support/TempWorkDir.h"

namespace {

std::string ReadAll(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WriteAll(const std::string &path, const std::string &data) {
  std::ofstream f(path, std::ios::binary);
  f << data;
}

// Output of a shell command (the tools are part of the test setup).
std::string Shell(const std::string &cmd) {
  // A command that cannot be started gives the same empty text as one that prints nothing, and the
  // exit status is dropped, so a caller has to judge by the output.
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// A temporary folder that also reports its path by path().
class TempDir : public TempFolder {
 public:
  TempDir() : TempFolder("tovak_streamtest") {}
  const std::string &path() const { return Path(); }
};

std::string StreamContents(MFstream *s) {
  std::string out;
  char buf[333];
  int n;
  while ((n = MFstreamRead(buf, 1, sizeof buf, s)) > 0) out.append(buf, (size_t)n);
  return out;
}

TEST(StreamMem, LinesKeepTheirEndings) {
  // A memory stream ends a line after '\r' as well as after '\n', so the pair gives two lines. The
  // data has no terminator: only the size given to the open call marks its end.
  char data[] = {'a', '\r', '\n', 'b'};
  MFstream *s = MFstreamOpenMem(data, sizeof data);
  ASSERT_NE(s, nullptr);
  char line[16];
  const char *want[] = {"a\r", "\n", "b"};
  for (const char *w : want) {
    ASSERT_NE(MFstreamGets(line, sizeof line, s), nullptr);
    EXPECT_STREQ(line, w);
  }
  EXPECT_NE(MFstreamEof(s), 0);
  EXPECT_EQ(MFstreamGets(line, sizeof line, s), nullptr);
  EXPECT_EQ(MFstreamErrorGet(), MFSERR_EOF);

  // Size 1: an empty line, nothing consumed; a cut line continues next call.
  MFstreamSeek(s, 0, 0);
  ASSERT_NE(MFstreamGets(line, 1, s), nullptr);
  EXPECT_STREQ(line, "");
  EXPECT_EQ(MFstreamTell(s), 0);
  char longLine[] = "abcdef\n";
  MFstream *l = MFstreamOpenMem(longLine, 7);
  // Size 4 leaves room for three characters and the terminator.
  ASSERT_NE(MFstreamGets(line, 4, l), nullptr);
  EXPECT_STREQ(line, "abc");
  ASSERT_NE(MFstreamGets(line, 16, l), nullptr);
  EXPECT_STREQ(line, "def\n");
  MFstreamClose(l);
  MFstreamClose(s);
}

TEST(StreamMem, ReadsSeeksAndIntegers) {
  // The numbers are little-endian: 34 12 reads as 0x1234 and 78 56 34 12 as 0x12345678. Reading 2
  // + 4 + 4 bytes brings the cursor to 10.
  unsigned char data[14] = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xff, 0xff, 0xff, 0xff, 1, 2, 3, 4};
  MFstream *s = MFstreamOpenMem(data, sizeof data);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(MFstreamSize(s), 14);
  EXPECT_EQ(MFstreamReadU16(s), 0x1234);
  EXPECT_EQ(MFstreamReadU32(s), 0x12345678);
  unsigned u = 0;
  // The result is a status and the value goes through the pointer, so 0xffffffff is not mistaken
  // for an error.
  EXPECT_EQ(MFstreamReadU32To(s, &u), 0);
  EXPECT_EQ(u, 0xffffffffu);
  EXPECT_EQ(MFstreamTell(s), 10);

  // Seeks: exactly to the end succeeds; one further fails and keeps the cursor.
  struct Case {
    int offset, whence, ok, posAfter;
  };
  // The rows run on one stream, and posAfter of a row is where the next one starts, so they cannot
  // be reordered freely. From 4, -5 would lead to -1 and is refused, while 10 reaches the end at
  // 14. In the last row 3 + 0x7fffffff does not fit an int and has to be refused like any other
  // target past the end.
  const Case cases[] = {
      {0, 2, 1, 14}, {1, 2, 0, 14},  {-14, 2, 1, 0}, {-1, 0, 0, 0}, {4, 1, 1, 4},
      {-5, 1, 0, 4}, {10, 1, 1, 14}, {3, 0, 1, 3},   {0, 7, 0, 3},  {0x7fffffff, 1, 0, 3},
  };
  for (const Case &c : cases) {
    // Cleared first, so that an error left by an earlier row cannot pass for this one's.
    MFstreamErrorSet(0);
    int rc = MFstreamSeek(s, c.offset, c.whence);
    EXPECT_EQ(rc == 0, c.ok == 1) << c.offset << "/" << c.whence;
    EXPECT_EQ(MFstreamTell(s), c.posAfter) << c.offset << "/" << c.whence;
    if (!c.ok) {
      EXPECT_EQ(MFstreamErrorGet(), c.whence > 2 ? MFSERR_KIND : MFSERR_SEEK);
    }
  }

  // 3 items of 4 bytes with 10 left: 2 items, all 10 bytes copied, end set.
  MFstreamSeek(s, 4, 0);
  unsigned char out[12];
  // The filler shows where the copying stopped: out[10] must still hold it.
  memset(out, 0xee, sizeof out);
  EXPECT_EQ(MFstreamRead(out, 4, 3, s), 2);
  EXPECT_EQ(memcmp(out, data + 4, 10), 0);
  EXPECT_EQ(out[10], 0xee);
  EXPECT_NE(MFstreamEof(s), 0);
  EXPECT_EQ(MFstreamErrorGet(), MFSERR_EOF);
  EXPECT_EQ(MFstreamGetc(s), -1);
  MFstreamSeek(s, -1, 1);  // a seek clears the end flag
  EXPECT_EQ(MFstreamEof(s), 0);
  EXPECT_EQ(MFstreamReadU16(s), -1);  // one byte left
  MFstreamClose(s);
  EXPECT_NE(MFstreamClose(nullptr), 0);
}

TEST(StreamMem, ErrorCodeIsPerThread) {
  MFstreamErrorSet(MFSERR_SEEK);
  // The start value 1 is not the wanted one, so 0 proves that the new thread read a fresh code of
  // its own. After the join, the code it set must not have reached this thread.
  int seen = 1;
  std::thread t([&] {
    seen = MFstreamErrorGet();
    MFstreamErrorSet(MFSERR_ZIP);
  });
  t.join();
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(MFstreamErrorGet(), MFSERR_SEEK);
}

TEST(StreamFile, SameResultsAsMemory) {
  TempDir dir;
  const std::string text = "[Info]\nname = x\r\nlast";
  WriteAll(dir / "Test.DEF", text);
  MFstream *missing = MFstreamOpen((dir / "nothere.def").c_str(), "rt");
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(MFstreamErrorGet(), MFSERR_OPEN);
  EXPECT_EQ(MFstreamOpen(dir.path().c_str(), "rb"), nullptr);  // a folder
  EXPECT_EQ(MFstreamErrorGet(), MFSERR_OPEN);

  // Found ignoring case, through the resolver.
  MFstream *f = MFstreamOpen((dir / "test.def").c_str(), "rt");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kind, MFSTREAM_FILE);
  EXPECT_EQ(MFstreamSize(f), (int)text.size());
  EXPECT_EQ(MFstreamTell(f), 0);
  char line[64];
  ASSERT_NE(MFstreamGets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "[Info]\n");
  ASSERT_NE(MFstreamGets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "name = x\r\n");  // a file stops after '\n' only
  ASSERT_NE(MFstreamGets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "last");
  EXPECT_EQ(MFstreamGets(line, sizeof line, f), nullptr);
  EXPECT_EQ(MFstreamErrorGet(), MFSERR_EOF);
  EXPECT_NE(MFstreamEof(f), 0);

  EXPECT_EQ(MFstreamSeek(f, -4, 2), 0);
  EXPECT_EQ(MFstreamEof(f), 0);
  char buf[8];
  // Four bytes are left, so only one of the two 3-byte items is whole: the result is 1 and the end
  // is reported.
  EXPECT_EQ(MFstreamRead(buf, 3, 2, f), 1);
  EXPECT_EQ(std::string(buf, 3), "las");
  EXPECT_EQ(MFstreamErrorGet(), MFSERR_EOF);
  EXPECT_NE(MFstreamSeek(f, -1, 0), 0);
  EXPECT_EQ(MFstreamErrorGet(), MFSERR_SEEK);
  EXPECT_EQ(MFstreamClose(f), 0);
}

TEST(StreamFile, ReadWholeIntoAnOwnedBlock) {
  TempDir dir;
  // The explicit length keeps the NUL and what follows it; without it the string would end after
  // "whole".
  const std::string text("whole\0file", 10);
  // The second round is an empty file, which has to open as a stream of size 0 and not count as a
  // failure.
  for (const std::string &content : {text, std::string()}) {
    WriteAll(dir / "Whole.BIN", content);
    MFstream *s = MFstreamOpenWhole((dir / "whole.bin").c_str());  // through the resolver
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, MFSTREAM_MEM);
    EXPECT_EQ(MFstreamSize(s), (int)content.size());
    std::string got(content.size(), 'x');
    EXPECT_EQ(MFstreamRead(got.data(), 1, (int)got.size(), s), (int)content.size());
    EXPECT_EQ(got, content);
    EXPECT_EQ(MFstreamClose(s), 0);  // frees the block (the sanitizer build checks)
  }
  EXPECT_EQ(MFstreamOpenWhole((dir / "nothere.bin").c_str()), nullptr);
  EXPECT_EQ(MFstreamErrorGet(), MFSERR_OPEN);
  EXPECT_EQ(MFstreamOpenWhole(dir.path().c_str()), nullptr);
}

TEST(StreamRW, AdaptersOverFileAndMemory) {
  std::vector<unsigned char> block(300);
  for (int i = 0; i < 300; i++) block[(size_t)i] = (unsigned char)i;
  MFstream *m = MFstreamOpenMem(block.data(), 300);
  // Both adapters below take this position as their 0, so they see the last 200 of the 300 bytes.
  MFstreamSeek(m, 100, 0);

  SDL_RWops *sdl = MFstreamToSDLRW(m);
  ASSERT_NE(sdl, nullptr);
  EXPECT_EQ(SDL_RWseek(sdl, 0, RW_SEEK_END), 200);  // the last 200 bytes
  SDL_RWseek(sdl, 0, RW_SEEK_SET);
  unsigned char b = 0;
  EXPECT_EQ(SDL_RWread(sdl, &b, 1, 1), 1);
  EXPECT_EQ(b, 100);
  SDL_RWclose(sdl);

  // Reading through the first adapter did not move m: this one still starts at byte 100 and finds
  // 110 at its position 10.
  SDL_RWops *rw = MFstreamToRWops(m);
  ASSERT_NE(rw, nullptr);
  EXPECT_EQ(rw->type, (Uint32)MFSTREAM_RWOPS_TYPE);
  EXPECT_EQ(SDL_RWseek(rw, 10, RW_SEEK_SET), 10);  // positions count from the wrap point
  EXPECT_EQ(SDL_RWread(rw, &b, 1, 1), 1);
  EXPECT_EQ(b, 110);
  EXPECT_EQ(SDL_RWtell(rw), 11);
  EXPECT_EQ(SDL_RWseek(rw, -12, RW_SEEK_CUR), -1);  // before the wrap point
  // The refused seek left the cursor at 11, so going back 11 lands exactly on the wrap point.
  EXPECT_EQ(SDL_RWseek(rw, -11, RW_SEEK_CUR), 0);
  EXPECT_EQ(SDL_RWseek(rw, -5, RW_SEEK_SET), -1);
  // Over memory this adapter refuses seeks from the end, even with offset 0; over the file below
  // such a seek works.
  EXPECT_EQ(SDL_RWseek(rw, 0, RW_SEEK_END), -1);
  EXPECT_EQ(SDL_RWseek(rw, 201, RW_SEEK_SET), -1);
  unsigned char many[500];
  // The refused seeks left the cursor at 0, so 200 bytes come. The last is byte 299 of the block,
  // whose value is 299 - 256 = 43.
  EXPECT_EQ(SDL_RWread(rw, many, 1, 500), 200);
  EXPECT_EQ(many[199], (unsigned char)(299 & 0xff));
  EXPECT_EQ(SDL_RWwrite(rw, many, 1, 1), -1);
  EXPECT_EQ(SDL_RWclose(rw), 0);
  EXPECT_EQ(MFstreamTell(m), 300);  // the stream outlives the adapter
  MFstreamClose(m);

  TempDir dir;
  WriteAll(dir / "f.bin", "0123456789");
  MFstream *f = MFstreamOpen((dir / "f.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  SDL_RWops *frw = MFstreamToRWops(f);
  ASSERT_NE(frw, nullptr);
  EXPECT_EQ(SDL_RWseek(frw, -3, RW_SEEK_END), 7);
  char c3[3];
  EXPECT_EQ(SDL_RWread(frw, c3, 1, 3), 3);
  EXPECT_EQ(std::string(c3, 3), "789");
  SDL_RWclose(frw);
  SDL_RWops *fsdl = MFstreamToSDLRW(f);
  ASSERT_NE(fsdl, nullptr);
  SDL_RWclose(fsdl);  // does not close the file
  EXPECT_EQ(MFstreamSeek(f, 0, 0), 0);
  EXPECT_EQ(MFstreamGetc(f), '0');
  MFstreamClose(f);
}

// Archives made by the zip tool, read back against unzip -p.
class StreamZip : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixed seed gives the same noise on each run. Random bytes hardly shrink, the numbered
    // lines shrink well and the empty file has no data at all, so the archives cover all three
    // cases.
    std::mt19937 rng(7);
    std::string noise(70000, '\0');
    for (char &c : noise) c = (char)(rng() & 0xff);
    std::string text;
    for (int i = 0; i < 3000; i++) text += "line " + std::to_string(i) + " of the definition\r\n";
    ASSERT_EQ(mkdir((dir / "Chars").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "Chars/Hero").c_str(), 0755), 0);
    WriteAll(dir / "Chars/Hero/Hero.DEF", text);
    WriteAll(dir / "Chars/Hero/noise.bin", noise);
    WriteAll(dir / "Chars/Hero/empty.txt", "");
    // The tool runs inside the folder so that the entries get relative names. With -0 it stores
    // the data as it is, with -9 it deflates.
    const std::string cd = "cd '" + dir.path() + "' && ";
    Shell(cd + "zip -q -0 stored.zip Chars/Hero/Hero.DEF Chars/Hero/noise.bin Chars/Hero/empty.txt");
    Shell(cd + "zip -q -9 deflated.zip Chars/Hero/Hero.DEF Chars/Hero/noise.bin Chars/Hero/empty.txt");
    // Shell drops the exit status, so the listing is what shows that the tools ran.
    ASSERT_TRUE(Shell("unzip -Z1 '" + (dir / "deflated.zip") + "'").find("Hero.DEF") != std::string::npos);
  }
  TempDir dir;
};

TEST_F(StreamZip, EntriesMatchUnzipIgnoringCase) {
  struct Case {
    const char *request;
    const char *stored;
  };
  const Case cases[] = {
      {"Chars/Hero/Hero.DEF", "Chars/Hero/Hero.DEF"},
      {"chars\\hero\\hero.def", "Chars/Hero/Hero.DEF"},
      {"CHARS/HERO/NOISE.BIN", "Chars/Hero/noise.bin"},
      {"chars/hero/empty.txt", "Chars/Hero/empty.txt"},
  };
  for (const char *archive : {"stored.zip", "deflated.zip"}) {
    const std::string zip = dir / archive;
    for (const Case &c : cases) {
      MFstream *s = MFstreamOpenZip(zip.c_str(), c.request);
      ASSERT_NE(s, nullptr) << archive << " " << c.request << " err " << MFstreamErrorGet();
      EXPECT_EQ(s->kind, MFSTREAM_ZIP);
      const std::string want = Shell("unzip -p '" + zip + "' '" + c.stored + "'");
      EXPECT_EQ(MFstreamSize(s), (int)want.size());
      // Compared inside EXPECT_TRUE, so that a mismatch does not print 70000 raw bytes.
      EXPECT_TRUE(StreamContents(s) == want) << archive << " " << c.request;
      EXPECT_NE(MFstreamEof(s), 0);
      // Neither adapter takes a zip stream: both give null, and the stream can still be closed
      // normally.
      EXPECT_EQ(MFstreamToRWops(s), nullptr);
      EXPECT_EQ(MFstreamToSDLRW(s), nullptr);
      EXPECT_EQ(MFstreamClose(s), 0);
    }
  }
}

TEST_F(StreamZip, LoadAnotherEntryAndRelease) {
  MFstream *s = MFstreamOpenZip((dir / "deflated.zip").c_str(), "chars/hero/hero.def");
  ASSERT_NE(s, nullptr);
  char line[64];
  ASSERT_NE(MFstreamGets(line, sizeof line, s), nullptr);
  EXPECT_STREQ(line, "line 0 of the definition\r");
  StreamContents(s);
  EXPECT_EQ(MFstreamZipRelease(s), 1);  // read whole: closes cleanly
  EXPECT_EQ(s->start, nullptr);
  // The stream keeps its archive after the release, so another entry loads by name alone, without
  // the path of the zip file.
  ASSERT_EQ(MFstreamZipLoad("chars/hero/noise.bin", s), 1);
  EXPECT_EQ(MFstreamSize(s), 70000);
  EXPECT_EQ(MFstreamEof(s), 0);
  EXPECT_EQ(MFstreamZipLoad("chars/hero/none.bin", s), 0);
  EXPECT_EQ(MFstreamErrorGet(), MFSERR_ZIP);
  EXPECT_EQ(MFstreamClose(s), 0);

  char data[4] = {};
  MFstream *m = MFstreamOpenMem(data, 4);
  EXPECT_EQ(MFstreamZipLoad("x", m), 0);
  EXPECT_EQ(MFstreamErrorGet(), MFSERR_KIND);
  MFstreamClose(m);
}

TEST_F(StreamZip, BadArchivesFailCleanly) {
  EXPECT_EQ(MFstreamOpenZip((dir / "none.zip").c_str(), "a"), nullptr);
  EXPECT_EQ(MFstreamErrorGet(), MFSERR_OPEN);
  // This is only the start of the entries' names; a request has to match a whole name.
  EXPECT_EQ(MFstreamOpenZip((dir / "stored.zip").c_str(), "Chars/Hero"), nullptr);
  EXPECT_EQ(MFstreamErrorGet(), MFSERR_ZIP);

  const std::string good = ReadAll(dir / "deflated.zip");
  // Cut short: the central directory is gone.
  WriteAll(dir / "cut.zip", good.substr(0, good.size() / 2));
  EXPECT_EQ(MFstreamOpenZip((dir / "cut.zip").c_str(), "chars/hero/hero.def"), nullptr);
  EXPECT_EQ(MFstreamErrorGet(), MFSERR_OPEN);
  // Not a zip at all.
  WriteAll(dir / "text.zip", std::string(500, 'x'));
  EXPECT_EQ(MFstreamOpenZip((dir / "text.zip").c_str(), "a"), nullptr);
  EXPECT_EQ(MFstreamErrorGet(), MFSERR_OPEN);

  // Damaged entry data, stored and deflated: found, but not loaded.
  for (const char *archive : {"stored.zip", "deflated.zip"}) {
    std::string bad = ReadAll(dir / archive);
    size_t at = bad.find("Hero.DEF");  // the local header's name
    ASSERT_NE(at, std::string::npos);
    // Starting 40 bytes on steps over the 8 characters of the name and the extra field that zip
    // writes after it, so the 20 changed bytes lie in the entry's data and the headers stay
    // intact.
    for (size_t i = at + 40; i < at + 60; i++) bad[i] = (char)(bad[i] ^ 0x5a);
    WriteAll(dir / "bad.zip", bad);
    MFstream *s = MFstreamOpenZip((dir / "bad.zip").c_str(), "chars/hero/hero.def");
    EXPECT_EQ(s, nullptr) << archive;
    EXPECT_EQ(MFstreamErrorGet(), MFSERR_ZIP) << archive;
    MFstreamClose(s);
  }
}

// An entry's declared size must be one its compressed bytes can give: a lie of
// 2 GB is refused before the buffer is allocated, so it fails the same way
// under an address-space limit that such a buffer would not fit in.
TEST_F(StreamZip, DeclaredSizesBeyondTheDataAreRefused) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
  struct Case {
    const char *archive;
    uint32_t size;
  };
  // 0x7ffffff0 is just under 2 GB and still fits an int. The size 0 is a lie the other way: a
  // stored entry has to declare as many bytes as it holds.
  const Case cases[] = {{"deflated.zip", 0x7ffffff0u}, {"stored.zip", 0x7ffffff0u}, {"stored.zip", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.archive) + " " + std::to_string(c.size));
    std::string bad = ReadAll(dir / c.archive);
    // The size stands in the local header and again in the central directory.
    const size_t local = bad.find("Chars/Hero/Hero.DEF"), central = bad.rfind("Chars/Hero/Hero.DEF");
    // The name follows 30 fixed bytes in a local header and 46 in a central directory record, so
    // stepping back by these finds the start of each record.
    ASSERT_EQ(bad.compare(local - 30, 4, "PK\x03\x04"), 0);
    ASSERT_EQ(bad.compare(central - 46, 4, "PK\x01\x02"), 0);
    // The uncompressed size is at offset 22 of the local header and 24 of the central record, low
    // byte first: 0x7ffffff0 is written as f0 ff ff 7f.
    for (int k = 0; k < 4; k++) {
      bad[local - 30 + 22 + k] = (char)(c.size >> (8 * k));
      bad[central - 46 + 24 + k] = (char)(c.size >> (8 * k));
    }
    WriteAll(dir / "lie.zip", bad);
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    rlimit tight = old;
    // The limit of 1 GB holds for the whole process, so it is in force only around the open call.
    // Only the soft limit is lowered: the hard one stays, which is what lets the old value be put
    // back. A soft limit that is already lower is kept.
    tight.rlim_cur = (rlim_t)1 << 30;
    if (old.rlim_cur < tight.rlim_cur) tight.rlim_cur = old.rlim_cur;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    MFstream *s = MFstreamOpenZip((dir / "lie.zip").c_str(), "chars/hero/hero.def");
    const int err = MFstreamErrorGet();
    // Lifted before anything is checked, since a failing check needs memory for its report.
    setrlimit(RLIMIT_AS, &old);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(err, MFSERR_ZIP);
    MFstreamClose(s);
  }
  // A highly compressible entry still loads.
  WriteAll(dir / "Chars/Hero/zeros.bin", std::string(1 << 20, '\0'));
  Shell("cd '" + dir.path() + "' && zip -q -9 zeros.zip Chars/Hero/zeros.bin");
  // A megabyte of zeros deflates to about a kilobyte, close to the format's best ratio of roughly
  // 1000 to 1, so the size check has to let that much through.
  MFstream *s = MFstreamOpenZip((dir / "zeros.zip").c_str(), "chars/hero/zeros.bin");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(MFstreamSize(s), 1 << 20);
  MFstreamClose(s);
#endif
}

}  // namespace
