// The key-table machinery of the parameter blocks and the blocks of
// AfterImage, EnvShake, Explod, PalFX, PlaySnd, HitOverride, Helper, Pause
// and SuperPause: tables, parsers and releases.
#include "characters/script/SCtrlBlock.h"

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>

#include "characters/script/HitAttr.h"
#include "characters/script/SCtrl.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"
#include "core/Video.h"

// Turns the keys of a controller's group into a parameter block of compiled expressions, driven by
// one table per block kind. A parser fetches its table with SCtrlBlockGetTable, has
// SCtrlBlockParseKeys write the defaults and compile the plain keys, and then reads the irregular
// keys by hand over those defaults. Plain int fields such as transKind or posType stand outside
// the tables, so the parser sets them itself. A parser that returns 0 leaves what it has compiled
// in the block; the matching SCtrlFree function releases it by walking a table of the same fields.
const char *const SCtrlBlockKindNames[SCTRL_BLOCK_COUNT] = {
    "afterimage",  "envshake", "explod", "modifyexplod", "palfx",  "playsnd",
    "hitoverride", "helper",   "pause",  "superpause",   "hitdef", "projectile"};

// Entries must stay in the order of the HELPER_TYPE enum, as those of SCtrlBlockKindNames must
// follow SCtrlBlockKind. A name left out would not fail to compile: the last entry would become a
// null pointer.
const char *const HelperTypeNames[HELPER_TYPE_COUNT] = {"normal", "player", "proj"};

