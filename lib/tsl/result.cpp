#include "tsl/result.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <strings.h>

#include "tsl/status.h"

namespace tsl {

void SetBlockHeader(TDATABLOCK* b, long id, long rowCount, long rowLength, long seconds, long milliseconds) {
  Store32(b, 0, static_cast<int32_t>(id));
  Store32(b, 4, static_cast<int32_t>(rowCount));
  Store32(b, 8, static_cast<int32_t>(rowLength));
  Store32(b, 12, static_cast<int32_t>(seconds));
  Store32(b, 16, static_cast<int32_t>(milliseconds));
}

namespace {

std::string Field(const void* rec, size_t offset, size_t width) {
  const char* p = static_cast<const char*>(rec) + offset;
  return std::string(p, strnlen(p, width));
}

void PutField(void* rec, size_t offset, size_t width, const char* text) {
  char* p = static_cast<char*>(rec) + offset;
  size_t n = strnlen(text, width - 1);
  std::memset(p, 0, width);
  std::memcpy(p, text, n);
}

unsigned char* Bytes(void* p) { return static_cast<unsigned char*>(p); }
const unsigned char* Bytes(const void* p) { return static_cast<const unsigned char*>(p); }

uint64_t RawData(const TDATABLOCK* b) {
  int32_t rows = BlockRowCount(b), len = BlockRowLength(b);
  if (rows < 0 || len < 0) return 0;
  return static_cast<uint64_t>(rows) * static_cast<uint64_t>(len);
}

uint64_t BlockBytes(const TDATABLOCK* b) { return kBlockHeaderSize + RawData(b); }

const TDATABLOCK* FirstBlock(const TRESULT* r) {
  return reinterpret_cast<const TDATABLOCK*>(Bytes(r) + kResultHeaderSize);
}

const TDATABLOCK* NextBlock(const TDATABLOCK* b) {
  return reinterpret_cast<const TDATABLOCK*>(Bytes(b) + BlockBytes(b));
}

uint64_t RawSize(const TRESULT* r) {
  uint64_t total = 0;
  const TDATABLOCK* b = FirstBlock(r);
  for (int32_t i = 0; i < ResultBlockCount(r); ++i) {
    total += BlockBytes(b);
    b = NextBlock(b);
  }
  return total;
}

uint64_t ResultBytes(const TRESULT* r) {
  return ResultBlockCount(r) <= 0 ? kEmptyResultSize : RawSize(r) + kResultHeaderSize;
}

}  // namespace

std::string ColName(const TDICTCOL* c) { return Field(c, kColNameOffset, kColNameSize); }
std::string ColLabel(const TDICTCOL* c) { return Field(c, kColLabelOffset, kColLabelSize); }

}  // namespace tsl

using namespace tsl;

TRESULT* TRESULT_create(long timeStamp) {
  if (timeStamp == -1) {
    TSL_PushStatus(32001050, -1, 0, "Invalid method arguments. %ld", timeStamp);
    return nullptr;
  }
  void* p = std::calloc(1, kEmptyResultSize);
  if (p == nullptr) {
    TSL_PushStatus(32001100, -1, 0, "Could not allocate %u bytes for a result object.",
                   static_cast<unsigned>(kEmptyResultSize));
    return nullptr;
  }
  Store32(p, 4, static_cast<int32_t>(timeStamp));
  return static_cast<TRESULT*>(p);
}

TRESULT* TRESULT_createWithBlocks(unsigned blocks, unsigned dataBytes, long timeStamp) {
  if (blocks < 1 || dataBytes < blocks || timeStamp == -1 || blocks > INT32_MAX) {
    TSL_PushStatus(32011050, -1, 0, "Invalid method arguments. %u %u %ld", blocks, dataBytes, timeStamp);
    return nullptr;
  }
  uint64_t bytes = kResultHeaderSize + kBlockHeaderSize * static_cast<uint64_t>(blocks) + dataBytes;
  void* p = bytes <= UINT32_MAX ? std::calloc(1, bytes) : nullptr;
  if (p == nullptr) {
    TSL_PushStatus(32011100, -1, 0, "Could not allocate %u bytes for a result object.",
                   static_cast<unsigned>(bytes));
    return nullptr;
  }
  Store32(p, 0, static_cast<int32_t>(blocks));
  Store32(p, 4, static_cast<int32_t>(timeStamp));
  return static_cast<TRESULT*>(p);
}

