// Makes the sample game's screen pack: data/system.def with its sprites
// data/system.sff (title, select, versus, victory and options backgrounds,
// the title's emblem, the select grid's cells and cursors) and the select
// file data/select.def. Dusk colours, like the sample stage.
//
//   make-screen-pack <game-folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "PixelArt.h"

namespace {

using namespace pix;

// A vertical dusk gradient with a few stars, w x h.
Pic Sky(int w, int h, Rgb top, Rgb low, uint32_t seed) {
  // Both callers' sizes are 320 x 240. The height must be above 1, because the gradient divides by
  // h - 1.
  Pic p(w, h);
  for (int y = 0; y < h; y++) {
    // Dividing by h - 1 rather than h makes t run from exactly 0 on the first row to exactly 1 on
    // the last, so both end colours take part.
    Rgb c = Band(top, low, y / (float)(h - 1), 12);
    for (int x = 0; x < w; x++) p.Set(x, y, c);
  }
  for (int i = 0; i < 50; i++) {
    // The offsets 0, 500 and 900 give a star's column, row and tint their own seeds; with 50 stars
    // the three ranges never meet within a picture. The factor 0.45 holds stars to the upper sky,
    // the first 108 rows of 240 for random values from 0 to 1.
    const int x = (int)(Rand01(seed + i) * w), y = (int)(Rand01(seed + 500 + i) * h * 0.45f);
    p.Set(x, y, Mix({220, 210, 255}, top, Rand01(seed + 900 + i) * 0.5f));
  }
  return p;
}

// A mountain ridge along the bottom of a w x h picture, masked above.
Pic Ridge(int w, int h, Rgb dark, Rgb lit, uint32_t seed) {
  Pic p(w, h);
  for (int x = 0; x < w; x++) {
    // The pix:: prefix is needed: this function has the same name and would hide the noise
    // function. For noise from 0 to 1 and a height of 100, the crest lies between about row 15 and
    // row 85, so neither sky nor rock ever fills a whole column.
    const int top = (int)(h * (0.15f + 0.7f * pix::Ridge((float)x, w, seed)));
    // The shade is measured from this column's own crest, so each column starts at the lit colour
    // whatever its height. Pixels above the crest are left unset, and the title's ridge layer
    // turns on mask for them.
    for (int y = top; y < h; y++) p.Set(x, y, Band(lit, dark, (y - top) / (float)std::max(1, h - top), 4));
  }
  return p;
}

// Diagonal stripes that tile, for the select and options screens.
Pic Weave(int w, int h, Rgb a, Rgb b) {
  Pic p(w, h);
  // The stripes repeat every 16 pixels along x and along y, so a size that is a multiple of 16,
  // such as the 64 used here, joins up with its neighbour. At y = 0, x = 0 to 7 take the mixed
  // colour, 8 to 15 take a, and x = 64 would start the mixed colour again. The mix weight stays in
  // floats because 0.3f * y is worked out before the division by h.
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) p.Set(x, y, ((x + y) / 8) % 2 ? a : Mix(a, b, 0.35f + 0.3f * y / h));
  return p;
}

// A hollow cursor frame of thickness t; its corners brighter.
Pic Cursor(int w, int h, int t, Rgb c) {
  Pic p(w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // Leaves the middle unset, so the cell under the cursor shows through. At 27 x 27 with t = 2
      // the hole is 23 x 23.
      if (x >= t && y >= t && x < w - t && y < h - t) continue;
      // The bright corners are 6 pixels long whatever the thickness; the test above has already
      // cut them down to the frame itself.
      const bool corner = (x < 6 || x >= w - 6) && (y < 6 || y >= h - 6);
      p.Set(x, y, corner ? Mix(c, {255, 255, 255}, 0.5f) : c);
    }
  return p;
}

// A small arrow pointing right, w x h, outlined.
Pic Arrow(int w, int h, Rgb c, Rgb outline) {
  Pic p(w, h);
  for (int y = 0; y < h; y++) {
    // Multiplying before the integer division keeps the slope from rounding away. For 5 x 7, the
    // distances 0, 1, 2 and 3 from the middle row give reaches of 4, 3, 2 and 0. The height must
    // be at least 2, or h / 2 would be a zero divisor; an odd height makes the two halves match.
    const int reach = w - 1 - std::abs(y - h / 2) * (w - 1) / (h / 2);
    // Colours the back edge and the tip of each row as outline. Where reach is 0, as in the first
    // and last rows of the 5 x 7 arrow, the single pixel is outline too.
    for (int x = 0; x <= reach; x++) p.Set(x, y, x == reach || x == 0 ? outline : c);
  }
  return p;
}