namespace {

// Marks a float element as not given. It is the negative of FLT_MAX, not FLT_MIN, and survives the
// cast from the table's double to float unchanged.
const double kNone = -FLT_MAX;
// Marks an int element as not given. A double holds INT_MIN exactly, so the cast back to int in
// SCtrlBlockParseKeys yields the same value and comparisons with INT_MIN work.
const double kIntMin = (double)INT_MIN;

// For an array field the offset is that of element 0, and the elements after it are reached by
// counting Exprs from there.
#define OFS(type, field) offsetof(type, field)

// The alpha row starts at alphaSrc and has two elements, so alphaDst must stay directly behind
// alphaSrc in AfterImageParams. The row is a CODE key because trans can supply the same two
// values.
const SCtrlBlockKey kAfterImageKeys[] = {
    {"time", nullptr, "i", OFS(AfterImageParams, time), {1}, 0},
    {"length", nullptr, "i", OFS(AfterImageParams, length), {20}, 0},
    {"timegap", nullptr, "i", OFS(AfterImageParams, timeGap), {1}, 0},
    {"framegap", nullptr, "i", OFS(AfterImageParams, frameGap), {4}, 0},
    {"palcolor", nullptr, "i", OFS(AfterImageParams, palColor), {256}, 0},
    {"palinvertall", nullptr, "i", OFS(AfterImageParams, palInvertAll), {0}, 0},
    {"palbright", nullptr, "iii", OFS(AfterImageParams, palBright), {30, 30, 30}, 0},
    {"palcontrast", nullptr, "iii", OFS(AfterImageParams, palContrast), {120, 120, 220}, 0},
    {"palpostbright", nullptr, "iii", OFS(AfterImageParams, palPostBright), {0, 0, 0}, 0},
    {"paladd", nullptr, "iii", OFS(AfterImageParams, palAdd), {10, 10, 25}, 0},
    {"palmul", nullptr, "fff", OFS(AfterImageParams, palMul), {0.65, 0.65, 0.75}, 0},
    {"alpha", nullptr, "ii", OFS(AfterImageParams, alphaSrc), {256, 256}, SCTRL_KEY_CODE},
};

// A default phase of 0 looks the same as a given phase of 0, so the parser records the difference
// in phaseAbsent.
const SCtrlBlockKey kEnvShakeKeys[] = {
    {"time", nullptr, "i", OFS(EnvShakeParams, time), {0}, 0},
    {"dir", nullptr, "i", OFS(EnvShakeParams, dir), {0}, 0},
    {"freq", nullptr, "f", OFS(EnvShakeParams, freq), {60.0}, 0},
    {"ampl", nullptr, "i", OFS(EnvShakeParams, ampl), {-4}, 0},
    {"phase", nullptr, "f", OFS(EnvShakeParams, phase), {0.0}, 0},
};

// This table and kModifyExplodKeys describe the same fields of the same struct. A new Expr must be
// added to both, because SCtrlFreeExplod walks this one for either form.
const SCtrlBlockKey kExplodKeys[] = {
    {"id", nullptr, "i", OFS(ExplodParams, id), {0}, 0},
    {"anim", nullptr, "i", OFS(ExplodParams, anim), {0}, SCTRL_KEY_CODE},
    {"pos", nullptr, "ii", OFS(ExplodParams, pos), {0, 0}, 0},
    {"vel", "velocity", "ff", OFS(ExplodParams, vel), {0, 0}, 0},
    {"accel", nullptr, "ff", OFS(ExplodParams, accel), {0, 0}, 0},
    {"random", nullptr, "ii", OFS(ExplodParams, random), {0, 0}, 0},
    {"supermove", nullptr, "i", OFS(ExplodParams, superMove), {0}, 0},
    {"supermovetime", nullptr, "i", OFS(ExplodParams, superMoveTime), {0}, 0},
    {"pausemovetime", nullptr, "i", OFS(ExplodParams, pauseMoveTime), {0}, 0},
    {"removetime", nullptr, "i", OFS(ExplodParams, removeTime), {-2}, 0},
    {"scale", nullptr, "ff", OFS(ExplodParams, scale), {1.0, 1.0}, 0},
    {"bindtime", nullptr, "i", OFS(ExplodParams, bindTime), {1}, 0},
    {"sprpriority", nullptr, "i", OFS(ExplodParams, sprPriority), {0}, 0},
    {"ontop", nullptr, "i", OFS(ExplodParams, onTop), {0}, 0},
    {"facing", nullptr, "i", OFS(ExplodParams, facing), {1}, 0},
    {"vfacing", nullptr, "i", OFS(ExplodParams, vFacing), {1}, 0},
    {"shadow", nullptr, "iii", OFS(ExplodParams, shadow), {0, 0, 0}, 0},
    {"ownpal", nullptr, "i", OFS(ExplodParams, ownPal), {0}, 0},
    {"removeongethit", nullptr, "i", OFS(ExplodParams, removeOnGetHit), {0}, 0},
    {"ignorehitpause", nullptr, "i", OFS(ExplodParams, ignoreHitPause), {1}, 0},
    {"alpha", nullptr, "ii", OFS(ExplodParams, alpha), {256, 0}, SCTRL_KEY_CODE},
};

// The same fields; INT_MIN and -FLT_MAX leave an explod's value unchanged (velocity and
// acceleration too: a modify that does not name them keeps a moving explod moving).
const SCtrlBlockKey kModifyExplodKeys[] = {
    {"id", nullptr, "i", OFS(ExplodParams, id), {-1}, 0},
    {"anim", nullptr, "i", OFS(ExplodParams, anim), {0}, SCTRL_KEY_CODE},
    {"pos", nullptr, "ii", OFS(ExplodParams, pos), {0, 0}, 0},
    {"vel", "velocity", "ff", OFS(ExplodParams, vel), {kNone, kNone}, 0},
    {"accel", nullptr, "ff", OFS(ExplodParams, accel), {kNone, kNone}, 0},
    {"random", nullptr, "ii", OFS(ExplodParams, random), {0, 0}, 0},
    {"supermove", nullptr, "i", OFS(ExplodParams, superMove), {kIntMin}, 0},
    {"supermovetime", nullptr, "i", OFS(ExplodParams, superMoveTime), {kIntMin}, 0},
    {"pausemovetime", nullptr, "i", OFS(ExplodParams, pauseMoveTime), {kIntMin}, 0},
    {"removetime", nullptr, "i", OFS(ExplodParams, removeTime), {kIntMin}, 0},
    {"scale", nullptr, "ff", OFS(ExplodParams, scale), {kNone, kNone}, 0},
    {"bindtime", nullptr, "i", OFS(ExplodParams, bindTime), {kIntMin}, 0},
    {"sprpriority", nullptr, "i", OFS(ExplodParams, sprPriority), {kIntMin}, 0},
    {"ontop", nullptr, "i", OFS(ExplodParams, onTop), {kIntMin}, 0},
    {"facing", nullptr, "i", OFS(ExplodParams, facing), {1}, 0},
    {"vfacing", nullptr, "i", OFS(ExplodParams, vFacing), {1}, 0},
    {"shadow", nullptr, "iii", OFS(ExplodParams, shadow), {kIntMin, 0, 0}, 0},
    {"ownpal", nullptr, "i", OFS(ExplodParams, ownPal), {kIntMin}, 0},
    {"removeongethit", nullptr, "i", OFS(ExplodParams, removeOnGetHit), {kIntMin}, 0},
    {"ignorehitpause", nullptr, "i", OFS(ExplodParams, ignoreHitPause), {kIntMin}, 0},
    {"alpha", nullptr, "ii", OFS(ExplodParams, alpha), {kIntMin, kIntMin}, SCTRL_KEY_CODE},
};

// The period row is not read as a key of its own. It is there so that period gets its default of 0
// and is released with the rest; the value comes from the fourth element of sinadd. The two fields
// are not adjacent in PalFXParams, so one row could not cover all four values.
const SCtrlBlockKey kPalFXKeys[] = {
    {"time", nullptr, "i", OFS(PalFXParams, time), {0}, SCTRL_KEY_EMPTY},
    {"color", nullptr, "i", OFS(PalFXParams, color), {256}, 0},
    {"add", nullptr, "iii", OFS(PalFXParams, add), {0, 0, 0}, SCTRL_KEY_EXACT},
    {"mul", nullptr, "iii", OFS(PalFXParams, mul), {256, 256, 256}, SCTRL_KEY_EXACT},
    {"sinadd", nullptr, "iii", OFS(PalFXParams, sinAdd), {0, 0, 0}, SCTRL_KEY_CODE},
    {"invertall", nullptr, "i", OFS(PalFXParams, invertAll), {0}, 0},
    {"period", nullptr, "i", OFS(PalFXParams, period), {0}, SCTRL_KEY_CODE},  // sinadd's fourth value
};

// The value row fills group and number, which must stay adjacent in PlaySndParams. It has no
// default because the parser fails when the key is absent. Pan is a CODE key because abspan can
// fill the same field.
const SCtrlBlockKey kPlaySndKeys[] = {
    {"channel", nullptr, "i", OFS(PlaySndParams, channel), {-1}, 0},
    {"value", nullptr, "ii", OFS(PlaySndParams, group), {0, 0}, SCTRL_KEY_CODE | SCTRL_KEY_EMPTY},
    {"volume", nullptr, "i", OFS(PlaySndParams, volume), {0}, SCTRL_KEY_EMPTY},
    {"volumescale", nullptr, "f", OFS(PlaySndParams, volumeScale), {100.0}, 0},
    {"lowpriority", nullptr, "i", OFS(PlaySndParams, lowPriority), {0}, 0},
    {"freqmul", nullptr, "f", OFS(PlaySndParams, freqMul), {1.0}, 0},
    {"loop", nullptr, "i", OFS(PlaySndParams, loop), {0}, 0},
    {"pan", nullptr, "i", OFS(PlaySndParams, pan), {0}, SCTRL_KEY_CODE},
};

// The attr key has no row: it is stored as a plain int, and the tables describe Expr fields alone.
const SCtrlBlockKey kHitOverrideKeys[] = {
    {"stateno", nullptr, "i", OFS(HitOverrideParams, stateno), {-1}, 0},
    {"time", nullptr, "i", OFS(HitOverrideParams, time), {1}, 0},
    {"forceair", nullptr, "i", OFS(HitOverrideParams, forceAir), {0}, 0},
};

// The size keys default to kNone or kIntMin, so a size that was not given can be told from one
// given as 0. The keys name, helpertype and postype are not expressions and are read by
// SCtrlParseHelper.
const SCtrlBlockKey kHelperKeys[] = {
    {"id", nullptr, "i", OFS(HelperParams, id), {0}, 0},
    {"pos", nullptr, "ii", OFS(HelperParams, pos), {0, 0}, 0},
    {"facing", nullptr, "i", OFS(HelperParams, facing), {1}, 0},
    {"stateno", nullptr, "i", OFS(HelperParams, stateno), {0}, 0},
    {"keyctrl", nullptr, "i", OFS(HelperParams, keyCtrl), {0}, 0},
    {"ownpal", nullptr, "i", OFS(HelperParams, ownPal), {0}, 0},
    {"supermovetime", nullptr, "i", OFS(HelperParams, superMoveTime), {0}, 0},
    {"pausemovetime", nullptr, "i", OFS(HelperParams, pauseMoveTime), {0}, 0},
    {"size.xscale", nullptr, "f", OFS(HelperParams, xscale), {kNone}, 0},
    {"size.yscale", nullptr, "f", OFS(HelperParams, yscale), {kNone}, 0},
    {"size.ground.back", nullptr, "i", OFS(HelperParams, groundBack), {kIntMin}, 0},
    {"size.ground.front", nullptr, "i", OFS(HelperParams, groundFront), {kIntMin}, 0},
    {"size.air.back", nullptr, "i", OFS(HelperParams, airBack), {kIntMin}, 0},
    {"size.air.front", nullptr, "i", OFS(HelperParams, airFront), {kIntMin}, 0},
    {"size.height", nullptr, "i", OFS(HelperParams, height), {kIntMin}, 0},
    {"size.proj.doscale", nullptr, "i", OFS(HelperParams, projDoScale), {kIntMin}, 0},
    {"size.head.pos", nullptr, "ii", OFS(HelperParams, headPos), {kIntMin, kIntMin}, 0},
    {"size.mid.pos", nullptr, "ii", OFS(HelperParams, midPos), {kIntMin, kIntMin}, 0},
    {"size.shadowoffset", nullptr, "i", OFS(HelperParams, shadowOffset), {kIntMin}, 0},
};

// These four keys come back in kSuperPauseKeys with their own defaults, so a key added here does
// not reach SuperPause by itself.
const SCtrlBlockKey kPauseKeys[] = {
    {"time", nullptr, "i", OFS(PauseParams, time), {0}, 0},
    {"movetime", nullptr, "i", OFS(PauseParams, moveTime), {0}, 0},
    {"endcmdbuftime", nullptr, "i", OFS(PauseParams, endCmdBufTime), {0}, 0},
    {"pausebg", nullptr, "i", OFS(PauseParams, pauseBG), {0}, 0},
};

// The first four rows point into the nested PauseParams, and time defaults to 30 here instead of
// 0. The sound row needs soundGroup and soundNumber to stay adjacent.
const SCtrlBlockKey kSuperPauseKeys[] = {
    {"time", nullptr, "i", OFS(SuperPauseParams, pause.time), {30}, 0},
    {"movetime", nullptr, "i", OFS(SuperPauseParams, pause.moveTime), {0}, 0},
    {"endcmdbuftime", nullptr, "i", OFS(SuperPauseParams, pause.endCmdBufTime), {0}, 0},
    {"pausebg", nullptr, "i", OFS(SuperPauseParams, pause.pauseBG), {0}, 0},
    {"anim", nullptr, "i", OFS(SuperPauseParams, anim), {100}, SCTRL_KEY_CODE},
    {"pos", nullptr, "ff", OFS(SuperPauseParams, pos), {0, 0}, 0},
    {"darken", nullptr, "i", OFS(SuperPauseParams, darken), {1}, 0},
    {"p2defmul", nullptr, "f", OFS(SuperPauseParams, p2DefMul), {0}, 0},
    {"poweradd", nullptr, "i", OFS(SuperPauseParams, powerAdd), {0}, 0},
    {"unhittable", nullptr, "i", OFS(SuperPauseParams, unhittable), {1}, 0},
    {"sound", nullptr, "ii", OFS(SuperPauseParams, soundGroup), {-1, 0}, SCTRL_KEY_CODE},
};

#undef OFS

// Returns a pointer into the same string, at its terminator when there are only spaces. The cast
// keeps characters above 127 from reaching CharIsSpace as negative numbers.
const char *SkipSpaces(const char *s) {
  while (*s && CharIsSpace((unsigned char)*s)) s++;
  return s;
}

// Note the swapped argument order: SCtrlGetPrefixedKey takes the key first and the file last. The
// prefix may be null for blocks whose keys stand bare.
const char *PrefixedValue(TxtParseFile *file, const char *prefix, const char *key) {
  return SCtrlGetPrefixedKey(key, prefix, file);
}

// "trans" of AfterImage and Explod: the kind, and whether it brought its own alphas.
int ReadTrans(TxtParseFile *file, const char *prefix, int *kind, int *src, int *dst) {
  // When the key is absent, kind, src and dst stay as they were, so callers set their defaults
  // before the call.
  const char *v = PrefixedValue(file, prefix, "trans");
  if (!v) return 0;
  char name[64];
  // The name is cut to 63 characters. Both alphas are then set to INT_MIN, so a caller that still
  // finds INT_MIN knows the name brought no value for that one.
  snprintf(name, sizeof name, "%s", SkipSpaces(v));
  *src = INT_MIN;
  *dst = INT_MIN;
  *kind = BlendModeFromName(name, src, dst);
  return 1;
}

}  // namespace

