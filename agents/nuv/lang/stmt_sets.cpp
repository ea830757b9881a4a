// The script, log-file and process-monitor statement languages: one parser over the entries
// and condition blocks that the three share, told apart by their header statements, their
// field rules and their keyword rules.
#include "nuvlang/stmt_sets.h"

#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "nuvlang/engine.h"
#include "nuvlang/phrase.h"
#include "tsl/status.h"
#include "tsl/strings.h"

namespace {

using nuvlang::Phrase;
using nuvlang::Scanner;

// The values index kLanguages and kLocations, so the order here and in those two tables must stay
// the same.
enum class Kind { kScript, kLogFile, kProcMon };

constexpr size_t kPhraseMax = 2047;
constexpr const char* kWhite = " \t\r\n\v\f";

// The word lists serve TokenName, which names the offending token in a message. What the parser
// accepts is decided by the lists passed to Match.
constexpr std::string_view kScriptWords[] = {"EXEC", "EXECSCRIPT", "APPNAME", "SCRIPTNAME", "WHERE", "SET"};
constexpr std::string_view kLogWords[] = {"PATH", "APPNAME", "FILESTART", "WHERE", "SET"};
constexpr std::string_view kProcMonWords[] = {"APPNAME", "WHERE", "SET"};
constexpr std::string_view kScriptStart[] = {"EXEC", "EXECSCRIPT"};
constexpr std::string_view kLogStart[] = {"PATH"};
constexpr std::string_view kProcMonStart[] = {"APPNAME"};

// Declared ahead because kLanguages holds its address while its definition reads kLanguages
// through LanguageOf.
template <Kind K>
std::string TokenName(std::string_view text, size_t pos);

template <Kind K>
std::span<const std::string_view> Words() {
  if constexpr (K == Kind::kScript) return kScriptWords;
  else if constexpr (K == Kind::kLogFile) return kLogWords;
  else return kProcMonWords;
}

// The log-file language also keeps ":" from ending a keyword (C:PATH is a word).
const nuvlang::Language kLanguages[] = {
    {32, kWhite, true, "#$@_/\\", TokenName<Kind::kScript>},
    {32, kWhite, true, "#$@_/\\:", TokenName<Kind::kLogFile>},
    {32, kWhite, true, "#$@_/\\", TokenName<Kind::kProcMon>},
};

constexpr long kLocations[] = {35400010, 35100010, 35300010};

const nuvlang::Language& LanguageOf(Kind k) { return kLanguages[static_cast<int>(k)]; }

template <Kind K>
std::string TokenName(std::string_view text, size_t pos) {
  // A scanner of its own leaves the position of the running parse alone.
  const Scanner probe(text, LanguageOf(K));
  // The longest match wins, so the order of the words in the list does not matter.
  std::string_view best;
  for (std::string_view k : Words<K>())
    if (k.size() > best.size() && probe.MatchesAt(pos, k)) best = k;
  if (!best.empty()) return std::string(best);
  const char c = text[pos];
  if (c == ';' || c == '{' || c == '}') return std::string("'") + c + "'";
  if (c == '\'' || c == '"') return "string";
  return "word";
}

// Walks one statement text with a single scanner. Entries drives the parse and calls back into
// Headers (script and log-file languages) and Blocks for the rest of each entry. Each step leaves
// the scanner where the next one expects its keyword, so they must run in that order.
class StatementParser {
 public:
  StatementParser(Kind kind, std::string_view text) : kind_(kind), s_(text, LanguageOf(kind)) {}

  // The entries, each begun by one of the starting keywords, its phrase and ";"; begin
  // reads the rest of the entry.
  template <class Begin>
  void Entries(std::span<const std::string_view> start, Begin begin) {
    Scanner::Depth list(s_, 1);
    do {
      if (Match(start, true) < 0) s_.SyntaxError();
      Scanner::Depth entry(s_, 2);
      const Phrase p = ReadPhrase();
      End();
      // The callback has to consume the whole rest of the entry: what follows it must be the end
      // of the text or another starting keyword.
      begin(p);
    } while (!s_.AtEnd());
  }

  // The header statements after the first: APPNAME, required, and one optional statement,
  // in either order, each at most once. The setters get the phrases.
  template <class SetApp, class SetOther>
  void Headers(std::string_view other, SetApp setApp, SetOther setOther) {
    // The list of allowed keywords is rebuilt on each round from what has been seen. After APPNAME
    // alone it holds the optional statement and WHERE; after both it holds just WHERE. A repeated
    // header therefore fails as a syntax error, and the expected words match the state.
    bool haveApp = false, haveOther = false;
    for (;;) {
      std::string_view allowed[3];
      size_t n = 0;
      if (!haveApp) allowed[n++] = "APPNAME";
      if (!haveOther && !other.empty()) allowed[n++] = other;
      if (haveApp) allowed[n++] = "WHERE";
      const int k = Match(std::span<const std::string_view>(allowed, n), false);
      if (k < 0) s_.SyntaxError();
      // WHERE is left unread because Blocks looks for it again itself.
      if (allowed[k] == "WHERE") return;
      Match(std::span<const std::string_view>(&allowed[k], 1), true);
      Scanner::Depth d(s_, 2);
      const Phrase p = ReadPhrase();
      End();
      if (allowed[k] == "APPNAME") {
        haveApp = true;
        setApp(p);
      } else {
        haveOther = true;
        setOther(p);
      }
    }
  }

