// Makes the sample stage, "Lantern Terrace": a stone terrace above a lake at
// dusk. Sky, clouds, two mountain ridges, the far shore with a pavilion, the
// lake (animated), a railing with flickering lanterns, a parallax stone floor
// and a lantern garland in front; a flock of birds crosses on a controller.
// Every sprite carries its own palette (version-1 sprite file, PCX images).
//
//   make-stage <stages-folder> [preview.png]
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "PixelArt.h"

namespace {

using namespace pix;

// Listed from the top of the sky down to the horizon. Neighbouring bands in Sky share a colour, so
// the gradient has no jump where one ends and the next begins.
const Rgb kSkyTop = {34, 30, 78}, kSkyMid = {128, 70, 128}, kSkyLow = {242, 140, 96},
          kSkyHorizon = {255, 196, 120};

// The 176 rows end where the floor layer starts, at y = 176 in the stage definition.
Pic Sky() {
  Pic p(320, 176);
  for (int y = 0; y < p.h; y++) {
    const float t = y / (float)(p.h - 1);
    // Each part rescales its share of the height to 0 to 1: 45% for the top, 35% for the middle
    // and 20% for the glow at the horizon. A changed limit must also change the offset and divisor
    // beside it, or the colours will jump.
    Rgb c = t < 0.45f  ? Band(kSkyTop, kSkyMid, t / 0.45f, 10)
            : t < 0.8f ? Band(kSkyMid, kSkyLow, (t - 0.45f) / 0.35f, 10)
                       : Band(kSkyLow, kSkyHorizon, (t - 0.8f) / 0.2f, 6);
    for (int x = 0; x < p.w; x++) p.Set(x, y, c);
  }
  // The setting sun, low over the mountains, with a soft halo.
  const float sx = 70, sy = 98;
  // The loop covers only the part the halo can reach: with a radius of 60 around column 70 it
  // spans columns 10 to 130, and about 54 rows up and down from row 98.
  for (int y = 30; y < p.h; y++)
    for (int x = 0; x < 160; x++) {
      // Stretching the vertical distance flattens the disc a little, to about 15 rows above and
      // below the centre against 17 columns to each side.
      const float d = std::hypot(x - sx, (y - sy) * 1.1f);
      const int at = y * p.w + x;
      // Reads back the gradient colour already painted here, through the palette index, so the
      // halo tints it. The gradient must therefore be drawn first.
      const Rgb base = p.pal[p.px[(size_t)at]];
      // Inside 17 is the disc, and from there to 60 the halo fades in steps of a fifth. At d =
      // 38.5 the raw value 2.5 drops to 2, giving a weight of 2 / 5 * 0.45 = 0.18. The steps keep
      // down the number of colours the palette has to hold.
      if (d < 17)
        p.Set(x, y, Band({255, 246, 200}, {255, 214, 140}, d / 17, 3));
      else if (d < 60)
        p.Set(x, y, Mix(base, {255, 210, 150}, std::floor((1 - (d - 17) / 43) * 5) / 5 * 0.45f));
    }
  // A few early stars high up.
  for (int i = 0; i < 40; i++) {
    const int x = (int)(Rand01(900 + i) * p.w), y = (int)(Rand01(1900 + i) * 50);
    p.Set(x, y, Mix({200, 190, 255}, kSkyTop, Rand01(2900 + i) * 0.5f));
  }
  return p;
}

Pic Clouds() {
  Pic p(320, 70);
  for (int y = 0; y < p.h; y++)
    for (int x = 0; x < p.w; x++) {
      // A soft band around a wavy centre line: the value is 1 on the line and about 0.37 nine rows
      // away. The noise position runs from 0 to 4 over the 320 columns, matching the 4 passed
      // beside it.
      const float band = std::exp(-std::pow((y - 22 - 18 * Noise1(x / 80.0f, 4, 7)) / 9.0f, 2));
      // The integer division changes the seed every six rows, which breaks the clouds into flat
      // streaks.
      const float v = band * (0.55f + 0.6f * Ridge((float)x, p.w, 40 + y / 6));
      // With ridge noise from 0 to 1, even the centre line needs noise above about 0.12 to show
      // cloud, and at full noise the cloud ends about 7 rows from the line. The rest stays unset
      // for the layer's mask.
      if (v > 0.62f) {
        const float lit = std::clamp((y - 10) / 50.0f, 0.0f, 1.0f);
        p.Set(x, y, Band({196, 120, 170}, {255, 178, 140}, lit + (v - 0.62f), 4));
      }
    }
  return p;
}

Pic Mountains(int w, int h, uint32_t seed, Rgb top, Rgb base, Rgb cap, float height, float snow) {
  Pic p(w, h);
  for (int x = 0; x < w; x++) {
    const float r = Ridge((float)x, w, seed);
    // For noise r from 0 to 1, the far range (h = 80, height = 0.95) has its crest between row 53
    // and row 4. The 0.35 keeps the valleys from dropping to the bottom edge.
    const int peak = (int)(h - h * height * (0.35f + 0.65f * r));
    for (int y = std::max(0, peak); y < h; y++) {
      const float t = (y - peak) / (float)std::max(1, h - peak);
      // Uses the distance from the crest over the full height, not over the column's own depth, so
      // a given distance below any crest has the same shade. At h = 80 the base colour is reached
      // 50 rows down.
      Rgb c = Band(top, base, (y - peak) / (float)h * 1.6f, 6);
      // Only crests with r above the snow value get a cap, from 3 rows deep up to 9, fading with
      // depth. The snow > 0 test lets 0 mean no snow; without it, the near range would be capped
      // with the black it passes as a filler colour.
      if (snow > 0 && y - peak < 3 + 6 * r && r > snow) c = Mix(cap, c, t * 2);
      // Lit flanks: slopes facing the sun are a touch lighter.
      const float slope = Ridge((float)x + 1, w, seed) - r;
      if (slope < 0 && y - peak < 3) c = Mix(c, {255, 170, 140}, 0.3f);
      p.Set(x, y, c);
    }
  }
  return p;
}

// The far shore: pine silhouettes and a pavilion with a curved roof and lit windows.
Pic Shore() {
  Pic p(640, 44);
  const Rgb dark = {44, 36, 70}, mid = {62, 48, 86};
  for (int x = 0; x < p.w; x++) {
    const int ground = 38 + (int)(3 * Noise1(x / 40.0f, 16, 77));
    for (int y = ground; y < p.h; y++) p.Set(x, y, dark);
  }
  for (int i = 0; i < 38; i++) {
    // Each property of a tree has its own seed base, and the 38 trees stay within the gap of 100
    // between them.
    const int cx = (int)(Rand01(300 + i) * p.w), hgt = 10 + (int)(Rand01(400 + i) * 16);
    for (int y = 0; y < hgt; y++) {
      // The spread is drawn again from the same seed on every row, so it stays constant within one
      // tree and the outline widens evenly from tip to foot.
      const int half = 1 + (int)((y / (float)hgt) * (4 + Rand01(500 + i) * 3));
      // Wrapping carries a tree that crosses one edge over to the other side, so no tree is cut
      // where the tiles meet.
      for (int dx = -half; dx <= half; dx++) p.SetWrap(cx + dx, 40 - hgt + y, y % 4 == 0 ? mid : dark);
    }
  }
  // Pavilion at x 420.
  const int px0 = 400, pw = 46;
  // The pavilion comes after the trees and covers those behind it. Two of every eight columns are
  // dark pillars.
  for (int y = 22; y < 40; y++)
    for (int x = px0 + 6; x < px0 + pw - 6; x++) p.Set(x, y, (x - px0) % 8 < 2 ? dark : mid);
  // Must follow the walls, which it overwrites. Panes take columns 3 to 7 of each group of eight,
  // leaving one wall column between pillar and light.
  for (int y = 26; y < 34; y++)
    for (int x = px0 + 10; x < px0 + pw - 10; x++)
      if ((x - px0) % 8 >= 3) p.Set(x, y, {255, 196, 110});
  // Squaring t makes the eaves flare: the overhang grows from 4 at the top to 12 at the lowest
  // row, slowly at first and then faster.
  for (int y = 12; y < 23; y++) {
    const float t = (y - 12) / 10.0f;
    const int over = (int)(4 + 8 * t * t);
    for (int x = px0 + 14 - over; x < px0 + pw - 14 + over; x++)
      p.Set(x, y, y == 22 ? Rgb{90, 60, 96} : dark);
  }
  for (int y = 6; y < 12; y++)
    for (int x = px0 + 20 - (y - 6); x < px0 + pw - 20 + (y - 6); x++) p.Set(x, y, dark);
  return p;
}

// The lake: the sky's colours mirrored, with shimmer lines that move frame to frame.
Pic Lake(int frame) {
  Pic p(320, 28);
  for (int y = 0; y < p.h; y++) {
    const Rgb c = Band({236, 150, 110}, {70, 52, 100}, y / (float)(p.h - 1), 8);
    for (int x = 0; x < p.w; x++) p.Set(x, y, c);
  }
  for (int i = 0; i < 70; i++) {
    const int y = 1 + (int)(Rand01(600 + i) * (p.h - 2));
    // Lines get shorter toward the bottom and can even come out negative, as 4 + 0 - 6 = -2 near
    // the last rows; the drawing loop therefore uses at least 2.
    const int len = 4 + (int)(Rand01(700 + i) * 14) - y / 4;
    // The step of 1.57 is about a quarter turn per frame, so a line is back in place after four
    // frames and the animation loops without a jump. For i = 0 the shifts are 0, 2, 0 and -2,
    // since the cast cuts 2.99 down to 2.
    const int x = (int)(Rand01(800 + i) * p.w) + (int)(std::sin((frame + i) * 1.57f) * 3);
    // The 70 repeats the sun's column in Sky, so moving the sun means changing both. The bright
    // path widens by one pixel to each side per row.
    const bool sun = std::abs(x - 70) < 22 + y;
    for (int k = 0; k < std::max(2, len); k++)
      p.SetWrap(x + k, y, sun ? Rgb{255, 226, 160} : Mix({255, 190, 150}, {120, 90, 150}, y / 28.0f));
  }
  return p;
}

// Railing: posts every 80 units with rails between; tiles across.
Pic Railing() {
  // The width is a multiple of both the post spacing of 80 and the bar spacing of 12, so neither
  // pattern breaks where the picture repeats.
  Pic p(480, 34);
  const Rgb wood = {110, 56, 40}, woodLit = {156, 86, 56}, woodDark = {62, 30, 26}, stone = {96, 88, 104};
  for (int x = 0; x < p.w; x++) {
    for (int y = 8; y < 12; y++) p.Set(x, y, y == 8 ? woodLit : y == 11 ? woodDark : wood);
    for (int y = 20; y < 23; y++) p.Set(x, y, y == 20 ? woodLit : wood);
    for (int y = 28; y < 34; y++) p.Set(x, y, y == 28 ? Rgb{130, 120, 136} : stone);
    if (x % 12 == 0)
      for (int y = 12; y < 28; y++) p.Set(x, y, woodDark);
  }
  // Posts are drawn last so that they cover the rails and bars. The middle column of each is k +
  // 3, which is why the lantern layer starts at x = 3 and repeats every 80.
  for (int k = 0; k < p.w; k += 80)
    for (int y = 0; y < 30; y++)
      for (int x = k; x < k + 7; x++) p.Set(x, y, x == k ? woodLit : x == k + 6 ? woodDark : wood);
  return p;
}

// A paper lantern on a short hook; frames flicker.
Pic Lantern(int frame) {
  Pic p(14, 22);
  // The axis lies at the middle column, just below the last row, so the whole lantern stands above
  // the point where it is placed: the top of a post at y = 146.
  p.axisX = 7;
  p.axisY = 22;
  // Frames 0, 1 and 2 give a glow of about 0.75, 0.97 and 0.53, which action 60 plays as 0, 1, 2,
  // 1 with uneven times.
  const float glow = 0.75f + 0.25f * std::sin(frame * 2.1f);
  for (int y = 0; y < 4; y++) p.Set(7, y, {40, 30, 30});
  for (int y = 4; y < 19; y++)
    for (int x = 0; x < 14; x++) {
      const float dx = (x - 6.5f) / 6.5f, dy = (y - 11.5f) / 7.5f;
      const float d = dx * dx + dy * dy;
      // Skips what lies outside the ellipse, so the picture's corners stay unset.
      if (d > 1) continue;
      const bool rib = (y - 4) % 4 == 0;
      const Rgb lit = Mix({255, 120, 60}, {255, 236, 170}, (1 - d) * glow);
      p.Set(x, y, rib ? Mix(lit, {150, 40, 30}, 0.6f) : d > 0.75f ? Mix(lit, {170, 40, 30}, 0.5f) : lit);
    }
  for (int x = 4; x < 10; x++) {
    p.Set(x, 4, {60, 36, 30});
    p.Set(x, 19, {60, 36, 30});
  }
  p.Set(7, 20, {220, 160, 60});
  p.Set(7, 21, {220, 160, 60});
  return p;
}

// The stone floor: slabs in rows, each a little different, with mortar lines; tiles in x.
Pic Floor() {
  Pic p(384, 64);
  // The rows add up to 64, the picture's height, and grow toward the viewer to suggest depth.
  const int rowH[] = {5, 7, 9, 11, 14, 18};
  int y0 = 0;
  for (int r = 0; r < 6; r++) {
    // Even rows have slabs of 32 and no shift, odd rows slabs of 48 shifted by 24, so the joints
    // do not line up. The width of 384 is a multiple of both, which tiling depends on.
    const int hgt = rowH[r], slab = 32 + (r % 2) * 16, shift = (r % 2) * slab / 2;
    for (int y = y0; y < y0 + hgt && y < p.h; y++)
      for (int x = 0; x < p.w; x++) {
        // Wrapping before the division gives a slab cut by the picture's edge one number on both
        // sides. In an odd row, x = 0 and x = 383 both land in slab 0 and get the same shade.
        const int sx = ((x + shift) % p.w) / slab;
        const float v = Rand01(1000 + r * 64 + sx);
        Rgb c = Mix({118, 104, 116}, {150, 132, 132}, v);
        const float depth = y / (float)p.h;
        c = Mix(Mix(c, {84, 62, 84}, 0.45f * (1 - depth)), {255, 176, 120}, 0.12f * (1 - depth));
        // The dark joint with a light line under it makes the slab's edge look raised; the column
        // test below does the same for the upright joints.
        if (y == y0)
          c = Mix(c, {60, 44, 58}, 0.8f);
        else if (y == y0 + 1)
          c = Mix(c, {220, 190, 170}, 0.3f);
        if ((x + shift) % slab == 0)
          c = Mix(c, {60, 44, 58}, 0.7f);
        else if ((x + shift) % slab == 1)
          c = Mix(c, {210, 180, 160}, 0.2f);
        // A little grit.
        if (Rand01(5000 + y * 977 + x) < 0.05f) c = Mix(c, {70, 56, 70}, 0.3f);
        p.Set(x, y, Band(c, c, 0, 1));
      }
    y0 += hgt;
  }
  return p;
}

// A garland of small lanterns hanging from the top of the screen, drawn in front.
Pic Garland() {
  Pic p(400, 46);
  for (int x = 0; x < p.w; x++) {
    const float t = (x % 200) / 200.0f;
    // A parabola standing in for a hanging cord: row 4 at the ends of each 200-pixel span and row
    // 30 in the middle. Two spans fill the 400 columns, so the tile joins at a hanging point.
    const int y = (int)(4 + 26 * 4 * t * (1 - t));
    p.Set(x, y, {34, 24, 30});
    p.Set(x, y + 1, {60, 40, 44});
  }
  for (int k = 0; k < 8; k++) {
    const int cx = 25 + k * 50;
    const float t = (cx % 200) / 200.0f;
    // Repeats the cord's formula so that the lantern hangs from it; the two must be changed
    // together. At cx = 75 the cord is at row 28 and the lantern starts at 31, which puts its
    // tassel's end at row 44 of 46.
    const int cy = (int)(4 + 26 * 4 * t * (1 - t)) + 3;
    const Rgb hue = k % 2 ? Rgb{255, 120, 80} : Rgb{255, 200, 90};
    for (int y = 0; y < 12; y++)
      for (int x = -5; x <= 5; x++) {
        const float d = (x / 5.5f) * (x / 5.5f) + ((y - 6) / 6.5f) * ((y - 6) / 6.5f);
        if (d <= 1)
          p.Set(cx + x, cy + y, d > 0.7f ? Mix(hue, {120, 30, 30}, 0.5f) : Mix(hue, {255, 250, 210}, 1 - d));
      }
    p.Set(cx, cy + 12, {200, 150, 60});
    p.Set(cx, cy + 13, {200, 150, 60});
  }
  return p;
}

// A loose flock of birds against the sky.
Pic Birds() {
  Pic p(48, 18);
  // Body centres. A bird reaches 3 pixels to each side and 2 up at the wing tips, so a centre
  // needs that much room from the edges.
  const int at[][2] = {{4, 8}, {14, 3}, {22, 11}, {33, 6}, {42, 13}};
  for (auto &b : at) {
    for (int k = -3; k <= 3; k++)
      p.Set(b[0] + k, b[1] - (std::abs(k) == 2 ? 1 : std::abs(k) == 3 ? 2 : 0), {40, 30, 60});
  }
  return p;
}

// Sprite and action numbers must match the entries in main: action 40 plays the four lake frames,
// action 60 the three lantern frames. The birds' controllers find their layer by id 9. For the
// floor, delta 0.7 times the lower xscale 1.43 is about 1, which makes its front edge keep pace
// with the camera. The lake's tilespacing of 320 equals its picture's width.
const char *kStageDef = R"(; Lantern Terrace: a stone terrace above a lake at dusk.
; Made by scripts/content/make-content.sh: edit the generator, not this file.

[Info]
name = "Lantern Terrace"
displayname = "Lantern Terrace"
author = "Tovak sample game"
versiondate = 12,19,2026
tovakversion = 1.0

[Camera]
; The camera starts centred and may travel 160 units either way.
startx = 0
starty = 0
boundleft = -160
boundright = 160
boundhigh = -40
boundlow = 0
verticalfollow = 0.2
tension = 60
floortension = 0

[PlayerInfo]
p1startx = -70
p1starty = 0
p1facing = 1
p2startx = 70
p2starty = 0
p2facing = -1
leftbound = -1000
rightbound = 1000

[Bound]
; How close a player may come to the screen's edges.
screenleft = 15
screenright = 15

[StageInfo]
; The ground line, measured from the top of the 320x240 stage space.
zoffset = 196
autoturn = 1
resetbg = 1
localcoord = 320,240

[Shadow]
; The colour is taken away from what lies under a shadow; the intensity darkens it.
intensity = 120
color = 8,8,0
yscale = 0.3

[Reflection]
intensity = 0

[Music]
bgmusic = sound/stage.mp3
bgmvolume = 100

[BGdef]
spr = terrace.sff
debugbg = 0

; The sky stays put; the far layers move less than the camera, the floor's
; front edge moves with it.
[BG sky]
type = normal
spriteno = 0,0
start = 0,0
delta = 0,0
tile = 1,0

[BG clouds]
type = normal
spriteno = 1,0
start = 0,8
delta = 0.08,0
velocity = -0.12,0
tile = 1,0
mask = 1

[BG far ridge]
type = normal
spriteno = 2,0
start = 0,56
delta = 0.15,0.1
tile = 1,0
mask = 1

[BG near ridge]
type = normal
spriteno = 2,1
start = 0,88
delta = 0.3,0.2
tile = 1,0
mask = 1

[BG birds]
id = 9
type = normal
spriteno = 9,0
start = -400,40
delta = 0.2,0
mask = 1

[BG lake]
type = anim
actionno = 40
start = 0,134
delta = 0.45,0.4
tile = 1,0
tilespacing = 320,0

[BG shore]
type = normal
spriteno = 3,0
start = 0,96
delta = 0.45,0.4
tile = 1,0
mask = 1

[BG railing]
type = normal
spriteno = 5,0
start = 0,146
delta = 0.7,0.7
tile = 1,0
mask = 1

[BG lanterns]
type = anim
actionno = 60
start = 3,146
delta = 0.7,0.7
tile = 1,0
tilespacing = 80,0

[BG floor]
type = parallax
spriteno = 7,0
start = 0,176
delta = 0.7,1
xscale = 1,1.43
tile = 1,0

[BG garland]
type = normal
spriteno = 8,0
start = 0,-6
delta = 1.15,1
tile = 1,0
mask = 1
layerno = 1
sin.y = 2,150,0

; The birds cross the sky every 40 seconds.
[BGCtrlDef birds]
looptime = 2400
ctrlid = 9

[BGCtrl start]
type = posset
time = 0
x = 0

[BGCtrl fly]
type = velset
time = 0
x = 0.35
y = -0.02

; The lake shimmers; the lanterns flicker.
[Begin Action 40]
4,0, 0,0, 12
4,1, 0,0, 12
4,2, 0,0, 12
4,3, 0,0, 12

[Begin Action 60]
6,0, 0,0, 7
6,1, 0,0, 5
6,2, 0,0, 9
6,1, 0,0, 6
)";

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: make-stage <stages-folder> [preview.png]\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<SpriteEntry> entries;
  entries.push_back({0, 0, Sky()});
  entries.push_back({1, 0, Clouds()});
  // The far range is paler and has snow, while the near one below is darker and passes 0 for none.
  // Different seeds keep their outlines from matching.
  entries.push_back(
      {2, 0, Mountains(640, 80, 11, {104, 88, 150}, {124, 100, 160}, {244, 206, 226}, 0.95f, 0.55f)});
  entries.push_back({2, 1, Mountains(640, 50, 23, {66, 50, 100}, {80, 60, 112}, {0, 0, 0}, 0.9f, 0)});
  entries.push_back({3, 0, Shore()});
  for (int i = 0; i < 4; i++) entries.push_back({4, i, Lake(i)});
  entries.push_back({5, 0, Railing()});
  for (int i = 0; i < 3; i++) entries.push_back({6, i, Lantern(i)});
  entries.push_back({7, 0, Floor()});
  entries.push_back({8, 0, Garland()});
  entries.push_back({9, 0, Birds()});

  bool ok = WriteSprites(dir + "/terrace.sff", entries);
  // Written even if the sprite file failed, since the call comes before the && test; either
  // failure still makes the exit code 1.
  ok = WriteTextFile(dir + "/terrace.def", kStageDef) && ok;
  printf("%zu stage sprites\n", entries.size());
  return ok ? 0 : 1;
}
