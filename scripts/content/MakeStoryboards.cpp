// Makes the sample game's two storyboards in data/:
//   logo.def, logo.sff    the engine's mark: a lantern medallion whose flame
//                         flickers, the name beneath it, fading in and out
//   intro.def, intro.sff  three scenes: sky lanterns rising over the lake at
//                         night, the terrace at dusk (the stage's own sprites,
//                         seen through a letterbox window) and a title card
// Text is drawn with the game's fonts; every sprite keeps its own palette.
//
//   make-storyboards <data-folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "PixelArt.h"

namespace {

using namespace pix;

// 5 x 7 letters of the engine's name, one row a string.
const char *const kLetters[][7] = {
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},  // T
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},  // O
    {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."},  // V
    {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},  // A
    {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"},  // K
};

// The name in blocky capitals, 5 pixels a cell, lit from the top with a dark rim and a shadow.
Pic Name() {
  // Sizes are in cells: 5 letters of 25 pixels and 4 gaps of 10 make 165, and 8 more leave room
  // for the rim and the shadow, so the picture is 173 x 43. Ink starts at 3,3; the shadow reaches
  // 2 right of it and 3 below, to 169,40 at most, which still fits.
  const int cell = 5, gap = 2, n = 5;
  Pic p(n * (5 * cell) + (n - 1) * gap * cell + 8, 7 * cell + 8);
  // True when a picture pixel falls on a # of the font. With the margin taken off, a letter and
  // its gap span 7 cells or 35 pixels: x = 40 gives letter 1, column 1. Columns 5 and 6 are the
  // gap.
  auto ink = [&](int x, int y) {
    x -= 3;
    y -= 3;
    // Negative x has to be refused before the division, which rounds toward zero: -1 would come
    // out as letter 0, column 0, and the ink would spill to the left.
    if (x < 0 || y < 0 || y >= 7 * cell) return false;
    const int stride = (5 + gap) * cell, letter = x / stride, lx = (x % stride) / cell;
    // letter and lx are checked before the table is read, so the right margin does not index past
    // the last letter.
    return letter < n && lx < 5 && kLetters[letter][y / cell][lx] == '#';
  };
  for (int y = 0; y < p.h; y++)
    for (int x = 0; x < p.w; x++) {
      // The order matters: ink wins over the rim, and the rim over the shadow. A pixel that
      // matches none of them stays index 0, transparent.
      if (ink(x, y)) {
        const float t = (y - 3) / (float)(7 * cell);
        // A pixel with no ink right above it is the top edge of a stroke and gets the pale
        // highlight; the others step through the gradient by height.
        p.Set(x, y, ink(x, y - 1) ? Band({255, 228, 150}, {214, 96, 48}, t, 6) : Rgb{255, 248, 220});
      } else if (ink(x - 1, y) || ink(x + 1, y) || ink(x, y - 1) || ink(x, y + 1)) {
        p.Set(x, y, {58, 20, 24});
      } else if (ink(x - 2, y - 3)) {
        p.Set(x, y, {20, 10, 22});
      }
    }
  p.axisX = p.w / 2;
  p.axisY = p.h / 2;
  return p;
}

// A round medallion: a bronze ring around a dark disc holding a paper lantern.
Pic Medallion() {
  Pic p(96, 96);
  // The middle of 96 pixels lies between 47 and 48, so the disc comes out symmetric.
  const float c = 47.5f;
  for (int y = 0; y < p.h; y++)
    for (int x = 0; x < p.w; x++) {
      const float d = std::hypot(x - c, y - c);
      // 0.5 at the centre and growing toward the upper left, so the ring looks lit from there. It
      // can pass 1, which Band clamps.
      const float lit = ((c - y) + (c - x) * 0.5f) / 96.0f + 0.5f;
      if (d < 36)
        p.Set(x, y, Band({30, 22, 52}, {64, 40, 84}, d / 36, 5));
      else if (d < 40)
        p.Set(x, y, {40, 20, 30});
      else if (d < 46)
        p.Set(x, y, Band({120, 70, 40}, {250, 200, 120}, lit + (d - 40) / 24, 6));
      else if (d < 47.5f)
        p.Set(x, y, {50, 26, 30});
    }
  // Notches round the ring, one every thirty degrees.
  for (int k = 0; k < 12; k++) {
    const float a = k * 3.14159265f / 6;
    // Radii 41 to 45 stay within the bronze band, which runs from 40 to 46, so the dark outlines
    // on both sides are left whole.
    for (int r = 41; r < 46; r++) p.Set((int)(c + r * std::cos(a)), (int)(c + r * std::sin(a)), {80, 40, 30});
  }
  p.axisX = 48;
  p.axisY = 48;
  return p;
}

// The lantern inside the medallion; the frames flicker.
Pic Flame(int frame) {
  Pic p(40, 52);
  // sin keeps glow between 0.4 and 1. Frames 0, 1 and 2 give about 0.84, 0.77 and 0.45, so frame 2
  // is the dimmest.
  const float glow = 0.7f + 0.3f * std::sin(frame * 2.4f + 0.5f);
  for (int y = 0; y < 6; y++) p.Set(20, y, {60, 40, 40});
  for (int y = 6; y < 46; y++)
    for (int x = 0; x < 40; x++) {
      // The body is an ellipse reaching 15 sideways and 20 up and down from 19.5,26. d is the
      // squared distance, 0 in the middle and 1 on the rim, so no root is needed.
      const float dx = (x - 19.5f) / 15.0f, dy = (y - 26.0f) / 20.0f;
      const float d = dx * dx + dy * dy;
      if (d > 1) continue;
      // The core follows glow: near d = 0 frame 0 reaches about 1.01, clamped to 1, while frame 2
      // stops near 0.54.
      const Rgb lit = Mix({230, 80, 40}, {255, 240, 180}, std::clamp((1 - d) * glow * 1.2f, 0.0f, 1.0f));
      // Within the body the ribs fall on rows 14, 22, 30 and 38.
      const bool rib = (y - 6) % 8 == 0;
      p.Set(x, y, rib ? Mix(lit, {140, 36, 28}, 0.55f) : Band(lit, lit, 0, 1));
    }
  // The caps go on after the body so that the lower one covers row 45. Row 6 has no body pixels to
  // cover: dy is -1 there and dx is never 0.
  for (int x = 10; x < 30; x++) {
    p.Set(x, 6, {70, 40, 30});
    p.Set(x, 45, {70, 40, 30});
  }
  for (int y = 46; y < 52; y++) p.Set(20, y, {230, 170, 70});
  // The axis is the ellipse's centre. Layers 0 and 1 of logo.def share the offset 160,96, so the
  // lantern sits in the middle of the medallion.
  p.axisX = 20;
  p.axisY = 26;
  return p;
}

// Night over the lake: a deep gradient, stars, a low moon and its track on the water.
Pic NightSky() {
  Pic p(320, 240);
  for (int y = 0; y < p.h; y++) {
    const float t = y / 239.0f;
    // 170 / 239 is about 0.71, so dividing by it spreads the ten sky bands over the rows above the
    // water, which has its own gradient from row 170.
    const Rgb c = y < 170 ? Band({8, 8, 30}, {52, 34, 86}, t / 0.71f, 10)
                          : Band({20, 18, 46}, {6, 6, 20}, (y - 170) / 70.0f, 6);
    for (int x = 0; x < p.w; x++) p.Set(x, y, c);
  }
  // Position and brightness use seeds 50 to 139, 150 to 239 and 250 to 339, which do not overlap,
  // and the same stars come out on each run. y stays below 150, clear of the far shore.
  for (int i = 0; i < 90; i++) {
    const int x = (int)(Rand01(50 + i) * p.w), y = (int)(Rand01(150 + i) * 150);
    p.Set(x, y, Mix({255, 250, 220}, {70, 60, 120}, Rand01(250 + i) * 0.7f));
  }
  const float mx = 250, my = 70;
  for (int y = 50; y < 90; y++)
    for (int x = 230; x < 270; x++) {
      // The halo blends into what is already drawn, half strength at d = 12 and fading to nothing
      // at 18, so the moon has to come after the sky and the stars.
      const float d = std::hypot(x - mx, y - my);
      if (d < 12)
        p.Set(x, y, Band({255, 250, 226}, {226, 214, 180}, d / 12, 3));
      else if (d < 18)
        p.Set(x, y, Mix(p.At(x, y), {160, 150, 190}, (18 - d) / 12));
    }
  // The far shore, and the moon's broken track on the water.
  for (int x = 0; x < p.w; x++) {
    // The noise moves the top of the shore between rows 164 and 167. 320 / 30 is under 11 cells,
    // so the period of 32 is not reached.
    const int top = 164 + (int)(4 * Noise1(x / 30.0f, 32, 5));
    for (int y = top; y < 171; y++) p.Set(x, y, {14, 12, 32});
  }
  for (int y = 174; y < 236; y += 3)
    for (int k = 0; k < 3; k++) {
      // The track widens toward the viewer: half is 3 at row 174 and 13 at row 234, while the
      // dashes grow from 2 to 7 pixels. Rows are 3 apart, so y * 7 moves by 21 and no two dashes
      // share a seed.
      const int half = 3 + (y - 170) / 6, x = (int)mx - half + (int)(Rand01(y * 7 + k) * half * 2);
      for (int dx = 0; dx < 2 + (y - 170) / 12; dx++) p.Set(x + dx, y, {200, 190, 170});
    }
  // axisY stays 0, which puts the axis in the middle of the top edge.
  p.axisX = 160;
  return p;
}

// A sky lantern: a warm paper cone glowing from the flame at its mouth.
Pic SkyLantern(int frame) {
  Pic p(13, 17);
  // Frames 0, 1 and 2 glow at about 0.75, 0.99 and 0.60.
  const float glow = 0.75f + 0.25f * std::sin(frame * 1.9f);
  for (int y = 0; y < 15; y++) {
    // Integer division widens the cone in steps: half is 3 at the top, 4 from row 5, 5 from row 10
    // and 6 at row 14, which fills the 13 columns.
    const int half = 3 + y * 3 / 14;
    for (int x = 6 - half; x <= 6 + half; x++) {
      // t grows downward, so the paper is brightest at the mouth, next to the flame.
      const float t = y / 14.0f;
      p.Set(x, y, Mix({200, 70, 40}, {255, 226, 150}, std::clamp(t * glow + 0.1f, 0.0f, 1.0f)));
    }
  }
  for (int x = 3; x <= 9; x++) p.Set(x, 15, {120, 50, 30});
  p.Set(6, 16, {255, 250, 200});
  p.axisX = 6;
  p.axisY = 8;
  return p;
}

// The sprite numbers in the actions must match what main pushes: 0,0 the medallion, 1,0 to 1,2 the
// flame and 2,0 the name. The flicker plays frames 0, 1, 2, 1 in a loop of 6 + 4 + 7 + 5 = 22
// ticks.
const char *kLogoDef = R"(; The engine's mark, shown before the title.
; Made by scripts/content/make-content.sh: edit the generator, not this file.

[Info]
localcoord = 320,240

[SceneDef]
spr = logo.sff
font0 = f-6x9.def

; The lantern flickers inside the medallion.
[Begin Action 1]
0,0, 0,0, -1

[Begin Action 2]
1,0, 0,0, 6
1,1, 0,0, 4
1,2, 0,0, 7
1,1, 0,0, 5

[Begin Action 3]
2,0, 0,0, -1

[Scene 1]
clearcolor = 0,0,0
fadein.time = 40
fadeout.time = 40
layer0.anim = 1
layer0.offset = 160,96
layer1.anim = 2
layer1.offset = 160,96
layer2.anim = 3
layer2.offset = 160,172
layer2.starttime = 20
layer3.text = "a fighting-game engine"
layer3.font = 0,0,0,230,200,150
layer3.offset = 160,206
layer3.starttime = 50
layer3.textdelay = 2
end.time = 220
)";

