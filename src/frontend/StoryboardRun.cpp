/*
 * Advances and draws a loaded storyboard. StoryboardTick moves the scene clock, starts scenes,
 * layers and sounds whose time has come, and reports the end; StoryboardApplyFade and
 * StoryboardDraw then show the state it left. The tick raises sceneTime as its last step, so the
 * drawing side sees a time one higher than the one just played and subtracts 1 where it needs that
 * moment. Sizes in the file are in storyboard units, turned into screen pixels by the scale and
 * offsets.
 */
#include <cstdint>
#include <cstring>
#include <string>

#include "audio/BGMThread.h"
#include "audio/Sound.h"
#include "core/Containers.h"
#include "core/StrUtil.h"
#include "frontend/Storyboard.h"
#include "graphics/Palette.h"
#include "graphics/render/Draw.h"
#include "graphics/render/Font.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/BG.h"

namespace {

StoryboardScene *SceneAt(Storyboard *sb, int index) {
  return (StoryboardScene *)SlotTableGet(0, index, sb->scenes);
}

int ByteClamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

void StartScene(Storyboard *sb, StoryboardScene *scene) {
  StoryboardPlayback *p = &sb->playback;
  // Layers left visible by the previous scene must not carry over, as the players are shared by
  // all scenes.
  memset(p->visible, 0, sizeof p->visible);
  BGReset(scene->bg);
  // Stopping and starting are separate: a music change without a path gives silence.
  if (scene->musicChange) BGMStop();
  if (scene->music.path[0]) BGMLoadAndPlay(&scene->music);
}

void StepLayers(Storyboard *sb, StoryboardScene *scene) {
  StoryboardPlayback *p = &sb->playback;
  for (int k = 0; k < STORYBOARD_LAYERS; k++) {
    const StoryboardLayer *l = &scene->layers[k];
    if (l->kind != STORYBOARD_LAYER_ANIM) continue;
    // Times are matched exactly, so a layer starts in one tick only. The result of setting the
    // action becomes the visibility, and a layer whose start and end times are equal is hidden
    // again by the next line.
    if (l->startTime == p->sceneTime) p->visible[k] = AnimPlayerSetAction(l->actionNo, &p->players[k]);
    if (l->endTime == p->sceneTime) p->visible[k] = 0;
  }
  // Runs after all starts and ends are settled, so a layer is stepped in its first tick and hidden
  // ones stand still.
  for (int k = 0; k < STORYBOARD_LAYERS; k++)
    if (p->visible[k]) AnimPlayerStep(&p->players[k]);
  BGTick(scene->bg);
}

void PlaySounds(Storyboard *sb, StoryboardScene *scene) {
  if (!scene->sounds || !sb->sounds || !SoundIsOn()) return;
  for (void *it = SlotTableFirst(scene->sounds); it; it = SlotTableNext(scene->sounds)) {
    const StoryboardSound *s = (const StoryboardSound *)it;
    if (s->startTime != sb->playback.sceneTime) continue;
    const int channel = SndChanFindFree();
    // With no free channel, or no such sound in the file, this sound is dropped and the rest are
    // still tried.
    if (channel < 0 || SndChanAssign(channel, sb->sounds, s->group, s->number) < 0) continue;
    SndChanSetVolume(channel, (double)s->volume + 255.0);
    SndChanSetPan(channel, s->pan);
    SndChanSetLoop(channel, 0);
    SndChanReplay(channel);
  }
}

// The fade's colour amount: 0 black .. 256 full .. 512 white; -1 outside a fade.
int FadeAmount(const StoryboardScene *scene, int t) {
  int64_t a;
  // With a fade-in of 30, t = 16 gives 15 * 256 / 30 = 128, half brightness, or 384 when fading
  // from white. A time of 0 gives 256 at t = 1 without dividing. Where both fades overlap, the
  // fade-in wins.
  if ((int64_t)t - 1 <= scene->fadeInTime) {
    a = scene->fadeInTime == 0 ? 256 : ((int64_t)t - 1) * 256 / scene->fadeInTime;
    if (scene->fadeInColour >= 128) a = 512 - a;
  } else if (scene->fadeOutTime > 0 && (int64_t)scene->endTime - t < scene->fadeOutTime) {
    // With an end time of 100 and a fade-out of 20, t = 90 gives 10 * 256 / 20 = 128 and t = 100
    // gives 0.
    a = ((int64_t)scene->endTime - t) * 256 / scene->fadeOutTime;
    if (scene->fadeOutColour >= 128) a = 512 - a;
  } else {
    return -1;
  }
  // Before the first tick t is 0 and the fade-in sum falls below 0, so it is held at the end of
  // the range.
  return (int)(a < 0 ? 0 : a > 512 ? 512 : a);
}

void DrawLayers(Storyboard *sb, StoryboardScene *scene) {
  StoryboardPlayback *p = &sb->playback;
  for (int k = 0; k < STORYBOARD_LAYERS; k++) {
    const StoryboardLayer *l = &scene->layers[k];
    // With an offset of 80, a scale of 2, a layer at 10 and a common shift of 5, x is 80 + 15 * 2
    // = 110.
    const float x = sb->offsetX + ((float)l->offsetX + (float)scene->layerAllX) * sb->scaleX;
    const float y = sb->offsetY + ((float)l->offsetY + (float)scene->layerAllY) * sb->scaleY;
    if (l->kind == STORYBOARD_LAYER_ANIM && p->visible[k]) {
      AnimPlayerDrawScaled(&p->players[k], TruncToIntSat(x), TruncToIntSat(y), sb->scaleX, sb->scaleY,
                           sb->scaleX, sb->scaleY, 0);
      continue;
    }
    // Gives -1 for anything but a text layer, so hidden animations and empty layers are skipped
    // below.
    const int length = StoryboardTextLength(l, p->sceneTime);
    Font *font = l->font >= 0 ? sb->fonts[l->font] : nullptr;
    if (length < 0 || !font) continue;
    // The shown part ends in the middle of the text, so it needs a terminated copy for printing.
    const std::string shown(l->text, (size_t)length);
    FontPrintArgs(font, x, y, sb->scaleX, sb->scaleY, l->align, l->bank, l->r, l->g, l->b, shown.c_str());
  }
}

}  // namespace