// Defined with the hit definition and projectile blocks.
SCtrlBlockTable SCtrlHitDefTable(void);
SCtrlBlockTable SCtrlProjectileTable(void);

// The table is returned by value, but its keys pointer refers to static rows, so a row pointer
// stays valid after the caller's copy is gone.
SCtrlBlockTable SCtrlBlockGetTable(int kind) {
// The argument must be the array itself, since the count comes from sizeof: the five rows of
// kEnvShakeKeys give 5. A pointer would compile and give a wrong count.
#define TABLE(keys, type) \
  SCtrlBlockTable { keys, (int)(sizeof keys / sizeof keys[0]), sizeof(type) }
  switch (kind) {
    case SCTRL_BLOCK_AFTERIMAGE:
      return TABLE(kAfterImageKeys, AfterImageParams);
    case SCTRL_BLOCK_ENVSHAKE:
      return TABLE(kEnvShakeKeys, EnvShakeParams);
    case SCTRL_BLOCK_EXPLOD:
      return TABLE(kExplodKeys, ExplodParams);
    case SCTRL_BLOCK_MODIFYEXPLOD:
      // Same record as Explod, with other defaults.
      return TABLE(kModifyExplodKeys, ExplodParams);
    case SCTRL_BLOCK_PALFX:
      return TABLE(kPalFXKeys, PalFXParams);
    case SCTRL_BLOCK_PLAYSND:
      return TABLE(kPlaySndKeys, PlaySndParams);
    case SCTRL_BLOCK_HITOVERRIDE:
      return TABLE(kHitOverrideKeys, HitOverrideParams);
    case SCTRL_BLOCK_HELPER:
      return TABLE(kHelperKeys, HelperParams);
    case SCTRL_BLOCK_PAUSE:
      return TABLE(kPauseKeys, PauseParams);
    case SCTRL_BLOCK_SUPERPAUSE:
      return TABLE(kSuperPauseKeys, SuperPauseParams);
    case SCTRL_BLOCK_HITDEF:
      return SCtrlHitDefTable();
    case SCTRL_BLOCK_PROJECTILE:
      return SCtrlProjectileTable();
    default:
      LogPrintf("Warning: unknown parameter block kind %i\n", kind);
      // With a count of 0 the loops of SCtrlBlockParseKeys and SCtrlBlockFreeKeys do nothing, and
      // the parse returns 1.
      return SCtrlBlockTable{nullptr, 0, 0};
  }
#undef TABLE
}

