// The data layouts of the message types: bounds checks and conversion to host order.
#include <climits>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "byte_order.h"
#include "msg_internal.h"
#include "tsl/bytes.h"
#include "tsl/status.h"

namespace {

using tmsg::ReverseBytes;

constexpr bool kForeignBig = !tmsg::kHostBigEndian;

bool Reject(long type, const std::string& why) {
  TSL_PushStatus(2200070, -1, 0, "Message type %ld rejected: %s", type, why);
  return false;
}

bool NeedLength(long type, long length, long need) {
  if (length >= need) return true;
  return Reject(type, "data of " + std::to_string(length) + " bytes, layout needs " +
                          std::to_string(need));
}

// A text offset: 0 (absent) or inside the data after the fixed part, with its NUL inside too.
bool TextOffsetOk(const unsigned char* data, long length, long fixed, int64_t off) {
  if (off == 0) return true;
  if (off < fixed || off >= length) return false;
  return std::memchr(data + off, 0, static_cast<size_t>(length - off)) != nullptr;
}

struct BlockSpan {
  int64_t offset;  // from the start of the result data
  int32_t id;
  int64_t rows;
  int64_t rowLength;
};

// Walks the blocks of result data (count, value, blocks) read in the given order.
bool WalkResult(const unsigned char* r, long length, bool big, std::vector<BlockSpan>* spans,
                std::string* why) {
  if (length < 8) {
    *why = "result data of " + std::to_string(length) + " bytes";
    return false;
  }
  const int64_t count = tsl::LoadOrdered32(r, 0, big);
  if (count < 0) {
    *why = "negative block count";
    return false;
  }
  int64_t pos = 8;
  for (int64_t i = 0; i < count; ++i) {
    if (pos + TMSG_BLOCK_HEADER > length) {
      *why = "block " + std::to_string(i) + " of " + std::to_string(count) + " lies outside the data";
      return false;
    }
    const int64_t rows = tsl::LoadOrdered32(r, pos + 4, big);
    const int64_t rowLen = tsl::LoadOrdered32(r, pos + 8, big);
    if (rows < 0 || rowLen < 0 || rows * rowLen > length - pos - TMSG_BLOCK_HEADER) {
      *why = "rows of block " + std::to_string(i) + " lie outside the data";
      return false;
    }
    if (spans != nullptr) spans->push_back({pos, tsl::LoadOrdered32(r, pos, big), rows, rowLen});
    pos += TMSG_BLOCK_HEADER + rows * rowLen;
  }
  return true;
}

bool DictOk(const unsigned char* d, long length, bool big, std::string* why) {
  if (length < TMSG_DICT_HEADER) {
    *why = "dictionary of " + std::to_string(length) + " bytes";
    return false;
  }
  const int64_t cols = tsl::LoadOrdered32(d, 0, big);
  if (cols < 0 || TMSG_DICT_HEADER + TMSG_DICT_COLUMN * cols > length) {
    *why = "dictionary of " + std::to_string(cols) + " columns does not fit " + std::to_string(length) +
           " bytes";
    return false;
  }
  return true;
}

// Every column's cell must lie inside the rows of each block that holds it. Columns are
// grouped by block id first, so a message of many blocks and columns costs their sum.
bool CellsInside(const unsigned char* d, bool dictBig, const std::vector<BlockSpan>& spans,
                 std::string* why) {
  struct Extent {
    int64_t end = 0;     // furthest byte any column of the block needs
    int64_t column = -1; // a column whose offset or size is negative
    int64_t endColumn = 0;
  };
  std::unordered_map<int32_t, Extent> byBlock;
  const int64_t cols = tsl::LoadOrdered32(d, 0, dictBig);
  for (int64_t c = 0; c < cols; ++c) {
    const unsigned char* rec = d + TMSG_DICT_HEADER + TMSG_DICT_COLUMN * c;
    const int64_t size = tsl::LoadOrdered32(rec, 12, dictBig);
    const int64_t off = tsl::LoadOrdered32(rec, 28, dictBig);
    Extent& e = byBlock[tsl::LoadOrdered32(rec, 32, dictBig)];
    if ((size < 0 || off < 0) && e.column < 0) e.column = c;
    if (off + size > e.end) {
      e.end = off + size;
      e.endColumn = c;
    }
  }
  for (const BlockSpan& s : spans) {
    const auto it = byBlock.find(s.id);
    if (it == byBlock.end() || s.rows == 0) continue;
    const Extent& e = it->second;
    if (e.column >= 0 || e.end > s.rowLength) {
      const int64_t c = e.column >= 0 ? e.column : e.endColumn;
      const unsigned char* rec = d + TMSG_DICT_HEADER + TMSG_DICT_COLUMN * c;
      *why = "column " + std::to_string(c) + " (offset " + std::to_string(tsl::LoadOrdered32(rec, 28, dictBig)) +
             ", size " + std::to_string(tsl::LoadOrdered32(rec, 12, dictBig)) + ") lies outside rows of " +
             std::to_string(s.rowLength) + " bytes";
      return false;
    }
  }
  return true;
}

void SwapWords(unsigned char* p, long first, long last) {
  for (long i = first; i <= last; ++i) ReverseBytes(p + 4 * i, 4);
}

void SwapDict(unsigned char* d) {
  SwapWords(d, 0, 8);
  const int32_t cols = tsl::Load32(d);
  for (int32_t c = 0; c < cols; ++c) SwapWords(d + TMSG_DICT_HEADER + TMSG_DICT_COLUMN * c, 0, 8);
}

}  // namespace

