// The texts the driver sends for an application's SQL and for its catalog calls, as the
// query agent parses them: an application's statement that parses is a prepared SELECT or
// listing (SQLPrepare waits for an object and its dictionary; others are refused unsent), and a catalog call's pattern
// never makes its listing another statement. The owner prefix goes only outside quotes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "query/tqry_statement.h"
#include "sql_text.h"
#include "tsl/status.h"

namespace {

// The parsed record of text, or nullptr when it does not parse.
struct Parsed {
  TQRY_STATEMENT* st = nullptr;
  explicit Parsed(const std::string& text) {
    st = TQRY_NewStatement(text.c_str());
    if (st != nullptr && TQRY_ParseStatement(st) != 0) st = nullptr;  // the parser freed it
    TSL_ResetStatus(0);
  }
  ~Parsed() {
    if (st != nullptr) TQRY_FreeStatement(st);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  text = text.substr(0, text.find('\0'));
  const std::string stripped = tarnodbc::StripOwner(text);
  if (stripped.size() != text.size()) __builtin_trap();
  for (size_t i = 0; i < text.size(); ++i)
    if (stripped[i] != text[i] && stripped[i] != ' ') __builtin_trap();
  switch (data[0] % 3) {
    case 0: {
      if (!tarnodbc::IsQueryText(text)) break;  // refused before it is sent
      const Parsed p(tarnodbc::PrepareText(text));
      if (p.st != nullptr && (p.st->prepareFlag == 0 ||
                              (p.st->commandCode != TQRY_CMD_SELECT && p.st->commandCode != TQRY_CMD_LIST)))
        __builtin_trap();
      break;
    }
    case 1: {
      const Parsed p(tarnodbc::PrepareText(tarnodbc::ListTablesText(text)));
      if (p.st != nullptr && (p.st->prepareFlag == 0 || p.st->commandCode != TQRY_CMD_LIST ||
                              p.st->listKind != TQRY_LIST_TABLES))
        __builtin_trap();
      break;
    }
    default: {
      const size_t cut = text.find('\n');
      const std::string column = text.substr(0, cut), table = cut == std::string::npos ? "%" : text.substr(cut + 1);
      const Parsed p(tarnodbc::PrepareText(tarnodbc::ListColumnsText(column, table)));
      if (p.st != nullptr && (p.st->prepareFlag == 0 || p.st->commandCode != TQRY_CMD_LIST ||
                              p.st->listKind != TQRY_LIST_COLUMNS))
        __builtin_trap();
      break;
    }
  }
  return 0;
}
