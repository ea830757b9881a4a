#include "tsl/llist.h"

#include <cstring>
#include <memory>
#include <new>

#include "tsl/strings.h"

struct TSL_LLNODE {
  TSL_LLNODE* next = nullptr;
  TSL_LLNODE* prev = nullptr;
  const TSL_LLIST* owner = nullptr;
  bool linked = false;
  std::unique_ptr<unsigned char[]> data;
};

// The head is a node of its own, so the list is circular: head.next is the first node,
// head.prev the last, and both are the head when the list is empty.
struct TSL_LLIST {
  TSL_LLNODE head;
  TSL_LLNODE* free = nullptr;  // released nodes, chained through next
  long entrySize = 0;
  long keyOffset = 0;
  long keyType = 0;
  long keyLength = 0;
  long count = 0;
};

namespace {

// Bytes a key of the type occupies.
long KeyWidth(long type, long length) {
  switch (type) {
    case 3: case 5: case 10: return length > 4 ? length : 4;
    case 6: return length > 8 ? length : 8;
    default: return length;
  }
}

bool KeyFits(const TSL_LLIST& l, long offset, long type, long length) {
  long width = KeyWidth(type, length);
  return offset >= 0 && width >= 0 && offset <= l.entrySize && width <= l.entrySize - offset;
}

bool InList(const TSL_LLIST* list, const TSL_LLNODE* node) {
  return list != nullptr && node != nullptr && node != &list->head && node->owner == list &&
         node->linked;
}

int CompareKeys(const TSL_LLIST& l, const TSL_LLNODE* a, const unsigned char* key) {
  return TSL_Compare(a->data.get() + l.keyOffset, key, l.keyType, l.keyLength);
}

void LinkAfter(TSL_LLNODE* at, TSL_LLNODE* n) {
  n->prev = at;
  n->next = at->next;
  at->next->prev = n;
  at->next = n;
  n->linked = true;
}

// The cursor's node, moved back past deleted nodes; the head stands for "before the first".
TSL_LLNODE* Settle(TSL_LLIST* list, TSL_LLNODE* cursor) {
  if (cursor == nullptr || (cursor != &list->head && cursor->owner != list)) return nullptr;
  // Each deleted node's prev was linked when it was deleted, so this ends.
  while (cursor != &list->head && !cursor->linked) cursor = cursor->prev;
  return cursor;
}

}  // namespace

TSL_LLIST* TSL_CreateLList(long entrySize, long keyOffset, long keyType, long keyLength) {
  auto* list = new (std::nothrow) TSL_LLIST;
  if (list == nullptr) return nullptr;
  list->entrySize = entrySize;
  list->keyOffset = keyOffset;
  list->keyType = keyType;
  list->keyLength = keyLength;
  if (entrySize <= 0 || !KeyFits(*list, keyOffset, keyType, keyLength)) {
    delete list;
    return nullptr;
  }
  list->head.next = list->head.prev = &list->head;
  list->head.owner = list;
  return list;
}

void TSL_FreeLList(TSL_LLIST* list) {
  if (list == nullptr) return;
  for (TSL_LLNODE* n = list->head.next; n != &list->head;) {
    TSL_LLNODE* next = n->next;
    delete n;
    n = next;
  }
  for (TSL_LLNODE* n = list->free; n != nullptr;) {
    TSL_LLNODE* next = n->next;
    delete n;
    n = next;
  }
  delete list;
}

TSL_LLNODE* TSL_AddLLEntry(TSL_LLIST* list, const void* record, long fromEnd) {
  if (list == nullptr || record == nullptr) return nullptr;
  TSL_LLNODE* node = list->free;
  if (node != nullptr) {
    list->free = node->next;
  } else {
    node = new (std::nothrow) TSL_LLNODE;
    if (node == nullptr) return nullptr;
    node->data.reset(new (std::nothrow) unsigned char[static_cast<size_t>(list->entrySize)]);
    if (!node->data) {
      delete node;
      return nullptr;
    }
    node->owner = list;
  }
  std::memcpy(node->data.get(), record, static_cast<size_t>(list->entrySize));
  const unsigned char* key = node->data.get() + list->keyOffset;

  TSL_LLNODE* head = &list->head;
  TSL_LLNODE* at;
  if (fromEnd == 1) {
    at = head->prev;
    while (at != head && CompareKeys(*list, at, key) > 0) at = at->prev;
  } else {
    at = head->next;
    while (at != head && CompareKeys(*list, at, key) <= 0) at = at->next;
    at = at->prev;
  }
  LinkAfter(at, node);
  ++list->count;
  return node;
}

long TSL_DeleteLLEntry(TSL_LLIST* list, TSL_LLNODE* node) {
  if (!InList(list, node)) return -1;
  node->prev->next = node->next;
  node->next->prev = node->prev;
  node->linked = false;  // prev is kept, so a cursor here can step back
  node->next = list->free;
  list->free = node;
  --list->count;
  return 0;
}

long TSL_UpdateLLEntry(TSL_LLIST* list, TSL_LLNODE* node, const void* record) {
  if (!InList(list, node) || record == nullptr) return 0;
  std::memcpy(node->data.get(), record, static_cast<size_t>(list->entrySize));
  return 1;
}

TSL_LLNODE* TSL_GetLLEntryEx(long mode, TSL_LLIST* list, void* out, intptr_t keyOffsetOrNode,
                             const void* key, long keyType, long keyLength,
                             TSL_LLNODE** cursor) {
  if (list == nullptr) return nullptr;
  TSL_LLNODE* local = nullptr;
  if (cursor == nullptr) cursor = &local;
  TSL_LLNODE* head = &list->head;
  TSL_LLNODE* at = Settle(list, *cursor);
  TSL_LLNODE* found = nullptr;

  switch (mode) {
    case TSL_LL_RESET:
      *cursor = nullptr;
      return nullptr;
    case TSL_LL_FIRST:
      found = head->next;
      break;
    case TSL_LL_LAST:
      found = head->prev;
      break;
    case TSL_LL_NEXT:
      found = at == nullptr ? head->next : at->next;
      break;
    case TSL_LL_PREV:
      // From "before the first" there is nothing earlier.
      found = at == nullptr ? head->prev : (at == head ? head : at->prev);
      break;
    case TSL_LL_CURRENT:
      found = at;
      break;
    case TSL_LL_FIND: {
      const long offset = static_cast<long>(keyOffsetOrNode);
      if (key == nullptr || !KeyFits(*list, offset, keyType, keyLength)) break;
      for (TSL_LLNODE* n = head->next; n != head; n = n->next) {
        if (TSL_Compare(n->data.get() + offset, key, keyType, keyLength) == 0) {
          found = n;
          break;
        }
      }
      break;
    }
    case TSL_LL_NODE: {
      auto* wanted = reinterpret_cast<TSL_LLNODE*>(keyOffsetOrNode);
      // Only an address of a node in this list is followed.
      for (TSL_LLNODE* n = head->next; n != head; n = n->next)
        if (n == wanted) found = n;
      break;
    }
    default:
      break;
  }

  if (found == nullptr || found == head) {
    // The settled position is kept, so that a later next or previous starts from it.
    if (at != nullptr) *cursor = at;
    return nullptr;
  }
  if (out != nullptr) std::memcpy(out, found->data.get(), static_cast<size_t>(list->entrySize));
  *cursor = found;
  return found;
}

long TSL_GetLLEntryCount(const TSL_LLIST* list) { return list != nullptr ? list->count : 0; }
