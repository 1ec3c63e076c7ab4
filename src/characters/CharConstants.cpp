// The constants file: [Data], [Size], [Velocity], [Movement] and [Quotes]
// into CharConstants, with the defaults given for a 320-wide space.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "characters/CharDef.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"

namespace {

// Reads a character's constants from a parsed text file into CharConstants and lets other code
// look them up by name or index. CharLoadConstants works out one scale factor, then runs the group
// loaders in order; a missing [Data], [Size], [Velocity] or [Movement] group stops the load, while
// [Quotes] may be absent. Within a group, defaults are written first and the optional keys then
// overwrite them. The lookups rest on a table that gives the name and type of each 4-byte word of
// CharConstants, so table and struct must stay in the same order.
struct ConstInfo {
  const char *name;
  unsigned char type;
};

// The position in this table is the word offset in CharConstants: entry 9, data.fall.defence_mul,
// is read from byte 36. A field added, moved or retyped in the struct needs the same change here,
// or the getters return another constant or misread its bits.
const ConstInfo kConsts[] = {
    {"data.life", CHAR_CONST_INT},
    {"data.power", CHAR_CONST_INT},
    {"data.attack", CHAR_CONST_INT},
    {"size.attack.z.width.front", CHAR_CONST_INT},
    {"size.attack.z.width.back", CHAR_CONST_INT},
    {"data.airjuggle", CHAR_CONST_INT},
    {"size.attack.dist", CHAR_CONST_INT},
    {"size.proj.attack.dist", CHAR_CONST_INT},
    {"data.defence", CHAR_CONST_INT},
    {"data.fall.defence_mul", CHAR_CONST_FLOAT},
    {"data.liedown.time", CHAR_CONST_INT},
    {"size.xscale", CHAR_CONST_FLOAT},
    {"size.yscale", CHAR_CONST_FLOAT},
    {"size.ground.back", CHAR_CONST_INT},
    {"size.ground.front", CHAR_CONST_INT},
    {"size.air.back", CHAR_CONST_INT},
    {"size.air.front", CHAR_CONST_INT},
    {"size.height", CHAR_CONST_INT},
    {"size.proj.doscale", CHAR_CONST_INT},
    {"size.head.pos.x", CHAR_CONST_INT},
    {"size.head.pos.y", CHAR_CONST_INT},
    {"size.mid.pos.x", CHAR_CONST_INT},
    {"size.mid.pos.y", CHAR_CONST_INT},
    {"size.shadowoffset", CHAR_CONST_INT},
    {"velocity.walk.fwd.x", CHAR_CONST_FLOAT},
    {"velocity.walk.back.x", CHAR_CONST_FLOAT},
    {"velocity.walk.up.x", CHAR_CONST_FLOAT},
    {"velocity.walk.down.x", CHAR_CONST_FLOAT},
    {"velocity.run.fwd.x", CHAR_CONST_FLOAT},
    {"velocity.run.fwd.y", CHAR_CONST_FLOAT},
    {"velocity.run.back.x", CHAR_CONST_FLOAT},
    {"velocity.run.back.y", CHAR_CONST_FLOAT},
    {"velocity.run.down.x", CHAR_CONST_FLOAT},
    {"velocity.run.down.y", CHAR_CONST_FLOAT},
    {"velocity.run.up.x", CHAR_CONST_FLOAT},
    {"velocity.run.up.y", CHAR_CONST_FLOAT},
    {"velocity.jump.y", CHAR_CONST_FLOAT},
    {"velocity.jump.neu.x", CHAR_CONST_FLOAT},
    {"velocity.jump.fwd.x", CHAR_CONST_FLOAT},
    {"velocity.jump.back.x", CHAR_CONST_FLOAT},
    {"velocity.jump.up.x", CHAR_CONST_FLOAT},
    {"velocity.jump.down.x", CHAR_CONST_FLOAT},
    {"velocity.runjump.y", CHAR_CONST_FLOAT},
    {"velocity.runjump.fwd.x", CHAR_CONST_FLOAT},
    {"velocity.runjump.back.x", CHAR_CONST_FLOAT},
    {"velocity.runjump.up.x", CHAR_CONST_FLOAT},
    {"velocity.runjump.down.x", CHAR_CONST_FLOAT},
    {"movement.airjump.num", CHAR_CONST_INT},
    {"movement.airjump.height", CHAR_CONST_INT},
    {"velocity.airjump.y", CHAR_CONST_FLOAT},
    {"velocity.airjump.neu.x", CHAR_CONST_FLOAT},
    {"velocity.airjump.fwd.x", CHAR_CONST_FLOAT},
    {"velocity.airjump.back.x", CHAR_CONST_FLOAT},
    {"velocity.airjump.up.x", CHAR_CONST_FLOAT},
    {"velocity.airjump.down.x", CHAR_CONST_FLOAT},
    {"movement.yaccel", CHAR_CONST_FLOAT},
    {"movement.stand.friction", CHAR_CONST_FLOAT},
    {"movement.crouch.friction", CHAR_CONST_FLOAT},
    {"data.sparkno", CHAR_CONST_INT},
    {"data.guard.sparkno", CHAR_CONST_INT},
    {"data.ko.echo", CHAR_CONST_INT},
    {"size.draw.offset.x", CHAR_CONST_INT},
    {"size.draw.offset.y", CHAR_CONST_INT},
    {"data.intpersistindex", CHAR_CONST_INT},
    {"data.floatpersistindex", CHAR_CONST_INT},
    {"velocity.air.gethit.groundrecover.x", CHAR_CONST_FLOAT},
    {"velocity.air.gethit.groundrecover.y", CHAR_CONST_FLOAT},
    {"velocity.air.gethit.airrecover.mul.x", CHAR_CONST_FLOAT},
    {"velocity.air.gethit.airrecover.mul.y", CHAR_CONST_FLOAT},
    {"velocity.air.gethit.airrecover.add.x", CHAR_CONST_FLOAT},
    {"velocity.air.gethit.airrecover.add.y", CHAR_CONST_FLOAT},
    {"velocity.air.gethit.airrecover.back", CHAR_CONST_FLOAT},
    {"velocity.air.gethit.airrecover.fwd", CHAR_CONST_FLOAT},
    {"velocity.air.gethit.airrecover.up", CHAR_CONST_FLOAT},
    {"velocity.air.gethit.airrecover.down", CHAR_CONST_FLOAT},
    {"movement.stand.friction.threshold", CHAR_CONST_FLOAT},
    {"movement.crouch.friction.threshold", CHAR_CONST_FLOAT},
    {"movement.air.gethit.groundlevel", CHAR_CONST_FLOAT},
    {"movement.air.gethit.groundrecover.ground.threshold", CHAR_CONST_FLOAT},
    {"movement.air.gethit.groundrecover.groundlevel", CHAR_CONST_FLOAT},
    {"movement.air.gethit.airrecover.threshold", CHAR_CONST_FLOAT},
    {"movement.air.gethit.airrecover.yaccel", CHAR_CONST_FLOAT},
    {"movement.air.gethit.trip.groundlevel", CHAR_CONST_FLOAT},
    {"movement.down.bounce.offset.x", CHAR_CONST_FLOAT},
    {"movement.down.bounce.offset.y", CHAR_CONST_FLOAT},
    {"movement.down.bounce.yaccel", CHAR_CONST_FLOAT},
    {"movement.down.bounce.groundlevel", CHAR_CONST_FLOAT},
    {"movement.down.friction.threshold", CHAR_CONST_FLOAT},
};
// Catches a missing or extra entry at compile time, but not two entries swapped.
static_assert(sizeof kConsts / sizeof kConsts[0] == CHAR_CONST_COUNT, "one entry per constant");

// Scaled defaults for ints truncate toward zero.
int ScaledInt(float n, float k) { return TruncToIntSat((double)(n * k)); }

// Reads a key of "%i,%i" (or "%f,%f") into the fields that follow each other;
// a shorter list leaves the later ones as they were.
void GetInts(TxtParseFile *f, const char *key, int32_t *a, int32_t *b) {
  // The locals start from the current values and are copied back only as far as the parser's count
  // reaches. Whatever default the caller stored before the call thus survives a missing key, and
  // "4" for a pair changes only the first field.
  int x = *a, y = b ? *b : 0;
  int n = b ? TxtParseGetValues(f, key, "%i,%i", &x, &y) : TxtParseGetValues(f, key, "%i", &x);
  if (n >= 1) *a = x;
  if (b && n >= 2) *b = y;
}

// Float twin of GetInts with the same rule: the fields must hold their defaults before the call,
// and b may be NULL for a single value.
void GetFloats(TxtParseFile *f, const char *key, float *a, float *b) {
  float x = *a, y = b ? *b : 0.0f;
  int n = b ? TxtParseGetValues(f, key, "%f,%f", &x, &y) : TxtParseGetValues(f, key, "%f", &x);
  if (n >= 1) *a = x;
  if (b && n >= 2) *b = y;
}

// Selects the [Data] group first, since the reads below pass only a key. The six required values
// go into locals, so a missing one returns 0 before any constant is changed.
int LoadData(CharDef *def, TxtParseFile *f) {
  CharConstants *c = &def->constants;
  if (TxtParseFindGroup(f, "Data") < 0) {
    ErrorTextSet("Can't access Data");
    return 0;
  }
  int life, attack, defence, liedown, juggle;
  float fallUp;
  if (!TxtParseGetInt("life", f, &life) || !TxtParseGetInt("attack", f, &attack) ||
      !TxtParseGetInt("defence", f, &defence) || !TxtParseGetFloat("fall.defence_up", f, &fallUp) ||
      !TxtParseGetInt("liedown.time", f, &liedown) || !TxtParseGetInt("airjuggle", f, &juggle)) {
    ErrorTextSet("Can't load Data constants");
    return 0;
  }
  c->life = life;
  c->attack = attack;
  // Damage taken is divided by the defence and fall.defence_up sits in a
  // divisor: hold both where the divisions stay defined.
  c->defence = defence < 1 ? 1 : defence;
  // Written as a negated comparison so that NaN is caught along with values of -99 and below. The
  // divisor below is then at least 1.
  if (!(fallUp > -99.0f)) fallUp = -99.0f;
  c->liedownTime = liedown;
  c->airJuggle = juggle;
  // The volume scale is stored in the definition itself, not in the constants, so it has no entry
  // in the name table.
  TxtParseGetDoubleDef(100.0, "volumescale", f, &def->volumeScale);
  // These defaults have to be in place before the reads that follow. The two spark numbers get
  // none here and keep what the definition already held when their keys are absent.
  c->power = 3000;
  c->koEcho = 1;
  c->intPersistIndex = CHAR_INT_PERSIST_MAX;
  c->floatPersistIndex = CHAR_FLOAT_PERSIST_MAX;
  GetInts(f, "power", &c->power, nullptr);
  GetInts(f, "sparkno", &c->sparkNo, nullptr);
  GetInts(f, "guard.sparkno", &c->guardSparkNo, nullptr);
  GetInts(f, "ko.echo", &c->koEcho, nullptr);
  TxtParseGetInt("IntPersistIndex", f, &c->intPersistIndex);
  TxtParseGetInt("FloatPersistIndex", f, &c->floatPersistIndex);
  // Turns a percentage of extra defence into a damage factor: 50 gives 100 / 150, about 0.67, and
  // 0 gives 1. At the lower bound of -99 the factor is 100.
  c->fallDefenceMul = 100.0f / (fallUp + 100.0f);
  // Both persist indexes end up within 0 and their maximum, whatever the file says; the maximum is
  // also the default.
  if (c->intPersistIndex < 0) c->intPersistIndex = 0;
  if (c->intPersistIndex > CHAR_INT_PERSIST_MAX) c->intPersistIndex = CHAR_INT_PERSIST_MAX;
  if (c->floatPersistIndex < 0) c->floatPersistIndex = 0;
  if (c->floatPersistIndex > CHAR_FLOAT_PERSIST_MAX) c->floatPersistIndex = CHAR_FLOAT_PERSIST_MAX;
  return 1;
}

// Fills the sizes in three steps: scaled defaults, the four required widths, then the optional
// keys. The defaults are written before the required keys are checked, so a failed load leaves
// them in the constants.
int LoadSize(CharConstants *c, TxtParseFile *f, float k) {
  if (TxtParseFindGroup(f, "Size") < 0) {
    ErrorTextSet("Can't access Size constants");
    return 0;
  }
  // The drawing scales are plain factors, so they are not multiplied by k as the distances below
  // are.
  c->xscale = 1.0f;
  c->yscale = 1.0f;
  // With k = 2 the default attack distance of 160 becomes 320 and the head offset of -90 becomes
  // -180. With k = 1.5 the offset of -5 gives -7, not -8. Only defaults are scaled; numbers from
  // the file are stored as written.
  c->attackZWidthFront = ScaledInt(4, k);
  c->attackZWidthBack = ScaledInt(4, k);
  c->attackDist = ScaledInt(160, k);
  c->projAttackDist = ScaledInt(90, k);
  c->height = ScaledInt(60, k);
  c->headPosX = ScaledInt(-5, k);
  c->headPosY = ScaledInt(-90, k);
  c->midPosX = ScaledInt(-5, k);
  c->midPosY = ScaledInt(-60, k);
  int gb, gf, ab, af;
  if (!TxtParseGetInt("ground.back", f, &gb) || !TxtParseGetInt("ground.front", f, &gf) ||
      !TxtParseGetInt("air.back", f, &ab) || !TxtParseGetInt("air.front", f, &af)) {
    ErrorTextSet("Can't load Size constants");
    return 0;
  }
  c->groundBack = gb;
  c->groundFront = gf;
  c->airBack = ab;
  c->airFront = af;
  GetInts(f, "height", &c->height, nullptr);
  GetFloats(f, "xscale", &c->xscale, nullptr);
  GetFloats(f, "yscale", &c->yscale, nullptr);
  // The draw offset, proj.doscale and shadowoffset have no default in this function, so without
  // their keys they keep the value the constants came in with.
  GetInts(f, "draw.offset", &c->drawOffsetX, &c->drawOffsetY);
  GetInts(f, "attack.z.width", &c->attackZWidthFront, &c->attackZWidthBack);
  GetInts(f, "attack.dist", &c->attackDist, nullptr);
  GetInts(f, "proj.attack.dist", &c->projAttackDist, nullptr);
  GetInts(f, "proj.doscale", &c->projDoScale, nullptr);
  GetInts(f, "head.pos", &c->headPosX, &c->headPosY);
  GetInts(f, "mid.pos", &c->midPosX, &c->midPosY);
  GetInts(f, "shadowoffset", &c->shadowOffset, nullptr);
  return 1;
}

// Requires the group but no single key in it. A walk, run or jump speed missing from the file
// keeps the value already in the constants.
int LoadVelocity(CharConstants *c, TxtParseFile *f, float k) {
  if (TxtParseFindGroup(f, "Velocity") < 0) {
    ErrorTextSet("Can't access Velocity constants");
    return 0;
  }
  GetFloats(f, "walk.fwd", &c->walkFwd, nullptr);
  GetFloats(f, "walk.back", &c->walkBack, nullptr);
  GetFloats(f, "walk.up", &c->walkUp, nullptr);
  GetFloats(f, "walk.down", &c->walkDown, nullptr);
  GetFloats(f, "run.fwd", &c->runFwdX, &c->runFwdY);
  GetFloats(f, "run.back", &c->runBackX, &c->runBackY);
  GetFloats(f, "run.up", &c->runUpX, &c->runUpY);
  GetFloats(f, "run.down", &c->runDownX, &c->runDownY);
  // The second number of jump.neu is the vertical speed for every plain jump; the other jump keys
  // supply only a horizontal one.
  GetFloats(f, "jump.neu", &c->jumpNeuX, &c->jumpY);
  GetFloats(f, "jump.fwd", &c->jumpFwdX, nullptr);
  GetFloats(f, "jump.back", &c->jumpBackX, nullptr);
  GetFloats(f, "jump.down", &c->jumpDownX, nullptr);
  GetFloats(f, "jump.up", &c->jumpUpX, nullptr);
  // Running and air jumps start as copies of the plain jump, so this block must stay after the
  // jump keys and before the runjump and airjump keys. If jump.fwd is 2.5 and airjump.fwd is
  // absent, the air jump also moves at 2.5; moved further up, the copies would miss the file's
  // values.
  c->runJumpFwdX = c->jumpFwdX;
  c->runJumpBackX = c->jumpBackX;
  c->runJumpUpX = c->jumpUpX;
  c->runJumpDownX = c->jumpDownX;
  c->airJumpY = c->jumpY;
  c->airJumpNeuX = c->jumpNeuX;
  c->airJumpFwdX = c->jumpFwdX;
  c->airJumpBackX = c->jumpBackX;
  c->airJumpUpX = c->jumpUpX;
  c->airJumpDownX = c->jumpDownX;
  GetFloats(f, "runjump.fwd", &c->runJumpFwdX, &c->runJumpY);
  GetFloats(f, "runjump.back", &c->runJumpBackX, nullptr);
  GetFloats(f, "runjump.down", &c->runJumpDownX, nullptr);
  GetFloats(f, "runjump.up", &c->runJumpUpX, nullptr);
  // As with jump.neu, the second number sets the vertical speed shared by all air jumps. If only
  // one number is given, the speed copied from the plain jump stays.
  GetFloats(f, "airjump.neu", &c->airJumpNeuX, &c->airJumpY);
  GetFloats(f, "airjump.fwd", &c->airJumpFwdX, nullptr);
  GetFloats(f, "airjump.back", &c->airJumpBackX, nullptr);
  GetFloats(f, "airjump.down", &c->airJumpDownX, nullptr);
  GetFloats(f, "airjump.up", &c->airJumpUpX, nullptr);
  // Speeds are multiplied by k, so with k = 2 the vertical ground recovery of -3.5 becomes -7. The
  // two mul values are ratios applied to a speed and stay 0.5 and 0.2 in any coordinate space.
  c->airGetHitGroundRecoverX = -0.15f * k;
  c->airGetHitGroundRecoverY = -3.5f * k;
  c->airGetHitAirRecoverMulX = 0.5f;
  c->airGetHitAirRecoverMulY = 0.2f;
  c->airGetHitAirRecoverAddX = 0.0f * k;
  c->airGetHitAirRecoverAddY = -4.5f * k;
  c->airGetHitAirRecoverBack = -1.0f * k;
  c->airGetHitAirRecoverFwd = 0.0f * k;
  c->airGetHitAirRecoverUp = -2.0f * k;
  c->airGetHitAirRecoverDown = 1.5f * k;
  GetFloats(f, "air.gethit.groundrecover", &c->airGetHitGroundRecoverX, &c->airGetHitGroundRecoverY);
  GetFloats(f, "air.gethit.airrecover.mul", &c->airGetHitAirRecoverMulX, &c->airGetHitAirRecoverMulY);
  GetFloats(f, "air.gethit.airrecover.add", &c->airGetHitAirRecoverAddX, &c->airGetHitAirRecoverAddY);
  GetFloats(f, "air.gethit.airrecover.back", &c->airGetHitAirRecoverBack, nullptr);
  GetFloats(f, "air.gethit.airrecover.fwd", &c->airGetHitAirRecoverFwd, nullptr);
  GetFloats(f, "air.gethit.airrecover.up", &c->airGetHitAirRecoverUp, nullptr);
  GetFloats(f, "air.gethit.airrecover.down", &c->airGetHitAirRecoverDown, nullptr);
  return 1;
}

// Only yaccel and the two frictions are required, and they are read into locals so that a missing
// one leaves the movement constants untouched. The groups loaded before this one keep their new
// values even then.
int LoadMovement(CharConstants *c, TxtParseFile *f, float k) {
  if (TxtParseFindGroup(f, "Movement") < 0) {
    ErrorTextSet("Can't access Movement constants");
    return 0;
  }
  float yaccel, stand, crouch;
  if (!TxtParseGetFloat("yaccel", f, &yaccel) || !TxtParseGetFloat("stand.friction", f, &stand) ||
      !TxtParseGetFloat("crouch.friction", f, &crouch)) {
    ErrorTextSet("Can't load movement constants");
    return 0;
  }
  c->yaccel = yaccel;
  c->standFriction = stand;
  c->crouchFriction = crouch;
  // Both air jump settings are optional and have no default here, so an absent key leaves the
  // earlier value.
  GetInts(f, "airjump.num", &c->airJumpNum, nullptr);
  GetInts(f, "airjump.height", &c->airJumpHeight, nullptr);
  // Thresholds, ground levels, offsets and accelerations are all lengths or speeds, hence the
  // factor k on each: at k = 2 the standing friction threshold is 4 and the bounce offset is 40
  // down the y axis. They must be set before the reads below, which keep them when a key is
  // missing.
  c->standFrictionThreshold = 2.0f * k;
  c->crouchFrictionThreshold = 0.0f * k;
  c->airGetHitGroundLevel = 10.0f * k;
  c->airGetHitGroundRecoverGroundThreshold = -20.0f * k;
  c->airGetHitGroundRecoverGroundLevel = 10.0f * k;
  c->airGetHitAirRecoverThreshold = -1.0f * k;
  c->airGetHitAirRecoverYaccel = 0.35f * k;
  c->airGetHitTripGroundLevel = 15.0f * k;
  c->downBounceOffsetX = 0.0f * k;
  c->downBounceOffsetY = 20.0f * k;
  c->downBounceYaccel = 0.4f * k;
  c->downBounceGroundLevel = 12.0f * k;
  c->downFrictionThreshold = 0.05f * k;
  GetFloats(f, "stand.friction.threshold", &c->standFrictionThreshold, nullptr);
  GetFloats(f, "crouch.friction.threshold", &c->crouchFrictionThreshold, nullptr);
  GetFloats(f, "air.gethit.groundlevel", &c->airGetHitGroundLevel, nullptr);
  GetFloats(f, "air.gethit.groundrecover.ground.threshold", &c->airGetHitGroundRecoverGroundThreshold,
            nullptr);
  GetFloats(f, "air.gethit.groundrecover.groundlevel", &c->airGetHitGroundRecoverGroundLevel, nullptr);
  GetFloats(f, "air.gethit.airrecover.threshold", &c->airGetHitAirRecoverThreshold, nullptr);
  GetFloats(f, "air.gethit.airrecover.yaccel", &c->airGetHitAirRecoverYaccel, nullptr);
  GetFloats(f, "air.gethit.trip.groundlevel", &c->airGetHitTripGroundLevel, nullptr);
  GetFloats(f, "down.bounce.offset", &c->downBounceOffsetX, &c->downBounceOffsetY);
  GetFloats(f, "down.bounce.yaccel", &c->downBounceYaccel, nullptr);
  GetFloats(f, "down.bounce.groundlevel", &c->downBounceGroundLevel, nullptr);
  GetFloats(f, "down.friction.threshold", &c->downFrictionThreshold, nullptr);
  return 1;
}

// Without a [Quotes] group the definition keeps its quotes and count as they are. With one, every
// slot is replaced, including those whose key is missing, which become NULL.
void LoadQuotes(CharDef *def, TxtParseFile *f) {
  if (TxtParseFindGroup(f, "Quotes") < 0) return;
  def->quoteCount = 0;
  for (int i = 0; i < CHAR_QUOTE_COUNT; i++) {
    char key[16];
    snprintf(key, sizeof key, "victory%i", i);
    // The definition owns its quote strings, so the old one is freed before its pointer is
    // overwritten; the slots must hold NULL or a heap string on entry.
    free(def->quotes[i]);
    def->quotes[i] = TxtParseGetString(key, f);
    // Counts filled slots, not the highest number used: with only victory1 and victory5 given, the
    // count is 2 and the slots between them are NULL. Code that walks the quotes has to test each
    // slot instead of stopping at the count.
    if (def->quotes[i]) def->quoteCount++;
  }
}

}  // namespace