// The raw string lands in the file as it stands, the ; lines included. Starting times follow the
// typing speed: the first night line has 48 characters at 3 ticks each, so it ends at 60 + 144 =
// 204, just before the second starts at 210. Groups 4 and 6 are not in intro.sff but come from the
// stage's file, so renumbering sprites there breaks actions 40 and 60 here.
const char *kIntroDef = R"(; The sample game's opening, played after the logo.
; Made by scripts/content/make-content.sh: edit the generator, not this file.

[Info]
localcoord = 320,240

[SceneDef]
spr = intro.sff
font0 = fight-name.def
font1 = f-6x9.def

; Sky lanterns flicker as they rise.
[Begin Action 10]
1,0, 0,0, 6
1,1, 0,0, 5
1,2, 0,0, 7

; The stage's lake and lanterns, for the terrace scene.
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

; Night: the lanterns are let go over the lake.
[Scene 1]
clearcolor = 0,0,0
fadein.time = 60
fadeout.time = 30
bg.name = night
layer0.text = "Each autumn the lanterns of the lake are let go,"
layer0.font = 1,0,0,230,220,255
layer0.offset = 160,200
layer0.starttime = 60
layer0.textdelay = 3
layer1.text = "and fighters gather where their light falls."
layer1.font = 1,0,0,230,220,255
layer1.offset = 160,214
layer1.starttime = 210
layer1.textdelay = 3
end.time = 420

