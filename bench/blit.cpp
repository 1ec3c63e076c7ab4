// Sprite blitters and the screen clear against SDL's blits and fills and
// against memcpy of the same bytes, on a 640x480 RGB565 target. Prints the
// time per target pixel of every case and the ratios between peers, all from
// this run's times (see BenchRatios.h). Every draw is also timed testing each
// pixel instead of using the sprite's runs ("_pixels"), and the keyed draw at
// every run-copy width the processor has ("key_<width>"). On a loaded machine
// run it with --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "BenchRatios.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/Video.h"
#include "graphics/Palette.h"
#include "graphics/Sprite.h"
#include "graphics/render/Blit.h"
#include "graphics/render/BlitLocal.h"
#include "graphics/render/Draw.h"
#include "graphics/render/ScreenBuffer.h"

namespace {

const int TW = 640, TH = 480;

struct SizeCase {
  int w, h;
  SpriteSet *set;               // half transparent
  SpriteSet *solid;             // every pixel drawn: measures the footprint
  SDL_Surface *keyed;           // the same pixels as an 8-bit colour-keyed surface (SDL's plain blit)
  SDL_Surface *keyedRle;        // converted to the target's format, colour-keyed and RLE-encoded
  std::vector<uint16_t> bytes;  // w x h RGB565 for the memcpy peer
};

ScreenBuffer *target;
SDL_Surface *targetSurface;
std::vector<SizeCase> sizes;
std::map<std::string, double> pixelsOf;  // target pixels one call touches
uint8_t rgb[256 * 4];

SpriteSet *MakeSet(int w, int h, bool solid) {
  SpriteSet *set = SprSetCreate(1, 1);
  Palette pal;
  PaletteInit(&pal, 256, rgb, 1);
  SprSetAddPalette(set, &pal, 0, 0);
  Sprite spr;
  memset(&spr, 0, sizeof spr);
  spr.width = w;
  spr.height = h;
  spr.depth = 8;
  spr.colours = 256;
  spr.kind = SPRITE_KIND_RAW;
  spr.ownsPixels = 1;
  spr.dataSize = w * h;
  uint8_t *px = (uint8_t *)malloc((size_t)(w * h));
  // Like a character sprite: one opaque blob (an ellipse covering half the
  // sprite) on a transparent background, so rows hold runs of any length.
  const double rx = 0.5 * w * 0.7979, ry = 0.5 * h * 0.7979;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const double dx = (x + 0.5 - 0.5 * w) / rx, dy = (y + 0.5 - 0.5 * h) / ry;
      px[y * w + x] = solid ? 1 : (dx * dx + dy * dy <= 1.0) ? (uint8_t)(1 + (x + y) % 255) : 0;
    }
  spr.data = px;
  spr.paletteSlot = 0;
  SprBuildRowTable(&spr);
  SprSetAddSprite(set, &spr, 0, 0);
  return set;
}

SDL_Surface *MakeKeyed(SpriteSet *set, int w, int h) {
  SDL_Surface *s = SDL_CreateRGBSurface(0, w, h, 8, 0, 0, 0, 0);
  SDL_Color cols[256];
  for (int i = 0; i < 256; i++) cols[i] = SDL_Color{rgb[4 * i], rgb[4 * i + 1], rgb[4 * i + 2], 0};
  SDL_SetColors(s, cols, 0, 256);
  const uint8_t *px = SprPixels(set, 0);
  for (int y = 0; y < h; y++) memcpy((uint8_t *)s->pixels + y * s->pitch, px + y * w, (size_t)w);
  SDL_SetColorKey(s, SDL_SRCCOLORKEY, 0);
  return s;
}

// SDL encodes a colour-keyed surface only when its format is the target's, so
// its users convert the sprite first; the key is index 0's colour, which no
// other index of the bench palette packs to (the output check below shows it).
SDL_Surface *MakeKeyedRle(SDL_Surface *keyed8) {
  SDL_Surface *s = SDL_ConvertSurface(keyed8, targetSurface->format, 0);
  if (!s) return nullptr;
  const Uint32 key = SDL_MapRGB(s->format, rgb[0], rgb[1], rgb[2]);
  SDL_SetColorKey(s, SDL_SRCCOLORKEY | SDL_RLEACCEL, key);
  return s;
}

void Fail(const std::string &why) {
  fprintf(stderr, "bench_blit: %s\n", why.c_str());
  exit(1);
}

// The RLE peer must really be encoded, and write what our keyed draw writes.
void CheckRlePeer(SizeCase &c, int x, int y) {
  DrawClear(0x8410);
  SprDraw(c.set, 0, x, y);
  const std::vector<uint16_t> ours((uint16_t *)targetSurface->pixels,
                                   (uint16_t *)targetSurface->pixels + TH * targetSurface->pitch / 2);
  DrawClear(0x8410);
  SDL_Rect at = {(Sint16)x, (Sint16)y, 0, 0};
  if (!c.keyedRle || SDL_BlitSurface(c.keyedRle, nullptr, targetSurface, &at) != 0)
    Fail("the RLE peer cannot blit");
  if (!(c.keyedRle->flags & SDL_RLEACCEL)) Fail("SDL did not RLE-encode the peer surface");
  if (memcmp(ours.data(), targetSurface->pixels, ours.size() * 2) != 0)
    Fail("the RLE peer writes other pixels than the keyed draw");
}

