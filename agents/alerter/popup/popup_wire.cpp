// Records of alert messages between the alerter and its popup program.
#include "alertpopup/popup_wire.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tmsg/message.h"
#include "tsl/bytes.h"

namespace talertpopup {

// A record is the data's length as a big-endian 32-bit number, then the data bytes alone. A bad
// pointer, a size of zero or less, or one above kMaxRecordBytes gives an empty vector, never a
// partial record.
std::vector<unsigned char> EncodeRecord(const TIPC_MSG* message) {
  if (TIPC_IsBadPointer(message) || TIPC_IsBadPointer(message->data) || message->size <= 0 ||
      static_cast<uint32_t>(message->size) > kMaxRecordBytes)
    return {};
  const auto n = static_cast<uint32_t>(message->size);
  std::vector<unsigned char> out(kLengthBytes + n);
  tsl::StoreBE32(out.data(), 0, static_cast<int32_t>(n));
  std::memcpy(out.data() + kLengthBytes, message->data, n);
  return out;
}

void RecordReader::Feed(const unsigned char* bytes, size_t count) {
  // What belongs to a refused record is dropped as it comes, never kept.
  const size_t skipped = std::min(skip_, count);
  skip_ -= skipped;
  pending_.insert(pending_.end(), bytes + skipped, bytes + count);
}

// Takes at most one record off the front. kNone leaves the buffered bytes as they are until Feed
// brings more.
RecordReader::Item RecordReader::Next(std::vector<unsigned char>* record) {
  if (skip_ > 0 || pending_.size() < kLengthBytes) return Item::kNone;
  // Read as unsigned, so a negative length becomes a huge one and is refused below.
  const auto length = static_cast<uint32_t>(tsl::LoadBE32(pending_.data()));
  if (length > kMaxRecordBytes) {
    const size_t have = pending_.size() - kLengthBytes;
    const size_t dropped = std::min<size_t>(have, length);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(kLengthBytes + dropped));
    // With 100 bytes of the refused body buffered, length - 100 are still to come; Feed discards
    // them, and pending_ stays empty until skip_ reaches 0.
    skip_ = length - dropped;
    return Item::kRefused;
  }
  if (pending_.size() - kLengthBytes < length) return Item::kNone;
  const auto begin = pending_.begin() + static_cast<std::ptrdiff_t>(kLengthBytes);
  const auto end = begin + static_cast<std::ptrdiff_t>(length);
  record->assign(begin, end);
  pending_.erase(pending_.begin(), end);
  return Item::kRecord;
}

// Whole records not yet taken count too, so this tells of a cut record only after Next returned
// kNone.
bool RecordReader::InsideRecord() const { return skip_ > 0 || !pending_.empty(); }

// Works on a malloc copy, which is freed here when validation or wrapping fails.
TIPC_MSG* MessageOfRecord(const std::vector<unsigned char>& record) {
  if (record.size() < static_cast<size_t>(TMSG_HEADER_BYTES) + 4 || record.size() > kMaxRecordBytes) return nullptr;
  auto* bytes = static_cast<unsigned char*>(std::malloc(record.size()));
  if (bytes == nullptr) return nullptr;
  std::memcpy(bytes, record.data(), record.size());
  auto* msg = reinterpret_cast<TMSG*>(bytes);
  // The header's own total length must be the record's: the message's checks then hold
  // every offset and count to these bytes.
  if (TMSG_ValidateMessage(msg, static_cast<long>(record.size())) != 0) {
    std::free(bytes);
    return nullptr;
  }
  TIPC_MSG* handle = TMSG_WrapMessage(msg);
  if (TIPC_IsBadPointer(handle)) {
    std::free(bytes);
    return nullptr;
  }
  return handle;
}

}  // namespace talertpopup
