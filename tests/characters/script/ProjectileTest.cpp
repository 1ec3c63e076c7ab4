// Projectile parameters: key text -> the Projectile record handed to the
// projectile table (recorded by the stand-in), with its substitutes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "characters/Player.h"
#include "characters/script/Projectile.h"
#include "characters/script/SCtrlSeams.h"
#include "characters/script/StateDef.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/TxtParse.h"
#include "support/StateText.h"

namespace {

class ProjectileTest : public ::testing::Test {
 protected:
  // The numbers are chosen to tell the sources of a position apart: the player stands at 100, the
  // camera at 20, and the scale of 2 doubles offsets and velocities.
  void SetUp() override {
    StateTextDefInit(&def, CHAR_VERSION_1_0, 2.0f);  // a 640-wide game
    player = std::make_unique<Player>();
    player->def = &def;
    player->facing = 1;
    player->side = 1;
    player->x = 100.0f;
    player->y = -5.0f;
    player->constants.projAttackDist = 90;
    SCtrlSeamReset();
    SCtrlSeamGet()->gameWidth = 640;
    SCtrlSeamGet()->cameraX = 20.0f;
  }
  // Compiles keys and fires the projectile -> the slot; the record in Seam().
  int Fire(const std::string &keys, const PlayerRelatives *rel = nullptr) {
    // Parses, closes the file, fires, then frees the block, in that order: firing still reads the
    // block but no longer the file.
    TxtParseFile *f = StateTextParse("[State 0, 1]\n" + keys + "\n");
    TxtParseSelectGroup(f, 0);
    ProjectileParams b{};
    EXPECT_TRUE(SCtrlParseProjectile(&b, &def, f)) << keys << ": " << ErrorTextGet();
    TxtParseClose(f);
    int slot = SCtrlEvalProjectile(player.get(), &b, rel, player.get());
    SCtrlFreeProjectile(&b);
    return slot;
  }
  void ClearWarnings() { warnings.Clear(); }
  // Refers to the seam's single record, so a reference kept by a test shows the next projectile
  // once Fire is called again.
  const Projectile &Last() const { return SCtrlSeamGet()->lastProj; }
  std::string Warnings() const { return warnings.Text(); }
  CharDef def{};
  std::unique_ptr<Player> player;
  WarningCollector warnings;
};

TEST_F(ProjectileTest, ShadowColours) {
  const struct {
    const char *keys;
    int colour;
    bool warned;
  } cases[] = {{"", 0, false},
               {"projshadow = 0, 0, 0", 0, false},
               {"projshadow = -1, 0, 0", -1, false},
               {"projshadow = 300, 0, 0", -1, true},
               {"projshadow = 1, 2", 0, false},  // too few: ignored, as a malformed list
               {"projshadow = 255, 255, 255", 0xFFFF, false}};
  // A red of 300 is out of range and becomes -1 with a warning, while a written -1 is accepted
  // silently. Three values of 255 pack into 16 set bits, 0xFFFF.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keys);
    // Without clearing, the warning of the 300 case would still be found in the cases after it.
    ClearWarnings();
    // A slot below 0 means that no projectile was created, and the record would then be a stale
    // one.
    ASSERT_GE(Fire(c.keys), 0);
    EXPECT_EQ(Last().shadowColour, c.colour);
    EXPECT_EQ(Warnings().find("illegal shadowcolor") != std::string::npos, c.warned);
  }
}

TEST_F(ProjectileTest, PositionTypesAndOffsets) {
  // Left edge: camera x - W/2 = 20 - 320; the offset's x is scaled and follows facing.
  player->facing = -1;
  ASSERT_GE(Fire("postype = left\noffset = 10, 3\nvelocity = 4, 1"), 0);
  EXPECT_FLOAT_EQ(Last().x, -300.0f - 20.0f);
  // 3 x 2 = 6: with an edge position type the player's own y of -5 plays no part.
  EXPECT_FLOAT_EQ(Last().y, 6.0f);
  // 4 x 2 = 8, turned negative because the player faces left.
  EXPECT_FLOAT_EQ(Last().velX, -8.0f);
  EXPECT_EQ(Last().facing, -1);
  ASSERT_GE(Fire("postype = front"), 0);
  EXPECT_FLOAT_EQ(Last().x, -300.0f);  // facing left: front is the left edge
  ASSERT_GE(Fire("postype = back"), 0);
  // The right edge is the last column inside the view, 639 and not 640 past the left one.
  EXPECT_FLOAT_EQ(Last().x, -300.0f + 639.0f);
  player->facing = 1;
  // No relatives are passed, so p2 cannot be found; the projectile starts at the player's own x
  // and a warning is logged.
  ASSERT_GE(Fire("postype = p2"), 0);
  EXPECT_FLOAT_EQ(Last().x, 100.0f);
  EXPECT_NE(Warnings().find("tried to use relative pos of non-existent p2"), std::string::npos);
  Player enemy{};
  enemy.x = 250.0f;
  PlayerRelatives rel{};
  rel.nearestEnemy = &enemy;
  ASSERT_GE(Fire("postype = p2\noffset = 5, 0", &rel), 0);
  // 250 + 5 x 2 = 260, measured from the enemy and not from the player at 100.
  EXPECT_FLOAT_EQ(Last().x, 260.0f);
}