// 5x7 block letters for the emblem and the random cell.
const char *Glyph(char c) {
  // Each glyph is one string of 35 characters, seven rows of five joined by the compiler, and Word
  // reads it at row * 5 + column. A new letter must keep exactly that length, as the reader does
  // not check it.
  switch (c) {
    case 'T':
      return "11111"
             "00100"
             "00100"
             "00100"
             "00100"
             "00100"
             "00100";
    case 'O':
      return "01110"
             "10001"
             "10001"
             "10001"
             "10001"
             "10001"
             "01110";
    case 'V':
      return "10001"
             "10001"
             "10001"
             "10001"
             "01010"
             "01010"
             "00100";
    case 'A':
      return "01110"
             "10001"
             "10001"
             "11111"
             "10001"
             "10001"
             "10001";
    case 'S':
      return "01111"
             "10000"
             "10000"
             "01110"
             "00001"
             "00001"
             "11110";
    case 'K':
      return "10001"
             "10010"
             "10100"
             "11000"
             "10100"
             "10010"
             "10001";
    case '?':
      return "01110"
             "10001"
             "00001"
             "00110"
             "00100"
             "00000"
             "00100";
    // Characters without a case, lower-case letters among them, come out blank but still take up a
    // full letter's width in Word.
    default:
      return "00000"
             "00000"
             "00000"
             "00000"
             "00000"
             "00000"
             "00000";
  }
}

// Letters of text at scale s with a one-pixel dark outline.
Pic Word(const std::string &text, int s, Rgb top, Rgb bottom, Rgb outline) {
  // A letter cell is 6 * s wide, five columns and one of spacing, and the extra 2 leaves a pixel
  // on each side for the outline. "TOVAK" at scale 6 gives 5 * 36 + 2 = 182 by 44 pixels.
  const int w = (int)text.size() * 6 * s + 2, h = 7 * s + 2;
  Pic p(w, h);
  // Tells whether a picture pixel lies on a lit glyph block. It accepts points outside the
  // picture, since the outline test below also asks about neighbours of edge pixels.
  auto on = [&](int x, int y) {
    x -= 1;
    y -= 1;
    // Negative values must be turned away before dividing: integer division rounds toward zero, so
    // x = -1 would count as column 0 of the first letter. The limit on y keeps the glyph index
    // below 35.
    if (x < 0 || y < 0 || y >= 7 * s) return false;
    // At scale 6, picture column 50 becomes 49 after the shift, which is letter 1 and, from 49 %
    // 36 = 13, glyph column 2. Column 5 is the gap between letters. The letter is checked against
    // the text's length before it is used as an index.
    const int letter = x / (6 * s), cx = (x % (6 * s)) / s, cy = y / s;
    return letter < (int)text.size() && cx < 5 && Glyph(text[letter])[cy * 5 + cx] == '1';
  };
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // Fill wins over outline, so the outline only surrounds the strokes and never thins them.
      // Only the four direct neighbours count, which leaves diagonal corners unset.
      if (on(x, y))
        p.Set(x, y, Band(top, bottom, y / (float)(h - 1), 5));
      else if (on(x - 1, y) || on(x + 1, y) || on(x, y - 1) || on(x, y + 1))
        p.Set(x, y, outline);
    }
  // The axis sits in the middle, so a layer's start names the word's centre: the title's emblem at
  // 0,60 is centred on the screen whatever the text's length. A caller that wants the top left
  // corner must reset the axis.
  p.axisX = w / 2;
  p.axisY = h / 2;
  return p;
}

// The sprite numbers here must agree with the entries main pushes, such as 150 for a cell and 160
// to 171 for the cursors. Sizes are tied as well: cell.size equals the 27 x 27 cell and cursor
// pictures. The second player's side mirrors the first about x = 160, so its team icon offset is
// -56 where the first has 50, to allow for the icon's 6 pixels. Icon spacing of 8 leaves 2 pixels
// between them.
const char *kSystemDef = R"(; The sample game's screen pack.
; Made by scripts/content/make-content.sh: edit the generator, not this file.

[Info]
name = "Tovak dusk"
author = "Tovak sample game"
localcoord = 320,240

[Files]
spr = system.sff
snd = common.snd
fight = fight.def
select = select.def
logo.storyboard = logo.def
intro.storyboard = intro.def
font1 = f-4x6.def
font2 = f-6x9.def
font3 = fight-name.def

