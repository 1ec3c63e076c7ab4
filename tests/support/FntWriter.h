// Writes version-1 font files ("TarvonelFnt"): a 64-byte header, an embedded
// PCX image holding the glyph strip, and the text part with [Def] and [Map].
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FntV1File {
  std::vector<uint8_t> pcx;  // the embedded image (see PcxWrite)
  std::string text;          // the text part, e.g. "[Def]\nsize = 8,8\ncolors = 1\n[Map]\n..."
  uint32_t version = 0x100;
  bool textFirst = false;  // place the text part before the image
};

std::vector<uint8_t> FntWriteV1(const FntV1File &font);

// A glyph strip of the given cells: one column run per glyph, drawn from rows
// of '#' (pixel ink) and '.' (pixel 0). Returns the [Map] lines ("0x41 x w"),
// one per glyph, in order.
struct FntStrip {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::string map;
};
struct FntGlyphRows {
  int code;
  std::vector<std::string> rows;  // height rows, all of one width
};
FntStrip FntMakeStrip(const std::vector<FntGlyphRows> &glyphs, int height, uint8_t ink);

// Writes bytes to path; true on success.
bool FntWriteFile(const std::string &path, const std::vector<uint8_t> &bytes);
