// The program's entry: hands the command line to the game.
#include "frontend/GameMain.h"

int main(int argc, char **argv) { return GameMain(argc, argv); }
