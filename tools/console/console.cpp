// console: the interactive command-line client of a QOR. It logs in, sends command texts to
// the QOR or to resolved objects, opens data objects and prints what they deliver, and shows
// every message the QOR sends it.
#include <poll.h>
#include <strings.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tmsg/data_object.h"
#include "tmsg/enum.h"
#include "tmsg/session.h"
#include "tsl/cfg.h"
#include "tsl/parms.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace {

constexpr const char* kVersion = "02.00.08";
constexpr const char* kBuild = ":18";
// Capacity of each of the three tables in the context. A full table behaves differently per use: a
// resolved name still works but is asked for again next time, a new dictionary is not stored, and
// OPEN is refused with a message.
constexpr int kTable = 100;
// Added to a typed connect string that has no comma. Typing myhost gives
// "socket,stream,client,myhost,12203", while myhost,5000 keeps its own port.
constexpr long kDefaultPort = 12203;

// The numbers tie ConsoleClassifyCommand to the switch in ConsoleExecute. SETINT and WAIT have no
// row in kWords; the classifier tests for them separately.
enum Command : int {
  kHelp = 0, kExit = 1, kSet = 2, kConnect = 3, kDisconnect = 4, kShutdown = 5, kList = 6, kAttach = 7,
  kDetach = 8, kRelease = 9, kTarget = 10, kTargetOff = 11, kOpen = 12, kClose = 13, kStop = 14, kGo = 15,
  kNow = 16, kCloseAll = 17, kSendEvent = 18, kSetInt = 19, kWait = 20, kUnknown = -1,
};

// Remembers the address that a name resolved to, so that ConsoleResolve need not ask the QOR
// twice. The triple is also compared with the sender of a RELEASE message, which empties the
// entry.
struct Resolved {
  bool inUse = false;
  std::string name;
  TMSG_TRIPLE triple{};
};
// A private copy of the dictionary last received from one sender. A plain RESULT message brings no
// dictionary with it, so it can be converted and printed only with the copy kept here.
struct DictEntry {
  bool inUse = false;
  TMSG_TRIPLE from{};
  std::vector<unsigned char> dict;
};
// One data object opened by OPEN, found again by its path without regard to case. Clearing an
// entry does not close the handle; the code that clears it has to see to that.
struct OpenObject {
  bool inUse = false;
  std::string path;
  HTDATA handle = nullptr;
};

// The state that ConsolePrompt, ConsoleExecute and the message handling share. ConsolePrompt
// splits a line into command, object and args and resolves dest; ConsoleExecute then acts on them.
// Since ConsolePrompt also polls for messages, connected and target can change while it waits for
// input.
struct ConsoleContext {
  // Milliseconds to wait for a reply, or -1 to wait without limit. The RESOLVE, COMMAND and
  // SHUTDOWN sends replace -1 with 5000, so the unlimited wait applies to the replies and not to
  // these sends.
  long msgTimeout = 5000;
  long enumTimeout = 2000;
  std::string prompt = ":";
  std::string line;
  std::string word;
  // For SET, and for lines typed while a target is on, object and args are not filled in and still
  // hold an earlier command's values. Code for those cases has to read line instead.
  std::string object;
  std::string args;
  // Where ConsoleSendCommand sends. Three zero words address the QOR itself. While target is true
  // this must stay the target's address, so nothing else may resolve into it.
  TMSG_TRIPLE dest{};
  bool connected = false;
  bool target = false;
  int command = kUnknown;
  // The last successful enumeration. Both parts belong to the context and are replaced together:
  // the list goes through TRESULT_destroy, the dictionary through free. They outlive a disconnect,
  // so a later CONNECT can look up names in them.
  TRESULT* qorList = nullptr;
  TDICT* qorDict = nullptr;
  std::string qorName;
  std::string connectString;
  TSESS_LOGIN login{};
  HTSESS session = nullptr;
  std::array<Resolved, kTable> resolved;
  std::array<DictEntry, kTable> dicts;
  std::array<OpenObject, kTable> objects;
  HCFG cfg = nullptr;
  std::string targetName;
  // Set to false when ConsolePrompt could not turn the object into an address. ATTACH, DETACH and
  // RELEASE then send nothing, since dest may still hold the address of an earlier command.
  bool resolvedOk = true;
};

// True lets ConsolePrompt keep polling for messages while it waits for a key. The options -c and
// -f turn it off, and then messages are polled once per prompt, apart from WAIT.
bool g_background = true;
bool g_echo = false;
bool g_fileMode = false;
std::string g_fileName;
FILE* g_file = nullptr;

// The format attribute makes the compiler check the arguments against the format string, as it
// does for printf.
void Out(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Out(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stdout, fmt, ap);
  va_end(ap);
  // main gives stdout a full buffer, so without this flush a prompt, which has no newline, would
  // stay unseen while the console waits for input.
  std::fflush(stdout);
}

void PrintAndClearStatus() {
  TSL_PrintStatus(stdout);
  std::fflush(stdout);
  // The prompt loop prints whenever the status count is above zero. Without the reset it would
  // show the same entries again on each pass.
  TSL_ResetStatus(0);
}

// Removes the characters of the set from both ends and leaves those inside alone. Text made up
// wholly of such characters gives an empty string. The default set has no tab, so callers that
// want tabs removed pass their own.
std::string Trim(const std::string& t, const char* set = " \r\n") {
  const size_t b = t.find_first_not_of(set);
  if (b == std::string::npos) return {};
  return t.substr(b, t.find_last_not_of(set) - b + 1);
}

bool Bad(HTSESS s) { return TIPC_IsBadPointer(s); }

// Standard input is read byte by byte, so that what waits in the pipe or terminal is what
// the key test sees (no hidden stdio buffer).
bool ReadStdinLine(std::string& out, size_t max) {
  out.clear();
  char c;
  bool any = false;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    // A signal that interrupts the read is not the end of input, so the read is tried again.
    if (n < 0 && errno == EINTR) continue;
    // At the end of input, or on a read error, a last line without a newline still counts as a
    // line. False is returned only if not a single byte was read.
    if (n <= 0) return any;
    any = true;
    if (c == '\n') return true;
    // Characters beyond max are dropped, but reading goes on to the newline. Otherwise the tail of
    // a long line would be taken for the next command.
    if (out.size() < max) out += c;
  }
}

bool KeyWaiting() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  // The zero timeout makes this a test and not a wait. A hang-up or an error also counts as a
  // waiting key: the prompt loop then ends and the read finds the end of input, where it would
  // otherwise loop for good on a closed pipe.
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// One line of the command file: "#" lines skipped, trimmed; false at its end.
bool ReadFileLine(std::string& out) {
  // A line in the command file should stay below 1023 characters: fgets hands over a longer one in
  // pieces, and each piece counts as a line.
  char buf[1024];
  while (std::fgets(buf, sizeof buf, g_file) != nullptr) {
    // The # must stand in the first column; after a blank it is ordinary text. An empty line is
    // not skipped but returned as an empty string, which the classifier then reports as an unknown
    // command.
    if (buf[0] == '#') continue;
    out = Trim(buf);
    return true;
  }
  return false;
}

