// Music definitions: any text gives a plug-in list and music requests, or
// nothing, and never more than the records hold.
#include <cstdint>
#include <cstring>

#include "audio/BGM.h"
#include "core/Stream.h"
#include "core/TxtParse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1 << 20)) return 0;
  MFstream *s = MFstreamOpenMem((void *)data, (int)size);
  if (!s) return 0;
  TxtParseFile *f = TxtParseRead(s, 0);
  MFstreamClose(s);
  if (!f) return 0;
  for (int g = 0; g < f->groupCount && g < 8; g++) {
    TxtParseSelectGroup(f, g);
    BGMFreePluginConfig(BGMParsePluginConfig(f));
    BGMSpec req;
    BGMReadSpec("bgmusic", &req, f, "bgmvolume", "bgmloop", "bgmloopstart", "bgmloopend");
    if (strlen(req.path) > BGM_PATH_MAX) __builtin_trap();
    BGMReadSpecKeys(f, "title.bgm", &req);
    const char *ext = BGMExtensionOf(req.path);
    if (ext) BGMListHasItem("mp3,mod,mid", ext);
  }
  TxtParseClose(f);
  return 0;
}
