/*
 * Reads text token by token and turns the place where reading stops into one message. Keyword,
 * Keywords and Punct skip white space and comments, then either move pos_ past a match or leave it
 * at the token and note through Expect what they sought. Diagnosis reads those notes, so they
 * count only while pos_ stays where they were made. Syntax errors, raised messages and stack
 * overflow leave as a thrown ParseError.
 */
#include "nuvlang/engine.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace nuvlang {

Position PositionOf(std::string_view text, size_t pos) {
  Position p{1, 1};
  for (size_t i = 0; i < pos && i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++p.line;
      p.column = 1;
    } else if (c == '\t') {
      // Columns start at 1 and a tab moves to the next stop of 8: from column 3 to (2 / 8 + 1) * 8
      // + 1 = 9, from column 9 to 17.
      p.column = ((p.column - 1) / 8 + 1) * 8 + 1;
    } else if (c != '\r' && c != '\f') {
      ++p.column;
    }
  }
  return p;
}

std::string SyntaxMessage(std::string_view text, size_t pos, std::string_view diagnosis) {
  const size_t column = static_cast<size_t>(PositionOf(text, pos).column);
  std::string m = "Syntax Error(";
  m += diagnosis;
  // Past this test column - 1 lies inside the text, so substr below cannot throw.
  if (column >= text.size()) {
    m += "): Incomplete request!";
  } else {
    // The column counts within the line, the excerpt from the start of the whole text.
    m += "): Near '";
    m += text.substr(column == 0 ? 0 : column - 1, 31);
    m += "'.";
  }
  return CutMessage(std::move(m));
}

std::string CutMessage(std::string message) {
  if (message.size() > kMessageMax) message.resize(kMessageMax);
  return message;
}

void ReportOverflow(int line, int column) {
  std::fprintf(stderr, "\nParser stack overflow, line %d, column %d\n", line, column);
}

bool PrintableForDiagnosis(char c) {
  // isalnum and ispunct are undefined for negative values, which a plain char above 127 may have.
  const auto u = static_cast<unsigned char>(c);
  return c != '\\' && (std::isalnum(u) != 0 || std::ispunct(u) != 0 || c == ' ');
}

void Scanner::Skip() {
  // Comments and white space may alternate, so each comment found starts the loop again. A NUL is
  // tested apart because strchr would find the terminator of lang_.white and take it for white
  // space. pos_ may equal the size, but beyond it compare would throw std::out_of_range.
  for (;;) {
    while (pos_ < text_.size() && text_[pos_] != '\0' && std::strchr(lang_.white, text_[pos_]) != nullptr) ++pos_;
    if (text_.compare(pos_, 2, "/*") == 0) {
      const size_t end = text_.find("*/", pos_ + 2);
      if (end == std::string_view::npos) SyntaxError(text_.size(), "Missing '*/'");
      pos_ = end + 2;
      continue;
    }
    if (text_.compare(pos_, 2, "//") == 0) {
      const size_t end = text_.find('\n', pos_ + 2);
      if (end == std::string_view::npos) {
        if (lang_.lineCommentNeedsFeed) SyntaxError(text_.size(), "Missing line feed");
        pos_ = text_.size();
      } else {
        pos_ = end + 1;
      }
      continue;
    }
    return;
  }
}

bool Scanner::AtEnd() {
  Skip();
  if (pos_ >= text_.size()) return true;
  Expect("eof");
  return false;
}

// Only the text is raised to upper case, so keywords must be given in capitals.
bool Scanner::MatchesAt(size_t pos, std::string_view keyword) const {
  if (keyword.empty() || pos + keyword.size() > text_.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i)
    if (Upper(text_[pos + i]) != keyword[i]) return false;
  // A keyword ending in a letter must not run on into a longer word: "OR" does not match in
  // "ORDER". Without wordFollowers this test is off.
  if (lang_.wordFollowers != nullptr && IsLetter(keyword.back()) && pos + keyword.size() < text_.size()) {
    const char next = text_[pos + keyword.size()];
    if (IsLetter(next) || (next != '\0' && std::strchr(lang_.wordFollowers, next) != nullptr)) return false;
  }
  return true;
}

bool Scanner::Keyword(std::string_view keyword) {
  Skip();
  if (MatchesAt(pos_, keyword)) {
    pos_ += keyword.size();
    return true;
  }
  Expect(keyword);
  return false;
}

int Scanner::Keywords(const std::string_view* keywords, size_t count, bool consume) {
  Skip();
  // The longest match wins and the earlier one on a tie: of "DESC" and "DESCRIPTION", the text
  // "DESCRIPTION" takes the second whatever their order.
  int best = -1;
  for (size_t i = 0; i < count; ++i)
    if ((best < 0 || keywords[i].size() > keywords[best].size()) && MatchesAt(pos_, keywords[i]))
      best = static_cast<int>(i);
  if (best < 0) {
    for (size_t i = 0; i < count; ++i) Expect(keywords[i]);
  } else if (consume) {
    pos_ += keywords[best].size();
  }
  return best;
}

bool Scanner::Punct(std::string_view punct) {
  Skip();
  if (text_.compare(pos_, punct.size(), punct) == 0) {
    pos_ += punct.size();
    return true;
  }
  Expect(punct, true);
  return false;
}

void Scanner::Expect(std::string_view name, bool quoted) {
  // Notes from another position are dropped, so the list describes a single place.
  if (expectedAt_ != pos_) {
    expected_.clear();
    expectedAt_ = pos_;
  }
  // A repeated attempt must not add a second entry, or Diagnosis would no longer see a single
  // expectation.
  for (const Expected& e : expected_)
    if (e.name == name && e.quoted == quoted) return;
  expected_.push_back({name, quoted});
}

std::string Scanner::Diagnosis(size_t pos) const {
  // Exactly one expectation at this position gives "Missing ..."; with several, the token found is
  // named instead.
  if (expectedAt_ == pos && expected_.size() == 1) {
    const Expected& e = expected_.front();
    return e.quoted ? "Missing '" + std::string(e.name) + "'" : "Missing " + std::string(e.name);
  }
  // This must come before the lines below, which read the character at pos.
  if (pos >= text_.size()) return "Unexpected eof";
  const std::string name = lang_.tokenName != nullptr ? lang_.tokenName(text_, pos) : std::string();
  if (!name.empty()) return "Unexpected " + name;
  if (PrintableForDiagnosis(text_[pos])) return std::string("Unexpected '") + text_[pos] + "'";
  return "Unexpected input";
}

void Scanner::SyntaxError() {
  // Expectations are noted after skipping, so pos_ must be moved there too for Diagnosis to find
  // them.
  Skip();
  throw ParseError{ParseError::kSyntax, SyntaxMessage(text_, pos_, Diagnosis(pos_))};
}

void Scanner::SyntaxError(size_t pos, std::string_view diagnosis) {
  throw ParseError{ParseError::kSyntax, SyntaxMessage(text_, pos, diagnosis)};
}

void Scanner::Raise(std::string message) { throw ParseError{ParseError::kAction, CutMessage(std::move(message))}; }

void Scanner::Overflow() {
  const Position p = PositionOf(text_, pos_);
  char m[80];
  std::snprintf(m, sizeof m, "Parser stack overflow, line %d, column %d", p.line, p.column);
  throw ParseError{ParseError::kOverflow, m, p.line, p.column};
}

}  // namespace nuvlang
