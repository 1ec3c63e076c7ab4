/*
 * Chains the front end's start-up steps so that the first failure skips the rest and gives 0.
 * SampleGameEnd does nothing while gGameVars is null, and otherwise frees the match before the
 * data loaded ahead of it.
 */
#include "support/SampleGame.h"

#include "frontend/Config.h"
#include "frontend/GameMain.h"
#include "frontend/GameVars.h"
#include "frontend/MatchRun.h"
#include "frontend/Motif.h"
#include "frontend/Select.h"

int SampleGameStart(void) {
  if (!GameVarsAlloc() || !ConfigLoad() || !GameVarsInit()) return 0;
  GameVars *gv = gGameVars;
  for (int i = 0; i < 4; i++) gv->cmd.ai[i] = gv->cmd.color[i] = gv->cmd.life[i] = gv->cmd.power[i] = -1;
  OptionsSetDefaults();
  OptionsLoad();
  return SystemFontsLoad() && MotifLoad() && SelectCharListNew();
}

void SampleGameEnd(void) {
  if (!gGameVars) return;
  MatchFightFree();
  MatchCacheShutdown();
  SelectCharListFree();
  FightDataFree();
  MotifFree();
  GameVarsFree();
}
