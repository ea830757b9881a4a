#pragma once
// What the alerter and its popup program vzkalertdg say over the two pipes between them.
//
// Alerter to program (the program's standard input): records, each a 4-byte big-endian
// length and then that many bytes, a whole alert message (350) with its header in host
// order, as the alerter built it. Program to alerter (its standard output): one ready byte
// once the window exists, then one answer byte per record, in the order of the records.
// The program ends when its input ends or the operator closes the window.
//
// The program reads its input as untrusted: a record is taken only when its length lies
// between a message header and kMaxRecordBytes, all of it arrived, and it holds one valid
// message of exactly that length; any other record is refused, and never read past its end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tmsg/ipc.h"

namespace talertpopup {

inline constexpr uint8_t kAnswerTaken = 0;    // the popup lists the alert
inline constexpr uint8_t kAnswerRefused = 1;  // the record or the alert was refused
inline constexpr uint8_t kAnswerReady = 2;    // the window exists (sent once, first)

inline constexpr size_t kLengthBytes = 4;
inline constexpr uint32_t kMaxRecordBytes = 64 * 1024;

// The record of a message handle (its size and bytes); empty for a bad handle.
std::vector<unsigned char> EncodeRecord(const TIPC_MSG* message);

// Splits what arrives into records. Feed it bytes as they come; Next hands out each record
// once it is whole. A record whose length is out of bounds is reported as refused, and its
// bytes are skipped as they arrive, so the records after it are read in step.
class RecordReader {
 public:
  enum class Item { kNone, kRecord, kRefused };

  void Feed(const unsigned char* bytes, size_t count);
  // The next whole record into *record (kRecord), a refused one (kRefused), or kNone until
  // more bytes come.
  Item Next(std::vector<unsigned char>* record);
  // True when bytes of an unfinished record (or its length) wait: input that ends now ended
  // inside a record.
  bool InsideRecord() const;

 private:
  std::vector<unsigned char> pending_;
  size_t skip_ = 0;  // bytes of a refused record still to pass over
};

// The message handle of a record (the caller frees it with TSESS_FreeMessage), or NULL when
// the bytes are not one valid message of exactly their length.
TIPC_MSG* MessageOfRecord(const std::vector<unsigned char>& record);

}  // namespace talertpopup
