// The sound ring: the music thread decodes into its blocks, the mixer hook
// plays them on SDL's audio thread.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/AudioConvert.h"
#include "audio/BGMLocal.h"
#include "core/Log.h"
#include "platform/Timer.h"

namespace {

// The first 4 bytes of a block hold its serial and the samples follow. Copying by memcpy works at
// any alignment, which matters because a block starts at a multiple of blockSize.
void PutSerial(unsigned char *block, int serial) { memcpy(block, &serial, 4); }
int GetSerial(const unsigned char *block) {
  int s;
  memcpy(&s, block, 4);
  return s;
}

// Decodes into the scratch until it holds the converter's input room, the
// music ends or its format changes, and hands it over. -> 1, 2 when the
// decoder gave nothing for now, or 0 after a subsystem error (the player is
// unloaded). *last: the decoder reported the end.
int FeedConverter(BGMPlayer *p, int *last) {
  int frameBytes = AudioFrameBytes(&p->load.format);
  int room = ConverterInputRoom(p->conv);
  // Frames become bytes here: room for 1000 frames of 4 bytes asks for 4000. The wide type holds
  // the product until it is capped to the scratch size.
  long long need = (long long)room * frameBytes;
  if (need > p->scratchCapacity) need = p->scratchCapacity;
  *last = 0;
  while (p->scratchFill < need) {
    int got = 0, state = BGM_DECODE_DATA;
    int status =
        p->sub->decode(p->inst, p->scratch + p->scratchFill, (int)need - p->scratchFill, &got, &state);
    if (status != 0) {
      const char *t = p->sub->errorText ? p->sub->errorText(p->inst, status) : NULL;
      LogPrintf("Subsystem returned error: %s\n", t ? t : "unknown error");
      BGMPlayerUnload(p);
      return 0;
    }
    // With 4096 bytes needed and 1000 held, a count above 3096 is taken as 0, which keeps
    // scratchFill within need.
    if (got < 0 || got > (int)need - p->scratchFill) got = 0;  // a plug-in's bad count
    p->scratchFill += got;
    if (state == BGM_DECODE_END) {
      *last = 1;
      break;
    }
    if (state == BGM_DECODE_FORMAT) {
      p->formatChange = 1;
      break;
    }
    // A decoder that gives nothing now is asked again at the next block.
    if (got == 0) return 2;
  }
  int frames = p->scratchFill / frameBytes;
  int final = *last || p->formatChange;
  if (frames < room && !final) return 1;
  // Before a format change the old bytes are the old converter's last input.
  int taken = ConverterPut(p->conv, p->scratch, frames, final);
  int used = taken * frameBytes;
  if (final) used = p->scratchFill;  // a partial frame at the end is dropped
  // Bytes the converter did not take move to the front for the next call: with 480 held and 100
  // frames of 4 bytes taken, 80 remain.
  memmove(p->scratch, p->scratch + used, (size_t)(p->scratchFill - used));
  p->scratchFill -= used;
  return 1;
}

}  // namespace

BlockRing *BlockRingNew(int blockSize) {
  // A block needs its 4-byte serial and at least one byte of samples.
  if (blockSize <= 4) return NULL;
  BlockRing *r = new (std::nothrow) BlockRing();
  if (!r) return NULL;
  r->blockSize = blockSize;
  r->blockCount = BGM_RING_BLOCKS;
  r->total = blockSize * BGM_RING_BLOCKS;
  r->data = (unsigned char *)calloc((size_t)r->total, 1);
  if (!r->data) {
    delete r;
    return NULL;
  }
  // The hook plays silence until hookPaused is cleared. BGMRingReset leaves both flags alone, so
  // they are set here.
  r->hookPaused.store(1);
  r->fillIdle.store(1);
  BGMRingReset(r);
  return r;
}

void BlockRingFree(BlockRing *ring) {
  if (!ring) return;
  free(ring->data);
  delete ring;
}

// Rewrites offsets the mixer hook also moves, so the hook must not be running through the ring
// meanwhile. A partOffset of -1 means no block is being played.
void BGMRingReset(BlockRing *ring) {
  ring->readOffset = 0;
  ring->writeOffset = 0;
  ring->filled.store(0);
  ring->written.store(0);
  ring->taken.store(0);
  ring->partOffset = -1;
  memset(ring->data, 0, (size_t)ring->total);
  ring->freeBytes.store(ring->total);
}

