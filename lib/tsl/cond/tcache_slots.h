#pragma once
// The node cache's slots, seen from inside the library: the trunk reads its nodes through
// the inline hit path below, so that a descent does not call out for every node.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tsl/bytes.h"
#include "tsl/cond/tcache.h"

namespace tcache {

constexpr unsigned char kValid = 1;
constexpr unsigned char kDirty = 2;

struct FreeDeleter {
  void operator()(unsigned char* p) const { std::free(p); }
};

}  // namespace tcache

struct TCACHE {
  // Slot by slot: the key (4 bytes), the flags (1 byte), padding, then the item, so that a
  // look-up touches one stretch of memory.
  std::unique_ptr<unsigned char[], tcache::FreeDeleter> slots;
  size_t stride = 0;
  uint32_t slotCount = 0;
  uint32_t itemSize = 0;
  uint64_t modMagic = 0;  // for the slot of a key without a division
  void* store = nullptr;
  TCACHE_READFN read = nullptr;
  TCACHE_WRITEFN write = nullptr;
  int32_t writeBack = 0;
  uint32_t hits = 0;
  uint32_t misses = 0;
  uint32_t writeBacks = 0;
  uint32_t freeSlots = 0;
  int32_t probeKey = -1;
  std::vector<unsigned char> probe;

  static constexpr size_t kItemOffset = 8;

  uint32_t SlotOf(long key) const {
    const uint64_t low = modMagic * static_cast<uint32_t>(key);
    return static_cast<uint32_t>((static_cast<unsigned __int128>(low) * slotCount) >> 64);
  }
  unsigned char* Slot(uint32_t slot) { return slots.get() + size_t(slot) * stride; }
  int32_t KeyAt(uint32_t slot) { return tsl::Load32(Slot(slot)); }
  void SetKey(uint32_t slot, int32_t k) { tsl::Store32(Slot(slot), 0, k); }
  unsigned char& Flags(uint32_t slot) { return Slot(slot)[4]; }
  unsigned char* Item(uint32_t slot) { return Slot(slot) + kItemOffset; }

  void Copy(void* to, const void* from) const {
    if (itemSize == 24)  // the trunk's nodes: a copy the compiler can inline
      std::memcpy(to, from, 24);
    else
      std::memcpy(to, from, itemSize);
  }

  // A slot that was never filled is being taken now.
  void TakeFreeSlot(uint32_t slot) {
    if (Flags(slot) & tcache::kValid) return;
    if (freeSlots == 0)
      std::fputs("Ack!  Outta free slots!\n", stdout);
    else
      --freeSlots;
  }
};

namespace tcache {

// A get that missed its slot: reads the store and fills the slot, as TCACHE_get does.
int Miss(TCACHE* cache, long key, void* buffer);

// TCACHE_get for a cache and buffer known to be valid.
inline int Get(TCACHE* cache, long key, void* buffer) {
  if (key == cache->probeKey) {
    std::memcpy(buffer, cache->probe.data(), cache->itemSize);
    return 1;
  }
  const uint32_t slot = cache->SlotOf(key);
  if ((cache->Flags(slot) & kValid) && cache->KeyAt(slot) == static_cast<int32_t>(key)) {
    ++cache->hits;
    cache->Copy(buffer, cache->Item(slot));
    return 1;
  }
  return Miss(cache, key, buffer);
}

}  // namespace tcache