// The password from the terminal without echo; from a pipe it is read as a plain line. The
// echo is off before the prompt shows, so nothing typed after the prompt is ever echoed.
void ConsoleReadPassword(char* field, size_t size, const char* prompt) {
  termios saved{};
  const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (tty) {
    // The settings are changed in a copy, so that the saved ones can be put back exactly as they
    // were.
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  Out("%s", prompt);
  std::string line;
  ReadStdinLine(line, 1023);
  if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  // Only a carriage return is trimmed, because blanks at either end may belong to the password.
  line = Trim(line, "\r");
  // The field is zeroed first and at most size - 1 bytes are copied, so the text in it always ends
  // with a zero byte, however long the input was.
  std::memset(field, 0, size);
  std::memcpy(field, line.data(), std::min(line.size(), size - 1));
  // explicit_bzero is used because a compiler may drop a plain memset on memory that is about to
  // be released.
  explicit_bzero(line.data(), line.size());
  // With the echo off the user's Enter does not move the cursor, so the line is ended here.
  Out("\n");
}

// ctime returns text that ends in a newline and lives in a static buffer shared by later calls,
// hence the copy. A time it cannot express gives an empty string. Callers that print inside a line
// use LocalTimeNoEnd.
std::string LocalTime(long t) {
  const time_t tt = static_cast<time_t>(t);
  char buf[64] = {};
  const char* s = std::ctime(&tt);
  if (s != nullptr) std::snprintf(buf, sizeof buf, "%s", s);
  return buf;
}
std::string LocalTimeNoEnd(long t) {
  std::string s = LocalTime(t);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// ---- Printing results ----------------------------------------------------------------

std::string Fit(const std::string& text, long width, bool right) {
  if (width <= 0) return text;
  std::string t = text.substr(0, static_cast<size_t>(width));
  const std::string pad(static_cast<size_t>(width) - t.size(), ' ');
  return right ? pad + t : t + pad;
}

// These are the types that CellText can print. A type added to one must be added to the other,
// since Heading pads a label only if its type is listed here.
bool Shown(long type) {
  return type == TSL_TYPE_LONG || type == TSL_TYPE_DOUBLE || type == TSL_TYPE_UCHAR || type == TSL_TYPE_TIME_T ||
         type == TSL_TYPE_STRING;
}

// Uses the column's width and the same alignment as CellText, numbers to the right and the rest to
// the left, so that headings stand over their values. A column without a label shows its name.
std::string Heading(const TDICTCOL* c) {
  std::string label = tsl::ColLabel(c);
  if (label.empty()) label = tsl::ColName(c);
  const long type = tsl::ColType(c);
  if (!Shown(type)) return label;
  return Fit(label, tsl::ColWidth(c), type == TSL_TYPE_LONG || type == TSL_TYPE_DOUBLE);
}

// One cell as printed; false for types that get no field.
bool CellText(const TDICTCOL* c, const unsigned char* p, std::string& out) {
  const long width = tsl::ColWidth(c);
  char buf[512];
  switch (tsl::ColType(c)) {
    case TSL_TYPE_LONG: {
      int32_t v;
      // Copied byte by byte because a cell may start at any offset in its row, and reading it
      // through an int32_t pointer could be a misaligned access.
      std::memcpy(&v, p, 4);
      out = Fit(std::to_string(v), width, true);
      return true;
    }
    case TSL_TYPE_DOUBLE: {
      double v;
      std::memcpy(&v, p, 8);
      char fmt[64];
      // Builds the number format from the dictionary: width 8 and scale 2 give "%8.2f". The clamps
      // also bound the output. The largest double has 309 digits before the point, so with 30
      // decimals, the point and a sign it takes 341 characters and fits in buf.
      std::snprintf(fmt, sizeof fmt, "%%%ld.%ldf", static_cast<long>(std::clamp(tsl::ColWidth(c), 0, 100)),
                    static_cast<long>(std::clamp(tsl::ColScale(c), 0, 30)));
      std::snprintf(buf, sizeof buf, fmt, v);
      out = Fit(buf, width, true);
      return true;
    }
    case TSL_TYPE_UCHAR: {
      std::string t;
      // The full column size is read, without stopping at a zero byte. Bytes below 32 appear as
      // dots, which keeps control characters away from the terminal.
      for (int32_t i = 0; i < std::max(0, tsl::ColSize(c)); ++i) t += p[i] < 32 ? '.' : static_cast<char>(p[i]);
      out = Fit(t, width, false);
      return true;
    }
    case TSL_TYPE_TIME_T: {
      int32_t v;
      std::memcpy(&v, p, 4);
      // The values 0 and -1 stand for no time and give a blank field; the width is kept so that
      // later columns stay in line.
      out = Fit(v == 0 || v == -1 ? std::string() : LocalTimeNoEnd(v), width, false);
      return true;
    }
    case TSL_TYPE_STRING: {
      const auto size = static_cast<size_t>(std::max(0, tsl::ColSize(c)));
      // The text may fill the column completely and then has no zero byte at its end, so its
      // length is searched for within the column size only.
      out = Fit(std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), size)), width, false);
      return true;
    }
    default:
      return false;
  }
}

// The bytes a cell needs inside its row.
int64_t CellNeed(const TDICTCOL* c) {
  int64_t natural = 0;
  switch (tsl::ColType(c)) {
    case TSL_TYPE_LONG: case TSL_TYPE_TIME_T: natural = 4; break;
    case TSL_TYPE_DOUBLE: natural = 8; break;
    default: break;
  }
  return std::max<int64_t>(natural, tsl::ColSize(c));
}

// Walks a result in its wire layout: 8 bytes with the block count and the synch time, then for
// each block a 20-byte header followed by its rows. Counts and lengths come from the message, so
// each is checked against length before it is used.
void ConsolePrintResult(const unsigned char* result, long length, const TDICT* dict, long dictLength) {
  if (result == nullptr || length < 8) return;
  // The column count in the dictionary is believed only as far as the dictionary's bytes reach.
  // With a 36-byte head and 128 bytes per column, 292 bytes hold (292 - 36) / 128 = 2 columns,
  // even if more are claimed.
  const long cols = dictLength >= 36 ? std::min<long>(tsl::DictColumnCount(dict), (dictLength - 36) / 128) : 0;
  const int32_t blocks = tsl::Load32(result, 0);
  Out("\nResult with %ld blocks, tsynch %ld", static_cast<long>(blocks), static_cast<long>(tsl::Load32(result, 4)));
  int64_t pos = 8;
  for (int32_t b = 0; b < blocks; ++b) {
    if (pos + 20 > length) break;
    const unsigned char* blk = result + pos;
    const int32_t id = tsl::Load32(blk, 0);
    const int64_t rows = tsl::Load32(blk, 4);
    const int64_t rowLength = tsl::Load32(blk, 8);
    // The product is formed in 64 bits, where two 32-bit factors cannot overflow. A block that
    // does not fit ends the printing, because the start of the next block can only be worked out
    // from the size of this one.
    if (rows < 0 || rowLength < 0 || rows * rowLength > length - pos - 20) break;
    Out("\nBlock %ld, ID %ld\n\n", static_cast<long>(b), static_cast<long>(id));
    std::vector<long> shown;
    for (long c = 0; c < cols; ++c) {
      // A column belongs to the block whose ID it names, and not to the block at that position, so
      // the IDs need not be in order.
      if (tsl::ColBlock(tsl::DictColumn(dict, c)) == id) shown.push_back(c);
    }
    std::string head, under;
    for (long c : shown) {
      const std::string h = Heading(tsl::DictColumn(dict, c));
      head += h + " ";
      under += std::string(h.size(), '-') + " ";
    }
    Out("%s\n%s\n", head.c_str(), under.c_str());
    for (int64_t r = 0; r < rows; ++r) {
      const unsigned char* row = blk + 20 + r * rowLength;
      std::string line;
      for (long c : shown) {
        const TDICTCOL* col = tsl::DictColumn(dict, c);
        std::string cell;
        // A cell that would reach past the end of its row is left out, since CellText checks no
        // lengths itself.
        if (tsl::ColOffset(col) < 0 || tsl::ColOffset(col) + CellNeed(col) > rowLength) continue;
        if (CellText(col, row + tsl::ColOffset(col), cell)) line += cell + " ";
      }
      if (line.size() > 10239) line.resize(10239);
      Out("%s\n", line.c_str());
    }
    // Three rows of 40 bytes take 20 + 120 = 140 bytes, so a first block at 8 is followed by one
    // at 148.
    pos += 20 + rows * rowLength;
  }
}

// Here the cells are not in one buffer: rows is a flat array of cell pointers, one row after the
// other. With four columns, row 2 and column 1, both counted from 0, is entry 2 * 4 + 1 = 9. The
// array must hold count times the dictionary's column count.
void ConsolePrintRows(const TDICT* dict, const unsigned char* const* rows, long count) {
  const long cols = tsl::DictColumnCount(dict);
  std::string head, under;
  for (long c = 0; c < cols; ++c) {
    const std::string h = Heading(tsl::DictColumn(dict, c));
    head += h + " ";
    under += std::string(h.size(), '-') + " ";
  }
  head.resize(std::min<size_t>(head.size(), 1023));
  under.resize(std::min<size_t>(under.size(), 1023));
  Out("\n%s\n%s\n", head.c_str(), under.c_str());
  for (long r = 0; r < count; ++r) {
    std::string line;
    for (long c = 0; c < cols; ++c) {
      std::string cell;
      if (CellText(tsl::DictColumn(dict, c), rows[r * cols + c], cell)) line += cell + " ";
    }
    line.resize(std::min<size_t>(line.size(), 1023));
    Out("%s\n", line.c_str());
  }
}

bool SameTriple(const TMSG_TRIPLE& a, const TMSG_TRIPLE& b) {
  return a.w[0] == b.w[0] && a.w[1] == b.w[1] && a.w[2] == b.w[2];
}

// Mainly stores: the dictionary is kept under its sender, replacing an earlier one, so that later
// results from that sender can be read. It is printed only when the environment variable
// PrintDictionary starts with Y, and only when the entry is new.
void ConsolePrintDictionary(ConsoleContext& c, const unsigned char* d, long length, const TMSG_TRIPLE& from) {
  const long cols = tsl::DictColumnCount(reinterpret_cast<const TDICT*>(d));
  const long size = static_cast<long>(tsl::DictSize(cols));
  // The size follows from the column count stated in the message, so it is compared with what
  // arrived before that many bytes are copied.
  if (cols < 0 || size > length) return;
  for (auto& e : c.dicts) {
    if (e.inUse && SameTriple(e.from, from)) {
      // The bytes are copied because ConsoleHandleMessage frees the message once it has been
      // handled.
      e.dict.assign(d, d + size);
      Out("Changed a dictionary entry!\n");
      return;
    }
  }
  for (auto& e : c.dicts) {
    if (e.inUse) continue;
    e.inUse = true;
    e.from = from;
    e.dict.assign(d, d + size);
    Out("Added a dictionary entry!\n");
    const char* pd = std::getenv("PrintDictionary");
    if (pd != nullptr && pd[0] == 'Y') {
      const TDICT* t = reinterpret_cast<const TDICT*>(e.dict.data());
      Out("\n\nCols=%ld, Orientation=%ld, Variability=%ld, #DataBlocks=%ld\n#RowIDCols=%ld, RowID=%ld,%ld,%ld,%ld\n",
          static_cast<long>(tsl::Load32(t, 0)), static_cast<long>(tsl::Load32(t, 4)), static_cast<long>(tsl::Load32(t, 8)),
          static_cast<long>(tsl::Load32(t, 12)), static_cast<long>(tsl::Load32(t, 16)), static_cast<long>(tsl::Load32(t, 20)),
          static_cast<long>(tsl::Load32(t, 24)), static_cast<long>(tsl::Load32(t, 28)), static_cast<long>(tsl::Load32(t, 32)));
      Out("\nCol\t%-40s\tType\tLen\tPrec\tDec\tMType\tBlk#\tOffset\n", "Column Name");
      for (long i = 0; i < cols; ++i) {
        const TDICTCOL* col = tsl::DictColumn(t, i);
        Out("\n%3ld\t%-40s\t%4ld\t%3ld\t%4ld\t%3ld\t%5ld\t%4ld\t%6ld", i, tsl::ColName(col).c_str(),
            static_cast<long>(tsl::ColType(col)), static_cast<long>(tsl::ColSize(col)), static_cast<long>(tsl::ColWidth(col)),
            static_cast<long>(tsl::ColScale(col)), static_cast<long>(tsl::ColMetricType(col)),
            static_cast<long>(tsl::ColBlock(col)), static_cast<long>(tsl::ColOffset(col)));
      }
    }
    return;
  }
}

