// Sample conversion as the music thread does it, one second of stereo signed
// 16-bit at a time: our converter resampling 22,050 Hz to 44,100 Hz beside
// libsamplerate driven directly with its own short/float helpers, and our
// equal-rate path beside memcpy of the same bytes.
#include <benchmark/benchmark.h>
#include <samplerate.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "audio/AudioConvert.h"

namespace {

// The values index kNames and are the benchmark's argument, which DenseRange steps from
// OursResample to Memcpy, so they must stay consecutive.
enum Method { OursResample = 0, PeerResample = 1, OursSameRate = 2, Memcpy = 3 };
const char *const kNames[] = {"ours 22050->44100", "libsamplerate 22050->44100", "ours 44100->44100",
                              "memcpy"};

const int kInRate = 22050;

const std::vector<short> &Input(int frames) {
  // Samples are made once per frame count. A std::map keeps its elements in place, so a returned
  // reference stays valid when another count is added.
  static std::map<int, std::vector<short>> cache;
  std::vector<short> &v = cache[frames];
  if (v.empty()) {
    v.resize((size_t)frames * 2);
    for (int i = 0; i < frames; ++i) v[2 * i] = v[2 * i + 1] = (short)(12000 * sin(i * 0.05));
  }
  return v;
}

struct Runner {
  int method;
  int frames;  // input frames per run
  AudioConverter *conv = nullptr;
  SRC_STATE *src = nullptr;
  std::vector<short> out;
  std::vector<float> fin, fout;

  Runner(int m, int f) : method(m), frames(f) {
    // For the equal-rate case the same 22,050 frames are declared as 44,100 Hz, so no rate change
    // is asked for.
    const AudioFormat in = {m == OursSameRate ? 44100.0 : (double)kInRate, AUDIO_CODE_S16, 2};
    const AudioFormat o = {44100, AUDIO_CODE_S16, 2};
    if (m == OursResample || m == OursSameRate) conv = ConverterCreate(&o, &in, 1024, nullptr);
    if (m == PeerResample) {
      int err = 0;
      src = src_new(SRC_SINC_FASTEST, 2, &err);
      fin.resize(512 * 2);
      // A 512-frame block doubles to about 1024 frames, so 1100 leaves some room.
      fout.resize(1100 * 2);
    }
    // Two channels times a ratio of 2, plus slack: 22,050 frames give 96,392 shorts, or 48,196
    // stereo frames, against about 44,100 produced. The slack covers a last ConverterGet that asks
    // for 1024 frames.
    out.resize((size_t)frames * 2 * 2 + 8192);
  }
  ~Runner() {
    ConverterDestroy(conv);
    if (src) src_delete(src);
  }

  // -> output frames
  long RunOnce() {
    const std::vector<short> &in = Input(frames);
    long produced = 0;
    if (method == Memcpy) {
      memcpy(out.data(), in.data(), in.size() * sizeof(short));
      produced = frames;
    } else if (conv) {
      // The loop below ends with the converter drained, so another run has to start from a reset.
      ConverterReset(conv);
      int pos = 0;
      for (int state = ConverterState(conv); state != CONV_DRAINED; state = ConverterState(conv)) {
        if (state == CONV_NEEDS_INPUT) {
          const int room = ConverterInputRoom(conv);
          const int n = frames - pos < room ? frames - pos : room;
          // The last argument is true for a block that reaches the end of the input. pos moves by
          // what ConverterPut returns, not by n.
          pos += ConverterPut(conv, in.data() + (size_t)pos * 2, n, pos + n >= frames);
        } else {
          produced += ConverterGet(conv, out.data() + (size_t)produced * 2, 1024);
        }
      }
    } else {
      src_reset(src);
      for (int pos = 0;;) {
        // 22,050 frames make 43 blocks of 512 and a last one of 34, which carries end_of_input.
        const int n = frames - pos < 512 ? frames - pos : 512;
        src_short_to_float_array(in.data() + (size_t)pos * 2, fin.data(), n * 2);
        SRC_DATA d = {};
        d.data_in = fin.data();
        d.input_frames = n;
        d.data_out = fout.data();
        d.output_frames = 1100;
        d.src_ratio = 44100.0 / kInRate;
        d.end_of_input = pos + n >= frames;
        int used = 0;
        // One call may leave input unread or output waiting, so it repeats until the block is used
        // up and a call yields no frames. On the last block this also flushes the filter's tail.
        do {
          d.data_in = fin.data() + (size_t)used * 2;
          d.input_frames = n - used;
          src_process(src, &d);
          used += (int)d.input_frames_used;
          src_float_to_short_array(fout.data(), out.data() + (size_t)produced * 2,
                                   (int)d.output_frames_gen * 2);
          produced += d.output_frames_gen;
        } while (d.output_frames_gen > 0 || used < n);
        pos += n;
        if (pos >= frames) break;
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    return produced;
  }
};

// Input frames per second of a method, timed over about a fifth of a second.
double Rate(int method) {
  // The library may call BM_Convert several times to settle the iteration count; the cache keeps
  // each method to one timing.
  static std::map<int, double> cache;
  auto it = cache.find(method);
  if (it != cache.end()) return it->second;
  Runner r(method, kInRate);
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  int64_t runs = 0;
  while (Clock::now() - start < std::chrono::milliseconds(200)) {
    r.RunOnce();
    runs++;
  }
  const double secs = std::chrono::duration<double>(Clock::now() - start).count();
  return cache[method] = (double)runs * kInRate / secs;
}

void BM_Convert(benchmark::State &state) {
  const int method = (int)state.range(0);
  Runner r(method, kInRate);
  long frames = 0;
  for (auto _ : state) frames = r.RunOnce();
  state.SetLabel(kNames[method]);
  state.counters["out_frames"] = (double)frames;
  // Both sides of a ratio come from Rate, not from the loop above, so it can be given even when
  // the peer's own case is filtered out.
  const double mine = Rate(method);
  state.counters["Mframes/s"] = mine / 1e6;
  if (method == OursResample) state.counters["x_libsamplerate"] = mine / Rate(PeerResample);
  if (method == OursSameRate) state.counters["x_memcpy"] = mine / Rate(Memcpy);
}

}  // namespace

BENCHMARK(BM_Convert)->DenseRange(OursResample, Memcpy)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
