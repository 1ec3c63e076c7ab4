// The front end's screens over the sample game, started as the program starts
// (configuration, fonts, options, screen pack) with dummy drivers, and driven
// by SDL key events pushed before a screen runs: each frame takes one.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <glob.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "FrontendTestDir.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "frontend/CmdLine.h"
#include "frontend/GameMain.h"
#include "frontend/GameVars.h"
#include "support/TempWorkDir.h"

// One copy of the sample game for the whole test program.
class SampleGameDir : public TempWorkDirEnv {
 public:
  explicit SampleGameDir(const char *prefix) : TempWorkDirEnv(prefix) {}
  void SetUp() override {
    TempWorkDirEnv::SetUp();
    ASSERT_EQ(0, system("cp -r " TOVAK_SOURCE_DIR "/game/. ."));
    remove("tovak.log");
  }
};

// Events handed to the program one at a time, each when SDL's queue is empty.
// The clock is read at least once a frame and every frame pumps the queue, so
// each frame sees at most one of them, whichever screen runs then (a screen
// that empties the rings as it starts loses none).
inline std::deque<SDL_Event> &FedEvents() {
  static std::deque<SDL_Event> events;
  return events;
}
inline int64_t FeedingNow(void) {
  std::deque<SDL_Event> &events = FedEvents();
  SDL_Event peek;
  if (!events.empty() && SDL_PeepEvents(&peek, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) == 0) {
    SDL_PushEvent(&events.front());
    events.pop_front();
  }
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

inline SDL_Event KeyEvent(SDLKey key, bool down) {
  SDL_Event ev = {};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.type = ev.type;
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.key.keysym.sym = key;
  return ev;
}

inline SDL_Event JoyButtonEvent(int stick, int button, bool down) {
  SDL_Event ev = {};
  ev.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  ev.jbutton.type = ev.type;
  ev.jbutton.which = (Uint8)stick;
  ev.jbutton.button = (Uint8)button;
  ev.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  return ev;
}

class SampleScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // every test starts from the shipped configuration
    ASSERT_EQ(0, system("cp " TOVAK_SOURCE_DIR "/game/data/tovak.cfg data/tovak.cfg"));
    system("rm -f tovak0*.png");
    const char *argv[] = {"tovak", "-nosound", "-nojoy"};
    CmdLineArgs args;
    CmdLineParse(&args, 3, (char **)argv);
    SysInit(&normalMode_, args);
    gv = gGameVars;
    gv->config.speedup = 1;  // frames do not wait for the clock
    gv->screens.demo.titleWaitTime = -1;
    FedEvents().clear();
    static const ClockSource kFeeding = {FeedingNow, 1000000000, nullptr, 1};
    ClockShutdown();
    ClockSetSource(&kFeeding);
    ClockInit();
  }
  void TearDown() override {
    SysDeinit(normalMode_);
    ClockSetSource(nullptr);
  }
  // Keys fed one a frame from the next clock reading on (see FedEvents).
  static void Feed(const std::vector<SDLKey> &keys) {
    for (SDLKey k : keys) FedEvents().push_back(KeyEvent(k, true));
  }
  static void FeedIdle(int count) {
    for (int i = 0; i < count; i++) FedEvents().push_back(KeyEvent(SDLK_F9, false));
  }

  static void Push(SDLKey key, bool down = true) {
    SDL_Event ev = KeyEvent(key, down);
    ASSERT_EQ(0, SDL_PushEvent(&ev));
  }
  static void Keys(const std::vector<SDLKey> &keys) {
    for (SDLKey k : keys) Push(k);
  }
  // frames without a press: releases of a key nobody uses
  static void Idle(int count) {
    for (int i = 0; i < count; i++) Push(SDLK_F9, false);
  }
  static size_t LogMark() {
    LogPrintf("mark\n");
    return FrontendTestDir::Read("tovak.log").size();
  }
  static std::string LogSince(size_t at) { return FrontendTestDir::Read("tovak.log").substr(at); }
  // The screenshots of this test in the order taken (the counter runs on through the program).
  static std::vector<std::string> Shots() {
    std::vector<std::string> out;
    glob_t g;
    if (glob("tovak[0-9][0-9][0-9].png", 0, nullptr, &g) == 0) {
      for (size_t i = 0; i < g.gl_pathc; i++) out.push_back(g.gl_pathv[i]);
      globfree(&g);
    }
    return out;
  }
  // "0" when ImageMagick finds no differing pixel between two images.
  static std::string Compare(const std::string &a, const std::string &b) {
    const std::string cmd = "compare -metric AE '" + a + "' '" + b + "' null: 2>&1";
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
      char buf[256];
      while (fgets(buf, sizeof buf, p)) out += buf;
      pclose(p);
    }
    return out;
  }

  GameVars *gv = nullptr;
  int normalMode_ = 0;
};
