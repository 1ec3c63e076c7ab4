// The fake pcm music plug-in library's record of calls, which the tests read
// through FakePcmGetState (looked up with dlsym in the loaded library).
#pragma once

extern "C" {

struct FakePcmState {
  unsigned version;
  int inits, creates, destroys, loads, plays, stops, unloads, decodes;
  double volume;   // last setVolume
  int stall;       // decode gives 0 bytes with state 1 (atomic access)
  int framesDone;  // frames handed out since the load (atomic access)
  char lastPath[600];
};

typedef FakePcmState *(*FakePcmGetStateFn)(void);
}
