// Makes the sample fighter's art: the sprite file (version 1, one PCX image
// per sprite), the animation file with collision boxes taken from the figure's
// joints, and six palette files that recolour the gi, sash, hair and energy.
//
//   scripts/content/make-content.sh        (builds and runs this)
//   make-fighter <folder> [contact-sheet.png]
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FigureArt.h"
#include "Preview.h"
#include "support/PcxWriter.h"
#include "support/SffWriter.h"

using namespace art;

namespace {

// ---- palettes ----------------------------------------------------------------

using Rgb = std::array<uint8_t, 3>;
using Ramp4 = std::array<Rgb, 4>;

// One colour scheme for MakePalette. Ramp entries run from the lightest shade at index 0 to the
// darkest at index 3, and the two energy colours are the ends that SetGlow blends between.
struct Scheme {
  Ramp4 gi, sash, hair;
  Rgb energyCore, energyRim;
};

// The first is the fighter's own look; the rest recolour the gi, sash, hair and energy.
const Scheme kSchemes[] = {
    {{{{82, 176, 186}, {46, 128, 146}, {28, 86, 108}, {18, 56, 76}}},
     {{{240, 96, 72}, {200, 56, 46}, {142, 34, 34}, {96, 20, 26}}},
     {{{104, 80, 66}, {70, 52, 44}, {44, 32, 28}, {28, 20, 18}}},
     {236, 250, 255},
     {40, 120, 230}},
    {{{{214, 70, 70}, {168, 40, 48}, {116, 24, 36}, {76, 14, 26}}},
     {{{250, 212, 92}, {222, 170, 48}, {162, 116, 30}, {108, 74, 20}}},
     {{{58, 56, 66}, {38, 36, 44}, {24, 22, 30}, {14, 12, 18}}},
     {255, 246, 214},
     {236, 110, 30}},
    {{{{92, 96, 110}, {62, 66, 80}, {40, 42, 54}, {24, 26, 36}}},
     {{{110, 226, 236}, {52, 178, 200}, {30, 122, 146}, {18, 80, 100}}},
     {{{238, 238, 244}, {198, 200, 214}, {150, 152, 170}, {104, 106, 124}}},
     {250, 232, 255},
     {150, 70, 220}},
    {{{{246, 244, 236}, {212, 208, 196}, {164, 160, 150}, {116, 112, 104}}},
     {{{70, 70, 78}, {44, 44, 52}, {28, 28, 34}, {16, 16, 20}}},
     {{{184, 96, 52}, {146, 66, 36}, {102, 44, 24}, {66, 28, 16}}},
     {236, 255, 224},
     {50, 190, 80}},
    {{{{138, 150, 84}, {104, 114, 58}, {72, 80, 38}, {46, 52, 24}}},
     {{{178, 108, 214}, {138, 70, 176}, {96, 44, 128}, {62, 26, 86}}},
     {{{250, 224, 140}, {222, 186, 96}, {170, 136, 64}, {118, 92, 42}}},
     {255, 255, 220},
     {230, 200, 40}},
    {{{{150, 96, 200}, {112, 64, 160}, {78, 42, 116}, {50, 26, 80}}},
     {{{170, 236, 90}, {124, 196, 56}, {84, 142, 36}, {54, 96, 22}}},
     {{{178, 204, 232}, {136, 164, 200}, {96, 120, 156}, {64, 82, 112}}},
     {255, 236, 250},
     {230, 80, 170}},
};

// Fills the four palette entries from at to at + 3, three bytes each, so at must be 252 or lower
// to stay inside the 768-byte palette.
void SetRamp(uint8_t *pal, int at, const Ramp4 &r) {
  for (int i = 0; i < 4; i++) memcpy(pal + 3 * (at + i), r[(size_t)i].data(), 3);
}

// Eight shades from core to rim.
void SetGlow(uint8_t *pal, int at, Rgb core, Rgb rim) {
  // The step i / 7 makes shade 0 exactly the core and shade 7 exactly the rim. The product is
  // taken before the division to keep precision, and the arithmetic is in int, so a falling
  // channel works: red from 236 to 40 gives 236 + (-196 * 3) / 7 = 152 at i = 3.
  for (int i = 0; i < 8; i++)
    for (int k = 0; k < 3; k++)
      pal[3 * (at + i) + k] = (uint8_t)(core[(size_t)k] + (rim[(size_t)k] - core[(size_t)k]) * i / 7);
}

// Builds the 256-colour table that the sprites' pixels index into. Schemes change only the gi,
// sash, hair, energy and wisp entries, so the same sprite pixels serve all six looks. Entries that
// no ramp covers stay black because the array starts zeroed.
std::array<uint8_t, 768> MakePalette(const Scheme &s) {
  std::array<uint8_t, 768> pal{};
  const Rgb fixed[] = {{0, 0, 0}, {24, 18, 26}, {240, 240, 236}, {40, 22, 26}};
  // Entries 0 to 3 are the same in each scheme and are set apart from the ramps, whose positions
  // come from the RAMP constants shared with the drawing code.
  for (int i = 0; i < 4; i++) memcpy(&pal[(size_t)3 * i], fixed[i].data(), 3);
  SetRamp(pal.data(), RAMP_SKIN, {{{252, 216, 176}, {226, 178, 136}, {180, 128, 94}, {130, 88, 64}}});
  SetRamp(pal.data(), RAMP_GI, s.gi);
  SetRamp(pal.data(), RAMP_SASH, s.sash);
  SetRamp(pal.data(), RAMP_HAIR, s.hair);
  SetRamp(pal.data(), RAMP_WRAP, {{{246, 242, 228}, {210, 204, 188}, {160, 154, 140}, {112, 108, 98}}});
  SetRamp(pal.data(), RAMP_SHOE, {{{150, 104, 64}, {116, 78, 48}, {82, 54, 34}, {56, 36, 24}}});
  SetGlow(pal.data(), RAMP_ENERGY, s.energyCore, s.energyRim);
  // The wisp glow ends in the sash's second shade, so the kite spirit takes its colour from the
  // scheme without a field of its own.
  SetGlow(pal.data(), RAMP_WISP, {255, 255, 240}, s.sash[1]);
  return pal;
}

// ---- poses -------------------------------------------------------------------

Pose Stand() { return Pose{}; }

// Starts from the default Pose and overrides what differs. The result is also a blend end for
// other poses, such as the halfway frame (10, 0), so a change here moves those too.
Pose Crouch() {
  Pose p;
  p.torso = 20;
  p.head = -6;
  p.nearLeg = {78, 128, 0};
  p.farLeg = {42, 120, 0};
  p.nearArm = {50, 90};
  p.farArm = {30, 105};
  return p;
}

// Base for jumps, air guards, air attacks and air hits. It clears grounded, so the y given here
// places the figure; callers then override single limbs and inherit the rest.
Pose Air(float y) {
  Pose p;
  p.grounded = false;
  p.y = y;
  p.torso = 10;
  p.nearLeg = {72, 120, 40};
  p.farLeg = {40, 105, 45};
  p.nearArm = {55, 85};
  p.farArm = {35, 95};
  p.sash = 10;
  return p;
}

// Base for the knocked-down sprites. The torso at -92 lays the figure on its back, and grounded is
// cleared so that x and y are taken from the pose.
Pose Lying() {
  Pose p;
  p.grounded = false;
  p.y = 7;
  p.x = 12;
  p.torso = -92;
  p.head = -4;
  p.nearLeg = {88, 6, 30};
  p.farLeg = {84, 14, 40};
  p.nearArm = {-20, 10};
  p.farArm = {10, 20};
  p.face = 1;
  p.sash = 60;
  return p;
}

// Negative lean bends the figure back and positive lean folds it forward. Head and arms follow in
// part: Hurt(-10) gives a head of -7 and first arm values of -25 and -40, while the legs stay
// fixed.
Pose Hurt(float lean) {
  Pose p;
  p.torso = lean;
  p.head = lean * 0.7f;
  p.nearArm = {-20 + lean * 0.5f, 40};
  p.farArm = {-35 + lean * 0.5f, 50};
  p.nearLeg = {18, 24, 0};
  p.farLeg = {-26, 12, 0};
  p.face = 1;
  p.sash = -40;
  return p;
}

// Works on a copy, keeping the base's legs and position. The torso is shifted relative to the base
// but the head is set outright: guarding from Crouch turns a torso of 20 into 16 and gives a head
// of -6.
Pose Guard(Pose base) {
  base.nearArm = {118, 128};
  base.farArm = {96, 132};
  base.torso -= 4;
  base.head = -6;
  return base;
}

// ---- sprites and actions -----------------------------------------------------

enum Hit {
  // Default for an Elem: HitBoxes returns no boxes, so the element gets no Clsn1 lines.
  HIT_NONE,
  HIT_NEAR_HAND,
  HIT_FAR_HAND,
  HIT_NEAR_FOOT,
  HIT_FAR_FOOT,
  HIT_BOTH_HANDS,
  HIT_GRAB,
  // Uses the sprite's own body boxes as the attack, which suits projectiles and the kite spirit
  // because they have no joints to measure.
  HIT_BODY
};

// One drawn sprite together with the data that AnimText needs later to place boxes. The joints are
// kept because the attacking limb is chosen per element, not per sprite.
struct SpriteArt {
  Image image;
  std::vector<Box> body;  // Clsn2
  // Meaningful only when hasSkeleton is true; sprites made through Custom leave it at its default.
  Skeleton skel;
  bool hasSkeleton = false;
};

// One animation element, referring to a sprite by group and number. The reference is looked up
// when the text is written, so an element may name a sprite that is drawn later or by another
// builder function.
struct Elem {
  int group, number, time;
  Hit hit = HIT_NONE;
  // Appended straight after the tick count, so it must bring its own leading comma: ", ,A" turns
  // "6000, 0, 0, 0, 3" into "6000, 0, 0, 0, 3, ,A".
  std::string flags;  // flip and blend fields as written
  // Leaves out the Clsn2 lines for this element alone; the sprite keeps its boxes for other
  // elements.
  bool noBody = false;
};

struct Action {
  int number;
  std::string comment;
  std::vector<Elem> elems;
  // Index of the element that gets a Loopstart line before it. The default of -1 matches no index,
  // so no such line is written.
  int loopStart = -1;
};

// Collects everything before any file is written. The Build functions add sprites and actions,
// then main walks order to make the sprite file, while AnimText walks actions and looks their
// sprites up for boxes. Sprites and actions are numbered separately, and one sprite may appear in
// many actions.
class Builder {
 public:
  std::map<std::pair<int, int>, SpriteArt> sprites;
  // Holds each key once, in the order first added. The map sorts by key, so it cannot supply this
  // order, and the first entry here is the sprite that carries the shared palette.
  std::vector<std::pair<int, int>> order;  // sprite file order
  std::vector<Action> actions;

