// The fight's keys: the frame's key events into the fight key ring, quit,
// pause and frame step, screenshots, and the debug and function keys.
#include <SDL.h>

#include "characters/Player.h"
#include "core/Clock.h"
#include "core/Containers.h"
#include "core/Input.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "core/Video.h"
#include "fight/FightContext.h"
#include "fight/GameLoop.h"
#include "fight/GameLoopLocal.h"
#include "fight/Round.h"

namespace {

// FRAMESKIP_SOUND_OFF serves both as a frame-skip value and as the threshold at which the sound
// goes off, so the ordinary steps must stay below it.
enum { STATE_LIE_DOWN = 5150, STATE_GET_UP = 5120, FRAMESKIP_SOUND_OFF = 2000 };

// Ctrl+F's cycle with speed-up on; the last step switches the sound off.
const int kFrameSkips[] = {-1, 0, 1, 2, FRAMESKIP_SOUND_OFF};
enum { FRAMESKIP_STEPS = (int)(sizeof kFrameSkips / sizeof kFrameSkips[0]) };

struct Mods {
  int ctrl, shift, alt;
};

// Slots count from 1. NULL outside 1 to slotCount, which SetLife and FullPower accept, so DebugKey
// can name slots 3 and 4 in a fight that has only two.
Player *Main(GameLoopState *s, int n) {
  PlayerSlots *ps = s->players;
  return ps && n >= 1 && n <= ps->slotCount ? ps->players[n] : nullptr;
}

// Calls fn for the active players that are neither helpers nor children of another player.
template <typename Fn>
void EachRoot(GameLoopState *s, Fn fn) {
  PlayerSlots *ps = s->players;
  for (int i = 1; ps && i <= ps->slotCount; i++) {
    Player *p = ps->players[i];
    if (PlayerIsActive(p) && !p->helper && !p->parent) fn(p);
  }
}

void Unpause(GameLoopState *s) {
  InputSetPauseFlag(0);
  s->paused = 0;
}

void Sound(GameLoopState *s, int on) {
  if (s->hooks.soundEnable) s->hooks.soundEnable(on);
}

void Screenshot(GameLoopState *s) {
  if (s->hooks.screenshot)
    s->hooks.screenshot();
  else
    ScreenShotSave();
}

void SetLife(Player *p, int life) {
  if (p) p->life = life;
}

// power and powerMax are pointers, and a player lacking either one is left as it is.
void FullPower(Player *p) {
  if (p && p->power && p->powerMax) *p->power = *p->powerMax;
}

void ClearClipboards(GameLoopState *s) {
  if (s->debugClipboard) ClipboardPrint(s->debugClipboard, "%s", "");
  PlayerSlots *ps = s->players;
  for (int i = 1; ps && i <= ps->slotCount; i++)
    if (ps->players[i] && ps->players[i]->clipboard) ClipboardPrint(ps->players[i]->clipboard, "%s", "");
}

// Steps to the next active slot after the current page and switches debug off past the last one.
// With slots 1 and 3 active, repeated presses give page 1, page 3, off, then page 1 again.
void NextDebugPage(GameLoopState *s) {
  FightContext *f = s->fight;
  PlayerSlots *ps = s->players;
  if (!f || !ps) return;
  int from = f->debug ? s->debugPage + 1 : 1;
  for (int i = from; i <= ps->slotCount; i++)
    if (PlayerIsActive(ps->players[i])) {
      f->debug = 1;
      s->debugPage = i;
      return;
    }
  f->debug = 0;
  s->debugPage = 0;
}

// Leaving training goes to class 0, not to the class held before it. Player 2 loses computer
// control and the timer becomes -1 in both directions.
void ToggleTraining(GameLoopState *s) {
  int on = s->modeClass != 3;
  s->modeClass = on ? 3 : 0;
  Player *p2 = Main(s, 2);
  if (p2) p2->aiControlled = 0;
  RoundBlock *r = s->fight ? s->fight->round : nullptr;
  if (r) r->timer = -1;
  if (s->hooks.trainingToggle) s->hooks.trainingToggle(on);
}

void FrameSkipKey(GameLoopState *s, FramePacing *fp) {
  // Without speed-up there is no cycling: the key just restores -1 and the sound, and
  // frameSkipStep keeps its place for later.
  if (!fp->speedup) {
    fp->frameSkip = -1;
    Sound(s, 1);
    return;
  }
  // From step 3 (skip 2) the next press gives 2000 and silence; the one after wraps to step 0,
  // skip -1, with sound again.
  s->frameSkipStep = (s->frameSkipStep + 1) % FRAMESKIP_STEPS;
  fp->frameSkip = kFrameSkips[s->frameSkipStep];
  Sound(s, fp->frameSkip < FRAMESKIP_SOUND_OFF);
}

void Space(GameLoopState *s) {
  EachRoot(s, [](Player *p) {
    if (p->stateno == STATE_LIE_DOWN) PlayerChangeState(p, STATE_GET_UP);
    p->life = p->lifeMax;
    FullPower(p);
    p->visible = 1;
    p->alive = 1;
  });
  RoundBlock *r = s->fight ? s->fight->round : nullptr;
  int keepTimer = s->modeClass == 3 || s->modeClass == 1 || GameLoopDemo(s);
  if (r && !keepTimer) {
    // A count below 1 would make the product zero or less and the timer negative, like the -1 used
    // for a negative optTime.
    int perCount = s->framesPerCount >= 1 ? s->framesPerCount : 1;
    // Sets the last frame of the full count: optTime 99 at 60 frames per count gives 100 * 60 - 1
    // = 5999, which still divides down to 99.
    r->timer = s->optTime < 0 ? -1 : (s->optTime + 1) * perCount - 1;
  }
}

void DigitKey(GameLoopState *s, int n, const Mods &m) {
  Player *p = Main(s, n);
  // Slots 1 and 2 respond even when inactive; 3 and 4 must be active unless Alt is held, since Alt
  // is what switches an inactive one back on.
  if (!p || (n > 2 && !PlayerIsActive(p) && !m.alt)) return;
  if (m.alt) {
    PlayerSetActive(s->players, n, !p->active);
  } else if (s->hooks.setAiControlled) {
    s->hooks.setAiControlled(p, !p->aiControlled);
  } else {
    p->aiControlled = !p->aiControlled;
  }
}

void DebugKey(GameLoopState *s, int key, const Mods &m) {
  FramePacing *fp = FramePacingGet();
  RoundBlock *r = s->fight ? s->fight->round : nullptr;
  switch (key) {
    case SDLK_F1:
      SetLife(Main(s, 2), 0);
      SetLife(Main(s, 4), 0);
      if (m.ctrl) {
        SetLife(Main(s, 1), 0);
        SetLife(Main(s, 3), 0);
      }
      return;
    case SDLK_F2:
      // Shift spares players 1 and 3, Ctrl spares 2 and 4, so holding both changes nobody.
      if (!m.shift) {
        SetLife(Main(s, 1), 1);
        SetLife(Main(s, 3), 1);
      }
      if (!m.ctrl) {
        SetLife(Main(s, 2), 1);
        SetLife(Main(s, 4), 1);
      }
      return;
    case SDLK_F4:
      EachRoot(s, [](Player *p) { p->life = p->lifeMax; });
      if (m.shift)
        s->reloadRequest = 1;
      else
        s->resetRequest = 1;
      return;
    case SDLK_F5:
      if (r) r->timer = 1;
      return;
    case SDLK_F8:
      ClearClipboards(s);
      return;
    default:
      break;
  }
  // The function keys above work without Ctrl; everything below needs it.
  if (!m.ctrl) return;
  if (key >= '1' && key <= '4') {
    DigitKey(s, key - '0', m);
    return;
  }
  switch (key) {
    case 'v':
      if (s->fight) s->fight->vretrace = !s->fight->vretrace;
      return;
    case 's':
      fp->speedup = !fp->speedup;
      if (!fp->speedup) FrameTimerReset();
      return;
    case 'f':
      FrameSkipKey(s, fp);
      return;
    case 'l':
      s->lifebarDisplay = !s->lifebarDisplay;
      return;
    case 'c':
      s->collisionDisplay = (s->collisionDisplay + 1) % 3;
      return;
    case 'i':
      EachRoot(s, [](Player *p) {
        // Taken before the change and written back after it, so prevStateno names the interrupted
        // state whatever PlayerChangeState records.
        int prev = p->stateno;
        PlayerChangeState(p, 0);
        p->prevStateno = prev;
        p->stateTime = 0;
        p->ctrl = 1;
        p->velX = p->velY = 0;
      });
      return;
    case 't':
      if (s->quickMatch) ToggleTraining(s);
      return;
    default:
      return;
  }
}

// Keys read while held: Space and F3 act every frame they are down.
void HeldKeys(GameLoopState *s, int key) {
  // The popped press counts as well as the held state, so a tap already released when the keys are
  // sampled still acts once.
  if (key == SDLK_SPACE || GameLoopKeyDown(s, SDLK_SPACE)) Space(s);
  if (key == SDLK_F3 || GameLoopKeyDown(s, SDLK_F3)) {
    FullPower(Main(s, 1));
    FullPower(Main(s, 2));
  }
}

}  // namespace

