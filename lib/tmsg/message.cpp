// Building, sending, wrapping and accepting messages.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "byte_order.h"
#include "msg_internal.h"
#include "tsl/bytes.h"
#include "tsl/status.h"
#include "tsl/times.h"

namespace tmsg {

// Builds messages as one block of 32-bit header words, destination triples, a slot word and data,
// and takes that block into and out of the form that travels. Sending checks the header, swaps it
// to network order in place and writes the block as one frame. A received frame goes through
// TMSG_AcceptFrame, which swaps the header back and validates it, before the accessors can rely on
// its counts and offsets. With n triples the slot lies at byte 56 + 12n and the data at 60 + 12n,
// a rule that building and validation share.
int32_t HeaderWord(const TMSG* m, int i) { return tsl::Load32(Bytes(m), 4 * i); }
void SetHeaderWord(TMSG* m, int i, int32_t v) { tsl::Store32(Bytes(m), 4 * i, v); }

namespace {

// The header words that travel in network order, 14 and max(n, 1) triples, are swapped
// where they lie, each word whole, so that a message shorter than that (no triples and
// under 8 data bytes) is never read or written past its end.
void ConvertHeader(unsigned char* msg, long size, long n, bool toNetwork) {
  (void)toNetwork;  // a swap is its own inverse
  if (size < 56 || n < 0) return;
  const size_t words = static_cast<size_t>(14 + 3 * (n < 1 ? 1 : n));
  // The division drops an incomplete last word. With n = 0 and 60 bytes, 17 words are wanted and
  // 15 are swapped; with n = 2 and enough bytes it is 20 words, ending at byte 80.
  const size_t inside = std::min(words, static_cast<size_t>(size / 4));
  if (TSL_BigEndian()) return;
  for (size_t i = 0; i < inside; ++i) tsl::Store32(msg, 4 * i, TSL_EndSwap4(tsl::Load32(msg, 4 * i)));
}

}  // namespace

// The triple count decides how many words are swapped, so it has to be read while word 13 is still
// in host order. HeaderToHost reads the same word as big-endian for that reason.
void HeaderToNetwork(unsigned char* msg, long size) {
  if (size < 56) return;
  ConvertHeader(msg, size, tsl::Load32(msg, 52), true);
}

void HeaderToHost(unsigned char* msg, long size) {
  if (size < 56) return;
  ConvertHeader(msg, size, static_cast<int32_t>(tsl::LoadBE32(msg, 52)), false);
}

}  // namespace tmsg

using tmsg::HeaderWord;
using tmsg::SetHeaderWord;

namespace {

TMSG* AllocMessage(long type, const TMSG_CMDID* cmdId, const int32_t* slot,
                   const TMSG_TRIPLE* sender, long n, const TMSG_TRIPLE* dests, long dataLength,
                   long location) {
  // The count is bounded first, so 12 * n cannot overflow, and the data limit then keeps the total
  // within a signed 32-bit header word.
  if (n < 0 || n > 100000 || dataLength < 0 || dataLength > INT32_MAX - 60 - 12 * n ||
      (n > 0 && dests == nullptr)) {
    TSL_PushStatus(location + 20, -1, 0, "Invalid message arguments (%ld triples, %ld data bytes)!",
                   n, dataLength);
    return nullptr;
  }
  // Two triples and 100 data bytes give 60 + 24 + 100 = 184, with the slot at 80 and the data at
  // 84. Because of calloc the slot is 0 when none is given, and the data is zero until a builder
  // fills it.
  const long total = 60 + 12 * n + dataLength;
  auto* m = static_cast<TMSG*>(std::calloc(1, static_cast<size_t>(total)));
  if (m == nullptr) {
    TSL_PushStatus(location + 10, -1, 0, "Cannot allocate memory for message!");
    return nullptr;
  }
  SetHeaderWord(m, 0, static_cast<int32_t>(TMSG_SIGNATURE));
  SetHeaderWord(m, 1, 0);
  SetHeaderWord(m, 2, static_cast<int32_t>(total));
  SetHeaderWord(m, 3, static_cast<int32_t>(type));
  SetHeaderWord(m, 4, cmdId != nullptr ? cmdId->session : 0);
  SetHeaderWord(m, 5, cmdId != nullptr ? cmdId->sequence : 0);
  SetHeaderWord(m, 6, tmsg::kHostBigEndian ? 1 : 0);
  SetHeaderWord(m, 7, static_cast<int32_t>(56 + 12 * n));
  SetHeaderWord(m, 8, static_cast<int32_t>(dataLength));
  SetHeaderWord(m, 9, static_cast<int32_t>(60 + 12 * n));
  for (int i = 0; i < 3; ++i) SetHeaderWord(m, 10 + i, sender != nullptr ? sender->w[i] : 0);
  SetHeaderWord(m, 13, static_cast<int32_t>(n));
  for (long t = 0; t < n; ++t) {
    for (int i = 0; i < 3; ++i) SetHeaderWord(m, static_cast<int>(14 + 3 * t + i), dests[t].w[i]);
  }
  if (slot != nullptr) tsl::Store32(tmsg::Bytes(m) + 56 + 12 * n, 0, *slot);
  return m;
}

bool BadMsgPointer(const void* p) { return TIPC_IsBadPointer(p); }

}  // namespace

