/*
 * Keeps fixed-size items of a caller's store in a direct-mapped cache: a key has one possible
 * slot, and a colliding key takes that slot over. A get tries the inline hit path and falls back
 * to Miss, which reads the store and fills the slot. A put writes to the store at once or, in
 * write-back mode, marks the slot dirty so that the item goes out on eviction or flush.
 * TakeFreeSlot judges a slot by its old flags, so it has to run before the new ones are set.
 */
#include "tsl/cond/tcache.h"

#include "tcache_slots.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <sys/mman.h>

#include "tsl/bytes.h"
#include "tsl/status.h"

namespace {

using tcache::kDirty;
using tcache::kValid;

constexpr size_t kHugePage = size_t(2) << 20;

// Zeroed slot memory. Large caches are read at random, so they ask for huge pages: one
// TLB entry then covers 2 MiB of slots instead of 4 KiB.
std::unique_ptr<unsigned char[], tcache::FreeDeleter> AllocateSlots(size_t bytes) {
  unsigned char* p = nullptr;
  if (bytes >= kHugePage) {
    // aligned_alloc wants a size that is a multiple of the alignment, so 3 MiB is rounded up to 4
    // MiB.
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    p = static_cast<unsigned char*>(std::aligned_alloc(kHugePage, rounded));
    // The advice has to come before the memset, whose first touch makes the kernel back the pages.
    // It is only a hint, so its result is not checked.
    if (p) madvise(p, rounded, MADV_HUGEPAGE);
  } else {
    p = static_cast<unsigned char*>(std::malloc(bytes));
  }
  // Zero flags mean neither valid nor dirty, so a fresh slot cannot pass for a cached key 0.
  if (p) std::memset(p, 0, bytes);
  return std::unique_ptr<unsigned char[], tcache::FreeDeleter>(p);
}

// Function 3, site 200 gives 29003200; a site must stay below 1000 or it runs into the next
// function's numbers.
long Loc(int fn, int site) { return 29000000L + fn * 1000L + site; }

template <class... A>
void Push(int fn, int site, const char* fmt, const A&... a) {
  TSL_PushStatus(Loc(fn, site), 0, 0, fmt, a...);
}

}  // namespace


TCACHE* TCACHE_create(unsigned long slotCount, void* store, unsigned long itemSize,
                      TCACHE_READFN read, TCACHE_WRITEFN write, int writeBack) {
  // Both sizes end up in 32-bit fields, so larger ones are refused here instead of being cut.
  if (slotCount == 0 || itemSize == 0 || !store || !read || !write ||
      slotCount > UINT32_MAX || itemSize > UINT32_MAX) {
    Push(1, 50, "Invalid function arguments. %ld, %p, %ld, %p, %p", long(slotCount), store,
         long(itemSize), reinterpret_cast<void*>(read), reinterpret_cast<void*>(write));
    return nullptr;
  }
  std::unique_ptr<TCACHE> cache(new (std::nothrow) TCACHE);
  if (!cache) {
    Push(1, 100, "Could not allocate %u bytes for cache.", unsigned(sizeof(TCACHE)));
    return nullptr;
  }
  // Rounded up to 8 bytes so that the key at the start of each slot stays aligned: a 24-byte item
  // gives (8 + 24 + 7) / 8 * 8 = 32.
  cache->stride = (TCACHE::kItemOffset + itemSize + 7) / 8 * 8;
  cache->slots = AllocateSlots(size_t(slotCount) * cache->stride);
  if (!cache->slots) {
    Push(1, 200,
         "Could not allocate %u bytes for cache nodes, %u bytes for cache keys, or %u bytes "
         "for cache flag bits.",
         unsigned(slotCount * itemSize), unsigned(slotCount * 4), unsigned(slotCount));
    return nullptr;
  }
  try {
    cache->probe.assign(itemSize, 0);
  } catch (const std::bad_alloc&) {
    Push(1, 300, "Could not allocate %u bytes for temp node in cache.", unsigned(itemSize));
    return nullptr;
  }
  cache->slotCount = static_cast<uint32_t>(slotCount);
  // SlotOf multiplies by this 64-bit reciprocal to get key % slotCount. With one slot the sum
  // wraps to 0, which still yields slot 0.
  cache->modMagic = UINT64_MAX / cache->slotCount + 1;
  cache->itemSize = static_cast<uint32_t>(itemSize);
  cache->store = store;
  cache->read = read;
  cache->write = write;
  cache->writeBack = writeBack ? 1 : 0;
  cache->freeSlots = cache->slotCount;
  return cache.release();
}

// Flushes through the write callback, so the store must still be usable here. The cache is freed
// even when the flush fails.
void TCACHE_destroy(TCACHE* cache) {
  if (!cache) {
    Push(2, 50, "Null cache handle.");
    return;
  }
  if (!TCACHE_flush(cache)) Push(2, 200, "Could not flush cache before destroying it.");
  delete cache;
}

int TCACHE_get(TCACHE* cache, long key, void* buffer) {
  if (!cache || !buffer) {
    Push(3, 50, "Invalid function arguments. %p, %p", static_cast<void*>(cache), buffer);
    return 0;
  }
  if (cache->slotCount == 0) {
    Push(3, 75, "Cache count %ld is invalid.", long(cache->slotCount));
    return 0;
  }
  return tcache::Get(cache, key, buffer);
}

