/*
 * Checks the parser that turns action text into animation sets, and the functions that test
 * collision boxes against each other. Parser tests feed in short snippets and compare the
 * resulting actions, elements and box lists; a null set means failure, with the reason in the
 * library's shared error text. Box tests build their lists by hand and probe the exact edge
 * positions where a hit turns into a miss. Box lists are reference counted, so several elements
 * can share one, and the tests check those counts too.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Log.h"
#include "core/TxtParse.h"
#include "graphics/Anim.h"
#include "support/AnimBGFixtures.h"

namespace {

// Owns the text file and the set parsed from it, and frees the set before the file. If the text
// can't be read, or the parse fails, the set is null, which is how tests tell failure. As the
// destructor frees both, it is used as a local and not copied.
struct Parsed {
  TxtParseFile *file = nullptr;
  AnimSet *set = nullptr;
  explicit Parsed(const std::string &text, float sx = 1.0f, float sy = 1.0f) {
    file = FixtureParseText(text);
    if (file) set = AnimParseActionsScaled(file, sx, sy);
  }
  ~Parsed() {
    AnimSetFree(set);
    TxtParseClose(file);
  }
};

// An element time of -1 sets the running total to -1, and later times add to that: times 5, -1, 1
// give 0, and -1, 10 give 9. So the total is -1 only when the endless element comes last.
// Loopstart after two elements of 5 ticks gives loop time 10 and loop element 2, the index of the
// next element.
TEST(AnimParse, TotalTimeAndLoopStart) {
  struct Case {
    const char *body;
    int total, loopTime, loopElem, count;
  } cases[] = {
      {"0,0, 0,0, 5\n0,1, 0,0, -1\n", -1, 0, 0, 2},
      {"0,0, 0,0, 5\n0,1, 0,0, 10\n", 15, 0, 0, 2},
      {"0,0, 0,0, -1\n0,1, 0,0, 10\n", 9, 0, 0, 2},
      {"0,0, 0,0, 5\n0,0, 0,0, -1\n0,1, 0,0, 1\n", 0, 0, 0, 3},
      {"0,0,0,0,5\n0,1,0,0,5\nLoopstart\n0,2,0,0,5\n", 15, 10, 2, 3},
      {"L0,1, 5,5, 3\n", 3, 0, 0, 1},
  };
  for (const Case &c : cases) {
    Parsed p(std::string("[Begin Action 5]\n") + c.body);
    ASSERT_NE(p.set, nullptr) << c.body << LibErrorTextGet();
    const AnimAction *a = AnimSetFindAction(p.set, 5);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->totalTime, c.total) << c.body;
    EXPECT_EQ(a->loopStartTime, c.loopTime) << c.body;
    EXPECT_EQ(a->loopStartElement, c.loopElem) << c.body;
    EXPECT_EQ(a->elementCount, c.count) << c.body;
  }
}

// The first line's leading letter is skipped, an action line may leave out its last fields, a
// semicolon starts a comment, and fields past the seventh are ignored. Flip letters work in either
// case.
TEST(AnimParse, ElementFields) {
  Parsed p(
      "[Begin Action 1]\n"
      "L0,1, 5,5, 3\n"
      "10, 2, -3, 4, 6, HV\n"
      "1,1,0,0,2,,AS128D64 ; comment\n"
      "1,1,0,0,2,v,A,extra,fields\n");
  ASSERT_NE(p.set, nullptr) << LibErrorTextGet();
  const AnimAction *a = AnimSetFindAction(p.set, 1);
  ASSERT_NE(a, nullptr);
  const AnimElement *e0 = AnimActionElement(a, 0);
  EXPECT_EQ(e0->group, 0);
  EXPECT_EQ(e0->image, 1);
  EXPECT_EQ(e0->x, 5);
  EXPECT_EQ(e0->y, 5);
  EXPECT_EQ(e0->time, 3);
  const AnimElement *e1 = AnimActionElement(a, 1);
  EXPECT_EQ(e1->group, 10);
  EXPECT_EQ(e1->x, -3);
  // The start is the sum of the times before the element, here the 3 ticks of element 0.
  EXPECT_EQ(e1->start, 3);
  // The mask keeps just the two flip bits, since the same word also carries other flags such as
  // the default-box one.
  EXPECT_EQ(e1->flags & 3, ANIM_FLIP_H | ANIM_FLIP_V);
  const AnimElement *e2 = AnimActionElement(a, 2);
  EXPECT_EQ(e2->trans, ANIM_TRANS_ALPHA);
  EXPECT_EQ(e2->srcAlpha, 128);
  EXPECT_EQ(e2->dstAlpha, 64);
  EXPECT_EQ(e2->flags & 3, 0);
  const AnimElement *e3 = AnimActionElement(a, 3);
  EXPECT_EQ(e3->flags & 3, ANIM_FLIP_V);
  EXPECT_EQ(e3->trans, ANIM_TRANS_ADD);
}

// The columns are the blend kind, the source and the destination weight, with 256 as full. Letter
// case doesn't matter, unknown text means no blending, numbers above 256 are cut to 256, and AS
// without numbers falls back to 256 and 0.
TEST(AnimParse, TransCodes) {
  struct Case {
    const char *field;
    int trans, src, dst;
  } cases[] = {
      {"AS256D256", 3, 256, 256}, {"A1", 3, 256, 128},        {"A", 1, 256, 0},
      {"S", 2, 256, 0},           {"Sub", 2, 256, 0},         {"Add", 1, 256, 0},
      {"as128", 3, 128, 0},       {"AS", 3, 256, 0},          {"", 0, 256, 0},
      {"xyz", 0, 256, 0},         {"AS999D999", 3, 256, 256},
  };
  for (const Case &c : cases) {
    // The two commas leave the flip field empty, so the tested text becomes the seventh field.
    Parsed p(std::string("[Begin Action 0]\n0,0,0,0,1,,") + c.field + "\n");
    ASSERT_NE(p.set, nullptr) << c.field;
    const AnimElement *e = AnimActionElement(AnimSetFindAction(p.set, 0), 0);
    EXPECT_EQ(e->trans, c.trans) << c.field;
    EXPECT_EQ(e->srcAlpha, c.src) << c.field;
    EXPECT_EQ(e->dstAlpha, c.dst) << c.field;
  }
}

// Elements 0, 1 and 3 share the default list, hence 3 references and none left over from the
// parser. The list written before element 2 belongs to that element alone, so element 3 returns to
// the default and has no Clsn1 boxes.
TEST(AnimParse, SharedDefaultBoxes) {
  Parsed p(
      "[Begin Action 7]\n"
      "Clsn2Default: 1\n"
      " Clsn2[0] = 20, 0, -20, -60\n"
      "0,0,0,0,1\n"
      "0,1,0,0,1\n"
      "Clsn2: 1\n"
      " Clsn2[0] = 0,0,1,1\n"
      "Clsn1: 2\n"
      " Clsn1[0] = -10, -80, 15, 0\n"
      " clsn1[1]=1,2,3,4\n"
      "0,2,0,0,1\n"
      "0,3,0,0,1\n");
  ASSERT_NE(p.set, nullptr) << LibErrorTextGet();
  const AnimAction *a = AnimSetFindAction(p.set, 7);
  ASSERT_EQ(a->elementCount, 4);
  const AnimElement *e[4];
  for (int i = 0; i < 4; ++i) e[i] = AnimActionElement(a, i);
  ClsnList *body = e[0]->clsn2;
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(e[1]->clsn2, body);
  EXPECT_EQ(e[3]->clsn2, body);
  EXPECT_NE(e[2]->clsn2, body);
  EXPECT_EQ(body->references, 3);
  EXPECT_EQ(e[2]->clsn2->references, 1);
  // The flag marks the element that directly follows the default's declaration, not each element
  // that uses it.
  EXPECT_TRUE(e[0]->flags & ANIM_CLSN2_DEFAULT);
  EXPECT_FALSE(e[1]->flags & ANIM_CLSN2_DEFAULT);
  ASSERT_EQ(body->count, 1);
  // The text gives the corners as 20,0 and -20,-60; the parser sorts them so that x1 <= x2 and y1
  // <= y2, which the overlap tests rely on.
  EXPECT_EQ(body->boxes[0].x1, -20);
  EXPECT_EQ(body->boxes[0].y1, -60);
  EXPECT_EQ(body->boxes[0].x2, 20);
  EXPECT_EQ(body->boxes[0].y2, 0);
  EXPECT_EQ(e[0]->clsn1, nullptr);
  ASSERT_NE(e[2]->clsn1, nullptr);
  EXPECT_EQ(e[2]->clsn1->count, 2);
  EXPECT_EQ(e[3]->clsn1, nullptr);
}

// A list for the next element arrives before any element has used the default. Element 0 takes its
// own box with edge 9, and the default with edge 5 has to survive until element 1, its only user.
TEST(AnimParse, ReplacedDefaultStaysAliveForLaterElements) {
  Parsed p(
      "[Begin Action 1]\n"
      "Clsn1Default: 1\n Clsn1[0] = 0,0,5,5\n"
      "Clsn1: 1\n Clsn1[0] = 0,0,9,9\n"
      "0,0,0,0,1\n"
      "0,1,0,0,1\n");
  ASSERT_NE(p.set, nullptr) << LibErrorTextGet();
  const AnimAction *a = AnimSetFindAction(p.set, 1);
  const ClsnList *own = AnimActionElement(a, 0)->clsn1;
  const ClsnList *def = AnimActionElement(a, 1)->clsn1;
  ASSERT_NE(own, nullptr);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(own->boxes[0].x2, 9);
  EXPECT_EQ(def->boxes[0].x2, 5);
  EXPECT_EQ(def->references, 1);
}

// Each axis has its own scale and the fraction is dropped: 15 * 0.5 = 7.5 becomes 7, while -81 * 2
// = -162 is exact.
TEST(AnimParse, BoxScale) {
  Parsed p("[Begin Action 1]\nClsn1: 1\n Clsn1[0] = -10, -81, 15, 3\n0,0,0,0,1\n", 0.5f, 2.0f);
  ASSERT_NE(p.set, nullptr);
  const ClsnBox &b = AnimActionElement(AnimSetFindAction(p.set, 1), 0)->clsn1->boxes[0];
  EXPECT_EQ(b.x1, -5);
  EXPECT_EQ(b.x2, 7);
  EXPECT_EQ(b.y1, -162);
  EXPECT_EQ(b.y2, 6);
  // A scale that is not exact in binary still gives the whole number a user expects.
  Parsed q("[Begin Action 1]\nClsn2: 1\n Clsn2[0] = -10, -20, 10, 0\n0,0,0,0,1\n", 0.7f, 0.7f);
  ASSERT_NE(q.set, nullptr);
  // As a float 0.7 is stored slightly too small, so its exact product with 10 lies just under 7,
  // and cutting that off would give 6.
  const ClsnBox &c = AnimActionElement(AnimSetFindAction(q.set, 1), 0)->clsn2->boxes[0];
  EXPECT_EQ(c.x1, -7);
  EXPECT_EQ(c.x2, 7);
  EXPECT_EQ(c.y1, -14);
}

// Action 10 has boxes but no element and can't be found, though its heading still counts among the
// three groups. The lookup gives the first of two actions with the same number, total 4 rather
// than 9, and lines under another heading don't extend the action before it.
TEST(AnimParse, ActionsWithoutElementsAndDuplicates) {
  Parsed p(
      "[Begin Action 10]\nClsn2: 1\n Clsn2[0] = 0,0,1,1\n"
      "[Begin Action 3]\n0,0,0,0,4\n"
      "[Other]\n1,1,1,1,1\n"
      "[Begin Action 3]\n0,0,0,0,9\n");
  ASSERT_NE(p.set, nullptr) << LibErrorTextGet();
  EXPECT_EQ(AnimSetFindAction(p.set, 10), nullptr);
  EXPECT_EQ(p.set->groupCount, 3);
  ASSERT_NE(AnimSetFindAction(p.set, 3), nullptr);
  EXPECT_EQ(AnimSetFindAction(p.set, 3)->totalTime, 4);
}

// The element message counts from 1 and ends with the number of fields found, while the box
// message gives the number of elements already read, so 0 means before the first. A wrong count, a
// missing equals sign, a missing coordinate and an oversized count all end in the same box error.
TEST(AnimParse, ErrorTexts) {
  struct Case {
    const char *text;
    const char *message;
  } cases[] = {
      {"[Begin Actio 1]\n0,0,0,0,1\n", "Need at least one action"},
      {"[Begin Action 5]\n0,0,0,0,1\n0,0, 0,0\n",
       "Too few arguments on element 2 of [Begin Action 5]:\n0,0, 0,0 (4)"},
      {"[Begin Action 5]\nL0,0\n", "Too few arguments on element 1 of [Begin Action 5]:\n0,0 (2)"},
      {"[Begin Action 2]\n0,0,0,0,1\nClsn2: 0\n0,0,0,0,1\n", "Error in clsn2 in [Begin Action 2] elem 1"},
      {"[Begin Action 2]\nClsn1: 2\n Clsn1[0] = 0,0,1,1\n0,0,0,0,1\n",
       "Error in clsn1 in [Begin Action 2] elem 0"},
      {"[Begin Action 2]\nClsn1: x\n0,0,0,0,1\n", "Error in clsn1 in [Begin Action 2] elem 0"},
      {"[Begin Action 2]\nClsn1: 1\n Clsn1[0] 0,0,1,1\n0,0,0,0,1\n",
       "Error in clsn1 in [Begin Action 2] elem 0"},
      {"[Begin Action 2]\nClsn1: 1\n Clsn1[0] = 0,0,1\n0,0,0,0,1\n",
       "Error in clsn1 in [Begin Action 2] elem 0"},
      {"[Begin Action 2]\nClsn1: 99999999999\n Clsn1[0] = 0,0,1,1\n0,0,0,0,1\n",
       "Error in clsn1 in [Begin Action 2] elem 0"},
  };
  for (const Case &c : cases) {
    Parsed p(c.text);
    EXPECT_EQ(p.set, nullptr) << c.text;
    EXPECT_STREQ(LibErrorTextGet(), c.message) << c.text;
  }
}

TEST(AnimParse, LongElementLineMessageIsCut) {
  std::string line(600, '7');
  Parsed p("[Begin Action 1]\n" + line + "\n");
  EXPECT_EQ(p.set, nullptr);
  std::string msg = LibErrorTextGet();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(msg.rfind("Too few arguments on element 1 of [Begin Action 1]:\n777", 0), 0u);
  EXPECT_LE(msg.size(), 255u);
}

// A failed open adds its line below the text already there. A parse error replaces the old text,
// and the loader then adds the file name below it, so the message about the missing file is gone
// in the second check.
TEST(AnimLoadFile, ErrorContext) {
  FixtureDir dir;
  std::string missing = dir.path + "/none.air";
  LibErrorTextSet("before");
  EXPECT_EQ(AnimLoadFile(missing.c_str()), nullptr);
  EXPECT_EQ(std::string(LibErrorTextGet()), "before\nTXTPARSE error opening " + missing);

  std::string bad = dir.Write("bad.air", "[Foo]\n");
  EXPECT_EQ(AnimLoadFile(bad.c_str()), nullptr);
  EXPECT_EQ(std::string(LibErrorTextGet()), "Need at least one action\nAnim error reading " + bad);

  std::string good = dir.Write("good.air", "[Begin Action 0]\n0,0,0,0,2\n");
  AnimSet *set = AnimLoadFile(good.c_str());
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(AnimSetFindAction(set, 0)->totalTime, 2);
  AnimSetFree(set);
}

// Sizes the list to the boxes given, so every add fits, and drops its reference at the end. Only
// the four coordinates are passed on; the leading 0 in each box literal is not used.
struct ListHolder {
  ClsnList *list;
  ListHolder(std::initializer_list<ClsnBox> boxes) : list(ClsnListCreate((int)boxes.size())) {
    for (const ClsnBox &b : boxes) ClsnListAdd(list, b.x1, b.y1, b.x2, b.y2);
  }
  ~ListHolder() { ClsnListRelease(list); }
};

// Edges are inclusive and dx, dy move the second list. List a ends at x 10, so a box starting at
// 10 hits, one starting at 11 misses, and moving that one by -1 hits again. Mirroring comes before
// the move: 30..40 becomes -40..-30, which dx 50 brings to 10..20, a hit, and dx 51 to 11..21, a
// miss.
TEST(Clsn, Overlap) {
  ListHolder a({{0, 5, -50, 10, 0}});
  ListHolder touching({{0, 10, -30, 40, 0}});
  ListHolder apart({{0, 11, -30, 40, 0}});
  ListHolder mirrorImage({{0, -10, -50, -5, 0}});
  ListHolder farRight({{0, 30, -50, 40, 0}});
  struct Case {
    int mirrorA, mirrorB;
    const ClsnList *b;
    int dx, dy, want;
  } cases[] = {
      {0, 0, touching.list, 0, 0, 1},    {0, 0, apart.list, 0, 0, 0},       {0, 0, apart.list, -1, 0, 1},
      {1, 0, mirrorImage.list, 0, 0, 1}, {0, 0, mirrorImage.list, 0, 0, 0}, {1, 0, farRight.list, 0, 0, 0},
      {1, 1, farRight.list, 0, 0, 0},    {0, 1, farRight.list, 50, 0, 1},   {0, 1, farRight.list, 51, 0, 0},
      {0, 0, touching.list, 0, 51, 0},   {0, 0, touching.list, 0, -50, 1},  {0, 0, touching.list, 0, -51, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ClsnListsOverlap(c.mirrorA, c.mirrorB, a.list, c.b, c.dx, c.dy), c.want)
        << c.mirrorA << c.mirrorB << " dx " << c.dx << " dy " << c.dy;
  EXPECT_EQ(ClsnListsHit(a.list, apart.list, -1, 0), 1);
  // A null list or an inactive one hits nothing, even where the boxes would meet.
  EXPECT_EQ(ClsnListsOverlap(0, 0, a.list, nullptr, 0, 0), 0);
  a.list->active = 0;
  EXPECT_EQ(ClsnListsOverlap(0, 0, a.list, touching.list, 0, 0), 0);
}

// In these helpers dx moves the list, not the single box: 0..10 moved by 5 reaches 15, where the
// box begins.
TEST(Clsn, SingleBoxHelpers) {
  ListHolder l({{0, 0, 0, 10, 10}});
  ClsnBox box = {0, 15, 0, 20, 5};
  EXPECT_EQ(ClsnListHitBox(l.list, 0, 0, &box), 0);
  EXPECT_EQ(ClsnListHitBox(l.list, 5, 0, &box), 1);
  ClsnBox mirrored = {0, -10, 0, -5, 5};  // mirrors onto 5..10
  EXPECT_EQ(ClsnBoxMirroredHitList(&mirrored, l.list, 0, 0), 1);
  EXPECT_EQ(ClsnBoxMirroredHitList(&mirrored, l.list, 11, 0), 0);
  ClsnBox other = {0, -25, 0, -20, 5};  // mirrors onto 20..25; list mirrored onto -10..0, moved by dx
  EXPECT_EQ(ClsnListMirroredHitBoxMirrored(l.list, 20, 0, &other), 1);
  EXPECT_EQ(ClsnListMirroredHitBoxMirrored(l.list, 0, 0, &other), 0);
}

// A full list refuses a further box by returning 0 and doesn't grow. Retain returns the same
// pointer, so it can be used in an assignment, and the list isn't read after the release that
// matches its creation.
TEST(Clsn, ListLimitsAndReferences) {
  EXPECT_EQ(ClsnListCreate(0), nullptr);
  ClsnList *l = ClsnListCreate(1);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->active, 1);
  EXPECT_EQ(l->references, 1);
  EXPECT_EQ(ClsnListAdd(l, 0, 0, 1, 1), 1);
  EXPECT_EQ(ClsnListAdd(l, 0, 0, 1, 1), 0);
  EXPECT_EQ(ClsnListRetain(l), l);
  ClsnListRelease(l);
  EXPECT_EQ(l->references, 1);
  ClsnListRelease(l);
}

}  // namespace
