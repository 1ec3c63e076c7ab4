/*
 * Creates, fills and frees the one record that the front end shares through gGameVars.
 * GameVarsAlloc comes first and gives a zeroed record, GameVarsInit then builds the resources in
 * it, and GameVarsFree takes everything down. A failed step in GameVarsInit goes through the same
 * GameVarsFree, which then meets a partly built record, so the zeroes matter.
 */
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "audio/BGM.h"
#include "core/Clock.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/Path.h"
#include "core/Random.h"
#include "core/Video.h"
#include "fight/AfterImage.h"
#include "frontend/GameMain.h"
#include "frontend/MatchRun.h"
#include "graphics/PalFX.h"
#include "graphics/SprCache.h"
#include "graphics/Sprite.h"
#include "graphics/render/Draw.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/DrawList.h"

GameVars *gGameVars = nullptr;

namespace {

const char kProbeName[] = "_tovak__.tmp";

// The record is gone after GameVarsFree; the error text lives in the log
// module and survives it.
int FailInit(const char *message) {
  // The text is set after the release, so nothing reported while freeing can replace it. A null
  // message leaves the error text as it is.
  GameVarsFree();
  if (message) ErrorTextSet(message);
  return 0;
}

}  // namespace

int GameVarsAlloc(void) {
  gGameVars = (GameVars *)calloc(1, sizeof(GameVars));
  if (!gGameVars) {
    OutOfMemoryFlagSet(1);
    return 0;
  }
  // The pointer leads into the record itself, so it has no release of its own and dies with the
  // record.
  gGameVars->teams = gGameVars->teamSides.sides;
  return 1;
}

// Creating a file is the test itself. An existing file of this name is emptied and removed.
int GameVarsProbeFolder(void) {
  FILE *probe = fopen(kProbeName, "wb");
  if (!probe) return 0;
  fclose(probe);
  remove(kProbeName);
  return 1;
}

int GameVarsInit(void) {
  GameVars *gv = gGameVars;
  if (!gv) {
    ErrorTextSet("Can't allocate game variables.");
    return 0;
  }
  // The sizes of the pools below come from the configuration, so it has to be in the record before
  // this call.
  const ConfigValues *c = &gv->config;
  gv->modeClass = 0;
  gv->versionWords[0] = gv->versionWords[1] = GV_VERSION_1_0;
  // learned-AI files are never written when the folder is read-only
  gv->folderWritable = GameVarsProbeFolder();

  int width, height, depth;
  VideoConfiguredMode(&width, &height, &depth);
  gv->screen = ScreenBufferCreate(width, height);
  if (!gv->screen) return FailInit("Can't create screen buffer.");
  ScreenBufferSelect(gv->screen);
  DrawClear(0);

  // The product is formed in 64 bits because kilobytes can overflow an int: 2097151 still fits,
  // while 2097152 gives 2147483648, one above INT_MAX, and is refused.
  int64_t cacheBytes = (int64_t)c->spriteDecompressionBufferSize * 1024;
  if (cacheBytes > INT_MAX || !SprCacheInit((int)cacheBytes)) {
    return FailInit("Can't allocate sprite decompression buffer.");
  }
  gv->sprCache = SprCacheGet();

  gv->drawList = DrawListCreate(c->layeredSpriteMax);
  if (!gv->drawList) return FailInit("Can't create priority sprites layer 1.");
  gv->animObjects = AnimObjectListCreate();
  if (!gv->animObjects) return FailInit("Can't create persistent animation array.");
  gv->afterImages = AfterImagePoolCreate(c->afterImageMax);
  if (!gv->afterImages) return FailInit("Can't init afterimages.");
  gv->palFX = PalFXListCreate();
  if (!gv->palFX) return FailInit("Can't create palgroup array.");
  if (!IntRingInit(&gv->fightKeys, FIGHT_KEY_RING_SIZE)) return FailInit(nullptr);

  gv->lifebarsShown = 1;
  snprintf(gv->motifFile, sizeof gv->motifFile, "%s", "system.def");
  FileFindSetMotifDir("data/");
  gv->cameraX = gv->cameraY = 0.0f;
  gv->shake = 0.0f;
  gv->quit = 0;
  FramePacing *pacing = FramePacingGet();
  pacing->frameSkip = -1;
  pacing->gameTick = 0;
  pacing->skipCounter = 0;
  pacing->skipFlag = 0;
  // Four slots are for main players and the rest for helpers; a helpermax of 56 gives 60 slots.
  gv->mainSlots = 4;
  gv->helperSlots = c->helperMax;
  gv->slotCount = 4 + c->helperMax;
  gv->lastUsedSlot = -1;
  gv->inputSet[0] = 1;
  gv->inputSet[1] = 2;
  for (int s = 0; s < 2; ++s) {
    gv->sideValues[s][0] = 1;
    gv->sideValues[s][1] = 1;
    gv->sideValues[s][2] = 0;
    gv->sideValues[s][3] = 0;
  }

  gv->startTime = (int64_t)time(nullptr);
  // The C library's generator is seeded from the clock, the program's own from the command-line
  // seed, which must already be in the record.
  srand((unsigned)gv->startTime);
  RandSeedProgram(gv->cmd.seed);

  gv->debugClipboard = ClipboardCreate(DEBUG_CLIPBOARD_LINES);
  if (!gv->debugClipboard) return FailInit("Can't create clipboard.");
  DebugClipboardSet(gv->debugClipboard);
  WarnSetGameTickHook(GameTickNow);
  return 1;
}

void GameVarsFree(void) {
  GameVars *gv = gGameVars;
  if (!gv) return;
  // shut-down frees these first; a record freed without it (a failed start-up, a test) lets them go here
  MatchFightFree();
  MatchCacheShutdown();
  SystemFontsFree();
  IntRingFree(&gv->fightKeys);
  PalFXListFree(gv->palFX);
  AfterImagePoolFree(gv->afterImages);
  gv->afterImages = nullptr;
  AnimObjectListFree(gv->animObjects);
  DrawListFree(gv->drawList);
  if (gv->sprCache) SprCacheShutdown();
  // The draw target is deselected before its screen is freed, or later drawing would go through a
  // dangling pointer. The debug clipboard below is unhooked for the same reason.
  if (gv->screen && DrawTargetGet()->set == gv->screen) ScreenBufferSelect(nullptr);
  SprSetFree(gv->screen);
  if (DebugClipboardGet() == gv->debugClipboard) DebugClipboardSet(nullptr);
  ClipboardFree(gv->debugClipboard);
  BGMFreePluginConfig(gv->config.musicPlugins);
  gv->config.musicPlugins = NULL;
  free(gv);
  gGameVars = nullptr;
}
