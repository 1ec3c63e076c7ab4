/*
 * Turns the keys that share an element's name into one ElemDef. Defaults are stored first, then
 * the first usable source key among sprite, animation and font fixes the kind, and only then are
 * timing, placement, scale and window read. Each parse also draws a new unique id, by which
 * ElemDefSpawn later finds the element it created from the definition.
 */
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/StrUtil.h"
#include "core/TxtParse.h"
#include "fight/Elem.h"

const char *const ElemDefKindNames[ELEMDEF_KIND_COUNT] = {"none", "anim", "sprite", "text"};

namespace {

// Screens parse on the main thread, but nothing keeps a loader off another.
std::atomic<int> gNextUniqueId{1};

// The value of name + suffix, or NULL; keys longer than the buffer are absent.
const char *ElemValue(TxtParseFile *file, const char *name, const char *suffix, char *key, size_t size) {
  // snprintf returns the length it needed, so a result of size or more means the key was cut and
  // might match a different key.
  if (snprintf(key, size, "%s%s", name, suffix) >= (int)size) return nullptr;
  return TxtParseGetValue(file, key);
}

}  // namespace

int ElemDefParse(const char *name, ElemDef *def, TxtParseFile *file) {
  if (!def) return 0;
  memset(def, 0, sizeof *def);
  def->scaleX = def->scaleY = 1.0f;
  def->red = def->green = def->blue = 256;
  def->windowX1 = def->windowX2 = def->windowY1 = def->windowY2 = -1;
  def->uniqueId = gNextUniqueId++;
  def->displayTime = -2;
  if (!name || !file) return 1;

  char key[256];
  const char *v;
  // A source key counts only if at least one value can be read from it. A .spr without readable
  // numbers therefore falls through to .anim, then to .font.
  if ((v = ElemValue(file, name, ".spr", key, sizeof key)) &&
      TxtParseScanValues(v, "%i,%i", &def->number, &def->subNumber) > 0) {
    def->kind = ELEMDEF_SPRITE;
  } else if ((v = ElemValue(file, name, ".anim", key, sizeof key)) &&
             TxtParseScanValues(v, "%i", &def->number) > 0) {
    def->kind = ELEMDEF_ANIM;
  } else if ((v = ElemValue(file, name, ".font", key, sizeof key)) &&
             TxtParseScanValues(v, "%i,%i,%i,%i,%i,%i", &def->number, &def->subNumber, &def->align, &def->red,
                                &def->green, &def->blue) > 0) {
    def->kind = ELEMDEF_TEXT;
    // This key needs no length check: ".text" is as long as ".font", whose key has just fitted in
    // the buffer.
    snprintf(key, sizeof key, "%s.text", name);
    char *text = TxtParseGetString(key, file);
    if (text) {
      snprintf(def->text, sizeof def->text, "%s", text);
      free(text);
    }
  } else {
    // Without a source the kind stays 0 and the remaining keys are not read, yet the call still
    // returns 1, so callers must look at kind.
    return 1;
  }

  if ((v = ElemValue(file, name, ".displaytime", key, sizeof key)))
    TxtParseScanValues(v, "%i", &def->displayTime);
  // Only an animation has a length for -2 to stand for. Other kinds get 1, which makes
  // ElemDrawOnce remove them right after one draw.
  if (def->displayTime == -2 && def->kind != ELEMDEF_ANIM) def->displayTime = 1;
  if ((v = ElemValue(file, name, ".offset", key, sizeof key)))
    TxtParseScanValues(v, "%i,%i", &def->offsetX, &def->offsetY);
  if ((v = ElemValue(file, name, ".facing", key, sizeof key))) TxtParseScanValues(v, "%i", &def->facing);
  if ((v = ElemValue(file, name, ".vfacing", key, sizeof key))) TxtParseScanValues(v, "%i", &def->vFacing);
  if ((v = ElemValue(file, name, ".layerno", key, sizeof key))) TxtParseScanValues(v, "%i", &def->layer);
  if ((v = ElemValue(file, name, ".scale", key, sizeof key)))
    TxtParseScanValues(v, "%f,%f", &def->scaleX, &def->scaleY);
  // The file's order is left, top, right, bottom, unlike the field order in ElemDef, which puts
  // both x values first.
  if ((v = ElemValue(file, name, ".window", key, sizeof key)))
    TxtParseScanValues(v, "%i,%i,%i,%i", &def->windowX1, &def->windowY1, &def->windowX2, &def->windowY2);
  if ((v = ElemValue(file, name, ".textwrap", key, sizeof key))) {
    // Only the first letter counts, in either case: "n" or an empty value gives 0, "c" gives 1 and
    // anything else 2.
    int c = CharToLower((unsigned char)v[0]);
    def->textWrap = (c == 0 || c == 'n') ? 0 : (c == 'c' ? 1 : 2);
  }
  return 1;
}
