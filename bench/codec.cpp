// Decode speed of the sprite codecs on a character frame and a background,
// beside zlib's inflate and memcpy of the same pixels.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "graphics/SprCodec.h"
#include "support/SprEncode.h"

namespace {

struct Image {
  const char *name;
  int w, h;
  std::vector<uint8_t> pixels;
};

// A figure on a transparent field: shaded bands inside an ellipse, some grain.
Image CharacterFrame() {
  Image im{"frame200x300", 200, 300, {}};
  std::mt19937 rng(5);
  im.pixels.assign(200 * 300, 0);
  for (int y = 0; y < 300; y++)
    for (int x = 0; x < 200; x++) {
      const double dx = (x - 100) / 80.0, dy = (y - 150) / 140.0;
      if (dx * dx + dy * dy > 1.0) continue;
      int shade = 1 + (x / 9 + y / 23) % 24;
      if (rng() % 10 == 0) shade = 1 + rng() % 31;
      im.pixels[(size_t)y * 200 + x] = (uint8_t)shade;
    }
  return im;
}

// Tiled scenery: a repeating 64-pixel pattern with gradients and detail.
Image Background() {
  Image im{"background640x480", 640, 480, {}};
  std::mt19937 rng(11);
  std::vector<uint8_t> tile(64 * 64);
  for (int i = 0; i < 64 * 64; i++) tile[i] = (uint8_t)(((i % 64) / 4 + (i / 64) / 8 + (rng() % 3)) % 32);
  im.pixels.resize(640 * 480);
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      uint8_t v = y < 160 ? (uint8_t)(y / 10) : tile[(y % 64) * 64 + (x % 64)];
      im.pixels[(size_t)y * 640 + x] = v;
    }
  return im;
}

const Image &Get(int which) {
  static const Image images[2] = {CharacterFrame(), Background()};
  return images[which];
}

enum Method { Rle8 = 2, Rle5 = 3, Lz5 = 4, Zlib = 5, Memcpy = 6 };
const char *MethodName(int m) {
  static const char *names[] = {"", "", "rle8", "rle5", "lz5", "zlib", "memcpy"};
  return names[m];
}

struct Prepared {
  std::vector<uint8_t> packed;
  std::vector<uint8_t> out;
};

Prepared Prepare(const Image &im, int method) {
  Prepared p;
  p.out.resize(im.pixels.size());
  if (method <= Lz5) {
    int len = 0;
    uint8_t *b = SprEncoders[method](im.pixels.data(), im.w, im.h, &len);
    p.packed.assign(b, b + len);
    free(b);
  } else if (method == Zlib) {
    uLongf len = compressBound(im.pixels.size());
    p.packed.resize(len);
    compress2(p.packed.data(), &len, im.pixels.data(), im.pixels.size(), 9);
    p.packed.resize(len);
  } else {
    p.packed = im.pixels;
  }
  return p;
}

inline void RunOnce(int method, Prepared &p) {
  if (method <= Lz5) {
    SprDecode(method, p.packed.data(), (int)p.packed.size(), p.out.data());
  } else if (method == Zlib) {
    uLongf len = p.out.size();
    uncompress(p.out.data(), &len, p.packed.data(), p.packed.size());
  } else {
    memcpy(p.out.data(), p.packed.data(), p.out.size());
  }
  benchmark::DoNotOptimize(p.out.data());
  benchmark::ClobberMemory();
}

// MB/s of a method on an image, timed over about a fifth of a second.
double Rate(int which, int method) {
  static std::map<std::pair<int, int>, double> cache;
  auto key = std::make_pair(which, method);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  Prepared p = Prepare(Get(which), method);
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  int64_t runs = 0;
  while (Clock::now() - start < std::chrono::milliseconds(200)) {
    RunOnce(method, p);
    runs++;
  }
  double secs = std::chrono::duration<double>(Clock::now() - start).count();
  return cache[key] = (double)runs * p.out.size() / secs / 1e6;
}

void BM_Decode(benchmark::State &state) {
  const int which = (int)state.range(0), method = (int)state.range(1);
  const Image &im = Get(which);
  Prepared p = Prepare(im, method);
  if (method <= Lz5) {
    std::vector<uint8_t> check(im.pixels.size());
    SprDecode(method, p.packed.data(), (int)p.packed.size(), check.data());
    if (check != im.pixels) state.SkipWithError("decode does not match the image");
  }
  for (auto _ : state) RunOnce(method, p);
  state.SetBytesProcessed(state.iterations() * (int64_t)im.pixels.size());
  state.SetLabel(std::string(im.name) + " " + MethodName(method));
  const double mine = Rate(which, method);
  state.counters["MB/s"] = mine;
  state.counters["size%"] = 100.0 * p.packed.size() / im.pixels.size();
  state.counters["x_zlib"] = mine / Rate(which, Zlib);
  state.counters["x_memcpy"] = mine / Rate(which, Memcpy);
}

}  // namespace

BENCHMARK(BM_Decode)->ArgsProduct({{0, 1}, {Rle8, Rle5, Lz5, Zlib, Memcpy}})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
