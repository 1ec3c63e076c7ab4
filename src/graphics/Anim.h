// Animation files: actions, elements and collision boxes.
#pragma once

struct SlotTable;
struct TxtParseFile;

// Element flag bits.
enum { ANIM_FLIP_H = 1, ANIM_FLIP_V = 2, ANIM_CLSN1_DEFAULT = 4, ANIM_CLSN2_DEFAULT = 8 };

// Element blend codes.
// The codes from 0 in order; the name table is made from the same list.
#define ANIM_TRANS_LIST(X)   \
  X(ANIM_TRANS_NONE, "none") \
  X(ANIM_TRANS_ADD, "add")   \
  X(ANIM_TRANS_SUB, "sub")   \
  X(ANIM_TRANS_ALPHA, "addalpha")
enum AnimTrans {
#define ANIM_TRANS_LIST_CODE(name, text) name,
  ANIM_TRANS_LIST(ANIM_TRANS_LIST_CODE)
#undef ANIM_TRANS_LIST_CODE
      ANIM_TRANS_COUNT
};
extern const char *const AnimTransNames[ANIM_TRANS_COUNT];

struct ClsnBox {
  int spare;           // always 0
  int x1, y1, x2, y2;  // x1 <= x2, y1 <= y2, owner's local coordinates
};

struct ClsnList {
  int active;
  int capacity;
  ClsnBox *boxes;
  int count;
  int references;
};

struct AnimElement {
  int start;
  int time;  // -1 = for ever
  int group, image;
  int x, y;
  int flags;  // ANIM_FLIP_H | ANIM_FLIP_V | ANIM_CLSN1_DEFAULT | ANIM_CLSN2_DEFAULT
  int trans;  // AnimTrans
  int srcAlpha, dstAlpha;
  ClsnList *clsn1;  // attack boxes, counted reference or NULL
  ClsnList *clsn2;  // body boxes, counted reference or NULL
};

struct AnimAction {
  SlotTable *elements;  // AnimElement keyed (0, index)
  int elementCount;
  int totalTime;  // -1 = endless
  int loopStartTime;
  int loopStartElement;
};

struct AnimSet {
  SlotTable *actions;  // AnimAction keyed (0, action number)
  int groupCount;      // action groups in the file (the table's capacity)
};

// Opens, reads and parses an animation file at box scale 1; NULL with LibErrorText on failure.
AnimSet *AnimLoadFile(const char *path);
// As AnimLoadFile with the boxes scaled (the character's coordinate scale).
AnimSet *AnimLoadFileScaled(const char *path, float clsnScaleX, float clsnScaleY);
// Parses every "begin action" group of a read file at box scale 1; NULL with LibErrorText on failure.
AnimSet *AnimParseActions(TxtParseFile *file);
// As AnimParseActions with box coordinates truncated from scale x value.
AnimSet *AnimParseActionsScaled(TxtParseFile *file, float clsnScaleX, float clsnScaleY);
// Releases every box list, the element tables, the action table and the set; NULL does nothing.
void AnimSetFree(AnimSet *set);
// The first action numbered actionNo, or NULL.
AnimAction *AnimSetFindAction(const AnimSet *set, int actionNo);
// The action at a slot of the action table, or NULL when the slot is unused or out of range.
AnimAction *AnimSetActionAt(const AnimSet *set, int slot);
// The element with that index, or NULL.
AnimElement *AnimActionElement(const AnimAction *action, int index);

// New list with one reference; NULL for capacity <= 0 or out of memory.
ClsnList *ClsnListCreate(int capacity);
// Drops one reference; frees at 0. NULL does nothing.
void ClsnListRelease(ClsnList *list);
// Adds one more reference and returns the list (NULL passes through).
ClsnList *ClsnListRetain(ClsnList *list);
// Appends a box -> 1, or 0 when the list is full.
int ClsnListAdd(ClsnList *list, int x1, int y1, int x2, int y2);
// Parses the box block whose header line the file's cursor just passed, at scale 1; NULL on a bad block.
ClsnList *ClsnParse(const char *header, TxtParseFile *file);
// As ClsnParse with the coordinates scaled.
ClsnList *ClsnParseScaled(const char *header, TxtParseFile *file, float scaleX, float scaleY);

// 1 when a box of A overlaps a box of B; mirror flags negate x, B is moved by (dx, dy); edges inclusive.
int ClsnListsOverlap(int mirrorA, int mirrorB, const ClsnList *listA, const ClsnList *listB, int dx, int dy);
// ClsnListsOverlap without mirroring.
int ClsnListsHit(const ClsnList *listA, const ClsnList *listB, int dx, int dy);
// 1 when a box of the list, moved by (dx, dy), overlaps the box.
int ClsnListHitBox(const ClsnList *list, int dx, int dy, const ClsnBox *box);
// 1 when the box with x negated overlaps a box of the list.
int ClsnBoxMirroredHitList(const ClsnBox *box, const ClsnList *list, int dx, int dy);
// 1 when a box of the list and the box, both with x negated, overlap (list moved by (dx, dy)).
int ClsnListMirroredHitBoxMirrored(const ClsnList *list, int dx, int dy, const ClsnBox *box);
