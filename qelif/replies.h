#pragma once
// Messages as the exports read them: owned message handles, waits by command id, status
// records and status arrays, and dictionaries and results checked against the message
// that carries them before anything is read from them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bad_pointer.h"
#include "tmsg/message.h"
#include "tmsg/session.h"
#include "tsl/result.h"

namespace qelif {

struct MessageFree {
  void operator()(TIPC_MSG* m) const {
    if (!IsBadPointer(m)) TSESS_FreeMessage(m);
  }
};
using Message = std::unique_ptr<TIPC_MSG, MessageFree>;

// What a wait gave: a message, nothing in time, or a failure of the session.
enum class WaitResult { Message, TimedOut, Failed };
WaitResult WaitById(HTSESS session, const TMSG_CMDID& id, long timeoutMs, Message* out);

// The header of a received message and its data bytes (length 0 without data).
struct MessageView {
  TMSG_HEADER header{};
  unsigned char* data = nullptr;
  long length = 0;
};
bool View(TIPC_MSG* m, MessageView* out);
long TypeOf(TIPC_MSG* m);

// A status (120) or the status of a status array (122): the first entry's fields.
struct StatusRecord {
  int32_t location = 0;
  int32_t rc = 0;
  int32_t errorNo = 0;
  int32_t flag = 0;  // status arrays only
  std::string text;
};
// Converts the message to host order and reads it; an array's entries are pushed onto the
// process status stack when push is set. false when the data does not hold the record.
bool ReadStatus(TIPC_MSG* m, StatusRecord* out);
bool ReadStatusArray(TIPC_MSG* m, StatusRecord* out, bool push);

// A dictionary that fits length bytes: its columns, row-id count and row-id columns.
bool DictionaryFits(const unsigned char* dict, long length, std::string* why);

// One data block of a result.
struct BlockView {
  int32_t id = 0;
  int32_t rows = 0;
  int32_t rowLength = 0;
  const unsigned char* data = nullptr;
};
// A result whose blocks lie inside its bytes and whose every column's value lies inside a
// row of its block for every row of the result.
struct ResultView {
  std::vector<BlockView> blocks;
  int32_t rowCount = 0;  // the first block's
  // The bytes of row `row`, column `column` (both in range).
  const unsigned char* Cell(const TDICT* dict, int32_t row, int32_t column) const;
};
bool ReadResult(const unsigned char* result, long length, const TDICT* dict, ResultView* out, std::string* why);

// The value of a cell as a text: a STRING read within its column's size, other types as
// their bytes up to a NUL within the size (the way the value lists take them).
std::string CellText(const TDICT* dict, const ResultView& result, int32_t row, int32_t column);

// The column of the dictionary named name (ignoring case), or -1.
int32_t FindColumn(const TDICT* dict, const char* name);

}  // namespace qelif
