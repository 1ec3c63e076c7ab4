// Shared by the font tests: temporary folders, PCX strips made by netpbm
// (ppmtopcx keeps the palette order it is given), and v1 font files.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/FntWriter.h"
#include "support/TempWorkDir.h"

namespace fontkit {

typedef TempFolder TempDir;

// Colour i of the test palette: (i, 255 - i, i / 2), all distinct.
inline std::vector<uint8_t> TestPalette() {
  std::vector<uint8_t> p;
  for (int i = 0; i < 256; i++) {
    p.push_back((uint8_t)i);
    p.push_back((uint8_t)(255 - i));
    p.push_back((uint8_t)(i / 2));
  }
  return p;
}

inline bool WritePpm(const std::string &path, int w, int h, const std::vector<uint8_t> &rgb) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  fprintf(f, "P6 %d %d 255\n", w, h);
  fwrite(rgb.data(), 1, rgb.size(), f);
  return fclose(f) == 0;
}

inline std::vector<uint8_t> ReadFile(const std::string &path) {
  std::vector<uint8_t> d;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return d;
  int c;
  while ((c = fgetc(f)) != EOF) d.push_back((uint8_t)c);
  fclose(f);
  return d;
}

// An 8-bit PCX of palette indexes (palette: 256 RGB triplets), or a 24-bit one.
inline std::vector<uint8_t> NetpbmPcx(int w, int h, const std::vector<uint8_t> &indexes,
                                      const std::vector<uint8_t> &palette, bool trueColour = false) {
  TempDir dir;
  std::vector<uint8_t> rgb;
  for (uint8_t i : indexes) rgb.insert(rgb.end(), palette.begin() + 3 * i, palette.begin() + 3 * i + 3);
  if (!WritePpm(dir / "pal.ppm", 256, 1, palette) || !WritePpm(dir / "img.ppm", w, h, rgb)) return {};
  const std::string cmd =
      trueColour ? "ppmtopcx -24bit '" + (dir / "img.ppm") + "' > '" + (dir / "img.pcx") + "' 2>/dev/null"
                 : "ppmtopcx -8bit -palette='" + (dir / "pal.ppm") + "' '" + (dir / "img.ppm") + "' > '" +
                       (dir / "img.pcx") + "' 2>/dev/null";
  if (system(cmd.c_str()) != 0) return {};
  return ReadFile(dir / "img.pcx");
}

inline std::vector<uint8_t> V1Font(const std::vector<uint8_t> &pcx, const std::string &text,
                                   uint32_t version = 0x100) {
  FntV1File f;
  f.pcx = pcx;
  f.text = text;
  f.version = version;
  return FntWriteV1(f);
}

}  // namespace fontkit
