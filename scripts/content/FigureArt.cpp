/*
 * Paints a jointed fighter in palette indices from the angles of a pose. DrawFigure has the pose
 * solved into joint positions, then lays down shapes from back to front, because later shapes
 * cover earlier ones. Most shapes are capsules, whose pixels get either a shade from a colour ramp
 * or the outline colour. Joints are in unscaled, y-up units; the drawing functions apply the
 * canvas scale themselves and flip y, so callers must not scale first. The returned skeleton can
 * then be used for the body boxes, and the finished canvas can be cropped around its axis.
 */
#include "FigureArt.h"

#include <algorithm>
#include <cmath>

namespace art {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kOutlineWidth = 1.15f;

// Bone lengths in pixels (a 320-wide space).
constexpr float kTorso = 31, kNeck = 3, kHeadR = 8.5f;
constexpr float kUpperArm = 15, kForearm = 14;
constexpr float kThigh = 23, kShin = 22, kFoot = 9;

float Rad(float deg) { return deg * kPi / 180.0f; }
// Direction of a limb at angle a, measured from straight down towards the front.
Vec Down(float a) { return {std::sin(Rad(a)), -std::cos(Rad(a))}; }
// Direction at angle a from straight up towards the front.
Vec Up(float a) { return {std::sin(Rad(a)), std::cos(Rad(a))}; }
Vec Add(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec Mul(Vec a, float k) { return {a.x * k, a.y * k}; }

// Light from the upper front, in y-up space.
const Vec kLight = {0.54f, 0.84f};

// lit: the cosine towards the light, scaled by the distance from the bone.
int ShadeIndex(float lit) {
  // Ramps run from light to dark. Because lit shrinks towards the bone, the middle of a limb gets
  // the middle shade: at 0.3 of the radius lit cannot pass 0.3, below both limits.
  if (lit > 0.34f) return 0;
  if (lit < -0.32f) return 2;
  return 1;
}

void Plot(Canvas &c, int px, int py, float dist, float r, float outlineWidth, Vec away, int ramp, int darker,
          bool outline) {
  if (dist <= r) {
    const float lit = (away.x * kLight.x + away.y * kLight.y) * (dist / r);
    // The cap means a ramp needs four entries: shade 2 with darker 2 stops at 3 and does not run
    // into the next ramp.
    const int shade = std::min(3, ShadeIndex(lit) + darker);
    c.Set(px, py, (uint8_t)(ramp + shade));
  } else if (outline && dist <= r + outlineWidth) {
    c.Set(px, py, kOutline);
  }
}

}  // namespace

// Finds, for each pixel in a padded bounding box, the nearest point on the line from a to b, and
// compares the distance with a radius blended between ra and rb. This gives round ends and a
// straight taper.
void Capsule(Canvas &c, Vec a, Vec b, float ra, float rb, int ramp, int darker, bool outline) {
  // The outline grows with the square root of the scale, so enlarged figures do not get heavy
  // lines: at scale 2.25 it is 1.15 * 1.5 = 1.725 pixels wide. Below scale 1 it keeps its base
  // width.
  const float k = c.scale, ow = kOutlineWidth * (k > 1 ? std::sqrt(k) : 1.0f);
  a = Mul(a, k);
  b = Mul(b, k);
  ra *= k;
  rb *= k;
  const float rmax = std::max(ra, rb) + 2;
  const int x0 = (int)std::floor(std::min(a.x, b.x) - rmax), x1 = (int)std::ceil(std::max(a.x, b.x) + rmax);
  const int y0 = (int)std::floor(std::min(a.y, b.y) - rmax), y1 = (int)std::ceil(std::max(a.y, b.y) + rmax);
  const float dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  for (int y = y0; y <= y1; y++) {
    for (int x = x0; x <= x1; x++) {
      // Pixel centres, in y-up coordinates relative to the axis.
      const float px = x + 0.5f, py = y + 0.5f;
      // When both ends coincide, len2 is zero and t stays 0; this avoids a division by zero and is
      // how Disc gets a circle.
      float t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
      t = std::clamp(t, 0.0f, 1.0f);
      const Vec q = {a.x + dx * t, a.y + dy * t};
      const float ex = px - q.x, ey = py - q.y, dist = std::sqrt(ex * ex + ey * ey);
      const float r = ra + (rb - ra) * t;
      // A pixel centre exactly on the bone has no direction; the zero vector gives lit 0, the
      // middle shade.
      const Vec away = dist > 0 ? Vec{ex / dist, ey / dist} : Vec{0, 0};
      // Flips y for the canvas: row 0, just above the axis, lands on axisY - 1, and row -1 on
      // axisY.
      Plot(c, c.axisX + x, c.axisY - 1 - y, dist, r, ow, away, ramp, darker, outline);
    }
  }
}

void Solid(Canvas &c, Vec a, Vec b, float r, uint8_t colour) {
  const float k = c.scale;
  a = Mul(a, k);
  b = Mul(b, k);
  // The minimum applies after scaling. A radius of 0.55 at scale 0.5 would be 0.275, thin enough
  // for a stroke to break up between pixel centres.
  r = std::max(r * k, 0.5f);
  const int x0 = (int)std::floor(std::min(a.x, b.x) - r - 1), x1 = (int)std::ceil(std::max(a.x, b.x) + r + 1);
  const int y0 = (int)std::floor(std::min(a.y, b.y) - r - 1), y1 = (int)std::ceil(std::max(a.y, b.y) + r + 1);
  const float dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      const float px = x + 0.5f, py = y + 0.5f;
      const float t = len2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0f, 1.0f) : 0;
      const float ex = px - (a.x + dx * t), ey = py - (a.y + dy * t);
      if (ex * ex + ey * ey <= r * r) c.Set(c.axisX + x, c.axisY - 1 - y, colour);
    }
}