// Alternates between feeding the converter and draining it until dst is full or the music gives no
// more. Returns the bytes written; *state says why it stopped. After a decoding error it returns 0
// even if samples were already written, so the caller silences the whole block.
int BGMDecodeInto(BGMPlayer *p, unsigned char *dst, int bytes, int *state) {
  *state = BGM_DECODE_ERROR;
  if (!BGMPlayerLoaded(p) || !p->playing || !p->load.pcm || !p->conv || !p->sub->decode) return 0;
  int outFrame = AudioFrameBytes(&BGMState()->output);
  int written = 0;
  *state = BGM_DECODE_DATA;
  // Only whole frames are written: 10 bytes with 4-byte frames stop at 8.
  while (written + outFrame <= bytes) {
    int cs = ConverterState(p->conv);
    if (cs == 1) {
      int last = 0;
      int r = FeedConverter(p, &last);
      if (r == 0) {
        *state = BGM_DECODE_ERROR;
        return 0;
      }
      if (r == 2) break;  // try again at the next block
    } else if (cs == 0) {
      int got = ConverterGet(p->conv, dst + written, (bytes - written) / outFrame);
      if (got <= 0) break;
      written += got * outFrame;
    } else {
      // The converter has run dry. Without a pending format change that is the end of the music;
      // with one, a converter for the new format is set up and the loop goes on filling the same
      // buffer.
      if (!p->formatChange) {
        *state = BGM_DECODE_END;
        break;
      }
      AudioFormat f = {};
      if (p->sub->getOutputFormat) p->sub->getOutputFormat(p->inst, &f);
      p->load.format = f;
      if (AudioFrameBytes(&f) <= 0 || !BGMPlayerSetupConverter(p, &f)) {
        LogPrintf("Couldn't convert the music's new format\n");
        BGMPlayerUnload(p);
        *state = BGM_DECODE_ERROR;
        return written;
      }
    }
  }
  return written;
}

void BGMPostEndEvent(void) {
  BGMThreadState *s = BGMState();
  if (s->eventCount >= BGM_END_EVENTS_MAX) {
    LogPrintf("BGM event queue full!");
    return;
  }
  // Names the block being filled, so this must run before BGMFillBlock advances nextSerial. With
  // nextSerial at 4, the event carries 5.
  s->events[s->eventCount++] = BGMEndEvent{1, s->nextSerial + 1, s->player};
}

// Fills one ring block, serial first. Decoded music gets a new serial, an idle player gets
// silence, and a subsystem that plays its own file leaves the block and the counters untouched.
void BGMFillBlock(unsigned char *block, int bytes) {
  BGMThreadState *s = BGMState();
  BlockRing *ring = s->ring;
  BGMPlayer *p = s->player;
  unsigned char *payload = block + 4;
  int size = bytes - 4;
  if (BGMPlayerLoaded(p) && p->playing && p->load.pcm) {
    // Blocks are numbered from 1, so a played serial of 0 means none yet.
    PutSerial(block, s->nextSerial + 1);
    int state = 0;
    int got = BGMDecodeInto(p, payload, size, &state);
    int ended = state == BGM_DECODE_END || state == BGM_DECODE_ERROR;
    if (ended) BGMPostEndEvent();
    if (got < size) {
      FillSilence(payload + got, size - got);
      if (state == BGM_DECODE_DATA) LogPrintf("unexpected decoder underrun!\n");
    }
    s->nextSerial++;
    ring->filled.fetch_add(size);
    ring->written.fetch_add(1);
    // Music that ends within its first block never gets a second one, so fillIdle lifts the hook's
    // two-block wait. Both flags change under the audio lock, so the hook does not see one without
    // the other.
    if (ended) {
      BGMAudioLock();
      ring->fillIdle.store(1);
      ring->hookPaused.store(0);
      BGMAudioUnlock();
    }
  } else if (BGMPlayerLoaded(p) && p->playing) {
    // the subsystem plays its file itself
  } else {
    // Silence repeats the last serial, so playing it does not look like progress in the music.
    PutSerial(block, s->nextSerial);
    FillSilence(payload, size);
    ring->filled.fetch_add(size);
    ring->written.fetch_add(1);
  }
}