// Returns a pointer into the context's table. It is good until that sender's next dictionary
// replaces the bytes or the tables are emptied, so it should not be kept beyond the current
// message.
const DictEntry* ConsoleFindDictionary(ConsoleContext& c, const TMSG_TRIPLE& from) {
  for (const auto& e : c.dicts) {
    if (e.inUse && SameTriple(e.from, from)) return &e;
  }
  return nullptr;
}

// Drops the entries and nothing more; open data objects are not closed here.
void EmptyTables(ConsoleContext& c) {
  for (auto& e : c.resolved) e = Resolved{};
  for (auto& e : c.dicts) e = DictEntry{};
  for (auto& e : c.objects) e = OpenObject{};
}

// After the session is gone: nothing of it is kept.
void ForgetConnection(ConsoleContext& c) {
  c.session = nullptr;
  c.connected = false;
  c.target = false;
  EmptyTables(c);
}

// Drops the connection without a TSESS_Logoff, unlike Logoff. The data objects are closed while
// their session still exists, and ForgetConnection comes last because it clears the session
// pointer.
void EndConnection(ConsoleContext& c) {
  if (!Bad(c.session)) {
    TDATA_CloseAll(c.session);
    TSESS_Free(c.session);
  }
  ForgetConnection(c);
}

// Reads a text at an offset that the message itself supplies. An offset of zero or less, or one at
// or past the end, gives an empty string, and the search for the zero byte stops at the end of the
// data.
std::string TextAt(const unsigned char* data, long length, int32_t offset) {
  if (offset <= 0 || offset >= length) return {};
  return std::string(reinterpret_cast<const char*>(data + offset),
                     strnlen(reinterpret_cast<const char*>(data + offset), static_cast<size_t>(length - offset)));
}

// Prints one message according to its type. It takes over the message and frees it on both ways
// out, so callers must not touch it afterwards, and the cases must leave with break and not with
// return.
void ConsoleHandleMessage(ConsoleContext& c, TIPC_MSG* msg) {
  TMSG_HEADER h{};
  TMSG_ReadHeader(TSESS_GetMessageHeader(msg), &h);
  const long type = h.type;
  // A plain RESULT is not converted yet, because that takes the dictionary of its sender. Its case
  // below looks the dictionary up and converts then.
  const bool converted = type == TMSG_TYPE_RESULT || TSESS_ConvertMessage(msg, nullptr, 0) == 0;
  const unsigned char* d = TSESS_GetMessageData(msg);
  const long len = h.dataLength;
  // Reads the 32-bit word with index i, or gives 0 if the message is too short for it. Index 5
  // needs 24 bytes. This lets the cases below read their fields without checking lengths one by
  // one.
  auto word = [&](long i) { return d != nullptr && len >= 4 * (i + 1) ? tsl::Load32(d, static_cast<size_t>(4 * i)) : 0; };
  if (!converted && type != TMSG_TYPE_RESULT) {
    PrintAndClearStatus();
    TSESS_FreeMessage(msg);
    return;
  }
  switch (type) {
    case TMSG_TYPE_RESULTDICT: {
      const int32_t r = word(0);
      // Word 0 is the offset of the result; the dictionary fills the bytes from 4 up to it. The
      // smallest valid offset is therefore 40: the word itself and a 36-byte dictionary head.
      if (r >= 4 + 36 && r <= len) {
        // The dictionary is stored as well as used, so later RESULT messages from the same sender
        // can be printed without one.
        ConsolePrintDictionary(c, d + 4, r - 4, h.sender);
        Out("\n");
        ConsolePrintResult(d + r, len - r, reinterpret_cast<const TDICT*>(d + 4), r - 4);
      }
      break;
    }
    case TMSG_TYPE_RESULT: {
      const DictEntry* e = ConsoleFindDictionary(c, h.sender);
      // With no dictionary stored for this sender the bytes cannot be interpreted, and the message
      // is dropped without output.
      if (e != nullptr) {
        Out("\n");
        if (TSESS_ConvertMessage(msg, e->dict.data(), static_cast<long>(e->dict.size())) == 0) {
          ConsolePrintResult(d, len, reinterpret_cast<const TDICT*>(e->dict.data()), static_cast<long>(e->dict.size()));
        }
      }
      break;
    }
    case TMSG_TYPE_DICT:
      if (d != nullptr) ConsolePrintDictionary(c, d, len, h.sender);
      break;
    case TMSG_TYPE_STATUS:
      if (len >= TMSG_STATUS_BYTES) {
        Out("\nResult(%ld):%s\n", static_cast<long>(word(1)), TextAt(d, len, 12).c_str());
      }
      break;
    case TMSG_TYPE_STATUSARRAY: {
      const int32_t n = word(0);
      // The entries follow an 8-byte head. The loop ends at the first one that does not lie fully
      // inside the message, whatever count the head states.
      for (int32_t i = 0; i >= 0 && i < n && 8 + TMSG_STATUS_BYTES * (i + 1) <= len; ++i) {
        const unsigned char* e = d + 8 + TMSG_STATUS_BYTES * i;
        const std::string text(reinterpret_cast<const char*>(e + 12), strnlen(reinterpret_cast<const char*>(e + 12), 127));
        Out("\nResult-%ld (%ld): %s\n", static_cast<long>(i), static_cast<long>(tsl::Load32(e, 4)), text.c_str());
      }
      break;
    }
    case TMSG_TYPE_STATUSREPORT: {
      const std::string text = len >= 152 ? std::string(reinterpret_cast<const char*>(d + 24), strnlen(reinterpret_cast<const char*>(d + 24), 127)) : "";
      // A first word of -1 means that no percentage is known, so the report is shown without one.
      if (word(0) == -1) {
        Out("\nStatus report(%ld): %s\n", static_cast<long>(word(1)), text.c_str());
      } else {
        Out("\nStatus report(%ld%% done, %ld): %s\n", static_cast<long>(word(0)), static_cast<long>(word(1)), text.c_str());
      }
      break;
    }
    case TMSG_TYPE_BEGINSYNCH:
      Out("Begin Synch\n");
      break;
    case TMSG_TYPE_ENDSYNCH:
      Out("End Synch\n");
      break;
    case TMSG_TYPE_EVENT:
      Out("\nType: %ld\nForwarded By: %s\nObject Name: %s\nEvent ID: %s\nKeys: %s\nText: %s\n", static_cast<long>(word(0)),
          TextAt(d, len, word(3)).c_str(), TextAt(d, len, word(4)).c_str(), TextAt(d, len, word(5)).c_str(),
          TextAt(d, len, word(6)).c_str(), TextAt(d, len, word(7)).c_str());
      // A nonzero word 2 asks for an answer, and an OK status is sent back in reply to this very
      // message.
      if (word(2) != 0) {
        TSL_STATUS ok{};
        std::snprintf(ok.text, sizeof ok.text, "OK");
        TSESS_SendStatus(c.session, msg, &ok, nullptr);
      }
      break;
    case TMSG_TYPE_ALERT: {
      std::string object = TextAt(d, len, word(3));
      if (object.empty()) object = TextAt(d, len, word(4));
      Out("\n*****************************************  ALERT  *********************************************");
      Out("\n* Inc# %ld, Object: %s, Priority: %ld, Time: %s\nText: %s", static_cast<long>(word(0)), object.c_str(),
          static_cast<long>(word(1)), LocalTimeNoEnd(word(2)).c_str(), TextAt(d, len, word(5)).c_str());
      Out("\n***********************************************************************************************\n");
      break;
    }
    case TMSG_TYPE_VERSION:
      Out("\nAgent version: %02d.%02d.%02d\n", word(0), word(1), word(2));
      break;
    case TMSG_TYPE_VERSION361:
      Out("\nQOR version: %02d.%02d.%02d, (Build: %d)\n", word(0), word(1), word(2), word(3));
      break;
    case TMSG_TYPE_COMMAND: {
      const std::string text = d != nullptr && len > 0
                                   ? std::string(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), static_cast<size_t>(len)))
                                   : std::string();
      if (strcasecmp(text.c_str(), "RELEASE") != 0) {
        Out("\nReceived command from QOR: %s\n", text.c_str());
        break;
      }
      bool matched = false;
      // The loop does not stop at the first match: two names can have resolved to the same
      // address, and both must be forgotten.
      for (auto& e : c.resolved) {
        if (!e.inUse || !SameTriple(e.triple, h.sender)) continue;
        Out("\nReceived RELEASE for %s.\n", e.name.c_str());
        Out("Releasing %s.\n", e.name.c_str());
        e = Resolved{};
        matched = true;
      }
      // If typed lines were being passed on to the released object, that ends here. ConsolePrompt
      // compares target before and after polling and rebuilds its prompt when it has changed.
      if (c.target && SameTriple(c.dest, h.sender)) {
        Out("Targetting %s off.\n", c.targetName.c_str());
        c.target = false;
      }
      if (!matched) {
        Out("\nReceived RELEASE for unknown entity (%ld, %ld, %ld).\n", static_cast<long>(h.sender.w[0]),
            static_cast<long>(h.sender.w[1]), static_cast<long>(h.sender.w[2]));
      }
      break;
    }
    default:
      Out("Don't know how to handle returned message type (%ld)!\n", type);
      break;
  }
  TSESS_FreeMessage(msg);
}

