// The sample game's logo and intro storyboards, as the generators wrote them into game/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "core/Containers.h"
#include "core/Log.h"
#include "core/Video.h"
#include "frontend/Storyboard.h"
#include "graphics/Anim.h"
#include "graphics/Palette.h"
#include "graphics/render/ScreenBuffer.h"
#include "support/AnimBGFixtures.h"

namespace {

// The game folder is the working folder while the object lives: fonts are found under font/.
struct InGameFolder {
  char old[4096] = "";
  InGameFolder() {
    if (!getcwd(old, sizeof old)) old[0] = '\0';
    EXPECT_EQ(0, chdir(TOVAK_SOURCE_DIR "/game"));
  }
  ~InGameFolder() {
    if (old[0] && chdir(old) != 0) perror("chdir");
  }
};

// Every layer names an action or a font that exists; played at scale 2 in 640x480, each
// storyboard runs its scenes' length and the sampled frames are pictures, not flat fills.
// TOVAK_PREVIEW_DIR keeps the sampled frames as PNG files.
TEST(SampleStoryboards, LayersResolveAndEveryScenePlaysAPicture) {
  InGameFolder in;
  ASSERT_TRUE(PalGlobalEffectInit());
  const struct {
    const char *name;
    int ticks;
    std::set<int> samples;
  } boards[] = {{"logo", 220, {100, 180}}, {"intro", 960, {200, 400, 560, 850}}};
  for (const auto &board : boards) {
    Storyboard *sb = StoryboardLoadFile((std::string("data/") + board.name + ".def").c_str());
    ASSERT_NE(nullptr, sb) << LibErrorTextGet();
    for (int i = 0; i < sb->sceneCount; i++) {
      const StoryboardScene *scene = (const StoryboardScene *)SlotTableGet(0, i, sb->scenes);
      for (const StoryboardLayer &l : scene->layers) {
        if (l.kind == STORYBOARD_LAYER_ANIM)
          EXPECT_NE(nullptr, AnimSetFindAction(sb->anims, l.actionNo)) << l.actionNo;
        if (l.kind == STORYBOARD_LAYER_TEXT)
          EXPECT_NE(nullptr, l.font >= 0 ? sb->fonts[l.font] : nullptr) << l.text;
      }
    }
    FixtureTarget target(640, 480);
    StoryboardSetScale(sb, 2.0f, 2.0f);
    int ticks = 0;
    while (ticks < 10000 && !StoryboardTick(sb)) {
      ticks++;
      if (!board.samples.count(ticks)) continue;
      PalGlobalEffectReset();
      StoryboardApplyFade(sb);
      PalGlobalEffectFrameStart();
      target.Fill(0);
      StoryboardDraw(sb);
      std::set<uint16_t> colours;
      for (int y = 0; y < target.height; y += 3)
        for (int x = 0; x < target.width; x += 3) colours.insert(target.Pixel(x, y));
      EXPECT_GT(colours.size(), 12u) << board.name << " at tick " << ticks;
      if (const char *dir = getenv("TOVAK_PREVIEW_DIR")) {
        const std::string path = std::string(dir) + "/" + board.name + std::to_string(ticks) + ".png";
        EXPECT_EQ(PngWriteImage(ScreenBufferSurface(target.buffer, 0), fopen(path.c_str(), "wb")), 0);
      }
    }
    EXPECT_EQ(board.ticks, ticks + 1) << board.name;
    StoryboardFree(sb);
  }
  PalGlobalEffectShutdown();
}

}  // namespace
