/*
 * Draws indexed images side by side on a grey ground and writes them as one PNG through libpng. A
 * cell is as large as the widest and the tallest image plus a margin, so images of different sizes
 * line up in a grid.
 */
#include "Preview.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace art {

bool WriteContactSheet(const std::string &path, const std::vector<Image> &images, const uint8_t *rgb768,
                       int zoom, int perRow) {
  if (images.empty() || perRow < 1 || zoom < 1) return false;
  int cellW = 0, cellH = 0;
  for (const Image &im : images) {
    cellW = std::max(cellW, im.w);
    cellH = std::max(cellH, im.h);
  }
  cellW += 8;
  cellH += 8;
  // Rounds up: 7 images at 3 a row need 9 / 3 = 3 rows.
  const int rows = ((int)images.size() + perRow - 1) / perRow;
  const int W = cellW * perRow * zoom, H = cellH * rows * zoom;
  std::vector<uint8_t> rgb((size_t)W * H * 3, 0);
  for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = rgb[i + 1] = rgb[i + 2] = 96;
  for (size_t n = 0; n < images.size(); n++) {
    const Image &im = images[n];
    const int cx = (int)(n % perRow) * cellW, cy = (int)(n / perRow) * cellH;
    for (int y = 0; y < im.h; y++)
      for (int x = 0; x < im.w; x++) {
        const uint8_t c = im.px[(size_t)y * im.w + x];
        const bool axis = x == im.axisX && y == im.axisY;
        // Index 0 lets the grey show through, but an axis on such a pixel is still drawn.
        if (!c && !axis) continue;
        for (int zy = 0; zy < zoom; zy++)
          for (int zx = 0; zx < zoom; zx++) {
            // The 4 is half of the 8 pixels added to the cell, leaving a margin on the left and
            // above; zoom multiplies it as well.
            const size_t at = ((size_t)((cy + 4 + y) * zoom + zy) * W + (size_t)(cx + 4 + x) * zoom + zx) * 3;
            if (axis) {
              rgb[at] = 255;
              rgb[at + 1] = rgb[at + 2] = 0;
            } else {
              memcpy(&rgb[at], rgb768 + 3 * c, 3);
            }
          }
      }
  }
  png_image img;
  memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = (png_uint_32)W;
  img.height = (png_uint_32)H;
  img.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&img, path.c_str(), 0, rgb.data(), W * 3, nullptr) != 0;
}

}  // namespace art