// Where a sprite of w x h is drawn: centred, or at the corner when it fills the target.
int PosX(int w) { return w < TW ? (TW - w) / 2 : 0; }
int PosY(int h) { return h < TH ? (TH - h) / 2 : 0; }

using DrawFn = std::function<void(SpriteSet *, int, int)>;

double Footprint(SizeCase &c, const DrawFn &draw) {
  DrawClear(0x8410);
  draw(c.solid, PosX(c.w), PosY(c.h));
  double n = 0;
  for (int y = 0; y < TH; y++)
    for (int x = 0; x < TW; x++)
      n += ((uint16_t *)((uint8_t *)targetSurface->pixels + y * targetSurface->pitch))[x] != 0x8410;
  return n;
}

// copyWidth: the run-copy width the case holds while it runs (-1: the widest);
// spans 0: the draws test every pixel instead of using the sprite's runs.
void Register(const std::string &name, double pixels, std::function<void()> body, int copyWidth = -1,
              int spans = 1) {
  pixelsOf[name] = pixels;
  benchmark::RegisterBenchmark(name.c_str(), [body, pixels, copyWidth, spans](benchmark::State &st) {
    BlitSpansCopyWidth(copyWidth);
    BlitSpansUse(spans);
    for (auto _ : st) {
      body();
      benchmark::ClobberMemory();
    }
    BlitSpansUse(1);
    BlitSpansCopyWidth(-1);
    st.counters["ns/px"] = benchmark::Counter(
        pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  });
}

void Setup() {
  for (int i = 0; i < 256; i++) {
    rgb[4 * i] = (uint8_t)(i * 7);
    rgb[4 * i + 1] = (uint8_t)(i * 13);
    rgb[4 * i + 2] = (uint8_t)(255 - i);
    rgb[4 * i + 3] = 255;
  }
  SinTableInit();
  target = ScreenBufferCreate(TW, TH);
  targetSurface = ScreenBufferSurface(target, 0);
  ScreenBufferSelect(target);
  const int dims[3][2] = {{64, 64}, {200, 300}, {640, 480}};
  for (const auto &d : dims) {
    SizeCase c;
    c.w = d[0];
    c.h = d[1];
    c.set = MakeSet(c.w, c.h, false);
    c.solid = MakeSet(c.w, c.h, true);
    c.keyed = MakeKeyed(c.set, c.w, c.h);
    c.keyedRle = MakeKeyedRle(c.keyed);
    c.bytes.assign((size_t)(c.w * c.h), 0x1234);
    sizes.push_back(c);
  }
  for (SizeCase &c : sizes) {
    const std::string tag = "/" + std::to_string(c.w) + "x" + std::to_string(c.h);
    const double own = Footprint(c, [](SpriteSet *s, int x, int y) { SprDraw(s, 0, x, y); });
    SizeCase *cp = &c;
    const int x = PosX(c.w), y = PosY(c.h);
    CheckRlePeer(c, x, y);
    Register("key" + tag, own, [cp, x, y] { SprDraw(cp->set, 0, x, y); });
    Register(
        "key_pixels" + tag, own, [cp, x, y] { SprDraw(cp->set, 0, x, y); }, -1, 0);
    // The keyed draw at each run-copy width this processor has; the plain "key" uses the widest.
    for (int w = 0; w < SPAN_COPY_COUNT; w++) {
      if (BlitSpansCopyWidth(w) != w) continue;
      Register(
          std::string("key_") + SpanCopyWidthNames[w] + tag, own, [cp, x, y] { SprDraw(cp->set, 0, x, y); },
          w);
    }
    BlitSpansCopyWidth(-1);
    Register("sdl" + tag, own, [cp, x, y] {
      SDL_Rect at = {(Sint16)x, (Sint16)y, 0, 0};
      SDL_BlitSurface(cp->keyed, nullptr, targetSurface, &at);
    });
    Register("sdl_rle" + tag, own, [cp, x, y] {
      SDL_Rect at = {(Sint16)x, (Sint16)y, 0, 0};
      SDL_BlitSurface(cp->keyedRle, nullptr, targetSurface, &at);
    });
    Register("memcpy" + tag, own, [cp, x, y] {
      for (int r = 0; r < cp->h; r++)
        memcpy((uint8_t *)targetSurface->pixels + (y + r) * targetSurface->pitch + x * 2,
               cp->bytes.data() + r * cp->w, (size_t)cp->w * 2);
    });
    struct Blend {
      const char *name;
      DrawFn fn;
    } blends[] = {
        // Flipped about the axis (0, 0): drawn from the far corner to cover the same pixels.
        {"flipH", [](SpriteSet *s, int x, int y) { SprDrawH(s, 0, x + SprSetSpriteAt(s, 0)->width - 1, y); }},
        {"flipHV",
         [](SpriteSet *s, int x, int y) {
           const Sprite *spr = SprSetSpriteAt(s, 0);
           SprDrawHV(s, 0, x + spr->width - 1, y + spr->height - 1);
         }},
        {"scaled2", [](SpriteSet *s, int x, int y) { SprDrawScaled(s, 0, (float)x, (float)y, 2, 2); }},
        {"scaled-1.5",
         [](SpriteSet *s, int x, int y) {
           SprDrawScaled(s, 0, (float)x + 1.5f * SprSetSpriteAt(s, 0)->width, (float)y, -1.5f, 1.5f);
         }},
        {"add", [](SpriteSet *s, int x, int y) { SprDrawAdd(s, 0, x, y); }},
        {"alpha256_128", [](SpriteSet *s, int x, int y) { SprDrawAlpha(s, 0, x, y, 256, 128); }},
        {"alpha100_150", [](SpriteSet *s, int x, int y) { SprDrawAlpha(s, 0, x, y, 100, 150); }},
        {"sub", [](SpriteSet *s, int x, int y) { SprDrawSub(s, 0, x, y); }},
        {"shadow",
         [](SpriteSet *s, int x, int y) { SprDrawShadowScaled(s, 0, (float)x, (float)y, 1, 1, 0x0821); }},
        {"rot30",
         [](SpriteSet *s, int x, int y) { SprDrawRotated(s, 0, (float)x, (float)y, 30, 1, 1, 1, 1); }},
    };
    for (const Blend &b : blends) {
      const double n = Footprint(c, b.fn);
      DrawFn fn = b.fn;
      Register(std::string(b.name) + tag, n, [cp, x, y, fn] { fn(cp->set, x, y); });
      Register(
          std::string(b.name) + "_pixels" + tag, n, [cp, x, y, fn] { fn(cp->set, x, y); }, -1, 0);
    }
  }
  Register("clear/640x480", TW * TH, [] { DrawClear(0x1234); });
  Register("sdl_fill/640x480", TW * TH, [] { SDL_FillRect(targetSurface, nullptr, 0x1234); });
}

// Speeds against the peers (peer time / our time, per target pixel, higher is
// faster). Targets: the unscaled keyed draw ("key") at least 1.5 x sdl_rle and
// 0.30 x memcpy on 200x300 and 640x480; the others are reported against sdl.
void PrintRatios(const RatioReporter &rep) {
  auto perPx = [&](const std::string &name) {
    auto p = pixelsOf.find(name);
    return (p == pixelsOf.end() || p->second <= 0) ? 0.0 : rep.Ns(name) / p->second;
  };
  auto speed = [](double peer, double ours) { return peer > 0 && ours > 0 ? peer / ours : 0; };
  printf("\nrun copies: %s\n", SpanCopyWidthNames[BlitSpansCopyWidth(-1)]);
  // "x pixels": against the same draw testing every pixel (the runs unused).
  printf("%-24s %10s %10s %10s %10s %10s\n", "speed against peers", "ns/px", "x sdl", "x sdl_rle", "x memcpy",
         "x pixels");
  for (const SizeCase &c : sizes) {
    const std::string tag = "/" + std::to_string(c.w) + "x" + std::to_string(c.h);
    const double sdl = perPx("sdl" + tag), rle = perPx("sdl_rle" + tag), mem = perPx("memcpy" + tag);
    auto row = [&](const std::string &n, const std::string &pixelLoop) {
      const double ours = perPx(n + tag);
      if (ours > 0)
        printf("%-24s %10.3f %10.2f %10.2f %10.2f %10.2f\n", (n + tag).c_str(), ours, speed(sdl, ours),
               speed(rle, ours), speed(mem, ours), speed(perPx(pixelLoop + tag), ours));
    };
    for (int w = 0; w < SPAN_COPY_COUNT; w++) row(std::string("key_") + SpanCopyWidthNames[w], "key_pixels");
    for (const char *n : {"key", "flipH", "flipHV", "scaled2", "scaled-1.5", "add", "alpha256_128",
                          "alpha100_150", "sub", "shadow", "rot30"})
      row(n, std::string(n) + "_pixels");
    printf("%-24s %10.3f (sdl) %10.3f (sdl_rle) %10.3f (memcpy)\n", ("peers" + tag).c_str(), sdl, rle, mem);
  }
  const double clr = perPx("clear/640x480"), fill = perPx("sdl_fill/640x480");
  printf("%-24s %10.3f  x sdl_fill %.2f\n", "clear/640x480", clr, speed(fill, clr));
}

}  // namespace

int main(int argc, char **argv) {
  Setup();
  return BenchRunWithRatios(argc, argv, PrintRatios);
}
