#pragma once
// A growable array of untyped element pointers, with iterators that carry their own
// operations in the same slots as the list iterators, so that a vector and a list are
// walked the same way:
//
//   for (TVECTORITER *it = TVECTOR_begin(v), *end = TVECTOR_end(v); !it->equals(it, end);
//        it->next(it)) use(it->get(it));
//
// A vector made with a copy function stores a copy of every element added and owns it;
// its free function releases the elements when the vector is destroyed.

struct TVECTOR;
struct TVECTORITER;

using TVECTOR_COPYFN = void* (*)(const void* element);
using TVECTOR_FREEFN = void (*)(void* element);

struct TVECTORITER {
  long reserved;  // stays 0

  int (*equals)(const TVECTORITER* a, const TVECTORITER* b);
  TVECTORITER* (*next)(TVECTORITER* it);
  unsigned long (*previous)(TVECTORITER* it);  // the new index
  void (*destroy)(TVECTORITER* it);
  TVECTORITER* (*set)(TVECTORITER* it, void* element);  // changes nothing
  void* (*get)(TVECTORITER* it);
  TVECTORITER* (*clone)(const TVECTORITER* it);

  const TVECTOR* vector;
  unsigned long arraySeen;   // the vector's array generation when the iterator was made
  unsigned long index;       // 0 .. countSeen (the end position)
  unsigned long countSeen;   // the vector's count when the iterator was made
};

TVECTOR* TVECTOR_create(unsigned long initialCapacity, TVECTOR_COPYFN copy, TVECTOR_FREEFN free);
TVECTOR* TVECTOR_dup(const TVECTOR* vector);
void TVECTOR_destroy(TVECTOR* vector);
unsigned long TVECTOR_count(const TVECTOR* vector);
// 1 when added, 0 on failure (the vector is left as it was).
int TVECTOR_pushBack(TVECTOR* vector, void* element);
TVECTORITER* TVECTOR_begin(const TVECTOR* vector);
TVECTORITER* TVECTOR_end(const TVECTOR* vector);

// The number of slots allocated (tests and diagnostics).
unsigned long TVECTOR_capacity(const TVECTOR* vector);
