/*
 * Turns the action groups of a text file into an AnimSet and tests lists of collision boxes for
 * overlap. AnimParseActionsScaled counts the action headers to size the set, then ParseAction
 * reads each group: box blocks and loop marks gather on a pending element until an element line
 * completes it. A failure sets the library error text, frees what was built and gives NULL. Box
 * lists are reference counted because elements share their action's defaults. The overlap tests
 * all go through PlaceBox and Overlap64, which work in 64 bits.
 */
#include "graphics/Anim.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Containers.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"

const char *const AnimTransNames[ANIM_TRANS_COUNT] = {
#define ANIM_TRANS_LIST_TEXT(name, text) text,
    ANIM_TRANS_LIST(ANIM_TRANS_LIST_TEXT)
#undef ANIM_TRANS_LIST_TEXT
};

namespace {

// Everything one parse needs; the precache thread parses while the main thread runs.
struct AnimParser {
  TxtParseFile *file;
  // Applied to the collision boxes only; element offsets are stored as written.
  float scaleX, scaleY;
  const char *header;  // the action group's header line as written
  AnimSet *set;
};

// Leading integer of text (blanks skipped), saturated to the int range; *end past the digits.
int ReadInt(const char *p, const char **end) {
  while (*p == ' ' || *p == '\t') ++p;
  // Text without digits reads as 0, so a caller that must tell the two apart has to test for a
  // digit first.
  int neg = 0;
  if (*p == '-' || *p == '+') {
    neg = *p == '-';
    ++p;
  }
  int64_t v = 0;
  while (isdigit((unsigned char)*p)) {
    // The value stops growing once it passes the int range, which keeps it far inside 64 bits, but
    // the remaining digits are still consumed so that *end lands behind the number.
    if (v < (int64_t)INT_MAX + 1) v = v * 10 + (*p - '0');
    ++p;
  }
  // Negated before the limits are applied, so that -2147483648 can be reached.
  if (neg) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  if (end) *end = p;
  return (int)v;
}

// The product is taken in single precision, as the scale is a float: 0.7 x 10 gives 7, not 6.
int TruncScaled(float scale, int value) { return TruncToIntSat((double)(scale * (float)value)); }

int SaturateAdd(int a, int b) {
  int64_t s = (int64_t)a + b;
  if (s > INT_MAX) return INT_MAX;
  if (s < INT_MIN) return INT_MIN;
  return (int)s;
}

void SetLibError(const char *text) { LibErrorTextSet(text); }

// Built in a separate buffer, because the present error text is one of the inputs. Text beyond the
// buffer is cut.
void AppendLibError(const char *what, const char *path) {
  char buf[LIB_ERROR_TEXT_SIZE];
  snprintf(buf, sizeof buf, "%s%s%s", LibErrorTextGet(), what, path ? path : "");
  LibErrorTextSet(buf);
}

// The digit after the L is what tells such an element line from "loopstart", which also begins
// with that letter.
int IsElementLine(const char *line) {
  unsigned char c = (unsigned char)line[0];
  if (isdigit(c) || c == '-') return 1;
  return (c == 'L' || c == 'l') && isdigit((unsigned char)line[1]);
}

// Digits right at p, saturated and held to the 0..256 factor range; -1 when there are none.
int ReadFactor(const char *p, const char **end) {
  if (!isdigit((unsigned char)*p)) {
    *end = p;
    return -1;
  }
  int v = ReadInt(p, end);
  return v > 256 ? 256 : v;
}

// Skips to the first A or S. "S" subtracts, "A" adds, "A1" blends 256 with 128, and "AS" may carry
// two factors: "AS128D64" gives 128 and 64, "AS" alone 256 and 0. A factor above 256 is held to
// 256.
void ParseTrans(const char *field, AnimElement *e) {
  const char *p = field;
  while (*p && *p != 'A' && *p != 'a' && *p != 'S' && *p != 's') ++p;
  e->trans = ANIM_TRANS_NONE;
  if (!*p) return;
  if (*p == 'S' || *p == 's') {
    e->trans = ANIM_TRANS_SUB;
    return;
  }
  ++p;
  if (*p == '1') {
    e->trans = ANIM_TRANS_ALPHA;
    e->srcAlpha = 256;
    e->dstAlpha = 128;
  } else if (*p == 'S' || *p == 's') {
    e->trans = ANIM_TRANS_ALPHA;
    e->srcAlpha = 256;
    e->dstAlpha = 0;
    const char *q;
    int v = ReadFactor(p + 1, &q);
    if (v >= 0) e->srcAlpha = v;
    if (*q == 'D' || *q == 'd') {
      v = ReadFactor(q + 1, &q);
      if (v >= 0) e->dstAlpha = v;
    }
  } else {
    e->trans = ANIM_TRANS_ADD;
  }
}

// Fields of one element line -> number of fields found (at most 7).
int ParseElementFields(const char *line, AnimElement *e) {
  const char *p = line;
  while (*p && !isdigit((unsigned char)*p) && *p != '-') ++p;
  // Fields are counted by commas, and one without digits reads as 0, so "0,,3" has three fields.
  // Those never reached stay 0, and ParseAction rejects a line with fewer than five.
  int values[5] = {0, 0, 0, 0, 0};
  int fields = 0;
  const char *field = p;
  while (fields < 7) {
    while (*field == ' ' || *field == '\t') ++field;
    if (fields < 5) {
      values[fields] = ReadInt(field, nullptr);
    } else if (fields == 5) {
      // The flip bits are added to the flags, which may already hold the default box marks set
      // before the element line was read.
      for (const char *q = field; *q && *q != ','; ++q) {
        if (*q == 'H' || *q == 'h')
          e->flags |= ANIM_FLIP_H;
        else if (*q == 'V' || *q == 'v')
          e->flags |= ANIM_FLIP_V;
      }
    } else {
      ParseTrans(field, e);
    }
    ++fields;
    const char *comma = strchr(field, ',');
    if (!comma) break;
    field = comma + 1;
  }
  e->group = values[0];
  e->image = values[1];
  e->x = values[2];
  e->y = values[3];
  e->time = values[4];
  return fields;
}

// Gives up the box references of each element before the table goes. Clearing the pointer makes a
// second call do nothing.
void FreeAction(AnimAction *action) {
  if (!action->elements) return;
  for (int i = 0; i < action->elements->capacity; ++i) {
    AnimElement *e = (AnimElement *)SlotTableAt(action->elements, i);
    if (!e) continue;
    ClsnListRelease(e->clsn1);
    ClsnListRelease(e->clsn2);
  }
  SlotTableFree(action->elements);
  action->elements = nullptr;
}

// Counts the element lines of the selected group and rewinds it.
int CountElementLines(TxtParseFile *file) {
  int n = 0;
  // Rewound before and after, so the count covers the whole group and ParseAction then starts at
  // its first line.
  TxtParseRewindGroup(file);
  for (const char *line = TxtParseNextLine(file); line; line = TxtParseNextLine(file)) {
    if (IsElementLine(line)) ++n;
  }
  TxtParseRewindGroup(file);
  return n;
}

// Reads one action group (already selected) into the set. 1 ok, 0 failed with LibErrorText.
int ParseAction(AnimParser *ps, int actionNo) {
  TxtParseFile *file = ps->file;
  char msg[LIB_ERROR_TEXT_SIZE];
  int count = CountElementLines(file);
  // A group without element lines is accepted but adds no action to the set.
  if (count == 0) return 1;
  AnimAction action;
  memset(&action, 0, sizeof action);
  action.elements = SlotTableCreate(count, (int)sizeof(AnimElement));
  if (!action.elements) {
    SetLibError("Out of memory.");
    return 0;
  }
  ClsnList *default1 = nullptr, *default2 = nullptr;
  int ok = 1;
  int start = 0, prevTime = 0;
  for (int index = 0; index < count && ok; ++index) {
    AnimElement e;
    memset(&e, 0, sizeof e);
    // The source factor starts at 256 and the destination at 0; these stay unless the blend field
    // sets them.
    e.srcAlpha = 256;
    // Belongs to the next element line only, so it is reset for every element.
    int loopMark = 0;
    const char *line;
    for (;;) {
      line = TxtParseNextLine(file);
      if (!line) {
        snprintf(msg, sizeof msg, "Error reading line in %s elem %i", ps->header, index + 1);
        SetLibError(msg);
        ok = 0;
        break;
      }
      if (IsElementLine(line)) break;
      if (StrNEqNoCase(line, "loopstart", 9)) {
        loopMark = 1;
      } else if (StrNEqNoCase(line, "clsn1", 5) || StrNEqNoCase(line, "clsn2", 5)) {
        int which = line[4] == '1' ? 1 : 2;
        int isDefault = line[5] == 'D' || line[5] == 'd';
        ClsnList *list = ClsnParseScaled(line, file, ps->scaleX, ps->scaleY);
        if (!list) {
          snprintf(msg, sizeof msg, "Error in clsn%i in %s elem %i", which, ps->header, index);
          SetLibError(msg);
          ok = 0;
          break;
        }
        // The new list's first reference goes to the pending element. A default list gains a
        // second one for the parser, which lets it outlive the element and be shared by later
        // ones.
        ClsnList **own = which == 1 ? &e.clsn1 : &e.clsn2;
        // The old default keeps its own reference, so a replaced default stays alive.
        ClsnListRelease(*own);
        *own = list;
        if (isDefault) {
          ClsnList **def = which == 1 ? &default1 : &default2;
          ClsnListRelease(*def);
          *def = ClsnListRetain(list);
          e.flags |= which == 1 ? ANIM_CLSN1_DEFAULT : ANIM_CLSN2_DEFAULT;
        }
      }
    }
    // The pending element is not in the table yet, so FreeAction would not find its lists; they
    // are released here.
    if (!ok) {
      ClsnListRelease(e.clsn1);
      ClsnListRelease(e.clsn2);
      break;
    }
    // An element without boxes of its own shares the current default and holds a reference to it.
    // Without a default the pointer stays NULL.
    if (!e.clsn1) e.clsn1 = ClsnListRetain(default1);
    if (!e.clsn2) e.clsn2 = ClsnListRetain(default2);
    // An element starts where the one before it ends: times 5, 7 and 3 give starts 0, 5 and 12 and
    // a total of 15.
    if (index > 0) start = SaturateAdd(start, prevTime);
    e.start = start;
    if (loopMark) {
      action.loopStartTime = start;
      action.loopStartElement = index;
    }
    // The boxes and loop mark are settled by now; the line still held is the element line that
    // ended the inner loop.
    int fields = ParseElementFields(line, &e);
    if (fields < 5) {
      const char *text = line;
      while (*text && !isdigit((unsigned char)*text) && *text != '-') ++text;
      snprintf(msg, sizeof msg, "Too few arguments on element %i of %s:\n%s (%i)", index + 1, ps->header,
               text, fields);
      SetLibError(msg);
      ClsnListRelease(e.clsn1);
      ClsnListRelease(e.clsn2);
      ok = 0;
      break;
    }
    prevTime = e.time;
    // A -1 element sets the total to -1; later elements add their times to that.
    if (e.time == -1)
      action.totalTime = -1;
    else
      action.totalTime = SaturateAdd(action.totalTime, e.time);
    // A successful insert passes the element's two box references to the table, from where
    // FreeAction releases them.
    if (SlotTableInsert(action.elements, &e, 0, index) < 0) {
      ClsnListRelease(e.clsn1);
      ClsnListRelease(e.clsn2);
      SetLibError("Out of memory.");
      ok = 0;
      break;
    }
    action.elementCount = index + 1;
  }
  // Drops only the parser's own references; elements that use a default keep theirs.
  ClsnListRelease(default1);
  ClsnListRelease(default2);
  // After this insert the set owns the element table. Until then the local action does, so each
  // failure path ends in FreeAction.
  if (ok && SlotTableInsert(ps->set->actions, &action, 0, actionNo) < 0) {
    SetLibError("Out of memory.");
    ok = 0;
  }
  if (!ok) FreeAction(&action);
  return ok;
}

// The group's name when header is "[begin action N...]", else NULL.
const char *ActionNumberText(const char *header) {
  // The blank after "action" is part of the match. The returned text still ends in the bracket,
  // where ReadInt stops.
  if (header[0] != '[') return nullptr;
  if (!StrNEqNoCase(header + 1, "begin action ", 13)) return nullptr;
  return header + 1 + strlen("begin action ");
}

int RemainingLines(const TxtParseFile *file) {
  // An upper bound for box counts, so that a huge number in the text cannot cause a huge
  // allocation.
  int n = file->lineCount - file->cursor;
  return n > 0 ? n : 0;
}

// Mirroring negates the x values and swaps them, so that x1 stays the smaller: -5..20 becomes
// -20..5. It happens before the shift, so dx itself is not mirrored. The 64-bit results cannot
// overflow.
void PlaceBox(const ClsnBox *b, int mirror, int dx, int dy, int64_t out[4]) {
  int64_t x1 = b->x1, x2 = b->x2;
  if (mirror) {
    int64_t t = -x1;
    x1 = -x2;
    x2 = t;
  }
  out[0] = x1 + dx;
  out[1] = (int64_t)b->y1 + dy;
  out[2] = x2 + dx;
  out[3] = (int64_t)b->y2 + dy;
}

// Edges that only touch count as overlapping: 0..10 meets 10..20. Both boxes need their smaller
// corner first.
int Overlap64(const int64_t a[4], const int64_t b[4]) {
  return a[2] >= b[0] && b[2] >= a[0] && a[3] >= b[1] && b[3] >= a[1];
}

// The offset moves list b against list a, which stays at the origin. Lists that are missing or
// inactive hit nothing, and the search ends at the first pair that meets.
int ListsOverlap(int mirrorA, int mirrorB, const ClsnList *a, const ClsnList *b, int dx, int dy) {
  if (!a || !b || !a->active || !b->active) return 0;
  for (int i = 0; i < a->count; ++i) {
    int64_t ba[4];
    PlaceBox(&a->boxes[i], mirrorA, 0, 0, ba);
    for (int j = 0; j < b->count; ++j) {
      int64_t bb[4];
      PlaceBox(&b->boxes[j], mirrorB, dx, dy, bb);
      if (Overlap64(ba, bb)) return 1;
    }
  }
  return 0;
}

}  // namespace