void StoryboardSetScale(Storyboard *sb, float scaleX, float scaleY) {
  if (!sb) return;
  sb->scaleX = scaleX > 0.0f ? scaleX : 1.0f;
  sb->scaleY = scaleY > 0.0f ? scaleY : 1.0f;
}

// Backgrounds and animations are left as they are; StartScene and StepLayers set them up again
// from time 0.
void StoryboardReset(Storyboard *sb) {
  if (!sb) return;
  StoryboardPlayback *p = &sb->playback;
  p->scene = sb->startScene;
  p->sceneTime = 0;
  p->frameCount = 0;
  memset(p->visible, 0, sizeof p->visible);
  p->active = 1;
  BGMStop();
}

int StoryboardTick(Storyboard *sb) {
  if (!sb) return 1;
  StoryboardPlayback *p = &sb->playback;
  if (!p->active) return 1;
  StoryboardScene *scene = SceneAt(sb, p->scene);
  // The change waits for the tick after the end time is reached, so the scene's last frame is
  // drawn first. Past the last scene the lookup gives null, which ends playback.
  if (scene && p->sceneTime >= scene->endTime) {
    p->scene++;
    p->sceneTime = 0;
    scene = SceneAt(sb, p->scene);
  }
  if (!scene) {
    p->active = 0;
    return 1;
  }
  if (p->sceneTime == 0) StartScene(sb, scene);
  StepLayers(sb, scene);
  PlaySounds(sb, scene);
  p->sceneTime++;
  p->frameCount++;
  // Ends in the same tick that reaches the end time and leaves the scene index valid, so the
  // caller can still draw this frame.
  if (p->scene == sb->sceneCount - 1 && p->sceneTime >= scene->endTime) {
    p->active = 0;
    return 1;
  }
  return 0;
}

void StoryboardApplyFade(Storyboard *sb) {
  if (!sb) return;
  const StoryboardScene *scene = SceneAt(sb, sb->playback.scene);
  if (!scene) return;
  const int a = FadeAmount(scene, sb->playback.sceneTime);
  if (a < 0) return;
  // Up to 256 the amount darkens by multiplying; above it the excess is added, so 384 adds 128 to
  // each colour.
  if (a > 256)
    PalGlobalEffectSetAdd(a - 256, a - 256, a - 256);
  else
    PalGlobalEffectSetMul(a, a, a);
}

