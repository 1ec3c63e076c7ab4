// The music output's converter factory: decoded music of any format becomes
// the device's format.
#include "audio/AudioConvert.h"
#include "audio/BGMLocal.h"
#include "platform/Resample.h"

namespace {

ConverterFactory *g_factory = nullptr;
int g_resampleInit = 0;

}  // namespace

int BGMConverterFactoryNew(const AudioFormat *output, int framesPerCall, int quality) {
  // Releasing the old factory first also pairs every earlier resample_init with its
  // resample_deinit.
  BGMConverterFactoryFree();
  resample_init(quality == 0, quality == 1);
  // Set before the factory is made, so BGMConverterFactoryFree still shuts the resampler down when
  // ConverterFactoryNew fails.
  g_resampleInit = 1;
  g_factory = ConverterFactoryNew(output, framesPerCall, &quality);
  return g_factory != nullptr;
}

void BGMConverterFactoryFree(void) {
  ConverterFactoryFree(g_factory);
  g_factory = nullptr;
  if (g_resampleInit) resample_deinit();
  g_resampleInit = 0;
}

AudioConverter *BGMConverterCreate(const AudioFormat *in) {
  return g_factory ? ConverterFactoryCreate(g_factory, in) : nullptr;
}
