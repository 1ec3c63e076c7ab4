// Writes PCX images for tests: 8-bit with a 256-colour palette (marker
// optional) or 24-bit as three planes.
#pragma once

#include <cstdint>
#include <vector>

struct PcxImage {
  int width = 0, height = 0;
  int depth = 8;                       // 8 or 24
  std::vector<uint8_t> pixels;         // 8-bit: one byte each; 24-bit: blue, green, red per pixel
  std::vector<uint8_t> palette;        // 768 bytes RGB for 8-bit images (empty: grey ramp)
  bool paletteMarker = true;           // write the 0x0C marker and the 256 colours
  int bytesPerLine = 0;                // 0: width rounded up to even
  std::vector<uint8_t> headerColours;  // 48 bytes of the 16-colour header palette (empty: zero)
};

std::vector<uint8_t> PcxWrite(const PcxImage &image);
