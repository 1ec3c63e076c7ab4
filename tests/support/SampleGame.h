// The front end's start-up done in-process on a game folder that is the
// working folder (a copy of the sample game): configuration, game variables,
// options, the screen pack with its fight screen and an empty character
// list, without SDL, sound or the window.
#pragma once

// -> 1, or 0 with ErrorText set. The command-line overrides are all "not given".
int SampleGameStart(void);
// Frees what SampleGameStart and a match made, game variables last.
void SampleGameEnd(void);
