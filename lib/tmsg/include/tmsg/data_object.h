#pragma once
// Data objects: the client side of a collection that an agent runs. A program opens one by
// object path through its session; the layer attaches the collection on the agent, takes
// the dictionary and results that arrive, keeps a short history of result instances, and
// hands each opener a filtered and sorted view of them.
//
// Every call checks its handle first: NULL and -99..-1 are no handle. All calls run on the
// thread that owns the session.
#include <cstdint>
#include <vector>

#include "tmsg/session.h"
#include "tsl/result.h"

struct TDATA_OBJECT;  // one attached collection (or derived object), shared by its openers
struct TDATA_HANDLE;  // one opener's view of an object
using HTDATA = TDATA_HANDLE*;

// Notification events.
inline constexpr long TDATA_EVENT_DICTIONARY = 1;  // the columns are known
inline constexpr long TDATA_EVENT_DATA = 2;        // a new instance is in the views
inline constexpr long TDATA_EVENT_VIEW = 3;        // the user changed the filter or the sort
inline constexpr long TDATA_EVENT_STATUS = 4;      // a status arrived (on the status stack)
inline constexpr long TDATA_EVENT_RELEASED = 5;    // the agent released the collection

// Notify targets, by notify mode:
//   0: a TDATA_CALLBACK, called with (handle, event);
//   1: a TDATA_WINDOW, called synchronously with the target's context (the window it stands
//      for), the session's notify message number (see TDATA_SetNotifyMessage), the handle
//      and the event, as a window would receive them;
//   any other mode: a TDATA_CALLBACK_MODE, called with (handle, event, mode).
using TDATA_CALLBACK = void (*)(HTDATA handle, long event);
using TDATA_WINDOW = void (*)(void* context, long message, HTDATA handle, long event);
using TDATA_CALLBACK_MODE = void (*)(HTDATA handle, long event, long mode);
inline constexpr long TDATA_NOTIFY_CALLBACK = 0;
inline constexpr long TDATA_NOTIFY_WINDOW = 1;

struct TDATA_TARGET {
  TDATA_CALLBACK callback = nullptr;
  TDATA_WINDOW window = nullptr;
  void* context = nullptr;  // handed back to the window target
  TDATA_CALLBACK_MODE callbackMode = nullptr;
};

inline constexpr long TDATA_MAX_SOURCES = 8;
inline constexpr long TDATA_MAX_BLOCKS = 8;
inline constexpr long TDATA_FILTER_MAX = 1023;

// Opening and closing. kind 2: the object name starts after the second point; kinds 0 and 1
// after the fourth. parms is a parameter list text (REFRESH, NAMETAG, INSTANCES, DATAMODE,
// MAXLOGROWS; every value also fills the definition's placeholders) and may be NULL.
HTDATA TDATA_Open(HTSESS s, const char* path, long kind, const char* parms, TDATA_TARGET target,
                  long mode);
// The handles still open on the object, 0 when this was the last.
long TDATA_Close(HTDATA h);
int TDATA_CloseAll(HTSESS s);

// Commands to the agent.
int TDATA_SetInterval(HTDATA h, long seconds);
int TDATA_SetSynchInterval(HTSESS s, const char* agentName, long seconds);
long TDATA_GetSynchInterval(HTSESS s);
int TDATA_Suspend(HTSESS s, HTDATA h);
int TDATA_Resume(HTSESS s, HTDATA h);
int TDATA_Now(HTSESS s, HTDATA h);
int TDATA_SendAttach(TDATA_OBJECT* object, const char* options);
int TDATA_SendAlter(TDATA_OBJECT* object, const char* options);
int TDATA_SendDetach(TDATA_OBJECT* object);
// 0, -1, or -2 when the agent's answer did not come in time.
int TDATA_AttachToAgent(HTSESS s, TDATA_OBJECT* object);
int TDATA_DetachFromAgent(HTSESS s, TDATA_OBJECT* object);
int TDATA_RemoveAgent(HTSESS s, const char* agentName);
int TDATA_IsAgentAttached(HTSESS s, const char* agentName);
int TDATA_SetNotifyMessage(HTSESS s, long message);
int TDATA_NotifyUser(HTDATA h, long event);
int TDATA_GetAgentAddress(HTDATA h, int32_t out[3]);
int TDATA_SetReleased(HTDATA h);
TDATA_OBJECT* TDATA_GetObject(HTDATA h);  // NULL for a bad handle

