/*
 * Asks the player of a lost arcade run whether to go on, in a loop of its own at 60 frames a
 * second. The human side's fighters are put into their continue pose once, then ticked on each
 * pass and drawn unless the frame is skipped, with the texts on top. The loop holds the answer and
 * a confirmed flag; confirming freezes the answer and starts the fade-out that ends the loop. The
 * answer leaves both as the return value and, for Yes, through continueFlag in the game variables.
 */
#include <SDL.h>

#include "characters/Player.h"
#include "characters/PlayerTick.h"
#include "characters/Team.h"
#include "core/Clock.h"
#include "core/Input.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "core/Video.h"
#include "fight/Camera.h"
#include "fight/FightContext.h"
#include "fight/Stage.h"
#include "frontend/GameVars.h"
#include "frontend/Match.h"
#include "frontend/Screen.h"
#include "frontend/VsScreen.h"
#include "graphics/PalFX.h"
#include "graphics/Palette.h"
#include "graphics/render/Draw.h"
#include "graphics/render/Font.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/AnimPlayer.h"
#include "graphics/scene/BG.h"
#include "graphics/scene/DrawList.h"

namespace {

// The fades move brightness by 32 a frame, so 8 frames cover the full 256; changing the frame
// count means changing that step too.
enum {
  CONTINUE_FADE_FRAMES = 8,
  CONTINUE_GREY = 128,
  CONTINUE_POSE_STATE = 5500,
  ANIM_OBJECTS_BACK = 1,  // draw masks of the fight's animation objects
  ANIM_OBJECTS_FRONT = 2
};

// The human side's main player and partner standing in their continue pose about the camera's x;
// the shown players into shown (NULL where none) -> how many.
int PoseHumanSide(GameVars *gv, Player *shown[2]) {
  shown[0] = shown[1] = nullptr;
  FightContext *f = FightContextGet();
  // Slots 1 and 3 are one side's main player and partner, 2 and 4 the other's. The highest index
  // read is therefore 4, which is why fewer than four slots are refused.
  if (!f || !f->players || !f->players->players || f->players->slotCount < 4) return 0;
  const int main = gv->arcadeHumanSide == 2 ? 2 : 1;
  int count = 0;
  for (int slot : {main, main + 2}) {
    Player *p = f->players->players[slot];
    if (!p || !p->def) continue;
    PlayerReset(p);
    PlayerChangeState(p, CONTINUE_POSE_STATE);
    // The array is filled without gaps: when the main player is missing, the partner takes
    // shown[0] and stands alone at the camera's x.
    shown[count++] = p;
  }
  if (!shown[0]) return 0;
  Player *m = shown[0];
  m->x = f->camera.x;
  if (shown[1]) {
    // The distance is 40 units for a game width of 320 and 160 for 1280. The partner is placed
    // that far ahead of the camera's x and the main player the same distance behind it, so the two
    // face each other. The partner's x must be taken before the main player is moved.
    const float d = f->gameWidth * 40.0f / 320.0f;
    const int facing = m->facing < 0 ? -1 : 1;
    shown[1]->x = m->x + d * (float)facing;
    shown[1]->facing = -facing;
    m->x -= d * (float)facing;
  }
  for (int i = 0; i < count; i++) PlayerScreenPos(shown[i]);
  return count;
}

// Advances the pose by one frame, on skipped frames too. The screen position is computed last for
// each player because the tick may have moved them.
void TickPose(GameVars *gv, Player *const shown[2]) {
  if (!InputPauseFlag()) PalFXResetAll();
  for (int i = 0; i < 2; i++)
    if (shown[i]) {
      PlayerTick(shown[i]);
      if (shown[i]->anim) AnimPlayerStep(shown[i]->anim);
      PlayerScreenPos(shown[i]);
    }
  if (gv->animObjects) AnimObjectListStep(gv->animObjects);
}

// The order of the calls is the layering, from the shadows at the back to the front animation
// objects over the stage's layer 1.
void DrawPose(GameVars *gv, Player *const shown[2]) {
  FightContext *f = FightContextGet();
  if (!f || !f->stage) return;
  CameraFillBeyondBounds();
  for (int i = 0; i < 2; i++)
    if (shown[i]) PlayerDrawShadow(shown[i], nullptr, nullptr);
  if (gv->animObjects) AnimObjectListDraw(gv->animObjects, 0, 0, ANIM_OBJECTS_BACK);
  for (int i = 0; i < 2; i++)
    if (shown[i]) PlayerDraw(shown[i], 1.0f);
  if (gv->drawList) DrawListExecute(gv->drawList);
  if (f->stage->bg) BGDraw(f->stage->bg, 1);
  if (gv->animObjects) AnimObjectListDraw(gv->animObjects, 0, 0, ANIM_OBJECTS_FRONT);
}

// Two texts with a black copy one pixel lower right under the coloured one.
void PrintShadowed(Font *font, const char *text, int x, int y, int align, int grey) {
  if (!font) return;
  FontPrint(text, font, (float)(x + 1), (float)(y + 1), 1.0f, 1.0f, align, 0, 0, 0, 0);
  FontPrint(text, font, (float)x, (float)y, 1.0f, 1.0f, align, 0, grey, grey, grey);
}

// Built-in words stand in for elements the screen pack leaves undefined; the kind of "yes" decides
// for both Yes and No. The built-in words use the unscaled position, the pack's elements the
// scaled one.
void DrawTexts(GameVars *gv, int yes) {
  const MotifContinueScreen *c = &gv->screens.continueScreen;
  const float scale = MotifDrawScale();
  Font *font = gv->font6x9;
  if (c->continueText.kind == ELEMDEF_NONE) PrintShadowed(font, "Continue?", c->posX, c->posY, 0, 255);
  if (c->yes.kind == ELEMDEF_NONE) {
    PrintShadowed(font, "Yes", c->posX - 10, c->posY + 20, -1, yes ? 255 : CONTINUE_GREY);
    PrintShadowed(font, "No", c->posX + 10, c->posY + 20, 1, yes ? CONTINUE_GREY : 255);
  }
  const float x = (float)c->posX * scale, y = (float)c->posY * scale;
  ScreenElemDraw(&c->continueText, nullptr, nullptr, x, y, scale);
  ScreenElemDraw(yes ? &c->yesActive : &c->yes, nullptr, nullptr, x, y, scale);
  ScreenElemDraw(yes ? &c->no : &c->noActive, nullptr, nullptr, x, y, scale);
}

}  // namespace