namespace tmsg {

bool ValidateData(long type, const unsigned char* data, long length, bool big) {
  std::string why;
  switch (type) {
    case TMSG_TYPE_AGENTLOGIN:
    case TMSG_TYPE_LOGIN:
      return NeedLength(type, length, TMSG_LOGIN_BYTES);
    case TMSG_TYPE_QORLOGIN:
      return NeedLength(type, length, 324);
    case TMSG_TYPE_AGENTLOGIN_RTN:
    case TMSG_TYPE_QORLOGIN_RTN:
    case TMSG_TYPE_LOGIN_RTN:
    case TMSG_TYPE_LOGOFF_RTN:
    case TMSG_TYPE_AUTOVLOGIN_RTN:
    case TMSG_TYPE_VLOGIN_RTN:
    case TMSG_TYPE_STATUS:
    case TMSG_TYPE_INSTALLCANCEL_RTN:
      return NeedLength(type, length, TMSG_STATUS_BYTES);
    case TMSG_TYPE_STATUSARRAY: {
      if (!NeedLength(type, length, 8)) return false;
      const int64_t count = tsl::LoadOrdered32(data, 0, big);
      if (count < 0 || 8 + TMSG_STATUS_BYTES * count > length) {
        return Reject(type, std::to_string(count) + " status entries do not fit " +
                                std::to_string(length) + " bytes");
      }
      return true;
    }
    case TMSG_TYPE_STATUSREPORT:
      return NeedLength(type, length, 152);
    case TMSG_TYPE_ENCRYPT:
    case TMSG_TYPE_BEGINSYNCH:
    case TMSG_TYPE_ENDSYNCH:
      return NeedLength(type, length, 4);
    case TMSG_TYPE_DICT:
      return DictOk(data, length, big, &why) || Reject(type, why);
    case TMSG_TYPE_RESULTDICT: {
      if (!NeedLength(type, length, 4 + TMSG_DICT_HEADER)) return false;
      const int64_t r = tsl::LoadOrdered32(data, 0, big);
      if (r < 4 || r > length) return Reject(type, "result offset " + std::to_string(r) + " outside the data");
      if (!DictOk(data + 4, static_cast<long>(r - 4), big, &why)) return Reject(type, why);
      std::vector<BlockSpan> spans;
      if (!WalkResult(data + r, static_cast<long>(length - r), big, &spans, &why)) return Reject(type, why);
      return CellsInside(data + 4, big, spans, &why) || Reject(type, why);
    }
    case TMSG_TYPE_RESULT:
      return WalkResult(data, length, big, nullptr, &why) || Reject(type, why);
    case TMSG_TYPE_EVENT: {
      if (!NeedLength(type, length, 32)) return false;
      for (int w = 3; w <= 7; ++w) {
        if (!TextOffsetOk(data, length, 32, tsl::LoadOrdered32(data, 4 * w, big))) {
          return Reject(type, "text offset in word " + std::to_string(w) + " lies outside the data");
        }
      }
      return true;
    }
    case TMSG_TYPE_ALERT: {
      if (!NeedLength(type, length, 24)) return false;
      for (int w = 3; w <= 5; ++w) {
        if (!TextOffsetOk(data, length, 24, tsl::LoadOrdered32(data, 4 * w, big))) {
          return Reject(type, "text offset in word " + std::to_string(w) + " lies outside the data");
        }
      }
      return true;
    }
    case TMSG_TYPE_VERSION:
    case TMSG_TYPE_VERSION361:
    case TMSG_TYPE_DIALOG:
      return NeedLength(type, length, 16);
    case TMSG_TYPE_DIALOG_RTN: {
      if (!NeedLength(type, length, 16)) return false;
      if (tsl::LoadOrdered32(data, 0, big) != 0) return true;
      const int64_t textLen = tsl::LoadOrdered32(data, 12, big);
      if (textLen < 0 || 16 + textLen > length) {
        return Reject(type, "answer text of " + std::to_string(textLen) + " bytes outside the data");
      }
      return true;
    }
    case TMSG_TYPE_CREDENTIALS:
      return NeedLength(type, length, 128);
    case TMSG_TYPE_CREDENTIALS_RTN:
      return NeedLength(type, length, 108);
    default:
      return true;
  }
}

}  // namespace tmsg

