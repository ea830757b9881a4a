// Reading received messages without ever reading past their data.
#include "replies.h"

#include <strings.h>

#include <cstring>

#include "tsl/status.h"

namespace qelif {

// Turns raw session messages into checked values that the exports can read. WaitById fetches a
// message and hands its ownership to the caller, and View exposes its header and data bytes. The
// status readers convert the message and then go through View. DictionaryFits has to accept a
// dictionary before ReadResult uses it, and ReadResult has to accept a result before
// ResultView::Cell or CellText reads from it, since those two check no ranges. The views hold
// pointers and no copies, so the message must outlive them.
WaitResult WaitById(HTSESS session, const TMSG_CMDID& id, long timeoutMs, Message* out) {
  TIPC_MSG* m = TSESS_GetMessage(session, TMSGQ_BY_CMDID, &id, 1, 1, timeoutMs);
  const auto code = reinterpret_cast<intptr_t>(m);
  // Null and -2 both mean that nothing came in time. They are tested before IsBadPointer so that
  // neither is reported as a failed session; in both cases out is left as it was.
  if (m == nullptr || code == -2) return WaitResult::TimedOut;
  if (IsBadPointer(m)) return WaitResult::Failed;
  out->reset(m);
  return WaitResult::Message;
}

bool View(TIPC_MSG* m, MessageView* out) {
  TMSG* t = TSESS_GetMessageHeader(m);
  if (IsBadPointer(t) || TMSG_ReadHeader(t, &out->header) != 0) return false;
  out->data = TSESS_GetMessageData(m);
  // A missing data pointer or a negative dataLength gives length 0, and the next line then clears
  // data. So data is non-null exactly when length is above 0, and callers may test either.
  out->length = out->data == nullptr || out->header.dataLength < 0 ? 0 : out->header.dataLength;
  if (out->length == 0) out->data = nullptr;
  return true;
}

long TypeOf(TIPC_MSG* m) { return TSESS_GetMessageType(m); }

namespace {

// The caller must have made sure that TMSG_STATUS_BYTES bytes follow p. The text fills what
// remains after three 32-bit fields and may lack a NUL, hence the bounded strnlen.
StatusRecord StatusAt(const unsigned char* p) {
  StatusRecord r;
  r.location = tsl::Load32(p, 0);
  r.rc = tsl::Load32(p, 4);
  r.errorNo = tsl::Load32(p, 8);
  const char* text = reinterpret_cast<const char*>(p + 12);
  r.text.assign(text, strnlen(text, TMSG_STATUS_BYTES - 12));
  return r;
}

}  // namespace

bool ReadStatus(TIPC_MSG* m, StatusRecord* out) {
  MessageView v;
  // The conversion comes first because the length and the fields are read in host order.
  if (TSESS_ConvertMessage(m, nullptr, 0) != 0 || !View(m, &v) || v.length < TMSG_STATUS_BYTES) return false;
  *out = StatusAt(v.data);
  return true;
}

bool ReadStatusArray(TIPC_MSG* m, StatusRecord* out, bool push) {
  MessageView v;
  if (TSESS_ConvertMessage(m, nullptr, 0) != 0 || !View(m, &v) || v.length < 8) return false;
  // The count is held in 64 bits so that the product in the next check cannot overflow. An array
  // with count 0 is accepted: it yields its flag and an rc of 0.
  const int64_t count = tsl::Load32(v.data, 0);
  if (count < 0 || 8 + count * TMSG_STATUS_BYTES > v.length) return false;
  *out = StatusRecord{};
  out->flag = tsl::Load32(v.data, 4);
  for (int64_t i = 0; i < count; ++i) {
    const StatusRecord e = StatusAt(v.data + 8 + i * TMSG_STATUS_BYTES);
    if (i == 0) {
      // StatusAt knows no flag, so assigning the first entry would reset it to 0; it is saved and
      // put back.
      const int32_t flag = out->flag;
      *out = e;
      out->flag = flag;
    }
    if (push) {
      TSL_STATUS entry{};
      entry.location = e.location;
      entry.rc = e.rc;
      entry.errorNo = e.errorNo;
      tsl::SetStatusText(entry, e.text);
      tsl::PushStatusEntry(entry);
    }
  }
  return true;
}

// Checks the header before the fields in it, and the column count before the column records, so no
// read goes past length.
bool DictionaryFits(const unsigned char* dict, long length, std::string* why) {
  if (dict == nullptr || length < static_cast<long>(tsl::kDictHeaderSize)) {
    *why = "dictionary of " + std::to_string(length) + " bytes has no header";
    return false;
  }
  const int64_t columns = tsl::Load32(dict, 0);
  if (columns < 0 || static_cast<int64_t>(tsl::kDictHeaderSize) + columns * static_cast<int64_t>(tsl::kDictColumnSize) > length) {
    *why = std::to_string(columns) + " columns do not fit a dictionary of " + std::to_string(length) + " bytes";
    return false;
  }
  const int32_t ids = tsl::Load32(dict, 16);
  // The row-id column numbers are four 32-bit slots starting at byte 20, so a larger count would
  // read beyond them.
  if (ids < 0 || ids > 4) {
    *why = std::to_string(ids) + " row-id columns";
    return false;
  }
  for (int i = 0; i < ids; ++i) {
    const int32_t c = tsl::Load32(dict, 20 + 4 * static_cast<size_t>(i));
    if (c < 0 || c >= columns) {
      *why = "row-id column " + std::to_string(c) + " of " + std::to_string(columns) + " columns";
      return false;
    }
  }
  for (int64_t c = 0; c < columns; ++c) {
    const unsigned char* rec = dict + tsl::kDictHeaderSize + tsl::kDictColumnSize * static_cast<size_t>(c);
    // ReadResult tests just the upper end of offset plus size. A negative offset would pass there
    // and let Cell point before the row.
    if (tsl::Load32(rec, 12) < 0 || tsl::Load32(rec, 28) < 0) {
      *why = "column " + std::to_string(c) + " has a negative size or offset";
      return false;
    }
  }
  return true;
}

// Walks the blocks first and then matches the columns to them. When it returns false, out may
// already hold some blocks and must not be used.
bool ReadResult(const unsigned char* result, long length, const TDICT* dict, ResultView* out, std::string* why) {
  *out = ResultView{};
  if (result == nullptr || length < static_cast<long>(tsl::kResultHeaderSize)) {
    *why = "result of " + std::to_string(length) + " bytes has no header";
    return false;
  }
  const int64_t blocks = tsl::Load32(result, 0);
  // A cheap bound before the loop: a block takes more than one byte, so there cannot be more
  // blocks than bytes.
  if (blocks < 0 || blocks > length) {
    *why = std::to_string(blocks) + " data blocks in " + std::to_string(length) + " bytes";
    return false;
  }
  int64_t at = tsl::kResultHeaderSize;
  for (int64_t b = 0; b < blocks; ++b) {
    if (at + static_cast<int64_t>(tsl::kBlockHeaderSize) > length) {
      *why = "data block " + std::to_string(b) + " lies outside the result";
      return false;
    }
    BlockView v;
    v.id = tsl::Load32(result + at, 0);
    v.rows = tsl::Load32(result + at, 4);
    v.rowLength = tsl::Load32(result + at, 8);
    // The product needs 64 bits: 70000 rows of 70000 bytes are 4.9 billion, which a 32-bit product
    // would wrap to a small number that might pass the check.
    const int64_t bytes = static_cast<int64_t>(v.rows) * v.rowLength;
    if (v.rows < 0 || v.rowLength < 0 || at + static_cast<int64_t>(tsl::kBlockHeaderSize) + bytes > length) {
      *why = "data block " + std::to_string(b) + " (" + std::to_string(v.rows) + " rows of " +
             std::to_string(v.rowLength) + " bytes) lies outside the result";
      return false;
    }
    v.data = result + at + tsl::kBlockHeaderSize;
    out->blocks.push_back(v);
    at += static_cast<int64_t>(tsl::kBlockHeaderSize) + bytes;
  }
  out->rowCount = out->blocks.empty() ? 0 : out->blocks.front().rows;
  const int32_t columns = tsl::DictColumnCount(dict);
  // Without rows there is no cell to read, so the columns are not checked and a result without
  // blocks is accepted.
  for (int32_t c = 0; c < columns && out->rowCount > 0; ++c) {
    const TDICTCOL* col = tsl::DictColumn(dict, c);
    const BlockView* block = nullptr;
    for (const BlockView& v : out->blocks) {
      if (v.id == tsl::ColBlock(col)) {
        block = &v;
        break;
      }
    }
    if (block == nullptr || block->rows < out->rowCount) {
      *why = "column " + std::to_string(c) + " refers to block " + std::to_string(tsl::ColBlock(col)) +
             ", which the result lacks or which has fewer rows";
      return false;
    }
    // Ending exactly at the row's end is allowed: offset 20 and size 4 fit a row of 24 bytes,
    // offset 21 does not.
    if (static_cast<int64_t>(tsl::ColOffset(col)) + tsl::ColSize(col) > block->rowLength) {
      *why = "column " + std::to_string(c) + " (offset " + std::to_string(tsl::ColOffset(col)) + ", size " +
             std::to_string(tsl::ColSize(col)) + ") lies outside rows of " + std::to_string(block->rowLength) +
             " bytes";
      return false;
    }
  }
  return true;
}

// Takes the first block with the column's id, just as ReadResult does, so the block read is the
// one that was checked.
const unsigned char* ResultView::Cell(const TDICT* dict, int32_t row, int32_t column) const {
  const TDICTCOL* col = tsl::DictColumn(dict, column);
  for (const BlockView& v : blocks) {
    if (v.id == tsl::ColBlock(col)) {
      return v.data + static_cast<size_t>(row) * static_cast<size_t>(v.rowLength) + static_cast<size_t>(tsl::ColOffset(col));
    }
  }
  return nullptr;
}

std::string CellText(const TDICT* dict, const ResultView& result, int32_t row, int32_t column) {
  const unsigned char* cell = result.Cell(dict, row, column);
  if (cell == nullptr) return {};
  const size_t size = static_cast<size_t>(tsl::ColSize(tsl::DictColumn(dict, column)));
  const char* text = reinterpret_cast<const char*>(cell);
  return std::string(text, strnlen(text, size));
}

int32_t FindColumn(const TDICT* dict, const char* name) {
  const int32_t columns = tsl::DictColumnCount(dict);
  for (int32_t c = 0; c < columns; ++c) {
    const unsigned char* rec = reinterpret_cast<const unsigned char*>(tsl::DictColumn(dict, c));
    const char* colName = reinterpret_cast<const char*>(rec + tsl::kColNameOffset);
    const size_t n = strnlen(colName, tsl::kColNameSize);
    // The lengths are compared as well, so "ID" does not match "ID2". Of several columns with the
    // same name the first one wins.
    if (n == std::strlen(name) && strncasecmp(colName, name, n) == 0) return c;
  }
  return -1;
}

}  // namespace qelif
