// Writes sprite files ("TarvonelSpr") of both container versions for tests and
// the sample game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SffV1Subfile {
  int group = 0, number = 0, axisX = 0, axisY = 0;
  int linked = -1;  // >= 0: a linked subfile reusing that subfile's image
  int samePalette = 0;
  std::vector<uint8_t> pcx;  // the embedded image (see PcxWrite)
};

// imageCount < 0 writes the number of subfiles.
std::vector<uint8_t> SffWriteV1(const std::vector<SffV1Subfile> &subfiles, int imageCount = -1);

struct SffV2Palette {
  int group = 0, number = 0;
  std::vector<uint8_t> colours;  // 4 bytes per colour (r, g, b, unused)
  int linked = -1;               // >= 0: length 0, reuses that palette node
  int colourCount = -1;          // < 0: colours.size() / 4
};

struct SffV2Sprite {
  int group = 0, number = 0, width = 0, height = 0, axisX = 0, axisY = 0;
  int format = 0;  // 0 raw, 2 RLE8, 3 RLE5, 4 LZ5
  int depth = 8;
  int palette = 0;              // palette node index
  bool translated = false;      // data in the translated block
  std::vector<uint8_t> pixels;  // width x height, encoded by format
  std::vector<uint8_t> data;    // when not empty, written as the node's data instead
  int linked = -1;              // >= 0: length 0, reuses that sprite node
};

struct SffV2Layout {
  uint32_t version = 0x02000100u;
  uint32_t compatVersion = 0x02000000u;
};

std::vector<uint8_t> SffWriteV2(const std::vector<SffV2Palette> &palettes,
                                const std::vector<SffV2Sprite> &sprites,
                                const SffV2Layout &layout = SffV2Layout());

// Writes bytes to a file; true on success.
bool TestWriteFile(const std::string &path, const std::vector<uint8_t> &bytes);
