#pragma once
// The trunk: a red-black tree whose 24-byte nodes live at byte positions of a caller's
// store and are read and written through a node cache. A node holds a key reference that
// only the caller's compare callback understands, and a 32-bit data word.
#include <cstdint>
#include <cstdio>

#include "tsl/cond/tcache.h"

struct TRBTRUNK;

inline constexpr long TRBTRUNK_NODE_SIZE = 24;
inline constexpr int32_t TRBTRUNK_RED = 1;
inline constexpr int32_t TRBTRUNK_BLACK = 2;

// trunk, search key reference, node key reference → <0, 0, >0.
using TRBTRUNK_COMPAREFN = int (*)(TRBTRUNK* trunk, long searchKey, long nodeKey);
// store, key reference, buffer size (1,025), buffer → nonzero when the text was made.
using TRBTRUNK_KEYTEXTFN = int (*)(void* store, long key, long size, char* buffer);
// store, data word, 4, out (a 32-bit number) → nonzero when converted.
using TRBTRUNK_DATANUMFN = int (*)(void* store, long data, long size, int32_t* out);

// A node as it is stored: every field a 32-bit integer in host byte order.
struct TRBNODE {
  int32_t colour;
  int32_t left;
  int32_t right;
  int32_t parent;
  int32_t key;
  int32_t data;
};

struct TRBTRUNK_ITER {
  int (*equals)(const TRBTRUNK_ITER* a, const TRBTRUNK_ITER* b);
  void (*next)(TRBTRUNK_ITER* it);
  void (*previous)(TRBTRUNK_ITER* it);
  void (*destroy)(TRBTRUNK_ITER* it);
  int (*set)(TRBTRUNK_ITER* it);         // writes the data word back when it was changed
  int32_t* (*get)(TRBTRUNK_ITER* it);    // loads key and data; the address of the data word
  TRBTRUNK_ITER* (*clone)(const TRBTRUNK_ITER* it);

  long position;  // 0: behind the last node
  TRBTRUNK* trunk;
  int32_t key;
  int32_t data;
  int32_t loadedData;
};

TRBTRUNK* TRBTRUNK_open(void* store, long storeLength, long position, TRBTRUNK_COMPAREFN compare,
                        TCACHE_READFN read, TCACHE_WRITEFN write, int writeBack,
                        unsigned long cacheSlots);
void TRBTRUNK_close(TRBTRUNK* trunk);

void* TRBTRUNK_getStore(const TRBTRUNK* trunk);
long TRBTRUNK_getNextAddPosition(const TRBTRUNK* trunk);
int TRBTRUNK_setStoreSize(TRBTRUNK* trunk, long size);

int TRBTRUNK_insert(TRBTRUNK* trunk, long key, long data);
long TRBTRUNK_findEqual(TRBTRUNK* trunk, long key);
long TRBTRUNK_findAtOrAbove(TRBTRUNK* trunk, long key);
long TRBTRUNK_findAbove(TRBTRUNK* trunk, long key);
long TRBTRUNK_height(TRBTRUNK* trunk);

int TRBTRUNK_reload(TRBTRUNK* trunk);
int TRBTRUNK_saveHead(TRBTRUNK* trunk);

long TRBTRUNK_getNodeData(TRBTRUNK* trunk, long position);
long TRBTRUNK_getNodeKey(TRBTRUNK* trunk, long position);

TRBTRUNK_ITER* TRBTRUNK_iterBegin(TRBTRUNK* trunk);
TRBTRUNK_ITER* TRBTRUNK_iterEnd(TRBTRUNK* trunk);
TRBTRUNK_ITER* TRBTRUNK_iterAtEqual(TRBTRUNK* trunk, long key);
TRBTRUNK_ITER* TRBTRUNK_iterAtOrAbove(TRBTRUNK* trunk, long key);
TRBTRUNK_ITER* TRBTRUNK_iterAbove(TRBTRUNK* trunk, long key);
long TRBTRUNK_iterKey(const TRBTRUNK_ITER* it);

void TRBTRUNK_dump(TRBTRUNK* trunk, TRBTRUNK_KEYTEXTFN keyText, TRBTRUNK_DATANUMFN dataNumber,
                   FILE* out);