  // Draws the pose on a canvas with room on both sides of the axis, then crops it. The body boxes
  // come from the joints that DrawFigure returns, not from the drawn pixels.
  void Figure(int g, int n, const Pose &p) {
    Canvas c(200, 200, 100, 170);
    SpriteArt a;
    a.skel = DrawFigure(c, p);
    a.hasSkeleton = true;
    a.image = Crop(c);
    a.body = BodyBoxes(a.skel);
    Add(g, n, a);
  }
  // For art that is not the figure. The callback runs before this returns, so it may capture the
  // caller's locals by reference. No skeleton is recorded, so limb hits give no boxes here and
  // only HIT_BODY can produce a Clsn1.
  void Custom(int g, int n, int w, int h, int ax, int ay, const std::function<void(Canvas &)> &draw,
              std::vector<Box> body = {}) {
    Canvas c(w, h, ax, ay);
    draw(c);
    SpriteArt a;
    a.image = Crop(c);
    a.body = std::move(body);
    Add(g, n, a);
  }
  // Adds an action with no elements; callers fill in elems through the returned reference. Actions
  // appear in the animation file in the order of these calls.
  Action &Act(int number, const char *comment) {
    actions.push_back(Action{number, comment, {}});
    return actions.back();
  }

 private:
  void Add(int g, int n, const SpriteArt &a) {
    const auto key = std::make_pair(g, n);
    // This test must come before the assignment below, because sprites[key] creates the entry and
    // the key would then look known. Adding a key again replaces the art but keeps its first place
    // in the file.
    if (!sprites.count(key)) order.push_back(key);
    sprites[key] = a;
  }
};

// Standing, crouching, moving and jumping.
void BuildMovement(Builder &b) {
  Action &stand = b.Act(0, "Standing");
  for (int i = 0; i < 4; i++) {
    Pose p = Stand();
    // Four quarter steps give s = 0, 1, 0, -1, a breathing cycle that returns to its start. The
    // near leg's b gains 3, 6, 3, 0 and the far leg's 2, 4, 2, 0, so neither drops below its
    // standing value.
    const float s = std::sin(i * 3.14159f / 2);
    p.nearLeg.b += 3 + 3 * s;
    p.farLeg.b += 2 + 2 * s;
    p.nearArm.a += 3 * s;
    p.farArm.a -= 2 * s;
    p.sash = -20 - 4 * s;
    b.Figure(0, i, p);
    stand.elems.push_back(Elem{0, i, 10});
  }

  Pose turn = Stand();
  turn.torso = 0;
  turn.nearArm = {15, 40};
  turn.farArm = {10, 45};
  turn.nearLeg = {8, 10, 0};
  turn.farLeg = {-8, 10, 0};
  b.Figure(5, 0, turn);
  // Turning ends on the first standing sprite, so the change into the standing action shows no
  // jump.
  b.Act(5, "Turning while standing").elems = {{5, 0, 3}, {0, 0, 3}};
  Pose cturn = Crouch();
  cturn.torso = 8;
  cturn.nearArm = {15, 60};
  b.Figure(6, 0, cturn);
  b.Act(6, "Turning while crouching").elems = {{6, 0, 3}, {11, 0, 3}};

  // The halfway frame serves crouching down, standing up and the landing action, so it should suit
  // movement in both directions.
  b.Figure(10, 0, Lerp(Stand(), Crouch(), 0.5f));
  b.Figure(11, 0, Crouch());
  b.Act(10, "Standing to crouching").elems = {{10, 0, 3}, {11, 0, 1}};
  // A time of -1 holds this frame until something outside the animation changes the action.
  b.Act(11, "Crouching").elems = {{11, 0, -1}};
  b.Act(12, "Crouching to standing").elems = {{10, 0, 3}};

  Action &fwd = b.Act(20, "Walking forwards");
  Action &back = b.Act(21, "Walking backwards");
  for (int i = 0; i < 6; i++) {
    // Six phases 60 degrees apart make one stride, and the step after the last would be phase 0
    // again, so the cycle closes without a repeated frame.
    const float ph = i * 3.14159f * 2 / 6, s = std::sin(ph), c = std::cos(ph);
    Pose p = Stand();
    // The legs swing in opposite directions, and the clamped cosine bends one leg at a time as it
    // passes: at i = 0 the second values are 18 near and 36 far, and at i = 3 they are 36 and 18.
    p.nearLeg = {8 + 24 * s, 18 + 18 * std::max(0.0f, -c), 0};
    p.farLeg = {8 - 24 * s, 18 + 18 * std::max(0.0f, c), 0};
    // Each arm swings against the leg on its own side, hence the opposite sign of s.
    p.nearArm.a = 40 - 8 * s;
    p.farArm.a = 20 + 8 * s;
    p.lift = 1.5f * std::fabs(c);
    p.sash = -25 - 6 * s;
    b.Figure(20, i, p);
    fwd.elems.push_back(Elem{20, i, 6});
  }
  // Walking backwards plays the same six sprites in reverse, so no extra art is needed.
  for (int i = 5; i >= 0; i--) back.elems.push_back(Elem{20, i, 6});

  b.Figure(40, 0, Lerp(Stand(), Crouch(), 0.45f));
  b.Act(40, "Jump start").elems = {{40, 0, 3}};
  // The three y values, 28, 34 and 24, set the arc within the sprites themselves. The apex pose is
  // also the starting point for the forward and backward jumps below.
  Pose up = Air(28), apex = Air(34), down = Air(24);
  up.nearLeg = {40, 70, 30};
  up.farLeg = {20, 60, 40};
  up.nearArm = {100, 40};
  down.nearLeg = {50, 40, 30};
  down.farLeg = {20, 40, 40};
  b.Figure(41, 0, up);
  b.Figure(41, 1, apex);
  b.Figure(41, 2, down);
  b.Act(41, "Jumping straight up").elems = {{41, 0, 8}, {41, 1, 12}, {41, 2, -1}};
  Pose f0 = apex, f1 = apex, f2 = apex;
  f0.torso = 30;
  f1.torso = 55;
  f1.nearLeg = {95, 140, 40};
  f2.torso = 20;
  f2.nearLeg = {60, 60, 30};
  b.Figure(42, 0, f0);
  b.Figure(42, 1, f1);
  b.Figure(42, 2, f2);
  b.Act(42, "Jumping forwards").elems = {{41, 0, 5}, {42, 0, 5}, {42, 1, 10}, {42, 2, -1}};
  Pose k0 = apex, k1 = apex;
  k0.torso = -12;
  k0.farLeg = {10, 40, 40};
  k1.torso = -20;
  k1.nearArm = {120, 20};
  b.Figure(43, 0, k0);
  b.Figure(43, 1, k1);
  b.Act(43, "Jumping backwards").elems = {{41, 0, 5}, {43, 0, 10}, {43, 1, -1}};
  // Built entirely from sprites of the two jumps above, so changing those changes the air jump as
  // well.
  b.Act(44, "Air jump").elems = {{42, 0, 4}, {42, 1, 6}, {41, 1, 8}, {41, 2, -1}};
  b.Figure(47, 0, Lerp(Stand(), Crouch(), 0.6f));
  b.Act(47, "Landing").elems = {{47, 0, 2}, {10, 0, 2}, {0, 0, 2}};  // finite: state 52 stands up at its end

  Action &run = b.Act(100, "Running forwards");
  for (int i = 0; i < 6; i++) {
    const float ph = i * 3.14159f * 2 / 6, s = std::sin(ph), c = std::cos(ph);
    Pose p = Stand();
    p.torso = 24;
    p.head = -14;
    p.nearLeg = {20 + 40 * s, 30 + 50 * std::max(0.0f, -c), 0};
    p.farLeg = {20 - 40 * s, 30 + 50 * std::max(0.0f, c), 0};
    p.nearArm = {40 - 40 * s, 90};
    p.farArm = {40 + 40 * s, 90};
    // Unlike the walk, which lifts by the cosine as the legs pass, the run lifts by the sine, so
    // the body is highest with the legs apart and has no lift at i = 0.
    p.lift = 3 * std::fabs(s);
    p.sash = -5;
    b.Figure(100, i, p);
    run.elems.push_back(Elem{100, i, 4});
  }
  Pose hop = Air(10);
  hop.torso = -16;
  hop.nearLeg = {30, 40, 20};
  hop.farLeg = {-10, 50, 30};
  hop.nearArm = {60, 70};
  hop.sash = 20;
  b.Figure(105, 0, hop);
  b.Figure(105, 1, Lerp(hop, Crouch(), 0.3f));
  b.Act(105, "Hopping backwards").elems = {{105, 0, 10}, {105, 1, -1}};
}

void BuildGuards(Builder &b) {
  b.Figure(120, 0, Guard(Stand()));
  b.Figure(121, 0, Guard(Crouch()));
  b.Figure(122, 0, Guard(Air(30)));
  const char *names[] = {"standing", "crouching", "in the air"};
  // k is the stance, 0 standing, 1 crouching, 2 in the air, and is added to each base number.
  // Guard start and guarding share the sprite in group 120 + k, while the guard hit draws its own.
  for (int k = 0; k < 3; k++) {
    std::string s = std::string("Guard start, ") + names[k];
    b.Act(120 + k, s.c_str()).elems = {{120 + k, 0, 2}};
    s = std::string("Guarding, ") + names[k];
    b.Act(130 + k, s.c_str()).elems = {{120 + k, 0, -1}};
    s = std::string("Guard end, ") + names[k];
    // Guard end shows the plain stance being returned to: (0, 0) standing, (11, 0) crouching, or
    // (41, 1), the jump's apex, in the air.
    b.Act(140 + k, s.c_str()).elems = {{k == 1 ? 11 : k == 2 ? 41 : 0, k == 2 ? 1 : 0, 2}};
    Pose shove = k == 0 ? Guard(Stand()) : k == 1 ? Guard(Crouch()) : Guard(Air(30));
    // Pushes the torso back a further 8 on top of the guard's own shift, so the crouching guard
    // goes from 16 to 8.
    shove.torso -= 8;
    shove.face = 1;
    b.Figure(150 + k, 0, shove);
    s = std::string("Guard hit, ") + names[k];
    b.Act(150 + k, s.c_str()).elems = {{150 + k, 0, -1}};
  }
}

// Sprite groups and action numbers overlap here but do not always match: action 5040 shows sprite
// (5030, 20), and action 5100 shows group 5040. Check the element lists, not the numbers, before
// changing a sprite.
void BuildGetHits(Builder &b) {
  // Standing high (5000..5002) and low (5010..5012) hits, light to hard: 0 hit, 10 reel, 20 recover.
  for (int k = 0; k < 3; k++) {
    // Harder hits lean further back: the first frame uses -10, -16, -22 and the reel uses -16,
    // -24, -32. The recovery frame is the same lean for each strength.
    b.Figure(5000 + k, 0, Hurt(-10 - 6.0f * k));
    b.Figure(5000 + k, 10, Hurt(-16 - 8.0f * k));
    b.Figure(5000 + k, 20, Hurt(-5));
    // Low hits lean forward instead: 22, 27, 32 on impact and 30, 36, 42 in the reel. The head and
    // near arm that Hurt derived from the lean are then replaced by fixed values.
    Pose low0 = Hurt(22 + 5.0f * k), low1 = Hurt(30 + 6.0f * k);
    low0.head = 12;
    low1.head = 18;
    low0.nearArm = low1.nearArm = {10, 60};
    b.Figure(5010 + k, 0, low0);
    b.Figure(5010 + k, 10, low1);
    b.Figure(5010 + k, 20, Lerp(low0, Stand(), 0.5f));
  }
  for (int n = 0; n <= 20; n += 10) {
    Pose p = Crouch();
    // Gives a torso of -6 at n = 0, -12 at n = 10 and 10 at n = 20, so the figure rocks back
    // further and then comes most of the way home.
    p.torso = n == 20 ? 10 : -6 - 0.6f * n;
    p.head = -14;
    p.face = 1;
    p.nearArm = {-10, 40};
    b.Figure(5020, n, p);
  }
  const char *power[] = {"light", "medium", "hard"};
  for (int k = 0; k < 3; k++) {
    std::string s = std::string("Standing high hit, ") + power[k];
    // The impact frame lasts 2, 3 or 4 ticks by strength, then the reel is held. The recovery is a
    // separate action, lasting 4, 5 or 6 ticks.
    b.Act(5000 + k, s.c_str()).elems = {{5000 + k, 0, 2 + k}, {5000 + k, 10, -1}};
    s = std::string("Recovering from a high hit, ") + power[k];
    b.Act(5005 + k, s.c_str()).elems = {{5000 + k, 20, 4 + k}};
    s = std::string("Standing low hit, ") + power[k];
    b.Act(5010 + k, s.c_str()).elems = {{5010 + k, 0, 2 + k}, {5010 + k, 10, -1}};
    s = std::string("Recovering from a low hit, ") + power[k];
    b.Act(5015 + k, s.c_str()).elems = {{5010 + k, 20, 4 + k}};
    s = std::string("Crouching hit, ") + power[k];
    // The three crouching strengths share the sprites of group 5020 and differ only in timing.
    b.Act(5020 + k, s.c_str()).elems = {{5020, 0, 2 + k}, {5020, 10, -1}};
    s = std::string("Recovering from a crouching hit, ") + power[k];
    b.Act(5025 + k, s.c_str()).elems = {{5020, 20, 4 + k}};
  }

  // In the air: 0 hit, 10 thrown back, 20 flying, 30 turning over, 40 falling, 50 coming down.
  const float air[] = {-40, -62, -80, -98, -116, -84};
  for (int k = 0; k < 3; k++)
    for (int i = 0; i < 6; i++) {
      Pose p = Air(30);
      // The torso passes -90 as the body turns over and comes back to -84 on the last frame. Each
      // step of k tilts it 6 less: at k = 2, i = 4 it is -116 + 12 = -104.
      p.torso = air[i] + 6.0f * k;
      p.head = -20;
      p.nearLeg = {40 - 8.0f * i, 40, 40};
      p.farLeg = {10 - 6.0f * i, 55, 40};
      p.nearArm = {-30 - 10.0f * i, 30};
      p.farArm = {-60 - 8.0f * i, 40};
      p.face = 1;
      p.sash = 40;
      b.Figure(5030 + k, 10 * i, p);
    }
  b.Act(5030, "Hit in the air").elems = {{5030, 0, 3}, {5030, 10, -1}};
  b.Act(5035, "Air hit, tumbling").elems = {{5030, 10, 4}, {5030, 20, 4}};
  b.Act(5040, "Recovering in the air").elems = {{5030, 20, -1}};
  b.Act(5050, "Falling").elems = {{5030, 20, 6}, {5030, 30, 6}, {5030, 40, 6}, {5030, 50, -1}};

  // Hitting the ground (5040..5042): 0 impact, 10 bounce, 20 settle.
  for (int k = 0; k < 3; k++) {
    Pose p = Lying();
    // The same pose is edited for the three frames, so the torso and arms set once carry through.
    // For k = 0, y goes 10, 22, 12: down, up off the ground, and down again.
    p.y = 10 + 6.0f * k;
    p.torso = -100 + 4.0f * k;
    b.Figure(5040 + k, 0, p);
    p.y = 22 + 6.0f * k;
    p.nearLeg = {70, 30, 40};
    b.Figure(5040 + k, 10, p);
    p.y = 12;
    p.nearLeg = {80, 10, 30};
    b.Figure(5040 + k, 20, p);
  }
  b.Act(5100, "Hitting the ground").elems = {{5040, 0, 3}, {5040, 10, -1}};
  b.Act(5160, "Bouncing on the ground").elems = {{5041, 10, 4}, {5040, 20, -1}};
  // Lying down (5060..5062): 0 flat, 10 stirring.
  for (int k = 0; k < 3; k++) {
    Pose p = Lying();
    p.torso = -92 + 2.0f * k;
    b.Figure(5060 + k, 0, p);
    p.nearLeg = {70, 40, 40};
    p.nearArm = {0, 40};
    b.Figure(5060 + k, 10, p);
  }
  b.Act(5110, "Lying down").elems = {{5060, 0, -1}};
  b.Act(5170, "Lying after the bounce").elems = {{5060, 0, -1}};
  b.Act(5080, "Hit while lying down").elems = {{5040, 10, 4}, {5060, 0, -1}};
  b.Act(5090, "Knocked down, lying").elems = {{5061, 0, -1}};
  // Getting up: lying, sitting, kneeling, rising.
  Pose sit = Lying(), kneel = Crouch();
  sit.torso = -30;
  sit.y = 12;
  sit.x = 4;
  sit.nearArm = {-40, 20};
  sit.face = 0;
  kneel.torso = 30;
  kneel.face = 0;
  b.Figure(5120, 0, sit);
  b.Figure(5120, 1, kneel);
  b.Figure(5120, 2, Lerp(kneel, Stand(), 0.5f));
  b.Act(5120, "Getting up").elems = {{5060, 10, 8}, {5120, 0, 8}, {5120, 1, 8}, {5120, 2, 6}};
  // Tripped (5070..5072): 0 swept, 10 airborne, 20 going down.
  for (int k = 0; k < 3; k++) {
    Pose p = Air(16 + 4.0f * k);
    p.torso = -40 - 12.0f * k;
    p.nearLeg = {100, 10, 30};
    p.farLeg = {80, 30, 30};
    p.nearArm = {60, 30};
    p.face = 1;
    b.Figure(5070 + k, 0, p);
    // These changes build on the frame before. For k = 0 the torso goes -40, -60, -80 while y goes
    // 16, 22, 14.
    p.torso -= 20;
    p.y += 6;
    b.Figure(5070 + k, 10, p);
    p.torso -= 20;
    p.y -= 8;
    b.Figure(5070 + k, 20, p);
  }
  b.Act(5070, "Tripped").elems = {{5070, 0, 4}, {5070, 10, 6}, {5070, 20, -1}};
  // Recovery flips: a tucked somersault.
  for (int i = 0; i < 4; i++) {
    Pose p = Air(32);
    // Quarter turns of 0, -90, -180 and -270, so going back to frame 0 completes the somersault
    // without a doubled frame. Action 5200 can therefore repeat, while 5210 turns once and then
    // holds the falling sprite.
    p.torso = -90.0f * i;
    p.nearLeg = {100, 140, 40};
    p.farLeg = {90, 130, 40};
    p.nearArm = {70, 90};
    p.farArm = {60, 100};
    p.face = 0;
    b.Figure(5200, i, p);
  }
  b.Act(5200, "Recovering in the air, falling").elems = {
      {5200, 0, 3}, {5200, 1, 3}, {5200, 2, 3}, {5200, 3, 3}};
  b.Act(5210, "Recovering in the air").elems = {
      {5200, 0, 3}, {5200, 1, 3}, {5200, 2, 3}, {5200, 3, 3}, {41, 2, -1}};
  Pose dizzy = Hurt(-6);
  dizzy.head = 14;
  dizzy.nearArm = {0, 20};
  b.Figure(5300, 0, dizzy);
  dizzy.torso = 6;
  b.Figure(5300, 1, dizzy);
  b.Act(5300, "Dizzy").elems = {{5300, 0, 12}, {5300, 1, 12}};
  // Knocked out, lying still.
  b.Act(5150, "Knocked out, lying").elems = {{5062, 0, -1}};
}

// One attack: wind-up, active frames (with the hit box), recovery.
void Attack(Builder &b, int number, const char *comment, const Pose &ready, const Pose &strike, Hit hit,
            int startup, int active, int recover, const Pose *base = nullptr) {
  // The attack's number is used both for the action and for its sprite group, so two attacks with
  // the same number would overwrite each other's art.
  Action &a = b.Act(number, comment);
  // Without a base, both ends of this blend are the ready pose, so the wind-up shows that pose
  // unchanged.
  b.Figure(number, 0, Lerp(base ? *base : ready, ready, 0.6f));
  b.Figure(number, 1, strike);
  b.Figure(number, 2, Lerp(strike, ready, 0.5f));
  // Only the middle element carries the hit, so the wind-up and recovery have no Clsn1. The
  // standing light punch, for example, runs 3 + 3 + 5 = 11 ticks with the attack out for 3.
  a.elems = {{number, 0, startup}, {number, 1, active, hit}, {number, 2, recover}};
}

// p is the strike and r the ready pose, both reused. Each attack must reassign p from a stance
// first, or it would inherit limbs from the one before; where no special wind-up is wanted, the
// plain stance is passed instead of r.
void BuildAttacks(Builder &b) {
  const Pose st = Stand(), cr = Crouch(), air = Air(30);
  Pose p;
  // Standing punches.
  p = st;
  p.torso = 14;
  p.nearArm = {88, 4};
  Pose r = st;
  r.nearArm = {60, 60};
  Attack(b, 200, "Standing light punch", r, p, HIT_NEAR_HAND, 3, 3, 5);
  p = st;
  p.torso = 22;
  p.farArm = {94, 0};
  p.nearArm = {30, 110};
  p.farLeg = {-30, 10, 0};
  r = st;
  r.torso = 0;
  r.farArm = {40, 80};
  Attack(b, 210, "Standing medium punch", r, p, HIT_FAR_HAND, 5, 4, 9);
  p = st;
  p.torso = -6;
  p.head = -12;
  p.nearArm = {124, 14};  // up and forwards, so that it reaches an opponent at arm's length
  p.nearLeg = {10, 10, 0};
  p.farLeg = {-10, 10, 0};
  p.face = 2;
  // Winding up from halfway into a crouch while the strike stands nearly straight is what makes
  // the punch rise.
  r = Lerp(st, cr, 0.5f);
  r.nearArm = {40, 120};
  Attack(b, 220, "Standing strong punch: rising uppercut", r, p, HIT_NEAR_HAND, 6, 5, 14);
  // Standing kicks.
  p = st;
  p.torso = -8;
  p.nearLeg = {72, 4, -20};
  p.farLeg = {-6, 8, 0};
  r = st;
  r.nearLeg = {60, 90, 20};
  Attack(b, 230, "Standing light kick", r, p, HIT_NEAR_FOOT, 4, 3, 6);
  p = st;
  p.torso = -18;
  p.nearLeg = {96, 0, -5};
  p.farLeg = {-5, 5, 0};
  p.nearArm = {30, 110};
  p.farArm = {-30, 60};
  r = st;
  r.nearLeg = {80, 110, 20};
  r.torso = -4;
  Attack(b, 240, "Standing medium kick", r, p, HIT_NEAR_FOOT, 6, 4, 10);
  p = st;
  p.torso = -32;
  p.head = 10;
  p.nearLeg = {134, 0, -40};
  p.farLeg = {-2, 4, 0};
  p.nearArm = {20, 100};
  p.farArm = {-50, 60};
  p.face = 2;
  r = st;
  r.nearLeg = {100, 120, 10};
  r.torso = -10;
  Attack(b, 250, "Standing strong kick: high roundhouse", r, p, HIT_NEAR_FOOT, 8, 5, 15);

  // Crouching.
  p = cr;
  p.nearArm = {82, 6};
  r = cr;
  r.nearArm = {60, 60};
  Attack(b, 400, "Crouching light punch", r, p, HIT_NEAR_HAND, 3, 3, 5);
  p = cr;
  p.torso = 30;
  p.farArm = {84, 0};
  p.nearArm = {30, 110};
  Attack(b, 410, "Crouching medium punch", cr, p, HIT_FAR_HAND, 5, 4, 9);
  // The strike stands 55 percent of the way up from the crouch, while both the wind-up and the
  // recovery blend towards the full crouch.
  p = Lerp(cr, st, 0.55f);
  p.torso = 0;
  p.nearArm = {124, 16};
  p.face = 2;
  Attack(b, 420, "Crouching strong punch: anti-air uppercut", cr, p, HIT_NEAR_HAND, 5, 6, 15);
  p = cr;
  p.nearLeg = {84, 6, -4};
  p.torso = 10;
  Attack(b, 430, "Crouching light kick", cr, p, HIT_NEAR_FOOT, 3, 3, 6);
  p = cr;
  p.nearLeg = {90, 0, 0};
  p.farLeg = {60, 130, 0};
  p.torso = 6;
  p.nearArm = {90, 80};
  Attack(b, 440, "Crouching medium kick", cr, p, HIT_NEAR_FOOT, 5, 4, 10);
  p = cr;
  p.torso = 40;
  p.head = -20;
  p.nearLeg = {92, 0, 0};
  p.farLeg = {70, 150, 0};
  p.nearArm = {130, 60};
  p.farArm = {140, 40};
  p.openHands = true;
  // The longest recovery of the attacks: 6 + 5 + 18 = 29 ticks in total.
  Attack(b, 450, "Crouching strong kick: sweep", cr, p, HIT_NEAR_FOOT, 6, 5, 18);

  // In the air.
  p = air;
  p.nearArm = {110, 0};
  Attack(b, 600, "Jumping light punch", air, p, HIT_NEAR_HAND, 3, 6, 4);
  p = air;
  p.torso = 24;
  p.farArm = {100, 0};
  Attack(b, 610, "Jumping medium punch", air, p, HIT_FAR_HAND, 4, 6, 6);
  p = air;
  p.torso = 34;
  p.nearArm = {70, 0};
  p.farArm = {60, 0};
  p.face = 2;
  r = air;
  r.nearArm = {170, 20};
  r.farArm = {170, 30};
  // Both arms swing down from 170 to 70 and 60, so the hit covers both hands, with a slightly
  // larger box on the near one.
  Attack(b, 620, "Jumping strong punch: hammer", r, p, HIT_BOTH_HANDS, 5, 6, 8);
  p = air;
  p.nearLeg = {104, 118, 40};
  Attack(b, 630, "Jumping light kick: knee", air, p, HIT_NEAR_FOOT, 3, 8, 4);
  p = air;
  p.nearLeg = {62, 0, 10};
  p.torso = -6;
  Attack(b, 640, "Jumping medium kick", air, p, HIT_NEAR_FOOT, 4, 8, 6);
  p = air;
  p.torso = -24;
  p.nearLeg = {98, 0, -20};
  p.farLeg = {60, 120, 40};
  p.nearArm = {40, 100};
  p.face = 2;
  Attack(b, 650, "Jumping strong kick: flying kick", air, p, HIT_NEAR_FOOT, 5, 10, 6);
}

void BuildThrowAndPoses(Builder &b) {
  const Pose st = Stand();
  Pose grab = st;
  grab.torso = 18;
  grab.nearArm = {88, 10};
  grab.farArm = {80, 20};
  grab.openHands = true;
  b.Figure(800, 0, Lerp(st, grab, 0.5f));
  b.Figure(800, 1, grab);
  // The grab box exists for the 3 ticks of the middle element. The half-reached sprite serves both
  // the reach and the longer withdrawal.
  b.Act(800, "Throw attempt").elems = {{800, 0, 2}, {800, 1, 3, HIT_GRAB}, {800, 0, 6}};
  // Copied from grab so that the hands stay open. The throwing action also starts on the grab
  // sprite (800, 1), so a successful attempt continues from the frame already showing.
  Pose pull = grab, toss = grab;
  pull.torso = -14;
  pull.nearArm = {40, 60};
  pull.farArm = {30, 70};
  toss.torso = 34;
  toss.nearArm = {130, 10};
  toss.farArm = {120, 20};
  toss.face = 2;
  b.Figure(810, 0, pull);
  b.Figure(810, 1, toss);
  b.Act(810, "Throwing").elems = {{800, 1, 6}, {810, 0, 8}, {810, 1, 14}, {0, 0, 4}};
  // The opponent thrown, drawn with this fighter's own sprites.
  b.Act(820, "Being thrown").elems = {{5000, 10, 6}, {5030, 10, 8}, {5030, 20, -1}};

  // Intro: a bow. Win pose: a raised fist. Taunt: a beckon.
  Pose bow = st;
  bow.torso = 46;
  bow.head = 16;
  bow.nearArm = {0, 10};
  bow.farArm = {0, 10};
  bow.nearLeg = {6, 6, 0};
  bow.farLeg = {-6, 6, 0};
  // Keeps the bow's straight legs and lowered arms and resets only the torso and head. The win
  // pose and the draw pose are built from this one.
  Pose upright = bow;
  upright.torso = 0;
  upright.head = 0;
  b.Figure(190, 0, upright);
  b.Figure(190, 1, Lerp(upright, bow, 0.5f));
  b.Figure(190, 2, bow);
  b.Act(190, "Intro: a bow").elems = {{190, 0, 30}, {190, 1, 8},  {190, 2, 30},
                                      {190, 1, 8},  {190, 0, 20}, {0, 0, 10}};
  Pose win = upright;
  win.nearArm = {168, 8};
  win.farArm = {20, 120};
  win.face = 2;
  win.sash = -45;
  b.Figure(181, 0, Lerp(upright, win, 0.5f));
  b.Figure(181, 1, win);
  // Frames 1 and 2 differ only in the sash, so alternating them moves the cloth while the body
  // stays still.
  win.sash = -30;
  b.Figure(181, 2, win);
  b.Act(181, "Win pose: a raised fist").elems = {{181, 0, 6}, {181, 1, 10}, {181, 2, 10}, {181, 1, 10}};
  Pose taunt = st;
  taunt.nearArm = {84, 70};
  taunt.openHands = true;
  taunt.torso = 0;
  taunt.face = 2;
  b.Figure(195, 0, taunt);
  taunt.nearArm = {84, 110};
  b.Figure(195, 1, taunt);
  b.Act(195, "Taunt: a beckon").elems = {{195, 0, 8}, {195, 1, 8}, {195, 0, 8}, {195, 1, 8}, {195, 0, 8}};
  Pose tired = st;
  tired.torso = 30;
  tired.head = 20;
  tired.nearArm = {20, 30};
  tired.farArm = {10, 30};
  tired.nearLeg = {30, 50, 0};
  tired.face = 1;
  b.Figure(170, 0, tired);
  b.Act(170, "Losing on time").elems = {{170, 0, -1}};
  Pose shrug = upright;
  shrug.nearArm = {60, 100};
  shrug.farArm = {50, 100};
  shrug.openHands = true;
  b.Figure(175, 0, shrug);
  b.Act(175, "A draw game").elems = {{175, 0, -1}};
}

// The special move's projectile, the helper's kite spirit and the super's flare.
void BuildSpecials(Builder &b) {
  const Pose st = Stand();
  Pose pull = st, push = st;
  pull.torso = -6;
  pull.nearArm = {-20, 100};
  pull.farArm = {-30, 110};
  pull.openHands = true;
  pull.farLeg = {-30, 20, 0};
  push.torso = 20;
  push.nearArm = {90, 0};
  push.farArm = {86, 4};
  push.openHands = true;
  push.face = 2;
  push.farLeg = {-34, 8, 0};
  b.Figure(1000, 0, pull);
  b.Figure(1000, 1, push);
  b.Figure(1000, 2, Lerp(push, st, 0.5f));
  b.Act(1000, "Gale Palm: throwing the orb").elems = {{1000, 0, 8}, {1000, 1, 20}, {1000, 2, 10}};
  for (int i = 0; i < 4; i++)
    b.Custom(1010, i, 60, 40, 40, 20,
             [i](Canvas &c) {
               // Three glows run from the small tail to the large core, and their ramp offsets of
               // 2, 1 and 0 move from rim shades towards the core colour. The i % 2 and i % 3
               // terms shift them a little per frame so the orb flickers.
               Glow(c, Vec{-14.0f - 2 * (i % 2), 0}, 5.5f, RAMP_ENERGY + 2);
               Glow(c, Vec{-7.0f - (i % 2), 1.0f - (i % 3)}, 7.5f, RAMP_ENERGY + 1);
               Glow(c, Vec{0, 0}, 10.0f + (i % 2), RAMP_ENERGY);
             },
             {Box{-9, -9, 9, 9}});
  // With HIT_BODY the orb's one box is written as both Clsn1 and Clsn2.
  Action &orb = b.Act(1010, "Gale Palm: the orb in flight");
  for (int i = 0; i < 4; i++) orb.elems.push_back(Elem{1010, i, 3, HIT_BODY});
  for (int i = 0; i < 4; i++)
    b.Custom(1020, i, 60, 60, 30, 30, [i](Canvas &c) {
      // The ring widens through radii 6, 12, 18 and 24 on a canvas with 30 pixels either side of
      // the axis; more frames or a larger step would need a larger canvas.
      const float r = 6.0f + 6.0f * i;
      for (int k = 0; k < 12; k++) {
        // Twelve glows 30 degrees apart, with the whole ring turned 0.2 radians further per frame.
        // They shrink from 4.0 to 1.9 and move one shade towards the rim as the burst spreads.
        const float a = k * 3.14159f / 6 + i * 0.2f;
        Glow(c, Vec{r * std::cos(a), r * std::sin(a)}, 4.0f - 0.7f * i, RAMP_ENERGY + i);
      }
      if (i < 2) Glow(c, Vec{0, 0}, 9.0f - 3 * i, RAMP_ENERGY);
    });
  Action &burst = b.Act(1020, "Gale Palm: the orb bursting");
  for (int i = 0; i < 4; i++) burst.elems.push_back(Elem{1020, i, 3});

  Pose call = st;
  call.nearArm = {168, 14};
  call.openHands = true;
  call.torso = 0;
  call.head = -14;
  b.Figure(1100, 0, Lerp(st, call, 0.5f));
  b.Figure(1100, 1, call);
  b.Act(1100, "Kite Call: summoning the kite spirit").elems = {{1100, 0, 6}, {1100, 1, 24}, {1100, 0, 8}};
  // The kite spirit: a diamond body with flapping wings and a streaming tail.
  for (int i = 0; i < 4; i++)
    b.Custom(1110, i, 70, 50, 35, 25,
             [i](Canvas &c) {
               // Takes the values 0, 9, 0, -9 over the four frames. The first wing moves by the
               // full amount and the second by 0.6 of it, so the two do not move as one.
               const float flap = std::sin(i * 3.14159f / 2) * 9;
               Capsule(c, Vec{-20, 2}, Vec{-6, 0}, 1.4f, 2.4f, RAMP_SASH, 1);
               Capsule(c, Vec{-2, 0}, Vec{-12, 6 + flap}, 3.4f, 1.2f, RAMP_SASH, 1);
               Glow(c, Vec{-2, 0}, 7, RAMP_WISP);
               Capsule(c, Vec{-2, 0}, Vec{-10, -4 + flap * 0.6f}, 3.0f, 1.0f, RAMP_SASH, 0);
               Disc(c, Vec{4, 1}, 2.6f, RAMP_WRAP, 0);
             },
             {Box{-10, -8, 8, 8}});
  Action &kite = b.Act(1110, "Kite spirit flying");
  for (int i = 0; i < 4; i++) kite.elems.push_back(Elem{1110, i, 4});
  Action &dive = b.Act(1120, "Kite spirit striking");
  // Striking reuses the flying sprites at 2 ticks instead of 4 and turns their body box into the
  // attack, so there are no sprites in group 1120.
  for (int i = 0; i < 4; i++) dive.elems.push_back(Elem{1110, i, 2, HIT_BODY});
  for (int i = 0; i < 3; i++)
    b.Custom(1130, i, 60, 60, 30, 30, [i](Canvas &c) {
      for (int k = 0; k < 6; k++) {
        // Six sparks move outwards through radii 5, 12 and 19, shrinking from 3.5 to 1.5 and
        // stepping two shades along the wisp ramp each frame.
        const float a = k * 3.14159f / 3, r = 5.0f + 7.0f * i;
        Glow(c, Vec{r * std::cos(a), r * std::sin(a)}, 3.5f - i, RAMP_WISP + 2 * i);
      }
    });
  Action &fade = b.Act(1130, "Kite spirit vanishing");
  for (int i = 0; i < 3; i++) fade.elems.push_back(Elem{1130, i, 4});

  // The super: a gathering stance, a rushing flurry, a rising finisher.
  Pose gather = Lerp(st, Crouch(), 0.35f);
  gather.nearArm = {30, 130};
  gather.farArm = {20, 140};
  gather.face = 2;
  gather.torso = 2;
  gather.sash = -50;
  b.Figure(3000, 0, gather);
  b.Act(3000, "Tempest Lantern: gathering").elems = {{3000, 0, 30}};
  Action &rush = b.Act(3010, "Tempest Lantern: rushing flurry");
  for (int i = 0; i < 4; i++) {
    Pose p = st;
    p.torso = 26;
    p.head = -16;
    p.nearLeg = {40, 40, 0};
    p.farLeg = {-40, 10, 0};
    p.sash = -60;
    p.face = 2;
    // Even frames strike with the near arm and odd ones with the far arm. The hit chosen when the
    // element is added uses the same test, and the two must stay in step or the box would sit on
    // the drawn-back hand.
    if (i % 2 == 0) {
      p.nearArm = {92, 2};
      p.farArm = {40, 100};
    } else {
      p.farArm = {96, 0};
      p.nearArm = {30, 120};
    }
    b.Figure(3010, i, p);
    rush.elems.push_back(Elem{3010, i, 3, i % 2 == 0 ? HIT_NEAR_HAND : HIT_FAR_HAND});
  }
  Pose finish = st;
  finish.torso = -4;
  finish.head = -16;
  finish.nearArm = {126, 8};
  finish.nearLeg = {20, 20, 0};
  finish.farLeg = {-4, 50, 30};
  finish.lift = 10;
  finish.face = 2;
  finish.sash = -70;
  // Blends from the gathering pose, and the same sprite is shown again after the strike as the way
  // down.
  b.Figure(3020, 0, Lerp(gather, finish, 0.5f));
  b.Figure(3020, 1, finish);
  b.Act(3020, "Tempest Lantern: rising finisher").elems = {
      {3020, 0, 3}, {3020, 1, 12, HIT_NEAR_HAND}, {3020, 0, 14}};
  // The lantern flare: a tall burst of light, thrown as an explod.
  for (int i = 0; i < 5; i++)
    b.Custom(6000, i, 90, 150, 45, 140, [i](Canvas &c) {
      // The column stretches through grow while its glows shrink. The top one, k = 6, sits at 8 +
      // 54 = 62 in frame 0 and at 8 + 129.6 = 137.6 in frame 4, which is why the axis is near the
      // bottom of a tall canvas.
      const float grow = 1.0f + 0.35f * i, fade = (float)i;
      for (int k = 0; k < 7; k++)
        Glow(c, Vec{std::sin(k * 1.7f + i) * 5, 8.0f + k * 15 * grow * 0.6f},
             (14.0f - k) * (1.2f - 0.12f * fade), RAMP_ENERGY + std::min(3, i));
      Glow(c, Vec{0, 14}, 16.0f - 2 * fade, RAMP_ENERGY + std::min(6, i));
    });
  Action &flare = b.Act(6000, "Lantern flare (explod)");
  // HIT_NONE is spelled out only to reach the flags field after it. The blank field leaves the
  // flip unset, and A asks for additive blending. With no body boxes either, the flare is purely
  // visual.
  for (int i = 0; i < 5; i++) flare.elems.push_back(Elem{6000, i, 3, HIT_NONE, ", ,A"});
}

// Portraits: (9000, 0) for the life bar, (9000, 1) for the select and versus screens.
void BuildPortraits(Builder &b) {
  // Solves the pose before drawing to learn where the head will be, then moves the canvas axis to
  // frame it. The axis must be set before DrawFigure, which draws relative to it.
  auto bust = [](float scale, int w, int h) {
    Pose p = Stand();
    p.torso = 4;
    p.head = 4;
    p.nearArm = {20, 40};
    p.farArm = {10, 40};
    const Skeleton s = Solve(p);
    Canvas c(w, h, 0, 0, scale);
    // Frame the head and shoulders: the head sits in the upper middle.
    c.axisX = (int)(w / 2 - s.head.x * scale);
    // Puts the head 42 percent of the way down, row 58 or so of the 140-pixel portrait. The head's
    // y is added because it counts upwards while canvas rows count downwards.
    c.axisY = (int)(h * 0.42f + s.head.y * scale);
    DrawFigure(c, p);
    return c;
  };
  // Each size is drawn at its own scale instead of shrinking the large one.
  Canvas small = bust(1.4f, 25, 25), large = bust(4.0f, 120, 140);
  Image si{small.w, small.h, 0, 0, small.px}, li{large.w, large.h, 0, 0, large.px};
  // The finished pixels replace the new canvas's buffer whole, so the width and height here must
  // equal those given to bust; otherwise the rows would no longer line up.
  b.Custom(9000, 0, 25, 25, 0, 0, [&](Canvas &c) { c.px = si.px; });
  b.Custom(9000, 1, 120, 140, 0, 0, [&](Canvas &c) { c.px = li.px; });
}

// ---- output ------------------------------------------------------------------

std::string BoxLine(const char *kind, int i, const Box &bx) {
  // Enough room for either kind name and five ints of any size, at most 73 characters; snprintf
  // would cut a longer line short instead of overrunning.
  char line[96];
  snprintf(line, sizeof line, " %s[%d] = %d, %d, %d, %d\n", kind, i, bx.x1, bx.y1, bx.x2, bx.y2);
  return line;
}

std::vector<Box> HitBoxes(const SpriteArt &a, Hit hit) {
  // Tested before the skeleton, because projectiles have body boxes but no skeleton and would
  // otherwise get nothing.
  if (hit == HIT_BODY) return a.body;
  if (!a.hasSkeleton || hit == HIT_NONE) return {};
  const Skeleton &s = a.skel;
  switch (hit) {
    case HIT_NEAR_HAND:
      return {BoxAround(s.nearHand, 5)};
    case HIT_FAR_HAND:
      return {BoxAround(s.farHand, 5)};
    case HIT_NEAR_FOOT:
      // Two boxes, so that a kick covers the ankle as well as the toes.
      return {BoxAround(s.nearToe, 5), BoxAround(s.nearAnkle, 4)};
    case HIT_FAR_FOOT:
      return {BoxAround(s.farToe, 5)};
    case HIT_BOTH_HANDS:
      return {BoxAround(s.nearHand, 6), BoxAround(s.farHand, 5)};
    case HIT_GRAB:
      return {BoxAround(s.nearHand, 3)};
    default:
      return {};
  }
}

// Turns the collected actions into the animation file. The box lines go before the element line,
// since they apply to the element that follows them.
std::string AnimText(const Builder &b) {
  std::string out =
      "; Talvi Roan's animations. Each [Begin Action n] lists its elements as\n"
      "; group, image, x offset, y offset, ticks (-1: held), then optional flip and blend.\n"
      "; Clsn2 boxes are the body that can be hit; Clsn1 boxes are the attacking limb.\n"
      "; Made by scripts/content/make-content.sh: edit the generator, not this file.\n";
  for (const Action &a : b.actions) {
    out += "\n; " + a.comment + "\n[Begin Action " + std::to_string(a.number) + "]\n";
    for (size_t i = 0; i < a.elems.size(); i++) {
      const Elem &e = a.elems[i];
      if ((int)i == a.loopStart) out += "Loopstart\n";
      // An element whose sprite is not in the map is still written, but without boxes.
      const auto it = b.sprites.find({e.group, e.number});
      if (it != b.sprites.end()) {
        const std::vector<Box> hit = HitBoxes(it->second, e.hit);
        if (!hit.empty() && e.hit != HIT_BODY) {
          out += "Clsn1: " + std::to_string(hit.size()) + "\n";
          for (size_t k = 0; k < hit.size(); k++) out += BoxLine("Clsn1", (int)k, hit[k]);
        } else if (e.hit == HIT_BODY) {
          out += "Clsn1: " + std::to_string(hit.size()) + "\n";
          for (size_t k = 0; k < hit.size(); k++) out += BoxLine("Clsn1", (int)k, hit[k]);
        }
        const std::vector<Box> &body = it->second.body;
        if (!body.empty() && !e.noBody) {
          out += "Clsn2: " + std::to_string(body.size()) + "\n";
          for (size_t k = 0; k < body.size(); k++) out += BoxLine("Clsn2", (int)k, body[k]);
        }
      }
      // Writes zero offsets throughout, as placement is already in each sprite's axis. The active
      // frame of the standing light punch comes out as "200, 1, 0, 0, 3".
      out += std::to_string(e.group) + ", " + std::to_string(e.number) + ", 0, 0, " + std::to_string(e.time) +
             e.flags + "\n";
    }
  }
  return out;
}

bool WriteText(const std::string &path, const std::string &text) {
  return TestWriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

// Builds everything in memory and then writes the files into a folder given by the caller. Returns
// 2 when the folder is missing from the command line, 1 when a write fails and 0 otherwise.
int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: make-fighter <folder> [contact-sheet.png]\n");
    return 2;
  }
  const std::string dir = argv[1];
  Builder b;
  // The order of these calls sets the order of sprites and actions in the files. Movement comes
  // first so that standing frame (0, 0) is the first sprite, the one the shared palette comes
  // from.
  BuildMovement(b);
  BuildGuards(b);
  BuildGetHits(b);
  BuildAttacks(b);
  BuildThrowAndPoses(b);
  BuildSpecials(b);
  BuildPortraits(b);

