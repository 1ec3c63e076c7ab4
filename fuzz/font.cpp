// Font files of both versions from memory, then measuring text with what loaded.
#include <SDL/SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Stream.h"
#include "graphics/render/Font.h"
#include "platform/SystemFonts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = [] {
    // TrueType files named by an input are opened for real; the walk of
    // the system font folders would only slow every run down.
    static const char *const noRoots[] = {nullptr};
    SystemFontsSetRoots(noRoots);
    return TTF_Init() == 0;
  }();
  (void)ready;
  if (size > 1 << 16) return 0;
  std::vector<uint8_t> copy(data, data + size);
  copy.push_back(0);
  MFstream *s = MFstreamOpenMem(copy.data(), (int)size);
  if (!s) return 0;
  Font *f = FontLoadStream(s, "", 20);
  if (f) {
    const char *text = "Ab c\td-e\nfgh \x80\xff \xC3\xA9\xE2\x82";
    (void)FontTextWidth(text, f);
    (void)FontCharWidth(f, 'A');
    for (int w = -1; w < 64; w += 7) (void)FontWrapPos(text, f, w, w & 1);
    FontFree(f);
  }
  MFstreamClose(s);
  return 0;
}