int TRESULT_destroy(TRESULT* result) {
  if (result == nullptr) {
    TSL_PushStatus(32002050, -1, 0, "Null result on destroy.");
    return -1;
  }
  std::free(result);
  return 0;
}

long TRESULT_getBlockCount(const TRESULT* result) {
  if (result == nullptr) {
    TSL_PushStatus(32013050, -1, 0, "Null result object on getting block count.");
    return -1;
  }
  return ResultBlockCount(result);
}

long TRESULT_getTimeStamp(const TRESULT* result) {
  if (result == nullptr) {
    TSL_PushStatus(32014050, -1, 0, "Null result object on getting time stamp.");
    return -1;
  }
  return ResultTimeStamp(result);
}

int TRESULT_setTimeStamp(TRESULT* result, long timeStamp) {
  if (result == nullptr || timeStamp == -1) {
    TSL_PushStatus(32015050, -1, 0, "Invalid method arguments. %p, %ld", static_cast<const void*>(result), timeStamp);
    return -1;
  }
  Store32(result, 4, static_cast<int32_t>(timeStamp));
  return 0;
}

unsigned TRESULT_getRawSize(const TRESULT* result) {
  if (result == nullptr) {
    TSL_PushStatus(32008050, -1, 0, "Null result object on getting raw size.");
    return 0;
  }
  return static_cast<unsigned>(RawSize(result));
}

unsigned TRESULT_getSize(const TRESULT* result) {
  if (result == nullptr) {
    TSL_PushStatus(32009050, -1, 0, "Null result object on getting size.");
    return 0;
  }
  return static_cast<unsigned>(ResultBytes(result));
}

long TRESULT_getRowCount(const TRESULT* result) {
  if (result == nullptr) return 0;
  long most = 0;
  const TDATABLOCK* b = FirstBlock(result);
  for (int32_t i = 0; i < ResultBlockCount(result); ++i) {
    most = std::max<long>(most, BlockRowCount(b));
    b = NextBlock(b);
  }
  return most;
}

const TDATABLOCK* CONST_TRESULT_getBlockBySlot(const TRESULT* result, long slot) {
  if (result == nullptr) {
    TSL_PushStatus(32012050, -1, 0, "Invalid method arguments. %p", static_cast<const void*>(result));
    return nullptr;
  }
  if (slot < 0 || slot >= ResultBlockCount(result)) {
    TSL_PushStatus(32012075, -1, 0, "Invalid method subarguments. %ld", slot);
    return nullptr;
  }
  const TDATABLOCK* b = FirstBlock(result);
  for (long i = 0; i < slot; ++i) b = NextBlock(b);
  return b;
}

const TDATABLOCK* CONST_TRESULT_getBlockById(const TRESULT* result, long id) {
  if (result == nullptr || id < 0) {
    TSL_PushStatus(32007050, -1, 0, "Invalid method arguments. %p, %ld", static_cast<const void*>(result), id);
    return nullptr;
  }
  const TDATABLOCK* b = FirstBlock(result);
  for (int32_t i = 0; i < ResultBlockCount(result); ++i) {
    if (BlockId(b) == id) return b;
    b = NextBlock(b);
  }
  return nullptr;
}

const TDATABLOCK* CONST_TRESULT_getBlockByOffset(const TRESULT* result, long offset) {
  if (result == nullptr || offset < 0) {
    TSL_PushStatus(32006050, -1, 0, "Invalid method arguments. %p, %ld", static_cast<const void*>(result), offset);
    return nullptr;
  }
  uint64_t raw = RawSize(result);
  // A block's header must lie inside the result; the last block may have no rows.
  if (static_cast<uint64_t>(offset) + kBlockHeaderSize > raw) {
    TSL_PushStatus(32006075, -1, 0, "Invalid method subarguments. %ld (%u)", offset, static_cast<unsigned>(raw));
    return nullptr;
  }
  return reinterpret_cast<const TDATABLOCK*>(Bytes(result) + kResultHeaderSize + offset);
}