void Disc(Canvas &c, Vec p, float r, int ramp, int darker, bool outline) {
  Capsule(c, p, p, r, r, ramp, darker, outline);
}

void Glow(Canvas &c, Vec p, float r, int ramp8) {
  p = Mul(p, c.scale);
  r *= c.scale;
  const int x0 = (int)std::floor(p.x - r - 1), x1 = (int)std::ceil(p.x + r + 1);
  const int y0 = (int)std::floor(p.y - r - 1), y1 = (int)std::ceil(p.y + r + 1);
  for (int y = y0; y <= y1; y++) {
    for (int x = x0; x <= x1; x++) {
      const float ex = x + 0.5f - p.x, ey = y + 0.5f - p.y, d = std::sqrt(ex * ex + ey * ey) / r;
      if (d > 1) continue;
      // Eight rings from the centre outwards: half the radius gives shade 4, and the very rim,
      // where d * 8 is 8, is held at 7.
      const int shade = std::clamp((int)(d * 8), 0, 7);
      const int cx = c.axisX + x, cy = c.axisY - 1 - y;
      // Never darken a brighter glow pixel already there.
      const uint8_t old = c.Get(cx, cy);
      // A lower index is brighter, so overlapping glows on one ramp keep the smaller shade in
      // whatever order they are drawn. Pixels of other colours are overwritten.
      if (old >= ramp8 && old < ramp8 + 8 && old - ramp8 <= shade) continue;
      c.Set(cx, cy, (uint8_t)(ramp8 + shade));
    }
  }
}

// Angles are blended as plain numbers, without wrapping: halfway from 170 to -170 is 0, not 180.
// Fields not blended below, such as grounded and face, switch from a to b at t = 0.5, and so would
// a new field until it is added here.
Pose Lerp(const Pose &a, const Pose &b, float t) {
  auto l = [t](float x, float y) { return x + (y - x) * t; };
  auto limb = [&](const Limb &x, const Limb &y) { return Limb{l(x.a, y.a), l(x.b, y.b), l(x.c, y.c)}; };
  Pose p = t < 0.5f ? a : b;
  p.x = l(a.x, b.x);
  p.y = l(a.y, b.y);
  p.lift = l(a.lift, b.lift);
  p.torso = l(a.torso, b.torso);
  p.head = l(a.head, b.head);
  p.farArm = limb(a.farArm, b.farArm);
  p.nearArm = limb(a.nearArm, b.nearArm);
  p.farLeg = limb(a.farLeg, b.farLeg);
  p.nearLeg = limb(a.nearLeg, b.nearLeg);
  p.sash = l(a.sash, b.sash);
  return p;
}

