#include "qorfiles/vector.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "tsl/result.h"
#include "tsl/status.h"

struct TVECTOR {
  unsigned long count = 0;
  unsigned long capacity = 0;
  void** items = nullptr;  // malloc'd, so that growing can realloc
  // Counts the arrays the vector had: realloc may grow in place, so the address alone
  // cannot tell an iterator that the array it saw was replaced.
  unsigned long generation = 0;
  TVECTOR_COPYFN copy = nullptr;
  TVECTOR_FREEFN free = nullptr;
};

namespace {

constexpr long kModule = 37000000L;
enum Fn : long {
  kCreate = 1, kDestroy = 2, kPushBack = 3, kBegin = 4, kEnd = 5, kEquals = 6, kNext = 7,
  kPrevious = 8, kIterDestroy = 9, kSet = 10, kGet = 11, kClone = 12, kCount = 13, kDup = 14,
};
constexpr long Loc(long fn, long site) { return kModule + fn * 1000L + site; }

// What get hands out when there is nothing to give: never NULL, so a careless caller reads
// zeros instead of crashing.
unsigned char g_zeroElement[4096];

void* ZeroElement() {
  std::memset(g_zeroElement, 0, sizeof g_zeroElement);
  return g_zeroElement;
}

bool ArrayBytes(unsigned long slots, size_t* bytes) {
  if (slots > std::numeric_limits<size_t>::max() / sizeof(void*)) return false;
  *bytes = static_cast<size_t>(slots) * sizeof(void*);
  return true;
}

unsigned U(unsigned long v) { return static_cast<unsigned>(v); }

int IterEquals(const TVECTORITER* a, const TVECTORITER* b) {
  if (tsl::BadHandle(a) || tsl::BadHandle(b)) {
    TSL_PushStatus(Loc(kEquals, 100), 0, 0, "One or both iterators in comparison are null.");
    return 0;
  }
  return a->index == b->index ? 1 : 0;
}

TVECTORITER* IterNext(TVECTORITER* it) {
  if (tsl::BadHandle(it)) {
    TSL_PushStatus(Loc(kNext, 100), -1, 0, "Vector iterator object is null.");
    return it;
  }
  if (it->index < it->countSeen) ++it->index;
  return it;
}

unsigned long IterPrevious(TVECTORITER* it) {
  if (tsl::BadHandle(it)) {
    TSL_PushStatus(Loc(kPrevious, 100), -1, 0, "Vector iterator object is null.");
    return 0;
  }
  if (it->index > 0) --it->index;
  return it->index;
}

void IterDestroy(TVECTORITER* it) {
  if (tsl::BadHandle(it)) {
    TSL_PushStatus(Loc(kIterDestroy, 100), -1, 0, "Vector iterator object is null.");
    return;
  }
  delete it;
}

TVECTORITER* IterSet(TVECTORITER* it, void*) {
  if (tsl::BadHandle(it)) {
    TSL_PushStatus(Loc(kSet, 100), -1, 0, "Vector iterator object is null.");
  }
  return it;
}

void* IterGet(TVECTORITER* it) {
  if (tsl::BadHandle(it)) {
    TSL_PushStatus(Loc(kGet, 100), -1, 0, "Vector iterator object is null.");
    return ZeroElement();
  }
  if (it->index >= it->countSeen) {
    TSL_PushStatus(Loc(kGet, 200), -1, 0,
                   "Node which vector iterator points to is null; index=%u, count=%u",
                   U(it->index), U(it->countSeen));
    return ZeroElement();
  }
  const TVECTOR* v = it->vector;
  if (v->generation != it->arraySeen || it->index >= v->count) {
    TSL_PushStatus(Loc(kGet, 300), -1, 0, "Vector iterator is invalid.");
    return ZeroElement();
  }
  return v->items[it->index];
}

TVECTORITER* IterClone(const TVECTORITER* it) {
  if (tsl::BadHandle(it)) {
    TSL_PushStatus(Loc(kClone, 100), -1, 0, "Vector iterator object is null.");
    return nullptr;
  }
  auto* copy = new (std::nothrow) TVECTORITER(*it);
  if (!copy) {
    TSL_PushStatus(Loc(kClone, 200), -1, 0, "Not enough memory to allocate %u bytes.",
                   U(sizeof(TVECTORITER)));
  }
  return copy;
}

TVECTORITER* MakeIter(const TVECTOR* v, bool atEnd, long fn) {
  if (tsl::BadHandle(v)) {
    TSL_PushStatus(Loc(fn, 50), -1, 0, "Invalid method arguments. %p", static_cast<const void*>(v));
    return nullptr;
  }
  auto* it = new (std::nothrow) TVECTORITER{};
  if (!it) {
    TSL_PushStatus(Loc(fn, 200), -1, 0, "Not enough memory to allocate %u bytes.",
                   U(sizeof(TVECTORITER)));
    return nullptr;
  }
  it->reserved = 0;
  it->equals = IterEquals;
  it->next = IterNext;
  it->previous = IterPrevious;
  it->destroy = IterDestroy;
  it->set = IterSet;
  it->get = IterGet;
  it->clone = IterClone;
  it->vector = v;
  it->arraySeen = v->generation;
  it->countSeen = v->count;
  it->index = atEnd ? v->count : 0;
  return it;
}

void ReleaseElements(TVECTOR* v) {
  if (v->free) {
    for (unsigned long i = 0; i < v->count; ++i) v->free(v->items[i]);
  }
  v->count = 0;
}

}  // namespace