AnimSet *AnimParseActionsScaled(TxtParseFile *file, float clsnScaleX, float clsnScaleY) {
  if (!file) {
    SetLibError("Need at least one action");
    return nullptr;
  }
  // Counted first so that the action table can be created with room for every matching group.
  int groups = 0;
  for (int i = 0; i < file->groupCount; ++i) {
    if (ActionNumberText(file->lines[file->groups[i]])) ++groups;
  }
  if (groups == 0) {
    SetLibError("Need at least one action");
    return nullptr;
  }
  AnimSet *set = (AnimSet *)MemCalloc(1, (int)sizeof(AnimSet));
  if (set) set->actions = SlotTableCreate(groups, (int)sizeof(AnimAction));
  if (!set || !set->actions) {
    // Either allocation may have failed; free accepts NULL, and a set without a table has nothing
    // else to release.
    free(set);
    SetLibError("Out of memory.");
    return nullptr;
  }
  set->groupCount = groups;
  AnimParser ps;
  ps.file = file;
  ps.scaleX = clsnScaleX;
  ps.scaleY = clsnScaleY;
  ps.set = set;
  for (int i = 0; i < file->groupCount; ++i) {
    const char *header = file->lines[file->groups[i]];
    const char *number = ActionNumberText(header);
    if (!number) continue;
    // A group that cannot be selected is passed over, whereas a group that fails to parse discards
    // the whole set.
    if (TxtParseSelectGroup(file, i) < 0) continue;
    ps.header = header;
    if (!ParseAction(&ps, ReadInt(number, nullptr))) {
      AnimSetFree(set);
      return nullptr;
    }
  }
  return set;
}

