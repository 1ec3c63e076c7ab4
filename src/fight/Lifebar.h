// The fight screen drawn over the fight: life and power bars, faces, names,
// the timer, win icons, the combo counters and the round announcements. Every
// piece is an element definition spawned into the system list and drawn at once.
#pragma once

struct Player;
struct FightBarDef;

// Draws every fight-screen piece of layer (0 behind the players, 1 in front, 2 on top).
void LifebarDrawLayer(int layer);
// Draws player p's life bar b on layer.
void LifebarDrawLife(Player *p, const FightBarDef *b, int layer);
// Draws player n's power bar between x1 and x2 on layer.
void LifebarDrawBar(int n, Player *p, int x1, int x2, int layer);
// Moves the displayed and red life towards the life.
void LifebarLifeTick(Player *p);
// Moves the displayed power towards the power; a new level plays its sound.
void LifebarPowerTick(Player *p);
// The round, fight, win and KO announcements, then every undrawn system element.
void LifebarRoundTick(void);
// Adds hits to side s's combo (1 or 2).
void ComboAddHits(int s, int hits);
// Draws side s's combo counter.
void ComboDraw(int s);
// Slides side s's counter in or out; a combo not renewed this tick ends.
void ComboSlide(int s);
// Keeps the combo of p's side alive while one of its targets is being hit.
void ComboCheckAlive(Player *p);
