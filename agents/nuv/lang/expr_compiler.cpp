// The parts of the expression compilers that are not templates: token names for the
// diagnosis, and numbers.
#include "expr_compiler.h"

#include <charconv>
#include <cmath>

namespace nuvlang::expr {

// Keywords must be in capitals, and pos must lie inside the text, since text[pos] is read without
// a test.
std::string TokenName(std::string_view text, size_t pos, std::span<const std::string_view> keywords,
                      std::span<const std::string_view> operators) {
  std::string_view best;
  for (std::string_view k : keywords) {
    if (k.size() <= best.size() || pos + k.size() > text.size()) continue;
    bool match = true;
    for (size_t i = 0; i < k.size() && match; ++i) match = Scanner::Upper(text[pos + i]) == k[i];
    if (match) best = k;
  }
  if (!best.empty()) return std::string(best);
  const char c = text[pos];
  if (IsNameStart(c)) return "name";
  if (Scanner::IsDigit(c) || (c == '.' && pos + 1 < text.size() && Scanner::IsDigit(text[pos + 1]))) return "number";
  if (c == '\'' || c == '"') return "string";
  // The first operator that matches is taken, not the longest, so "<=" must stand before "<" in
  // the list to be named.
  for (std::string_view op : operators)
    if (text.compare(pos, op.size(), op) == 0) return "'" + std::string(op) + "'";
  return "";
}

void NameTooLong() { Scanner::Raise("Error: Name or string longer than 2047 characters!"); }

bool StartsNumber(Scanner& s) {
  s.Skip();
  if (Scanner::IsDigit(s.peek()) || (s.peek() == '.' && Scanner::IsDigit(s.peek(1)))) return true;
  s.Expect("number");
  return false;
}

// Relies on StartsNumber having found a digit, or "." and a digit, at the position; it skips
// nothing itself. "12.5.3" gives 12.5 and leaves ".3" unread.
double ReadNumber(Scanner& s) {
  const std::string_view t = s.text();
  const size_t start = s.pos();
  size_t end = start;
  while (end < t.size() && Scanner::IsDigit(t[end])) ++end;
  if (end < t.size() && t[end] == '.') {
    ++end;
    while (end < t.size() && Scanner::IsDigit(t[end])) ++end;
  }
  s.set_pos(end);
  double value = 0;
  const auto [ptr, ec] = std::from_chars(t.data() + start, t.data() + end, value, std::chars_format::fixed);
  if (ec == std::errc::result_out_of_range) {
    // Too large for a double, or a fraction too small for one.
    size_t lead = start;
    while (lead < end && t[lead] == '0') ++lead;
    // from_chars leaves value unchanged when out of range, so the digits decide. A 1 with 400
    // zeros has a nonzero integer part and gives HUGE_VAL; "0." with 400 zeros and a 1 stops at
    // the "." and gives 0.0.
    value = lead < end && t[lead] != '.' ? HUGE_VAL : 0.0;
  }
  (void)ptr;
  return value;
}

}  // namespace nuvlang::expr
