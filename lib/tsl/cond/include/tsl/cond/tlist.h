#pragma once
// Doubly linked lists of untyped items, with iterators that carry their own operations.
//
// A list made with a dup callback owns copies of its items and releases them with free(),
// so a dup callback must return memory from malloc(). Without one the list only stores the
// caller's pointers.

struct TLIST;
struct TLISTNODE;
struct TLISTITER;

using TLIST_DUPFN = void* (*)(const void* item);
using TLIST_COMPAREFN = int (*)(const void* a, const void* b);
using TLIST_PRINTFN = void (*)(const void* item);

// Callers always go through the slots: a constant iterator differs only in its set.
struct TLISTITER {
  int (*equals)(const TLISTITER* a, const TLISTITER* b);
  void (*next)(TLISTITER* it);
  void (*previous)(TLISTITER* it);
  void (*destroy)(TLISTITER* it);
  int (*set)(TLISTITER* it, void* item);
  void* (*get)(TLISTITER* it);
  TLISTITER* (*clone)(const TLISTITER* it);

  TLIST_COMPAREFN compare;    // the list's compare callback when the iterator was made
  TLISTNODE* rememberedLast;  // the list's last node when the iterator was made
  TLISTNODE* current;         // nullptr: the end position, behind the last item
};

TLIST* TLIST_create(TLIST_DUPFN dup, TLIST_COMPAREFN compare);
void TLIST_destroy(TLIST* list);
long TLIST_count(const TLIST* list);

int TLIST_pushFront(TLIST* list, void* item);
int TLIST_pushBack(TLIST* list, void* item);
// Inserts before the iterator's node, or at the back when it is at the end position.
int TLIST_insert(TLIST* list, const TLISTITER* where, void* item);

void TLIST_reverse(TLIST* list);
TLIST* TLIST_dup(const TLIST* list);

int TLIST_eraseAt(TLIST* list, TLISTITER* it);
int TLIST_eraseRange(TLIST* list, const TLISTITER* first, const TLISTITER* last);
int TLIST_sort(TLIST* list);

// A new iterator on the first item of [first, last) equal to key, or one equal to last.
TLISTITER* TLIST_findInRange(TLIST* list, const TLISTITER* first, const TLISTITER* last,
                             const void* key);
long TLIST_distance(const TLISTITER* first, const TLISTITER* last);
int TLIST_swapItems(TLIST* list, TLISTITER* a, TLISTITER* b);

TLISTITER* TLIST_begin(TLIST* list);
TLISTITER* TLIST_end(TLIST* list);
TLISTITER* TLIST_constBegin(const TLIST* list);
TLISTITER* TLIST_constEnd(const TLIST* list);

void TLIST_print(const TLIST* list, TLIST_PRINTFN print);
