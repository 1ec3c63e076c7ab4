// Animation files come from content: parse any bytes, then play every action
// through steps, element jumps and draws (queued and executed onto a screen
// buffer), and test its boxes. The sprites come from the input's sprite file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSprites.h"
#include "core/Containers.h"
#include "core/Stream.h"
#include "core/TxtParse.h"
#include "graphics/Anim.h"
#include "graphics/Sprite.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/AnimPlayer.h"
#include "graphics/scene/DrawList.h"

namespace {

// Splits one input into sprites and animation text, parses the text into an action set and plays
// its actions through one AnimPlayer. Draws gather in a DrawList and reach the 64x48 screen when
// the list is executed. The screen and the fallback sprites are built once and kept for the
// process, while the parsed file, action set, player, list and the input's own sprites last one
// run.
SpriteSet *OneSprite() {
  static uint8_t pixels[4] = {1, 2, 3, 4};
  SpriteSet *set = SprSetCreate(0, 1);
  if (!set) return nullptr;
  Sprite s = {};
  s.width = s.height = 2;
  s.depth = 8;
  s.colours = 256;
  s.kind = SPRITE_KIND_RAW;
  s.dataSize = 4;
  s.data = pixels;
  s.paletteSlot = -1;
  SprSetAddSprite(set, &s, 0, 0);
  return set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 18)) return 0;
  std::vector<uint8_t> copy;
  SpriteSet *own = fuzzspr::Split(data, size, &copy);
  MFstream *s = MFstreamOpenMem(copy.data(), (int)copy.size());
  TxtParseFile *f = s ? TxtParseRead(s, 0) : nullptr;
  MFstreamClose(s);
  if (!f) {
    SprSetFree(own);
    return 0;
  }
  static ScreenBuffer *screen = ScreenBufferCreate(64, 48);
  ScreenBufferSelect(screen);
  // The first byte picks 0, 0.5, 1, 1.5 or 2, and adding 1 keeps the divisor above zero: byte 7
  // gives 7 % 5 = 2, so a scale of 1.0 and a second factor of 0.5.
  float scale = size ? (float)(data[0] % 5) * 0.5f : 1.0f;
  AnimSet *set = AnimParseActionsScaled(f, scale, 1.0f / (scale + 1.0f));
  if (set) {
    static SpriteSet *fixed = OneSprite();
    SpriteSet *sprites = own ? own : fixed;
    DrawList *list = DrawListCreate(64);
    AnimPlayer *p = AnimPlayerCreate(set, sprites);
    for (int slot = 0; p && list && slot < set->actions->capacity; ++slot) {
      if (!SlotTableAt(set->actions, slot)) continue;
      int number = set->actions->headers[slot].key2;
      if (!AnimPlayerSetAction(number, p)) continue;
      p->drawList = list;
      for (int i = 0; i < 40; ++i) {
        AnimPlayerStep(p);
        AnimPlayerElemAtTime(p, i - 20);
        AnimPlayerDraw(p, 10, 10, 1.0f, 1.0f, i & 3);
        AnimPlayerDrawScaled(p, 0, 0, 2.0f, 0.5f, 1.5f, 1.0f, i & 3);
        // Flushing above 56 leaves at least 8 of the 64 requested entries for the next step's two
        // draws.
        if (list->count > 56) {
          DrawListExecute(list);
          DrawListClear(list);
        }
      }
      AnimPlayerSetElement(p, 1);
      AnimPlayerSetElement(p, 3);
      const AnimAction *a = AnimPlayerAction(p);
      // Pairs neighbouring elements, so three elements give (0,1) and (1,2), and a single one
      // gives none.
      for (int e = 0; a && e + 1 < a->elementCount && e < 8; ++e) {
        const AnimElement *x = AnimActionElement(a, e), *y = AnimActionElement(a, e + 1);
        ClsnListsOverlap(e & 1, e & 2, x->clsn1, y->clsn2, e, -e);
        ClsnListsHit(x->clsn2, y->clsn1, 3, 3);
      }
    }
    if (list) {
      DrawListExecute(list);
      DrawListClear(list);
    }
    // The player was built on the set and the sprites, so it goes before them.
    AnimPlayerFree(p);
    DrawListFree(list);
    AnimSetFree(set);
  }
  ScreenBufferSelect(nullptr);
  TxtParseClose(f);
  SprSetFree(own);
  return 0;
}