namespace {

struct Cell {
  int64_t offset;
  int width;
  int64_t count;
};

// The cells of one block's columns: rc 0, or -1 after a status entry. A size that breaks its
// type's rule stops at once (fatal); an unknown type marks the block failed and goes on.
struct BlockCells {
  std::vector<Cell> cells;
  int rc = 0;
  bool fatal = false;
  int64_t end = 0;
  int64_t endColumn = -1;
};

std::unordered_map<int32_t, BlockCells> CellsByBlock(const unsigned char* d) {
  std::unordered_map<int32_t, BlockCells> out;
  const int32_t cols = tsl::Load32(d);
  for (int32_t c = 0; c < cols; ++c) {
    const unsigned char* rec = d + TMSG_DICT_HEADER + TMSG_DICT_COLUMN * c;
    BlockCells& bc = out[tsl::Load32(rec, 32)];
    if (bc.fatal) continue;
    const int32_t type = tsl::Load32(rec);
    const int64_t size = tsl::Load32(rec, 12);
    const int64_t off = tsl::Load32(rec, 28);
    if (type < 0 || type > 13) {
      TSL_PushStatus(2160060, -1, 0, "Invalid Column Type %ld", static_cast<long>(type));
      bc.rc = -1;
      continue;
    }
    int width = 0;
    int64_t count = 0;
    long site = 0;
    switch (type) {
      case 1: case 2: width = 2; count = size / 2; site = size % 2 ? 30 : 0; break;
      case 3: case 4: case 5: case 10: width = 4; count = size / 4; site = size % 4 ? 40 : 0; break;
      case 6: width = 8; count = size / 8; site = size % 8 ? 50 : 0; break;
      case 9: width = 4; count = 9; site = size < 36 ? 40 : 0; break;
      default: break;
    }
    if (width == 0) continue;
    if (site != 0 || size < 0) {
      TSL_PushStatus(2160000 + (site != 0 ? site : 40), -1, 0,
                     "Dictionary Invalid Size, Column %d, Type %d, Size %d", static_cast<int>(c),
                     static_cast<int>(type), static_cast<int>(size));
      bc.rc = -1;
      bc.fatal = true;
      continue;
    }
    if (off < 0) {
      bc.end = INT64_MAX;
      bc.endColumn = c;
    } else if (off + size > bc.end) {
      bc.end = off + size;
      bc.endColumn = c;
    }
    if (count > 0) bc.cells.push_back({off, width, count});
  }
  return out;
}

int ConvertBlockCells(unsigned char* b, long blockLength, const BlockCells* bc, const unsigned char* d) {
  const int64_t rows = tsl::LoadOrdered32(b, 4, kForeignBig);
  const int64_t rowLen = tsl::LoadOrdered32(b, 8, kForeignBig);
  if (rows < 0 || rowLen < 0 || rows * rowLen > blockLength - TMSG_BLOCK_HEADER) {
    TSL_PushStatus(2160025, -1, 0, "Block rows (%ld x %ld) lie outside its %ld bytes!",
                   static_cast<long>(rows), static_cast<long>(rowLen), blockLength);
    return -1;
  }
  SwapWords(b, 0, 4);
  if (bc == nullptr) return 0;
  if (bc->fatal) return -1;
  if (rows > 0 && bc->endColumn >= 0 && bc->end > rowLen) {
    const unsigned char* rec = d + TMSG_DICT_HEADER + TMSG_DICT_COLUMN * bc->endColumn;
    TSL_PushStatus(2160070, -1, 0, "Column %d lies outside the row (offset %ld, size %ld, row %ld)",
                   static_cast<int>(bc->endColumn), static_cast<long>(tsl::Load32(rec, 28)),
                   static_cast<long>(tsl::Load32(rec, 12)), static_cast<long>(rowLen));
    return -1;
  }
  if (!bc->cells.empty()) {
    unsigned char* row = b + TMSG_BLOCK_HEADER;
    for (int64_t r = 0; r < rows; ++r, row += rowLen) {
      for (const Cell& cell : bc->cells) {
        unsigned char* p = row + cell.offset;
        for (int64_t e = 0; e < cell.count; ++e) ReverseBytes(p + e * cell.width, cell.width);
      }
    }
  }
  return bc->rc;
}

}  // namespace

