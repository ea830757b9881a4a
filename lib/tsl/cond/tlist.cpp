#include "tsl/cond/tlist.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <random>

#include "tsl/status.h"

struct TLISTNODE {
  void* item;
  TLISTNODE* next;
  TLISTNODE* prev;
};

struct TLIST {
  TLISTNODE* first = nullptr;
  TLISTNODE* last = nullptr;
  int32_t count = 0;
  TLIST_DUPFN dup = nullptr;
  TLIST_COMPAREFN compare = nullptr;
};

namespace {

constexpr long kModule = 27000000L;
constexpr int kInsertionSortLimit = 26;  // ranges of 2 to 25 items are insertion-sorted

enum Fn {
  kCreate = 51, kDestroy = 52, kPushFront = 53, kReverse = 54, kBegin = 55, kEnd = 56,
  kEquals = 57, kNext = 58, kPrevious = 59, kIterDestroy = 60, kSet = 61, kGet = 62,
  kClone = 63, kConstBegin = 64, kConstEnd = 65, kCount = 66, kDup = 67, kConstSet = 68,
  kPushBack = 69, kEraseAt = 70, kEraseRange = 71, kFindInRange = 72, kInsert = 73,
  kSwapItems = 74, kSort = 75, kQuickSort = 76, kDistance = 77, kInsertionSort = 78,
};

long Loc(int fn, int site) { return kModule + fn * 1000L + site; }

long RcOf(int fn) { return (fn == kFindInRange || (fn >= kSwapItems && fn <= kInsertionSort)) ? 0 : -1; }

template <class... A>
void Push(int fn, int site, const char* fmt, const A&... a) {
  TSL_PushStatus(Loc(fn, site), RcOf(fn), 0, fmt, a...);
}

// What get hands out when there is no item: never NULL, so a careless caller reads zeros.
unsigned char g_zeroItem[4096];

void* ZeroItem() {
  std::memset(g_zeroItem, 0, sizeof g_zeroItem);
  return g_zeroItem;
}

int IterEquals(const TLISTITER* a, const TLISTITER* b) {
  if (!a || !b) {
    Push(kEquals, 100, "One or both iterators in comparison are null.");
    return 0;
  }
  return a->current == b->current;
}

void IterNext(TLISTITER* it) {
  if (!it) {
    Push(kNext, 100, "List iterator object is null.");
    return;
  }
  if (it->current) it->current = it->current->next;
}

void IterPrevious(TLISTITER* it) {
  if (!it) {
    Push(kPrevious, 100, "List iterator object is null.");
    return;
  }
  if (!it->current)
    it->current = it->rememberedLast;
  else if (it->current->prev)
    it->current = it->current->prev;
}

void IterDestroy(TLISTITER* it) {
  if (!it) {
    Push(kIterDestroy, 100, "List iterator object is null.");
    return;
  }
  delete it;
}

int IterSet(TLISTITER* it, void*) {
  if (!it) {
    Push(kSet, 100, "List iterator object is null.");
    return 0;
  }
  return 1;
}

int ConstIterSet(TLISTITER*, void*) {
  Push(kConstSet, 100, "Tried to update a constant list iterator.");
  return 0;
}

void* IterGet(TLISTITER* it) {
  if (!it) {
    Push(kGet, 100, "List iterator object is null.");
    return ZeroItem();
  }
  if (!it->current) {
    Push(kGet, 200, "Node which list iterator points to is null.");
    return ZeroItem();
  }
  return it->current->item;
}

TLISTITER* IterClone(const TLISTITER* it) {
  if (!it) {
    Push(kClone, 100, "List iterator object is null.");
    return nullptr;
  }
  auto* copy = new (std::nothrow) TLISTITER(*it);
  if (!copy) Push(kClone, 200, "Not enough memory to allocate %u bytes.", unsigned(sizeof(TLISTITER)));
  return copy;
}

TLISTITER* MakeIter(const TLIST* list, TLISTNODE* at, bool constant, int fn) {
  if (!list) {
    Push(fn, 100, "List object is null.");
    return nullptr;
  }
  auto* it = new (std::nothrow) TLISTITER{};
  if (!it) {
    Push(fn, 200, "Not enough memory to allocate %u bytes.", unsigned(sizeof(TLISTITER)));
    return nullptr;
  }
  it->equals = IterEquals;
  it->next = IterNext;
  it->previous = IterPrevious;
  it->destroy = IterDestroy;
  it->set = constant ? ConstIterSet : IterSet;
  it->get = IterGet;
  it->clone = IterClone;
  it->compare = list->compare;
  it->rememberedLast = list->last;
  it->current = at;
  return it;
}

// A node holding item (or its copy) that is not yet linked; nullptr after pushing why.
TLISTNODE* MakeNode(TLIST* list, void* item, int fn) {
  auto* node = new (std::nothrow) TLISTNODE{nullptr, nullptr, nullptr};
  if (!node) {
    Push(fn, 200, "Not enough memory to allocate %u bytes.", unsigned(sizeof(TLISTNODE)));
    return nullptr;
  }
  if (list->dup) {
    node->item = list->dup(item);
    if (!node->item) {
      delete node;
      Push(fn, 300, "Dup function returned null.");
      return nullptr;
    }
  } else {
    node->item = item;
  }
  return node;
}

// Links node before `before`, or at the back when before is nullptr.
void LinkBefore(TLIST* list, TLISTNODE* node, TLISTNODE* before) {
  node->next = before;
  node->prev = before ? before->prev : list->last;
  if (node->prev)
    node->prev->next = node;
  else
    list->first = node;
  if (before)
    before->prev = node;
  else
    list->last = node;
  ++list->count;
}

void FreeNode(const TLIST* list, TLISTNODE* node) {
  if (list->dup) std::free(node->item);
  delete node;
}

// Steps back as an iterator does: from the end position to the list's last node, and
// never off the first node.
TLISTNODE* StepBack(const TLIST* list, TLISTNODE* node) {
  if (!node) return list->last;
  return node->prev ? node->prev : node;
}

long Distance(TLISTNODE* first, TLISTNODE* last) {
  long n = 0;
  for (TLISTNODE* p = first; p != last && p; p = p->next) ++n;
  return n;
}

// Replaces the nodes of [first, last) by new nodes that hold the items in order. Equal
// items come out in the reverse of their earlier order.
int InsertionSort(TLIST* list, TLISTNODE* first, TLISTNODE* last) {
  if (first == last) return 1;
  TLIST* sorted = TLIST_create(list->dup, list->compare);
  if (!sorted) {
    Push(kInsertionSort, 100, "Could not create temporary list for insertion sort.");
    return 0;
  }
  for (TLISTNODE* x = first; x != last && x; x = x->next) {
    TLISTNODE* y = sorted->first;
    while (y && list->compare(x->item, y->item) > 0) y = y->next;
    TLISTNODE* node = MakeNode(sorted, x->item, kInsertionSort);
    if (!node) {
      if (y)
        Push(kInsertionSort, 500, "Could not insert item into sorted list during insertion sort.");
      else
        Push(kInsertionSort, 600,
             "Could not insert item at end of sorted list during insertion sort.");
      TLIST_destroy(sorted);
      return 0;
    }
    LinkBefore(sorted, node, y);
  }
  // Swap the chains: the sorted nodes go into the list, the old ones into the temporary
  // list, which releases them (and, for an owning list, the old copies of the items).
  TLISTNODE* before = first->prev;
  TLISTNODE* oldLast = last ? last->prev : list->last;
  TLISTNODE* newFirst = sorted->first;
  TLISTNODE* newLast = sorted->last;
  newFirst->prev = before;
  if (before)
    before->next = newFirst;
  else
    list->first = newFirst;
  newLast->next = last;
  if (last)
    last->prev = newLast;
  else
    list->last = newLast;
  first->prev = nullptr;
  oldLast->next = nullptr;
  sorted->first = first;
  sorted->last = oldLast;
  TLIST_destroy(sorted);
  return 1;
}

int SortRange(TLIST* list, TLISTNODE* first, TLISTNODE* last, long n, std::minstd_rand& rng);

int QuickSort(TLIST* list, TLISTNODE* first, TLISTNODE* last, std::minstd_rand& rng) {
  if (first == last) return 1;
  TLISTNODE* L = first;
  TLISTNODE* R = StepBack(list, last);
  if (L == R) return 1;
  const long n = Distance(first, last);
  if (n == 0) {
    Push(kQuickSort, 200, "Distance between iterators in qsort is 0.");
    return 0;
  }
  TLISTNODE* p = L;
  for (long k = static_cast<long>(rng() % static_cast<unsigned long>(n)); k > 0 && p->next; --k)
    p = p->next;
  std::swap(L->item, p->item);
  void* const pivot = L->item;

  for (;;) {
    while (L != R && list->compare(R->item, pivot) >= 0) R = StepBack(list, R);
    if (L == R) break;
    while (L != R && list->compare(L->item, pivot) < 0) L = L->next;
    if (L == R) break;
    std::swap(L->item, R->item);
    R = StepBack(list, R);
    if (L == R) break;
  }
  // Both now stand just behind the meeting point: the left half ends with it.
  L = L->next;
  R = L;
  const long nLeft = Distance(first, R);
  if (!SortRange(list, first, R, nLeft, rng)) {
    Push(kQuickSort, 700, "Could not sort left half of list.");
    return 0;
  }
  if (!SortRange(list, L, last, n - nLeft, rng)) {
    Push(kQuickSort, 750, "Could not sort right half of list.");
    return 0;
  }
  return 1;
}

int SortRange(TLIST* list, TLISTNODE* first, TLISTNODE* last, long n, std::minstd_rand& rng) {
  if (n <= 1) return 1;
  if (n < kInsertionSortLimit) return InsertionSort(list, first, last);
  return QuickSort(list, first, last, rng);
}

}  // namespace