// Works outwards from the pelvis, each joint placed from the one before. Arm angles include the
// torso's lean, while leg angles are measured from straight down, so leaning the torso does not
// move the legs.
static Skeleton SolveAt(const Pose &p, Vec pelvis) {
  Skeleton s;
  s.pelvis = pelvis;
  s.shoulder = Add(pelvis, Mul(Up(p.torso), kTorso));
  s.chest = Add(pelvis, Mul(Up(p.torso), kTorso - 6));
  s.neck = Add(s.shoulder, Mul(Up(p.torso + p.head * 0.5f), kNeck));
  s.head = Add(s.neck, Mul(Up(p.torso + p.head), kHeadR + 1));
  // Arms hang from the shoulder; their angles are relative to the torso.
  const Vec farShoulder = Add(s.shoulder, Vec{-2.0f, -1.0f});
  s.farElbow = Add(farShoulder, Mul(Down(p.torso + p.farArm.a), kUpperArm));
  s.farHand = Add(s.farElbow, Mul(Down(p.torso + p.farArm.a + p.farArm.b), kForearm));
  s.nearElbow = Add(s.shoulder, Mul(Down(p.torso + p.nearArm.a), kUpperArm));
  s.nearHand = Add(s.nearElbow, Mul(Down(p.torso + p.nearArm.a + p.nearArm.b), kForearm));
  // Legs: the knee bends the shin backwards; the foot points forwards.
  const Vec farHip = Add(pelvis, Vec{-2.5f, 0}), nearHip = Add(pelvis, Vec{2.0f, 0});
  s.farKnee = Add(farHip, Mul(Down(p.farLeg.a), kThigh));
  s.farAnkle = Add(s.farKnee, Mul(Down(p.farLeg.a - p.farLeg.b), kShin));
  // With c at 0 the foot is level; a positive c lifts the toe above the ankle.
  s.farToe = Add(s.farAnkle, Mul(Down(90 + p.farLeg.c), kFoot));
  s.nearKnee = Add(nearHip, Mul(Down(p.nearLeg.a), kThigh));
  s.nearAnkle = Add(s.nearKnee, Mul(Down(p.nearLeg.a - p.nearLeg.b), kShin));
  s.nearToe = Add(s.nearAnkle, Mul(Down(90 + p.nearLeg.c), kFoot));
  return s;
}

Skeleton Solve(const Pose &p) {
  // The first solve only measures how low the feet reach; a grounded pose is then solved again
  // from a corrected pelvis.
  Skeleton s = SolveAt(p, Vec{p.x, p.y});
  if (p.grounded) {
    // Put the lowest point of either foot (with its thickness) on the ground.
    float low = std::min({s.farAnkle.y, s.farToe.y, s.nearAnkle.y, s.nearToe.y}) - 3.2f;
    // p.y cancels out here, since low moves with it; only lift raises a grounded figure. With p.y
    // 0 and the lowest joint at -45, low is -48.2, so the pelvis goes to 48.2 and that joint ends
    // at 3.2.
    s = SolveAt(p, Vec{p.x, p.y - low + p.lift});
  }
  return s;
}

static void DrawArm(Canvas &c, Vec shoulder, Vec elbow, Vec hand, int darker, bool open) {
  Capsule(c, shoulder, elbow, 4.7f, 4.0f, RAMP_GI, darker);
  // Adding elbow times -1 is a subtraction, so this point lies 45% of the way from elbow to hand,
  // where bare skin gives way to the wrap.
  const Vec wrapStart = Add(elbow, Mul(Add(hand, Mul(elbow, -1)), 0.45f));
  Capsule(c, elbow, wrapStart, 3.7f, 3.5f, RAMP_SKIN, darker);
  Capsule(c, wrapStart, hand, 3.5f, 3.3f, RAMP_WRAP, darker);
  if (open)
    Capsule(c, hand, Add(hand, Mul(Add(hand, Mul(elbow, -1)), 0.28f)), 3.4f, 2.6f, RAMP_SKIN, darker);
  else
    Disc(c, hand, 4.3f, RAMP_WRAP, darker);
}

static void DrawLeg(Canvas &c, Vec hip, Vec knee, Vec ankle, Vec toe, int darker) {
  Capsule(c, hip, knee, 7.0f, 5.8f, RAMP_GI, darker);
  Capsule(c, knee, ankle, 5.8f, 4.6f, RAMP_GI, darker);
  // The shoe starts behind the ankle by a quarter of the foot's length, 2.25 for a foot of 9, to
  // form a heel.
  Capsule(c, Add(ankle, Mul(Add(toe, Mul(ankle, -1)), -0.25f)), toe, 3.3f, 2.8f, RAMP_SHOE, darker);
}