; Dusk on the terrace, through a letterbox.
[Scene 2]
clearcolor = 0,0,0
window = 0,30,319,209
fadein.time = 30
fadeout.time = 30
bg.name = terrace
layer0.text = "Lantern Terrace"
layer0.font = 0,0,0
layer0.offset = 160,52
layer0.starttime = 20
layer1.text = "Two wanderers. One light."
layer1.font = 1,0,0,255,230,190
layer1.offset = 160,200
layer1.starttime = 80
layer1.textdelay = 4
end.time = 300

; The title card.
[Scene 3]
window = -1,0,0,0
fadein.time = 40
fadeout.time = 50
layer0.anim = 10
layer0.offset = 160,96
layer1.text = "The lanterns are lit."
layer1.font = 0,0,0
layer1.offset = 160,140
layer1.textdelay = 4
layer2.text = "Who will keep their light?"
layer2.font = 1,0,0,200,190,230
layer2.offset = 160,170
layer2.starttime = 110
end.time = 240

[nightdef]

[night sky]
type = normal
spriteno = 0,0
start = 0,0

[night lantern a]
type = anim
actionno = 10
start = -110,230
velocity = 0,-0.35

[night lantern b]
type = anim
actionno = 10
start = -40,260
velocity = 0.05,-0.3