// The offset is added in bytes and i in whole Exprs, so the cast to Expr pointer has to come
// between the two. For the alpha row of AfterImage, i = 1 gives alphaDst. The index is not checked
// against the format.
Expr *SCtrlBlockExpr(void *block, const SCtrlBlockKey *k, int i) {
  return (Expr *)((char *)block + k->offset) + i;
}

// Compiles one value into the elements of a row. The number of Expr pointers passed on must match
// the letters of the format, hence one call per length; the default branch covers four.
int SCtrlBlockParseValue(void *block, const SCtrlBlockKey *k, const char *value, CharDef *def) {
  int n = (int)strlen(k->format);
  Expr *e = SCtrlBlockExpr(block, k, 0);
  const char *end = nullptr;
  int got;
  switch (n) {
    case 1:
      got = SCtrlParseParamList(value, k->format, def, &end, e);
      break;
    case 2:
      got = SCtrlParseParamList(value, k->format, def, &end, e, e + 1);
      break;
    case 3:
      got = SCtrlParseParamList(value, k->format, def, &end, e, e + 1, e + 2);
      break;
    default:
      got = SCtrlParseParamList(value, k->format, def, &end, e, e + 1, e + 2, e + 3);
      break;
  }
  // The count is tested first because end may still be null when nothing was parsed. Text left
  // behind the list fails the key.
  if (got < 1 || *end) return 0;
  // Without EXACT a shorter list passes: one number is enough for palbright, while add = 10, 20
  // fails because 2 is not 3.
  if ((k->flags & SCTRL_KEY_EXACT) && got != n) return 0;
  return 1;
}

