// Zip-entry streams: the archive is built from the input with correct CRCs, so
// mutations reach inflate and the size checks instead of dying at the CRC. Each
// entry is: a mode byte, a name length, the name, a data length (u16) and the
// data. Mode bit 0: the data is a raw deflate stream as given (its CRC and size
// taken from inflating it here); else the data is compressed here (bit 1) or
// stored. Bit 2 makes the declared size lie by the next byte (times 4096).
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Stream.h"

namespace {

struct Entry {
  std::string name;
  int method = 0;
  std::vector<uint8_t> packed;
  uint32_t crc = 0, size = 0;
};

void Put16(std::vector<uint8_t> &o, uint32_t v) { o.insert(o.end(), {(uint8_t)v, (uint8_t)(v >> 8)}); }
void Put32(std::vector<uint8_t> &o, uint32_t v) {
  Put16(o, v & 0xFFFF);
  Put16(o, v >> 16);
}

// Raw deflate (no zlib header), as zip keeps it.
std::vector<uint8_t> Deflate(const std::vector<uint8_t> &in) {
  z_stream z = {};
  std::vector<uint8_t> out(compressBound((uLong)in.size()) + 64);
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  z.next_in = (Bytef *)in.data();
  z.avail_in = (uInt)in.size();
  z.next_out = out.data();
  z.avail_out = (uInt)out.size();
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// What a raw deflate stream inflates to (up to a bound), for its true CRC and size.
std::vector<uint8_t> Inflate(const std::vector<uint8_t> &in) {
  z_stream z = {};
  std::vector<uint8_t> out;
  if (inflateInit2(&z, -15) != Z_OK) return out;
  z.next_in = (Bytef *)in.data();
  z.avail_in = (uInt)in.size();
  uint8_t buf[4096];
  for (int rc = Z_OK; rc == Z_OK && out.size() < (1u << 22);) {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
    if (z.avail_out == sizeof buf && rc == Z_OK) break;  // no progress
  }
  inflateEnd(&z);
  return out;
}

std::vector<Entry> Parse(const uint8_t *data, size_t size) {
  std::vector<Entry> entries;
  size_t at = 0;
  const char *const names[] = {"a.txt", "b.bin", "Chars/Hero/Hero.DEF", "chars/"};
  while (at + 4 <= size && entries.size() < 8) {
    Entry e;
    const int mode = data[at++];
    size_t nameLen = data[at++] % 24;
    if (nameLen == 0) {
      e.name = names[mode >> 6];
    } else {
      if (at + nameLen > size) break;
      e.name.assign((const char *)data + at, nameLen);
      at += nameLen;
    }
    if (at + 2 > size) break;
    size_t len = data[at] | data[at + 1] << 8;
    at += 2;
    if (len > size - at) len = size - at;
    std::vector<uint8_t> bytes(data + at, data + at + len);
    at += len;
    if (mode & 1) {
      e.method = Z_DEFLATED;
      e.packed = bytes;
      const std::vector<uint8_t> plain = Inflate(bytes);
      e.size = (uint32_t)plain.size();
      e.crc = (uint32_t)crc32(0, plain.data(), (uInt)plain.size());
    } else {
      e.method = (mode & 2) ? Z_DEFLATED : 0;
      e.packed = e.method ? Deflate(bytes) : bytes;
      e.size = (uint32_t)bytes.size();
      e.crc = (uint32_t)crc32(0, bytes.data(), (uInt)bytes.size());
    }
    if ((mode & 4) && at < size) e.size += (uint32_t)data[at++] * 4096u;
    entries.push_back(e);
  }
  return entries;
}

// The fields the local header and the central directory share: version needed,
// flags, method, time and date, CRC, both sizes, name and extra lengths.
void PutCommon(std::vector<uint8_t> &o, const Entry &e) {
  Put16(o, 20);
  Put16(o, 0);
  Put16(o, (uint32_t)e.method);
  Put32(o, 0);
  Put32(o, e.crc);
  Put32(o, (uint32_t)e.packed.size());
  Put32(o, e.size);
  Put16(o, (uint32_t)e.name.size());
  Put16(o, 0);
}

std::vector<uint8_t> Archive(const std::vector<Entry> &entries) {
  std::vector<uint8_t> out, central;
  for (const Entry &e : entries) {
    const uint32_t offset = (uint32_t)out.size();
    Put32(out, 0x04034b50);
    PutCommon(out, e);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.packed.begin(), e.packed.end());

    Put32(central, 0x02014b50);
    Put16(central, 20);  // made by
    PutCommon(central, e);
    Put16(central, 0);  // comment length, disk, internal and external attributes
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, offset);
    central.insert(central.end(), e.name.begin(), e.name.end());
  }
  const uint32_t centralAt = (uint32_t)out.size();
  out.insert(out.end(), central.begin(), central.end());
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, (uint32_t)entries.size());
  Put16(out, (uint32_t)entries.size());
  Put32(out, (uint32_t)central.size());
  Put32(out, centralAt);
  Put16(out, 0);
  return out;
}

std::string ArchivePath() {
  static std::string path = "/tmp/tovak_fuzz_zip_" + std::to_string(getpid()) + ".zip";
  return path;
}

void Drain(MFstream *s) {
  char line[64];
  MFstreamSize(s);
  while (MFstreamGets(line, sizeof line, s)) {
  }
  MFstreamSeek(s, 0, 0);
  while (MFstreamGetsLen(line, sizeof line, s) >= 0) {
  }
  MFstreamSeek(s, 0, 0);
  unsigned u;
  MFstreamReadU16(s);
  MFstreamReadU32To(s, &u);
  char buf[256];
  while (MFstreamRead(buf, 3, 50, s) > 0) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::vector<Entry> entries = Parse(data, size);
  const std::vector<uint8_t> bytes = Archive(entries);
  const std::string path = ArchivePath();
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  // Names as content asks for them: folders, other case, back slashes.
  MFstream *s = MFstreamOpenZip(path.c_str(), "a.txt");
  if (!s) s = MFstreamOpenZip(path.c_str(), "CHARS\\HERO\\HERO.DEF");
  if (s) {
    Drain(s);
    MFstreamZipRelease(s);
    if (MFstreamZipLoad("b.bin", s)) Drain(s);
    for (const Entry &e : entries)
      if (MFstreamZipLoad(e.name.c_str(), s)) Drain(s);
    MFstreamClose(s);
  }
  unlink(path.c_str());
  return 0;
}
