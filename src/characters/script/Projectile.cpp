// Projectile parameters: the block's keys and parser; the evaluation that
// fills a new Projectile is in ProjectileEval.cpp.
#include "characters/script/Projectile.h"

#include <cstdlib>
#include <cstring>

#include "characters/script/SCtrl.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/TxtParse.h"

namespace {

// Gives the byte position of a field inside the block, which lets the table describe where each
// key's expressions are stored.
#define OFS(field) offsetof(ProjectileParams, field)

// The bounds' defaults are for a 320-wide screen: scaled when parsed.
const SCtrlBlockKey kProjectileKeys[] = {
    {"projid", nullptr, "i", OFS(projId), {0}, 0},
    {"projanim", nullptr, "i", OFS(action), {0}, 0},
    {"offset", nullptr, "ii", OFS(offset), {0, 0}, 0},
    {"projhitanim", nullptr, "i", OFS(hitAction), {-1}, 0},
    {"projremanim", nullptr, "i", OFS(removeAction), {-1}, SCTRL_KEY_CODE},
    {"projcancelanim", nullptr, "i", OFS(cancelAction), {-1}, SCTRL_KEY_CODE},
    {"projsprpriority", nullptr, "i", OFS(sprPriority), {3}, 0},
    {"projedgebound", nullptr, "i", OFS(edgeBound), {40}, SCTRL_KEY_CODE},
    {"projstagebound", nullptr, "i", OFS(stageBound), {40}, SCTRL_KEY_CODE},
    {"projheightbound", nullptr, "ii", OFS(heightBound), {-240, 1}, SCTRL_KEY_CODE},
    {"velocity", nullptr, "ff", OFS(velocity), {0.0, 0.0}, 0},
    {"remvelocity", nullptr, "ff", OFS(remVelocity), {0.0, 0.0}, 0},
    {"velmul", nullptr, "ff", OFS(velMul), {1.0, 1.0}, 0},
    {"accel", nullptr, "ff", OFS(accel), {0.0, 0.0}, 0},
    {"projscale", nullptr, "ff", OFS(scale), {1.0, 1.0}, 0},
    {"projhits", nullptr, "i", OFS(hits), {1}, 0},
    {"projpriority", nullptr, "i", OFS(priority), {1}, 0},
    {"projremove", nullptr, "i", OFS(remove), {1}, 0},
    {"projremovetime", nullptr, "i", OFS(removeTime), {-1}, 0},
    {"projmisstime", nullptr, "i", OFS(missTime), {0}, 0},
    {"projshadow", nullptr, "iii", OFS(shadow), {0, 0, 0}, SCTRL_KEY_CODE},
    {"pausemovetime", nullptr, "i", OFS(pauseMoveTime), {0}, 0},
    {"supermovetime", nullptr, "i", OFS(superMoveTime), {0}, 0},
};

#undef OFS

// Finds a key by exact, case-sensitive name. ReadScaled uses the result without a null check, so
// the names passed to it must be in the table.
const SCtrlBlockKey *Key(const char *name) {
  for (const SCtrlBlockKey &k : kProjectileKeys)
    if (strcmp(k.key, name) == 0) return &k;
  return nullptr;
}

// A scaled int default (truncated toward zero), then the key when present.
int ReadScaled(ProjectileParams *b, TxtParseFile *file, const char *name, float k, CharDef *def) {
  const SCtrlBlockKey *key = Key(name);
  // One default is written per format letter. With a factor of 2 the height bounds -240, 1 become
  // -480, 2; with 0.5 they become -120, 0.
  for (int i = 0; key->format[i]; i++) ExprSetInt(SCtrlBlockExpr(b, key, i), (int)(key->defaults[i] * k));
  const char *v = TxtParseGetValue(file, name);
  // An absent key counts as success and leaves the scaled default. A value written in the file is
  // not multiplied by the factor here.
  return !v || SCtrlBlockParseValue(b, key, v, def);
}

// The end actions default to the one before them.
int ReadOrCopy(ProjectileParams *b, TxtParseFile *file, const char *name, Expr *dst, const Expr *src,
               CharDef *def) {
  const char *v = TxtParseGetValue(file, name);
  if (!v) {
    ExprCopy(src, dst);
    return 1;
  }
  return SCtrlBlockParseValue(b, Key(name), v, def);
}

}  // namespace