AnimSet *AnimParseActions(TxtParseFile *file) { return AnimParseActionsScaled(file, 1.0f, 1.0f); }

// The file is opened and closed here, while AnimParseActionsScaled leaves its file open for the
// caller. Error messages hold copies of the header text, so they outlast the close. The path is
// added behind the reason already set.
AnimSet *AnimLoadFileScaled(const char *path, float clsnScaleX, float clsnScaleY) {
  TxtParseFile *file = TxtParseOpen(path);
  if (!file) {
    AppendLibError("\nTXTPARSE error opening ", path);
    return nullptr;
  }
  AnimSet *set = AnimParseActionsScaled(file, clsnScaleX, clsnScaleY);
  TxtParseClose(file);
  if (!set) AppendLibError("\nAnim error reading ", path);
  return set;
}

AnimSet *AnimLoadFile(const char *path) { return AnimLoadFileScaled(path, 1.0f, 1.0f); }

void AnimSetFree(AnimSet *set) {
  if (!set) return;
  if (set->actions) {
    // Walks the whole capacity and skips empty slots, since actions need not fill the table.
    for (int i = 0; i < set->actions->capacity; ++i) {
      AnimAction *a = (AnimAction *)SlotTableAt(set->actions, i);
      if (a) FreeAction(a);
    }
    SlotTableFree(set->actions);
  }
  free(set);
}

