// Zip-entry streams over arbitrary archive bytes: open, load a second entry,
// and read every way the loaders do.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Stream.h"

namespace {

std::string ArchivePath()
{
  static std::string path = "/tmp/tovak_fuzz_zip_" + std::to_string(getpid()) + ".zip";
  return path;
}

void Drain(MFstream *s)
{
  char line[64];
  MFstreamSize(s);
  while (MFstreamGets(line, sizeof line, s)) {
  }
  MFstreamSeek(s, 0, 0);
  unsigned u;
  MFstreamReadU16(s);
  MFstreamReadU32To(s, &u);
  char buf[256];
  while (MFstreamRead(buf, 3, 50, s) > 0) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const std::string path = ArchivePath();
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  // Names as content asks for them: folders, other case, back slashes.
  MFstream *s = MFstreamOpenZip(path.c_str(), "a.txt");
  if (!s) s = MFstreamOpenZip(path.c_str(), "CHARS\\HERO\\HERO.DEF");
  if (s) {
    Drain(s);
    MFstreamZipRelease(s);
    if (MFstreamZipLoad("b.bin", s)) Drain(s);
    MFstreamClose(s);
  }
  unlink(path.c_str());
  return 0;
}
