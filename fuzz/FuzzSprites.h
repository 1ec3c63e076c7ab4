// Targets that draw take their sprite file from the input too: a u16 length,
// that many bytes of sprite file, then the target's own text. A length of 0 or
// a file that does not load leaves the caller's fixed sprites in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Stream.h"
#include "graphics/Sff.h"
#include "graphics/SprCache.h"
#include "graphics/Sprite.h"

namespace fuzzspr {

// Loads the input's sprite file (NULL when absent or broken) and points rest
// at the bytes after it.
inline SpriteSet *Split(const uint8_t *data, size_t size, std::vector<uint8_t> *rest) {
  if (!SprCacheGet()) SprCacheInit(1 << 20);
  size_t n = size >= 2 ? (size_t)(data[0] | data[1] << 8) : 0;
  const size_t head = size >= 2 ? 2 : size;
  if (n > size - head) n = size - head;
  rest->assign(data + head + n, data + size);
  if (n == 0) return nullptr;
  std::vector<uint8_t> file(data + head, data + head + n);
  MFstream *s = MFstreamOpenMem(file.data(), (int)file.size());
  if (!s) return nullptr;
  SpriteSet *set = SffLoad(s);
  MFstreamClose(s);
  return set;
}

}  // namespace fuzzspr