TLIST* TLIST_create(TLIST_DUPFN dup, TLIST_COMPAREFN compare) {
  auto* list = new (std::nothrow) TLIST{};
  if (!list) {
    Push(kCreate, 100, "Not enough memory to allocate %u bytes.", unsigned(sizeof(TLIST)));
    return nullptr;
  }
  list->dup = dup;
  list->compare = compare;
  return list;
}

void TLIST_destroy(TLIST* list) {
  if (!list) {
    Push(kDestroy, 100, "List object is null.");
    return;
  }
  for (TLISTNODE* p = list->first; p;) {
    TLISTNODE* next = p->next;
    FreeNode(list, p);
    p = next;
  }
  delete list;
}

long TLIST_count(const TLIST* list) {
  if (!list) {
    Push(kCount, 50, "List object is null.");
    return 0;
  }
  return list->count;
}

int TLIST_pushFront(TLIST* list, void* item) {
  if (!list || !item) {
    Push(kPushFront, 50, "Invalid function arguments.  %p %p", list, item);
    return 0;
  }
  TLISTNODE* node = MakeNode(list, item, kPushFront);
  if (!node) return 0;
  LinkBefore(list, node, list->first);
  return 1;
}

int TLIST_pushBack(TLIST* list, void* item) {
  if (!list || !item) {
    Push(kPushBack, 50, "Invalid function arguments.  %p %p", list, item);
    return 0;
  }
  TLISTNODE* node = MakeNode(list, item, kPushBack);
  if (!node) return 0;
  LinkBefore(list, node, nullptr);
  return 1;
}