TMSG* TMSG_BuildMessage(long type, const TMSG_CMDID* cmdId, const int32_t* slot,
                        const TMSG_TRIPLE* sender, long n, const TMSG_TRIPLE* dests,
                        long dataLength, const void* data) {
  if (data == nullptr && dataLength > 0) {
    TSL_PushStatus(2050030, -1, 0, "Null data pointer for %ld data bytes!", dataLength);
    return nullptr;
  }
  TMSG* m = AllocMessage(type, cmdId, slot, sender, n, dests, dataLength, 2050000);
  if (m != nullptr && dataLength > 0) {
    std::memcpy(tmsg::Bytes(m) + 60 + 12 * n, data, static_cast<size_t>(dataLength));
  }
  return m;
}

namespace {

// Bytes of the pieces taken back to back, read from a logical offset onwards.
class PieceReader {
 public:
  explicit PieceReader(std::span<const TMSG_PIECE> pieces) : pieces_(pieces) {}
  // Copies len bytes from logical offset at (at or after the last one asked for); false
  // when the pieces end first.
  bool Read(int64_t at, unsigned char* out, size_t len) {
    while (len > 0) {
      // Steps over used-up and empty pieces. start_ just moves forward, so an offset before the
      // current piece cannot be reached again and a second pass needs a new reader.
      while (piece_ < pieces_.size() && at >= start_ + pieces_[piece_].length) {
        start_ += pieces_[piece_].length;
        ++piece_;
      }
      if (piece_ == pieces_.size()) return false;
      const auto* p = static_cast<const unsigned char*>(pieces_[piece_].data);
      // Copies up to the end of the current piece and loops for the rest: with pieces of 10 and 20
      // bytes, reading 8 bytes from offset 8 takes 2 from the first and 6 from the second.
      const size_t n = std::min(len, static_cast<size_t>(start_ + pieces_[piece_].length - at));
      std::memcpy(out, p + (at - start_), n);
      out += n;
      at += static_cast<int64_t>(n);
      len -= n;
    }
    return true;
  }

 private:
  std::span<const TMSG_PIECE> pieces_;
  size_t piece_ = 0;
  int64_t start_ = 0;  // the logical offset of pieces_[piece_]
};

}  // namespace

