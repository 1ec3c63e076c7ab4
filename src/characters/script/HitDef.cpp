// Hit definitions: parsing the HitDef block with its copied defaults,
// evaluating it into a LiveHitDef with its clamps, and the activation.
#include "characters/script/HitDef.h"

#include <cfloat>
#include <cstring>

#include "characters/Player.h"
#include "characters/script/HitAttr.h"
#include "characters/script/SCtrl.h"
#include "characters/script/SCtrlSeams.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"

// The order of these names matches the letter sets given to Letter and ReadLetter below ("lmhbud",
// "nhlt", "hmd"), where a letter's position is stored as the type.
const char *const HitAnimTypeNames[HIT_ANIM_COUNT] = {"light", "medium", "hard", "back", "up", "diagup"};
const char *const HitTypeNames[HIT_TYPE_COUNT] = {"none", "high", "low", "trip"};
const char *const HitPriorityTypeNames[HIT_PRIORITY_COUNT] = {"hit", "miss", "dodge"};

namespace {

// Default for keys where 0 is a meaningful value, so that an absent key can be told apart.
const double kNone = -FLT_MAX;
const double kDist = HIT_DIST_NOT_GIVEN;

// Byte offset of a field, which lets the table-driven reader fill the struct without code for each
// key.
#define OFS(field) offsetof(HitDefParams, field)

// Keys read by the table, then (SCTRL_KEY_CODE) the ones whose defaults are
// copies or which need more than a list; their table defaults are what an
// empty group leaves before the copies.
const SCtrlBlockKey kHitDefKeys[] = {
    {"id", nullptr, "i", OFS(id), {0}, 0},
    {"chainid", nullptr, "i", OFS(chainId), {-1}, 0},
    {"nochainid", nullptr, "ii", OFS(noChainId), {-1, -1}, 0},
    {"kill", nullptr, "i", OFS(kill), {1}, 0},
    {"guard.kill", nullptr, "i", OFS(guardKill), {1}, 0},
    {"fall.kill", nullptr, "i", OFS(fallKill), {1}, 0},
    {"hitonce", nullptr, "i", OFS(hitOnce), {0}, SCTRL_KEY_CODE},
    {"air.juggle", nullptr, "i", OFS(juggle), {-1}, 0},
    {"damage", nullptr, "ii", OFS(damage), {0, 0}, 0},
    {"getpower", nullptr, "ii", OFS(getPower), {0, 0}, SCTRL_KEY_CODE},
    {"givepower", nullptr, "ii", OFS(givePower), {0, 0}, SCTRL_KEY_CODE},
    {"pausetime", nullptr, "ii", OFS(pauseTime), {0, 0}, 0},
    {"numhits", nullptr, "i", OFS(hits), {1}, 0},
    {"hitsound", nullptr, "ii", OFS(hitSound), {-1, 0}, SCTRL_KEY_CODE},
    {"guardsound", nullptr, "ii", OFS(guardSound), {-1, 0}, SCTRL_KEY_CODE},
    {"priority", nullptr, "i", OFS(priority), {4}, SCTRL_KEY_CODE},
    {"p1stateno", nullptr, "i", OFS(p1State), {-1}, 0},
    {"p2stateno", nullptr, "i", OFS(p2State), {-1}, 0},
    {"p2getp1state", nullptr, "i", OFS(p2GetP1State), {0}, SCTRL_KEY_CODE},
    {"snap", nullptr, "i", OFS(p2BindTime), {0}, SCTRL_KEY_CODE},
    {"p1sprpriority", "sprpriority", "i", OFS(p1SprPriority), {1}, 0},
    {"p2sprpriority", nullptr, "i", OFS(p2SprPriority), {0}, 0},
    {"forcestand", nullptr, "i", OFS(forceStand), {0}, 0},
    {"forcenofall", nullptr, "i", OFS(forceNoFall), {0}, 0},
    {"fall.damage", nullptr, "i", OFS(fallDamage), {0}, 0},
    {"fall.xvelocity", nullptr, "f", OFS(fallXVel), {kNone}, 0},
    {"fall.yvelocity", nullptr, "f", OFS(fallYVel), {-4.5}, SCTRL_KEY_CODE},  // scaled
    {"fall.recover", nullptr, "i", OFS(fallRecover), {1}, 0},
    {"fall.recovertime", nullptr, "i", OFS(fallRecoverTime), {4}, 0},
    {"fall", nullptr, "i", OFS(fall), {0}, 0},
    {"sparkno", nullptr, "i", OFS(spark), {-2}, SCTRL_KEY_CODE},
    {"guard.sparkno", nullptr, "i", OFS(guardSpark), {-2}, SCTRL_KEY_CODE},
    {"sparkxy", nullptr, "ii", OFS(sparkXY), {0, 0}, 0},
    {"p1facing", nullptr, "i", OFS(p1Facing), {0}, 0},
    {"p1getp2facing", nullptr, "i", OFS(p1GetP2Facing), {0}, 0},
    {"mindist", nullptr, "ii", OFS(minDist), {kDist, kDist}, SCTRL_KEY_CODE},
    {"maxdist", nullptr, "ii", OFS(maxDist), {kDist, kDist}, SCTRL_KEY_CODE},
    {"p2facing", nullptr, "i", OFS(p2Facing), {0}, 0},
    {"ground.hittime", nullptr, "i", OFS(groundHitTime), {0}, 0},
    {"ground.slidetime", nullptr, "i", OFS(groundSlideTime), {0}, 0},
    {"ground.velocity", nullptr, "ff", OFS(groundVel), {0, 0}, SCTRL_KEY_CODE},
    {"ground.cornerpush.veloff", nullptr, "f", OFS(groundCornerPush), {0}, SCTRL_KEY_CODE},
    {"air.hittime", nullptr, "i", OFS(airHitTime), {20}, 0},
    {"air.fall", nullptr, "i", OFS(airFall), {0}, SCTRL_KEY_CODE},
    {"air.velocity", nullptr, "ff", OFS(airVel), {0, 0}, SCTRL_KEY_CODE},
    {"air.cornerpush.veloff", nullptr, "f", OFS(airCornerPush), {0}, SCTRL_KEY_CODE},
    {"down.bounce", nullptr, "i", OFS(downBounce), {0}, 0},
    {"down.hittime", nullptr, "i", OFS(downHitTime), {20}, 0},
    {"down.velocity", nullptr, "ff", OFS(downVel), {0, 0}, SCTRL_KEY_CODE},
    {"down.cornerpush.veloff", nullptr, "f", OFS(downCornerPush), {0}, SCTRL_KEY_CODE},
    {"guard.velocity", nullptr, "f", OFS(guardVel), {0}, SCTRL_KEY_CODE},
    {"guard.hittime", nullptr, "i", OFS(guardHitTime), {0}, SCTRL_KEY_CODE},
    {"guard.slidetime", nullptr, "i", OFS(guardSlideTime), {0}, SCTRL_KEY_CODE},
    {"guard.ctrltime", nullptr, "i", OFS(guardCtrlTime), {0}, SCTRL_KEY_CODE},
    {"guard.dist", nullptr, "i", OFS(guardDist), {-1}, 0},
    {"guard.pausetime", nullptr, "ii", OFS(guardPauseTime), {0, 0}, SCTRL_KEY_CODE},
    {"guard.cornerpush.veloff", nullptr, "f", OFS(guardCornerPush), {0}, SCTRL_KEY_CODE},
    {"airguard.velocity", nullptr, "ff", OFS(airGuardVel), {0, 0}, SCTRL_KEY_CODE},
    {"airguard.ctrltime", nullptr, "i", OFS(airGuardCtrlTime), {0}, SCTRL_KEY_CODE},
    {"airguard.cornerpush.veloff", nullptr, "f", OFS(airGuardCornerPush), {0}, SCTRL_KEY_CODE},
    {"yaccel", nullptr, "f", OFS(yaccel), {kNone}, 0},
};

#undef OFS

// Returns NULL for a name not in the table. ReadKey and ReadSpark pass the result straight on, so
// the names they are given must match a row's first column exactly.
const SCtrlBlockKey *Key(const char *name) {
  for (const SCtrlBlockKey &k : kHitDefKeys)
    if (strcmp(k.key, name) == 0) return &k;
  return nullptr;
}

// Compiles key's list into its fields -> 1 also when absent; *given says which.
int ReadKey(HitDefParams *b, TxtParseFile *file, const char *name, CharDef *def, int *given) {
  const char *v = TxtParseGetValue(file, name);
  if (given) *given = v != nullptr;
  return !v || SCtrlBlockParseValue(b, Key(name), v, def);
}

// Copies src into dst unless key is present (then compiled into dst).
int ReadOrCopy(HitDefParams *b, TxtParseFile *file, const char *name, Expr *dst, const Expr *src,
               CharDef *def) {
  // src must already hold its final value, which is what fixes the order of calls in
  // SCtrlParseHitDef. Copies can chain: guard.ctrltime falls back to guard.slidetime, which itself
  // falls back to ground.slidetime.
  int given = 0;
  if (!ReadKey(b, file, name, def, &given)) return 0;
  if (!given) ExprCopy(src, dst);
  return 1;
}

// A letter of a letter set (the first letter of the value), -1 when unknown.
int Letter(const char *value, const char *letters) {
  const char *s = value;
  while (*s && CharIsSpace((unsigned char)*s)) s++;
  int ch = CharToLower((unsigned char)*s);
  // strchr also finds the terminating zero, so without the test on ch an empty value would return
  // the length of letters instead of -1.
  const char *hit = ch ? strchr(letters, ch) : nullptr;
  return hit ? (int)(hit - letters) : -1;
}

// A letter key: *out keeps its value when absent -> 0 with msg for a bad letter.
int ReadLetter(TxtParseFile *file, const char *name, const char *letters, int *out, const char *msg) {
  const char *v = TxtParseGetValue(file, name);
  if (!v) return 1;
  // Only the first letter counts: "Medium" and "m" both give 1 in "lmhbud".
  int l = Letter(v, letters);
  if (l < 0) {
    ErrorTextSet(msg);
    return 0;
  }
  *out = l;
  return 1;
}

// "sparkno": a leading S selects the character's own sparks.
int ReadSpark(HitDefParams *b, TxtParseFile *file, const char *name, int *own, CharDef *def) {
  const char *v = TxtParseGetValue(file, name);
  if (!v) return 1;
  while (*v && CharIsSpace((unsigned char)*v)) v++;
  // The prefix is cut off before compiling: "S5" sets *own and compiles "5". When the key is
  // absent, *own is not written and the number keeps its table default.
  if (CharToLower((unsigned char)*v) == 's') {
    *own = 1;
    v++;
  }
  return SCtrlBlockParseValue(b, Key(name), v, def);
}

int HasThrowBit(int attr) { return (attr & (HITATTR_NT | HITATTR_ST | HITATTR_HT)) != 0; }

// Without a CharDef the newer rules apply.
int IsPre10(const CharDef *def) { return def && def->version < CHAR_VERSION_1_0; }

int ParseDistances(HitDefParams *b, TxtParseFile *file, CharDef *def) {
  // Characters before 1.0 may write one more value in these lists. It is compiled into ignored to
  // keep the positions right, then thrown away.
  int pre = IsPre10(def);
  Expr ignored{};
  const char *end = nullptr;
  int ok = 1;
  const char *snap = TxtParseGetValue(file, "snap");
  if (snap) {
    Expr x{}, y{};
    int n = pre ? SCtrlParseParamList(snap, "iiii", def, &end, &x, &y, &ignored, &b->p2BindTime)
                : SCtrlParseParamList(snap, "iii", def, &end, &x, &y, &b->p2BindTime);
    // At least one value must be read and the text used up to its end, so trailing characters fail
    // the key.
    ok = n >= 1 && !*end;
    if (ok && n >= 1) {
      // "snap" pins the distance by making minimum and maximum equal, and the mindist and maxdist
      // keys are then not looked at. With only x given, the y limits keep their not-given default.
      ExprCopy(&x, &b->minDist[0]);
      ExprCopy(&x, &b->maxDist[0]);
    }
    if (ok && n >= 2) {
      ExprCopy(&y, &b->minDist[1]);
      ExprCopy(&y, &b->maxDist[1]);
    }
    ExprFree(&x);
    ExprFree(&y);
  } else {
    // First pass mindist, second maxdist. An absent key leaves its defaults, and the first bad one
    // ends the loop.
    for (int i = 0; i < 2 && ok; i++) {
      const char *v = TxtParseGetValue(file, i ? "maxdist" : "mindist");
      if (!v) continue;
      Expr *d = i ? b->maxDist : b->minDist;
      int n = pre ? SCtrlParseParamList(v, "iii", def, &end, &d[0], &d[1], &ignored)
                  : SCtrlParseParamList(v, "ii", def, &end, &d[0], &d[1]);
      ok = n >= 1 && !*end;
    }
  }
  ExprFree(&ignored);
  return ok;
}

// Power defaults: damage x the setting, guard halved; one value: guard = it halved.
int ParsePower(HitDefParams *b, TxtParseFile *file, const char *name, Expr *power, float mul, CharDef *def) {
  const char *v = TxtParseGetValue(file, name);
  if (!v) {
    // Uses the first damage value alone, so damage must have been read before. With damage 100 and
    // mul 0.5 the defaults would be 50 on hit and 25 on guard.
    ExprCopy(&b->damage[0], &power[0]);
    ExprScale(&power[0], mul);
    ExprCopy(&power[0], &power[1]);
    ExprHalve(&power[1]);
    return 1;
  }
  const char *end = nullptr;
  int n = SCtrlParseParamList(v, "ii", def, &end, &power[0], &power[1]);
  if (n < 1 || *end) return 0;
  // A single value of 60 therefore gives 60 on hit and 30 on guard.
  if (n == 1) {
    ExprCopy(&power[0], &power[1]);
    ExprHalve(&power[1]);
  }
  return 1;
}

}  // namespace