// Looks up by action number, unlike AnimSetActionAt, which takes a table slot and suits walking
// through the set.
AnimAction *AnimSetFindAction(const AnimSet *set, int actionNo) {
  if (!set || !set->actions) return nullptr;
  return (AnimAction *)SlotTableGet(0, actionNo, set->actions);
}

AnimAction *AnimSetActionAt(const AnimSet *set, int slot) {
  if (!set || !set->actions) return nullptr;
  return (AnimAction *)SlotTableAt(set->actions, slot);
}

AnimElement *AnimActionElement(const AnimAction *action, int index) {
  // Elements are inserted in order into a fresh table, so index and slot agree.
  if (!action || !action->elements || index < 0 || index >= action->elementCount) return nullptr;
  return (AnimElement *)SlotTableAt(action->elements, index);
}

// The caller receives the first reference. A capacity of 0 or less gives NULL, the same as a
// failed allocation.
ClsnList *ClsnListCreate(int capacity) {
  if (capacity <= 0) return nullptr;
  ClsnList *list = (ClsnList *)MemCalloc(1, (int)sizeof(ClsnList));
  if (!list) return nullptr;
  list->boxes = (ClsnBox *)MemCalloc(capacity, (int)sizeof(ClsnBox));
  if (!list->boxes) {
    free(list);
    return nullptr;
  }
  list->active = 1;
  list->capacity = capacity;
  list->references = 1;
  return list;
}