// Takes at most one message and returns 1 if there was one, so callers can drain a burst by
// calling again and pause on 0.
int ConsolePollMessages(ConsoleContext& c) {
  if (!c.connected || Bad(c.session)) return 0;
  TIPC_MSG* m = TSESS_GetMessage(c.session, TMSGQ_OLDEST, nullptr, 1, 1, 0);
  const auto v = reinterpret_cast<intptr_t>(m);
  // TSESS_GetMessage reports through special pointer values: null and -2 are treated as nothing to
  // read, and -1 as a broken session. These must be ruled out before the pointer is used as a
  // message.
  if (m == nullptr || v == -2) return 0;
  if (v == -1) {
    Out("\nError handling messages! Clearing out QOR connection!\n");
    // The session is freed before ForgetConnection, which sets the pointer to it to null.
    TSESS_Free(c.session);
    ForgetConnection(c);
    Out("Disconnected!\n");
    c.prompt = ":";
    return 0;
  }
  // The data-object layer sees the message first. Only if it returns 0 does the console handle and
  // free it; otherwise the console leaves the message alone.
  if (TDATA_ProcessMessage(c.session, m) == 0) ConsoleHandleMessage(c, m);
  return 1;
}

// ---- Data-object callback --------------------------------------------------------------

void PrintInterval(HTDATA h, long view, const char* title) {
  const TDICT* dict = TDATA_GetDictionary(h);
  // A missing dictionary is reported as the pointer value -1, not as null.
  if (dict == reinterpret_cast<const TDICT*>(static_cast<intptr_t>(-1))) return;
  // The first call, without a buffer, asks how many bytes the cell pointers take; the second fills
  // an array of that size.
  const long bytes = TDATA_GetRows(h, view, 0, 0, nullptr, 0, 0);
  if (bytes <= 0) return;
  std::vector<const unsigned char*> rows(static_cast<size_t>(bytes) / sizeof(const unsigned char*));
  const long got = TDATA_GetRows(h, view, 0, 0, rows.data(), bytes, 0);
  const long cols = tsl::DictColumnCount(dict);
  if (got <= 0 || cols <= 0) return;
  int32_t id[2] = {0, 0};
  TDATA_GetInstanceID(h, view, id);
  if (title == nullptr) {
    TDATA_ReserveInstances(h, 100, 0);
    Out("\nInterval Count: %ld, at:%s", TDATA_GetInstanceCount(h), LocalTime(id[0]).c_str());
  } else {
    Out("\nOLD INTERVAL(%ld): %s", TDATA_GetInstanceCount(h), LocalTime(id[0]).c_str());
  }
  // The second call's result is in bytes. With three columns and 8-byte pointers, 96 bytes are 96
  // / 24 = 4 rows.
  ConsolePrintRows(dict, rows.data(), got / static_cast<long>(cols * sizeof(const unsigned char*)));
}

// Prints view 0 and, if there are more intervals, the last one too for comparison, provided it has
// rows. With a count of 5 that is view 4.
void PrintData(HTDATA h) {
  PrintInterval(h, 0, nullptr);
  const long count = TDATA_GetInstanceCount(h);
  if (count > 1 && TDATA_GetRowCount(h, count - 1) > 0) PrintInterval(h, count - 1, "old");
}

// Called for each data object that OPEN creates. Dictionary and status events end after their
// message, while the others, unknown types included, go on to print the data.
void TCI_Callback(HTDATA h, long type) {
  switch (type) {
    case TDATA_EVENT_DICTIONARY:
      Out("\nTCI_Callback for new Dictionary!\n");
      return;
    case TDATA_EVENT_DATA:
      Out("\nTCI_Callback for new data!\n");
      break;
    case TDATA_EVENT_VIEW:
      Out("\nTCI_Callback for new view!\n");
      break;
    case TDATA_EVENT_STATUS:
      PrintAndClearStatus();
      return;
    default:
      Out("\nTCI_Callback with unknown callbacktype %ld!\n", type);
      break;
  }
  PrintData(h);
}

// ---- Login, enumeration, resolve, send ------------------------------------------------

long ConsoleEnumQors(ConsoleContext& c, long timeout, const std::string& host) {
  HTSESS s = TSESS_Allocate();
  if (Bad(s)) return -1;
  Out("Enumerating QORs...\n");
  long n = -1;
  TRESULT* result = nullptr;
  TDICT* dict = nullptr;
  if (TSESS_SendQorRequest(s, TIPC_CLASS_SOCKET, host.empty() ? nullptr : host.c_str()) == 0) {
    n = TSESS_EnumQors(s, &result, &dict, timeout);
  }
  TSESS_Free(s);
  // Errors from the search are discarded here and show up only as the return value; otherwise the
  // next prompt would print them.
  TSL_ResetStatus(0);
  if (n > 0 && result != nullptr && dict != nullptr) {
    if (c.qorList != nullptr) TRESULT_destroy(c.qorList);
    std::free(c.qorDict);
    c.qorList = result;
    c.qorDict = dict;
  } else {
    if (result != nullptr) TRESULT_destroy(result);
    std::free(dict);
  }
  return n;
}

// The rows of the QOR list: (local, name, connect string).
struct QorRow {
  int32_t local;
  std::string name, connect;
};
std::vector<QorRow> QorRows(const ConsoleContext& c) {
  std::vector<QorRow> out;
  if (c.qorList == nullptr) return out;
  const TDATABLOCK* b = CONST_TRESULT_getBlockBySlot(c.qorList, 0);
  if (b == nullptr) return out;
  const long rowLength = tsl::BlockRowLength(b);
  // The fields are read at fixed offsets, so rows shorter than the full layout are not read at
  // all.
  if (rowLength < TSESS_QORINFO_ROW) return out;
  for (long r = 0; r < tsl::BlockRowCount(b); ++r) {
    const unsigned char* row = tsl::BlockRows(b) + r * rowLength;
    QorRow q;
    q.local = tsl::Load32(row, TSESS_QORINFO_LOCAL);
    // Name and connect string are fixed fields of 32 and 64 bytes that may be full, with no zero
    // byte, hence the bounded lengths.
    q.name.assign(reinterpret_cast<const char*>(row + TSESS_QORINFO_NAME), strnlen(reinterpret_cast<const char*>(row + TSESS_QORINFO_NAME), 32));
    q.connect.assign(reinterpret_cast<const char*>(row + TSESS_QORINFO_CONNECT),
                     strnlen(reinterpret_cast<const char*>(row + TSESS_QORINFO_CONNECT), 64));
    out.push_back(q);
  }
  return out;
}

// A line from the command file for the login; ends the console when the file ends.
std::string LoginLineFromFile(const char* missing, bool echo) {
  std::string l;
  if (!ReadFileLine(l)) {
    Out("%s", missing);
    std::exit(1);
  }
  if (echo && g_echo) Out("%s\n", l.c_str());
  return l;
}

