/*
 * Turns RGB colours into small indexed pictures and saves them as sprite files, with a plain text
 * writer beside it. Drawing code blends colours with Mix and Band and sets them pixel by pixel,
 * which sends them through Colour to find or add a palette entry; WriteSprites later copies pixels
 * and palette into one PCX image per sprite and packs these into a file. The randomness depends on
 * the seed alone, so the same calls draw the same picture.
 */
#include "PixelArt.h"

#include <algorithm>
#include <cmath>

#include "support/PcxWriter.h"
#include "support/SffWriter.h"

namespace pix {

uint8_t Pic::Colour(Rgb c) {
  // Clamping first keeps each channel within its own 8 bits of key, so two different colours
  // cannot share one.
  for (int &v : c) v = std::clamp(v, 0, 255);
  const int key = c[0] << 16 | c[1] << 8 | c[2];
  auto it = index.find(key);
  if (it != index.end()) return it->second;
  if (pal.size() >= 256) {
    // The palette is full: take the smallest squared distance, starting at entry 1 so that an
    // opaque pixel does not turn transparent.
    int best = 1, bestD = 1 << 30;
    for (size_t i = 1; i < pal.size(); i++) {
      const int d = (pal[i][0] - c[0]) * (pal[i][0] - c[0]) + (pal[i][1] - c[1]) * (pal[i][1] - c[1]) +
                    (pal[i][2] - c[2]) * (pal[i][2] - c[2]);
      if (d < bestD) bestD = d, best = (int)i;
    }
    return (uint8_t)best;
  }
  pal.push_back(c);
  return index[key] = (uint8_t)(pal.size() - 1);
}

Rgb Mix(Rgb a, Rgb b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {(int)std::lround(a[0] + (b[0] - a[0]) * t), (int)std::lround(a[1] + (b[1] - a[1]) * t),
          (int)std::lround(a[2] + (b[2] - a[2]) * t)};
}

Rgb Band(Rgb a, Rgb b, float t, int steps) {
  // With 6 steps t = 0.5 gives 3/6 and 0.99 gives 5/6; b itself comes out at t = 1.
  return Mix(a, b, std::floor(std::clamp(t, 0.0f, 1.0f) * steps) / steps);
}

uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// 24 bits fit a float exactly, so the result is at least 0 and stays below 1.
float Rand01(uint32_t seed) { return (Hash(seed) & 0xFFFFFF) / (float)0x1000000; }

float Noise1(float x, int period, uint32_t seed) {
  const int i = (int)std::floor(x);
  const float f = x - i, u = f * f * (3 - 2 * f);
  // The double modulo brings negative cells into range: with period 4, cell -1 becomes 3.
  const float a = Rand01(seed * 131 + (uint32_t)(((i % period) + period) % period));
  const float b = Rand01(seed * 131 + (uint32_t)((((i + 1) % period) + period) % period));
  return a + (b - a) * u;
}

float Ridge(float x, int width, uint32_t seed) {
  float v = 0, amp = 1, norm = 0;
  for (int o = 0; o < 4; o++) {
    // 4, 8, 16 and 32 cells. x = width lands on the cell that wraps to 0, so the right edge meets
    // the left.
    const int cells = 4 << o;
    v += amp * Noise1(x * cells / width, cells, seed + o);
    norm += amp;
    amp *= 0.5f;
  }
  return v / norm;
}

bool WriteSprites(const std::string &path, const std::vector<SpriteEntry> &entries) {
  std::vector<SffV1Subfile> subs;
  for (const SpriteEntry &e : entries) {
    PcxImage im;
    im.width = e.pic.w;
    im.height = e.pic.h;
    im.pixels = e.pic.px;
    // Unused entries stay black. Colour stops adding at 256 entries, so the copy below fits the
    // 768 bytes.
    im.palette.assign(768, 0);
    for (size_t i = 0; i < e.pic.pal.size(); i++)
      for (int k = 0; k < 3; k++) im.palette[i * 3 + (size_t)k] = (uint8_t)e.pic.pal[i][(size_t)k];
    SffV1Subfile s;
    s.group = e.group;
    s.number = e.number;
    s.axisX = e.pic.axisX;
    s.axisY = e.pic.axisY;
    s.pcx = PcxWrite(im);
    subs.push_back(std::move(s));
  }
  return TestWriteFile(path, SffWriteV1(subs));
}

bool WriteTextFile(const std::string &path, const std::string &text) {
  return TestWriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

Pic Frame(int w, int h, Rgb rim, Rgb fill, Rgb light) {
  Pic p(w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      const bool inner = x == 1 || y == 1 || x == w - 2 || y == h - 2;
      p.Set(x, y, edge ? rim : inner ? (y == 1 ? light : Mix(rim, fill, 0.5f)) : fill);
    }
  return p;
}

}  // namespace pix
