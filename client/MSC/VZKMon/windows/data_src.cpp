#include "vzkmon/data_src.h"

#include <cstring>

#include "tsl/result.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/value_type.h"

VZK_IMPLEMENT_DYNCREATE(CTarnDataSrc, Object)

namespace {

int32_t Word(const unsigned char* d, size_t at) {
  int32_t v = 0;
  std::memcpy(&v, d + at, 4);
  return v;
}

std::string Text(const unsigned char* d, size_t at, size_t width) {
  const char* p = reinterpret_cast<const char*>(d + at);
  return std::string(p, strnlen(p, width));
}

}  // namespace

const unsigned char* CTarnReadCellPointer(const unsigned char* rowTable, size_t at) {
  const unsigned char* p = nullptr;
  std::memcpy(&p, rowTable + at, sizeof p);
  return p;
}

int CTarnDataSrc::SetName(const std::string& name) {
  name_ = name;
  return 1;
}

const unsigned char* CTarnDataSrc::GetRowTable() const {
  return rows_.empty() ? nullptr : reinterpret_cast<const unsigned char*>(rows_.data());
}

int CTarnDataSrc::SetRowSize(long size) {
  rowSize_ = size;
  return 1;
}
int CTarnDataSrc::SetRowCount(long count) {
  rowCount_ = count;
  return 1;
}
int CTarnDataSrc::SetDictLong8(long v) {
  dictLong8_ = v;
  return 1;
}
int CTarnDataSrc::SetDictLong4(long v) {
  dictLong4_ = v;
  return 1;
}
int CTarnDataSrc::SetDictLong12(long v) {
  dictLong12_ = v;
  return 1;
}

int CTarnDataSrc::BuildColumns(const TDICT* dictionary, long length) {
  const auto* d = reinterpret_cast<const unsigned char*>(dictionary);
  if (d == nullptr || length < static_cast<long>(tsl::kDictHeaderSize)) return 0;
  const int64_t count = Word(d, 0);
  const int64_t keyCount = Word(d, 16);
  if (count < 0 || static_cast<int64_t>(tsl::DictSize(0)) + static_cast<int64_t>(tsl::kDictColumnSize) * count > length)
    return 0;
  if (keyCount < 0 || keyCount > kMaxKeys) return 0;
  std::vector<int32_t> keys;
  for (int64_t k = 0; k < keyCount; ++k) {
    const int32_t index = Word(d, 20 + 4 * static_cast<size_t>(k));
    if (index < 0 || index >= count) return 0;
    keys.push_back(index);
  }
  columns_.RemoveAll();
  rowSize_ = static_cast<long>(count) * kCellPointerSize;
  dictLong8_ = Word(d, 8);
  dictLong4_ = Word(d, 4);
  dictLong12_ = Word(d, 12);
  columns_.SetSize(static_cast<int>(count));
  for (int64_t i = 0; i < count; ++i) {
    const size_t at = tsl::kDictHeaderSize + tsl::kDictColumnSize * static_cast<size_t>(i);
    const int32_t type = Word(d, at);
    columns_.SetAtGrow(static_cast<int>(i), std::make_unique<CTarnDataSrcCol>(
        Text(d, at + tsl::kColNameOffset, tsl::kColNameSize), Text(d, at + tsl::kColLabelOffset, tsl::kColLabelSize),
        type >= 0 && type <= kTarnTypeStrFloat ? static_cast<long>(type) : static_cast<long>(kTarnTypeVoid), Word(d, at + 12),
        static_cast<long>(i) * kCellPointerSize, Word(d, at + 4), Word(d, at + 8), Word(d, at + 16), Word(d, at + 20),
        Word(d, at + 24), Word(d, at + 32)));
  }
  keys_ = std::move(keys);
  rows_.clear();
  rowCount_ = 0;
  return 1;
}

int CTarnDataSrc::LoadRows(HTDATA dataObject) {
  rowCount_ = 0;
  long needed = TDATA_GetRows(dataObject, 0, 0, 0, nullptr, 0, 0);
  if (needed == -3) needed = 0;
  if (needed == 0) {
    rows_.clear();
    return 1;
  }
  const auto fail = [this] {
    rows_.clear();
    rowCount_ = 0;
    vzk::ui::MessageBeep();
    return 0;
  };
  // A row of the data object must be a row of this table: one cell pointer per column.
  const long count = TDATA_GetRowCount(dataObject, 0);
  if (needed < 0 || rowSize_ <= 0 || count <= 0 || needed % rowSize_ != 0 || needed / rowSize_ != count) return fail();
  // Resized, not filled: the copy writes every entry, and a table as long as the last one
  // is taken over as it is.
  rows_.resize(static_cast<size_t>(needed) / sizeof(const unsigned char*));
  const long copied = TDATA_GetRows(dataObject, 0, 0, 0, rows_.data(), needed, count);
  if (copied != needed) return fail();
  rowCount_ = count;
  return 1;
}

const unsigned char* CTarnDataSrc::CellPointer(long row, long column) const {
  if (row < 0 || row >= rowCount_ || column < 0 || column >= GetColumnCount()) return nullptr;
  const CTarnDataSrcCol* col = columns_.GetAt(static_cast<int>(column));
  if (col == nullptr || col->GetOffset() < 0 || col->GetOffset() + kCellPointerSize > rowSize_) return nullptr;
  return CTarnReadCellPointer(GetRowTable(), static_cast<size_t>(row * rowSize_ + col->GetOffset()));
}

int CTarnDataSrc::GetCellText(long row, long column, std::string& text) const {
  const unsigned char* cell = CellPointer(row, column);
  if (cell == nullptr) return 0;
  const CTarnDataSrcCol* col = columns_.GetAt(static_cast<int>(column));
  return CTarnCellText(col->GetType(), cell, col->GetSize(), &text) ? 1 : 0;
}

int CTarnDataSrc::GetRowKey(long row, std::string& key) const {
  if (keys_.empty()) return 0;
  std::string joined;
  for (size_t k = 0; k < keys_.size(); ++k) {
    std::string part;
    if (!GetCellText(row, keys_[k], part)) return 0;
    if (k > 0) joined += ':';
    joined += part;
  }
  key = joined;
  return 1;
}

long CTarnDataSrc::FindRow(const std::string& key) const {
  if (keys_.empty() || rowCount_ <= 0) return -1;
  for (long r = 0; r < rowCount_; ++r) {
    std::string k;
    if (!GetRowKey(r, k)) return -1;
    if (k == key) return r;
  }
  return -1;
}
