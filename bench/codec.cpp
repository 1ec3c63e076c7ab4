// Decode speed of the sprite codecs on a character frame and a background,
// beside zlib's inflate (one stream reset per decode) and memcpy of the same
// pixels; the ratios printed at the end come from this run's times (see BenchRatios.h).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BenchRatios.h"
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
  // The fixed seed gives the same image on each run. Numbers are drawn only inside the ellipse, so
  // a change to the loops or the ellipse shifts the grain and with it the packed sizes.
  std::mt19937 rng(5);
  im.pixels.assign(200 * 300, 0);
  for (int y = 0; y < 300; y++)
    for (int x = 0; x < 200; x++) {
      const double dx = (x - 100) / 80.0, dy = (y - 150) / 140.0;
      if (dx * dx + dy * dy > 1.0) continue;
      // Bands give 1 to 24 and grain 1 to 31, so 0 marks the field alone. At x = 100, y = 150:
      // 100/9 = 11 and 150/23 = 6, so the shade is 1 + 17 = 18.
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
  // The three terms reach 15 + 7 + 2 = 24 at most, so the modulo does not wrap.
  for (int i = 0; i < 64 * 64; i++) tile[i] = (uint8_t)(((i % 64) / 4 + (i / 64) / 8 + (rng() % 3)) % 32);
  im.pixels.resize(640 * 480);
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      // The top 160 rows are bands of ten equal rows, values 0 to 15, which give runs across the
      // whole width; below them the tile repeats.
      uint8_t v = y < 160 ? (uint8_t)(y / 10) : tile[(y % 64) * 64 + (x % 64)];
      im.pixels[(size_t)y * 640 + x] = v;
    }
  return im;
}

const Image &Get(int which) {
  static const Image images[2] = {CharacterFrame(), Background()};
  return images[which];
}

// The first three values index SprEncoders and are passed to SprDecode, so they cannot be
// renumbered freely; the tests for method <= Lz5 also rely on this order.
enum Method { Rle8 = 2, Rle5 = 3, Lz5 = 4, Zlib = 5, Memcpy = 6 };
const char *MethodName(int m) {
  static const char *names[] = {"", "", "rle8", "rle5", "lz5", "zlib", "memcpy"};
  return names[m];
}

struct Prepared {
  std::vector<uint8_t> packed;
  std::vector<uint8_t> out;
  z_stream z;  // the zlib peer: one stream, reset per decode as its users keep it
  bool zOpen = false;
  // Zeroed allocator fields make zlib use its default allocator when inflateInit runs.
  Prepared() { memset(&z, 0, sizeof z); }
  ~Prepared() {
    if (zOpen) inflateEnd(&z);
  }
  Prepared(const Prepared &) = delete;
  Prepared &operator=(const Prepared &) = delete;
};

void Prepare(const Image &im, int method, Prepared &p) {
  p.out.resize(im.pixels.size());
  if (method <= Lz5) {
    int len = 0;
    uint8_t *b = SprEncoders[method](im.pixels.data(), im.w, im.h, &len);
    p.packed.assign(b, b + len);
    free(b);
  } else if (method == Zlib) {
    // compressBound gives room for the worst case; compress2 then sets len to the real size and
    // the second resize cuts packed to it.
    uLongf len = compressBound(im.pixels.size());
    p.packed.resize(len);
    compress2(p.packed.data(), &len, im.pixels.data(), im.pixels.size(), 9);
    p.packed.resize(len);
    p.zOpen = inflateInit(&p.z) == Z_OK;
  } else {
    p.packed = im.pixels;
  }
}

// 1 when the output is the image.
inline bool RunOnce(int method, Prepared &p) {
  // ok covers the decoded length, and for zlib the end of the stream, not the bytes; BM_Decode
  // compares those before timing.
  bool ok = true;
  if (method <= Lz5) {
    ok = SprDecode(method, p.packed.data(), (int)p.packed.size(), p.out.data()) == (int)p.out.size();
  } else if (method == Zlib) {
    inflateReset(&p.z);
    p.z.next_in = p.packed.data();
    p.z.avail_in = (uInt)p.packed.size();
    p.z.next_out = p.out.data();
    p.z.avail_out = (uInt)p.out.size();
    ok = inflate(&p.z, Z_FINISH) == Z_STREAM_END && p.z.avail_out == 0;
  } else {
    memcpy(p.out.data(), p.packed.data(), p.out.size());
  }
  benchmark::DoNotOptimize(p.out.data());
  benchmark::ClobberMemory();
  return ok;
}

// Registration and PrintRatios both build names here, since the reporter finds times by name, for
// example frame200x300/rle8.
std::string CaseName(int which, int method) {
  return std::string(Get(which).name) + "/" + MethodName(method);
}

void BM_Decode(benchmark::State &state, int which, int method) {
  const Image &im = Get(which);
  Prepared p;
  Prepare(im, method, p);
  if (method == Zlib && !p.zOpen) state.SkipWithError("inflateInit failed");
  // An error set before the loop keeps the range-for from running, so a wrong decode gets no time
  // and PrintRatios leaves it out.
  if (!RunOnce(method, p) || p.out != im.pixels) state.SkipWithError("decode does not match the image");
  for (auto _ : state) RunOnce(method, p);
  state.SetBytesProcessed(state.iterations() * (int64_t)im.pixels.size());
  state.counters["size%"] = 100.0 * p.packed.size() / im.pixels.size();
}

void PrintRatios(const RatioReporter &rep) {
  auto time = [&](int which, int method) { return rep.Ns(CaseName(which, method)); };
  printf("\n%-26s %10s %12s %12s\n", "speed against peers", "MB/s", "x zlib", "x memcpy");
  for (int which = 0; which < 2; which++) {
    const double bytes = (double)Get(which).pixels.size();
    const double zlib = time(which, Zlib), mem = time(which, Memcpy);
    for (int method : {Rle8, Rle5, Lz5, Zlib}) {
      const double t = time(which, method);
      if (t <= 0) continue;
      // Bytes per nanosecond times 1000 is MB/s: 60,000 bytes in 20,000 ns is 3 x 1000 = 3,000.
      // Ratios are peer time over own time, so higher is faster, and 0 means the peer has no time.
      printf("%-26s %10.1f %12.2f %12.3f\n", CaseName(which, method).c_str(), bytes / t * 1e3,
             zlib > 0 ? zlib / t : 0, mem > 0 ? mem / t : 0);
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  for (int which = 0; which < 2; which++)
    for (int method : {Rle8, Rle5, Lz5, Zlib, Memcpy})
      benchmark::RegisterBenchmark(CaseName(which, method).c_str(), BM_Decode, which, method)
          ->Unit(benchmark::kMicrosecond);
  return BenchRunWithRatios(argc, argv, PrintRatios);
}