// Works in two passes: the first reads just the block headers to learn how many bytes the blocks
// take, the second copies that many behind the block count and value. No message is allocated
// until the blocks are known to fit.
TMSG* TMSG_BuildResultMessagePieces(const TMSG_CMDID* cmdId, const int32_t* slot, const TMSG_TRIPLE* sender, long n,
                                    const TMSG_TRIPLE* dests, long blockCount, const TMSG_PIECE* pieces,
                                    long pieceCount, long value) {
  bool badPiece = pieceCount < 0 || (pieceCount > 0 && pieces == nullptr);
  int64_t blocksLength = 0;
  for (long i = 0; !badPiece && i < pieceCount; ++i) {
    badPiece = pieces[i].length < 0 || (pieces[i].length > 0 && pieces[i].data == nullptr);
    blocksLength += pieces[i].length;
  }
  if (blockCount < 0 || badPiece) {
    TSL_PushStatus(2060030, -1, 0, "Invalid result blocks (%ld blocks, %ld bytes)!", blockCount,
                   static_cast<long>(blocksLength));
    return nullptr;
  }
  const std::span<const TMSG_PIECE> all(pieces, static_cast<size_t>(pieceCount));
  // Walk the blocks as the builder would copy them; they must lie inside what was given.
  PieceReader walk(all);
  int64_t used = 0;
  for (long i = 0; i < blockCount; ++i) {
    unsigned char head[8];
    // Row count and row length are bytes 4 to 11 of a block header, in host order. The header may
    // straddle two pieces, hence the copy into head.
    if (used + TMSG_BLOCK_HEADER > blocksLength || !walk.Read(used + 4, head, sizeof head)) {
      used = INT64_MAX;
      break;
    }
    const int64_t rows = tsl::Load32(head);
    const int64_t rowLen = tsl::Load32(head, 4);
    // The factors are 32-bit values multiplied in 64 bits, so the product cannot overflow: 3 rows
    // of 40 bytes give 120. A block with no rows or empty rows is a bare header.
    const int64_t raw = rows > 0 && rowLen > 0 ? rows * rowLen : 0;
    if (rows < 0 || rowLen < 0 || raw > blocksLength - used - TMSG_BLOCK_HEADER) {
      used = INT64_MAX;
      break;
    }
    used += TMSG_BLOCK_HEADER + raw;
  }
  if (used == INT64_MAX) {
    TSL_PushStatus(2060040, -1, 0, "Result blocks do not fit in %ld bytes!", static_cast<long>(blocksLength));
    return nullptr;
  }
  // Counts the bytes walked, not the bytes given, so a surplus after the last block is left out.
  // With no blocks the data is just the 8 bytes of count and value.
  const long dataLength = static_cast<long>(8 + used);
  TMSG* m = AllocMessage(TMSG_TYPE_RESULT, cmdId, slot, sender, n, dests, dataLength, 2060000);
  if (m == nullptr) return nullptr;
  unsigned char* d = tmsg::Bytes(m) + 60 + 12 * n;
  tsl::Store32(d, 0, static_cast<int32_t>(blockCount));
  tsl::Store32(d, 4, static_cast<int32_t>(value));
  // A fresh reader starts again at offset 0. Its result needs no test, since the walk has shown
  // that this many bytes are there.
  PieceReader copy(all);
  copy.Read(0, d + 8, static_cast<size_t>(used));
  return m;
}

TMSG* TMSG_BuildResultMessage(const TMSG_CMDID* cmdId, const int32_t* slot,
                              const TMSG_TRIPLE* sender, long n, const TMSG_TRIPLE* dests,
                              long blockCount, const void* blocks, long blocksLength, long value) {
  const TMSG_PIECE whole{blocks, blocksLength};
  return TMSG_BuildResultMessagePieces(cmdId, slot, sender, n, dests, blockCount, &whole, 1, value);
}

void TMSG_Free(TMSG* msg) {
  if (!BadMsgPointer(msg)) std::free(msg);
}