// Parsing and freeing both take their table from here, so a key added to the array is covered by
// both.
SCtrlBlockTable SCtrlProjectileTable(void) {
  return SCtrlBlockTable{kProjectileKeys, (int)(sizeof kProjectileKeys / sizeof kProjectileKeys[0]),
                         sizeof(ProjectileParams)};
}

// Reads the table's keys first, then those whose defaults depend on other values or on the scale,
// then the hit and the afterimage settings from the same group. A failure returns at once and
// undoes nothing: the block keeps what was already read, including an allocated afterimage block,
// until SCtrlFreeProjectile releases it.
int SCtrlParseProjectile(ProjectileParams *b, CharDef *def, TxtParseFile *file) {
  SCtrlBlockTable t = SCtrlProjectileTable();
  if (!SCtrlBlockParseKeys(b, &t, file, nullptr, def)) return 0;
  b->posType = POSTYPE_P1;
  if (!SCtrlBlockReadPosType(file, &b->posType)) return 0;
  const char *v = nullptr;
  float k = SCtrlScaledDefault(def);
  // The order matters because each default is copied from the action before it. With projhitanim
  // 100 and neither other key given, all three actions are 100; with projremanim 200 as well, the
  // cancel action is 200.
  if (!ReadOrCopy(b, file, "projremanim", &b->removeAction, &b->hitAction, def) ||
      !ReadOrCopy(b, file, "projcancelanim", &b->cancelAction, &b->removeAction, def) ||
      !ReadScaled(b, file, "projedgebound", k, def) || !ReadScaled(b, file, "projstagebound", k, def) ||
      !ReadScaled(b, file, "projheightbound", k, def))
    return 0;
  // A malformed shadow list is ignored: the colour stays 0, 0, 0.
  v = TxtParseGetValue(file, "projshadow");
  // The colours are compiled into temporaries first, so a bad list cannot leave the block half
  // changed.
  if (v) {
    Expr rgb[3] = {};
    const char *end = nullptr;
    int n = SCtrlParseParamList(v, "iii", def, &end, &rgb[0], &rgb[1], &rgb[2]);
    for (int i = 0; i < 3; i++) {
      // Values are taken only when at least one compiled and no text is left over. A short list is
      // accepted: "10, 20" sets the first two components and leaves the third at its default. Each
      // temporary is freed whether or not it was copied.
      if (n >= 1 && !*end && i < n) ExprCopy(&rgb[i], &b->shadow[i]);
      ExprFree(&rgb[i]);
    }
  }
  if (!SCtrlParseHitDef(file, &b->hit, def)) {
    ErrorTextAppend("\nError parsing Hitdef of projectile");
    return 0;
  }
  // This key alone decides whether there is a trail; without it, other keys with the prefix are
  // not read here and afterImage stays null.
  if (TxtParseGetValue(file, "afterimage.time")) {
    b->afterImage = (AfterImageParams *)MemCalloc(1, (int)sizeof(AfterImageParams));
    if (!b->afterImage) return 0;
    if (!SCtrlParseAfterImage(b->afterImage, file, def, "afterimage.")) {
      ErrorTextAppend("\nError parsing Afterimage of projectile");
      return 0;
    }
  }
  return 1;
}

// Releases what the block owns but not the block itself, which remains the caller's. Null is
// accepted.
void SCtrlFreeProjectile(ProjectileParams *b) {
  if (!b) return;
  SCtrlBlockTable t = SCtrlProjectileTable();
  SCtrlBlockFreeKeys(b, &t);
  SCtrlFreeHitDef(&b->hit);
  if (b->afterImage) {
    SCtrlFreeAfterImage(b->afterImage);
    free(b->afterImage);
    // Cleared so that a second call does not free the same afterimage block again.
    b->afterImage = nullptr;
  }
}