const char *const CharConstTypeNames[CHAR_CONST_TYPE_COUNT] = {"int", "float"};

const char *CharConstName(int i) { return i >= 0 && i < CHAR_CONST_COUNT ? kConsts[i].name : nullptr; }

// The result of -1 cannot clash with a real type, because the table stores types as unsigned char.
int CharConstType(int i) { return i >= 0 && i < CHAR_CONST_COUNT ? kConsts[i].type : -1; }

// Compares the full dotted name without regard to case, so "Data.Life" finds index 0. The -1 for
// an unknown name can go straight into the other lookups, which treat it as out of range.
int CharConstFindName(const char *name) {
  for (int i = 0; i < CHAR_CONST_COUNT; i++)
    if (StrEqNoCase(name, kConsts[i].name)) return i;
  return -1;
}

// Reads the word at the constant's index and converts it according to the table's type. A float is
// cut toward zero and held within the int range, so a fall.defence_mul of 0.67 reads as 0. A NULL
// struct or bad index also gives 0, which callers cannot tell from a stored 0.
int CharConstGetInt(const CharConstants *c, int i) {
  if (!c || i < 0 || i >= CHAR_CONST_COUNT) return 0;
  const unsigned char *word = (const unsigned char *)c + 4 * i;
  if (kConsts[i].type == CHAR_CONST_FLOAT) {
    float f;
    // memcpy moves the raw bits without reading the struct through a pointer of the wrong type.
    memcpy(&f, word, 4);
    return TruncToIntSat(f);
  }
  int32_t v;
  memcpy(&v, word, 4);
  return v;
}