// Overwrites the stream rather than mixing into it, and pads with silence whatever the ring cannot
// supply. While paused it takes nothing from the ring.
void BGMMixerCallback(void *, unsigned char *stream, int len) {
  BGMThreadState *s = BGMState();
  BlockRing *ring = s->ring;
  int64_t t0 = TimerNow();
  if (!ring || len <= 0) return;
  int payload = ring->blockSize - 4;
  int paused = ring->hookPaused.load();
  int muted = s->muted.load();
  int copied = 0;
  while (!paused && copied < len) {
    if (ring->partOffset < 0) {
      // Playing starts from the second written block, unless no more come.
      int written = ring->written.load(std::memory_order_acquire);
      int taken = ring->taken.load();
      if (written <= taken || (taken == 0 && written < 2 && !ring->fillIdle.load())) break;
      ring->taken.store(taken + 1);
      ring->partOffset = 0;
    }
    unsigned char *block = ring->data + ring->readOffset;
    // Requests and blocks need not match in size. With a payload of 4096, a request for 6000 bytes
    // takes one whole block and 1904 bytes of the next, and partOffset keeps 1904 for the next
    // call.
    int n = std::min(len - copied, payload - ring->partOffset);
    // Muted music still moves through the ring, so unmuting picks up at the current position.
    if (muted) {
      FillSilence(stream + copied, n);
    } else {
      memcpy(stream + copied, block + 4 + ring->partOffset, (size_t)n);
    }
    copied += n;
    ring->partOffset += n;
    if (ring->partOffset >= payload) {
      // A serial counts as played only when the last byte of its block has been copied.
      s->playedSerial.store(GetSerial(block));
      ring->readOffset = (ring->readOffset + ring->blockSize) % ring->total;
      ring->partOffset = -1;
      // The space is given back after the copy, so the block is not refilled while it is still
      // being read.
      ring->freeBytes.fetch_add(ring->blockSize, std::memory_order_release);
    }
  }
  if (copied < len) {
    if (!paused && s->playedSerial.load() != 0)
      LogPrintf("possible read starvation detected (%ld/%ld)!\n", (long)copied, (long)len);
    FillSilence(stream + copied, len - copied);
  }
  int calls = s->calls.load();
  // The slots are reused in a circle, so the report covers just the latest calls.
  if (s->timings) s->timings[calls % BGM_TIMING_SLOTS] = TimerNow() - t0;
  s->calls.store(calls + 1);
  // SDL may grant another buffer than asked; say so once per size.
  if (len != payload && len != s->lastOddLength) {
    s->lastOddLength = len;
    LogPrintf("unexpected buffer length: %d instead of %u", len, (unsigned)payload);
  }
}

void BGMTimingReport(void) {
  BGMThreadState *s = BGMState();
  int calls = s->calls.load();
  if (calls <= 0 || !s->timings) return;
  LogPrintf("\nMixer callback was entered %d times\n", calls);
  int n = std::min(calls, (int)BGM_TIMING_SLOTS);
  std::vector<int64_t> d(s->timings, s->timings + n);
  std::sort(d.begin(), d.end());
  // An even count averages the middle pair: 1, 2, 4, 9 gives 3.
  double median = n % 2 ? (double)d[n / 2] : (d[n / 2 - 1] + d[n / 2]) / 2.0;
  double sum = 0;
  for (int64_t v : d) sum += (double)v;
  double mean = sum / n;
  LogPrintf("Mixer callback timing stats (last %d calls):\n\t%f median, %f avg", n, median, mean);
  if (n >= 2) {
    double sq = 0;
    for (int64_t v : d) {
      double dev = (double)v - mean;
      sq += (double)(long long)(dev * dev);
    }
    LogPrintf(", %f sample std. dev.\n", std::sqrt(sq / (n - 1)));
  } else {
    LogPrintf("\n");
  }
  // distinct durations with their counts, ascending
  std::vector<std::pair<int64_t, int>> runs;
  // Sorted input puts equal durations side by side: 5, 5, 8 becomes 5 twice and 8 once.
  for (int64_t v : d) {
    if (runs.empty() || runs.back().first != v) runs.push_back({v, 0});
    runs.back().second++;
  }
  int k = std::min((int)runs.size(), 10);
  for (int i = 0; i < k; i++) {
    const auto &r = runs[runs.size() - 1 - (size_t)i];
    if (i == 0)
      LogPrintf("Top %d slowest times:\t%d (%d)", k, (int)r.first, r.second);
    else
      LogPrintf(", %d (%d)", (int)r.first, r.second);
  }
  for (int i = 0; i < k; i++) {
    const auto &r = runs[(size_t)i];
    if (i == 0)
      LogPrintf("\nTop %d fastest times:\t%d (%d)", k, (int)r.first, r.second);
    else
      LogPrintf(", %d (%d)", (int)r.first, r.second);
  }
  LogPrintf("\n");
}