// Only the last holder's release frees the boxes, so every pointer that is kept needs its own
// ClsnListRetain.
void ClsnListRelease(ClsnList *list) {
  if (!list) return;
  if (--list->references > 0) return;
  free(list->boxes);
  free(list);
}

ClsnList *ClsnListRetain(ClsnList *list) {
  if (list) ++list->references;
  return list;
}

// The corners are stored as given, so the caller must order them for the overlap tests. A full
// list is left unchanged and gives 0.
int ClsnListAdd(ClsnList *list, int x1, int y1, int x2, int y2) {
  if (!list || list->count >= list->capacity) return 0;
  ClsnBox *b = &list->boxes[list->count++];
  b->spare = 0;
  b->x1 = x1;
  b->y1 = y1;
  b->x2 = x2;
  b->y2 = y2;
  return 1;
}

// Reads the count behind the colon and then that many lines, each with four numbers after its
// equals sign. A bad line gives NULL, but the lines read so far stay consumed.
ClsnList *ClsnParseScaled(const char *header, TxtParseFile *file, float scaleX, float scaleY) {
  if (!header || !file) return nullptr;
  const char *colon = strchr(header, ':');
  if (!colon) return nullptr;
  const char *p = colon + 1;
  while (*p == ' ' || *p == '\t') ++p;
  if (!isdigit((unsigned char)*p)) return nullptr;
  int n = ReadInt(p, nullptr);
  // The boxes must follow as lines, so the count cannot exceed what is left of the file.
  if (n <= 0 || n > RemainingLines(file)) return nullptr;
  ClsnList *list = ClsnListCreate(n);
  if (!list) return nullptr;
  // A scale of 1 skips the float step, which would round coordinates beyond 24 bits.
  int scaled = scaleX != 1.0f || scaleY != 1.0f;
  for (int i = 0; i < n; ++i) {
    const char *line = TxtParseNextLine(file);
    const char *eq = line ? strchr(line, '=') : nullptr;
    if (!line || !StrNEqNoCase(line, "clsn", 4) || !eq) {
      ClsnListRelease(list);
      return nullptr;
    }
    int v[4];
    const char *q = eq + 1;
    for (int k = 0; k < 4; ++k) {
      // The first number may follow the equals sign directly; each later one must come after a
      // comma. Other characters before a number are skipped.
      if (k > 0) {
        q = strchr(q, ',');
        if (!q) {
          ClsnListRelease(list);
          return nullptr;
        }
        ++q;
      }
      q = strpbrk(q, "-0123456789");
      if (!q) {
        ClsnListRelease(list);
        return nullptr;
      }
      v[k] = ReadInt(q, &q);
    }
    // The text may give the corners in either order: 10,5,-10,-5 is stored as -10,-5,10,5.
    int x1 = v[0] < v[2] ? v[0] : v[2];
    int x2 = v[0] < v[2] ? v[2] : v[0];
    int y1 = v[1] < v[3] ? v[1] : v[3];
    int y2 = v[1] < v[3] ? v[3] : v[1];
    if (scaled) {
      x1 = TruncScaled(scaleX, x1);
      x2 = TruncScaled(scaleX, x2);
      y1 = TruncScaled(scaleY, y1);
      y2 = TruncScaled(scaleY, y2);
      // A negative scale would turn the pair round.
      if (x1 > x2) {
        int t = x1;
        x1 = x2;
        x2 = t;
      }
      if (y1 > y2) {
        int t = y1;
        y1 = y2;
        y2 = t;
      }
    }
    ClsnListAdd(list, x1, y1, x2, y2);
  }
  return list;
}