long TMSG_SendMessage(HTMSGQ queue, TMSG* msg, long timeoutMs) {
  if (BadMsgPointer(queue)) {
    TSL_PushStatus(2070010, -1, 0, "Null HTMSGQ specified!");
    return -1;
  }
  if (BadMsgPointer(msg) || static_cast<uint32_t>(HeaderWord(msg, 0)) != TMSG_SIGNATURE) {
    TSL_PushStatus(2070020, -1, 0, "Invalid signiture in TMSG!");
    return -1;
  }
  const long total = HeaderWord(msg, 2);
  const long n = HeaderWord(msg, 13);
  if (total < 60 || n < 0 || 60 + 12 * static_cast<int64_t>(n) > total) {
    TSL_PushStatus(2070030, -1, 0, "Invalid TMSG header (total %ld, %ld triples)!", total, n);
    return -1;
  }
  HTIPC conn = tmsg::QueueConnection(queue);
  // The swap happens in the caller's message and is not undone, so on a little-endian host the
  // header accessors no longer fit it afterwards, whether or not the write succeeds. That is also
  // why total is read beforehand. The memory stays the caller's.
  tmsg::HeaderToNetwork(tmsg::Bytes(msg), total);
  return TIPC_Writemsg(conn, msg, total, timeoutMs);
}

// The record points at the message itself, not at a copy, so TMSG_FreeMessage on it releases both
// and TMSG_Free must not follow. On failure the message remains the caller's.
TIPC_MSG* TMSG_WrapMessage(TMSG* msg) {
  const auto v = reinterpret_cast<intptr_t>(msg);
  if (msg == nullptr || v == -1 || v == -2) {
    return reinterpret_cast<TIPC_MSG*>(static_cast<intptr_t>(-1));
  }
  auto* rec = new (std::nothrow) TIPC_MSG{HeaderWord(msg, 2), tmsg::Bytes(msg)};
  if (rec == nullptr) return reinterpret_cast<TIPC_MSG*>(static_cast<intptr_t>(-1));
  return rec;
}

// Expects the header in host order, so a received frame has to pass TMSG_AcceptFrame first. The
// result points into the record's data and is valid no longer than that; failures give the address
// -1, not null.
TMSG* TMSG_GetHeader(TIPC_MSG* handle) {
  if (BadMsgPointer(handle)) {
    TSL_PushStatus(2100010, -1, 0, "Invalid HTMSG specified!");
    return reinterpret_cast<TMSG*>(static_cast<intptr_t>(-1));
  }
  if (BadMsgPointer(handle->data) || handle->size < 60 ||
      tsl::Load32(handle->data) != static_cast<int32_t>(TMSG_SIGNATURE)) {
    TSL_PushStatus(2100020, -1, 0, "IPC Message is not a valid TMSG!");
    return reinterpret_cast<TMSG*>(static_cast<intptr_t>(-1));
  }
  return reinterpret_cast<TMSG*>(handle->data);
}

int TMSG_FreeMessage(TIPC_MSG* handle) { return TIPC_FreeMsg(handle); }

int TMSG_ReadHeader(const TMSG* msg, TMSG_HEADER* out) {
  if (BadMsgPointer(msg) || out == nullptr) return -1;
  int32_t w[14];
  for (int i = 0; i < 14; ++i) w[i] = HeaderWord(msg, i);
  out->signature = w[0];
  out->zero = w[1];
  out->totalLength = w[2];
  out->type = w[3];
  out->cmdId = {w[4], w[5]};
  out->byteOrder = w[6];
  out->slotOffset = w[7];
  out->dataLength = w[8];
  out->dataOffset = w[9];
  out->sender = {{w[10], w[11], w[12]}};
  out->destCount = w[13];
  return 0;
}

int TMSG_GetDestination(const TMSG* msg, long index, TMSG_TRIPLE* out) {
  if (BadMsgPointer(msg) || out == nullptr) return -1;
  // An index outside the count gives -3, apart from the -1 for bad pointers. With two triples,
  // index 1 reads words 17 to 19.
  if (index < 0 || index >= HeaderWord(msg, 13)) return -3;
  for (int i = 0; i < 3; ++i) out->w[i] = HeaderWord(msg, static_cast<int>(14 + 3 * index + i));
  return 0;
}

