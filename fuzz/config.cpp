// Configuration reader: any file content loads or fails with a message. What
// loads is held to the clamps, and a first-run rewrite changes only the line
// of the flag, every other line coming back byte for byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzConfigDir.h"
#include "audio/BGM.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"
#include "core/Video.h"
#include "frontend/Config.h"
#include "frontend/GameVars.h"

namespace {

// Stores the input as the configuration file, loads it and aborts when an accepted value is out of
// range or the file was rewritten beyond one line. A rejected file is a normal result and skips
// the checks. All runs share the working folder and gGameVars, so each run clears the variables
// before loading.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  // Blank lines are kept, but a final newline adds no line: "a\n\nb\n" gives "a", "" and "b".
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

bool In(int v, int lo, int hi) { return v >= lo && v <= hi; }

void CheckValues(const ConfigValues *c) {
  int videoWidth = 0, videoHeight = 0, videoDepth = 0;
  VideoConfiguredMode(&videoWidth, &videoHeight, &videoDepth);
  // The buffer size is widened before the multiplication because 2097152 * 1024 would not fit an
  // int; the largest accepted value is 1048576.
  if (!In(c->gameWidth, 1, 8192) || !In(c->gameHeight, 1, 8192) || !In(videoWidth, 1, 8192) ||
      !In(videoHeight, 1, 8192) || !In(c->helperMax, 4, 56) || c->afterImageMax < 1 ||
      c->layeredSpriteMax < 32 || c->spriteDecompressionBufferSize < 128 || c->explodMax < 8 ||
      c->sysExplodMax < 8 || c->playerProjectileMax < 5 || c->playerPalMax < 12 ||
      (int64_t)c->spriteDecompressionBufferSize * 1024 > (1 << 30) || c->layeredSpriteMax > (1 << 20) ||
      c->explodMax > (1 << 20) || c->sysExplodMax > (1 << 20) || c->afterImageMax > (1 << 20) ||
      c->playerProjectileMax > (1 << 20) || c->playerPalMax > (1 << 20))
    abort();
}

void CheckRewrite(const std::string &before, const std::string &after) {
  if (before == after) return;
  const std::vector<std::string> a = Lines(before), b = Lines(after);
  if (a.size() != b.size()) abort();
  int changed = 0;
  for (size_t i = 0; i < a.size(); i++) {
    if (a[i] == b[i]) continue;
    std::string lower = b[i];
    for (char &ch : lower) ch = (char)CharToLower((unsigned char)ch);
    // Counts first, so a second differing line aborts even if it holds the flag name. The new text
    // is searched, in lower case.
    if (++changed > 1 || lower.find("firstrun") == std::string::npos) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static int ready = fuzzcfg::Enter() && GameVarsAlloc();
  if (!ready || !fuzzcfg::WriteConfig(data, size)) return 0;
  const std::string before((const char *)data, size);
  // Must precede the memset, which would wipe the only pointer used here to free the previous
  // run's plugins.
  BGMFreePluginConfig(gGameVars->config.musicPlugins);
  memset(gGameVars, 0, sizeof *gGameVars);
  ErrorTextClear();
  if (ConfigLoad()) {
    CheckValues(&gGameVars->config);
    CheckRewrite(before, fuzzcfg::ReadConfig());
    // Runs after both checks, so it cannot affect the values or file text they compare.
    OptionsSetDefaults();
    OptionsLoad();
  }
  SetLanguageCode(NULL);
  return 0;
}
