#pragma once
// Column expressions inside: as the line expressions, a text compiles into a program of
// the parser's reductions in the order they happen, ending where the parse would stop in a
// failure instruction; running it over a table computes what evaluating while parsing
// would, error for error.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuvlang::colexpr {

enum class Op : uint8_t {
  kNumber, kLiteral, kColumn,
  kOr, kAnd, kEq, kNe, kLt, kLe, kGt, kGe, kLike, kNotLike, kContains, kNotContains,
  kAdd, kSub, kMul, kDiv,
  kIn, kNotIn,
  kNegate, kNot, kPlus, kSum, kAvg,
  kFail,      // the message strings[arg]
  kOverflow,  // the message strings[arg]; line and column in line, column
};

struct Instr {
  Op op;
  int32_t arg = 0;  // a literal, name, list or message index
  int32_t line = 0;
  int32_t column = 0;
  double number = 0;
};

struct Program {
  std::vector<Instr> code;
  std::vector<std::string> strings;  // names, literals and messages
  std::vector<std::vector<double>> numberLists;
};

Program Compile(std::string_view text);

// A program kept per text (per thread) unless caching is off.
const Program& ProgramFor(std::string_view text, Program& scratch);
void SetCaching(bool on);

}  // namespace nuvlang::colexpr
