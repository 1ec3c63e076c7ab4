// Learned-AI files: the header, two tables of 1,204-byte records and the
// learned block; what loads is blended into a second set of tables.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "core/Containers.h"
#include "core/Stream.h"
#include "fight/AiLearn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 200000) return 0;
  MFstream *s = MFstreamOpenMem((void *)data, (int)size);
  if (!s) return 0;
  AiLearnTables loaded{}, merged{};
  if (AiCreateTables(&loaded)) {
    AiLoadHintsStream(s, &loaded);
    AiMergeTables(&merged, &loaded);
    AiMergeTables(&merged, &loaded);
    for (SlotTable *t : {merged.ground, merged.air})
      for (AiLearnRecord *r = t ? (AiLearnRecord *)SlotTableFirst(t) : nullptr; r;
           r = (AiLearnRecord *)SlotTableNext(t))
        for (int k = 0; k < AI_CONTACT_KINDS; k++) AiMergeRecord(r, r, k);
  }
  AiFreeTables(&loaded);
  AiFreeTables(&merged);
  MFstreamClose(s);
  return 0;
}