Skeleton DrawFigure(Canvas &c, const Pose &p) {
  const Skeleton s = Solve(p);
  const Vec up = Up(p.torso);
  // Tails of the headband and the belt trail behind whatever the pose does.
  const Vec tailDir = Down(-90 - p.sash);
  const Vec knot = Add(s.head, Add(Mul(Up(p.torso + p.head - 90), -kHeadR + 1), Mul(up, 3)));
  Capsule(c, knot, Add(knot, Mul(tailDir, 13)), 2.2f, 1.4f, RAMP_SASH, 1);
  Capsule(c, knot, Add(knot, Add(Mul(tailDir, 10), Vec{0, -4})), 2.0f, 1.2f, RAMP_SASH, 1);

  // The far limbs come first and one shade darker, so they read as behind the body. The shoulder
  // and hip offsets here must match those in SolveAt, or limbs would start away from the roots
  // their joints were solved from.
  DrawArm(c, Add(s.shoulder, Vec{-2.0f, -1.0f}), s.farElbow, s.farHand, 1, p.openHands);
  DrawLeg(c, Add(s.pelvis, Vec{-2.5f, 0}), s.farKnee, s.farAnkle, s.farToe, 1);
  DrawLeg(c, Add(s.pelvis, Vec{2.0f, 0}), s.nearKnee, s.nearAnkle, s.nearToe, 0);

  // Torso: gi top over a skin-coloured chest opening, then the belt.
  Capsule(c, Add(s.pelvis, Mul(up, 2)), s.chest, 8.2f, 9.6f, RAMP_GI, 0);
  const Vec chestFront = Add(s.chest, Mul(Up(p.torso + 90), 5.5f));
  // Drawn without an outline, so the opening blends into the top with no dark ring.
  Capsule(c, Add(chestFront, Mul(up, -7)), Add(chestFront, Mul(up, 3)), 0.8f, 2.6f, RAMP_SKIN, 0, false);
  const Vec side = Up(p.torso + 90), waist = Add(s.pelvis, Mul(up, 3.5f));
  Capsule(c, Add(waist, Mul(side, -7.2f)), Add(waist, Mul(side, 7.2f)), 2.4f, 2.4f, RAMP_SASH, 0);
  const Vec beltKnot = Add(waist, Mul(side, 4.5f));
  // The belt tails hang straight down at sash 0 and swing back by 0.6 of it: 50 gives 30 degrees.
  const Vec beltTail = Down(-p.sash * 0.6f);
  Capsule(c, beltKnot, Add(beltKnot, Mul(beltTail, 11)), 2.3f, 1.6f, RAMP_SASH, 1);
  Capsule(c, beltKnot, Add(beltKnot, Add(Mul(beltTail, 9), Vec{-2, 0})), 2.0f, 1.4f, RAMP_SASH, 2);

  // Head: hair behind and above, the face forwards, a headband across.
  const Vec fwd = Up(p.torso + p.head + 90), hup = Up(p.torso + p.head);
  Disc(c, Add(s.head, Add(Mul(fwd, -1.6f), Mul(hup, 1.4f))), kHeadR + 0.6f, RAMP_HAIR, 0);
  Capsule(c, Add(s.head, Add(Mul(fwd, -3), Mul(hup, 5))), Add(s.head, Add(Mul(fwd, -12), Mul(hup, 7))), 3.4f,
          1.0f, RAMP_HAIR, 0);
  Capsule(c, Add(s.head, Add(Mul(fwd, 0), Mul(hup, 7))), Add(s.head, Add(Mul(fwd, -8), Mul(hup, 11))), 2.8f,
          0.8f, RAMP_HAIR, 0);
  Capsule(c, Add(s.head, Add(Mul(fwd, -5), Mul(hup, 1))), Add(s.head, Add(Mul(fwd, -12), Mul(hup, 0))), 2.6f,
          0.8f, RAMP_HAIR, 0);
  const Vec face = Add(s.head, Add(Mul(fwd, 1.4f), Mul(hup, -0.8f)));
  const Vec jawA = Add(face, Add(Mul(fwd, 0.5f), Mul(hup, -3.2f)));
  const Vec jawB = Add(face, Add(Mul(fwd, 4.4f), Mul(hup, -3.4f)));
  const Vec noseA = Add(face, Add(Mul(fwd, 5.4f), Mul(hup, 0.4f)));
  const Vec noseB = Add(face, Add(Mul(fwd, 6.4f), Mul(hup, -0.8f)));
  // Outlines of face, jaw and nose first, then their fills, so the profile has one outer line.
  Disc(c, face, kHeadR - 1.2f, RAMP_SKIN, 0);
  Capsule(c, jawA, jawB, 3.2f, 2.3f, RAMP_SKIN, 0);
  Capsule(c, noseA, noseB, 1.2f, 1.1f, RAMP_SKIN, 0);
  Disc(c, face, kHeadR - 1.2f, RAMP_SKIN, 0, false);
  Capsule(c, jawA, jawB, 3.2f, 2.3f, RAMP_SKIN, 0, false);
  Capsule(c, noseA, noseB, 1.2f, 1.1f, RAMP_SKIN, 0, false);
  Capsule(c, Add(face, Add(Mul(hup, 4.6f), Mul(fwd, -7.8f))), Add(face, Add(Mul(hup, 4.4f), Mul(fwd, 5.0f))),
          1.2f, 1.1f, RAMP_SASH, 0);
  const Vec eye = Add(face, Add(Mul(fwd, 3.4f), Mul(hup, 0.3f)));
  // Face 1 has one slanted stroke for the eye and no brow. Other values get an upright eye with a
  // brow, and 2 adds a dark stroke low on the face.
  if (p.face == 1) {
    Solid(c, Add(eye, Mul(fwd, -1.2f)), Add(eye, Add(Mul(fwd, 0.8f), Mul(hup, -0.6f))), 0.55f, kEyeDark);
  } else {
    Solid(c, Add(eye, Mul(hup, -0.5f)), Add(eye, Mul(hup, 0.3f)), 0.6f, kEyeDark);
    Solid(c, Add(eye, Add(Mul(fwd, -1.4f), Mul(hup, 1.5f))), Add(eye, Add(Mul(fwd, 1.0f), Mul(hup, 1.7f))),
          0.5f, kOutline);
  }
  if (p.face == 2)
    Solid(c, Add(face, Add(Mul(fwd, 3.2f), Mul(hup, -3.0f))), Add(face, Add(Mul(fwd, 4.4f), Mul(hup, -3.4f))),
          0.6f, kEyeDark);

  // The near arm goes last so that it can pass in front of the torso and head.
  DrawArm(c, s.shoulder, s.nearElbow, s.nearHand, 0, p.openHands);
  return s;
}

