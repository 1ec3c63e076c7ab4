// Configuration reader: any file content loads or fails with a message.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "audio/BGM.h"
#include "core/Log.h"
#include "core/TxtParse.h"
#include "frontend/Config.h"
#include "frontend/GameVars.h"

static char folder[] = "/tmp/tovak_fuzz_config_XXXXXX";

static void RemoveFolder(void) {
  if (chdir("/") != 0) return;
  char cmd[64];
  snprintf(cmd, sizeof cmd, "rm -rf '%s'", folder);
  if (system(cmd) != 0) fprintf(stderr, "could not remove %s\n", folder);
}

// ConfigLoad reads "data/tovak.cfg" of the working folder.
static int Setup(void) {
  if (!mkdtemp(folder) || chdir(folder) != 0) abort();
  atexit(RemoveFolder);
  mkdir("data", 0755);
  return GameVarsAlloc();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static int ready = Setup();
  if (!ready) return 0;
  FILE *f = fopen("data/tovak.cfg", "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  BGMFreePluginConfig(gGameVars->config.musicPlugins);
  memset(gGameVars, 0, sizeof *gGameVars);
  ErrorTextClear();
  if (ConfigLoad()) {
    OptionsSetDefaults();
    OptionsLoad();
  }
  TxtParseSetPrefix(NULL);
  return 0;
}
