/*
 * Encodes an 8-bit or 24-bit image as a PCX file in memory: a 128-byte header, run-length coded
 * lines, and for 8-bit images an optional palette at the end.
 */
#include "support/PcxWriter.h"

#include <cstddef>

static void Put16(std::vector<uint8_t> &o, size_t at, int v) {
  o[at] = (uint8_t)v;
  o[at + 1] = (uint8_t)(v >> 8);
}

std::vector<uint8_t> PcxWrite(const PcxImage &im) {
  const int planes = im.depth == 24 ? 3 : 1;
  // Unless given, the line length is the width rounded up to even: 5 becomes 6, 8 stays 8.
  const int bpl = im.bytesPerLine ? im.bytesPerLine : (im.width + 1) & ~1;
  std::vector<uint8_t> out(128, 0);
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = 8;
  // The header holds the last column and row, not the size.
  Put16(out, 8, im.width - 1);
  Put16(out, 10, im.height - 1);
  Put16(out, 12, 72);
  Put16(out, 14, 72);
  for (size_t i = 0; i < im.headerColours.size() && i < 48; i++) out[16 + i] = im.headerColours[i];
  out[65] = (uint8_t)planes;
  Put16(out, 66, bpl);
  Put16(out, 68, 1);
  std::vector<uint8_t> line((size_t)bpl * planes);
  for (int y = 0; y < im.height; y++) {
    for (int p = 0; p < planes; p++)
      for (int x = 0; x < bpl; x++) {
        uint8_t v = 0;
        if (x < im.width) {
          size_t i = (size_t)y * im.width + x;
          // Planes go out red, green, blue while pixels holds blue first, so plane 0 reads byte 2.
          v = planes == 1 ? im.pixels[i] : im.pixels[3 * i + 2 - p];
        }
        line[(size_t)p * bpl + x] = v;
      }
    for (size_t x = 0; x < line.size();) {
      size_t k = 1;
      while (x + k < line.size() && k < 63 && line[x + k] == line[x]) k++;
      // The top two bits mark a count, which limits runs to 63 and forces a count before single
      // bytes from 0xC0 up: 0xC5 becomes C1 C5.
      if (k > 1 || line[x] >= 0xC0) out.push_back((uint8_t)(0xC0 | k));
      out.push_back(line[x]);
      x += k;
    }
  }
  if (planes == 1 && im.paletteMarker) {
    // This byte announces the 768 palette bytes; without a full palette, a grey ramp is written.
    out.push_back(0x0C);
    for (int i = 0; i < 256; i++)
      for (int k = 0; k < 3; k++)
        out.push_back(im.palette.size() >= 768 ? im.palette[3 * i + k] : (uint8_t)i);
  }
  return out;
}
