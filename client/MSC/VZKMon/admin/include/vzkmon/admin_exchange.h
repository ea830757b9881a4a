#pragma once
// The one request/reply pattern by which every administration object talks to the object it
// mirrors on a QOR or an agent: resolve the target (200, answered by 201), then either send a
// command text (501) and take the status (120) with the same command id, or run a list
// command through TSESS_ExecuteCommand and read the rows by column name.
//
// Every wait takes only the reply of its own command id: whatever else arrives meanwhile
// (alerts, results for open windows, replies of other requests) stays queued, in order, for
// the console's message pump. Every received reply is freed on every path.
//
// Each sender gives as data its target, its texts, its buffer limit and its after-step; the
// values that go into its command are checked here, before anything is sent.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tmsg/session.h"

class QWidget;

// The time-out advice that follows a list's failure text when the list timed out.
inline constexpr const char* kTarnConsoleString96 =
    "\nTimeout encountered ... Ensure agent is running.  If the problem\npersists try increasing 'Msg Timeout' "
    "value within menu item\n'Options / Configuration / Communications'.";

// The failure texts of one step pair: not sent, no reply, not the reply wanted.
struct CTarnExchangeTexts {
  std::string send;
  std::string retrieve;
  std::string fail;
};

// The kind of target, which chooses the resolve's texts.
enum class CTarnTargetKind { kAgent, kQorAgents, kQorUsers, kEntity };
CTarnExchangeTexts TarnResolveTexts(CTarnTargetKind kind);

// A value that goes into a command, checked by its kind before anything is sent.
enum class CTarnValueKind {
  kName,        // one word of the name-edit characters
  kJoinedName,  // names joined by "."
  kDoubleQuoted,  // a text inside "...": no double quote, no control character
  kSingleQuoted,  // a text inside '...': no single quote, no control character
  kBraced,        // a value inside {...}: balanced braces, no control character
  kWord,          // no blank, ";", "=" or control character
  kToken,         // a word of a server list: no blank, ";", "=", brace or control character
};
struct CTarnCheckedValue {
  std::string field;  // what the refusal names
  std::string value;
  CTarnValueKind kind = CTarnValueKind::kName;
};
// The reason a value is refused ("" when it passes).
std::string TarnCheckValue(const CTarnCheckedValue& v);
// The refusal of the first value that fails, of a text longer than limit - 1 characters
// (named by field), or "" when all pass.
std::string TarnCheckValues(const std::vector<CTarnCheckedValue>& values);
std::string TarnCheckLength(const std::string& field, const std::string& text, size_t limit);
// 1 when text, read as a parameter list by lib/tsl, gives exactly the parameters of
// expected (name, value) in that order, each with that one whole value, and nothing more.
int TarnParmsAre(const std::string& text, const std::vector<std::pair<std::string, std::string>>& expected);

// A message taken from a session's queue, freed when it goes out of scope; not ok when the
// wait gave none (NULL, or -2 for a time-out, -1 for an error).
class CTarnReply {
 public:
  explicit CTarnReply(TIPC_MSG* m) : m_(m) {}
  ~CTarnReply() {
    if (ok()) TSESS_FreeMessage(m_);
  }
  CTarnReply(const CTarnReply&) = delete;
  CTarnReply& operator=(const CTarnReply&) = delete;
  bool ok() const { return !TIPC_IsBadPointer(m_); }
  // The wait's result when nothing came: -2 time-out, -1 error.
  long failure() const { return m_ == reinterpret_cast<TIPC_MSG*>(-2) ? -2 : -1; }
  TIPC_MSG* get() const { return m_; }

 private:
  TIPC_MSG* m_;
};

// Shows a failure in the application's standard message box (OK, warning icon).
void TarnShowFailure(QWidget* owner, const std::string& text);

// The resolve of a target.
enum class CTarnResolveEnd { kResolved, kNotSent, kNoReply, kNotResolved };
struct CTarnResolved {
  CTarnResolveEnd end = CTarnResolveEnd::kNotSent;
  long waitValue = 0;  // the wait's failure (-2 time-out, -1 error) when kNoReply
  TMSG_TRIPLE address{};
  std::string statusText;  // the text of a status that answered in place of a 201
};
CTarnResolved TarnResolve(HTSESS session, const std::string& target, int32_t timeoutMs);