int TLIST_insert(TLIST* list, const TLISTITER* where, void* item) {
  if (!list || !where || !item) {
    Push(kInsert, 50, "Invalid function arguments.  %p %p %p", list, where, item);
    return 0;
  }
  if (where->current && (!list->first || !list->last)) {
    Push(kInsert, 250, "List is in an inconsistent state.  Cannot insert item.");
    return 0;
  }
  TLISTNODE* node = MakeNode(list, item, kInsert);
  if (!node) return 0;
  LinkBefore(list, node, where->current);
  return 1;
}

void TLIST_reverse(TLIST* list) {
  if (!list) {
    Push(kReverse, 100, "List object is null.");
    return;
  }
  for (TLISTNODE* p = list->first; p; p = p->prev) std::swap(p->next, p->prev);
  std::swap(list->first, list->last);
}

TLIST* TLIST_dup(const TLIST* list) {
  if (!list) {
    Push(kDup, 50, "List object is null.");
    return nullptr;
  }
  if (!list->dup) {
    Push(kDup, 100, "Absence of dup function means list object cannot be duplicated.");
    return nullptr;
  }
  TLIST* copy = TLIST_create(list->dup, nullptr);
  if (!copy) {
    Push(kDup, 200, "Could not create new list object.");
    return nullptr;
  }
  for (TLISTNODE* p = list->first; p; p = p->next) {
    if (!TLIST_pushBack(copy, p->item)) {
      Push(kDup, 300, "Could not add item (%p) to dup list object.", p->item);
      TLIST_destroy(copy);
      return nullptr;
    }
  }
  return copy;
}

