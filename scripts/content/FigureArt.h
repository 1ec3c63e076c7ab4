// A small articulated-figure painter for the sample game's sprites: a pose is a
// set of joint angles, each limb a tapered capsule with an outline and three
// shades lit from the upper front, drawn far side first into an indexed canvas.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace art {

// Palette ramps: four shades each, lightest first.
enum Ramp {
  RAMP_SKIN = 8,
  RAMP_GI = 16,
  RAMP_SASH = 24,
  RAMP_HAIR = 32,
  RAMP_WRAP = 40,
  RAMP_SHOE = 48,
  RAMP_ENERGY = 64,  // eight shades, 64..71
  RAMP_WISP = 72,    // eight shades, 72..79
};
constexpr uint8_t kOutline = 1;
constexpr uint8_t kEyeWhite = 2;
constexpr uint8_t kEyeDark = 3;

struct Vec {
  float x = 0, y = 0;  // y up, from the sprite's axis on the ground
};

struct Canvas {
  int w = 0, h = 0, axisX = 0, axisY = 0;
  float scale = 1;  // figure units to pixels (portraits draw larger)
  std::vector<uint8_t> px;
  Canvas(int w_, int h_, int ax, int ay, float s = 1)
      : w(w_), h(h_), axisX(ax), axisY(ay), scale(s), px((size_t)w_ * h_, 0) {}
  void Set(int x, int y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[(size_t)y * w + x] = c;
  }
  uint8_t Get(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h ? px[(size_t)y * w + x] : 0; }
};

// Shade offsets: 0 lit, 1 mid, 2 shadow; far-side parts draw one step darker.
void Capsule(Canvas &c, Vec a, Vec b, float ra, float rb, int ramp, int darker, bool outline = true);
void Disc(Canvas &c, Vec p, float r, int ramp, int darker, bool outline = true);
// One solid colour, no shading: eyes, brows, small marks.
void Solid(Canvas &c, Vec a, Vec b, float r, uint8_t colour);
// An eight-shade glow: bright core, fading rim, no outline.
void Glow(Canvas &c, Vec p, float r, int ramp8);

struct Limb {
  float a = 0, b = 0, c = 0;  // arm: shoulder, elbow, -; leg: hip, knee, foot tilt from flat (down > 0)
};

struct Pose {
  float x = 0, y = 0;  // pelvis offset; y is set from the feet when grounded
  bool grounded = true;
  float lift = 0;             // height of the lowest foot above the ground when grounded
  float torso = 8, head = 0;  // torso lean forwards from upright; head tilt
  Limb farArm{20, 110}, nearArm{40, 95};
  Limb farLeg{-22, 18, 0}, nearLeg{24, 34, 0};
  float sash = -20;        // how far the belt and headband tails trail behind
  int face = 0;            // 0 calm, 1 hurt, 2 shout
  bool openHands = false;  // palms instead of fists
};

Pose Lerp(const Pose &a, const Pose &b, float t);

// Joint positions of a pose (pelvis at (x, y)).
struct Skeleton {
  Vec pelvis, chest, shoulder, neck, head;
  Vec farElbow, farHand, nearElbow, nearHand;
  Vec farKnee, farAnkle, farToe, nearKnee, nearAnkle, nearToe;
};
Skeleton Solve(const Pose &p);

// Draws the figure; returns its skeleton (after grounding).
Skeleton DrawFigure(Canvas &c, const Pose &p);

// A box in the engine's local coordinates: x towards the facing, y down.
struct Box {
  int x1, y1, x2, y2;
};
// Body boxes: head and torso, and legs.
std::vector<Box> BodyBoxes(const Skeleton &s);
Box BoxAround(Vec p, float r);

// Pixels cropped to their bounding box, with the axis moved to match.
struct Image {
  int w = 0, h = 0, axisX = 0, axisY = 0;
  std::vector<uint8_t> px;
};
Image Crop(const Canvas &c);

}  // namespace art