void StoryboardDraw(Storyboard *sb) {
  if (!sb) return;
  StoryboardScene *scene = SceneAt(sb, sb->playback.scene);
  if (!scene) return;
  if (scene->clearColour[0] != -1)
    DrawClear(PalPack565(ByteClamp(scene->clearColour[0]), ByteClamp(scene->clearColour[1]),
                         ByteClamp(scene->clearColour[2])));
  // The offsets in storyboard units, for calls that apply the scale themselves: 80 pixels at scale
  // 2 is 40. StoryboardSetScale keeps the divisor above 0.
  const float shiftX = sb->offsetX / sb->scaleX, shiftY = sb->offsetY / sb->scaleY;
  if (scene->bg) {
    BGSetScale(scene->bg, sb->scaleX, sb->scaleY);
    BGSetWindowShift(scene->bg, TruncToIntSat(shiftX));
    BGUpdatePositions(scene->bg, 0.0f, 0.0f, 0.0f, shiftY);
  }
  const DrawTarget *t = DrawTargetGet();
  // Copied before the window changes the target's clip, in the order DrawSetClip takes.
  const int saved[4] = {t->clipLeft, t->clipTop, t->clipBottom, t->clipRight};
  if (scene->hasWindow)
    DrawSetClipScaled((float)scene->windowX1 + shiftX, (float)scene->windowY1 + shiftY,
                      (float)scene->windowX2 + shiftX, (float)scene->windowY2 + shiftY, sb->scaleX,
                      sb->scaleY);
  // The background is drawn in two parts, one behind the layers and one over them.
  BGDraw(scene->bg, 0);
  DrawLayers(sb, scene);
  BGDraw(scene->bg, 1);
  if (scene->hasWindow) DrawSetClip(saved[0], saved[1], saved[2], saved[3]);
}

int StoryboardTextLength(const StoryboardLayer *layer, int t) {
  if (!layer || layer->kind != STORYBOARD_LAYER_TEXT || !layer->text) return -1;
  const int64_t shownAt = (int64_t)t - 1;
  // The end time is exclusive: a text from 10 to 20 shows for t = 11 to 20.
  if (layer->startTime > shownAt || (layer->endTime != -1 && shownAt >= layer->endTime)) return -1;
  if (layer->textDelay <= 0) return (int)strlen(layer->text);
  // The first character shows at once. With start 10 and a delay of 4, t = 11 gives 1 character
  // and t = 15 gives 2.
  const int64_t count = (shownAt - layer->startTime) / layer->textDelay + 1;
  return TextPrefixLength(layer->text, count > INT32_MAX ? INT32_MAX : (int)count);
}

int TextPrefixLength(const char *text, int count) {
  if (!text) return 0;
  const unsigned char *s = (const unsigned char *)text;
  int n = 0, i = 0;
  while (s[i]) {
    if (s[i] >= 0x80 && s[i] <= 0xBF) {
      i++;
      continue;
    }
    // Tested byte by byte in order, so a terminator stops the test before anything past it is
    // read.
    if (s[i] == 0xE3 && s[i + 1] == 0x80 && s[i + 2] == 0x80) {
      i += 3;
      continue;
    }
    // Checked only at the next counted character, so trailing bytes and wide spaces are still
    // taken in. For C3 A9 61 and a count of 1 the result is 2.
    if (n >= count) break;
    n++;
    i++;
  }
  return i;
}

// Picks the smaller of the two ratios so the whole storyboard fits, comparing by 64-bit products
// to avoid overflow. For 320 x 240 in 1280 x 720 the scale is 720 / 240 = 3, the width 960, and
// the offsets 160 and 0.
void StoryboardFit(int w, int h, int gameWidth, int gameHeight, float *scale, float *offsetX,
                   float *offsetY) {
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  const float s = (int64_t)gameWidth * h < (int64_t)gameHeight * w ? (float)gameWidth / (float)w
                                                                   : (float)gameHeight / (float)h;
  *scale = s;
  *offsetX = (float)(-TruncToIntSat((double)w * s - gameWidth) / 2);
  *offsetY = (float)(-TruncToIntSat((double)h * s - gameHeight) / 2);
}
