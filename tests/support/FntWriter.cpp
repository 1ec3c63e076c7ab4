/*
 * Builds font files in memory and saves them. FntMakeStrip paints glyph rows into one pixel strip
 * with matching map lines; once the caller has encoded the strip as an image, FntWriteV1 puts
 * image and text behind a header that records where each lies.
 */
#include "support/FntWriter.h"

#include <cstdio>
#include <cstring>

// Lowest byte first: 0x100 is stored as 00 01 00 00.
static void Put32(std::vector<uint8_t> &o, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) o[at + i] = (uint8_t)(v >> (8 * i));
}

std::vector<uint8_t> FntWriteV1(const FntV1File &font) {
  std::vector<uint8_t> out(64, 0);
  // Eleven letters and the closing zero fill bytes 0 to 11, right up to the version.
  memcpy(out.data(), "TarvonelFnt", 12);
  Put32(out, 12, font.version);
  const uint32_t first = 64;
  // With a 100-byte image placed first, the image is at 64 and the text at 164.
  const uint32_t second = 64 + (uint32_t)(font.textFirst ? font.text.size() : font.pcx.size());
  const uint32_t image = font.textFirst ? second : first;
  const uint32_t text = font.textFirst ? first : second;
  Put32(out, 16, image);
  Put32(out, 20, (uint32_t)font.pcx.size());
  Put32(out, 24, text);
  Put32(out, 28, (uint32_t)font.text.size());
  if (font.textFirst) {
    out.insert(out.end(), font.text.begin(), font.text.end());
    out.insert(out.end(), font.pcx.begin(), font.pcx.end());
  } else {
    out.insert(out.end(), font.pcx.begin(), font.pcx.end());
    out.insert(out.end(), font.text.begin(), font.text.end());
  }
  return out;
}

FntStrip FntMakeStrip(const std::vector<FntGlyphRows> &glyphs, int height, uint8_t ink) {
  FntStrip s;
  s.height = height;
  for (const FntGlyphRows &g : glyphs) s.width += g.rows.empty() ? 0 : (int)g.rows[0].size();
  // The full width must be known before painting, as it is the row stride.
  s.pixels.assign((size_t)s.width * height, 0);
  int x = 0;
  char line[64];
  for (const FntGlyphRows &g : glyphs) {
    const int w = g.rows.empty() ? 0 : (int)g.rows[0].size();
    // Rows past height are dropped; missing ones stay 0.
    for (int y = 0; y < height && y < (int)g.rows.size(); y++)
      for (int i = 0; i < w && i < (int)g.rows[y].size(); i++)
        if (g.rows[y][i] == '#') s.pixels[(size_t)y * s.width + x + i] = ink;
    snprintf(line, sizeof line, "0x%02X %d %d\n", g.code, x, w);
    s.map += line;
    x += w;
  }
  return s;
}

bool FntWriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so the file is closed even after a short write.
  return fclose(f) == 0 && ok;
}