// Counterpart of CharConstGetInt: float words come back unchanged and int words are converted,
// which loses exactness for magnitudes above 2^24.
float CharConstGetFloat(const CharConstants *c, int i) {
  if (!c || i < 0 || i >= CHAR_CONST_COUNT) return 0.0f;
  const unsigned char *word = (const unsigned char *)c + 4 * i;
  if (kConsts[i].type == CHAR_CONST_INT) {
    int32_t v;
    memcpy(&v, word, 4);
    return (float)v;
  }
  float f;
  memcpy(&f, word, 4);
  return f;
}

// Gives the factor that carries a default written for a 320-wide space into the character's own
// coordinates. A 640-wide game with a character scale of 1 gives 2; the same game with a character
// scale of 2 gives 1.
float CharDefaultScale(const CharLoadSettings *game, const CharDef *def) {
  float scale = def ? def->coordMap.xScale : 1.0f;
  // The negated test also replaces NaN, so the division below never meets zero or a negative
  // scale.
  if (!(scale > 0.0f)) scale = 1.0f;
  // Without game settings the width counts as 320, and the factor is simply 1 / scale.
  int width = game ? TruncToIntSat(game->gameCoord.width) : 320;
  return ((float)width / 320.0f) / scale;
}

// The loaders run left to right and stop at the first failure, whose message stays in the error
// text; NULL arguments return 0 without setting one. A failed load can leave the constants partly
// filled, so the definition should not be used after a 0. The scale is taken from the definition's
// coordMap, which must therefore be set before this call.
int CharLoadConstants(const CharLoadSettings *game, CharDef *def, TxtParseFile *file) {
  if (!def || !file) return 0;
  float k = CharDefaultScale(game, def);
  if (!LoadData(def, file) || !LoadSize(&def->constants, file, k) ||
      !LoadVelocity(&def->constants, file, k) || !LoadMovement(&def->constants, file, k))
    return 0;
  // Quotes come last and cannot fail the load, so they are touched only once all four required
  // groups have been read.
  LoadQuotes(def, file);
  return 1;
}
