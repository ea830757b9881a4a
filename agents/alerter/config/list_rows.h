#pragma once
// Dictionaries and one-block results of the alerter's lists (LIST and the ACTIVE and ACTIONS
// objects): columns back to back without padding, LONG columns in format 5, the others 0.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tsl/result.h"
#include "tsl/status.h"
#include "tsl/times.h"

namespace talerter {

struct ListColumn {
  const char* name;
  const char* label;  // NULL: the name
  long type;          // TSL_TYPE_LONG, TSL_TYPE_TIME_T or TSL_TYPE_STRING
  long size;
  long width;
};

// A dictionary of n columns (a plain allocation): 0, or -1 with a status entry at location.
inline int MakeListDict(const ListColumn* cols, size_t n, TDICT** dict, unsigned* size, int32_t* rowSize,
                        long location) {
  TDICT* d = nullptr;
  unsigned bytes = 0;
  if (TSL_CreateDict(&d, &bytes, static_cast<long>(n), 0, 0) != 0) {
    TSL_PushStatus(location, -1, 0, "Cannot allocate memory for list dictionary");
    return -1;
  }
  tsl::Store32(d, 12, 1);
  long offset = 0;
  for (size_t i = 0; i < n; ++i) {
    const ListColumn& c = cols[i];
    TSL_SetDictCol(tsl::DictColumn(d, static_cast<long>(i)), c.type, c.type == TSL_TYPE_LONG ? 5 : 0, 0, c.size,
                   c.width, 0, 0, offset, c.name, c.label != nullptr ? c.label : c.name, 0);
    offset += c.size;
  }
  *dict = d;
  if (size != nullptr) *size = bytes;
  if (rowSize != nullptr) *rowSize = static_cast<int32_t>(offset);
  return 0;
}

// A zeroed result of rows rows of rowSize bytes in one block (32 + rows * rowSize bytes, a
// plain allocation), stamped with listTime; NULL with a status entry at location.
inline unsigned char* MakeListResult(int32_t listTime, long rows, long rowSize, unsigned* length, long location) {
  const size_t bytes = 32 + static_cast<size_t>(rows) * static_cast<size_t>(rowSize);
  auto* r = static_cast<unsigned char*>(std::calloc(1, bytes));
  if (r == nullptr) {
    TSL_PushStatus(location, -1, 0, "Cannot allocate memory for list result set");
    return nullptr;
  }
  tsl::Store32(r, 0, 1);
  tsl::Store32(r, 4, listTime);
  TSL_TIME now{};
  TSL_Time(&now);
  tsl::SetBlockHeader(reinterpret_cast<TDATABLOCK*>(r + tsl::kResultHeaderSize), 0, rows, rowSize, now.seconds,
                      now.milliseconds);
  if (length != nullptr) *length = static_cast<unsigned>(bytes);
  return r;
}

inline unsigned char* ListRow(unsigned char* result, long index, long rowSize) {
  return result + tsl::kResultHeaderSize + tsl::kBlockHeaderSize + static_cast<size_t>(index) * static_cast<size_t>(rowSize);
}

// A text into a column of width bytes, cut to width - 1 characters (the rest stays zero).
inline void PutText(unsigned char* row, size_t offset, size_t width, const char* text) {
  if (text != nullptr) std::memcpy(row + offset, text, strnlen(text, width - 1));
}
// As above with the whole width usable (no end mark when it is full).
inline void PutTextFull(unsigned char* row, size_t offset, size_t width, const char* text) {
  if (text != nullptr) std::memcpy(row + offset, text, strnlen(text, width));
}

}  // namespace talerter
