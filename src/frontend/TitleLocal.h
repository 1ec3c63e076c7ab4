// What the title, options and input configuration screens share: text and box
// colours, the options font's measures, the panel and the pulsing highlight.
#pragma once

struct Font;
struct GameVars;
struct BGSet;

// A screen colour from 8-bit channels; 256 (the screens' "untinted") reads as 255.
int MenuColour(int r, int g, int b);
// FontPrint at scale 1 with a tint whose channels may be 256.
void MenuPrint(Font *font, const char *text, int x, int y, int align, int r, int g, int b);

// The options font and its character advance K, line height L and row pitch R = L + L / 6.
struct MenuMetrics {
  Font *font;
  int k, l, r;
};
MenuMetrics MenuMetricsGet(GameVars *gv);
// The dark panel of width w and height h whose left edge is x, for line height l.
void MenuPanelDraw(int x, int w, int h, int l);
// The grey level 32..95 of the highlight at frame counter n.
int MenuPulseLevel(int n);
// The additive highlight of a row at baseline y from x1 to x2, grey v.
void MenuHighlight(int x1, int x2, int y, int l, int v);
// A menu screen's start: the screen buffer selected and cleared, 60 frames a second, the background (NULL
// for none) reset at the screen pack's scale, the colour effect and the pacing reset, the key state rebuilt.
void MenuScreenStart(GameVars *gv, BGSet *bg);
// Scales a screen background by the screen pack's scale (NULL does nothing).
void MenuBGScale(BGSet *bg);
// One background tick and the option background's layer (0 back, 1 front) at camera 0, 0.
void OptionBGTick(GameVars *gv);
void OptionBGDraw(GameVars *gv, int layer);
// 1 when either player's joystick is a "PSX Pad", whose button 11 acts as Escape.
int MenuPsxEscape(GameVars *gv, int joyCode);

// The title's information box text (version line and notes).
extern const char TitleInfoText[];
// Draws the information box with its top-left corner at (x, y).
void TitleInfoBoxDraw(int x, int y);

// The text of a configured entry of the input configuration screen: "Not used", a key's name or a
// stick's letter and button ("B-05").
void InputConfigEntryText(int form, int value, char *out, int size);
