// The learned-AI file: a 64-byte header, the ground and the air table each as
// a count and its 1,204-byte records, then the 256-byte learned block. Every
// field is read and written on its own, little-endian.
#include <cstring>
#include <string>

#include "core/Containers.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "fight/AiLearn.h"
#include "platform/FileIO.h"
#include "platform/PathResolve.h"

namespace {

// Each byte is widened to uint32_t before its shift, so a high byte of 0x80 or more is never
// shifted into the sign bit of an int. The result doesn't depend on the host's byte order: 01 02
// 00 00 gives 1 + 2 * 256 = 513.
int32_t I32(const uint8_t *p) {
  return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

// The four bytes are reinterpreted, not converted: 00 00 80 3F becomes 1.0. memcpy does this
// without breaking the aliasing rules.
float F32(const uint8_t *p) {
  uint32_t bits = (uint32_t)I32(p);
  float f;
  memcpy(&f, &bits, 4);
  return f;
}

// Decoding walks a cursor through one record's bytes.
struct Reader {
  // No end is kept beside the cursor, so the caller must supply enough bytes: a full file record
  // for DecodeRecord, 64 bytes for a single Box.
  const uint8_t *p;
  int32_t Int() {
    int32_t v = I32(p);
    p += 4;
    return v;
  }
  void Stat(AiStat *s) {
    s->mean = F32(p);
    s->min = I32(p + 4);
    s->max = I32(p + 8);
    s->dev = F32(p + 12);
    p += 16;
  }
  void Triple(AiTriple *t) {
    Stat(&t->ticks);
    Stat(&t->forward);
    Stat(&t->up);
  }
  void Box(AiBox *b) {
    Stat(&b->left);
    Stat(&b->top);
    Stat(&b->right);
    Stat(&b->bottom);
  }
};

// Appends to a string that the caller owns and must keep alive. Its field order has to mirror
// Reader's, because the file holds no tags to tell one value from the next.
struct Writer {
  std::string *out;
  void Int(int32_t v) {
    uint32_t u = (uint32_t)v;
    char b[4] = {(char)u, (char)(u >> 8), (char)(u >> 16), (char)(u >> 24)};
    out->append(b, 4);
  }
  void Float(float f) {
    int32_t v;
    memcpy(&v, &f, 4);
    Int(v);
  }
  void Stat(const AiStat *s) {
    Float(s->mean);
    Int(s->min);
    Int(s->max);
    Float(s->dev);
  }
  void Triple(const AiTriple *t) {
    Stat(&t->ticks);
    Stat(&t->forward);
    Stat(&t->up);
  }
  void Box(const AiBox *b) {
    Stat(&b->left);
    Stat(&b->top);
    Stat(&b->right);
    Stat(&b->bottom);
  }
};

// The order of these reads is the file layout. A field added or moved here must change in the same
// place in EncodeRecord, or each later value shifts.
void DecodeRecord(const uint8_t *bytes, AiLearnRecord *r) {
  Reader rd{bytes};
  for (AiEntry &e : r->entries) {
    e.stateno = rd.Int();
    e.stateType = rd.Int();
    e.moveType = rd.Int();
    e.ctrl = rd.Int();
  }
  r->entryCount = rd.Int();
  // The count and the list's end index the arrays: kept inside them.
  if (r->entryCount < 0) r->entryCount = 0;
  if (r->entryCount > AI_ENTRY_SLOTS) r->entryCount = AI_ENTRY_SLOTS;
  r->stateno = rd.Int();
  r->stateType = rd.Int();
  for (int32_t &c : r->cmds) c = rd.Int();
  // A file that filled the whole list loses its last number here, so that a walk looking for -1
  // always finds an end.
  r->cmds[AI_CMD_SLOTS - 1] = -1;
  rd.Triple(&r->firstAttack);
  for (AiTriple &t : r->lastAttack) rd.Triple(&t);
  rd.Box(&r->attackReach);
  rd.Box(&r->hurtExtent);
  r->hitFlags = rd.Int();
  r->guardFlags = rd.Int();
  r->attr = rd.Int();
  r->reversalAttr = rd.Int();
  rd.Stat(&r->damage);
  for (AiTriple &t : r->ctrlRegained) rd.Triple(&t);
  for (AiTriple &t : r->moveOver) rd.Triple(&t);
}

// Unused entries and commands are written too. That keeps records the same length whatever
// entryCount says, which the fixed-size reads in ReadTable rely on.
void EncodeRecord(const AiLearnRecord *r, Writer *w) {
  for (const AiEntry &e : r->entries) {
    w->Int(e.stateno);
    w->Int(e.stateType);
    w->Int(e.moveType);
    w->Int(e.ctrl);
  }
  w->Int(r->entryCount);
  w->Int(r->stateno);
  w->Int(r->stateType);
  for (int32_t c : r->cmds) w->Int(c);
  w->Triple(&r->firstAttack);
  for (const AiTriple &t : r->lastAttack) w->Triple(&t);
  w->Box(&r->attackReach);
  w->Box(&r->hurtExtent);
  w->Int(r->hitFlags);
  w->Int(r->guardFlags);
  w->Int(r->attr);
  w->Int(r->reversalAttr);
  w->Stat(&r->damage);
  for (const AiTriple &t : r->ctrlRegained) w->Triple(&t);
  for (const AiTriple &t : r->moveOver) w->Triple(&t);
}

// Leaves the stream just behind the last record, where the next block starts. A count of 0 is
// valid and adds nothing; on failure, records already inserted stay in the table.
int ReadTable(MFstream *s, SlotTable *table) {
  uint8_t buf[AI_RECORD_FILE_SIZE];
  if (MFstreamRead(buf, 4, 1, s) != 1) {
    ErrorTextSet("Error reading AI file: it ends early");
    return 0;
  }
  int32_t count = I32(buf);
  if (count < 0) {
    ErrorTextSet("Error reading AI file: a negative record count");
    return 0;
  }
  for (int32_t i = 0; i < count; i++) {
    if (MFstreamRead(buf, AI_RECORD_FILE_SIZE, 1, s) != 1) {
      ErrorTextSet("Error reading AI file: it ends early");
      return 0;
    }
    AiLearnRecord r;
    DecodeRecord(buf, &r);
    // The record's own state number is its key, so the file stores no separate one. A negative
    // result is reported as a full table.
    if (SlotTableInsert(table, &r, r.stateno, 0) < 0) {
      ErrorTextSet("Out of AI learning space");
      return 0;
    }
  }
  return 1;
}

// ReadTable uses this count to find where the next block begins, so the walk must yield exactly
// that many records.
void EncodeTable(SlotTable *table, Writer *w) {
  w->Int(table->count);
  for (AiLearnRecord *r = (AiLearnRecord *)SlotTableFirst(table); r;
       r = (AiLearnRecord *)SlotTableNext(table))
    EncodeRecord(r, w);
}

// The callback given to FileReplaceAtomic; ctx must be the std::string with the finished file. A
// short write returns 0.
int WriteBytes(FILE *out, void *ctx) {
  const std::string *bytes = (const std::string *)ctx;
  return fwrite(bytes->data(), 1, bytes->size(), out) == bytes->size();
}

}  // namespace

// The learned block stays in its file form; a box is decoded when used.
void AiLearnedBoxGet(const AiLearnTables *tables, int i, AiBox *out) {
  // An index of -1, as AiBaseBoxIndex gives for other states, ends here with an empty box instead
  // of reading before the block.
  if (i < 0 || i >= AI_BASE_BOXES) {
    AiBoxSetEmpty(out);
    return;
  }
  // The offset uses the size in memory, so AiBox has to stay four stats of 16 bytes each: box 2
  // starts at byte 128.
  Reader rd{tables->learned + i * (int)sizeof(AiBox)};
  rd.Box(out);
}

void AiLearnedBoxPut(AiLearnTables *tables, int i, const AiBox *box) {
  if (i < 0 || i >= AI_BASE_BOXES) return;
  std::string bytes;
  Writer w{&bytes};
  w.Box(box);
  memcpy(tables->learned + i * (int)sizeof(AiBox), bytes.data(), sizeof(AiBox));
}

// Signature, version and date are checked before a table is touched, so a refused header leaves
// the tables as they were.
int AiLoadHintsStream(MFstream *s, AiLearnTables *tables) {
  uint8_t head[AI_FILE_HEADER_SIZE];
  if (MFstreamRead(head, AI_FILE_HEADER_SIZE, 1, s) != 1) {
    ErrorTextSet("Error reading file header");
    return 0;
  }
  // The twelfth byte compared is the signature's NUL, so a longer text with the same beginning is
  // refused.
  if (strncmp((const char *)head, AI_FILE_SIGNATURE, 12) != 0) {
    ErrorTextSet("Not an AI file");
    return 0;
  }
  if (I32(head + 12) != AI_FILE_VERSION) {
    ErrorTextSet("Incorrect AI version");
    return 0;
  }
  // The year is stored low byte first: D2 07 is 210 + 7 * 256 = 2002. A difference in year, month
  // or day refuses the file.
  int year = head[16] | head[17] << 8, month = head[18], day = head[19];
  if (year != AI_FILE_YEAR || month != AI_FILE_MONTH || day != AI_FILE_DAY) {
    ErrorTextSetf("Different TOVAK version for AI hints: %i.%02i.%02i", year, month, day);
    return 0;
  }
  // The order matters: the air table's count is found only by having read the ground table to its
  // end.
  if (!ReadTable(s, tables->ground) || !ReadTable(s, tables->air)) return 0;
  if (MFstreamRead(tables->learned, AI_LEARNED_BLOCK_SIZE, 1, s) != 1) {
    ErrorTextSet("Error reading AI file: it ends early");
    return 0;
  }
  return 1;
}

// The old tables are freed before the file is opened, so a path that can't be opened still costs
// the caller what was learned and leaves newly created tables.
int AiLoadHints(const char *path, AiLearnTables *tables) {
  if (!path || !tables) return 0;
  AiFreeTables(tables);
  if (!AiCreateTables(tables)) {
    ErrorTextSet("Out of memory for AI tables");
    return 0;
  }
  MFstream *s = MFstreamOpen(path, "rb");
  if (!s) return 0;
  int ok = AiLoadHintsStream(s, tables);
  MFstreamClose(s);
  return ok;
}

// The whole file is built in memory first, so the write callback has one block to put out.
int AiSaveHints(const char *path, AiLearnTables *tables) {
  if (!path || !tables || !tables->ground || !tables->air) return 0;
  std::string bytes;
  Writer w{&bytes};
  bytes.append(AI_FILE_SIGNATURE, sizeof AI_FILE_SIGNATURE);  // with its NUL: 12 bytes
  w.Int(AI_FILE_VERSION);
  const char date[4] = {(char)(AI_FILE_YEAR & 0xFF), (char)(AI_FILE_YEAR >> 8), AI_FILE_MONTH, AI_FILE_DAY};
  bytes.append(date, 4);
  // Signature, version and date take 12 + 4 + 4 = 20 bytes, so 44 zeros follow. More than 64 bytes
  // before this line would make the unsigned subtraction wrap.
  bytes.append(AI_FILE_HEADER_SIZE - bytes.size(), '\0');
  EncodeTable(tables->ground, &w);
  EncodeTable(tables->air, &w);
  bytes.append((const char *)tables->learned, AI_LEARNED_BLOCK_SIZE);

  char real[PATH_MAX_LEN];
  // A path that can't be resolved is treated like a failed write and gets the same message.
  int result = PathResolveForWrite(path, real, sizeof real) ? FileReplaceAtomic(real, WriteBytes, &bytes)
                                                            : FILE_REPLACE_FAILED;
  switch (result) {
    case FILE_REPLACE_DONE:
      return 1;
    case FILE_REPLACE_READ_ONLY:
      ErrorTextSetf("%s is read-only; left as it is.", path);
      break;
    case FILE_REPLACE_FAILED:
      ErrorTextSetf("Can't write AI file %s.", path);
      break;
    default:
      ErrorTextSetf("Can't write AI file %s: unknown result.", path);
      break;
  }
  // Each failing case has set the error text by now, so the log line carries the reason.
  LogPrintLine("AI info not saved: %s", ErrorTextGet());
  return 0;
}