[Music]
title.bgm = sound/title.mod
title.bgm.loop = 1
select.bgm =
vs.bgm =
victory.bgm =

[Title Info]
fadein.time = 10
fadeout.time = 10
menu.pos = 159,150
menu.item.font = 3,0,0
menu.item.active.font = 3,1,0
menu.item.spacing = 0,13
menu.itemname.arcade = "Arcade"
menu.itemname.versus = "VS Mode"
menu.itemname.teamarcade = "Team Arcade"
menu.itemname.teamversus = "Team Versus"
menu.itemname.teamcoop = "Team Co-op"
menu.itemname.survival = "Survival"
menu.itemname.survivalcoop = "Survival Co-op"
menu.itemname.training = "Training"
menu.itemname.watch = "Watch"
menu.itemname.options = "Options"
menu.itemname.exit = "Exit"
menu.window.margins.y = 12,8
menu.window.visibleitems = 5
menu.boxcursor.visible = 1
menu.boxcursor.coords = -40,-10,39,2
cursor.move.snd = 100,0
cursor.done.snd = 100,1
cancel.snd = 100,2

[TitleBGdef]
bgclearcolor = 0,0,0

[TitleBG sky]
type = normal
spriteno = 0,0
start = 0,0
delta = 0,0

[TitleBG ridge]
type = normal
spriteno = 0,1
start = 0,140
delta = 0,0
velocity = 0.2,0
tile = 1,0
mask = 1

[TitleBG emblem]
type = normal
spriteno = 0,2
start = 0,60
delta = 0,0
mask = 1

[Select Info]
fadein.time = 10
fadeout.time = 10
rows = 2
columns = 5
wrapping = 0
pos = 90,170
showemptyboxes = 1
moveoveremptyboxes = 0
cell.size = 27,27
cell.spacing = 2
cell.bg.spr = 150,0
cell.random.spr = 151,0
cell.random.switchtime = 4
p1.cursor.startcell = 0,0
p1.cursor.active.spr = 160,0
p1.cursor.done.spr = 161,0
p1.cursor.move.snd = -1,0
p1.cursor.done.snd = -1,0
p1.random.move.snd = -1,0
p2.cursor.startcell = 0,4
p2.cursor.active.spr = 170,0
p2.cursor.done.spr = 171,0
p2.cursor.blink = 1
p2.cursor.move.snd = -1,0
p2.cursor.done.snd = -1,0
p2.random.move.snd = -1,0
random.move.snd.cancel = 0
stage.move.snd = -1,0
stage.done.snd = -1,0
cancel.snd = -1,0
portrait.spr = 9000,0
portrait.offset = 0,0
portrait.scale = 1,1
title.offset = 159,16
title.font = 3,0,0
p1.face.spr = 9000,1
p1.face.offset = 18,20
p1.face.scale = 1,1
p1.face.facing = 1
p2.face.spr = 9000,1
p2.face.offset = 302,20
p2.face.scale = 1,1
p2.face.facing = -1
p1.name.offset = 20,160
p1.name.font = 3,0,1
p1.name.spacing = 0,14
p2.name.offset = 300,160
p2.name.font = 3,0,-1
p2.name.spacing = 0,14
stage.pos = 160,236
stage.active.font = 3,0,0
stage.active2.font = 3,1,0
stage.done.font = 3,0,0
teammenu.move.wrapping = 1
p1.teammenu.pos = 20,30
p1.teammenu.bg.spr = 180,0
p1.teammenu.bg.offset = -6,-12
p1.teammenu.selftitle.font = 3,0,1
p1.teammenu.selftitle.text = "Team Mode"
p1.teammenu.enemytitle.font = 3,0,1
p1.teammenu.enemytitle.text = "Enemy Team"
p1.teammenu.item.offset = 10,20
p1.teammenu.item.cursor.spr = 183,0
p1.teammenu.item.cursor.offset = -8,-7
p1.teammenu.item.spacing = 0,12
p1.teammenu.item.font = 3,0,1
p1.teammenu.item.active.font = 3,1,1
p1.teammenu.item.active2.font = 3,0,1
p1.teammenu.value.icon.spr = 181,0
p1.teammenu.value.icon.offset = 50,-6
p1.teammenu.value.empty.icon.spr = 182,0
p1.teammenu.value.empty.icon.offset = 50,-6
p1.teammenu.value.spacing = 8,0
p2.teammenu.pos = 300,30
p2.teammenu.bg.spr = 180,0
p2.teammenu.bg.facing = -1
p2.teammenu.bg.offset = 6,-12
p2.teammenu.selftitle.font = 3,0,-1
p2.teammenu.selftitle.text = "Team Mode"
p2.teammenu.enemytitle.font = 3,0,-1
p2.teammenu.enemytitle.text = "Enemy Team"
p2.teammenu.item.offset = -10,20
p2.teammenu.item.cursor.spr = 183,0
p2.teammenu.item.cursor.facing = -1
p2.teammenu.item.cursor.offset = 8,-7
p2.teammenu.item.spacing = 0,12
p2.teammenu.item.font = 3,0,-1
p2.teammenu.item.active.font = 3,1,-1
p2.teammenu.item.active2.font = 3,0,-1
p2.teammenu.value.icon.spr = 181,0
p2.teammenu.value.icon.offset = -56,-6
p2.teammenu.value.empty.icon.spr = 182,0
p2.teammenu.value.empty.icon.offset = -56,-6
p2.teammenu.value.spacing = -8,0

