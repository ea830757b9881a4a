#pragma once
// Result sets written out by hand for replies that no real peer gives: a listing (310) of
// chosen columns and blocks, as hex for the scripted answers of the test agent and the fake
// QOR.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tsl/bytes.h"

namespace admin_test {

struct Col {
  std::string name;
  int32_t type;  // 3 number, 10 time, 11 text
  int32_t size;
  int32_t offset;
  int32_t block = 1;
};
// A cell value: a number for a number column, else a text.
struct Cell {
  int32_t number = 0;
  std::string text;
  Cell(int32_t n) : number(n) {}  // NOLINT: a table of cells reads better without braces
  Cell(const char* t) : text(t) {}  // NOLINT
};
struct Block {
  int32_t id = 1;
  std::vector<Col> cols;  // the columns its rows are laid out by
  std::vector<std::vector<Cell>> rows;
};

inline int32_t RowLength(const std::vector<Col>& cols) {
  int32_t n = 0;
  for (const Col& c : cols) n = std::max(n, c.offset + c.size);
  return n;
}

// The dictionary of cols and the rows of blocks, as a listing's data.
inline std::vector<unsigned char> Listing(const std::vector<Col>& cols, const std::vector<Block>& blocks) {
  std::vector<unsigned char> dict(36 + 128 * cols.size(), 0);
  tsl::Store32(dict.data(), 0, static_cast<int32_t>(cols.size()));
  for (size_t i = 0; i < cols.size(); ++i) {
    unsigned char* rec = dict.data() + 36 + 128 * i;
    tsl::Store32(rec, 0, cols[i].type);
    tsl::Store32(rec, 12, cols[i].size);
    tsl::Store32(rec, 28, cols[i].offset);
    tsl::Store32(rec, 32, cols[i].block);
    std::memcpy(rec + 36, cols[i].name.data(), cols[i].name.size());
  }
  std::vector<unsigned char> rows(8, 0);
  tsl::Store32(rows.data(), 0, static_cast<int32_t>(blocks.size()));
  for (const Block& b : blocks) {
    const int32_t length = RowLength(b.cols);
    std::vector<unsigned char> h(20, 0);
    tsl::Store32(h.data(), 0, b.id);
    tsl::Store32(h.data(), 4, static_cast<int32_t>(b.rows.size()));
    tsl::Store32(h.data(), 8, length);
    rows.insert(rows.end(), h.begin(), h.end());
    for (const auto& r : b.rows) {
      std::vector<unsigned char> row(static_cast<size_t>(length), 0);
      for (size_t c = 0; c < b.cols.size() && c < r.size(); ++c) {
        unsigned char* at = row.data() + b.cols[c].offset;
        if (b.cols[c].type == 3 || b.cols[c].type == 10) tsl::Store32(at, 0, r[c].number);
        else std::memcpy(at, r[c].text.data(), std::min<size_t>(r[c].text.size(), static_cast<size_t>(b.cols[c].size)));
      }
      rows.insert(rows.end(), row.begin(), row.end());
    }
  }
  std::vector<unsigned char> data(4, 0);
  tsl::Store32(data.data(), 0, static_cast<int32_t>(4 + dict.size()));
  data.insert(data.end(), dict.begin(), dict.end());
  data.insert(data.end(), rows.begin(), rows.end());
  return data;
}

inline std::string Hex(const std::vector<unsigned char>& d) {
  static const char k[] = "0123456789ABCDEF";
  std::string s;
  for (const unsigned char c : d) {
    s += k[c >> 4];
    s += k[c & 15];
  }
  return s.empty() ? "-" : s;
}

inline std::string Unhex(const std::string& h) {
  std::string s;
  for (size_t i = 0; i + 1 < h.size(); i += 2) s += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return s;
}

}  // namespace admin_test
