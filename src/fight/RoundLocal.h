// What the round flow's files share.
#pragma once

struct RoundFlow;

// All three global colour multipliers at level, clamped to 0..256.
void RoundBrightness(RoundFlow *f, int level);
