#pragma once
// The interpreter's pieces: tokens read straight from the script text, statements found by
// their end marks, expressions evaluated as they are read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tscript/script.h"

namespace tscript {

inline constexpr size_t kMaxToken = 2048;   // characters of one token, its marks included
inline constexpr size_t kMaxJoined = 2048;  // characters of a PRINT or LOG text
inline constexpr size_t kMaxPiece = 2047;   // characters that one GET takes
inline constexpr size_t kMaxText = 255;     // characters of ErrorText and ScratchString
// Statements, blocks and expressions inside each other: deeper is an error, not a crash.
inline constexpr int kMaxDepth = 200;

// Run results.
inline constexpr int kOk = 0;
inline constexpr int kExit = -1;
inline constexpr int kError = -2;

enum class TokenKind { None, Quoted, Paren, Bracket, Brace, Operator, Word };

struct Token {
  TokenKind kind = TokenKind::None;
  size_t begin = 0;
  std::string_view text;  // the whole token, marks included
  int op = -1;            // index into the operator table for an operator
};

struct Operator {
  const char* text;
  int precedence;
};
extern const Operator kOperators[];

enum class Variable { None, ErrorText, ActionID, Status, ScratchString, ScratchLong };

bool IsBlank(char c);
bool IsDigit(char c);
bool EqualNoCase(std::string_view a, std::string_view b);
// The decimal number at the start of a text (blanks and a sign first), kept to 32 bits.
int32_t TextToNumber(std::string_view text);
// The digits at the start of a word, kept to 32 bits.
int32_t WordToNumber(std::string_view word);
// The operator table index at text[pos], or -1. AND and OR count only at the start of a
// word (wordStart) and before a blank.
int MatchOperator(std::string_view text, size_t pos, bool wordStart);
Variable VariableOf(std::string_view word);
// Skips blanks and "//" comments (up to and including the end of their line).
void SkipBlanks(std::string_view text, size_t* pos);
// The length of the word at pos: up to a blank, a quote mark, ( [ {, an operator or the end.
size_t WordLength(std::string_view text, size_t pos);

// Where a statement ends.
struct StatementEnd {
  size_t end = 0;          // one past the statement's last character
  bool semicolon = false;  // ended by a ";" at end (which is not part of the statement)
  bool found = false;      // false: the text ended first
};

class Interp {
 public:
  explicit Interp(TSCRIPT_STATE* state) : st_(state) {}

  int RunBlock(std::string_view text);
  int RunStatement(std::string_view text, int32_t* value);
  int Evaluate(std::string_view text, int32_t* value);

  // Prints the error for the statement being run and answers kError.
  int Fail(long code, const std::string& detail);

 private:
  // Tokens: false after an error was printed. expression: the messages of an unclosed
  // mark are those of an expression.
  bool ReadToken(std::string_view text, size_t* pos, Token* token, bool expression);
  bool FindStatementEnd(std::string_view text, size_t from, StatementEnd* out);
  bool SkipToMatch(std::string_view text, size_t pos, char open, char close, bool expression, size_t* end);

  // Expressions: the operand after an operator (signs first) and what binds tighter.
  int RightOperand(std::string_view text, size_t* pos, int op, int32_t* value, bool* none);
  int Operand(std::string_view text, size_t* pos, bool afterOperator, int32_t* value, bool* none);
  int Apply(int op, int32_t a, int32_t b, int32_t* out);

  // Statements.
  int LiteralText(const Token& t, std::string* out);
  std::string VariableText(Variable v) const;
  int32_t Assign(Variable v, std::string_view text);
  std::string TakeInput(bool haveDelimiters, const std::string& delimiters);

  struct DepthGuard {
    explicit DepthGuard(Interp& in) : in_(in) { ++in_.depth_; }
    ~DepthGuard() { --in_.depth_; }
    Interp& in_;
  };
  bool TooDeep();

  TSCRIPT_STATE* st_;
  int depth_ = 0;
  std::string_view statement_;  // the statement being run, for the code dump
};

}  // namespace tscript
