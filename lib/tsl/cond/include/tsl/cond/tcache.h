#pragma once
// A direct-mapped cache of fixed-size items kept at numeric keys (byte positions) of a
// caller's store, reached through read and write callbacks. Each key has exactly one slot:
// the key, taken as unsigned 32 bits, modulo the slot count.

struct TCACHE;

// store, key, item size, buffer → nonzero when the item was read / written.
using TCACHE_READFN = int (*)(void* store, long key, unsigned long size, void* buffer);
using TCACHE_WRITEFN = int (*)(void* store, long key, unsigned long size, const void* buffer);

inline constexpr long TCACHE_PROBE_KEY = -1;

TCACHE* TCACHE_create(unsigned long slotCount, void* store, unsigned long itemSize,
                      TCACHE_READFN read, TCACHE_WRITEFN write, int writeBack);
void TCACHE_destroy(TCACHE* cache);

// 1 with the item in buffer, 0 on failure.
int TCACHE_get(TCACHE* cache, long key, void* buffer);
// 1 when stored, 0 on failure. The probe key is refused.
int TCACHE_put(TCACHE* cache, long key, const void* item);
// 1 when every dirty item was written.
int TCACHE_flush(TCACHE* cache);

unsigned long TCACHE_getHits(const TCACHE* cache);
unsigned long TCACHE_getMisses(const TCACHE* cache);
unsigned long TCACHE_getWriteBacks(const TCACHE* cache);
unsigned long TCACHE_getFreeSlotPercent(const TCACHE* cache);
unsigned long TCACHE_getSlotCount(const TCACHE* cache);

// Places a search key where a get with TCACHE_PROBE_KEY finds it; returns that key, or 0
// for a missing argument.
long TCACHE_putProbe(TCACHE* cache, const void* item);
// Forgets every item (dirty ones are dropped unwritten); 0, or -1 for none.
int TCACHE_invalidate(TCACHE* cache);