// Works in three steps: find a connect string, get id and password, log in. An empty object means
// the local QOR; otherwise it is a name from the list or an address. On success the session is
// stored, but connected is left for the caller to set.
bool ConsoleLogin(ConsoleContext& c) {
  if (!c.object.empty()) {
    bool found = false;
    for (const QorRow& q : QorRows(c)) {
      if (strcasecmp(q.name.c_str(), c.object.c_str()) == 0) {
        c.qorName = q.name;
        c.connectString = q.connect;
        found = true;
        break;
      }
    }
    if (!found) {
      Out(c.qorList != nullptr ? "No matching QOR Name in list, assuming connect string entered!\n"
                               : "No QOR List Available, assuming connect string entered!\n");
      c.connectString = "socket,stream,client," + c.object;
      if (c.object.find(',') == std::string::npos) c.connectString += "," + std::to_string(kDefaultPort);
    }
    Out("Will try to connect using '%s'\n", c.connectString.c_str());
  } else {
    Out("Attempting connection to local QOR!\n");
    // The list is fetched only if there is none yet; a QOR that started later is found after a new
    // LIST.
    if (c.qorList == nullptr) ConsoleEnumQors(c, c.enumTimeout, "");
    bool found = false;
    for (const QorRow& q : QorRows(c)) {
      if (q.local == 1) {
        c.qorName = q.name;
        c.connectString = q.connect;
        found = true;
        break;
      }
    }
    if (!found) {
      Out("Unable to resolve local QOR!\n");
      return false;
    }
  }
  // Login id, then password: separated by a blank or a slash.
  std::string id, password;
  {
    // Both "smith/pw" and "smith pw" give the id smith and the password pw. The password ends at
    // the first blank, so one that contains blanks has to be entered at the password prompt.
    const std::string a = Trim(c.args, " \t");
    const size_t e = a.find_first_of(" /");
    id = a.substr(0, e);
    if (e != std::string::npos) {
      const std::string rest = Trim(a.substr(e + 1), " \t");
      password = rest.substr(0, rest.find(' '));
    }
  }
  c.login = TSESS_LOGIN{};
  if (id.empty()) {
    Out("\nEnter LoginID:");
    // In file mode the id and the password are taken from the next lines of the command file,
    // which must therefore follow the CONNECT line directly.
    if (g_fileMode) {
      id = LoginLineFromFile("Userid not found in file\n", true);
    } else {
      ReadStdinLine(id, 31);
      id = Trim(id);
    }
  }
  std::snprintf(c.login.loginId, sizeof c.login.loginId, "%s", id.c_str());
  if (password.empty()) {
    if (g_fileMode) {
      Out("\nEnter Password:");
      password = LoginLineFromFile("Password not found in file\n", false);
      std::snprintf(c.login.password, sizeof c.login.password, "%s", password.c_str());
    } else {
      ConsoleReadPassword(c.login.password, sizeof c.login.password, "\nEnter Password:");
    }
  } else {
    std::snprintf(c.login.password, sizeof c.login.password, "%s", password.c_str());
  }
  explicit_bzero(password.data(), password.size());
  HTSESS s = TSESS_Allocate();
  if (Bad(s)) {
    Out("TSESS_Allocate Failed!\n");
    PrintAndClearStatus();
    return false;
  }
  // The settings file is optional: if main could not open it, the login goes ahead without it.
  if (!TSL_CfgBadHandle(c.cfg)) TSESS_SetConfig(s, c.cfg);
  if (TSESS_Login(s, c.connectString.c_str(), &c.login, TSESS_LOGIN_CLIENT, c.msgTimeout) != 0) {
    Out("Login Failed!\n");
    // A server starts its agents before it serves logins: one that took the connection but
    // did not answer in time is most likely still starting.
    bool unanswered = false;
    // The status entries have to be searched before PrintAndClearStatus, which removes them.
    for (const TSL_STATUS& e : tsl::StatusEntries())
      unanswered = unanswered || std::string(e.text, strnlen(e.text, sizeof e.text))
                                         .find("Timeout occurred on response GetMessage for Login") != std::string::npos;
    PrintAndClearStatus();
    if (unanswered)
      Out("The server may still be starting: it serves logins once its log says \"Zelko Varnosk Qor Service "
          "ready\". Try again in a few seconds.\n");
    TSESS_Free(s);
    explicit_bzero(c.login.password, sizeof c.login.password);
    return false;
  }
  // The login structure stays in the context for the whole run, so the password in it is wiped as
  // soon as the login is over; the failure path above does the same.
  explicit_bzero(c.login.password, sizeof c.login.password);
  c.session = s;
  // After a typed address there may be no name yet. It is then taken from the login reply, because
  // the prompt and object names that start with a dot are built from it.
  if (c.qorName.empty()) {
    char reply[32] = {};
    TSESS_GetLoginReply(s, reply, sizeof reply);
    c.qorName = reply;
  }
  return true;
}

// Asks the QOR for the address of a name and waits for the answer. Returns 0 with out filled in;
// any other value leaves out unchanged.
int ConsoleSendResolve(ConsoleContext& c, const std::string& name, TMSG_TRIPLE& out) {
  if (Bad(c.session) || TSESS_IsLoggedIn(c.session) != 1) {
    Out("Not Logged in to a QOR!\n");
    return -1;
  }
  TMSG_CMDID id{};
  const TMSG_TRIPLE qor{{0, 0, 0}};
  if (TSESS_SendMessage(c.session, TMSG_TYPE_RESOLVE, &id, nullptr, 1, &qor, static_cast<long>(name.size() + 1),
                        name.c_str(), c.msgTimeout == -1 ? 5000 : c.msgTimeout) <= 0) {
    Out("Error on SendMessage RESOLVEOBJECT %s!\n", name.c_str());
    return -1;
  }
  // The reply is picked by the ID of the request, so that another message arriving meanwhile is
  // not taken for the answer.
  TIPC_MSG* r = TSESS_GetMessage(c.session, TMSGQ_BY_CMDID, &id, 1, 1, c.msgTimeout);
  if (TIPC_IsBadPointer(r) || reinterpret_cast<intptr_t>(r) == -2) {
    Out("Error on GetMessage from RESOLVEOBJECT %s!\n", name.c_str());
    return -1;
  }
  TMSG_HEADER h{};
  TMSG_ReadHeader(TSESS_GetMessageHeader(r), &h);
  int rc = -1;
  if (h.type == TMSG_TYPE_RESOLVERTN) {
    // The address is not in the data of the reply: it is the reply's sender.
    out = h.sender;
    rc = 0;
  } else if (h.type == TMSG_TYPE_STATUS && TSESS_ConvertMessage(r, nullptr, 0) == 0 && h.dataLength >= TMSG_STATUS_BYTES) {
    const unsigned char* d = TSESS_GetMessageData(r);
    rc = tsl::Load32(d, 4);
    Out("\nResult(%ld):%s\n", static_cast<long>(rc), TextAt(d, h.dataLength, 12).c_str());
    // A resolve answered with a status gives no address, whatever its code.
    if (rc == 0) rc = -1;
  } else {
    Out("Got the wrong message type (%ld)!\n", static_cast<long>(h.type));
  }
  TSESS_FreeMessage(r);
  return rc;
}

// Tries the cheap answers first: an empty name and the QOR's own name mean the QOR, address zero,
// and a remembered name gives its stored address. Only then is the QOR asked. A new address is
// remembered if a table entry is free, and is returned in either case.
int ConsoleResolve(ConsoleContext& c, const std::string& name, TMSG_TRIPLE& out) {
  if (name.empty()) {
    out = TMSG_TRIPLE{};
    return 0;
  }
  for (const auto& e : c.resolved) {
    if (e.inUse && strcasecmp(e.name.c_str(), name.c_str()) == 0) {
      out = e.triple;
      Out("Found the object!\n");
      return 0;
    }
  }
  if (strcasecmp(name.c_str(), c.qorName.c_str()) == 0) {
    out = TMSG_TRIPLE{};
    return 0;
  }
  if (ConsoleSendResolve(c, name, out) != 0) {
    Out("Error on SendResolve\n");
    return -1;
  }
  for (auto& e : c.resolved) {
    if (e.inUse) continue;
    e.inUse = true;
    e.name = name.substr(0, 63);
    e.triple = out;
    Out("Added the object %s!\n", name.c_str());
    break;
  }
  return 0;
}

// Sends a text to dest without waiting; the answer arrives as a message and is shown by a later
// poll. With a null text it sends the command word and the arguments. The object is left out,
// since dest already stands for it: "ATTACH a.b x" sends "ATTACH x" to a.b.
int ConsoleSendCommand(ConsoleContext& c, const std::string* text) {
  if (Bad(c.session) || TSESS_IsLoggedIn(c.session) != 1) {
    Out("Not Logged in to a QOR!\n");
    return -1;
  }
  const std::string t = text != nullptr ? *text : c.word + " " + c.args;
  TMSG_CMDID id{};
  if (TSESS_SendMessage(c.session, TMSG_TYPE_COMMAND, &id, nullptr, 1, &c.dest, static_cast<long>(t.size() + 1),
                        t.c_str(), c.msgTimeout == -1 ? 5000 : c.msgTimeout) <= 0) {
    Out("Error on SendMessage COMMAND %s!\n", t.c_str());
    return -1;
  }
  return 0;
}

// ---- Reading and classifying a line --------------------------------------------------

struct Word {
  const char* text;
  int number;
};
// Spellings and short forms for each command, compared as whole words without regard to case.
// Abbreviations work only if they are listed here.
constexpr Word kWords[] = {
    {"QUIT", kExit}, {"EXIT", kExit}, {"SET", kSet}, {"CONNECT", kConnect}, {"CONN", kConnect},
    {"DISCONNECT", kDisconnect}, {"DISC", kDisconnect}, {"SHUTDOWN", kShutdown}, {"SHUT", kShutdown},
    {"LIST", kList}, {"SHOW", kList}, {"ATTACH", kAttach}, {"ATT", kAttach}, {"DETACH", kDetach},
    {"DET", kDetach}, {"RELEASE", kRelease}, {"REL", kRelease}, {"TARGET", kTarget},
    {"TARGETOFF", kTargetOff}, {"OPEN", kOpen}, {"CLOSE", kClose}, {"HELP", kHelp}, {"?", kHelp},
    {"STOP", kStop}, {"SUSPEND", kStop}, {"GO", kGo}, {"RESUME", kGo}, {"NOW", kNow},
    {"CLOSEALL", kCloseAll}, {"SENDEVENT", kSendEvent},
};

int ConsoleClassifyCommand(const std::string& word) {
  for (const Word& w : kWords) {
    if (strcasecmp(w.text, word.c_str()) == 0) return w.number;
  }
  // Compares six characters only, so SETINTERVAL works too. A plain SET has already matched in the
  // table and does not get this far.
  if (strncasecmp(word.c_str(), "SETINT", 6) == 0) return kSetInt;
  if (strcasecmp(word.c_str(), "WAIT") == 0) return kWait;
  return kUnknown;
}

// The next word of text from pos (blanks and tabs separate); pos moves past it.
std::string NextWord(const std::string& text, size_t& pos, size_t max, const char* seps = " \t") {
  while (pos < text.size() && std::strchr(seps, text[pos]) != nullptr) ++pos;
  const size_t start = pos;
  while (pos < text.size() && std::strchr(seps, text[pos]) == nullptr) ++pos;
  // A word longer than max is cut, but pos still moves past all of it, so the cut part does not
  // turn up as the next word.
  return text.substr(start, std::min(pos - start, max));
}

