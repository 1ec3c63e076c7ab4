#include "frontend/SelectScreen.h"

// TODO: the select screen goes here; until then it leaves at once as on Escape.
int SelectRun(int, int) { return 0; }
