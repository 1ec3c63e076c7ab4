// Version-2 bitmap fonts with their sprite file, both from the input: the
// sprite file is written beside the definition, whose [Def] names it, and the
// loaded font measures, wraps and prints text onto a small screen buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSprites.h"
#include "core/Stream.h"
#include "graphics/render/Font.h"
#include "graphics/render/ScreenBuffer.h"

namespace {

// Builds a font definition and its sprite file from one input, loads them through a private folder
// and exercises the font on a 64x32 screen. mkdtemp fills in this template in place, once per
// process, and each run overwrites the same sprite file there.
char folderName[] = "/tmp/tovak_fuzz_font_XXXXXX";

void RemoveFolder(void) {
  // The file goes first because rmdir takes only an empty folder. The plain array is used because
  // the static string in Folder() is already destroyed when this exit handler runs.
  unlink((std::string(folderName) + "/f.sff").c_str());
  rmdir(folderName);
}

std::string Folder() {
  static const std::string folder = [] {
    if (!mkdtemp(folderName)) abort();
    atexit(RemoveFolder);
    return std::string(folderName) + "/";
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 16) return 0;
  static ScreenBuffer *screen = ScreenBufferCreate(64, 32);
  const size_t n = size >= 2 ? (size_t)(data[0] | data[1] << 8) : 0;
  const size_t head = size >= 2 ? 2 : size;
  // Ten bytes starting 03 00 give 3 sprite bytes and 5 of text; a length past the end takes
  // everything and leaves no text.
  const size_t fileLen = n < size - head ? n : size - head;
  const std::string sff = Folder() + "f.sff";
  if (FILE *f = fopen(sff.c_str(), "wb")) {
    fwrite(data + head, 1, fileLen, f);
    fclose(f);
  }
  // The input's text continues inside [Def], so it can add keys there or open further sections.
  std::string text = "[FNT v2]\n[Def]\ntype = bitmap\nfile = f.sff\n";
  text.append((const char *)data + head + fileLen, size - head - fileLen);
  std::vector<uint8_t> bytes(text.begin(), text.end());
  MFstream *s = MFstreamOpenMem(bytes.data(), (int)bytes.size());
  if (!s) return 0;
  Font *font = FontLoadV2(s, Folder().c_str(), size ? data[size - 1] % 24 : 0);
  MFstreamClose(s);
  if (font) {
    ScreenBufferSelect(screen);
    const char *line = "Ab c\td-e\nfgh \x80\xff";
    (void)FontTextWidth(line, font);
    for (int w = -1; w < 64; w += 9) (void)FontWrapPos(line, font, w, w & 1);
    FontPrintLeftAligned(line, font, 3, 20, 0, 255, 255, 255);
    FontPrintRightAligned(line, font, 60, 8, 128, 64, 32);
    FontPrint(line, font, -5.0f, 30.0f, 2.0f, 0.5f, 1, 0, 255, 200, 100);
    ScreenBufferSelect(nullptr);
    FontFree(font);
  }
  return 0;
}