int TMSG_ConvertBlock(void* block, long blockLength, const void* dict, long dictLength) {
  auto* b = static_cast<unsigned char*>(block);
  const auto* d = static_cast<const unsigned char*>(dict);
  if (b == nullptr || blockLength < TMSG_BLOCK_HEADER) {
    TSL_PushStatus(2160010, -1, 0, "Invalid block pointer or length %ld!", blockLength);
    return -1;
  }
  std::string why;
  if (d == nullptr || !DictOk(d, dictLength, tmsg::kHostBigEndian, &why)) {
    TSL_PushStatus(2160020, -1, 0, "Invalid pDict pointer");
    return -1;
  }
  const int32_t id = tsl::LoadOrdered32(b, 0, kForeignBig);
  std::unordered_map<int32_t, BlockCells> all = CellsByBlock(d);
  const auto it = all.find(id);
  return ConvertBlockCells(b, blockLength, it == all.end() ? nullptr : &it->second, d);
}

int TMSG_ConvertResultBlocks(void* result, long resultLength, const void* dict, long dictLength) {
  auto* r = static_cast<unsigned char*>(result);
  if (r == nullptr) {
    TSL_PushStatus(2150010, -1, 0, "Invalid pResult pointer");
    return -1;
  }
  std::string why;
  if (dict == nullptr || !DictOk(static_cast<const unsigned char*>(dict), dictLength,
                                 tmsg::kHostBigEndian, &why)) {
    TSL_PushStatus(2150020, -1, 0, "Invalid pDict pointer");
    return -1;
  }
  std::vector<BlockSpan> spans;
  if (!WalkResult(r, resultLength, kForeignBig, &spans, &why)) {
    TSL_PushStatus(2150030, -1, 0, "Invalid result data: %s", why);
    return -1;
  }
  SwapWords(r, 0, 1);
  const auto* d = static_cast<const unsigned char*>(dict);
  std::unordered_map<int32_t, BlockCells> cells = CellsByBlock(d);
  int rc = 0;
  for (const BlockSpan& s : spans) {
    const long len = static_cast<long>(TMSG_BLOCK_HEADER + s.rows * s.rowLength);
    const auto it = cells.find(s.id);
    if (ConvertBlockCells(r + s.offset, len, it == cells.end() ? nullptr : &it->second, d) != 0) rc = -1;
  }
  return rc;
}