// Receiving. 1 when a data object took the message (the caller must not use it further),
// 0 when it is not a data-object message, -1 for a bad session or message.
int TDATA_ProcessMessage(HTSESS s, TIPC_MSG* msg);
int TDATA_IsAgentInSynch(HTSESS s, const int32_t address[2]);
long TDATA_GetAgentSynchId(HTSESS s, const int32_t address[2]);
long TDATA_GetSynchTime(HTDATA h);

// Post filters and sorting. Sort keys: {count, then per key column index and direction
// (1 descending)}, count * 8 + 4 bytes.
int TDATA_SetPostFilter(HTDATA h, const char* text, int notify);
int TDATA_SetSortKeys(HTDATA h, const int32_t* keys, int notify);
long TDATA_GetSortKeys(HTDATA h, int32_t* buffer, long size);
int TDATA_ApplyFilters(HTDATA h, long view);
int TDATA_SortInstance(HTDATA h, long view);
// The filter-expression parser over one instance of the handle's object. SelectFilterRows:
// the count of rows that pass text, with their row numbers ascending in rows (room for the
// instance's rows and 16 more, the rest zero); EvaluateFilter: the result element of every
// row (only the first when allRows is 0). -1 when the instance has no rows or the text does
// not parse (the reason is pushed, location 8075020).
long SelectFilterRows(HTDATA h, long instance, const char* text, std::vector<int32_t>& rows);
long EvaluateFilter(HTDATA h, long instance, const char* text, std::vector<int32_t>& values, int allRows);

// Instances and views.
long TDATA_GetInstanceCount(HTDATA h);
long TDATA_GetInstanceCapacity(HTDATA h);
long TDATA_ReserveInstances(HTDATA h, long count, int sync);
long TDATA_SyncViewInstances(HTDATA h);
int TDATA_GetInstanceID(HTDATA h, long view, int32_t out[2]);
long TDATA_GetRowCount(HTDATA h, long view);
// The object's dictionary, or the value -1 when it has none.
const TDICT* TDATA_GetDictionary(HTDATA h);
// The bytes of that dictionary; 0 when there is none or the handle is bad.
long TDATA_GetDictionaryLength(HTDATA h);
long TDATA_GetColumnType(HTDATA h, const char* name);
long TDATA_GetColumnSize(HTDATA h, const char* name);
long TDATA_GetColumnIndex(HTDATA h, const char* name);

// Rows as arrays of columnCount cell pointers (pointer-sized each), laid one after the other
// in buffer: a row takes columnCount * sizeof(const unsigned char*) bytes. mode 0 from start,
// 1 the last start rows, 2 from start after the read cursor. Bytes copied or needed; 0 when
// there is nothing to copy; -1 for a bad mode or a buffer that holds no row; -3 for a bad
// index or an empty view.
long TDATA_GetRows(HTDATA h, long view, long mode, long start, const unsigned char** buffer, long size,
                   long count);
long TDATA_GetRowSpan(HTDATA h, long view, long mode, long start, const unsigned char** buffer,
                      long size, long count);
const unsigned char* TDATA_GetCellPointer(const TDATA_OBJECT* object, long instance, long column, long row);
long TDATA_GetRowKey(HTDATA h, long view, long position, char* buffer, long size);
long TDATA_GetQuotedField(long field, const char* text, char* buffer, long size, int trim);
// A cell by column name and row key, converted to type (3 LONG, 10 TIME_T, 6 DOUBLE,
// 11 STRING): bytes written; -3 no such row or column or a bad index; -6 a text that is not
// a number; -1 otherwise.
long TDATA_GetValue(HTDATA h, long view, const char* column, const char* key, void* buffer, long type,
                    long size);
long TDATA_GetRawValue(HTDATA h, long view, const char* column, const char* key, void* buffer, long type,
                       long size);