SCtrlBlockTable SCtrlHitDefTable(void) {
  return SCtrlBlockTable{kHitDefKeys, (int)(sizeof kHitDefKeys / sizeof kHitDefKeys[0]),
                         sizeof(HitDefParams)};
}

// Later steps copy the results of earlier ones, so the numbered order matters: attr before hitonce
// and the corner pushes, velocities before the down and guard values. Returns 0 at the first bad
// key, leaving b partly filled and freeing nothing in it.
int SCtrlParseHitDef(TxtParseFile *file, HitDefParams *b, CharDef *def) {
  SCtrlBlockTable t = SCtrlHitDefTable();
  // Has to run first: it reads the plain keys and sets the table defaults, which the steps below
  // then overwrite or copy.
  if (!SCtrlBlockParseKeys(b, &t, file, nullptr, def)) return 0;
  // Replaces the unscaled table default of -4.5. A value in the text is read near the end and wins
  // over this.
  ExprSetFloat(&b->fallYVel, -4.5f * SCtrlScaledDefault(def));
  b->hitSoundCommon = b->guardSoundCommon = 1;
  b->hitFlags = 0;
  b->guardFlags = 0;
  b->priorityType = HIT_PRIORITY_HIT;
  b->animType = HIT_ANIM_LIGHT;
  b->groundType = HIT_TYPE_HIGH;
  b->affectTeam = HIT_TEAM_ENEMIES;

  // 1. attribute and team
  b->attr = 0;
  const char *v = TxtParseGetValue(file, "attr");
  if (v) {
    b->attr = HitAttrParse(v, nullptr);
    if (b->attr < 0) return 0;
  }
  v = TxtParseGetValue(file, "affectteam");
  if (v) {
    // Letter returns 0 to 2 for f, e and b, stored as 1 to 3.
    int l = Letter(v, "feb");
    if (l < 0) {
      ErrorTextSet("Invalid affectteam value");
      return 0;
    }
    b->affectTeam = l + 1;
  }
  // 3. sparks
  if (!ReadSpark(b, file, "sparkno", &b->sparkOwn, def) ||
      !ReadSpark(b, file, "guard.sparkno", &b->guardSparkOwn, def))
    return 0;
  // 4. guard pause times default to the hit's, each on its own
  {
    // Read into temporaries so that each half can fall back separately: "guard.pausetime = 5" with
    // a pausetime of 12, 10 gives 5, 10.
    Expr g[2] = {};
    const char *gv = TxtParseGetValue(file, "guard.pausetime");
    const char *end = nullptr;
    int n = gv ? SCtrlParseParamList(gv, "ii", def, &end, &g[0], &g[1]) : 0;
    if (gv && (n < 1 || *end)) {
      ExprFree(&g[0]);
      ExprFree(&g[1]);
      return 0;
    }
    for (int i = 0; i < 2; i++) {
      if (i < n)
        ExprCopy(&g[i], &b->guardPauseTime[i]);
      else
        ExprCopy(&b->pauseTime[i], &b->guardPauseTime[i]);
      ExprFree(&g[i]);
    }
  }
  // A throw attribute makes the default 1, so attr must be known by now. The key itself is read
  // afterwards and overrides it.
  ExprSetInt(&b->hitOnce, HasThrowBit(b->attr));
  if (!ReadKey(b, file, "hitonce", def, nullptr)) return 0;
  // 5. power
  if (!ParsePower(b, file, "getpower", b->getPower, SCtrlRulesLifeToPowerMul(1), def) ||
      !ParsePower(b, file, "givepower", b->givePower, SCtrlRulesLifeToPowerMul(0), def))
    return 0;
  // 6. priority, with an optional type letter after ","
  v = TxtParseGetValue(file, "priority");
  if (v) {
    const char *end = nullptr;
    // Reading may stop at a comma without failing, which leaves the type letter in "5, Hit" for
    // the code below.
    if (SCtrlParseParamList(v, "i:,", def, &end, &b->priority) < 1) return 0;
    if (*end == ',') {
      end++;
      while (*end && CharIsSpace((unsigned char)*end)) end++;
      int l = Letter(end, "hmd");
      if (l < 0) return 0;
      b->priorityType = l;
    } else if (*end) {
      return 0;
    }
  }
  // 7. sounds and velocities
  if (!SCtrlParseSoundRef(TxtParseGetValue(file, "hitsound"), &b->hitSoundCommon, &b->hitSound[0],
                          &b->hitSound[1], def) ||
      !SCtrlParseSoundRef(TxtParseGetValue(file, "guardsound"), &b->guardSoundCommon, &b->guardSound[0],
                          &b->guardSound[1], def))
    return 0;
  // Both pairs must be final here, because the down velocity, guard velocity, air guard velocity
  // and corner pushes all derive from them.
  if (!SCtrlParseFloatPairOrNone(&b->groundVel[0], TxtParseGetValue(file, "ground.velocity"),
                                 &b->groundVel[1], def) ||
      !SCtrlParseFloatPairOrNone(&b->airVel[0], TxtParseGetValue(file, "air.velocity"), &b->airVel[1], def))
    return 0;
  // 8. distances
  if (!ParseDistances(b, file, def)) return 0;
  // 9. states and facing
  int given = 0;
  // Naming a p2stateno turns the default to 1; an explicit p2getp1state still decides.
  ExprSetInt(&b->p2GetP1State, TxtParseGetValue(file, "p2stateno") != nullptr);
  if (!ReadKey(b, file, "p2getp1state", def, nullptr)) return 0;
  // Kept apart from the value, since an explicit 0 and an absent key would otherwise look the
  // same.
  b->forceStandGiven = TxtParseGetValue(file, "forcestand") != nullptr;
  // 10. down velocity: the air velocity, y alone from it when one value is given
  v = TxtParseGetValue(file, "down.velocity");
  // The copies come before the parse, so a list with one value replaces x and leaves y from the
  // air velocity.
  ExprCopy(&b->airVel[0], &b->downVel[0]);
  ExprCopy(&b->airVel[1], &b->downVel[1]);
  if (v) {
    const char *end = nullptr;
    if (SCtrlParseParamList(v, "ff", def, &end, &b->downVel[0], &b->downVel[1]) < 1 || *end) return 0;
  }
  // 11. guard values
  if (!ReadOrCopy(b, file, "guard.slidetime", &b->guardSlideTime, &b->groundSlideTime, def) ||
      !ReadOrCopy(b, file, "guard.hittime", &b->guardHitTime, &b->groundHitTime, def) ||
      !ReadOrCopy(b, file, "guard.velocity", &b->guardVel, &b->groundVel[0], def) ||
      !ReadOrCopy(b, file, "guard.ctrltime", &b->guardCtrlTime, &b->guardSlideTime, def))
    return 0;
  // 12. corner pushes
  if (!ReadKey(b, file, "ground.cornerpush.veloff", def, &given)) return 0;
  if (!given) {
    // An attack with the air state gets no push by default. Otherwise the push is 1.3 times the
    // guard velocity, so -5 gives -6.5.
    if (b->attr & HITATTR_A) {
      ExprSetFloat(&b->groundCornerPush, 0.0f);
    } else {
      ExprCopy(&b->guardVel, &b->groundCornerPush);
      ExprScale(&b->groundCornerPush, 1.3f);
    }
  }
  // All but the last fall back to the ground push settled above. The air guard push copies the
  // guard push, so it has to come after it.
  if (!ReadOrCopy(b, file, "air.cornerpush.veloff", &b->airCornerPush, &b->groundCornerPush, def) ||
      !ReadOrCopy(b, file, "down.cornerpush.veloff", &b->downCornerPush, &b->groundCornerPush, def) ||
      !ReadOrCopy(b, file, "guard.cornerpush.veloff", &b->guardCornerPush, &b->groundCornerPush, def) ||
      !ReadOrCopy(b, file, "airguard.cornerpush.veloff", &b->airGuardCornerPush, &b->guardCornerPush, def))
    return 0;
  // 13. air guard
  ExprCopy(&b->airVel[0], &b->airGuardVel[0]);
  // An air velocity of -4, -6 gives air guard defaults of -6, -3: x is scaled by 1.5 and y by 0.5.
  ExprScale(&b->airGuardVel[0], 1.5f);
  ExprCopy(&b->airVel[1], &b->airGuardVel[1]);
  ExprScale(&b->airGuardVel[1], 0.5f);
  v = TxtParseGetValue(file, "airguard.velocity");
  // One value replaces x only, and y stays at half the air velocity.
  if (v) {
    const char *end = nullptr;
    if (SCtrlParseParamList(v, "ff", def, &end, &b->airGuardVel[0], &b->airGuardVel[1]) < 1 || *end) return 0;
  }
  if (!ReadOrCopy(b, file, "airguard.ctrltime", &b->airGuardCtrlTime, &b->guardCtrlTime, def)) return 0;
  // 14. air fall
  if (!ReadOrCopy(b, file, "air.fall", &b->airFall, &b->fall, def)) return 0;
  // 15. flags
  v = TxtParseGetValue(file, "guardflag");
  // HitFlagParse starts from its base bit, so "MA" gives 2 + 12 + 16 = 30, while an absent
  // guardflag stays 0.
  if (v) b->guardFlags |= HitFlagParse(v);
  v = TxtParseGetValue(file, "hitflag");
  b->hitFlags |= v ? HitFlagParse(v) : HIT_DEFAULT_HITFLAGS;
  // 16. animation types
  if (!ReadLetter(file, "animtype", "lmhbud", &b->animType, "Invalid animtype")) return 0;
  // Set before the read because ReadLetter leaves its target alone when the key is absent; the
  // fall animation and the air type below work the same way.
  b->airAnimType = b->animType;
  if (!ReadLetter(file, "air.animtype", "lmhbud", &b->airAnimType, "Invalid air.animtype")) return 0;
  // The fall animation follows the air one only for up and diagup. With light, medium, hard or
  // back it defaults to back.
  b->fallAnimType =
      (b->airAnimType == HIT_ANIM_UP || b->airAnimType == HIT_ANIM_DIAGUP) ? b->airAnimType : HIT_ANIM_BACK;
  if (!ReadLetter(file, "fall.animtype", "lmhbud", &b->fallAnimType, "Invalid fall.animtype")) return 0;
  // 17. hit types
  if (!ReadLetter(file, "ground.type", "nhlt", &b->groundType, "Invalid ground.type")) return 0;
  b->airType = b->groundType;
  if (!ReadLetter(file, "air.type", "nhlt", &b->airType, "Invalid air.type")) return 0;
  // 18. sub-blocks
  if (!ReadKey(b, file, "fall.yvelocity", def, nullptr)) return 0;
  b->palFX.kind = PALFX_KIND_PLAYER;
  return SCtrlParsePalFX(&b->palFX, file, def, 1) &&
         SCtrlParseEnvShake("envshake.", &b->envShake, file, def) &&
         SCtrlParseEnvShake("fall.envshake.", &b->fallEnvShake, file, def);
}

// Accepts NULL and releases what b holds, not b itself. The palette and shake blocks are freed one
// by one because the key table does not list them.
void SCtrlFreeHitDef(HitDefParams *b) {
  if (!b) return;
  SCtrlBlockTable t = SCtrlHitDefTable();
  SCtrlBlockFreeKeys(b, &t);
  SCtrlFreePalFX(&b->palFX);
  SCtrlFreeEnvShake(&b->envShake);
  SCtrlFreeEnvShake(&b->fallEnvShake);
}