int SCtrlBlockParseKeys(void *block, const SCtrlBlockTable *table, TxtParseFile *file, const char *prefix,
                        CharDef *def) {
  // The first pass covers all rows, CODE keys included, before anything is compiled. A failure in
  // the second pass therefore leaves no element unvisited, and the block can be handed to its
  // SCtrlFree function.
  for (int r = 0; r < table->count; r++) {
    const SCtrlBlockKey *k = &table->keys[r];
    int n = (int)strlen(k->format);
    for (int i = 0; i < n; i++) {
      Expr *e = SCtrlBlockExpr(block, k, i);
      // ExprFree acts on what the block holds on entry, so the record must be in a state ExprFree
      // accepts before it is parsed.
      if (k->flags & SCTRL_KEY_EMPTY)
        ExprFree(e);
      else if (k->format[i] == 'f')
        ExprSetFloat(e, (float)k->defaults[i]);
      else
        ExprSetInt(e, (int)k->defaults[i]);
    }
  }
  for (int r = 0; r < table->count; r++) {
    const SCtrlBlockKey *k = &table->keys[r];
    // The block's own parser reads these keys after this function returns.
    if (k->flags & SCTRL_KEY_CODE) continue;
    const char *v = PrefixedValue(file, prefix, k->key);
    // When both names are present the first wins: a group with vel and velocity uses vel, and
    // velocity is not even compiled.
    if (!v && k->alt) v = PrefixedValue(file, prefix, k->alt);
    if (v && !SCtrlBlockParseValue(block, k, v, def)) return 0;
  }
  return 1;
}