TDATABLOCK* TRESULT_getBlockBySlot(TRESULT* result, long slot) {
  return const_cast<TDATABLOCK*>(CONST_TRESULT_getBlockBySlot(result, slot));
}
TDATABLOCK* TRESULT_getBlockById(TRESULT* result, long id) {
  return const_cast<TDATABLOCK*>(CONST_TRESULT_getBlockById(result, id));
}
TDATABLOCK* TRESULT_getBlockByOffset(TRESULT* result, long offset) {
  return const_cast<TDATABLOCK*>(CONST_TRESULT_getBlockByOffset(result, offset));
}

long* TRESULT_getBlockOffsetTable(const TRESULT* result, unsigned n) {
  if (result == nullptr || n == 0) {
    TSL_PushStatus(32005050, -1, 0, "Invalid method arguments. %p, %u", static_cast<const void*>(result), n);
    return nullptr;
  }
  if (ResultBlockCount(result) < 0) {
    TSL_PushStatus(32005075, -1, 0, "Invalid method subarguments. %ld", static_cast<long>(ResultBlockCount(result)));
    return nullptr;
  }
  auto* table = static_cast<long*>(std::malloc(sizeof(long) * n));
  if (table == nullptr) {
    TSL_PushStatus(32005200, -1, 0, "Could not allocate %u bytes for result offset table.",
                   static_cast<unsigned>(sizeof(long) * n));
    return nullptr;
  }
  std::fill(table, table + n, -1L);
  const TDATABLOCK* b = FirstBlock(result);
  uint64_t offset = 0;
  for (int32_t i = 0; i < ResultBlockCount(result); ++i) {
    int32_t id = BlockId(b);
    if (id >= 0 && static_cast<unsigned>(id) < n) table[id] = static_cast<long>(offset);
    offset += BlockBytes(b);
    b = NextBlock(b);
  }
  return table;
}

int TRESULT_addBlock(TRESULT** result, const TDATABLOCK* block) {
  if (result == nullptr || block == nullptr) {
    TSL_PushStatus(32010050, -1, 0, "Invalid method arguments. %p, %p", static_cast<const void*>(result),
                   static_cast<const void*>(block));
    return -1;
  }
  if (*result == nullptr) {
    TSL_PushStatus(32010075, -1, 0, "Invalid method subarguments. %p", static_cast<const void*>(*result));
    return -1;
  }
  int32_t count = std::max<int32_t>(ResultBlockCount(*result), 0);
  uint64_t used = kResultHeaderSize + (count > 0 ? RawSize(*result) : 0);
  uint64_t add = BlockBytes(block);
  uint64_t size = std::max<uint64_t>(used + add, kEmptyResultSize);
  void* grown = size <= UINT32_MAX ? std::realloc(*result, size) : nullptr;
  if (grown == nullptr) {
    TSL_PushStatus(32010500, -1, 0, "Could not reallocate result to size %u.", static_cast<unsigned>(size));
    return -1;
  }
  std::memcpy(Bytes(grown) + used, block, add);
  Store32(grown, 0, count + 1);
  *result = static_cast<TRESULT*>(grown);
  return 0;
}

TRESULT* TRESULT_dup(const TRESULT* result) {
  if (result == nullptr) {
    TSL_PushStatus(32003050, -1, 0, "Null result object on dup.");
    return nullptr;
  }
  uint64_t size = ResultBytes(result);
  void* p = std::malloc(size);
  if (p == nullptr) {
    TSL_PushStatus(32003500, -1, 0, "Could not allocate %u bytes for new result.", static_cast<unsigned>(size));
    return nullptr;
  }
  std::memcpy(p, result, size);
  return static_cast<TRESULT*>(p);
}

