// Walks a key index file made of the input with the key index iterators: forward from the
// begin, back from the end, and from searches for keys found in it. Every walk must end
// within as many steps as the file could hold records, failed or not.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_file.h"
#include "history/tkeyindex_iter.h"
#include "store/tkeyindex.h"
#include "tsl/bytes.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace {

void Walk(TKEYINDEX_ITERATOR* it, bool forward, long limit) {
  if (it == nullptr) return;
  for (long steps = 0; !it->atEnd; ++steps) {
    if (steps > limit) std::abort();  // a walk that does not end
    if (it->current(it) == nullptr && !it->atEnd) std::abort();  // a record without a position
    if (forward) {
      it->next(it);
      continue;
    }
    TKEYINDEX_ITERATOR* before = it->copy(it);
    it->previous(it);
    const bool stayed = before != nullptr && before->equals(before, it);
    if (before != nullptr) before->free(before);
    if (stayed) break;  // back at the first record
  }
  it->free(it);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 76) return 0;
  const std::string file = FuzzFolder() + "/F_000_0.ndx";
  if (!WriteInput(file, data, size)) return 0;
  auto word = [&](size_t at) { return tsl::LoadLE32(data, at); };
  TDICT* d = nullptr;
  TSL_CreateDict(&d, nullptr, 1, 1, 1);
  tsl::Store32(d, 12, 1);
  TSL_SetDictCol(tsl::DictColumn(d, 0), word(48), 0, 0, word(44), 8, 0, 0, 0, "Key", nullptr, 0);
  const TKEYFIELD field{TKEYFIELD_COLUMN, 0, 1, 1};
  if (TKEYINDEX* ki = TKEYINDEX_Open(&field, d, file.c_str())) {
    const long limit = long(size) / 12 + 4;
    Walk(TKEYINDEX_getBeginIterator(ki), true, limit);
    TKEYINDEX_ITERATOR* end = TKEYINDEX_getEndIterator(ki);
    if (end != nullptr) {
      end->previous(end);
      Walk(end, false, limit);
    }
    // Keys taken from the input itself, as stored keys and their neighbours would be.
    std::vector<unsigned char> key(size_t(TKEYINDEX_GetKeyBufferSize(ki)), 0);
    for (size_t at = 76; at + key.size() <= size && at < 76 + 8 * 97; at += 97) {
      std::copy(data + at, data + at + key.size() - 1, key.begin());
      Walk(TKEYINDEX_findAtLeast(ki, key.data()), true, limit);
      Walk(TKEYINDEX_findGreaterThan(ki, key.data()), false, limit);
    }
    TKEYINDEX_Close(ki);
  }
  std::free(d);
  TSL_ResetStatus(1);
  return 0;
}