std::string Rest(const std::string& text, size_t pos, size_t max) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  // The min keeps substr from throwing when pos lies beyond the end; the result is then empty.
  return text.substr(std::min(pos, text.size()), max);
}

// Connected to HUB with HUB.a as target, the prompt is "HUB>[HUB.a]:"; with neither it is just
// ":".
void BuildPrompt(ConsoleContext& c) {
  c.prompt.clear();
  if (c.connected) c.prompt += c.qorName + ">";
  if (c.target) c.prompt += "[" + c.targetName + "]";
  c.prompt += ":";
}

// Shows the prompt, handles incoming messages until input is there, then reads a line and splits
// it up for ConsoleExecute. main ignores the return value, so what matters to later steps must be
// stored in the context.
bool ConsolePrompt(ConsoleContext& c) {
  BuildPrompt(c);
  Out("\n%s", c.prompt.c_str());
  const bool fromFile = g_file != nullptr;
  do {
    // Handling a message can switch the target off, so the state before the poll is kept for
    // comparison.
    const bool wasTarget = c.target;
    if (ConsolePollMessages(c) > 0) {
      if (wasTarget != c.target) BuildPrompt(c);
      Out("\n%s", c.prompt.c_str());
    }
    if (!g_background) break;
    // Keeps the loop from using a whole processor while nobody types, yet a key is noticed within
    // about 10 milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (TSL_GetStatusCount() > 0) {
      PrintAndClearStatus();
      Out("\n%s", c.prompt.c_str());
    }
  } while (!KeyWaiting());
  if (!g_background && TSL_GetStatusCount() > 0) {
    PrintAndClearStatus();
    Out("\n%s", c.prompt.c_str());
  }
  std::string line;
  if (fromFile) {
    // The end of the command file becomes an exit command, so the console closes the same way as
    // when the user types it.
    if (!ReadFileLine(line)) line = "exit";
  } else {
    // At the end of standard input there is nothing more to do.
    if (!ReadStdinLine(line, 1023)) line = "exit";
    line = Trim(line);
  }
  if (g_echo) Out("%s\n", line.c_str());
  c.line = line.substr(0, 1023);

  size_t pos = 0;
  c.word = NextWord(c.line, pos, 63);
  c.command = ConsoleClassifyCommand(c.word);
  c.resolvedOk = true;
  if (c.command == kHelp || c.command == kUnknown) return false;
  // With a target on, the line is passed on whole. Going further would resolve a word of it into
  // dest and so overwrite the target's address.
  if (c.command == kSet || (c.target && c.connected)) return true;
  // SENDEVENT takes no object: everything after the word is its parameter list, which would lose
  // its first part if an object were split off.
  if (c.command == kSendEvent) {
    c.object.clear();
    c.args = Rest(c.line, pos, 255);
  } else {
    c.object = NextWord(c.line, pos, 63);
    c.args = Rest(c.line, pos, 255);
  }
  // For these commands the object is a data-object path or a host, or is not needed, so there is
  // nothing to resolve.
  if (c.command == kList || c.command == kOpen || c.command == kClose || c.command == kSetInt || c.command == kWait) {
    return true;
  }
  if (c.object.empty()) {
    c.dest = TMSG_TRIPLE{};
    return true;
  }
  if (c.connected) {
    std::string name = c.object;
    // A leading dot is short for the connected QOR: with HUB connected, ".a" becomes "HUB.a".
    if (name[0] == '.') name = c.qorName + name;
    if (ConsoleResolve(c, name, c.dest) != 0) {
      Out("Can't resolve object %s!\n", name.c_str());
      c.resolvedOk = false;
      return false;
    }
    return true;
  }
  // Without a connection names cannot be looked up. CONNECT is let through because its object says
  // where to connect, and ConsoleLogin interprets it.
  if (c.command != kConnect) {
    Out("Can't resolve object %s until connected!\n", c.object.c_str());
    c.resolvedOk = false;
    return false;
  }
  return true;
}

// ---- Commands --------------------------------------------------------------------------

void PrintCommands() {
  Out("\nCommands:\n\tEXIT SET CONNECT DISCONNECT LIST ATTACH DETACH RELEASE\n\tTARGET TARGETOFF STOP GO NOW WAIT\n");
}

OpenObject* FindOpen(ConsoleContext& c, const std::string& path) {
  for (auto& e : c.objects) {
    if (e.inUse && strcasecmp(e.path.c_str(), path.c_str()) == 0) return &e;
  }
  return nullptr;
}

OpenObject* RequireOpen(ConsoleContext& c, const std::string& path) {
  OpenObject* e = FindOpen(c, path);
  if (e == nullptr) Out("Requested object '%s' not found!\n", path.c_str());
  return e;
}

// Sort keys from one keyboard line such as 1,A;2,D: {count, column, descending, ...}.
long ConsoleAskSortKeys(std::vector<int32_t>& keys) {
  Out("\nEnter Sort Key Info (example 1,A;2,D):");
  std::string line;
  ReadStdinLine(line, 63);
  line = Trim(line);
  keys.assign(1, 0);
  size_t p = 0;
  // At most 17 keys are taken. Empty items, as in "1;;2", are skipped and do not count.
  while (p <= line.size() && keys[0] < 17) {
    const size_t e = std::min(line.find(';', p), line.size());
    const std::string item = line.substr(p, e - p);
    p = e + 1;
    size_t q = 0;
    const std::string col = NextWord(item, q, 63, ", ");
    if (col.empty()) continue;
    const std::string dir = NextWord(item, q, 63, ", ");
    const long n = std::strtol(col.c_str(), nullptr, 10) - 1;
    // Typing 0, or text that is no number, would give -1 and is taken as the first column. A
    // direction other than D or d means ascending.
    keys.push_back(static_cast<int32_t>(n < 0 ? 0 : n));
    keys.push_back(dir == "D" || dir == "d" ? 1 : 0);
    ++keys[0];
    if (e >= line.size()) break;
  }
  return keys[0];
}

bool NeedConnection(const ConsoleContext& c) {
  if (c.connected) return true;
  Out("\nNot Connected!\n");
  return false;
}

// The order matters: the data objects are closed and the logoff is sent while the session exists,
// then it is freed, and ForgetConnection clears the pointer last.
void Logoff(ConsoleContext& c) {
  if (!Bad(c.session)) {
    TDATA_CloseAll(c.session);
    TSESS_Logoff(c.session, c.msgTimeout);
    TSESS_Free(c.session);
  }
  ForgetConnection(c);
  Out("Disconnected!\n");
}

int ConsoleSendEvent(ConsoleContext& c) {
  if (Bad(c.session) || TSESS_IsLoggedIn(c.session) != 1) {
    Out("Not Logged in to a QOR!\n");
    return -1;
  }
  // The defaults for an event; parameters from the command line replace them. The code below uses
  // the entries by position, 0 to 5, so their order must not change. The limit is the number of
  // characters kept of a value.
  struct Field {
    const char* name;
    size_t limit;
    std::string value;
  } fields[] = {{"OBJECT", 127, "Test Object"}, {"EVENTID", 31, "TestID"}, {"KEYS", 127, "SOURCE=CONSOLE;ID_ENTITY=TEST"},
                {"TEXT", 127, "This is a test event from the console"}, {"TYPE", 31, "1"}, {"WAITFORREPLY", 31, "-1"}};
  TPARMLIST* list = TSL_ParmAlloc(c.args.c_str());
  for (long i = 0; list != nullptr && i < TSL_ParmGetParmCount(list); ++i) {
    char name[64] = {};
    TSL_ParmGetParmName(list, i, name, sizeof name);
    const size_t n = strnlen(name, sizeof name);
    Field* hit = nullptr;
    for (Field& f : fields) {
      // A name may be shortened to three or more letters: OBJ matches OBJECT. A longer name than
      // the field's own does not match, and the first hit wins.
      if (n >= 3 && n <= std::strlen(f.name) && strncasecmp(f.name, name, n) == 0) {
        hit = &f;
        break;
      }
    }
    if (hit == nullptr) {
      Out("Invalid parm %s, must be one of OBJECT,EVENTID,KEYS,TEXT,TYPE or WAITFORREPLY", name);
      TSL_ParmFree(list);
      return -1;
    }
    char value[256] = {};
    TSL_ParmGetValByIdx(list, i, 0, value, sizeof value);
    hit->value = std::string(value, strnlen(value, 255)).substr(0, hit->limit);
  }
  if (list != nullptr) TSL_ParmFree(list);
  for (int i = 0; i < 4; ++i) {
    std::string& v = fields[i].value;
    // A text containing a semicolon or comma is put in braces: "a;b" is sent as "{a;b}". This
    // covers the four text fields but not the two numbers.
    if (v.find_first_of(";,") != std::string::npos) v = "{" + v + "}";
  }
  const long type = std::strtol(fields[4].value.c_str(), nullptr, 10);
  const long wait = std::strtol(fields[5].value.c_str(), nullptr, 10);
  TMSG_CMDID id{};
  return TSESS_SendAlertEvent(c.session, fields[0].value.c_str(), type, static_cast<long>(std::time(nullptr)),
                              fields[1].value.c_str(), fields[2].value.c_str(), fields[3].value.c_str(), wait, &id);
}