int TRESULT_dump(const TRESULT* result, const TDICT* dict, FILE* out) {
  if (result == nullptr || BadHandle(dict) || out == nullptr) {
    TSL_PushStatus(32004050, -1, 0, "Invalid method arguments. %p, %p, %p", static_cast<const void*>(result),
                   static_cast<const void*>(dict), static_cast<const void*>(out));
    return -1;
  }
  int32_t blocks = DictBlockCount(dict);
  long* table = blocks > 0 ? TRESULT_getBlockOffsetTable(result, static_cast<unsigned>(blocks)) : nullptr;
  if (table == nullptr) {
    TSL_PushStatus(32004200, -1, 0, "Could not get result offset table.");
    return -1;
  }
  for (int32_t i = 0; i < DictColumnCount(dict); ++i) {
    const TDICTCOL* c = DictColumn(dict, i);
    int32_t blockId = ColBlock(c);
    if (blockId < 0 || blockId >= blocks) {
      std::fprintf(out, "Column %ld's description is corrupt in dictionary.\n", static_cast<long>(i));
      continue;
    }
    if (table[blockId] == -1) {
      std::fprintf(out, "\n[Column %ld, data block %ld not present in result.]", static_cast<long>(i),
                   static_cast<long>(blockId));
      continue;
    }
    const TDATABLOCK* b = CONST_TRESULT_getBlockByOffset(result, table[blockId]);
    if (b == nullptr) {
      std::fprintf(out, "Could not get data block %ld from result.\n", static_cast<long>(blockId));
      continue;
    }
    // Only the first row is shown; a column that does not fit inside it shows nothing.
    int32_t off = ColOffset(c), size = ColSize(c);
    if (BlockRowCount(b) < 1 || off < 0 || size < 0 || static_cast<int64_t>(off) + size > BlockRowLength(b)) {
      std::fprintf(out, "<<%d>> ", static_cast<int>(ColType(c)));
      continue;
    }
    const unsigned char* v = BlockRows(b) + off;
    switch (ColType(c)) {
      case TSL_TYPE_LONG:
        if (size >= 4) { std::fprintf(out, "%ld ", static_cast<long>(Load32(v, 0))); break; }
        std::fprintf(out, "<<%d>> ", static_cast<int>(ColType(c)));
        break;
      case TSL_TYPE_DOUBLE:
        if (size >= 8) {
          double d;
          std::memcpy(&d, v, 8);
          std::fprintf(out, "%f ", d);
          break;
        }
        std::fprintf(out, "<<%d>> ", static_cast<int>(ColType(c)));
        break;
      case TSL_TYPE_TIME_T: {
        if (size < 4) { std::fprintf(out, "<<%d>> ", static_cast<int>(ColType(c))); break; }
        time_t t = Load32(v, 0);
        struct tm tmv {};
        char text[128] = "";
        if (localtime_r(&t, &tmv) != nullptr) std::strftime(text, sizeof text, "%c", &tmv);
        std::fprintf(out, "(%s) ", text);
        break;
      }
      case TSL_TYPE_STRING:
        std::fprintf(out, "%.*s ", static_cast<int>(strnlen(reinterpret_cast<const char*>(v), static_cast<size_t>(size))),
                     reinterpret_cast<const char*>(v));
        break;
      default:
        std::fprintf(out, "<<%d>> ", static_cast<int>(ColType(c)));
        break;
    }
  }
  std::fprintf(out, "\n");
  std::free(table);
  return 0;
}

unsigned TDATABLOCK_getSize(const TDATABLOCK* block) {
  return block == nullptr ? 0 : static_cast<unsigned>(BlockBytes(block));
}

unsigned TDATABLOCK_getSizeofRawData(const TDATABLOCK* block) {
  return block == nullptr ? 0 : static_cast<unsigned>(RawData(block));
}

int TSL_CreateDict(TDICT** dict, unsigned* size, long columns, long creatorValue1, long creatorValue2) {
  if (dict == nullptr || columns < 0) return -1;
  size_t bytes = DictSize(columns);
  void* p = std::calloc(1, bytes);
  if (p == nullptr) {
    TSL_PushStatus(1200010, -1, 0, "Cannot allocate memory for list dictionary.");
    return -1;
  }
  Store32(p, 0, static_cast<int32_t>(columns));
  Store32(p, 4, static_cast<int32_t>(creatorValue1));
  Store32(p, 8, static_cast<int32_t>(creatorValue2));
  *dict = static_cast<TDICT*>(p);
  if (size != nullptr) *size = static_cast<unsigned>(bytes);
  return 0;
}

