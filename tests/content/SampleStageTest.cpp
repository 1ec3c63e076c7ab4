// The sample stage's background, as the generators wrote it into game/.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Log.h"
#include "core/TxtParse.h"
#include "core/Video.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/BG.h"
#include "support/AnimBGFixtures.h"

namespace {

const std::string kStages = std::string(TOVAK_SOURCE_DIR) + "/game/stages";

struct SampleStage {
  TxtParseFile *file = TxtParseOpen((kStages + "/terrace.def").c_str());
  BGSet *set = file ? BGLoad(file, kStages.c_str(), "BG", nullptr, nullptr) : nullptr;
  ~SampleStage() {
    BGSetFree(set);
    TxtParseClose(file);
  }
};

// At both camera bounds and in the middle, after some ticks, the back layers
// leave no pixel of a 640x480 screen undrawn (the stage is 320 units wide,
// drawn at scale 2). TOVAK_PREVIEW_DIR keeps the frames as PNG files.
TEST(SampleStage, BackLayersCoverTheScreenAcrossTheCamerasRange) {
  SampleStage stage;
  ASSERT_NE(stage.set, nullptr) << LibErrorTextGet();
  FixtureTarget target(640, 480);
  BGSetScale(stage.set, 2.0f, 2.0f);
  BGReset(stage.set);
  const uint16_t unset = 0xF81F;
  for (float camX : {-160.0f, 0.0f, 160.0f}) {
    for (int i = 0; i < 30; i++) BGTick(stage.set);
    BGUpdatePositions(stage.set, camX, 0.0f, 0.0f, 0.0f);
    target.Fill(unset);
    BGDraw(stage.set, 0);
    int undrawn = 0;
    for (int y = 0; y < target.height; y++)
      for (int x = 0; x < target.width; x++) undrawn += target.Pixel(x, y) == unset;
    EXPECT_EQ(undrawn, 0) << "camera x " << camX;
    BGDraw(stage.set, 1);
    if (const char *dir = getenv("TOVAK_PREVIEW_DIR")) {
      const std::string path = std::string(dir) + "/terrace" + std::to_string((int)camX) + ".png";
      EXPECT_EQ(PngWriteImage(ScreenBufferSurface(target.buffer, 0), fopen(path.c_str(), "wb")), 0);
    }
  }
}

}  // namespace