// Sends SHUTDOWN to the QOR, address zero, and waits for the reply that carries the same command
// ID.
int ConsoleShutdown(ConsoleContext& c) {
  if (Bad(c.session) || TSESS_IsLoggedIn(c.session) != 1) {
    Out("Not Logged in to a QOR!\n");
    return -1;
  }
  TMSG_CMDID id{};
  const TMSG_TRIPLE qor{{0, 0, 0}};
  if (TSESS_SendMessage(c.session, TMSG_TYPE_SHUTDOWN, &id, nullptr, 1, &qor, 0, nullptr,
                        c.msgTimeout == -1 ? 5000 : c.msgTimeout) <= 0) {
    Out("Error on SendMessage SHUTDOWN!\n");
    return 0;
  }
  TIPC_MSG* r = TSESS_GetMessage(c.session, TMSGQ_BY_CMDID, &id, 1, 1, c.msgTimeout);
  if (TIPC_IsBadPointer(r) || reinterpret_cast<intptr_t>(r) == -2) {
    Out("Error on GetMessage from SHUTDOWN!\n");
    return 0;
  }
  TMSG_HEADER h{};
  TMSG_ReadHeader(TSESS_GetMessageHeader(r), &h);
  if (h.type == TMSG_TYPE_STATUS && TSESS_ConvertMessage(r, nullptr, 0) == 0 && h.dataLength >= TMSG_STATUS_BYTES) {
    const unsigned char* d = TSESS_GetMessageData(r);
    Out("Status=%ld, %s\n", static_cast<long>(tsl::Load32(d, 4)), TextAt(d, h.dataLength, 12).c_str());
    TSESS_FreeMessage(r);
    TDATA_CloseAll(c.session);
    TSESS_Logoff(c.session, 0);
    TSESS_Free(c.session);
    // ConsoleExecute calls EndConnection next, which must not find the pointer to the session that
    // was just freed.
    c.session = nullptr;
    return 0;
  }
  Out("Got the wrong message type (%ld)!\n", static_cast<long>(h.type));
  TSESS_FreeMessage(r);
  return 0;
}

// Reads everything from line, because ConsolePrompt does not split up a SET command. SET works
// without a connection, apart from the parts that need an open object.
void ConsoleSet(ConsoleContext& c) {
  size_t pos = 0;
  NextWord(c.line, pos, 63);
  // The equals sign separates like a blank, so "SET MSGTIMEOUT=3000" and "SET MSGTIMEOUT 3000"
  // both give the value 3000.
  const std::string key = NextWord(c.line, pos, 31, " \t=");
  // The value is read with its own position, so that pos still stands right after the key. FILTER
  // and SORT read on from there by blanks only, which leaves an equals sign inside a filter
  // untouched.
  size_t vpos = pos;
  const std::string value = NextWord(c.line, vpos, 63, " \t=");
  const long n = std::strtol(value.c_str(), nullptr, 10);
  if (key.empty()) {
    Out("\nUsage:\tSET [MSGTIMEOUT | ENUMTIMEOUT] = n\n\tSET SORT\n\tSET SYNCH n [SECONDS]");
  } else if (strcasecmp(key.c_str(), "FILTER") == 0) {
    size_t fp = pos;
    const std::string path = NextWord(c.line, fp, 63);
    const std::string filter = Rest(c.line, fp, 1023);
    if (OpenObject* e = RequireOpen(c, path)) TDATA_SetPostFilter(e->handle, filter.c_str(), 1);
  } else if (strcasecmp(key.c_str(), "SORT") == 0) {
    size_t fp = pos;
    const std::string path = NextWord(c.line, fp, 63);
    if (OpenObject* e = RequireOpen(c, path)) {
      std::vector<int32_t> keys;
      const long count = ConsoleAskSortKeys(keys);
      // An empty answer passes null instead of a key list.
      TDATA_SetSortKeys(e->handle, count > 0 ? keys.data() : nullptr, 1);
    }
  } else if (strcasecmp(key.c_str(), "MSGTIMEOUT") == 0) {
    // The value 0, a missing value and text that is no number all come out of strtol as 0 and
    // select the wait without limit.
    if (n != 0) {
      c.msgTimeout = n;
      Out("\nMSGTIMEOUT set to %ld milliseconds!\n", n);
    } else {
      c.msgTimeout = -1;
      Out("\nMSGTIMEOUT set to T_BLOCKED!\n");
    }
  } else if (strcasecmp(key.c_str(), "ENUMTIMEOUT") == 0) {
    // Zero is replaced by 10 milliseconds, so the search has a finite, nonzero wait.
    c.enumTimeout = n == 0 ? 10 : n;
    Out("\nENUMTIMEOUT set to %ld milliseconds!\n", c.enumTimeout);
  } else if (strcasecmp(key.c_str(), "SYNCH") == 0) {
    if (!Bad(c.session)) TDATA_SetSynchInterval(c.session, nullptr, n);
    Out("\nSetting TDATA Synch Interval to %ld seconds!\n", n);
  }
}

void ConsoleOpen(ConsoleContext& c) {
  if (!NeedConnection(c)) return;
  if (c.object.empty()) {
    Out("\nAgent.Entity.Object REQUIRED!\n");
    return;
  }
  // CLOSE, SETINT and the SET commands find an object by its path, so a path may be open only
  // once.
  if (FindOpen(c, c.object) != nullptr) {
    Out("\nThe requested DataObject already exists. Close before opening again!\n");
    return;
  }
  OpenObject* slot = nullptr;
  for (auto& e : c.objects) {
    if (!e.inUse) {
      slot = &e;
      break;
    }
  }
  if (slot == nullptr) {
    Out("\nNo room for another DataObject! Close one before opening again!\n");
    return;
  }
  slot->inUse = true;
  slot->path = c.object;
  std::vector<int32_t> keys;
  const long count = ConsoleAskSortKeys(keys);
  TDATA_TARGET t;
  t.callback = TCI_Callback;
  HTDATA h = TDATA_Open(c.session, c.object.c_str(), 0, c.args.empty() ? nullptr : c.args.c_str(), t, TDATA_NOTIFY_CALLBACK);
  if (TIPC_IsBadPointer(h)) {
    Out("\nError on TDATA_Open\n");
    PrintAndClearStatus();
    // The entry is given back, so that the path can be opened again.
    *slot = OpenObject{};
    return;
  }
  slot->handle = h;
  // The sort keys are asked for before the open but can be set only now, because setting them
  // takes the handle.
  if (count > 0) TDATA_SetSortKeys(h, keys.data(), 1);
}