// Illegal values do not stop the projectile: each is warned about and replaced by a usable one.
// Missing values are then filled from the player's constants or from related keys.
TEST_F(ProjectileTest, ValuesAndSubstitutes) {
  ASSERT_GE(Fire("projremovetime = -5\nprojmisstime = -1\nprojhits = -2\nprojid = -4\nprojanim = -9"), 0);
  EXPECT_EQ(Last().removeTime, 1);
  EXPECT_EQ(Last().missTime, 2);
  EXPECT_EQ(Last().hitsLeft, 1);
  EXPECT_EQ(Last().id, 0);
  EXPECT_EQ(SCtrlSeamGet()->projAction, 0);
  for (const char *w : {"illegal projremovetime", "negative projectile miss time",
                        "negative # of projectile hits", "negative projectile ID", "illegal projanim"})
    EXPECT_NE(Warnings().find(w), std::string::npos) << w;
  ASSERT_GE(Fire("attr = S, SP\nair.juggle = 3\nprojhitanim = 7\nprojpriority = 2"), 0);
  const Projectile &p = Last();
  // Unlike an activated hit definition, a projectile's takes no number from the serial counter.
  EXPECT_EQ(p.hitDef.serial, -1);
  EXPECT_EQ(p.hitDef.active, 1);
  // The key's own juggle value counts here, whereas activation on a player keeps the state's
  // value.
  EXPECT_EQ(p.hitDef.juggle, 3);
  // guard.dist was left out, so the player's projAttackDist of 90 is used.
  EXPECT_EQ(p.hitDef.guardDist, 90);
  EXPECT_EQ(p.removeAction, 7);  // copies of the hit action
  EXPECT_EQ(p.cancelAction, 7);
  EXPECT_EQ(p.priority, 2);
  EXPECT_EQ(p.state, PROJ_STATE_FLYING);
  EXPECT_EQ(p.sprPriority, 3);
  EXPECT_EQ(p.removeTime, -1);
  ASSERT_GE(Fire("projhitanim = 7\nprojremanim = 8"), 0);
  // The cancel action copies the removal action, which itself copies the hit action only when it
  // is not given: 8 wins over 7.
  EXPECT_EQ(Last().cancelAction, 8);
  EXPECT_EQ(Last().hitDef.active, 0);  // no attribute: it cannot hit
}

TEST_F(ProjectileTest, BoundsAreScaled) {
  // Defaults for 320 wide, scaled by (640 / 320) / 2 = 1, then to game units (x 2).
  ASSERT_GE(Fire(""), 0);
  // 40 x 1 x 2 = 80; in the same way the top is -240 x 2 = -480 and the bottom 1 x 2 = 2.
  EXPECT_EQ(Last().edgeBound, 80);
  EXPECT_EQ(Last().boundTop, -480);
  EXPECT_EQ(Last().boundBottom, 2);
  // Left and right mirror each other at -550 and 550, so the camera's x of 20 does not enter into
  // them.
  EXPECT_EQ(Last().boundLeft, -150 - 80 - 320);
  EXPECT_EQ(Last().boundRight, 320 + 80 + 150);
}

TEST_F(ProjectileTest, FullTableAndAfterImage) {
  ASSERT_GE(Fire("afterimage.time = 5\nafterimage.length = 100"), 0);
  EXPECT_EQ(SCtrlSeamGet()->afterImageSet, 1);
  // The requested length of 100 is cut to 60.
  EXPECT_EQ(SCtrlSeamGet()->lastAfterImage->length, 60);
  SCtrlSeamGet()->afterImagePoolEmpty = 1;
  EXPECT_GE(Fire("afterimage.time = 5"), 0);  // created, without an afterimage
  EXPECT_EQ(SCtrlSeamGet()->afterImageSet, 1);
  // The pool is made available again so that only the full table can explain the result below.
  SCtrlSeamGet()->afterImagePoolEmpty = 0;
  SCtrlSeamGet()->projTableFull = 1;
  EXPECT_EQ(Fire("afterimage.time = 5"), -1);
  // The count stays at 1: a projectile that got no slot asks for no afterimage.
  EXPECT_EQ(SCtrlSeamGet()->afterImageSet, 1);
}

// Nested parsers report failure upwards and the projectile parser appends which part failed. That
// text starts with a line break, ready to follow a more detailed message; a plain key with too
// many values leaves the text empty.
TEST_F(ProjectileTest, CompileFailuresCarryTheirContext) {
  const struct {
    const char *keys;
    const char *error;
  } cases[] = {
      {"postype = up", "Illegal postype: up"},
      {"attr = Q", "\nError parsing Hitdef of projectile"},
      {"afterimage.time = 1\nafterimage.palmul = 1, 2, 3, 4", "\nError parsing Afterimage of projectile"},
      {"velocity = 1, 2, 3", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keys);
    TxtParseFile *f = StateTextParse(std::string("[State 0, 1]\n") + c.keys + "\n");
    TxtParseSelectGroup(f, 0);
    // The error text is shared and outlives a parse, so an earlier case's message would spoil the
    // exact comparison.
    ErrorTextClear();
    ProjectileParams b{};
    EXPECT_FALSE(SCtrlParseProjectile(&b, &def, f));
    EXPECT_STREQ(ErrorTextGet(), c.error);
    SCtrlFreeProjectile(&b);
    TxtParseClose(f);
  }
}

}  // namespace