int TLIST_eraseAt(TLIST* list, TLISTITER* it) {
  if (!list || !it || !it->current) {
    Push(kEraseAt, 50, "Invalid method arguments. %p %p", list, it);
    return 0;
  }
  TLISTNODE* node = it->current;
  if (node->prev)
    node->prev->next = node->next;
  else
    list->first = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    list->last = node->prev;
  FreeNode(list, node);
  it->current = nullptr;
  it->rememberedLast = nullptr;
  --list->count;
  return 1;
}

int TLIST_eraseRange(TLIST* list, const TLISTITER* first, const TLISTITER* last) {
  if (!list || !first || !last) {
    Push(kEraseRange, 50, "Invalid method arguments. %p %p %p", list, first, last);
    return 0;
  }
  TLISTITER* cur = first->clone(first);
  if (!cur) {
    Push(kEraseRange, 100, "Could not duplicate first iterator in single erase.");
    return 0;
  }
  TLISTITER* end = last->clone(last);
  if (!end) {
    Push(kEraseRange, 200, "Could not duplicate second iterator in single erase.");
    cur->destroy(cur);
    return 0;
  }
  int rc = 1;
  while (!cur->equals(cur, end)) {
    TLISTITER* victim = cur->clone(cur);
    if (!victim) {
      Push(kEraseRange, 300, "Could not duplicate current iterator in single erase.");
      rc = 0;
      break;
    }
    cur->next(cur);
    const int erased = TLIST_eraseAt(list, victim);
    victim->destroy(victim);
    if (!erased) {
      Push(kEraseRange, 500, "Could not erase single item in list during multiple item erase.");
      rc = 0;
      break;
    }
  }
  cur->destroy(cur);
  end->destroy(end);
  return rc;
}

int TLIST_sort(TLIST* list) {
  if (!list || !list->compare) {
    Push(kSort, 50, "Invalid method arguments. %p", list);
    return 0;
  }
  // A generator of our own: sorting must not reseed the process-wide sequence.
  std::minstd_rand rng(static_cast<unsigned>(std::time(nullptr)));
  return QuickSort(list, list->first, nullptr, rng);
}

TLISTITER* TLIST_findInRange(TLIST* list, const TLISTITER* first, const TLISTITER* last,
                             const void* key) {
  if (!list || !first || !last || !key) {
    Push(kFindInRange, 50, "Invalid method arguments. %p %p %p", list, first, last);
    return nullptr;
  }
  if (!list->compare) {
    Push(kFindInRange, 75, "Invalid method subarguments. %p", list);
    return nullptr;
  }
  TLISTITER* it = first->clone(first);
  if (!it) {
    Push(kFindInRange, 100, "Could not duplicate first or last iterator on find.");
    return nullptr;
  }
  for (; it->current && it->current != last->current; it->next(it)) {
    if (list->compare(it->current->item, key) == 0) return it;
  }
  it->destroy(it);
  it = last->clone(last);
  if (!it) Push(kFindInRange, 100, "Could not duplicate first or last iterator on find.");
  return it;
}

long TLIST_distance(const TLISTITER* first, const TLISTITER* last) {
  if (!first || !last) {
    Push(kDistance, 50, "Invalid method arguments. %p %p", first, last);
    return 0;
  }
  return Distance(first->current, last->current);
}

int TLIST_swapItems(TLIST* list, TLISTITER* a, TLISTITER* b) {
  if (!list || !a || !b) {
    Push(kSwapItems, 50, "Invalid method arguments. %p %p %p", list, a, b);
    return 0;
  }
  if (!a->current || !b->current) {
    Push(kSwapItems, 75, "Invalid method subarguments. %p %p", a, b);
    return 0;
  }
  std::swap(a->current->item, b->current->item);
  return 1;
}

TLISTITER* TLIST_begin(TLIST* list) {
  return MakeIter(list, list ? list->first : nullptr, false, kBegin);
}

TLISTITER* TLIST_end(TLIST* list) { return MakeIter(list, nullptr, false, kEnd); }

TLISTITER* TLIST_constBegin(const TLIST* list) {
  return MakeIter(list, list ? list->first : nullptr, true, kConstBegin);
}

TLISTITER* TLIST_constEnd(const TLIST* list) { return MakeIter(list, nullptr, true, kConstEnd); }

void TLIST_print(const TLIST* list, TLIST_PRINTFN print) {
  if (!list) {
    std::printf("Invalid function argument. %p\n", static_cast<const void*>(list));
    return;
  }
  if (print)
    for (TLISTNODE* p = list->first; p; p = p->next) print(p->item);
  std::printf("\n%ld items\n", static_cast<long>(list->count));
}
