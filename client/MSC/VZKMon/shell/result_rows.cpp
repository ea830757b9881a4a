#include "result_rows.h"
#include "tmsg/session.h"
#include "tsl/bytes.h"

#include <strings.h>

#include <cstring>

namespace vzkmon_rows {

namespace {

constexpr size_t kDictHeader = 36, kDictColumn = 128, kNameAt = 36, kNameSize = 60;
constexpr size_t kResultHeader = 8, kBlockHeader = 20;

}  // namespace

bool ResultRows::Find(const char* name, Column* out) const {
  if (dict_ == nullptr || dictLength_ < kDictHeader) return false;
  const int64_t columns = tsl::Load32(dict_);
  for (int64_t i = 0; i < columns; ++i) {
    const size_t at = kDictHeader + kDictColumn * static_cast<size_t>(i);
    if (at + kDictColumn > dictLength_) return false;
    const unsigned char* rec = dict_ + at;
    const auto* n = reinterpret_cast<const char*>(rec + kNameAt);
    const std::string colName(n, strnlen(n, kNameSize));
    if (strcasecmp(colName.c_str(), name) != 0) continue;
    out->type = tsl::Load32(rec);
    out->size = tsl::Load32(rec, 12);
    out->offset = tsl::Load32(rec, 28);
    out->block = tsl::Load32(rec, 32);
    return true;
  }
  return false;
}

bool ResultRows::SelectBlock(int32_t blockId) {
  rows_ = nullptr;
  rowCount_ = rowLength_ = 0;
  if (result_ == nullptr || resultLength_ < kResultHeader) return false;
  const int64_t blocks = tsl::Load32(result_);
  size_t at = kResultHeader;
  for (int64_t b = 0; b < blocks; ++b) {
    if (at + kBlockHeader > resultLength_) return false;
    const unsigned char* h = result_ + at;
    const int32_t count = tsl::Load32(h, 4), length = tsl::Load32(h, 8);
    if (count < 0 || length < 0) return false;
    const uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(length);
    if (bytes > resultLength_ - at - kBlockHeader) return false;
    if (tsl::Load32(h) == blockId) {
      rows_ = h + kBlockHeader;
      rowCount_ = count;
      rowLength_ = length;
      return true;
    }
    at += kBlockHeader + static_cast<size_t>(bytes);
  }
  return false;
}

const unsigned char* ResultRows::Cell(int32_t row, const Column& c, int32_t bytes) const {
  if (rows_ == nullptr || row < 0 || row >= rowCount_ || c.offset < 0 || bytes <= 0) return nullptr;
  if (static_cast<int64_t>(c.offset) + bytes > rowLength_) return nullptr;
  return rows_ + static_cast<size_t>(row) * static_cast<size_t>(rowLength_) + static_cast<size_t>(c.offset);
}

bool ResultRows::Text(int32_t row, const Column& c, std::string* out) const {
  const unsigned char* p = Cell(row, c, c.size);
  if (p == nullptr) return false;
  const auto* s = reinterpret_cast<const char*>(p);
  out->assign(s, strnlen(s, static_cast<size_t>(c.size)));
  return true;
}

bool ResultRows::Long(int32_t row, const Column& c, int32_t* out) const {
  if (c.size < 4) return false;
  const unsigned char* p = Cell(row, c, 4);
  if (p == nullptr) return false;
  *out = tsl::Load32(p);
  return true;
}

std::optional<ResultRows> ListingRows(TIPC_MSG* m) {
  if (TSESS_GetMessageType(m) != TMSG_TYPE_RESULTDICT || TSESS_ConvertMessage(m, nullptr, 0) != 0) return std::nullopt;
  TMSG_HEADER h{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h) != 0 || h.dataLength < 4) return std::nullopt;
  const unsigned char* data = TSESS_GetMessageData(m);
  if (data == nullptr) return std::nullopt;
  const size_t length = static_cast<size_t>(h.dataLength);
  const int32_t resultAt = tsl::Load32(data);
  if (resultAt < 4 || static_cast<size_t>(resultAt) > length) return std::nullopt;
  return ResultRows(data + 4, static_cast<size_t>(resultAt) - 4, data + resultAt, length - static_cast<size_t>(resultAt));
}

}  // namespace vzkmon_rows