  // One or more condition blocks.
  void Blocks(std::vector<TNUV_CONDBLOCK>& blocks) {
    // This first test makes one block mandatory. In the loop below the same test failing just ends
    // the entry.
    if (!Keyword(kWhere, false)) s_.SyntaxError();
    while (Keyword(kWhere, false)) {
      // Tested before the block is read, so exactly TNUV_MAXBLOCKS blocks pass and the next WHERE
      // is refused.
      if (blocks.size() >= TNUV_MAXBLOCKS)
        Scanner::Raise("More than " + std::to_string(TNUV_MAXBLOCKS) + " condition blocks in one entry");
      Keyword(kWhere, true);
      Scanner::Depth d(s_, 2);
      TNUV_CONDBLOCK block;
      // A "{" opens the block only where a new word of the condition would begin.
      block.condition = nuvlang::ReadPhrase(s_, kPhraseMax, [](Scanner& s) { return s.peek() == '{'; }).text;
      // A condition closed by ";" makes a block without assignments.
      if (s_.Punct(";")) {
        blocks.push_back(std::move(block));
        continue;
      }
      if (!s_.Punct("{")) s_.SyntaxError();
      Scanner::Depth braces(s_, 1);
      // The body runs before "}" is looked for, so empty braces are a syntax error.
      do {
        if (!Keyword(kSet, true)) s_.SyntaxError();
        Scanner::Depth set(s_, 2);
        // Because a brace is part of the phrase, each assignment needs its own ";" before the
        // closing "}".
        const Phrase p = ReadPhrase();  // braces are ordinary characters here
        End();
        if (block.assignments.size() >= TNUV_MAXASSIGNMENTS)
          Scanner::Raise("More than " + std::to_string(TNUV_MAXASSIGNMENTS) + " assignments in one condition block");
        // The keyword was consumed above and is put back, so the stored text is a whole statement:
        // SET a = 'b'; is kept as SET a = 'b', quotes included and without the semicolon.
        block.assignments.push_back("SET " + p.text);
      } while (!s_.Punct("}"));
      // The ";" after the closing brace is optional, so the result is ignored.
      s_.Punct(";");
      blocks.push_back(std::move(block));
    }
  }

 private:
  static constexpr std::string_view kWhere[] = {"WHERE"};
  static constexpr std::string_view kSet[] = {"SET"};

  Phrase ReadPhrase() { return nuvlang::ReadPhrase(s_, kPhraseMax); }

  void End() {
    if (!s_.Punct(";")) s_.SyntaxError();
  }

  // With a list of one word, index 0 is the sole match.
  bool Keyword(std::span<const std::string_view> k, bool consume) { return Match(k, consume) == 0; }

  // In the process-monitor language APPNAME and WHERE stand only before white space.
  bool Matches(std::string_view k) const {
    const size_t at = s_.pos();
    if (!s_.MatchesAt(at, k)) return false;
    if (kind_ != Kind::kProcMon || k == "SET") return true;
    const char next = s_.peek(k.size());
    // strchr also finds the terminating zero of kWhite, so the end of the text has to be ruled out
    // first.
    return next != '\0' && std::strchr(kWhite, next) != nullptr;
  }

  // The longest keyword of the list that stands here, or -1 (each then counts as expected).
  int Match(std::span<const std::string_view> keywords, bool consume) {
    // White space is skipped even when nothing is consumed, so a mere look ahead may move the
    // position up to the next token.
    s_.Skip();
    int best = -1;
    for (size_t i = 0; i < keywords.size(); ++i)
      if ((best < 0 || keywords[i].size() > keywords[static_cast<size_t>(best)].size()) && Matches(keywords[i]))
        best = static_cast<int>(i);
    if (best < 0) {
      for (std::string_view k : keywords) s_.Expect(k);
    } else if (consume) {
      s_.advance(keywords[static_cast<size_t>(best)].size());
    }
    return best;
  }

