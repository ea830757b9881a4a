// Blocks and statements: each statement's tokens are taken left to right, its command acts
// when the statement ends (SUCCESS and ERROR at once), IF and ELSE steer the rest.
#include <cstdio>
#include <cstring>

#include "script_internal.h"
#include "tsl/status.h"

namespace tscript {

namespace {

// Runs a script over a piece of input and records the results in the caller's state. TSCRIPT_run
// clears that state and hands the script to RunBlock, which cuts it into statements for
// RunStatement; braces lead back to RunBlock, while square brackets and unbraced IF bodies start a
// nested RunStatement. Values travel as text between input, variables and literals, and become
// numbers when Assign stores them in a numeric variable. A result other than kOk stops the callers
// in turn, which is how errors as well as SUCCESS and ERROR end the whole script.
enum class Command { None, If, Else, Success, Error, Get, Set, Search, Print, Log };

Command CommandOf(std::string_view word) {
  struct Name {
    const char* text;
    Command c;
  };
  static const Name kNames[] = {{"IF", Command::If},         {"ELSE", Command::Else},     {"SUCCESS", Command::Success},
                                {"ERROR", Command::Error},   {"GET", Command::Get},       {"SET", Command::Set},
                                {"SEARCH", Command::Search}, {"PRINT", Command::Print},   {"LOG", Command::Log}};
  for (const auto& n : kNames)
    if (EqualNoCase(word, n.text)) return n.c;
  return Command::None;
}

bool IsModifier(std::string_view word) { return EqualNoCase(word, "FOR") || EqualNoCase(word, "BEFORE"); }

// A word counts as a number by its first character alone, so 12abc is a literal too; LiteralText
// keeps it whole and Assign stores 12 in a numeric variable.
bool IsLiteral(const Token& t) {
  return t.kind == TokenKind::Quoted || t.kind == TokenKind::Paren || t.kind == TokenKind::Bracket ||
         (t.kind == TokenKind::Word && IsDigit(t.text[0]));
}

bool IsCloseMark(const Token& t) {
  return t.kind == TokenKind::Word && (t.text[0] == ')' || t.text[0] == ']' || t.text[0] == '}');
}

std::string OldNew(std::string_view oldText, std::string_view newText) {
  return "Old: " + std::string(oldText) + "  New: " + std::string(newText);
}

TSL_LOG* g_log = nullptr;

}  // namespace

// Returns kError so that callers can report and leave in one step. The statement is copied because
// the view in statement_ has no terminating zero of its own.
int Interp::Fail(long code, const std::string& detail) {
  const std::string stmt(statement_);
  TSCRIPT_printError(code, detail.empty() ? nullptr : detail.c_str(), stmt.c_str());
  return kError;
}

std::string Interp::VariableText(Variable v) const {
  switch (v) {
    case Variable::ErrorText:
      return std::string(st_->szErrorText, strnlen(st_->szErrorText, sizeof st_->szErrorText));
    case Variable::ScratchString:
      return std::string(st_->szScratchString, strnlen(st_->szScratchString, sizeof st_->szScratchString));
    case Variable::ActionID:
      return std::to_string(st_->lActionID);
    case Variable::Status:
      return std::to_string(st_->lStatus);
    case Variable::ScratchLong:
      return std::to_string(st_->lScratchLong);
    default:
      return "";
  }
}

// Returns what a bracketed SET or GET is worth: the stored number, or 0 for the two text
// variables. Callers rule out Variable::None first, since it would fall through to ScratchLong.
int32_t Interp::Assign(Variable v, std::string_view text) {
  char* dest = v == Variable::ErrorText ? st_->szErrorText : v == Variable::ScratchString ? st_->szScratchString : nullptr;
  if (dest != nullptr) {
    // Longer text is cut to kMaxText characters without an error.
    const size_t n = text.size() < kMaxText ? text.size() : kMaxText;
    std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
    return 0;
  }
  const int32_t n = TextToNumber(text);
  (v == Variable::ActionID ? st_->lActionID : v == Variable::Status ? st_->lStatus : st_->lScratchLong) = n;
  return n;
}

// Takes the next piece and moves the input past it and past the delimiters on both sides. With
// input "  12 34" and a blank as delimiter, the start is 2, the piece is 12 and the input then
// stands at 34.
std::string Interp::TakeInput(bool haveDelimiters, const std::string& delimiters) {
  std::string_view in = st_->input != nullptr ? st_->input : "";
  // Without a modifier nothing is a delimiter, so the whole remaining input is one piece.
  auto isDelimiter = [&](char c) { return haveDelimiters && delimiters.find(c) != std::string::npos; };
  size_t p = 0;
  while (p < in.size() && isDelimiter(in[p])) ++p;
  const size_t start = p;
  while (p < in.size() && !isDelimiter(in[p])) ++p;
  // Only the returned piece is cut to kMaxPiece; the input still moves past all of it, so a later
  // GET does not see the part cut off.
  std::string piece(in.substr(start, p - start < kMaxPiece ? p - start : kMaxPiece));
  while (p < in.size() && isDelimiter(in[p])) ++p;
  st_->input += p;
  return piece;
}

int Interp::LiteralText(const Token& t, std::string* out) {
  if (t.kind == TokenKind::Quoted) {
    std::string s(t.text.substr(1, t.text.size() - 2));
    TSCRIPT_unescape(s.data());
    // Unescaping may shorten the text, so the result is taken up to its new terminator rather than
    // by the old length.
    out->assign(s.c_str());
    return kOk;
  }
  int32_t v = 0;
  if (t.kind == TokenKind::Paren || t.kind == TokenKind::Bracket) {
    const std::string_view inner = t.text.substr(1, t.text.size() - 2);
    // Parentheses are worth their expression and brackets the value of the command inside, such as
    // the position from [SEARCH FOR 'x']. An exit inside brackets has to reach the caller too,
    // hence the check against kOk.
    const int rc = t.kind == TokenKind::Paren ? Evaluate(inner, &v) : RunStatement(inner, &v);
    if (rc != kOk) return rc;
    *out = std::to_string(v);
    return kOk;
  }
  *out = std::string(t.text);
  return kOk;
}

// Runs statements until the text ends or one of them returns something other than kOk. Blank text
// is no error, but an empty statement is: a lone semicolon reaches RunStatement as empty text and
// fails with code 9.
int Interp::RunBlock(std::string_view text) {
  DepthGuard guard(*this);
  if (TooDeep()) return kError;
  const std::string_view saved = statement_;
  // The destructor puts the outer statement back on every return path, so a later error there is
  // reported with its own text.
  struct Restore {
    Interp& in;
    std::string_view s;
    ~Restore() { in.statement_ = s; }
  } restore{*this, saved};
  auto wordIs = [&](size_t at, const char* word) {
    return EqualNoCase(text.substr(at, WordLength(text, at)), word);
  };
  size_t pos = 0;
  for (;;) {
    size_t start = pos;
    SkipBlanks(text, &start);
    if (start >= text.size()) return kOk;
    statement_ = text.substr(start);
    StatementEnd end;
    if (!FindStatementEnd(text, start, &end)) return kError;
    if (!end.found) return Fail(6, "");
    size_t stop = end.end;
    // The end of a block already lies past its close brace, while a semicolon still has to be
    // stepped over.
    size_t next = end.end + (end.semicolon ? 1 : 0);
    // IF and the ELSE after it run as one statement.
    if (wordIs(start, "IF")) {
      // Each pass adds one ELSE, so IF (0) {..} ELSE IF (1) {..} ELSE {..} goes to RunStatement
      // whole. Split apart, the ELSE would start a statement and fail with code 11.
      for (;;) {
        size_t at = next;
        SkipBlanks(text, &at);
        if (at >= text.size() || !wordIs(at, "ELSE")) break;
        StatementEnd elseEnd;
        if (!FindStatementEnd(text, at, &elseEnd)) return kError;
        if (!elseEnd.found) return Fail(6, "");
        stop = elseEnd.end;
        next = elseEnd.end + (elseEnd.semicolon ? 1 : 0);
      }
    }
    int32_t value = 0;
    // The final semicolon is left out, so RunStatement takes the end of its text as the end of the
    // statement.
    const int rc = RunStatement(text.substr(start, stop - start), &value);
    if (rc != kOk) return rc;
    pos = next;
  }
}

// Gathers the command and its arguments token by token, then acts in the switch after the loop.
// The value is what the statement is worth inside brackets: the number stored, the position found,
// or 0.
int Interp::RunStatement(std::string_view text, int32_t* value) {
  DepthGuard guard(*this);
  const std::string_view saved = statement_;
  statement_ = text;
  struct Restore {
    Interp& in;
    std::string_view s;
    ~Restore() { in.statement_ = s; }
  } restore{*this, saved};
  if (TooDeep()) return kError;
  *value = 0;

  Command cmd = Command::None;
  std::string_view cmdWord;
  bool condition = false;
  bool haveModifier = false;
  std::string_view modifierWord;
  std::string search;
  Variable target = Variable::None;
  std::string_view targetWord;
  bool haveValue = false;
  std::string valueText;
  std::string_view valueWord;
  std::string joined;
  bool blockRan = false;
  size_t pos = 0;

  for (;;) {
    const size_t before = pos;
    Token t;
    if (!ReadToken(text, &pos, &t, false)) return kError;
    if (t.kind == TokenKind::None) {
      // Blanks or a comment where a token was expected.
      if (before < text.size()) return Fail(9, "");
      break;
    }
    if (IsCloseMark(t)) return Fail(0, std::string(1, t.text[0]));

    if (t.kind == TokenKind::Brace) {
      StatementEnd end;
      if (!FindStatementEnd(text, t.begin, &end)) return kError;
      if (cmd != Command::None && cmd != Command::If && cmd != Command::Else) {
        if (cmd == Command::Set) return Fail(12, target == Variable::None ? "On SET command (first argument.)" : "On SET command (second argument.)");
        if (cmd == Command::Get) return Fail(12, "On GET command.");
        if (cmd == Command::Search) return Fail(12, "On SEARCH command.");
        return Fail(12, "Extraneous commands or blocks in PRINT statement.");
      }
      // The view excludes both braces: for {ab} at 0 the end is 4 and the length 4 - 0 - 2 = 2.
      const int rc = RunBlock(text.substr(t.begin + 1, end.end - t.begin - 2));
      if (rc != kOk) return rc;
      blockRan = true;
      pos = end.end;
      continue;
    }

    const Command c = t.kind == TokenKind::Word ? CommandOf(t.text) : Command::None;
    if (c != Command::None) {
      if (c == Command::Else) {
        if (cmd != Command::If) return Fail(11, "");
        cmd = Command::Else;
        cmdWord = t.text;
        if (condition) break;  // the else part is skipped
        // The else part runs as a statement of its own.
        text = text.substr(pos);
        statement_ = text;
        // Positions count from the new start of text, just after the ELSE. With the command back
        // at None, the rest may be a block, a plain command or another IF.
        pos = 0;
        cmd = Command::None;
        blockRan = false;
        continue;
      }
      if (cmd != Command::None) return Fail(2, OldNew(cmdWord, t.text));
      cmd = c;
      cmdWord = t.text;
      if (c == Command::Success || c == Command::Error) {
        // Leaves at once: the rest of the statement is not read, and kExit passes up through the
        // enclosing blocks.
        st_->bSuccess = c == Command::Success ? 1 : 0;
        return kExit;
      }
      if (c != Command::If) continue;
      // The condition is exactly one token, so an expression with operators needs parentheses
      // around it.
      Token cond;
      if (!ReadToken(text, &pos, &cond, false)) return kError;
      if (cond.kind == TokenKind::None) return Fail(9, "");
      int32_t v = 0;
      const int rc = Evaluate(cond.text, &v);
      if (rc != kOk) return rc;
      condition = v != 0;
      if (TSCRIPT_debug) {
        std::printf("\n\nTSCRIPT-DEBUG: IF %.*s returned %ld\n\n", static_cast<int>(cond.text.size()), cond.text.data(),
                    static_cast<long>(v));
        std::fflush(stdout);
      }
      // Looks ahead on a copy of the position, so that a block after a true condition is still
      // there for the main loop.
      size_t peek = pos;
      Token next;
      if (!ReadToken(text, &peek, &next, false)) return kError;
      // A block after a true condition runs as the next token.
      if (next.kind == TokenKind::Brace && condition) continue;
      StatementEnd end;
      // Finds the end of the body either to run it or to skip it. The end need not be marked
      // found, because RunBlock has cut off the last semicolon.
      if (!FindStatementEnd(text, pos, &end)) return kError;
      if (condition) {
        // The body runs as a nested statement with its own command, which keeps cmd at If for an
        // ELSE that may follow.
        int32_t ignored = 0;
        const int r = RunStatement(text.substr(pos, end.end - pos), &ignored);
        if (r != kOk) return r;
      }
      pos = end.end + (end.semicolon ? 1 : 0);
      continue;
    }

    // FOR and BEFORE do the same thing here: both fill search, which holds the delimiters for GET
    // and the text to find for SEARCH.
    if (t.kind == TokenKind::Word && IsModifier(t.text)) {
      if (haveModifier) return Fail(3, OldNew(modifierWord, t.text));
      haveModifier = true;
      modifierWord = t.text;
      Token arg;
      if (!ReadToken(text, &pos, &arg, false)) return kError;
      if (IsLiteral(arg)) {
        const int rc = LiteralText(arg, &search);
        if (rc != kOk) return rc;
      } else if (arg.kind == TokenKind::Word && VariableOf(arg.text) != Variable::None) {
        // The text is copied now, so GET ScratchString FOR ScratchString splits by the old value
        // before overwriting it.
        search = VariableText(VariableOf(arg.text));
      } else {
        return Fail(12, "On FOR or BEFORE keyword.");
      }
      continue;
    }

    const Variable var = t.kind == TokenKind::Word && !IsDigit(t.text[0]) ? VariableOf(t.text) : Variable::None;
    if (IsLiteral(t) || var != Variable::None) {
      if (cmd == Command::None || cmd == Command::If || cmd == Command::Else) return Fail(9, "Expected command or block.");
      if (cmd == Command::Get) {
        if (var == Variable::None) return Fail(12, "On GET command.");
        if (target != Variable::None) return Fail(4, OldNew(targetWord, t.text));
        target = var;
        targetWord = t.text;
        continue;
      }
      if (cmd == Command::Search) return Fail(12, "On SEARCH command.");
      std::string piece;
      if (var != Variable::None) {
        piece = VariableText(var);
      } else {
        const int rc = LiteralText(t, &piece);
        if (rc != kOk) return rc;
      }
      if (cmd == Command::Set) {
        if (target == Variable::None) {
          if (var == Variable::None) return Fail(12, "On SET command (first argument.)");
          target = var;
          targetWord = t.text;
        } else if (!haveValue) {
          valueText = piece;
          valueWord = t.text;
          haveValue = true;
        } else {
          return Fail(var != Variable::None ? 4 : 5, OldNew(valueWord, t.text));
        }
        continue;
      }
      // PRINT and LOG join their arguments.
      if (joined.size() + piece.size() > kMaxJoined) {
        if (var != Variable::None)
          return Fail(1, "Internal buffer overflow while trying to add contents of variable " + std::string(t.text) + ".");
        return Fail(1, "Internal buffer overflow while trying to add literal \"" + piece + "\".");
      }
      joined += piece;
      continue;
    }

    // An operator or a word that is none of the above.
    switch (cmd) {
      // An unquoted minus arrives here as an operator, so SET ScratchLong -5 is refused; '-5' in
      // quotes is a literal that Assign reads as a number.
      case Command::Set:
        return Fail(12, target == Variable::None ? "On SET command (first argument.)" : "On SET command (second argument.)");
      case Command::Get:
        return Fail(12, "On GET command.");
      case Command::Search:
        return Fail(12, "On SEARCH command.");
      case Command::Print:
      case Command::Log:
        return Fail(12, "Extraneous commands or blocks in PRINT statement.");
      default:
        return Fail(9, "");
    }
  }

  switch (cmd) {
    case Command::None:
      if (!blockRan) return Fail(9, "");
      return kOk;
    case Command::Set:
      if (target == Variable::None) return Fail(12, "On SET command (first argument.)");
      if (!haveValue) return Fail(12, "On SET command (second argument.)");
      *value = Assign(target, valueText);
      return kOk;
    case Command::Get:
      if (target == Variable::None) return Fail(12, "On GET command.");
      *value = Assign(target, TakeInput(haveModifier, search));
      return kOk;
    case Command::Search: {
      if (!haveModifier) return Fail(12, "On SEARCH command.");
      const char* rest = st_->input != nullptr ? st_->input : "";
      // Positions count from 1 so that 0 can mean not found: CMD in "PID CMD" gives 4 - 0 + 1 = 5.
      // The input does not move, and an empty search text matches at 1.
      const char* found = std::strstr(rest, search.c_str());
      *value = found == nullptr ? 0 : static_cast<int32_t>(found - rest + 1);
      return kOk;
    }
    case Command::Print:
      // As it stands: a "%" in the text is printed, never read as a format.
      std::fwrite(joined.data(), 1, joined.size(), stdout);
      std::fflush(stdout);
      return kOk;
    case Command::Log:
      TSL_PushStatus(0, -1, 0, "%s", joined);
      // A program without a log (the stand-alone interpreter) keeps the entry for the
      // status stack it prints at its end.
      if (g_log != nullptr) TSL_PrintStatusToLog(g_log, 1, 1);
      return kOk;
    default:
      return kOk;
  }
}

}  // namespace tscript

