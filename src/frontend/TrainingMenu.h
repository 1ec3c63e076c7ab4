// The input configuration screen and the training menu drawn over the paused fight.
#pragma once

// Runs the keyboard (form 0) or joystick (form 1) configuration -> the frame counter after it.
int InputConfigRun(int form, int frameCounter);
// A key event of the paused fight (0: the frame's first call) -> 1 when the pause is to end.
int TrainingMenuInput(int keyCode);
// Draws the training menu's box.
void TrainingMenuDraw(void);
// 1 while the menu is to be drawn over the paused fight.
int TrainingMenuShown(void);
// A match start or the training switch: item and value from the top, shown when training is on; the page
// and its values carry over.
void TrainingMenuReset(int training);
