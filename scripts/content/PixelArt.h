// Indexed pictures for the sample game's generated art: each picture grows its
// own palette as colours are used, with gradients stepped in bands, value
// noise that tiles, and a writer of version-1 sprite files (PCX images) in
// which every sprite keeps its own palette.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pix {

using Rgb = std::array<int, 3>;

// An indexed picture whose palette grows as colours are used (index 0 stays transparent).
struct Pic {
  int w, h, axisX = 0, axisY = 0;
  std::vector<uint8_t> px;
  std::vector<Rgb> pal{Rgb{0, 0, 0}};
  std::map<int, uint8_t> index;
  Pic(int w_, int h_) : w(w_), h(h_), px((size_t)w_ * h_, 0) {}
  // The palette index of a colour, added when new; the nearest one once 255 are used.
  uint8_t Colour(Rgb c);
  void Set(int x, int y, Rgb c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[(size_t)y * w + x] = Colour(c);
  }
  // Wraps x, for patterns that tile.
  void SetWrap(int x, int y, Rgb c) { Set(((x % w) + w) % w, y, c); }
  bool Opaque(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && px[(size_t)y * w + x]; }
  Rgb At(int x, int y) const { return pal[px[(size_t)y * w + x]]; }
};

Rgb Mix(Rgb a, Rgb b, float t);
// Gradients step in bands so a picture needs few palette entries.
Rgb Band(Rgb a, Rgb b, float t, int steps);

uint32_t Hash(uint32_t x);
float Rand01(uint32_t seed);
// Smooth value noise with period `period` cells (so a layer of that many cells tiles).
float Noise1(float x, int period, uint32_t seed);
// Four octaves of Noise1 over a width that tiles, 0..1.
float Ridge(float x, int width, uint32_t seed);

// A framed panel: a rim, a lit top edge and a fill.
Pic Frame(int w, int h, Rgb rim, Rgb fill, Rgb light);

struct SpriteEntry {
  int group, number;
  Pic pic;
};
// Writes a version-1 sprite file; true on success.
bool WriteSprites(const std::string &path, const std::vector<SpriteEntry> &entries);
bool WriteTextFile(const std::string &path, const std::string &text);

}  // namespace pix