// Covers CODE and EMPTY keys as well, since flags play no part in ownership. Int and char fields
// of the record are left as they are. A null block is accepted.
void SCtrlBlockFreeKeys(void *block, const SCtrlBlockTable *table) {
  if (!block) return;
  for (int r = 0; r < table->count; r++) {
    const SCtrlBlockKey *k = &table->keys[r];
    for (int i = 0; k->format[i]; i++) ExprFree(SCtrlBlockExpr(block, k, i));
  }
}

namespace {

// The match is exact and case sensitive. The callers use the result without a null test, so they
// must pass a key that has a row in the table.
const SCtrlBlockKey *FindKey(const SCtrlBlockTable *t, const char *key) {
  for (int r = 0; r < t->count; r++)
    if (strcmp(t->keys[r].key, key) == 0) return &t->keys[r];
  return nullptr;
}

// A CODE key read from its (prefixed) value -> 1 also when absent.
int ParseCodeKey(void *block, const SCtrlBlockTable *t, TxtParseFile *file, const char *prefix,
                 const char *key, CharDef *def) {
  const SCtrlBlockKey *k = FindKey(t, key);
  const char *v = PrefixedValue(file, prefix, key);
  return !v || SCtrlBlockParseValue(block, k, v, def);
}

// Fetches the table again instead of keeping it in the block, so the kind must be one whose rows
// describe the record passed in.
void FreeBlock(void *block, int kind) {
  SCtrlBlockTable t = SCtrlBlockGetTable(kind);
  SCtrlBlockFreeKeys(block, &t);
}

}  // namespace

// The game width is rebuilt from the character: a local width of 640 with an xScale of 0.5 gives
// 320. Without a character it is 320, and the null def is passed on. Only the width is filled in
// the zeroed settings.
float SCtrlScaledDefault(const CharDef *def) {
  // The game width is the character's width in game units.
  CharLoadSettings game{};
  game.gameCoord.width = def ? def->localCoord.width * def->coordMap.xScale : 320.0f;
  return CharDefaultScale(&game, def);
}

// The key is read without a prefix. An absent key keeps the caller's default, even the INT_MIN of
// ModifyExplod, because the test for negative values applies to a parsed type alone. After a
// failure *posType holds the negative result.
int SCtrlBlockReadPosType(TxtParseFile *file, int *posType) {
  const char *v = TxtParseGetValue(file, "postype");
  if (!v) return 1;
  *posType = SCtrlParsePosType(v);
  if (*posType >= 0) return 1;
  ErrorTextSetf("Illegal postype: %s", v);
  return 0;
}

// ---- AfterImage ----

int SCtrlParseAfterImage(AfterImageParams *b, TxtParseFile *file, CharDef *def, const char *prefix) {
  SCtrlBlockTable t = SCtrlBlockGetTable(SCTRL_BLOCK_AFTERIMAGE);
  if (!SCtrlBlockParseKeys(b, &t, file, prefix, def)) return 0;
  // Kept when trans is absent. It must be set before ReadTrans, which may overwrite it.
  b->transKind = 0;
  int src = INT_MIN, dst = INT_MIN;
  // Kind -2 passes over the alphas of the name, so the table's 256, 256 stand unless the alpha key
  // gives others.
  if (ReadTrans(file, prefix, &b->transKind, &src, &dst) && b->transKind != -2) {
    // A name without a source alpha gets 256, and a missing destination keeps the table default,
    // also 256.
    ExprSetInt(&b->alphaSrc, src != INT_MIN ? src : 256);
    if (dst != INT_MIN) ExprSetInt(&b->alphaDst, dst);
    // A source alpha from the name settles the matter: an alpha key in the same group is then not
    // read.
    if (src != INT_MIN) return 1;
  }
  return ParseCodeKey(b, &t, file, prefix, "alpha", def);
}

void SCtrlFreeAfterImage(AfterImageParams *b) { FreeBlock(b, SCTRL_BLOCK_AFTERIMAGE); }

// ---- EnvShake ----

int SCtrlParseEnvShake(const char *prefix, EnvShakeParams *b, TxtParseFile *file, CharDef *def) {
  SCtrlBlockTable t = SCtrlBlockGetTable(SCTRL_BLOCK_ENVSHAKE);
  if (!SCtrlBlockParseKeys(b, &t, file, prefix, def)) return 0;
  // Looks the key up again with the same prefix, because the compiled value cannot show whether it
  // was given or is the default.
  b->phaseAbsent = PrefixedValue(file, prefix, "phase") == nullptr;
  return 1;
}

void SCtrlFreeEnvShake(EnvShakeParams *b) { FreeBlock(b, SCTRL_BLOCK_ENVSHAKE); }

// ---- Explod and ModifyExplod ----