// Needs at least one point, or the starting extremes would remain. Negating y swaps top and
// bottom: heights 10 to 40 with pad 5 give a top of -45 and a bottom of -5. Rounding goes
// outwards, so the box never cuts into the padded area.
static Box Around(std::initializer_list<Vec> pts, float pad) {
  float x1 = 1e9f, y1 = 1e9f, x2 = -1e9f, y2 = -1e9f;
  for (const Vec &v : pts) {
    x1 = std::min(x1, v.x);
    x2 = std::max(x2, v.x);
    y1 = std::min(y1, v.y);
    y2 = std::max(y2, v.y);
  }
  // Local coordinates: y grows downwards.
  return Box{(int)std::floor(x1 - pad), (int)std::floor(-y2 - pad), (int)std::ceil(x2 + pad),
             (int)std::ceil(-y1 + pad)};
}

// The first box spans pelvis to the top of the head and the second pelvis to ankles. Arms and toes
// are left out, so a stretched limb does not widen them.
std::vector<Box> BodyBoxes(const Skeleton &s) {
  const Vec headTop = {s.head.x, s.head.y + kHeadR};
  std::vector<Box> boxes;
  boxes.push_back(Around({s.pelvis, s.chest, s.shoulder, headTop, s.head}, 7));
  boxes.push_back(Around({s.pelvis, s.farKnee, s.nearKnee, s.farAnkle, s.nearAnkle}, 5));
  return boxes;
}

Box BoxAround(Vec p, float r) { return Around({p}, r); }

Image Crop(const Canvas &c) {
  // The limits start inverted; if every pixel is 0, which counts as empty, x2 is still -1 after
  // the scan.
  int x1 = c.w, y1 = c.h, x2 = -1, y2 = -1;
  for (int y = 0; y < c.h; y++)
    for (int x = 0; x < c.w; x++)
      if (c.px[(size_t)y * c.w + x]) {
        x1 = std::min(x1, x);
        x2 = std::max(x2, x);
        y1 = std::min(y1, y);
        y2 = std::max(y2, y);
      }
  Image im;
  // An empty canvas becomes a single pixel of colour 0, so the image never has a zero size.
  if (x2 < 0) {
    im.w = im.h = 1;
    im.px.assign(1, 0);
    return im;
  }
  im.w = x2 - x1 + 1;
  im.h = y2 - y1 + 1;
  // The axis keeps its place relative to the drawing and may fall outside the image: an axis at
  // 100 with the first used column at 120 becomes -20.
  im.axisX = c.axisX - x1;
  im.axisY = c.axisY - y1;
  im.px.resize((size_t)im.w * im.h);
  for (int y = 0; y < im.h; y++)
    for (int x = 0; x < im.w; x++) im.px[(size_t)y * im.w + x] = c.px[(size_t)(y + y1) * c.w + x + x1];
  return im;
}

}  // namespace art