int ContinueScreenRun(void) {
  GameVars *gv = gGameVars;
  ScreenBufferSelect(gv->screen);
  FrameRateSet(60);
  ScreenResetKeys();
  RoundStartReset();
  // the view steps the stage background once
  CameraSetView();
  FramePacingGet()->gameTick = 0;
  FramePacingGet()->skipFlag = 0;
  Player *shown[2];
  PoseHumanSide(gv, shown);
  // The side number 1 or 2 becomes the player index 0 or 1 that ScreenPressedButton reports, so
  // the other player's presses are ignored.
  const int human = gv->arcadeHumanSide == 2 ? 1 : 0;
  FrameResetPacing();

  int yes = 1, confirmed = 0, frame = 0, sinceConfirm = 0;
  for (;;) {
    int joyCode = 0;
    int keyCode = ScreenPollKeys(&joyCode);
    // Once confirmed, input no longer changes the answer, so it stays put during the fade-out.
    if (!confirmed) {
      if (keyCode == KEY_ESCAPE || InputQuitFlag()) {
        yes = 0;
        confirmed = 1;
      } else {
        int player = -1;
        const int bits = ScreenPressedButton(keyCode, joyCode, &player);
        if (bits && player == human) {
          // A direction wins over a confirm pressed in the same frame, so the answer can't change
          // and be accepted at once.
          if (bits & SCREEN_BITS_LEFT)
            yes = 1;
          else if (bits & SCREEN_BITS_RIGHT)
            yes = 0;
          else if (bits & SCREEN_BITS_CONFIRM)
            confirmed = 1;
        }
      }
    }
    if (keyCode == KEY_F12) ScreenShotSave();
    TickPose(gv, shown);
    const int drawn = !FramePacingGet()->skipFlag;
    if (drawn) {
      // Fading in gives 0, 32 .. 224 for frames 0 to 7, then 256. The fade-out starts at 256 in
      // the frame of the confirm and ends at 32, eight frames in all.
      int mul = 256;
      if (confirmed)
        mul = (CONTINUE_FADE_FRAMES - sinceConfirm) * 32;
      else if (frame < CONTINUE_FADE_FRAMES)
        mul = frame * 32;
      ScreenFrameBegin(mul, nullptr);
      DrawPose(gv, shown);
      if (gv->drawList) DrawListClear(gv->drawList);
      DrawTexts(gv, yes);
    }
    ScreenFrameEnd(gv, drawn);
    frame++;
    if (confirmed && ++sinceConfirm >= CONTINUE_FADE_FRAMES) break;
  }
  LogPrintf("Continue screen: %s\n", yes ? "Yes" : "No");
  FramePacingGet()->gameTick = 0;
  FramePacingGet()->skipFlag = 0;
  FrameResetPacing();
  ScreenResetKeys();
  PalGlobalEffectReset();
  // Whichever answer was given, the variables saved for both sides' team members go back to zero,
  // so nothing carries over from the finished run.
  for (int s = 0; s < TEAM_SIDES; s++)
    for (int e = 0; e < TEAM_MAX_ENTRIES; e++)
      for (int m = 0; m < TEAM_MAX_MEMBERS; m++) {
        TeamSavedMember *saved = &gv->teams[s].saved[e][m];
        for (int i = 0; i < PLAYER_VAR_COUNT; i++) saved->var[i] = 0;
        for (int i = 0; i < PLAYER_FVAR_COUNT; i++) saved->fvar[i] = 0.0f;
      }
  if (yes) gv->continueFlag = 1;
  return yes;
}
