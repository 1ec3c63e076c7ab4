// Background drawing on a 640x480 RGB565 target: a tiled parallax floor and an
// endlessly tiled sprite layer, each against SDL_BlitSurface of an 8-bit
// surface covering the same target pixels. Items are target pixels; the
// ratios to the peers are printed at the end.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "core/TxtParse.h"
#include "graphics/Sprite.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/BG.h"
#include "support/AnimBGFixtures.h"

namespace {

const int TW = 640, TH = 480;

// The destructor undoes the constructor's steps in reverse: the set was loaded from file and given
// sprites, so it is freed before both. As the first member, target outlives them.
struct Scene {
  FixtureTarget target{TW, TH};
  SpriteSet *sprites;
  TxtParseFile *file;
  BGSet *set;
  Scene(const char *text) {
    // The formulas give indices 1 to 200 for the floor sprite and 1 to 127 for the 64x64 tile (x +
    // y is at most 126), so no pixel is index 0.
    sprites =
        FixtureSpriteSet({{1, 0, 320, 120, 0, 0, [](int x, int y) { return (uint8_t)(1 + (x ^ y) % 200); }},
                          {2, 0, 64, 64, 0, 0, [](int x, int y) { return (uint8_t)(1 + (x + y) % 250); }}});
    file = FixtureParseText(text);
    set = BGLoad(file, "", "BG", sprites, nullptr);
    // Positions are set once, outside the timed loop, so DrawScene times BGDraw alone.
    BGUpdatePositions(set, 13.0f, 0.0f, 0.0f, 0.0f);
  }
  ~Scene() {
    BGSetFree(set);
    TxtParseClose(file);
    SprSetFree(sprites);
  }
};

void DrawScene(benchmark::State &state, const char *text, int pixels) {
  Scene scene(text);
  if (!scene.set) {
    state.SkipWithError("background did not load");
    return;
  }
  for (auto _ : state) BGDraw(scene.set, 0);
  state.SetItemsProcessed(state.iterations() * pixels);
}

void SdlPeer(benchmark::State &state, int h) {
  FixtureTarget target(TW, TH);
  SDL_Surface *dst = ScreenBufferSurface(target.buffer, 0);
  SDL_Surface *src = SDL_CreateRGBSurface(0, TW, h, 8, 0, 0, 0, 0);
  SDL_Color colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = SDL_Color{(Uint8)i, (Uint8)(255 - i), (Uint8)(i * 3), 0};
  SDL_SetColors(src, colours, 0, 256);
  // Rows are addressed through pitch, since SDL may pad them beyond TW bytes.
  for (int y = 0; y < h; ++y) memset((Uint8 *)src->pixels + y * src->pitch, 1 + y % 200, (size_t)TW);
  for (auto _ : state) {
    // SDL writes the clipped rectangle back into at, so it is rebuilt for each blit.
    SDL_Rect at = {0, 0, (Uint16)TW, (Uint16)h};
    SDL_BlitSurface(src, nullptr, dst, &at);
  }
  state.SetItemsProcessed(state.iterations() * TW * h);
  SDL_FreeSurface(src);
}

void BM_ParallaxFloor(benchmark::State &state) {
  // The floor starts at row 360 and its sprite is 120 rows high, reaching 480, the target's
  // height. Items per draw are 640 x 120 = 76,800, the count SdlPeer uses for h = 120.
  DrawScene(state,
            "[BGdef]\n[BG 0]\ntype = parallax\nspriteno = 1,0\nwidth = 640,1280\ntile = 1,0\nstart = 0,360\n",
            TW * 120);
}

void BM_SdlBlitFloorArea(benchmark::State &state) { SdlPeer(state, 120); }

void BM_TiledSpriteLayer(benchmark::State &state) {
  DrawScene(state, "[BGdef]\n[BG 0]\ntype = normal\nspriteno = 2,0\ntile = 1,1\n", TW * TH);
}

void BM_SdlBlitWholeScreen(benchmark::State &state) { SdlPeer(state, TH); }

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs) {
      // Aggregate rows, failed runs and runs without iterations are left out. A repetition
      // overwrites the one before, so the last one counts, not the fastest.
      if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0)
        seconds[r.benchmark_name()] = r.real_accumulated_time / (double)r.iterations;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Ratio(const char *ours, const char *peer) const {
    // Nothing is printed when a filter left out either case. The figure is our time over the
    // peer's, so 2.00 means our draw takes twice as long.
    auto a = seconds.find(ours), b = seconds.find(peer);
    if (a != seconds.end() && b != seconds.end() && b->second > 0)
      printf("%-22s / %-22s %6.2f\n", ours, peer, a->second / b->second);
  }
};

}  // namespace

BENCHMARK(BM_ParallaxFloor);
BENCHMARK(BM_SdlBlitFloorArea);
BENCHMARK(BM_TiledSpriteLayer);
BENCHMARK(BM_SdlBlitWholeScreen);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  printf("\ntime ratio to the peer on the same target pixels\n");
  rep.Ratio("BM_ParallaxFloor", "BM_SdlBlitFloorArea");
  rep.Ratio("BM_TiledSpriteLayer", "BM_SdlBlitWholeScreen");
  benchmark::Shutdown();
  return 0;
}
