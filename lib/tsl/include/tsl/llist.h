#pragma once
// A sorted doubly linked list of fixed-size records with a free list and a cursor that
// survives deletes.
#include <cstdint>

struct TSL_LLIST;
struct TSL_LLNODE;

// Keys are compared with TSL_Compare by keyType (a column type code) over keyLength bytes.
// NULL when memory runs out or the key does not lie inside the record.
TSL_LLIST* TSL_CreateLList(long entrySize, long keyOffset, long keyType, long keyLength);
void TSL_FreeLList(TSL_LLIST* list);

// Inserts a copy of entrySize bytes of record in key order, equal keys in the order added.
// fromEnd 1 searches from the end (fast for records that arrive in key order). The new
// node, or NULL when memory runs out (the list is then unchanged).
TSL_LLNODE* TSL_AddLLEntry(TSL_LLIST* list, const void* record, long fromEnd);
// Unlinks node and keeps it for reuse; 0, or -1 when node is not in the list.
long TSL_DeleteLLEntry(TSL_LLIST* list, TSL_LLNODE* node);
// Copies record over the data of node (its place is not changed): 1, or 0 when node is
// not in the list.
long TSL_UpdateLLEntry(TSL_LLIST* list, TSL_LLNODE* node, const void* record);

enum : long {
  TSL_LL_RESET = 0,   // clears the cursor
  TSL_LL_FIRST = 1,
  TSL_LL_LAST = 2,
  TSL_LL_NEXT = 3,    // after the cursor (the first without one)
  TSL_LL_PREV = 4,    // before the cursor (the last without one)
  TSL_LL_CURRENT = 5,
  TSL_LL_FIND = 6,    // first node whose key at keyOffsetOrNode equals key
  TSL_LL_NODE = 7,    // the node whose address is keyOffsetOrNode
};

// Finds a node by mode; copies its record to out (when not NULL) and moves *cursor to it.
// NULL when there is none; the cursor then stays. cursor may be NULL. A cursor whose node
// was deleted moves back to the nearest earlier node still in the list before it is used.
TSL_LLNODE* TSL_GetLLEntryEx(long mode, TSL_LLIST* list, void* out, intptr_t keyOffsetOrNode,
                             const void* key, long keyType, long keyLength,
                             TSL_LLNODE** cursor);
long TSL_GetLLEntryCount(const TSL_LLIST* list);