int TMSG_ConvertResult(TMSG* msg, const void* dict, long dictLength) {
  if (TIPC_IsBadPointer(msg)) {
    TSL_PushStatus(2130010, -1, 0, "Invalid pTMsg pointer");
    return -1;
  }
  if (dict == nullptr) {
    TSL_PushStatus(2130020, -1, 0, "Invalid pDict pointer");
    return -1;
  }
  if (tmsg::HeaderWord(msg, 6) == (tmsg::kHostBigEndian ? 1 : 0)) return 0;
  const int32_t dataOff = tmsg::HeaderWord(msg, 9);
  const int32_t dataLen = tmsg::HeaderWord(msg, 8);
  const int32_t total = tmsg::HeaderWord(msg, 2);
  if (dataOff < 60 || dataLen < 0 || static_cast<int64_t>(dataOff) + dataLen > total) {
    TSL_PushStatus(2130025, -1, 0, "Invalid pTMsg pointer");
    return -1;
  }
  if (TMSG_ConvertResultBlocks(tmsg::Bytes(msg) + dataOff, dataLen, dict, dictLength) != 0) {
    TSL_PushStatus(2130030, -1, 0, "Error endian converting result data!");
    return -1;
  }
  tmsg::SetHeaderWord(msg, 6, tmsg::kHostBigEndian ? 1 : 0);
  return 0;
}

int TMSG_ConvertData(TMSG* msg) {
  if (TIPC_IsBadPointer(msg)) {
    TSL_PushStatus(2140005, -1, 0, "Invalid pTMsg pointer");
    return -1;
  }
  const int32_t flag = tmsg::HeaderWord(msg, 6);
  const int32_t hostFlag = tmsg::kHostBigEndian ? 1 : 0;
  if (flag == hostFlag) return 0;
  const long type = tmsg::HeaderWord(msg, 3);
  const int32_t dataOff = tmsg::HeaderWord(msg, 9);
  const int32_t dataLen = tmsg::HeaderWord(msg, 8);
  const int32_t total = tmsg::HeaderWord(msg, 2);
  if (dataOff < 60 || dataLen < 0 || static_cast<int64_t>(dataOff) + dataLen > total) {
    TSL_PushStatus(2140006, -1, 0, "Message data (%ld+%ld) lies outside its %ld bytes!",
                   static_cast<long>(dataOff), static_cast<long>(dataLen), static_cast<long>(total));
    return -1;
  }
  unsigned char* d = tmsg::Bytes(msg) + dataOff;
  const bool big = flag == 1;
  switch (type) {
    case 90: case 100: case 110: case 130: case 140: case 150: case 160: case 170: case 180:
    case 200: case 201: case 330: case 998: case 999:
      return 0;
    default:
      break;
  }
  auto known = [](long t) {
    switch (t) {
      case 91: case 101: case 111: case 120: case 122: case 124: case 211: case 502: case 503:
      case 300: case 310: case 340: case 350: case 360: case 361: case 530: case 540: case 550:
      case 560:
        return true;
      default:
        return false;
    }
  };
  if (!known(type)) {
    TSL_PushStatus(2140020, -2, 0, "Unknown Message Type (%ld)!", type);
    return -2;
  }
  if (!tmsg::ValidateData(type, d, dataLen, big)) return -1;
  switch (type) {
    case 91: case 101: case 111: case 120:
      if (dataLen < 12) return -1;
      SwapWords(d, 0, 2);
      break;
    case 122: {
      SwapWords(d, 0, 1);
      const int32_t count = tsl::Load32(d);
      for (int32_t i = 0; i < count; ++i) SwapWords(d + 8 + TMSG_STATUS_BYTES * i, 0, 2);
      break;
    }
    case 124:
      SwapWords(d, 0, 1);
      SwapWords(d, 5, 5);
      break;
    case 211: case 502: case 503:
      SwapWords(d, 0, 0);
      break;
    case 300:
      SwapDict(d);
      break;
    case 310: {
      SwapWords(d, 0, 0);
      const int32_t r = tsl::Load32(d);
      SwapDict(d + 4);
      if (TMSG_ConvertResultBlocks(d + r, dataLen - r, d + 4, r - 4) != 0) {
        TSL_PushStatus(2140010, -1, 0, "Error endian converting result data!");
        return -1;
      }
      break;
    }
    case 340:
      SwapWords(d, 0, 7);
      break;
    case 350:
      SwapWords(d, 0, 5);
      break;
    case 360: case 361:
      SwapWords(d, 0, 3);
      break;
    case 530: case 540:
      SwapWords(d, 0, 0);
      if (tsl::Load32(d) == 0) SwapWords(d, 1, 3);
      break;
    case 550:
      SwapWords(d, 0, 31);
      break;
    case 560:
      SwapWords(d, 0, 26);
      break;
    default:
      break;
  }
  tmsg::SetHeaderWord(msg, 6, hostFlag);
  return 0;
}