  Kind kind_;
  Scanner s_;
};

// A field value within its width, or the parse is refused.
std::string Field(std::string_view value, size_t width, const char* what) {
  // A value of exactly the width passes; one character more stops the parse instead of being cut.
  if (value.size() > width) Scanner::Raise(std::string(what) + " longer than " + std::to_string(width) + " characters");
  return std::string(value);
}

// Trims spaces alone and works on the raw phrase, so a quoted name keeps its quotes here, unlike
// with Phrase::Value.
std::string_view Blanks(const Phrase& p) { return nuvlang::Trim(p.text, " "); }

void ParseScript(std::string_view text, TNUV_SCRIPTDEF& set) {
  StatementParser parser(Kind::kScript, text);
  parser.Entries(kScriptStart, [&](const Phrase& command) {
    // The reference stays good while the entry is filled, since the next emplace_back comes only
    // after this callback has returned.
    TNUV_SCRIPTENTRY& e = set.entries.emplace_back();
    e.commandLine = Field(nuvlang::Trim(command.text, nuvlang::kFieldBlanks), TNUV_COMMANDLINE_MAX, "Command line");
    parser.Headers(
        "SCRIPTNAME", [&](const Phrase& p) { e.appName = Field(Blanks(p), TNUV_APPNAME_MAX, "Application name"); },
        [&](const Phrase& p) { e.scriptName = Field(Blanks(p), TNUV_SCRIPTNAME_MAX, "Script name"); });
    parser.Blocks(e.blocks);
  });
}

bool IsBeginning(std::string_view start) {
  // The lengths are compared first, so an abbreviation such as BEG is not taken; case does not
  // matter.
  static constexpr std::string_view kWords[] = {"BOF", "BEGIN", "BEGINNING"};
  for (std::string_view w : kWords)
    if (start.size() == w.size() && TSL_strcmpi(std::string(start).c_str(), std::string(w).c_str()) == 0) return true;
  return false;
}

void ParseLogFile(std::string_view text, TNUV_LOGFILEDEF& set) {
  StatementParser parser(Kind::kLogFile, text);
  parser.Entries(kLogStart, [&](const Phrase& path) {
    TNUV_LOGFILEENTRY& e = set.entries.emplace_back();
    e.path = Field(path.Value(), TNUV_LOGPATH_MAX, "Log file path");
    // The default for an entry without FILESTART. With FILESTART, BOF, BEGIN or BEGINNING gives 0
    // and any other phrase gives 1 again.
    e.position = 1;
    parser.Headers(
        "FILESTART", [&](const Phrase& p) { e.appName = Field(p.Value(), TNUV_APPNAME_MAX, "Application name"); },
        [&](const Phrase& p) { e.position = IsBeginning(nuvlang::Trim(p.text, " \t\r\n'\"")) ? 0 : 1; });
    parser.Blocks(e.blocks);
  });
}

void ParseProcMon(std::string_view text, TNUV_PROCMONDEF& set) {
  StatementParser parser(Kind::kProcMon, text);
  // APPNAME is the starting keyword here, so its phrase arrives as the entry's first and Blocks
  // follows with no header statements between.
  parser.Entries(kProcMonStart, [&](const Phrase& app) {
    TNUV_PROCMONENTRY& e = set.entries.emplace_back();
    e.appName = Field(Blanks(app), TNUV_APPNAME_MAX, "Application name");
    parser.Blocks(e.blocks);
  });
}

template <class Set>
int Parse(Kind kind, const char* text, Set** out, void (*parse)(std::string_view, Set&), const char* empty) {
  const long location = kLocations[static_cast<int>(kind)];
  // Without a place for the result the call fails before any status is pushed; the other failures
  // push one.
  if (out == nullptr) return -1;
  *out = nullptr;
  if (text == nullptr || *text == '\0') {
    TSL_PushStatus(location, -1, 0, "%s", empty);
    return -1;
  }
  try {
    // The set is owned here until the whole text has parsed. When parse throws, the partly filled
    // set is freed and the caller's pointer stays null.
    auto set = std::make_unique<Set>();
    parse(text, *set);
    *out = set.release();
    return 0;
  } catch (const nuvlang::ParseError& e) {
    // An overflow is reported first, so the parser's own message is pushed after it.
    if (e.kind == nuvlang::ParseError::kOverflow) nuvlang::ReportOverflow(e.line, e.column);
    TSL_PushStatus(location, -1, 0, "%s", e.message);
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(location, -1, 0, "%s", "Out of memory parsing a statement");
  }
  return -1;
}

template <class Set>
void Free(Set** set) {
  // Accepts a null argument as well as a pointer that is already null, and clears the caller's
  // pointer, so freeing twice does nothing the second time.
  if (set == nullptr) return;
  std::unique_ptr<Set> owned(*set);
  *set = nullptr;
}

}  // namespace

// On success the caller owns the set and gives it back through the matching Free function below.
int TNUV_ParseScriptStatement(const char* text, TNUV_SCRIPTDEF** set) {
  return Parse(Kind::kScript, text, set, ParseScript, "Empty script statement");
}

int TNUV_ParseLogFileStatement(const char* text, TNUV_LOGFILEDEF** set) {
  return Parse(Kind::kLogFile, text, set, ParseLogFile, "Empty log file statement");
}

int TNUV_ParseProcMonStatement(const char* text, TNUV_PROCMONDEF** set) {
  return Parse(Kind::kProcMon, text, set, ParseProcMon, "Empty process monitor statement");
}

void TNUV_FreeScriptDef(TNUV_SCRIPTDEF** set) { Free(set); }
void TNUV_FreeLogFileDef(TNUV_LOGFILEDEF** set) { Free(set); }
void TNUV_FreeProcMonDef(TNUV_PROCMONDEF** set) { Free(set); }
