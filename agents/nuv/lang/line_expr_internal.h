#pragma once
// The line expression language inside: a text compiles into a program whose instructions
// are the parser's reductions in the order they happen, so that running the program on a
// line computes what evaluating while parsing would, error for error. A syntax error, a
// stack overflow or an error the parser itself raises (an unknown name, a table limit)
// ends the program at the place where the parse would have stopped.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nuvlang/line_expr.h"

namespace nuvlang::lineexpr {

enum class Variant : uint8_t { kScriptResult, kScriptCondition, kLogResult, kLogCondition };

inline bool IsResultVariant(Variant v) { return v == Variant::kScriptResult || v == Variant::kLogResult; }

// Type codes and forms of a value (TVAL).
inline constexpr int32_t kNone = 0, kLong = 3, kDouble = 6, kString = 11;
inline constexpr int32_t kPlain = 1, kLineRef = 2, kComputed = 3;

enum class Var : uint8_t {
  kExitStatus, kLine, kLastLine, kFirstLine, kLineNo, kLastLineNo, kFirstLineNo,
  kResultStr1, kResultStr2, kResultNum1, kResultNum2, kErrorCode, kErrorLevel, kErrorText
};

enum class Op : uint8_t {
  kNumber, kLiteral, kVariable,
  kOr, kAnd, kEq, kNe, kLt, kLe, kGt, kGe, kLike, kNotLike, kContains, kNotContains,
  kConcat, kAdd, kSub, kMul, kDiv,
  kInNumbers, kNotInNumbers, kInStrings, kNotInStrings,
  kNegate, kNot, kPlus,
  kLtrim, kRtrim, kUpper, kLower, kStrlen, kNumeric, kInteger, kAscii, kGetToken, kLocate, kSubstr,
  kAssign, kCaseBegin, kWhen, kThen, kElse, kCaseEnd,
  kFail,      // the message strings[arg]
  kOverflow,  // the message strings[arg]; line and column in line, column
};

struct Instr {
  Op op;
  int32_t arg = 0;  // a literal, list or message index, a variable or a field
  int32_t line = 0;
  int32_t column = 0;
  double number = 0;
};

struct Program {
  std::vector<Instr> code;
  std::vector<std::string> strings;  // literals and messages
  std::vector<std::vector<double>> numberLists;
  std::vector<std::vector<std::string>> stringLists;
};

Program Compile(Variant variant, std::string_view text);

// What a program runs over.
struct Context {
  const char* const* lines;
  long lineCount;
  long exitStatus;
  long lineNo;
  TLINEEXPR_SCRIPTRESULT* script;
  TLINEEXPR_LOGRESULT* log;
};

// Runs a program: true with the final value (conditions), or false with the error text.
bool Run(const Program& program, const Context& context, long* value, std::string* error);

// Programs are kept per text (per thread) unless this is turned off; with it off every
// call compiles its text afresh.
void SetCaching(bool on);

// A double as a 32-bit whole number: truncated toward zero, saturated, NaN as 0.
int32_t ToInt32(double x);

}  // namespace nuvlang::lineexpr