int GameLoopKeyDown(const GameLoopState *s, int symbol) {
  return s->hooks.keyDown ? s->hooks.keyDown(symbol) : InputRawKeyDown(symbol);
}

void FightHandleKeys(void) {
  GameLoopState *s = GameLoopGet();
  if (!s) return;
  // Sampled before Ctrl+D is handled, so debug mode switched on this frame enables the debug keys
  // from the next call.
  int debugKeys = (s->fight && s->fight->debug) || s->allowDebugKeys;
  s->paused = InputPauseFlag();
  if (s->hooks.pumpEvents)
    s->hooks.pumpEvents();
  else
    EventPump();
  int key = KeyboardPop();
  int joy = JoystickPop();
  ScreenHandleAltEnter(&key);

  // The ring holds one frame's events only, so leftovers are dropped before the new ones are
  // pushed.
  IntRingClear(&s->fightKeys);
  // The training menu is called once with 0 even in a frame without events, then once for each
  // event below.
  if (s->hooks.trainingMenuInput && s->hooks.trainingMenuInput(0)) Unpause(s);
  while (KeyEventPending()) {
    int ev = KeyEventPop();
    if (!ev) break;
    IntRingPush(&s->fightKeys, ev);
    if (s->hooks.trainingMenuInput && s->hooks.trainingMenuInput(ev)) Unpause(s);
  }

  int press = key > 0 && key < KEYBOARD_RELEASE;
  if (key == KEY_ESCAPE || InputQuitFlag()) s->quit = 1;  // the window's close ends the fight as Escape does
  if (GameLoopDemo(s) && ((press && key != SDLK_SCROLLOCK) || (joy > 0 && !(joy & JOY_RELEASE)))) {
    s->quit = 1;
    FramePacingGet()->speedup = 0;
  }

  Mods m;
  m.ctrl = GameLoopKeyDown(s, SDLK_LCTRL) || GameLoopKeyDown(s, SDLK_RCTRL);
  m.shift = GameLoopKeyDown(s, SDLK_LSHIFT) || GameLoopKeyDown(s, SDLK_RSHIFT);
  m.alt = GameLoopKeyDown(s, SDLK_LALT) || GameLoopKeyDown(s, SDLK_RALT);

  // Second half of a frame step: Scroll Lock lifted the pause in the previous call and one frame
  // has run, so the pause returns. The else keeps a key pressed in this same call from lifting it
  // again.
  if (s->frameStep) {
    s->frameStep = 0;
    InputSetPauseFlag(1);
    s->paused = 1;
  } else if (s->paused && press && key != KEY_F12 && key != KEY_PAUSE) {
    if (key == SDLK_SCROLLOCK) {
      Unpause(s);
      s->frameStep = 1;
    } else if (s->modeClass != 3) {
      Unpause(s);
    }
  }

  // Tested before F12 is read, so a request made while paused waits for the next call instead of
  // being served in this one.
  if (s->screenshotPending) {
    Screenshot(s);
    s->screenshotPending = 0;
  }
  if (key == KEY_F12) {
    if (s->paused)
      s->screenshotPending = 1;
    else
      Screenshot(s);
  }

  if (debugKeys) HeldKeys(s, press ? key : 0);
  if (press && m.ctrl && key == 'd') {
    if (s->allowDebugMode) NextDebugPage(s);
  } else if (debugKeys && press) {
    DebugKey(s, key, m);
  }
  // Runs after DebugKey so that Ctrl+S turning speed-up off also ends the silent skip step in the
  // same call; otherwise the sound would stay off.
  if (debugKeys && m.ctrl) {
    FramePacing *fp = FramePacingGet();
    if (fp->frameSkip >= FRAMESKIP_SOUND_OFF && !fp->speedup) {
      fp->frameSkip = -1;
      Sound(s, 1);
    }
  }
}