int SCtrlParseExplod(ExplodParams *b, CharDef *def, int modify, TxtParseFile *file) {
  // One parser serves both forms. The choice of table decides the defaults, and modify decides
  // those of the int fields below.
  SCtrlBlockTable t = SCtrlBlockGetTable(modify ? SCTRL_BLOCK_MODIFYEXPLOD : SCTRL_BLOCK_EXPLOD);
  if (!SCtrlBlockParseKeys(b, &t, file, nullptr, def)) return 0;
  b->fightFx = 0;
  const char *anim = TxtParseGetValue(file, "anim");
  if (anim) {
    anim = SkipSpaces(anim);
    // A leading f in either case selects fightFx and is removed before compiling: F120 gives
    // fightFx 1 and anim 120, while 120 leaves fightFx at 0.
    if (CharToLower((unsigned char)*anim) == 'f') {
      b->fightFx = 1;
      anim++;
    }
    if (!SCtrlBlockParseValue(b, FindKey(&t, "anim"), anim, def)) return 0;
  }
  // INT_MIN stands for not given in the modify form, like the kIntMin defaults of its table. The
  // same holds for transKind below.
  b->posType = modify ? INT_MIN : POSTYPE_P1;
  if (!SCtrlBlockReadPosType(file, &b->posType)) return 0;
  b->transKind = modify ? INT_MIN : -1;
  int src = INT_MIN, dst = INT_MIN;
  if (ReadTrans(file, nullptr, &b->transKind, &src, &dst)) {
    // Unlike in AfterImage, kind -2 ends the parse here: the alpha key is not read and the table's
    // alphas stay.
    if (b->transKind == -2) return 1;
    // Both values are stored once the source is known, so a name that brings a source alone puts
    // INT_MIN in alpha[1]. The alpha key is then passed over.
    if (src != INT_MIN) {
      ExprSetInt(&b->alpha[0], src);
      ExprSetInt(&b->alpha[1], dst);
      return 1;
    }
    // The name brought no source alpha, so the pair is 256, 0 for Explod or INT_MIN twice for
    // ModifyExplod before the alpha key is tried.
    ExprSetInt(&b->alpha[0], modify ? INT_MIN : 256);
    if (modify) ExprSetInt(&b->alpha[1], INT_MIN);
  }
  // Also reached without trans, so alpha can be given alone.
  return ParseCodeKey(b, &t, file, nullptr, "alpha", def);
}

// Serves ModifyExplod too: both tables name the same fields with the same formats, and defaults do
// not matter for a release.
void SCtrlFreeExplod(ExplodParams *b) { FreeBlock(b, SCTRL_BLOCK_EXPLOD); }

// ---- PalFX ----

int SCtrlParsePalFX(PalFXParams *b, TxtParseFile *file, CharDef *def, int inHitDef) {
  const char *prefix = inHitDef ? "palfx." : nullptr;
  SCtrlBlockTable t = SCtrlBlockGetTable(SCTRL_BLOCK_PALFX);
  if (!SCtrlBlockParseKeys(b, &t, file, prefix, def)) return 0;
  const char *v = PrefixedValue(file, prefix, "sinadd");
  if (!v) return 1;
  const char *end = nullptr;
  // Three sums and the period are read as one list. With 10, 20, 30, 8 the period is 8; with 10,
  // 20, 30 the count is 3, which is accepted and leaves period at its default of 0.
  int n = SCtrlParseParamList(v, "iiii", def, &end, &b->sinAdd[0], &b->sinAdd[1], &b->sinAdd[2], &b->period);
  // The count is tested before end is followed, as end may be null when nothing was parsed. Two
  // elements fail.
  return n >= 3 && !*end;
}

void SCtrlFreePalFX(PalFXParams *b) { FreeBlock(b, SCTRL_BLOCK_PALFX); }

// ---- PlaySnd ----

int SCtrlParsePlaySnd(PlaySndParams *b, TxtParseFile *file, CharDef *def) {
  SCtrlBlockTable t = SCtrlBlockGetTable(SCTRL_BLOCK_PLAYSND);
  if (!SCtrlBlockParseKeys(b, &t, file, nullptr, def)) return 0;
  const char *v = TxtParseGetValue(file, "value");
  // The value key is required; this path returns 0 without setting an error text itself.
  if (!v) return 0;
  // Set before the call, which receives its address and can replace it.
  b->common = 0;
  if (!SCtrlParseSoundRef(v, &b->common, &b->group, &b->number, def)) return 0;
  const char *pan = TxtParseGetValue(file, "abspan");
  b->absPan = pan != nullptr;
  // Abspan takes precedence and pan is then not looked at. Both land in the pan field, and absPan
  // tells which key it was.
  if (!pan) pan = TxtParseGetValue(file, "pan");
  return !pan || SCtrlBlockParseValue(b, FindKey(&t, "pan"), pan, def);
}