  // The fighter's own colours, embedded in the sprite file and also used for the contact sheet.
  const std::array<uint8_t, 768> pal1 = MakePalette(kSchemes[0]);
  std::vector<SffV1Subfile> subs;
  for (const auto &key : b.order) {
    const SpriteArt &a = b.sprites[key];
    PcxImage im;
    im.width = a.image.w;
    im.height = a.image.h;
    im.pixels = a.image.px;
    im.palette.assign(pal1.begin(), pal1.end());
    SffV1Subfile s;
    s.group = key.first;
    s.number = key.second;
    s.axisX = a.image.axisX;
    s.axisY = a.image.axisY;
    // Every sprite shares the first one's palette; the palette files recolour them all. The
    // portraits carry it too: the select and versus screens read them without the first sprite.
    const bool ownPalette = subs.empty() || key.first == 9000;
    // The flag in the sprite file and the marker in the image must agree: a sprite that shares the
    // palette says so here and its PCX is written without the palette marker.
    s.samePalette = ownPalette ? 0 : 1;
    im.paletteMarker = ownPalette;
    s.pcx = PcxWrite(im);
    subs.push_back(std::move(s));
  }
  bool ok = TestWriteFile(dir + "/talvi.sff", SffWriteV1(subs));
  // The write stands before && ok so that it still runs after an earlier failure; the remaining
  // files are attempted and the failure is kept for the exit code. The later writes do the same.
  ok = WriteText(dir + "/talvi.air", AnimText(b)) && ok;
  for (size_t i = 0; i < sizeof kSchemes / sizeof kSchemes[0]; i++) {
    // Palette files store the last colour first.
    const std::array<uint8_t, 768> pal = MakePalette(kSchemes[i]);
    std::vector<uint8_t> rev(768);
    // Colour c goes to slot 255 - c, so colour 0 lands in the last three bytes, 765 to 767, and
    // colour 255 in the first three.
    for (int c = 0; c < 256; c++) memcpy(&rev[(size_t)3 * (255 - c)], &pal[(size_t)3 * c], 3);
    ok = TestWriteFile(dir + "/talvi" + std::to_string(i + 1) + ".act", rev) && ok;
  }
  // The contact sheet is optional and shows the sprites in file order, for checking the art by
  // eye.
  if (argc > 2) {
    std::vector<Image> all;
    for (const auto &key : b.order) all.push_back(b.sprites[key].image);
    ok = WriteContactSheet(argv[2], all, pal1.data(), 2, 14) && ok;
  }
  printf("%zu sprites, %zu actions\n", subs.size(), b.actions.size());
  return ok ? 0 : 1;
}
