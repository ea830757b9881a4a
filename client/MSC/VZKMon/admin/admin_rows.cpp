// Reading the rows of a list reply by column name. The whole layout is checked against its
// own sizes before the first row is built: a reply that does not fit builds nothing.
#include <string.h>
#include <strings.h>

#include "tsl/bytes.h"
#include "vzkmon/admin_exchange.h"

namespace {

constexpr size_t kDictHeader = 36, kDictColumn = 128, kTypeAt = 0, kSizeAt = 12, kOffsetAt = 28, kBlockAt = 32,
                 kNameAt = 36;
constexpr size_t kNameChars = kDictColumn - kNameAt;
constexpr size_t kRowsHeader = 8, kBlockHeader = 20;

struct DictColumn {
  int32_t type, size, offset, block;
  std::string name;
};
struct Block {
  int32_t id, count, length;
  const unsigned char* rows;
};

// The columns and blocks when they fit their bytes.
bool Layout(const CTarnResultSet& r, std::vector<DictColumn>* columns, std::vector<Block>* blocks) {
  const unsigned char* d = r.dict.get();
  const size_t dl = r.dictLength > 0 ? static_cast<size_t>(r.dictLength) : 0;
  if (d == nullptr || dl < kDictHeader) return false;
  const int32_t count = tsl::Load32(d);
  if (count < 0 || static_cast<uint64_t>(count) > (dl - kDictHeader) / kDictColumn) return false;
  for (int32_t c = 0; c < count; ++c) {
    const unsigned char* rec = d + kDictHeader + kDictColumn * static_cast<size_t>(c);
    const auto* n = reinterpret_cast<const char*>(rec + kNameAt);
    columns->push_back({tsl::Load32(rec, kTypeAt), tsl::Load32(rec, kSizeAt), tsl::Load32(rec, kOffsetAt),
                        tsl::Load32(rec, kBlockAt), std::string(n, strnlen(n, kNameChars))});
    const DictColumn& col = columns->back();
    if (col.size < 0 || col.offset < 0) return false;
    if ((col.type == kTarnColumnLong || col.type == kTarnColumnTime) && col.size < 4) return false;
  }
  const unsigned char* rows = r.rows.get();
  const size_t rl = r.rowsLength > 0 ? static_cast<size_t>(r.rowsLength) : 0;
  if (rows == nullptr) return true;  // no row part: no block
  if (rl < kRowsHeader) return false;
  const int32_t blockCount = tsl::Load32(rows);
  if (blockCount < 0) return false;
  size_t at = kRowsHeader;
  for (int32_t b = 0; b < blockCount; ++b) {
    if (rl - at < kBlockHeader) return false;
    const unsigned char* h = rows + at;
    const Block block{tsl::Load32(h), tsl::Load32(h, 4), tsl::Load32(h, 8), h + kBlockHeader};
    if (block.count < 0 || block.length < 0) return false;
    const uint64_t bytes = static_cast<uint64_t>(block.count) * static_cast<uint64_t>(block.length);
    if (bytes > rl - at - kBlockHeader) return false;
    for (const DictColumn& col : *columns)
      if (col.block == block.id && static_cast<int64_t>(col.offset) + col.size > block.length) return false;
    blocks->push_back(block);
    at += kBlockHeader + static_cast<size_t>(bytes);
  }
  return true;
}

}  // namespace

struct CTarnRowReader {
  static void Bind(CTarnRowView& v, const unsigned char* row) { v.row_ = row; }
  static std::vector<CTarnRowView::Cell>& Cells(CTarnRowView& v) { return v.cells_; }
};

bool CTarnRowView::Has(size_t i) const { return i < cells_.size() && cells_[i].present; }
int32_t CTarnRowView::Type(size_t i) const { return Has(i) ? cells_[i].type : 0; }

std::string CTarnRowView::Text(size_t i) const {
  if (!Has(i) || cells_[i].type != kTarnColumnText) return {};
  const auto* p = reinterpret_cast<const char*>(row_ + cells_[i].offset);
  return std::string(p, strnlen(p, static_cast<size_t>(cells_[i].size)));
}

void CTarnRowView::TextInto(size_t i, std::string* out) const {
  if (!Has(i) || cells_[i].type != kTarnColumnText) {
    out->clear();
    return;
  }
  const auto* p = reinterpret_cast<const char*>(row_ + cells_[i].offset);
  out->assign(p, strnlen(p, static_cast<size_t>(cells_[i].size)));
}

int32_t CTarnRowView::Long(size_t i) const {
  if (!Has(i) || (cells_[i].type != kTarnColumnLong && cells_[i].type != kTarnColumnTime)) return 0;
  return tsl::Load32(row_, static_cast<size_t>(cells_[i].offset));
}

size_t TarnCountRows(const CTarnResultSet& result) {
  std::vector<DictColumn> columns;
  std::vector<Block> blocks;
  if (!Layout(result, &columns, &blocks)) return 0;
  size_t n = 0;
  for (const Block& b : blocks)
    if (b.length > 0) n += static_cast<size_t>(b.count);
  return n;
}

CTarnReadOutcome TarnReadRows(const CTarnResultSet& result, const std::vector<CTarnColumnSpec>& specs,
                              const std::function<bool(const CTarnRowView&)>& build) {
  CTarnReadOutcome out;
  std::vector<DictColumn> columns;
  std::vector<Block> blocks;
  if (!Layout(result, &columns, &blocks)) {
    out.end = CTarnReadEnd::kBadLayout;
    return out;
  }
  if (blocks.empty()) {
    out.end = CTarnReadEnd::kEmptyBlock;
    return out;
  }
  CTarnRowView view;
  for (const Block& block : blocks) {
    if (block.count == 0) {
      out.end = CTarnReadEnd::kEmptyBlock;
      return out;
    }
    // The block's columns, each needed one exactly once, an optional one at most once.
    std::vector<int> found(specs.size(), -1);
    bool doubled = false;
    for (size_t c = 0; c < columns.size(); ++c) {
      if (columns[c].block != block.id) continue;
      for (size_t s = 0; s < specs.size(); ++s) {
        if (strcasecmp(columns[c].name.c_str(), specs[s].name) != 0) continue;
        if (found[s] >= 0) doubled = true;
        found[s] = static_cast<int>(c);
      }
    }
    bool missing = doubled;
    for (size_t s = 0; s < specs.size(); ++s)
      if (found[s] < 0 && !specs[s].optional) missing = true;
    if (missing) {
      out.end = CTarnReadEnd::kColumns;
      return out;
    }
    std::vector<CTarnRowView::Cell>& cells = CTarnRowReader::Cells(view);
    cells.assign(specs.size(), {});
    bool wrongType = false;
    for (size_t s = 0; s < specs.size(); ++s) {
      if (found[s] < 0) continue;
      const DictColumn& col = columns[static_cast<size_t>(found[s])];
      const bool known = col.type == kTarnColumnLong || col.type == kTarnColumnText || col.type == kTarnColumnTime;
      if (!known || (specs[s].type != 0 && col.type != specs[s].type)) wrongType = true;
      cells[s] = {col.type, col.offset, col.size, true};
    }
    if (wrongType) {
      out.end = CTarnReadEnd::kWrongType;
      return out;
    }
    for (int32_t r = 0; r < block.count; ++r) {
      CTarnRowReader::Bind(view, block.rows + static_cast<size_t>(r) * static_cast<size_t>(block.length));
      if (!build(view)) {
        out.end = CTarnReadEnd::kBuildFailed;
        return out;
      }
      ++out.rows;
    }
  }
  return out;
}