ClsnList *ClsnParse(const char *header, TxtParseFile *file) {
  return ClsnParseScaled(header, file, 1.0f, 1.0f);
}

int ClsnListsOverlap(int mirrorA, int mirrorB, const ClsnList *listA, const ClsnList *listB, int dx, int dy) {
  return ListsOverlap(mirrorA, mirrorB, listA, listB, dx, dy);
}

int ClsnListsHit(const ClsnList *listA, const ClsnList *listB, int dx, int dy) {
  return ListsOverlap(0, 0, listA, listB, dx, dy);
}

// Here the offset moves the list and the box stays in place, the reverse of ClsnListsHit, where
// the second list moves.
int ClsnListHitBox(const ClsnList *list, int dx, int dy, const ClsnBox *box) {
  if (!list || !box || !list->active) return 0;
  int64_t bb[4];
  PlaceBox(box, 0, 0, 0, bb);
  for (int i = 0; i < list->count; ++i) {
    int64_t ba[4];
    PlaceBox(&list->boxes[i], 0, dx, dy, ba);
    if (Overlap64(ba, bb)) return 1;
  }
  return 0;
}

// The box is mirrored about its own origin, so 5..20 is tested as -20..-5, against the list
// shifted but not mirrored.
int ClsnBoxMirroredHitList(const ClsnBox *box, const ClsnList *list, int dx, int dy) {
  if (!list || !box || !list->active) return 0;
  int64_t ba[4];
  PlaceBox(box, 1, 0, 0, ba);
  for (int i = 0; i < list->count; ++i) {
    int64_t bb[4];
    PlaceBox(&list->boxes[i], 0, dx, dy, bb);
    if (Overlap64(ba, bb)) return 1;
  }
  return 0;
}

// Both sides are mirrored, and the list is shifted afterwards, so dx keeps its sign.
int ClsnListMirroredHitBoxMirrored(const ClsnList *list, int dx, int dy, const ClsnBox *box) {
  if (!list || !box || !list->active) return 0;
  int64_t bb[4];
  PlaceBox(box, 1, 0, 0, bb);
  for (int i = 0; i < list->count; ++i) {
    int64_t ba[4];
    PlaceBox(&list->boxes[i], 1, dx, dy, ba);
    if (Overlap64(ba, bb)) return 1;
  }
  return 0;
}
