// Test fixtures for animations and backgrounds: text files parsed from strings,
// in-memory 8-bit sprite sets whose palette maps index i to the RGB565 value i,
// and a small selected drawing target.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/TempWorkDir.h"

struct TxtParseFile;
struct SpriteSet;

// A temporary folder under /tmp, removed with its files.
struct FixtureDir {
  TempFolder folder{"tovak-animbg"};
  std::string path = folder.Path();
  // Writes text into name inside the folder and returns the full path.
  std::string Write(const char *name, const std::string &text) const;
};

// Parses text as a text-definition file (written to a temporary file first); NULL on failure.
TxtParseFile *FixtureParseText(const std::string &text);

// One 8-bit sprite: pixel(x, y) gives each index.
struct FixtureSprite {
  int group, number;
  int width, height;
  int axisX, axisY;
  std::function<uint8_t(int x, int y)> pixel;
};
// A sprite set holding the sprites and one palette: the given 256 colours (4 bytes each: r, g, b,
// unused) or, without them, colours in which index i packs to the RGB565 value i.
SpriteSet *FixtureSpriteSet(const std::vector<FixtureSprite> &sprites, const uint8_t *colours = nullptr);

// A width x height drawing target, selected while the record lives.
struct FixtureTarget {
  SpriteSet *buffer;
  FixtureTarget(int width, int height);
  ~FixtureTarget();
  void Fill(uint16_t colour);
  uint16_t Pixel(int x, int y) const;
  int width, height;
};