[SelectBGdef]
bgclearcolor = 0,0,0

[SelectBG weave]
type = normal
spriteno = 10,0
start = 0,0
delta = 0,0
velocity = 0.5,0.5
tile = 1,1

[VS Screen]
time = 150
fadein.time = 15
fadeout.time = 15
match.text = "Match %i"
match.offset = 159,12
match.font = 3,0,0
p1.pos = 20,40
p1.facing = 1
p1.scale = 1,1
p2.pos = 300,40
p2.facing = -1
p2.scale = 1,1
p1.name.pos = 80,200
p1.name.font = 3,0,0
p1.name.spacing = 0,14
p2.name.pos = 240,200
p2.name.font = 3,0,0
p2.name.spacing = 0,14

[VersusBGdef]
bgclearcolor = 0,0,0

[VersusBG sky]
type = normal
spriteno = 20,0
start = -160,0
delta = 0,0

[VersusBG mark]
type = normal
spriteno = 20,1
start = 0,100
delta = 0,0
mask = 1

[Victory Screen]
enabled = 1
time = 300
fadein.time = 8
fadeout.time = 15
p1.offset = 100,20
p1.spr = 9000,1
p1.facing = 1
p1.scale = 1,1
p1.name.offset = 20,180
p1.name.font = 3,0,1
p1.name.spacing = 0,14
winquote.text = "Well fought."
winquote.offset = 20,200
winquote.font = 2,0,1
winquote.window = 18,190,302,232
winquote.textwrap = w

[VictoryBGdef]
bgclearcolor = 0,0,0

[VictoryBG sky]
type = normal
spriteno = 40,0
start = -160,0
delta = 0,0

[Option Info]
cursor.move.snd = 100,0
cursor.done.snd = 100,1
cancel.snd = 100,2
title.text = "Options"
title.offset = 159,20
title.font = 3,0,0

[OptionBGdef]
bgclearcolor = 0,0,0

[OptionBG weave]
type = normal
spriteno = 30,0
start = 0,0
delta = 0,0
velocity = -0.4,0
tile = 1,1

[Demo Mode]
enabled = 1
select.enabled = 1
vsscreen.enabled = 1
title.waittime = 600
fight.endtime = 1500
fight.playbgm = 0
fight.stopbgm = 1
fight.bars.display = 1
intro.waitcycles = 1
debuginfo = 0

[Continue Screen]
enabled = 1
storyboard =
pos = 159,40
continue.text = "Continue?"
continue.font = 3,0,0
continue.offset = 0,0
yes.text = "Yes"
yes.font = 3,0,0
yes.offset = -40,60
yes.active.text = "Yes"
yes.active.font = 3,1,0
yes.active.offset = -40,60
no.text = "No"
no.font = 3,0,0
no.offset = 40,60
no.active.text = "No"
no.active.font = 3,1,0
no.active.offset = 40,60

[Game Over Screen]
enabled = 0
storyboard =

[Win Screen]
enabled = 1
wintext.text = "Congratulations!"
wintext.offset = 159,70
wintext.font = 3,0,0
wintext.displaytime = -1
wintext.layerno = 2
fadein.time = 32
pose.time = 300
fadeout.time = 64

[Survival Results Screen]
enabled = 1
winstext.text = "Rounds survived: %i"
winstext.offset = 159,70
winstext.font = 3,0,0
winstext.displaytime = -1
winstext.layerno = 2
fadein.time = 32
show.time = 300
fadeout.time = 64
roundstowin = 5

[Default Ending]
enabled = 0
storyboard =

[End Credits]
enabled = 0
storyboard =
)";