TVECTOR* TVECTOR_create(unsigned long initialCapacity, TVECTOR_COPYFN copy, TVECTOR_FREEFN free) {
  auto* v = new (std::nothrow) TVECTOR;
  if (!v) {
    TSL_PushStatus(Loc(kCreate, 100), -1, 0, "Could not allocate %u bytes for vector object.",
                   U(sizeof(TVECTOR)));
    return nullptr;
  }
  v->copy = copy;
  v->free = free;
  if (initialCapacity > 0) {
    size_t bytes = 0;
    if (ArrayBytes(initialCapacity, &bytes)) v->items = static_cast<void**>(std::calloc(initialCapacity, sizeof(void*)));
    if (!v->items) {
      TSL_PushStatus(Loc(kCreate, 300), -1, 0,
                     "Could not allocate %u bytes for vector object initial elements.",
                     U(initialCapacity * sizeof(void*)));
      delete v;
      return nullptr;
    }
    v->capacity = initialCapacity;
  }
  return v;
}

TVECTOR* TVECTOR_dup(const TVECTOR* vector) {
  if (tsl::BadHandle(vector)) {
    TSL_PushStatus(Loc(kDup, 50), -1, 0, "Invalid method arguments. %p",
                   static_cast<const void*>(vector));
    return nullptr;
  }
  auto* v = new (std::nothrow) TVECTOR;
  if (!v) {
    TSL_PushStatus(Loc(kDup, 100), -1, 0, "Could not allocate %u bytes for vector object.",
                   U(sizeof(TVECTOR)));
    return nullptr;
  }
  v->copy = vector->copy;
  // Without a copy function both vectors would hold the same pointers; only the original
  // may release them, or each element would be freed twice.
  v->free = vector->copy ? vector->free : nullptr;
  if (vector->capacity > 0) {
    v->items = static_cast<void**>(std::calloc(vector->capacity, sizeof(void*)));
    if (!v->items) {
      TSL_PushStatus(Loc(kDup, 300), -1, 0, "Could not allocate %u bytes to dup vector elements.",
                     U(vector->capacity * sizeof(void*)));
      delete v;
      return nullptr;
    }
    v->capacity = vector->capacity;
  }
  for (unsigned long i = 0; i < vector->count; ++i) {
    void* element = vector->items[i];
    if (v->copy) {
      element = v->copy(element);
      if (!element) {
        TSL_PushStatus(Loc(kDup, 400), -1, 0, "Could not duplicate element being added to vector object; count=%u",
                       U(i));
        TVECTOR_destroy(v);
        return nullptr;
      }
    }
    v->items[v->count++] = element;
  }
  return v;
}

void TVECTOR_destroy(TVECTOR* vector) {
  if (tsl::BadHandle(vector)) {
    TSL_PushStatus(Loc(kDestroy, 50), -1, 0, "Invalid method arguments. %p",
                   static_cast<const void*>(vector));
    return;
  }
  ReleaseElements(vector);
  std::free(vector->items);
  delete vector;
}

unsigned long TVECTOR_count(const TVECTOR* vector) {
  if (tsl::BadHandle(vector)) {
    TSL_PushStatus(Loc(kCount, 50), -1, 0, "Invalid method arguments. %p",
                   static_cast<const void*>(vector));
    return 0;
  }
  return vector->count;
}

unsigned long TVECTOR_capacity(const TVECTOR* vector) {
  return tsl::BadHandle(vector) ? 0 : vector->capacity;
}

int TVECTOR_pushBack(TVECTOR* vector, void* element) {
  if (tsl::BadHandle(vector)) {
    TSL_PushStatus(Loc(kPushBack, 50), 0, 0, "Invalid method arguments. %p",
                   static_cast<const void*>(vector));
    return 0;
  }
  if (vector->count + 1 > vector->capacity) {
    unsigned long grown = vector->capacity == 0 ? 1 : vector->capacity * 2;
    size_t bytes = 0;
    void** items = nullptr;
    if (grown > vector->capacity && ArrayBytes(grown, &bytes)) {
      items = static_cast<void**>(std::realloc(vector->items, bytes));
    }
    if (!items) {
      TSL_PushStatus(Loc(kPushBack, 500), 0, 0, "Could not resize array in vector object to size %u.",
                     U(grown * sizeof(void*)));
      return 0;
    }
    std::memset(items + vector->capacity, 0, (grown - vector->capacity) * sizeof(void*));
    vector->items = items;
    vector->capacity = grown;
    ++vector->generation;
  }
  if (vector->copy) {
    void* copy = vector->copy(element);
    if (!copy) {
      TSL_PushStatus(Loc(kPushBack, 600), 0, 0,
                     "Could not duplicate element being added to vector object; count=%u",
                     U(vector->count));
      return 0;
    }
    element = copy;
  }
  vector->items[vector->count++] = element;
  return 1;
}

TVECTORITER* TVECTOR_begin(const TVECTOR* vector) { return MakeIter(vector, false, kBegin); }

TVECTORITER* TVECTOR_end(const TVECTOR* vector) { return MakeIter(vector, true, kEnd); }
