#include "frontend/TrainingMenu.h"

// TODO: the input configuration screen and the training menu go here.
int InputConfigRun(int, int frameCounter) { return frameCounter; }
int TrainingMenuInput(int) { return 0; }
void TrainingMenuDraw(void) {}