// The stage path is the file that the stage generator writes when it is given the game's stages
// folder, so renaming it means changing both programs. The one character and randomselect take two
// of the ten cells set up by rows and columns in system.def.
const char *kSelectDef = R"(; The sample game's select file.
; Made by scripts/content/make-content.sh: edit the generator, not this file.

[Characters]
talvi, stages/terrace.def, music = sound/stage.mp3, order = 1
randomselect

[ExtraStages]
stages/terrace.def

[Options]
arcade.maxmatches = 2,1,0,0,0,0,0,0,0,0
team.maxmatches = 1,1,0,0,0,0,0,0,0,0
)";

}  // namespace

// Exits with 2 when the folder argument is absent, 1 when some file could not be written and 0
// when all three were.
int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: make-screen-pack <game-folder>\n");
    return 2;
  }
  const std::string game = argv[1];
  // These shades are shared by the cells, the team panel and the small icons, so changing one here
  // alters them together.
  const Rgb rim = {16, 12, 22}, dark = {40, 30, 48}, steel = {120, 112, 136};
  std::vector<SpriteEntry> s;
  {
    Pic sky = Sky(320, 240, {26, 22, 64}, {240, 140, 100}, 100);
    sky.axisX = 160;  // backgrounds place x = 0 at the screen's centre
    s.push_back({0, 0, sky});
  }
  {
    // The height of 100 fits the layer's start at y = 140, which puts the last row at the bottom
    // of the 240-line screen. The layer also scrolls and tiles, so the picture is as wide as the
    // screen.
    Pic ridge = Ridge(320, 100, {30, 20, 44}, {92, 60, 100}, 17);
    ridge.axisX = 160;
    s.push_back({0, 1, ridge});
  }
  s.push_back({0, 2, Word("TOVAK", 6, {255, 236, 140}, {232, 120, 40}, {30, 14, 20})});
  {
    Pic weave = Weave(64, 64, {34, 26, 60}, {90, 50, 100});
    s.push_back({10, 0, weave});
  }
  {
    // No axis is set for this sky; its layer starts at x = -160 instead, and the victory sky does
    // the same. Setting an axis here as well would shift the picture twice.
    Pic sky = Sky(320, 240, {48, 20, 40}, {200, 90, 70}, 300);
    s.push_back({20, 0, sky});
  }
  s.push_back({20, 1, Word("VS", 4, {255, 255, 255}, {200, 200, 220}, {40, 10, 20})});
  s.push_back({30, 0, Weave(64, 64, {20, 30, 50}, {50, 80, 110})});
  s.push_back({40, 0, Sky(320, 240, {20, 30, 70}, {250, 200, 120}, 700)});
  s.push_back({150, 0, Frame(27, 27, rim, dark, steel)});
  // At scale 3 the question mark is 20 x 23 pixels, small enough to fit in the 27 x 27 cell.
  s.push_back({151, 0, Word("?", 3, {255, 236, 140}, {232, 150, 40}, rim)});
  // Word has put the axis in the middle, while cell pictures are placed by their top left corner.
  // These two lines act on the last entry, so they must directly follow the push of the question
  // mark.
  s.back().pic.axisX = 0;
  s.back().pic.axisY = 0;
  // Each player has a colour family, warm for the first and blue for the second. The frame grows
  // from 2 to 3 pixels and pales once the choice is made.
  s.push_back({160, 0, Cursor(27, 27, 2, {250, 80, 60})});
  s.push_back({161, 0, Cursor(27, 27, 3, {255, 200, 120})});
  s.push_back({170, 0, Cursor(27, 27, 2, {80, 140, 250})});
  s.push_back({171, 0, Cursor(27, 27, 3, {170, 220, 255})});
  s.push_back({180, 0, Frame(100, 64, rim, {30, 24, 40}, steel)});
  // The filled and the empty icon must stay the same size, because the team menu places both with
  // the same offsets and spacing.
  s.push_back({181, 0, Frame(6, 6, rim, {255, 200, 80}, {255, 255, 200})});
  s.push_back({182, 0, Frame(6, 6, rim, dark, steel)});
  s.push_back({183, 0, Arrow(5, 7, {255, 200, 80}, rim)});

  bool ok = WriteSprites(game + "/data/system.sff", s);
  // The write stands before && ok so that it runs even after an earlier failure; the other way
  // round, one failed file would skip the rest.
  ok = WriteTextFile(game + "/data/system.def", kSystemDef) && ok;
  ok = WriteTextFile(game + "/data/select.def", kSelectDef) && ok;
  return ok ? 0 : 1;
}