// Only the pointer is kept, so the log must stay valid while scripts may run LOG; null turns the
// writing off.
void TSCRIPT_setLog(TSL_LOG* log) { tscript::g_log = log; }

int TSCRIPT_run(TSCRIPT_STATE* state, const char* input, const char* script) {
  if (state == nullptr) {
    TSCRIPT_printError(1, "No script state.", "");
    return tscript::kError;
  }
  std::memset(state, 0, sizeof *state);
  // Success is the default and ERROR clears it. A run that ends in kError leaves it alone, so
  // callers need the return value as well.
  state->bSuccess = 1;
  // The state points into the caller's input and GET moves that pointer along, so the text must
  // live as long as the pointer is used.
  state->input = input != nullptr ? input : "";
  tscript::Interp interp(state);
  const int rc = interp.RunBlock(script != nullptr ? script : "");
  if (TSCRIPT_debug) {
    std::printf("\n");
    if (rc == 0) std::printf("\nTSCRIPT: The script exited normally.\n");
    else if (rc == -1) std::printf("\nTSCRIPT: The script has exited.\n");
    else if (rc == -2) std::printf("\nTSCRIPT: An exception occurred in the script.\n");
    else std::printf("\nTSCRIPT: Unknown exit code %ld from the script.\n", static_cast<long>(rc));
    std::printf("\nbSuccess        = %ld\nlActionID       = %ld\nlStatus         = %ld\nszErrorText     = %s\n"
                "szScratchString = %s\nlScratchLong    = %ld\n",
                static_cast<long>(state->bSuccess), static_cast<long>(state->lActionID),
                static_cast<long>(state->lStatus), state->szErrorText, state->szScratchString,
                static_cast<long>(state->lScratchLong));
    std::fflush(stdout);
  }
  return rc;
}