[night lantern c]
type = anim
actionno = 10
start = 30,245
velocity = -0.04,-0.42

[night lantern d]
type = anim
actionno = 10
start = 95,290
velocity = 0.03,-0.33

[night lantern e]
type = anim
actionno = 10
start = 135,320
velocity = -0.02,-0.38

; The terrace scene borrows the stage's sprites.
[terracedef]
spr = ../stages/terrace.sff

[terrace sky]
type = normal
spriteno = 0,0
start = 0,0
tile = 1,0

[terrace far ridge]
type = normal
spriteno = 2,0
start = 0,56
tile = 1,0
mask = 1

[terrace near ridge]
type = normal
spriteno = 2,1
start = 0,88
tile = 1,0
mask = 1

[terrace lake]
type = anim
actionno = 40
start = 0,134
tile = 1,0
tilespacing = 320,0

[terrace shore]
type = normal
spriteno = 3,0
start = 0,96
tile = 1,0
mask = 1

[terrace railing]
type = normal
spriteno = 5,0
start = 0,146
velocity = -0.2,0
tile = 1,0
mask = 1

[terrace lanterns]
type = anim
actionno = 60
start = 3,146
velocity = -0.2,0
tile = 1,0
tilespacing = 80,0

[terrace floor]
type = normal
spriteno = 7,0
start = 0,176
velocity = -0.2,0
tile = 1,0
)";

}  // namespace

// Exits with 0 on success, 1 when a file could not be written and 2 when the folder argument is
// missing.
int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: make-storyboards <data-folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<SpriteEntry> logo;
  logo.push_back({0, 0, Medallion()});
  for (int i = 0; i < 3; i++) logo.push_back({1, i, Flame(i)});
  logo.push_back({2, 0, Name()});
  std::vector<SpriteEntry> intro;
  intro.push_back({0, 0, NightSky()});
  // i is both the sprite number and the frame that sets the glow; a further frame also needs its
  // line in action 10.
  for (int i = 0; i < 3; i++) intro.push_back({1, i, SkyLantern(i)});

  bool ok = WriteSprites(dir + "/logo.sff", logo);
  // ok stands last so that the remaining files are still written after one fails; put first, it
  // would skip them.
  ok = WriteTextFile(dir + "/logo.def", kLogoDef) && ok;
  ok = WriteSprites(dir + "/intro.sff", intro) && ok;
  ok = WriteTextFile(dir + "/intro.def", kIntroDef) && ok;
  printf("%zu logo and %zu intro sprites\n", logo.size(), intro.size());
  return ok ? 0 : 1;
}
