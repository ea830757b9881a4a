#pragma once
// Result objects, data blocks and column dictionaries.
//
// All three are contiguous blocks of bytes in the byte order of the host that built them,
// because they travel in messages as they are. Their fields are read and written through
// the accessors below, never by casting structs over the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "tsl/bytes.h"

struct TRESULT;     // 8-byte header {blockCount, timeStamp}, then the blocks
struct TDATABLOCK;  // 20-byte header {blockId, rowCount, rowLength, seconds, milliseconds}, then rows
struct TDICT;       // 36-byte header, then 128-byte column records
struct TDICTCOL;    // one 128-byte column record

inline constexpr long TSL_TYPE_NULL = 0, TSL_TYPE_SHORT = 1, TSL_TYPE_USHORT = 2, TSL_TYPE_LONG = 3,
                      TSL_TYPE_ULONG = 4, TSL_TYPE_FLOAT = 5, TSL_TYPE_DOUBLE = 6, TSL_TYPE_CHAR = 7,
                      TSL_TYPE_UCHAR = 8, TSL_TYPE_TIME = 9, TSL_TYPE_TIME_T = 10, TSL_TYPE_STRING = 11,
                      TSL_TYPE_STRFLOAT = 12, TSL_TYPE_VOID = 13;

namespace tsl {

inline constexpr size_t kResultHeaderSize = 8;
inline constexpr size_t kEmptyResultSize = 32;
inline constexpr size_t kBlockHeaderSize = 20;
inline constexpr size_t kDictHeaderSize = 36;
inline constexpr size_t kDictColumnSize = 128;
inline constexpr size_t kColNameOffset = 36, kColNameSize = 60;
inline constexpr size_t kColLabelOffset = 96, kColLabelSize = 32;

// Result header.
inline int32_t ResultBlockCount(const TRESULT* r) { return Load32(r, 0); }
inline int32_t ResultTimeStamp(const TRESULT* r) { return Load32(r, 4); }

// Block header and rows.
inline int32_t BlockId(const TDATABLOCK* b) { return Load32(b, 0); }
inline int32_t BlockRowCount(const TDATABLOCK* b) { return Load32(b, 4); }
inline int32_t BlockRowLength(const TDATABLOCK* b) { return Load32(b, 8); }
inline int32_t BlockSeconds(const TDATABLOCK* b) { return Load32(b, 12); }
inline int32_t BlockMilliseconds(const TDATABLOCK* b) { return Load32(b, 16); }
inline unsigned char* BlockRows(TDATABLOCK* b) { return reinterpret_cast<unsigned char*>(b) + kBlockHeaderSize; }
inline const unsigned char* BlockRows(const TDATABLOCK* b) {
  return reinterpret_cast<const unsigned char*>(b) + kBlockHeaderSize;
}
void SetBlockHeader(TDATABLOCK* b, long id, long rowCount, long rowLength, long seconds, long milliseconds);

// Dictionary header fields by byte offset: 0 columnCount, 4 creatorValue1, 8 creatorValue2,
// 12 blockCount, 16 rowIdCount, 20.. rowIdColumns.
inline int32_t DictColumnCount(const TDICT* d) { return Load32(d, 0); }
inline int32_t DictBlockCount(const TDICT* d) { return Load32(d, 12); }
inline int32_t DictRowIdCount(const TDICT* d) { return Load32(d, 16); }
inline int32_t DictRowIdColumn(const TDICT* d, int i) { return Load32(d, 20 + 4 * static_cast<size_t>(i)); }
inline TDICTCOL* DictColumn(TDICT* d, long i) {
  return reinterpret_cast<TDICTCOL*>(reinterpret_cast<unsigned char*>(d) + kDictHeaderSize +
                                     kDictColumnSize * static_cast<size_t>(i));
}
inline const TDICTCOL* DictColumn(const TDICT* d, long i) {
  return reinterpret_cast<const TDICTCOL*>(reinterpret_cast<const unsigned char*>(d) + kDictHeaderSize +
                                           kDictColumnSize * static_cast<size_t>(i));
}
inline size_t DictSize(long columns) { return kDictHeaderSize + kDictColumnSize * static_cast<size_t>(columns); }

// Column record fields by byte offset: 0 type, 4 format, 8 scale, 12 size, 16 width,
// 20 reference, 24 metricType, 28 offset, 32 block.
inline int32_t ColType(const TDICTCOL* c) { return Load32(c, 0); }
inline int32_t ColFormat(const TDICTCOL* c) { return Load32(c, 4); }
inline int32_t ColScale(const TDICTCOL* c) { return Load32(c, 8); }
inline int32_t ColSize(const TDICTCOL* c) { return Load32(c, 12); }
inline int32_t ColWidth(const TDICTCOL* c) { return Load32(c, 16); }
inline int32_t ColMetricType(const TDICTCOL* c) { return Load32(c, 24); }
inline int32_t ColOffset(const TDICTCOL* c) { return Load32(c, 28); }
inline int32_t ColBlock(const TDICTCOL* c) { return Load32(c, 32); }
std::string ColName(const TDICTCOL* c);
std::string ColLabel(const TDICTCOL* c);

// A handle that is NULL or holds an error code (-99 to -1) in place of a pointer.
inline bool BadHandle(const void* p) {
  auto v = reinterpret_cast<intptr_t>(p);
  return p == nullptr || (v >= -99 && v <= -1);
}

}  // namespace tsl