// Returns 0, or -1 for an unknown command.
int ConsoleExecute(ConsoleContext& c, bool* done) {
  // While a target is on, each line is passed on, even SET, HELP or a word the console does not
  // know. Only TARGETOFF and WAIT are still carried out here; without TARGETOFF there would be no
  // way back.
  if (c.connected && c.target && c.command != kTargetOff && c.command != kWait) {
    // The line goes out as typed; what is shown has its passwords masked.
    std::string shown(static_cast<size_t>(TSESS_MaskPasswords(c.line.c_str(), nullptr, 0)) + 1, '\0');
    // The call above, without a buffer, gave the length needed; one byte more was reserved for the
    // terminating zero.
    TSESS_MaskPasswords(c.line.c_str(), shown.data(), static_cast<long>(shown.size()));
    Out("\nSending '%s' on to %s!\n", shown.c_str(), c.targetName.c_str());
    ConsoleSendCommand(c, &c.line);
    // EXIT is both passed on and obeyed. No Logoff takes place on this path; the exit handler in
    // main closes the session.
    if (c.command == kExit) *done = true;
    return 0;
  }
  switch (c.command) {
    case kHelp:
      PrintCommands();
      return 0;
    case kExit:
      if (c.connected) Logoff(c);
      *done = true;
      return 0;
    case kSet:
      ConsoleSet(c);
      return 0;
    case kConnect:
      if (c.connected) {
        Out("\nAlready Connected!\n");
        return 0;
      }
      if (!ConsoleLogin(c)) {
        Out("\nConnect Failed!\n");
        return 0;
      }
      // Set here and not in ConsoleLogin; main does the same after a login from the command line.
      c.connected = true;
      Out("Connected to %s!\n", c.qorName.c_str());
      return 0;
    case kDisconnect:
      if (NeedConnection(c)) Logoff(c);
      return 0;
    case kShutdown:
      if (!NeedConnection(c)) return 0;
      if (ConsoleShutdown(c) != 0) {
        Out("Shutdown Error!\n");
        return 0;
      }
      Out("QOR Shutdown!\n");
      EndConnection(c);
      return 0;
    // When connected, LIST is a command for the other side. Otherwise it searches for QORs, with
    // the object as the host to ask, and prints the list that ConsoleEnumQors has just stored.
    case kList:
      if (c.connected) {
        ConsoleSendCommand(c, nullptr);
      } else if (ConsoleEnumQors(c, c.enumTimeout, c.object) >= 1) {
        ConsolePrintResult(reinterpret_cast<const unsigned char*>(c.qorList), TRESULT_getSize(c.qorList), c.qorDict,
                           static_cast<long>(tsl::DictSize(tsl::DictColumnCount(c.qorDict))));
      } else {
        Out("No qors found!\n");
      }
      return 0;
    case kAttach:
    case kDetach:
    case kRelease:
      if (NeedConnection(c) && c.resolvedOk) ConsoleSendCommand(c, nullptr);
      return 0;
    case kTarget: {
      if (!NeedConnection(c)) return 0;
      std::string name = c.object;
      if (!name.empty() && name[0] == '.') name = c.qorName + name;
      TMSG_TRIPLE t{};
      // Resolved into a local variable, so that a failure here leaves dest as it was.
      // ConsolePrompt has usually resolved the name already, and it is then found in the table.
      if (ConsoleResolve(c, name, t) != 0) {
        Out("Error setting target %s", name.c_str());
        return 0;
      }
      c.dest = t;
      c.target = true;
      // TARGET without a name selects the QOR itself, which is shown under its own name.
      c.targetName = name.empty() ? c.qorName : name;
      return 0;
    }
    case kTargetOff:
      if (!NeedConnection(c)) return 0;
      Out("Target Off!\n");
      c.target = false;
      return 0;
    case kOpen:
      ConsoleOpen(c);
      return 0;
    case kClose:
      if (!NeedConnection(c)) return 0;
      if (OpenObject* e = RequireOpen(c, c.object)) {
        // Close first, then clear the entry, because the handle is stored nowhere else in the
        // context.
        TDATA_Close(e->handle);
        *e = OpenObject{};
      }
      return 0;
    case kStop:
      if (RequireOpen(c, c.object) != nullptr && TDATA_Suspend(c.session, nullptr) == 0) Out("Suspend sent to %s\n", c.object.c_str());
      return 0;
    case kGo:
      if (RequireOpen(c, c.object) != nullptr && TDATA_Resume(c.session, nullptr) == 0) Out("Resume sent to %s\n", c.object.c_str());
      return 0;
    case kNow:
      if (TDATA_Now(c.session, nullptr) == 0) Out("Now sent to all 'opened' agents\n");
      return 0;
    case kCloseAll:
      if (!Bad(c.session)) TDATA_CloseAll(c.session);
      for (auto& e : c.objects) e = OpenObject{};
      return 0;
    case kSendEvent:
      ConsoleSendEvent(c);
      return 0;
    case kSetInt: {
      if (!NeedConnection(c)) return 0;
      OpenObject* e = RequireOpen(c, c.object);
      if (e == nullptr) return 0;
      size_t p = 0;
      const std::string w = NextWord(c.args, p, 15, " \t\r\n");
      long seconds = 0;
      if (w.empty()) Out("No interval specified, using 0 secs\n");
      else seconds = std::strtol(w.c_str(), nullptr, 10);
      TDATA_SetInterval(e->handle, seconds);
      return 0;
    }
    case kWait: {
      // In target mode the line is not split into object and arguments: the number is
      // read from the line itself.
      size_t p = 0;
      NextWord(c.line, p, 63);
      const long n = std::strtol(NextWord(c.line, p, 63).c_str(), nullptr, 10);
      // Text that is no number gives 0 and ends up here as well.
      if (n < 1) {
        Out("\nUsage:\tWAIT n (where n = number of seconds)");
        return 0;
      }
      // The steady clock is used so that a change of the system time neither shortens nor prolongs
      // the wait.
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(n);
      while (std::chrono::steady_clock::now() < end) {
        // Pauses only when nothing was waiting, so a burst of messages is worked off without
        // delay. In a script run with -c or -f this gives answers time to arrive and be shown.
        if (ConsolePollMessages(c) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return 0;
    }
    default:
      Out("\nUnknown Command '%s'!\n", c.line.c_str());
      PrintCommands();
      return -1;
  }
}

void ShortUsage(const char* program) {
  Out("\n\n%s", program);
  Out("\n\tCommand line console for Zelko Varnosk Module");
  Out("\n\tUsage: console [-c] [-e] [-f filename] [server user password]\n");
  Out("\n\t -h  Help info.");
  Out("\n");
}

void FullHelp(const char* program) {
  Out("\n\n%s", program);
  Out("\n\tCommand line console for Zelko Varnosk Module");
  Out("\n\tUsage: console [-c] [-e] [-f filename] [server user password]\n");
  for (const char* l : {"\n\t -h  This help info.", "\n\t -c  Commandline processing mode. No background processing",
                        "\n\t     is performed. Usefull for passing commands via stdin, as",
                        "\n\t     in a script. Care must be taken when using certain commands",
                        "\n\t     that depend on background processing, such as ATTACH or OPEN.",
                        "\n\t -f  File processing mode. Commands in a file are executed. When",
                        "\n\t     End-of-File is reached, the console is closed. One command",
                        "\n\t     is expected on each line. Filename can contain an absolute or",
                        "\n\t     relative path. Relative path should be relative to where the",
                        "\n\t     console was executed from. Comments can be placed in the command",
                        "\n\t     file by putting a # in the first column of a line.",
                        "\n\t -e  Enable command echo. Only affects File Processing mode.",
                        "\n\t     Aids in debugging scripts.", "\n"}) {
    Out("%s", l);
  }
}

// An unset or empty variable gives the default, but text that is no number gives 0.
long EnvNumber(const char* name, long def) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::strtol(v, nullptr, 10) : def;
}

}  // namespace

int main(int argc, char** argv) {
  // The buffering must be set before anything is written to stdout. Out flushes after each call,
  // so a long text still reaches the terminal promptly.
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  if (argc > 1 && strcasecmp(argv[1], "-v") == 0) {
    Out("\nThe version of console is %s%s\n", kVersion, kBuild);
    return 0;
  }
  Out("\nStarting QOR Command Interpreter...\n");
  // Static because the exit handler uses it after main has returned, when local variables no
  // longer exist.
  static ConsoleContext context;
  ConsoleContext& c = context;
  // Every way out (help, usage, a missing command file, the end of the console) closes up.
  static ConsoleContext* cleanup = &c;
  // Runs at each normal exit, including the call to exit in LoginLineFromFile. atexit takes a
  // plain function, so the lambda can capture nothing and reaches the context through the static
  // pointer. Each pointer is set to null once released.
  std::atexit([] {
    ConsoleContext& k = *cleanup;
    if (!TSL_CfgBadHandle(k.cfg)) TSL_CfgClose(k.cfg);
    k.cfg = nullptr;
    if (!Bad(k.session)) {
      TDATA_CloseAll(k.session);
      TSESS_Free(k.session);
    }
    k.session = nullptr;
    if (k.qorList != nullptr) TRESULT_destroy(k.qorList);
    k.qorList = nullptr;
    std::free(k.qorDict);
    k.qorDict = nullptr;
    if (g_file != nullptr) std::fclose(g_file);
    g_file = nullptr;
  });
  c.msgTimeout = EnvNumber("msgtimeout", 5000);
  c.enumTimeout = EnvNumber("enumtimeout", 2000);

  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.empty() || a[0] != '-') {
      positional.push_back(a.substr(0, 63));
      continue;
    }
    if (strcasecmp(a.c_str(), "-v") == 0) {
      Out("\nThe version of console is %s%s\n", kVersion, kBuild);
    } else if (strcasecmp(a.c_str(), "-c") == 0) {
      g_background = false;
    } else if (strcasecmp(a.c_str(), "-e") == 0) {
      g_echo = true;
    } else if (strncasecmp(a.c_str(), "-f", 2) == 0) {
      g_fileMode = true;
      // A command file implies -c: the commands come from the file, so waiting for a key on
      // standard input would hold up the script.
      g_background = false;
      // The name may be attached or follow as the next argument: "-fcmds.txt" and "-f cmds.txt"
      // are the same. Advancing i keeps the name from being read as a positional argument.
      g_fileName = a.size() > 2 ? a.substr(2) : (i + 1 < argc ? argv[++i] : "");
      g_fileName = g_fileName.substr(0, 511);
      if (g_fileName.empty()) {
        Out("File not found for -f parameter! Use -h for help.\n");
        return 1;
      }
      Out("File input specified: Filename = %s\n", g_fileName.c_str());
      g_file = std::fopen(g_fileName.c_str(), "r");
      if (g_file == nullptr) {
        // Saved at once, because the output call that follows may change errno.
        const int e = errno;
        Out("Unable to open %s\n", g_fileName.c_str());
        Out("%s\n", std::strerror(e));
        return 1;
      }
    } else if (strcasecmp(a.c_str(), "-h") == 0 || a == "-?") {
      FullHelp(argv[0]);
      return 1;
    } else {
      ShortUsage(argv[0]);
      return 1;
    }
  }

  // Only a console that runs makes its settings file: help and usage leave the folder alone.
  c.cfg = TSL_CfgOpen("console.cfg", TSL_CFG_READWRITE);
  // The console also runs without its settings file; ConsoleLogin checks the handle before passing
  // it on.
  if (TSL_CfgBadHandle(c.cfg)) {
    Out("TSL_CfgOpen Failed!\n");
    PrintAndClearStatus();
    c.cfg = nullptr;
  }

  if (!positional.empty()) {
    // The list is fetched first so that ConsoleLogin can find the given server by its QOR name.
    ConsoleEnumQors(c, c.enumTimeout, "");
    c.word = "connect";
    // The arguments are laid out as a typed CONNECT would be: "console HUB smith pw" gives the
    // object HUB and the args "smith pw". Missing ones are asked for during the login.
    c.object = positional[0];
    c.args = positional.size() > 1 ? positional[1] : "";
    if (positional.size() > 2) c.args += " " + positional[2];
    if (!ConsoleLogin(c)) {
      // The console was asked for a login it could not make: a failure for the caller.
      Out("\nConnect Failed!\n");
      return 2;
    }
    c.connected = true;
    Out("Connected to %s!\n", c.qorName.c_str());
  }
  bool done = false;
  while (!done) {
    // The two calls belong together in this order: ConsolePrompt fills in the command that
    // ConsoleExecute carries out. The end of the input arrives as an exit command, so the loop
    // needs no test for it.
    ConsolePrompt(c);
    ConsoleExecute(c, &done);
  }
  return 0;
}
