// Contact sheets of indexed images as PNG, for looking at generated art.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FigureArt.h"

namespace art {

// Lays the images out in rows on a grey ground, each scaled by zoom, their
// axes marked; colours from a 256-entry RGB palette. true on success.
bool WriteContactSheet(const std::string &path, const std::vector<Image> &images, const uint8_t *rgb768,
                       int zoom, int perRow);

}  // namespace art
