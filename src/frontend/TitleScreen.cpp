#include "frontend/TitleScreen.h"

// TODO: the title and options screens go here; until then the title chooses Exit.
int TitleRun(void) { return 10; }
void OptionsRun(void) {}
void TaggedTextPrint(const char *, int, int) {}