TRESULT* TRESULT_create(long timeStamp);
TRESULT* TRESULT_createWithBlocks(unsigned blocks, unsigned dataBytes, long timeStamp);
int TRESULT_destroy(TRESULT* result);
long TRESULT_getBlockCount(const TRESULT* result);
long TRESULT_getTimeStamp(const TRESULT* result);
int TRESULT_setTimeStamp(TRESULT* result, long timeStamp);
unsigned TRESULT_getRawSize(const TRESULT* result);
unsigned TRESULT_getSize(const TRESULT* result);
long TRESULT_getRowCount(const TRESULT* result);
TDATABLOCK* TRESULT_getBlockBySlot(TRESULT* result, long slot);
TDATABLOCK* TRESULT_getBlockById(TRESULT* result, long id);
TDATABLOCK* TRESULT_getBlockByOffset(TRESULT* result, long offset);
const TDATABLOCK* CONST_TRESULT_getBlockBySlot(const TRESULT* result, long slot);
const TDATABLOCK* CONST_TRESULT_getBlockById(const TRESULT* result, long id);
const TDATABLOCK* CONST_TRESULT_getBlockByOffset(const TRESULT* result, long offset);
// A new array (free with free()) of n offsets by block id, -1 where no block has the id.
long* TRESULT_getBlockOffsetTable(const TRESULT* result, unsigned n);
int TRESULT_addBlock(TRESULT** result, const TDATABLOCK* block);
TRESULT* TRESULT_dup(const TRESULT* result);
int TRESULT_dump(const TRESULT* result, const TDICT* dict, FILE* out);
unsigned TDATABLOCK_getSize(const TDATABLOCK* block);
unsigned TDATABLOCK_getSizeofRawData(const TDATABLOCK* block);

// Dictionaries are plain allocations (malloc); their owner frees them with free().
int TSL_CreateDict(TDICT** dict, unsigned* size, long columns, long creatorValue1, long creatorValue2);
int TSL_SetDictCol(TDICTCOL* column, long type, long format, long scale, long size, long width,
                   long reference, long metricType, long offset, const char* name, const char* label,
                   long block);
int TSL_AddDictCol(TDICT* dict, long* count, long* offset, const char* name, long type, long size, long width);
long TSL_AppendDictColumn(TDICT** dict, const TDICTCOL* column);
long TSL_GetDictColOffset(const TDICT* dict, const char* name);
TDICTCOL* TSL_GetDictColPtr(TDICT* dict, const char* name);
int TSL_SetDictRowID(TDICT* dict, const char* names);
long TSL_GetRowLenFromDict(const TDICT* dict);
long TSL_InvertDictionary(TDICT** out);
long TSL_InvertDataBlock(const TDICT* dict, const TDATABLOCK* block, TDATABLOCK** out);

// List results over configuration entries.
struct TCFG;
// Builds an empty one-block result for the entries named in names (blank-separated;
// empty: every child of parentPath), less those in exclude (NUL-separated, closed by an
// empty name; may be NULL). rows extra rows are added. namesOut (may be NULL) receives
// the kept names, NUL-separated and closed by an empty name, to free with
// TSL_CleanupDictResult. dict is not used. 0 or -1.
int TSL_CreateDictResult(TCFG* cfg, TRESULT** result, unsigned* size, long rows, long rowLength,
                         const char* names, const char* parentPath, const char* exclude, const TDICT* dict,
                         char** namesOut);
void TSL_CleanupDictResult(void* p);