int TSL_SetDictCol(TDICTCOL* column, long type, long format, long scale, long size, long width, long reference,
                   long metricType, long offset, const char* name, const char* label, long block) {
  if (column == nullptr) return -1;
  const long fields[] = {type, format, scale, size, width, reference, metricType, offset, block};
  for (size_t i = 0; i < 9; ++i) Store32(column, 4 * i, static_cast<int32_t>(fields[i]));
  if (name != nullptr) PutField(column, kColNameOffset, kColNameSize, name);
  std::string labelText = label != nullptr ? std::string(label) : ColName(column);
  PutField(column, kColLabelOffset, kColLabelSize, labelText.c_str());
  return 0;
}

int TSL_AddDictCol(TDICT* dict, long* count, long* offset, const char* name, long type, long size, long width) {
  if (BadHandle(dict) || count == nullptr || offset == nullptr) return -1;
  TSL_SetDictCol(DictColumn(dict, *count), type, type == TSL_TYPE_STRING ? 0 : 5, 0, size, width, 0, 0, *offset,
                 name != nullptr ? name : "", name, 0);
  *count += 1;
  *offset += size;
  return 0;
}

long TSL_AppendDictColumn(TDICT** dict, const TDICTCOL* column) {
  if (dict == nullptr || BadHandle(*dict) || column == nullptr) return -1;
  int32_t count = DictColumnCount(*dict);
  size_t bytes = DictSize(count + 1L);
  void* p = std::realloc(*dict, bytes);
  if (p == nullptr) {
    TSL_PushStatus(1220010, -1, 0, "Memory allocation error resizing dictionary");
    return -1;
  }
  auto* d = static_cast<TDICT*>(p);
  std::memcpy(DictColumn(d, count), column, kDictColumnSize);
  Store32(d, 0, count + 1);
  *dict = d;
  return static_cast<long>(bytes);
}

long TSL_GetDictColOffset(const TDICT* dict, const char* name) {
  if (BadHandle(dict) || name == nullptr) return -3;
  for (int32_t i = 0; i < DictColumnCount(dict); ++i) {
    if (strcasecmp(ColName(DictColumn(dict, i)).c_str(), name) == 0) return i;
  }
  return -3;
}

TDICTCOL* TSL_GetDictColPtr(TDICT* dict, const char* name) {
  long i = TSL_GetDictColOffset(dict, name);
  if (i < 0) return reinterpret_cast<TDICTCOL*>(static_cast<intptr_t>(-3));
  return DictColumn(dict, i);
}

int TSL_SetDictRowID(TDICT* dict, const char* names) {
  if (BadHandle(dict)) return -1;
  Store32(dict, 16, 0);
  if (names == nullptr) return 0;
  std::string text(names);
  size_t pos = 0;
  int32_t ids = 0;
  while (pos < text.size()) {
    size_t start = text.find_first_not_of(",; ", pos);
    if (start == std::string::npos) break;
    size_t end = text.find_first_of(",; ", start);
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(start, std::min<size_t>(end - start, 63));
    pos = end;
    long index = TSL_GetDictColOffset(dict, name.c_str());
    if (index < 0) {
      TSL_PushStatus(1110010, -1, 0, "Invalid Column Name %s specified for RowID", name);
      return -1;
    }
    if (ids == 4) break;  // the header holds four row ids; further names are ignored
    Store32(dict, 20 + 4 * static_cast<size_t>(ids), static_cast<int32_t>(index));
    Store32(dict, 16, ++ids);
  }
  return 0;
}

long TSL_GetRowLenFromDict(const TDICT* dict) {
  if (BadHandle(dict)) return 0;
  long total = 0;
  for (int32_t i = 0; i < DictColumnCount(dict); ++i) total += ColSize(DictColumn(dict, i));
  return total;
}

