// Storyboards come from content: the input is a u16 length, that many bytes of
// sprite file (written into a scratch folder as "s.sff", which the text names
// with "spr"), then the storyboard's text. A storyboard that loads is played
// for a while: ticks, fades and draws on a small target.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Stream.h"
#include "core/TxtParse.h"
#include "frontend/Storyboard.h"
#include "graphics/Palette.h"
#include "graphics/SprCache.h"
#include "graphics/render/ScreenBuffer.h"

namespace {

char scratch[64];  // a plain array: the exit handler runs after static strings are gone

void RemoveScratch() {
  char path[96];
  snprintf(path, sizeof path, "%ss.sff", scratch);
  remove(path);
  rmdir(scratch);
}

const char *ScratchFolder() {
  if (!scratch[0]) {
    char tmpl[] = "/tmp/tovak-fuzz-storyboard-XXXXXX";
    if (mkdtemp(tmpl)) {
      snprintf(scratch, sizeof scratch, "%s/", tmpl);
      atexit(RemoveScratch);
    } else {
      snprintf(scratch, sizeof scratch, "/tmp/");
    }
  }
  return scratch;
}

void WriteSprites(const uint8_t *data, size_t size) {
  const std::string path = std::string(ScratchFolder()) + "s.sff";
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return;
  fwrite(data, 1, size, f);
  fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 18)) return 0;
  static ScreenBuffer *screen = ScreenBufferCreate(64, 48);
  if (!SprCacheGet()) SprCacheInit(1 << 20);
  if (!PalGlobalEffectGet()) PalGlobalEffectInit();
  size_t n = size >= 2 ? (size_t)(data[0] | data[1] << 8) : 0;
  const size_t head = size >= 2 ? 2 : size;
  if (n > size - head) n = size - head;
  if (n > 0) WriteSprites(data + head, n);
  std::vector<uint8_t> text(data + head + n, data + size);

  MFstream *s = MFstreamOpenMem(text.data(), (int)text.size());
  TxtParseFile *f = s ? TxtParseRead(s, 0) : nullptr;
  MFstreamClose(s);
  if (!f) return 0;
  Storyboard *sb = StoryboardLoad(f, ScratchFolder());
  if (sb) {
    ScreenBufferSelect(screen);
    const float scale = size ? 0.25f + (float)(data[size - 1] % 4) * 0.5f : 1.0f;
    StoryboardSetScale(sb, scale, scale);
    sb->offsetX = (float)(size % 7) - 3.0f;
    sb->offsetY = (float)(size % 5) - 2.0f;
    for (int i = 0; i < 64 && !StoryboardTick(sb); ++i) {
      PalGlobalEffectReset();
      StoryboardApplyFade(sb);
      if (i % 8 == 0) StoryboardDraw(sb);
    }
    StoryboardFree(sb);
    ScreenBufferSelect(nullptr);
  }
  TxtParseClose(f);
  return 0;
}