// Reads straight into the caller's buffer, so the old item is still whole if the read fails. When
// writing back the old item fails, the slot keeps it, still dirty, and the call returns 0 although
// the buffer has been filled.
int tcache::Miss(TCACHE* cache, long key, void* buffer) {
  const uint32_t slot = cache->SlotOf(key);
  unsigned char* item = cache->Item(slot);
  ++cache->misses;
  if (!cache->read(cache->store, key, cache->itemSize, buffer)) {
    Push(3, 200, "Could not get item of size %ld with key %ld from cache store.",
         long(cache->itemSize), key);
    return 0;
  }
  if (cache->Flags(slot) & kDirty) {
    ++cache->writeBacks;
    if (!cache->write(cache->store, cache->KeyAt(slot), cache->itemSize, item)) {
      Push(3, 300, "Could not put item of size %ld with key %ld to cache store.",
           long(cache->itemSize), long(cache->KeyAt(slot)));
      return 0;
    }
  }
  // Only a read that succeeded fills the slot: a failed one leaves it free.
  cache->TakeFreeSlot(slot);
  cache->Copy(item, buffer);
  cache->SetKey(slot, static_cast<int32_t>(key));
  cache->Flags(slot) = kValid;
  return 1;
}

int TCACHE_put(TCACHE* cache, long key, const void* item) {
  if (!cache || !item || key == TCACHE_PROBE_KEY) {
    Push(4, 50, "Invalid function arguments. %p, %p, %ld", static_cast<void*>(cache), item, key);
    return 0;
  }
  if (cache->slotCount == 0) {
    Push(4, 75, "Cache count %ld is invalid.", long(cache->slotCount));
    return 0;
  }
  const uint32_t slot = cache->SlotOf(key);
  unsigned char* cached = cache->Item(slot);
  const int32_t key32 = static_cast<int32_t>(key);
  if (cache->writeBack) {
    // Replacing an item under its own key needs no write of the older content; a dirty item of
    // another key must reach the store before it is overwritten.
    const bool sameKey = (cache->Flags(slot) & kValid) && cache->KeyAt(slot) == key32;
    if (!sameKey && (cache->Flags(slot) & kDirty)) {
      if (!cache->write(cache->store, cache->KeyAt(slot), cache->itemSize, cached)) {
        Push(4, 200, "Could not put item of size %ld with key %ld to cache store.",
             long(cache->itemSize), long(cache->KeyAt(slot)));
        return 0;
      }
    }
    cache->TakeFreeSlot(slot);
    cache->Flags(slot) = kValid | kDirty;
  } else {
    // The store first: when it refuses, the slot must still describe what it holds.
    if (!cache->write(cache->store, key, cache->itemSize, item)) {
      Push(4, 300, "Could not put item of size %ld with key %ld to cache store.",
           long(cache->itemSize), key);
      return 0;
    }
    cache->TakeFreeSlot(slot);
    cache->Flags(slot) = kValid;
  }
  cache->SetKey(slot, key32);
  cache->Copy(cached, item);
  return 1;
}

// Goes on after a failed write, so one bad item does not hold back the rest. Failed slots stay
// dirty and are tried again by the next flush.
int TCACHE_flush(TCACHE* cache) {
  if (!cache) {
    Push(5, 50, "Null cache handle.");
    return 0;
  }
  if (!cache->writeBack) return 1;
  bool failed = false;
  for (uint32_t slot = 0; slot < cache->slotCount; ++slot) {
    if (!(cache->Flags(slot) & kDirty)) continue;
    if (cache->write(cache->store, cache->KeyAt(slot), cache->itemSize, cache->Item(slot)))
      cache->Flags(slot) &= static_cast<unsigned char>(~kDirty);
    else
      failed = true;
  }
  if (failed) {
    Push(5, 200, "One or more items could not be flushed in cache.");
    return 0;
  }
  return 1;
}

unsigned long TCACHE_getHits(const TCACHE* cache) {
  if (!cache) {
    Push(6, 50, "Null cache handle.");
    return 0;
  }
  return cache->hits;
}

unsigned long TCACHE_getMisses(const TCACHE* cache) {
  if (!cache) {
    Push(7, 50, "Null cache handle.");
    return 0;
  }
  return cache->misses;
}

unsigned long TCACHE_getWriteBacks(const TCACHE* cache) {
  if (!cache) {
    Push(8, 50, "Null cache handle.");
    return 0;
  }
  return cache->writeBacks;
}

unsigned long TCACHE_getFreeSlotPercent(const TCACHE* cache) {
  if (!cache) {
    Push(9, 50, "Null cache handle.");
    return 0;
  }
  const uint64_t count = cache->slotCount;
  // Adding half the divisor rounds to the nearest percent: 2 free of 3 slots gives (3 + 400) / 6 =
  // 67. The 64-bit product keeps large caches from overflowing.
  return static_cast<unsigned long>((count + uint64_t(cache->freeSlots) * 200) / (count * 2));
}

unsigned long TCACHE_getSlotCount(const TCACHE* cache) {
  if (!cache) {
    Push(12, 50, "Null cache handle.");
    return 0;
  }
  return cache->slotCount;
}

// Stores one item outside the slots and returns the key under which a get answers with it, without
// touching slots or counters. The next probe overwrites it.
long TCACHE_putProbe(TCACHE* cache, const void* item) {
  if (!cache || !item) {
    Push(10, 50, "Invalid function arguments. %p, %p", static_cast<void*>(cache), item);
    return 0;
  }
  std::memcpy(cache->probe.data(), item, cache->itemSize);
  return cache->probeKey;
}

// Forgets the slots without writing dirty items, so changes worth keeping must be flushed first.
// Returns 0 for success and -1 for a null cache, unlike the 1 and 0 of get, put and flush.
int TCACHE_invalidate(TCACHE* cache) {
  if (!cache) {
    Push(11, 50, "Invalid function arguments. %p", static_cast<void*>(cache));
    return -1;
  }
  for (uint32_t slot = 0; slot < cache->slotCount; ++slot) cache->Flags(slot) = 0;
  cache->freeSlots = cache->slotCount;
  return 0;
}