long TSL_InvertDictionary(TDICT** out) {
  if (out == nullptr) {
    TSL_PushStatus(1180010, -1, 0, "Pointer to receive inverted dictionary is NULL");
    return -1;
  }
  unsigned size = 0;
  TDICT* d = nullptr;
  if (TSL_CreateDict(&d, &size, 3, 1, 1) != 0) {
    TSL_PushStatus(1180020, -1, 0, "Memory to receive inverted dictionary could not be allocated");
    return -1;
  }
  Store32(d, 12, 1);  // one block
  Store32(d, 16, 1);  // one row id: the metric name
  Store32(d, 20, 0);
  TSL_SetDictCol(DictColumn(d, 0), TSL_TYPE_STRING, 0, 0, 64, 30, 0, 0, 0, "MetricName", "", 0);
  TSL_SetDictCol(DictColumn(d, 1), TSL_TYPE_LONG, 0, 0, 4, 8, 0, 0, 64, "MetricType", "", 0);
  TSL_SetDictCol(DictColumn(d, 2), TSL_TYPE_DOUBLE, 0, 2, 8, 8, 0, 0, 68, "Value", "", 0);
  *out = d;
  return static_cast<long>(size);
}

long TSL_InvertDataBlock(const TDICT* dict, const TDATABLOCK* block, TDATABLOCK** out) {
  if (BadHandle(dict)) {
    TSL_PushStatus(1190010, -1, 0, "Dictionary pointer is NULL");
    return -1;
  }
  if (block == nullptr) {
    TSL_PushStatus(1190020, -1, 0, "Datablock pointer is NULL");
    return -1;
  }
  if (out == nullptr) {
    TSL_PushStatus(1190030, -1, 0, "Pointer to receive inverted data is NULL");
    return -1;
  }
  if (BlockRowCount(block) != 1) {
    TSL_PushStatus(1190040, -1, 0, "Datablock to be inverted does not have a RowCount of 1");
    return -1;
  }
  constexpr size_t kRow = 76;
  int32_t columns = std::max<int32_t>(DictColumnCount(dict), 0);
  size_t bytes = 24 + kRow * static_cast<size_t>(columns);
  void* p = std::calloc(1, bytes);
  if (p == nullptr) {
    TSL_PushStatus(1190050, -1, 0, "Memory to receive inverted data could not be allocated");
    return -1;
  }
  auto* inv = static_cast<TDATABLOCK*>(p);
  SetBlockHeader(inv, 0, columns, kRow, BlockSeconds(block), BlockMilliseconds(block));
  const unsigned char* src = BlockRows(block);
  int32_t rowLength = BlockRowLength(block);
  for (int32_t i = 0; i < columns; ++i) {
    const TDICTCOL* c = DictColumn(dict, i);
    unsigned char* row = BlockRows(inv) + kRow * static_cast<size_t>(i);
    std::string label = ColLabel(c);
    std::string name = label.empty() ? ColName(c) : label;
    std::memcpy(row, name.data(), std::min<size_t>(name.size(), 63));
    Store32(row, 64, ColMetricType(c));
    int32_t off = ColOffset(c);
    static constexpr int kWidth[] = {0, 2, 2, 4, 4, 4, 8};
    int32_t type = ColType(c);
    bool numeric = type >= TSL_TYPE_SHORT && type <= TSL_TYPE_DOUBLE;
    if (!numeric || off < 0 || static_cast<int64_t>(off) + kWidth[numeric ? type : 0] > rowLength) {
      std::free(p);
      TSL_PushStatus(1190060, -1, 0, "Invalid column type received for datablock inversion");
      return -1;
    }
    const unsigned char* v = src + off;
    double value = 0;
    switch (type) {
      case TSL_TYPE_SHORT: { int16_t x; std::memcpy(&x, v, 2); value = x; break; }
      case TSL_TYPE_USHORT: { uint16_t x; std::memcpy(&x, v, 2); value = x; break; }
      case TSL_TYPE_LONG: { int32_t x; std::memcpy(&x, v, 4); value = x; break; }
      case TSL_TYPE_ULONG: { uint32_t x; std::memcpy(&x, v, 4); value = x; break; }
      case TSL_TYPE_FLOAT: { float x; std::memcpy(&x, v, 4); value = x; break; }
      default: { std::memcpy(&value, v, 8); break; }
    }
    std::memcpy(row + 68, &value, 8);
  }
  *out = inv;
  return static_cast<long>(bytes);
}
