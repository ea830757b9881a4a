#pragma once
// The parser engine that every language of the NUV agent runs on: a scanner over the text
// with the line and column rules, white space and comments, case-blind keywords that are
// taken only where a parser asks for them, the diagnosis of a syntax error and its message,
// and a depth counter that stands for the parser stack of a table-driven parser.
//
// A parser is hand-written recursive descent over one Scanner; it keeps no state outside
// its objects. Errors end a parse by throwing ParseError, which the language's entry point
// catches: nothing is thrown across the languages' interfaces.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nuvlang {

// What tells one language from another to the engine.
struct Language {
  int depth;             // entries of the parser stack
  const char* white;     // the white-space characters
  // A "//" comment ends with its line feed, which must be there.
  bool lineCommentNeedsFeed;
  // Characters, besides letters, that may not follow a keyword made of letters (it would
  // be part of a longer word); nullptr: a keyword is taken as far as it matches.
  const char* wordFollowers;
  // The name of the token that begins at pos for "Unexpected %s", or "" when it has none.
  std::string (*tokenName)(std::string_view text, size_t pos);
};

// How a parse ended early. The codes are the parser's exit codes.
struct ParseError {
  enum Kind { kSyntax = 2, kOverflow = 4, kAction = 5 };
  Kind kind;
  std::string message;  // at most 127 characters
  int line = 0;         // of a stack overflow
  int column = 0;
};

inline constexpr size_t kMessageMax = 127;

// The line (from 1) and column (from 1; a tab moves to the next of 1, 9, 17 ...; a line feed
// starts the next line; carriage return and form feed do not move) of the character at pos.
struct Position {
  int line;
  int column;
};
Position PositionOf(std::string_view text, size_t pos);

// "Syntax Error(%s): Near '%s'." with up to 31 characters of the whole text from index
// column - 1, or "Syntax Error(%s): Incomplete request!" when the column is at or beyond
// the text's length. The column is that of the error within its line.
std::string SyntaxMessage(std::string_view text, size_t pos, std::string_view diagnosis);

// Cut to the 127 characters of a message buffer.
std::string CutMessage(std::string message);

// "\nParser stack overflow, line %d, column %d\n" on standard error.
void ReportOverflow(int line, int column);

// A printable character for "Unexpected '%c'": letter, digit, punctuation or blank, and
// not a backslash.
bool PrintableForDiagnosis(char c);

class Scanner {
 public:
  Scanner(std::string_view text, const Language& language) : text_(text), lang_(language) {}

  std::string_view text() const { return text_; }
  size_t pos() const { return pos_; }
  void set_pos(size_t pos) { pos_ = pos; }
  char peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  bool more() const { return pos_ < text_.size(); }
  void advance(size_t n = 1) { pos_ = pos_ + n < text_.size() ? pos_ + n : text_.size(); }

  // Skips white space and comments; an unterminated comment is a syntax error.
  void Skip();
  // The end of the text after white space; else "eof" is one of the tokens expected here.
  bool AtEnd();
  // A keyword (in capitals; the text is compared as capitals), after white space. On a
  // match the scanner moves past it.
  bool Keyword(std::string_view keyword);
  // The longest of the keywords that matches here, or -1. With consume false the scanner
  // stays where it is.
  int Keywords(const std::string_view* keywords, size_t count, bool consume = true);
  template <size_t N>
  int Keywords(const std::string_view (&keywords)[N], bool consume = true) {
    return Keywords(keywords, N, consume);
  }
  // Punctuation, matched exactly, after white space.
  bool Punct(std::string_view punct);
  // Records that a token of that name could have stood here (for "Missing %s").
  void Expect(std::string_view name, bool quoted = false);

  // A syntax error at the current token (after white space), diagnosed from what the
  // parsers expected here and what stands here.
  [[noreturn]] void SyntaxError();
  // A syntax error with a diagnosis of the parser's own, at pos.
  [[noreturn]] void SyntaxError(size_t pos, std::string_view diagnosis);
  // An error raised by a language's action: its own text as the message.
  [[noreturn]] static void Raise(std::string message);
  [[noreturn]] void Overflow();

  // One or more entries of the parser stack, held while the object lives.
  class Depth {
   public:
    Depth(Scanner& s, int entries) : s_(s), n_(entries) {
      if (s_.depth_ + n_ > s_.lang_.depth) s_.Overflow();
      s_.depth_ += n_;
    }
    ~Depth() { s_.depth_ -= n_; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;

   private:
    Scanner& s_;
    int n_;
  };

  static bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

  // Whether the keyword matches at pos (the language's rule on what may follow included).
  bool MatchesAt(size_t pos, std::string_view keyword) const;

 private:
  struct Expected {
    std::string_view name;
    bool quoted;
  };

  std::string Diagnosis(size_t pos) const;

  std::string_view text_;
  const Language& lang_;
  size_t pos_ = 0;
  int depth_ = 0;
  size_t expectedAt_ = static_cast<size_t>(-1);
  std::vector<Expected> expected_;
};

}  // namespace nuvlang