// Goes by the offset in header word 9 without checking it, so the message has to be one built here
// or already validated. TMSG_GetSlot relies on word 7 in the same way, and its 0 for a bad pointer
// looks like a slot of 0.
unsigned char* TMSG_GetDataPtr(TMSG* msg) {
  if (BadMsgPointer(msg)) return nullptr;
  return tmsg::Bytes(msg) + HeaderWord(msg, 9);
}

int32_t TMSG_GetSlot(const TMSG* msg) {
  if (BadMsgPointer(msg)) return 0;
  return tsl::Load32(tmsg::Bytes(msg) + HeaderWord(msg, 7));
}

int TMSG_ValidateMessage(const TMSG* msg, long size) {
  if (BadMsgPointer(msg) || size < 60) {
    TSL_PushStatus(2200010, -1, 0, "Message of %ld bytes is shorter than a message header!", size);
    return -1;
  }
  if (static_cast<uint32_t>(HeaderWord(msg, 0)) != TMSG_SIGNATURE) {
    TSL_PushStatus(2200020, -1, 0, "IPC Message is not a valid TMSG!");
    return -1;
  }
  const int64_t total = HeaderWord(msg, 2);
  const int64_t n = HeaderWord(msg, 13);
  const int64_t slotOff = HeaderWord(msg, 7);
  const int64_t dataLen = HeaderWord(msg, 8);
  const int64_t dataOff = HeaderWord(msg, 9);
  const int32_t order = HeaderWord(msg, 6);
  // The checks that follow measure against total, so it is first tied to the real frame length.
  if (total != size) {
    TSL_PushStatus(2200030, -1, 0, "Message total length %ld differs from its frame of %ld bytes!",
                   static_cast<long>(total), size);
    return -1;
  }
  if (n < 0 || 60 + 12 * n > total) {
    TSL_PushStatus(2200040, -1, 0, "Message with %ld destination triples does not fit %ld bytes!",
                   static_cast<long>(n), size);
    return -1;
  }
  // Neither gaps nor overlaps are accepted: with one triple and a total of 100, the slot must be
  // at 68, the data at 72 and the data length 28.
  if (slotOff != 56 + 12 * n || dataOff != 60 + 12 * n || dataLen < 0 || dataOff + dataLen != total) {
    TSL_PushStatus(2200050, -1, 0,
                   "Message offsets do not fit its length (slot %ld, data %ld+%ld, total %ld)!",
                   static_cast<long>(slotOff), static_cast<long>(dataOff), static_cast<long>(dataLen),
                   static_cast<long>(total));
    return -1;
  }
  if (order != 0 && order != 1) {
    TSL_PushStatus(2200060, -1, 0, "Message byte-order flag %ld is neither 0 nor 1!",
                   static_cast<long>(order));
    return -1;
  }
  return tmsg::ValidateData(HeaderWord(msg, 3), tmsg::Bytes(msg) + dataOff, static_cast<long>(dataLen),
                            order == 1)
             ? 0
             : -1;
}

// Meant to run once per frame, since on a little-endian host a second call would swap the header
// again. A frame refused by the first two checks is left as it came, one refused by
// TMSG_ValidateMessage is left in host order. In either case it is still the caller's to free.
int TMSG_AcceptFrame(TIPC_MSG* frame) {
  if (BadMsgPointer(frame) || BadMsgPointer(frame->data) || frame->size < 60) {
    TSL_PushStatus(2200010, -1, 0, "Message of %ld bytes is shorter than a message header!",
                   BadMsgPointer(frame) ? -1L : static_cast<long>(frame->size));
    return -1;
  }
  // The triple count is checked against the frame before any header word is swapped.
  const int64_t n = static_cast<int32_t>(tsl::LoadBE32(frame->data, 52));
  if (n < 0 || 60 + 12 * n > frame->size) {
    TSL_PushStatus(2200040, -1, 0, "Message with %ld destination triples does not fit %ld bytes!",
                   static_cast<long>(n), static_cast<long>(frame->size));
    return -1;
  }
  tmsg::HeaderToHost(frame->data, frame->size);
  return TMSG_ValidateMessage(reinterpret_cast<TMSG*>(frame->data), frame->size);
}
