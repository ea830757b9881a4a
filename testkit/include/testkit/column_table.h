#pragma once
// A table as rows and dictionary column records, the form the NUV agent's column
// expressions read: columns packed in order (LONG 4 bytes, DOUBLE 8, text zero-filled to
// its size), rows appended cell by cell.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "tsl/result.h"

namespace testkit {

class ColumnTable {
 public:
  struct Column {
    std::string name;
    long type;  // TSL_TYPE_LONG, TSL_TYPE_DOUBLE, TSL_TYPE_STRING or any other code (text)
    long size;
  };
  using Cell = std::variant<int32_t, double, std::string>;

  explicit ColumnTable(std::vector<Column> columns) : columns_(std::move(columns)) {
    TDICT* dict = nullptr;
    TSL_CreateDict(&dict, nullptr, static_cast<long>(columns_.size()), 0, 0);
    dict_.reset(dict);
    long count = 0, offset = 0;
    for (const Column& c : columns_) TSL_AddDictCol(dict, &count, &offset, c.name.c_str(), c.type, c.size, 10);
    rowLength_ = static_cast<size_t>(offset);
  }

  void AddRow(const std::vector<Cell>& cells) {
    const size_t at = bytes_.size();
    bytes_.resize(at + rowLength_, 0);
    size_t offset = 0;
    for (size_t i = 0; i < columns_.size() && i < cells.size(); ++i) {
      unsigned char* cell = bytes_.data() + at + offset;
      if (const auto* l = std::get_if<int32_t>(&cells[i])) std::memcpy(cell, l, 4);
      else if (const auto* d = std::get_if<double>(&cells[i])) std::memcpy(cell, d, 8);
      else {
        const std::string& s = std::get<std::string>(cells[i]);
        std::memcpy(cell, s.data(), std::min(s.size(), static_cast<size_t>(columns_[i].size)));
      }
      offset += static_cast<size_t>(columns_[i].size);
    }
    ++rowCount_;
  }

  const void* rows() const { return bytes_.data(); }
  long rowCount() const { return rowCount_; }
  const TDICTCOL* columns() const { return tsl::DictColumn(dict_.get(), 0); }
  TDICTCOL* mutableColumn(long i) { return tsl::DictColumn(dict_.get(), i); }
  long columnCount() const { return static_cast<long>(columns_.size()); }
  size_t rowLength() const { return rowLength_; }

 private:
  struct Free {
    void operator()(TDICT* d) const { std::free(d); }
  };
  std::vector<Column> columns_;
  std::unique_ptr<TDICT, Free> dict_;
  std::vector<unsigned char> bytes_;
  size_t rowLength_ = 0;
  long rowCount_ = 0;
};

}  // namespace testkit