void SCtrlFreePlaySnd(PlaySndParams *b) { FreeBlock(b, SCTRL_BLOCK_PLAYSND); }

// ---- HitOverride ----

int SCtrlParseHitOverride(HitOverrideParams *b, TxtParseFile *file, CharDef *def) {
  SCtrlBlockTable t = SCtrlBlockGetTable(SCTRL_BLOCK_HITOVERRIDE);
  if (!SCtrlBlockParseKeys(b, &t, file, nullptr, def)) return 0;
  b->attr = 0;
  const char *v = TxtParseGetValue(file, "attr");
  if (v) {
    // A negative result marks a bad value, so it must be caught here; 0 stands for an absent key.
    b->attr = HitAttrParse(v, nullptr);
    if (b->attr < 0) {
      ErrorTextSetf("Invalid attr: %s", v);
      return 0;
    }
  }
  return 1;
}

void SCtrlFreeHitOverride(HitOverrideParams *b) { FreeBlock(b, SCTRL_BLOCK_HITOVERRIDE); }

// ---- Helper ----

int SCtrlParseHelper(HelperParams *b, TxtParseFile *file, CharDef *def) {
  SCtrlBlockTable t = SCtrlBlockGetTable(SCTRL_BLOCK_HELPER);
  if (!SCtrlBlockParseKeys(b, &t, file, nullptr, def)) return 0;
  b->name[0] = 0;
  // Only when present: a missing key would leave its own message behind.
  if (TxtParseGetValue(file, "name")) TxtGetParamCopy(file, "name", CHAR_NAME_SIZE - 1, b->name);
  b->helperType = HELPER_TYPE_NORMAL;
  const char *ht = TxtParseGetValue(file, "helpertype");
  if (ht) {
    const char *w = SkipSpaces(ht);
    // Normal and player must match as whole words, while for proj the first four letters decide,
    // so projectile is accepted as well. Case does not matter.
    if (StrEqNoCase(w, "normal"))
      b->helperType = HELPER_TYPE_NORMAL;
    else if (StrEqNoCase(w, "player"))
      b->helperType = HELPER_TYPE_PLAYER;
    else if (StrNEqNoCase(w, "proj", 4))
      b->helperType = HELPER_TYPE_PROJ;
    else {
      ErrorTextSetf("Illegal helper type: %s", ht);
      return 0;
    }
  }
  b->posType = POSTYPE_P1;
  return SCtrlBlockReadPosType(file, &b->posType);
}

void SCtrlFreeHelper(HelperParams *b) { FreeBlock(b, SCTRL_BLOCK_HELPER); }

// ---- Pause and SuperPause ----

int SCtrlParsePause(PauseParams *b, TxtParseFile *file, CharDef *def) {
  SCtrlBlockTable t = SCtrlBlockGetTable(SCTRL_BLOCK_PAUSE);
  // No key of this block needs reading by hand, so the table does all the work.
  return SCtrlBlockParseKeys(b, &t, file, nullptr, def);
}

void SCtrlFreePause(PauseParams *b) { FreeBlock(b, SCTRL_BLOCK_PAUSE); }

int SCtrlParseSuperPause(SuperPauseParams *b, TxtParseFile *file, CharDef *def) {
  SCtrlBlockTable t = SCtrlBlockGetTable(SCTRL_BLOCK_SUPERPAUSE);
  if (!SCtrlBlockParseKeys(b, &t, file, nullptr, def)) return 0;
  // The default is 1, whereas Explod starts its fightFx at 0. It has to be set before the call
  // below, which gets its address and may change it.
  b->animFightFx = 1;
  const char *anim = TxtParseGetValue(file, "anim");
  // The anim value goes through the parser for a single sound number, which fills both the flag
  // and the expression. An absent key leaves the table's 100 with the flag at 1.
  if (anim && !SCtrlParseSoundNo(anim, &b->animFightFx, def, &b->anim)) return 0;
  b->soundCommon = 1;
  const char *snd = TxtParseGetValue(file, "sound");
  // An absent sound is valid, unlike in PlaySnd, and leaves group -1 and number 0 from the table.
  return !snd || SCtrlParseSoundRef(snd, &b->soundCommon, &b->soundGroup, &b->soundNumber, def);
}

// The table also names the four expressions of the nested pause record, so SCtrlFreePause must not
// be relied on or added for them.
void SCtrlFreeSuperPause(SuperPauseParams *b) { FreeBlock(b, SCTRL_BLOCK_SUPERPAUSE); }