// A command sent to a resolved target and judged by its status.
struct CTarnCommandRequest {
  HTSESS session = nullptr;
  int32_t timeoutMs = 5000;
  std::string target;
  CTarnTargetKind kind = CTarnTargetKind::kAgent;
  std::string command;
  size_t limit = 256;  // bytes of the sender's buffer, terminating zero included
  CTarnExchangeTexts texts;  // the command's own three
  std::vector<CTarnCheckedValue> values;
  QWidget* owner = nullptr;
};
// 1 when the command succeeded (after the after-step), else 0 with the failure shown; a
// failure by status shows its text after the command's failure text and a line break.
int TarnRunCommand(const CTarnCommandRequest& request, const std::function<void()>& after = {});

// A result set as TSESS_ExecuteCommand hands it over (both parts freed with free()).
struct CTarnFreeBytes {
  void operator()(unsigned char* p) const;
};
struct CTarnResultSet {
  std::unique_ptr<unsigned char, CTarnFreeBytes> dict, rows;
  long dictLength = 0, rowsLength = 0;
};

// The list run: the step it ended at and what it got.
enum class CTarnListEnd { kListed, kRefused, kResolveNotSent, kResolveNoReply, kNotResolved, kListFailed };
struct CTarnListRun {
  CTarnListEnd end = CTarnListEnd::kRefused;
  long value = 0;  // the wait's failure (resolve) or the result of TSESS_ExecuteCommand
  std::string statusText;  // the refusing status's text, when a status refused the list
  std::string refusal;     // why a value was refused
  CTarnResultSet result;
};
struct CTarnListRequest {
  HTSESS session = nullptr;
  int32_t timeoutMs = 5000;
  std::string target;
  std::string command;
  size_t limit = 256;
  std::vector<CTarnCheckedValue> values;
  int32_t listTimeoutMs = 0;  // the list's own wait when not 0 (the resolve waits timeoutMs)
};
// Resolves and lists; shows nothing.
CTarnListRun TarnRunListQuiet(const CTarnListRequest& request);
// As TarnRunListQuiet, with each failure shown: the resolve's texts of kind, or listFail
// (followed at once by console string 96 when the list timed out). True when listed.
bool TarnRunList(const CTarnListRequest& request, CTarnTargetKind kind, const std::string& listFail,
                 CTarnListRun* run, QWidget* owner = nullptr);

// Reading the rows by column name.
inline constexpr int32_t kTarnColumnLong = 3;
inline constexpr int32_t kTarnColumnText = 11;
inline constexpr int32_t kTarnColumnTime = 10;  // seconds since 1970 in 32 bits, read with Long
struct CTarnColumnSpec {
  const char* name;
  int32_t type;  // kTarnColumnLong, kTarnColumnText, kTarnColumnTime, or 0 for any
  bool optional = false;
};
// One row as the builder sees it, each column by its index in the column list.
class CTarnRowView {
 public:
  bool Has(size_t i) const;
  int32_t Type(size_t i) const;
  std::string Text(size_t i) const;
  // The same text, put into out (whose room is reused).
  void TextInto(size_t i, std::string* out) const;
  int32_t Long(size_t i) const;

  struct Cell {
    int32_t type = 0, offset = 0, size = 0;
    bool present = false;
  };

 private:
  friend struct CTarnRowReader;
  const unsigned char* row_ = nullptr;
  std::vector<Cell> cells_;
};
enum class CTarnReadEnd {
  kRead,         // every block read
  kEmptyBlock,   // a block without rows ended the reading
  kColumns,      // a needed column missing or doubled in a block: that block built nothing
  kWrongType,    // a needed column of another type: the rows before it were kept
  kBadLayout,    // the reply does not fit its own sizes: nothing was built
  kBuildFailed,  // the builder refused a row
};
struct CTarnReadOutcome {
  CTarnReadEnd end = CTarnReadEnd::kRead;
  size_t rows = 0;  // rows built
};
// Reads the blocks in order; build is called for each row and returns false to stop.
CTarnReadOutcome TarnReadRows(const CTarnResultSet& result, const std::vector<CTarnColumnSpec>& columns,
                              const std::function<bool(const CTarnRowView&)>& build);

// The dictionary and rows of a listing (310) taken off a session, brought into host order
// and copied out; false for any other reply, or one whose dictionary does not fit its data.
bool TarnResultSetOf(TIPC_MSG* reply, CTarnResultSet* out);

// The rows of the blocks whose rows take bytes, when the result set fits its sizes (else 0):
// what a reader may reserve room for.
size_t TarnCountRows(const CTarnResultSet& result);

// A version gate: the item's stored version at least (major, minor, release).
class CTarnCTreeItem;
bool TarnVersionAtLeast(const CTarnCTreeItem& item, int32_t major, int32_t minor, int32_t release);
