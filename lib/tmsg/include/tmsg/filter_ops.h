#pragma once
// What the filter expressions of the data objects and the NUV agent's column expressions
// share: the rules of their element-wise operations and the texts of their type errors.
// Each language keeps its own parser, its own values and its own text matching.
#include <string>

namespace tmsg::filterops {

enum class Rel { Eq, Ne, Lt, Le, Gt, Ge, Like, NotLike, Contains, NotContains };

// Numbers compare as doubles: LIKE means "=", NOT LIKE "!=", and CONTAINS never holds.
inline bool CompareNumbers(Rel r, double x, double y) {
  switch (r) {
    case Rel::Eq: case Rel::Like: return x == y;
    case Rel::Ne: case Rel::NotLike: return x != y;
    case Rel::Lt: return x < y;
    case Rel::Le: return x <= y;
    case Rel::Gt: return x > y;
    case Rel::Ge: return x >= y;
    default: return false;
  }
}

// "=", "!=", "<", "<=", ">", ">=" from the sign of a text comparison.
inline bool Ordered(Rel r, int c) {
  switch (r) {
    case Rel::Eq: return c == 0;
    case Rel::Ne: return c != 0;
    case Rel::Lt: return c < 0;
    case Rel::Le: return c <= 0;
    case Rel::Gt: return c > 0;
    case Rel::Ge: return c >= 0;
    default: return false;
  }
}

// "+", "-", "*", "/"; a division by 0 gives 0.
inline double Compute(char op, double x, double y) {
  switch (op) {
    case '+': return x + y;
    case '-': return x - y;
    case '*': return x * y;
    default: return y == 0 ? 0 : x / y;
  }
}

inline constexpr const char* kAndLeftType = "Error: Invalid type passed to AND!";
inline constexpr const char* kAndRightType = "Error: Type Incompatibility in AND!";
inline constexpr const char* kCompareTypes = "Error: Type Incompatibility!";
inline constexpr const char* kSumType = "Invalid: Summing non-numeric data!";
inline constexpr const char* kSignType = "Invalid: Changing sign on non-numeric data!";
inline constexpr const char* kNotType = "Invalid: Changing TRUE/FALSE on non-numeric data!";

inline std::string NonNumericOperator(char op) { return std::string("Error: Non-Numeric type with operator '") + op + "' !"; }
inline std::string MissingColumn(const std::string& name) { return "Could not find Column '" + name + "'"; }

}  // namespace tmsg::filterops
