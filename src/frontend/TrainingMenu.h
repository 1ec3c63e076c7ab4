// The input configuration screen and the training menu drawn over the paused fight.
#pragma once

// Runs the keyboard (form 0) or joystick (form 1) configuration -> the frame counter after it.
int InputConfigRun(int form, int frameCounter);
// A key event of the paused fight (0: the frame's first call) -> 1 when the pause is to end.
int TrainingMenuInput(int keyCode);
// Draws the training menu's box.
void TrainingMenuDraw(void);
