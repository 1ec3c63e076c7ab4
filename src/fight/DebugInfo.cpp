// The debug display's information lines about one player.
#include <cstdio>
#include <cstring>

#include "characters/CharDef.h"
#include "characters/Player.h"
#include "core/Clock.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "fight/AfterImage.h"
#include "fight/FightContext.h"
#include "graphics/Anim.h"
#include "graphics/render/Font.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/AnimPlayer.h"

// Draws nothing for n of 0, without a fight or without the small font. Otherwise n is the slot
// handed to FightPlayer, while the texts print n - 1: slot 3 without a player reads "Player 2
// Disabled".
void DebugDrawInfo(int n) {
  FightContext *f = FightContextGet();
  if (n == 0 || !f || !f->font4x6) return;
  Font *font = f->font4x6;
  // The rows hang from the bottom edge. With a height of 240, Y is 201, the player rows land at
  // 209, 216 and 223, and the player's clipboard starts at 230.
  int Y = DrawTargetGet()->height - 39;
  const FramePacing *pacing = FramePacingGet();
  float fps = FpsUpdate();
  char line[256];
  snprintf(line, sizeof line, "Frames: %i (%.1f FPS)", pacing->gameTick, fps < 0 ? 0.0f : fps);
  FontPrint(line, font, 10, Y, 1, 1, 1, 0, 256, 256, 256);
  // A frameSkip of -1 prints as 'a'. Other values become one character by adding to '0', so 3
  // prints '3', which reads as a digit only for 0 to 9.
  snprintf(line, sizeof line, "VRet: %i, Speed: %i, Skip: %c", f->vretrace, pacing->speedup,
           pacing->frameSkip == -1 ? 'a' : (char)('0' + pacing->frameSkip));
  FontPrint(line, font, 110, Y, 1, 1, 1, 0, 256, 256, 256);
  Player *p = FightPlayer(n);
  if (!p) {
    snprintf(line, sizeof line, "Player %i Disabled", n - 1);
    FontPrint(line, font, 10, Y + 8, 1, 1, 1, 0, 200, 200, 220);
    return;
  }
  // The slot number is added in brackets only when it differs from what the id implies, as with id
  // 5 in slot 3, which ends in "5 (2)".
  if (n == p->id + 1)
    snprintf(line, sizeof line, "%s %i", p->name, p->id);
  else
    snprintf(line, sizeof line, "%s %i (%i)", p->name, p->id, n - 1);
  Player *owner = p->owner.ownerSlot >= 0 ? FightPlayer(p->owner.ownerSlot) : nullptr;
  if (owner) {
    char more[64];
    snprintf(more, sizeof more, " (in %s %i's state rc)", owner->name, owner->id);
    // Appends at the terminator with only the space left in line, so a long name cuts the text
    // short instead of overrunning the buffer.
    snprintf(line + strlen(line), sizeof line - strlen(line), "%s", more);
  }
  FontPrint(line, font, 10, Y + 8, 1, 1, 1, 0, 200, 200, 220);
  const AnimPlayer *a = p->anim;
  const AnimAction *act = a ? AnimPlayerAction(a) : nullptr;
  const AnimElement *e = a ? a->element : nullptr;
  // Stays -1 unless the action, its table and a slot index within capacity are all there, because
  // headers is indexed directly below.
  int actionNo = -1;
  const SlotTable *actions = a && a->anims ? a->anims->actions : nullptr;
  // Actions are keyed (0, action number).
  if (act && actions && a->actionSlot >= 0 && a->actionSlot < actions->capacity)
    actionNo = actions->headers[a->actionSlot].key2;
  snprintf(line, sizeof line, "ActionID: %i; Spr: %i,%i; Elemno: %i/%i; Time: %i/%i%s", actionNo,
           e ? e->group : -1, e ? e->image : -1, a ? a->elementIndex + 1 : 0, act ? act->elementCount : 0,
           a ? a->actionTime : 0, act ? act->totalTime : 0, p->invalidAction ? " (invalid)" : "");
  // Blue drops from 256 to 128 to tint this row while the player uses ownerAnims; the state row
  // below does the same when an owner was found.
  FontPrint(line, font, 10, Y + 15, 1, 1, 1, 0, 256, 256, p->ownerAnims ? 128 : 256);
  snprintf(line, sizeof line, "State no: %i; Ctrl: %i; Type: %i; Movetype %i; Time: %i%s", p->stateno,
           p->ctrl, p->stateType, p->moveType, p->stateTime - 1,
           p->stateno >= 200 && !p->stateExists ? " (invalid)" : "");
  FontPrint(line, font, 10, Y + 22, 1, 1, 1, 0, 256, 256, owner ? 128 : 256);
  DebugDrawTextRing(font, DebugClipboardGet(), 50);
  DebugDrawTextRing(font, p->clipboard, DrawTargetGet()->height - 10);
}
