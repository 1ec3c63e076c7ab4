// The sample fighter as it stands in game/chars/talvi, loaded from the game
// folder the way a match loads it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "characters/CharDef.h"
#include "characters/Player.h"
#include "core/Containers.h"
#include "core/Log.h"

namespace {

// Each test gets its own freshly loaded def_ and clipboard, and runs with the game folder as
// working directory until TearDown restores the old one.
class SampleFighter : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    old_ = cwd;
    // Common states and other shared files are found from the game folder.
    ASSERT_EQ(chdir((std::string(TOVAK_SOURCE_DIR) + "/game").c_str()), 0);
    clip_ = ClipboardCreate(64);
    // Set before CharLoad, so anything the load writes to the debug clipboard also shows up in
    // Clip().
    DebugClipboardSet(clip_);
    CharLoadSettings g{};
    g.gameCoord = CoordSpace{640.0f, 480.0f, 0.75f, 319.0f, 239.0f};
    // A failed load is not caught here; a test has to check def_ for null before using it.
    def_ = CharLoad(&g, "chars/talvi", "talvi.def");
  }
  void TearDown() override {
    CharFreeDef(def_);
    // Unhooked before the free, so the debug clipboard pointer never refers to freed memory.
    DebugClipboardSet(nullptr);
    ClipboardFree(clip_);
    EXPECT_EQ(chdir(old_.c_str()), 0);
  }
  std::string Clip() const {
    std::string s;
    for (int i = 0; i < ClipboardLineCount(clip_); i++) s += ClipboardLine(clip_, i);
    return s;
  }
  std::string old_;
  Clipboard *clip_ = nullptr;
  CharDef *def_ = nullptr;
};

TEST_F(SampleFighter, LoadsWithEverySpriteAndActionTheEngineNeeds) {
  ASSERT_NE(def_, nullptr) << ErrorTextGet();
  EXPECT_STREQ(def_->name, "Talvi Roan");
  EXPECT_EQ(def_->constants.life, 1000);
  EXPECT_EQ(def_->quoteCount, 4);
  PlayerSlots slots{};
  ASSERT_TRUE(PlayerSlotsInit(&slots, 2));
  slots.gameWidth = 640;
  slots.lifePercent = 100;
  slots.paletteCapacity = 16;
  Player *p = PlayerCreate(&slots, def_);
  ASSERT_NE(p, nullptr) << ErrorTextGet();
  EXPECT_EQ(PlayerCheckRequired(p), 1) << Clip();
  EXPECT_EQ(Clip(), "");
  // The player goes before its slots, and def_, which it was created from, outlives both until
  // TearDown.
  PlayerFree(p);
  PlayerSlotsFree(&slots);
}

}  // namespace
