// A recursive-descent parser driven by the character stream: each character is classified
// where it is met, and the keywords and two-character operators are only looked for at the
// points of the grammar where they can occur.
#include "tsl/cond/condparse.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "cond_text.h"
#include "tsl/status.h"

namespace {

using tsl::cond::IsDigit;
using tsl::cond::IsLetter;

// Turns the text of a condition list into a TCONDLIST, or pushes a status entry and yields
// nullptr. TCONDLIST_parse settles null and empty text itself and gives other text to a Parser
// made for that one call. Run loops over expressions, ParseExpression over conditions, and each
// step moves the shared cursor p_ past what it accepted, so the steps must run in text order. A
// failure at any depth pushes its message and throws Failed, which Run catches; the list and
// expression being built are members so that the destructor can free them then.
constexpr long kSyntaxLoc = 27251000;
constexpr long kSemanticLoc = 27252000;
constexpr long kItemLoc = 27253000;
constexpr int kPoolItems = 100;
constexpr size_t kItemChars = 2048;

// The names of the one-character tokens; nullptr for other punctuation and the
// characters that end the text.
const char* TokenName(unsigned char c) {
  if (IsLetter(c)) return "O_LETTER";
  if (IsDigit(c)) return "O_DIGIT";
  switch (c) {
    case '_': return "O_IDPUNC";
    case ';': return "O_OR";
    case '[': return "O_LBRACKET";
    case ']': return "O_RBRACKET";
    case '{': return "O_LBRACE";
    case '}': return "O_RBRACE";
    case '<': return "O_LT";
    case '>': return "O_GT";
    case '=': return "O_EQ";
    case '+': return "O_PLUS";
    case '-': return "O_MINUS";
    case ',': return "O_COMMA";
    case '"': return "O_DBLQUOTE";
    case '@': return "O_ATSIGN";
    default: return nullptr;
  }
}

bool IsPunct(unsigned char c) { return c > ' ' && c < 0x7F && !IsLetter(c) && !IsDigit(c); }

// Characters that continue a string (the closing quote aside) or a parameter.
bool InString(unsigned char c) { return c != '"' && tsl::cond::IsStringChar(c); }
bool InParm(unsigned char c) { return c != '"' && tsl::cond::IsParmChar(c); }

// Length of the keyword at p, matched without regard to case, or 0.
size_t Keyword(const unsigned char* p, const char* word) {
  size_t i = 0;
  // The word must be given in capitals, since only the text's letters are raised. The terminating
  // zero matches no character of a word, so the comparison stops there and does not read past the
  // end. A match may be a mere prefix: "INTEGER" yields 3 for "INT", and the caller's next check
  // meets the "E".
  for (; word[i]; ++i) {
    unsigned char c = p[i];
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    if (c != static_cast<unsigned char>(word[i])) return 0;
  }
  return i;
}

struct Failed {};  // ends the parse; the reason is on the status stack

struct Value {
  TCONDVALUE v{};
};

class Parser {
 public:
  explicit Parser(const char* text) : p_(reinterpret_cast<const unsigned char*>(text)) {}
  ~Parser() {
    if (list_) TCONDLIST_destroy(list_);
    if (expr_) TCONDEXPR_destroy(expr_);
  }

  TCONDLIST* Run() {
    try {
      for (;;) {
        ParseExpression();
        // The list is created only once a first expression has parsed, so a syntax error there
        // leaves no list to free.
        if (!list_) {  // rule 1
          list_ = TCONDLIST_create();
          if (!list_) Semantic("Could not create condition list.");
        }
        if (TCONDLIST_addExpression(list_, expr_) != 0) Semantic("Could not add expression to condition list.");
        // The parser still owns the expression after adding it. Clearing the pointer keeps the
        // destructor from destroying it again if the next expression fails.
        TCONDEXPR_destroy(expr_);
        expr_ = nullptr;
        if (*p_ != ';') break;  // anything else ends the list
        // After ";" another expression is required: "[a]{int}=1;" fails with a missing O_LBRACKET,
        // because the next pass finds the end of the text.
        ++p_;
      }
    } catch (const Failed&) {
      return nullptr;
    }
    TCONDLIST* done = list_;
    // Hands ownership to the caller; without this the destructor would destroy the list being
    // returned.
    list_ = nullptr;
    return done;
  }

 private:
  [[noreturn]] void Syntax(const std::string& what) {
    TSL_PushStatus(kSyntaxLoc, -1, 0, "Condition list syntax error: %s", what.c_str());
    throw Failed{};
  }
  [[noreturn]] void Missing(const char* token) { Syntax(std::string("Missing ") + token); }
  [[noreturn]] void Unexpected() {
    const unsigned char c = *p_;
    if (const char* name = TokenName(c)) Syntax(std::string("Unexpected ") + name);
    if ((IsLetter(c) || IsDigit(c) || IsPunct(c) || c == ' ') && c != '\\')
      Syntax(std::string("Unexpected '") + char(c) + "'");
    // Reached for the end of the text, control characters, bytes from 0x7F up and the backslash.
    Syntax("Unexpected input");
  }
  [[noreturn]] void Semantic(const std::string& what) {
    TSL_PushStatus(kSemanticLoc, -1, 0, "Condition list semantic error: %s", what.c_str());
    throw Failed{};
  }

  // A value item: a text of at most 2,048 characters from a pool of 100.
  class Item {
   public:
    explicit Item(Parser& parser) : parser_(parser) {
      // The throw comes before the count is raised, and a constructor that throws gets no
      // destructor call, so the count stays balanced. This path leaves two entries on the status
      // stack.
      if (parser_.itemsInUse_ >= kPoolItems) {
        TSL_PushStatus(kItemLoc, -1, 0, "Could not allocate value item.");
        parser_.Semantic("Bad token in condition.");
      }
      ++parser_.itemsInUse_;
    }
    ~Item() { --parser_.itemsInUse_; }
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
    void Append(unsigned char c) {
      if (text_.size() >= kItemChars)
        parser_.Semantic("To many characters in string starting with \"" + text_ + "\".");
      text_ += char(c);
    }
    const std::string& Text() const { return text_; }

   private:
    Parser& parser_;
    std::string text_;
  };

  void ParseExpression() {
    TCOND* cond = ParseCondition();
    expr_ = TCONDEXPR_create();  // rule 3
    if (!expr_) {
      // The condition is still a local pointer here, which the destructor cannot reach, so it must
      // go before the throw.
      TCOND_destroy(cond);
      Semantic("Could not create condition expression.");
    }
    AddToExpression(cond);
    while (*p_ == '&') {  // rule 4
      ++p_;
      AddToExpression(ParseCondition());
    }
  }

  void AddToExpression(TCOND* cond) {
    const int rc = TCONDEXPR_addCondition(expr_, cond);
    // Destroyed before the result is checked, so that a throw cannot leak it.
    TCOND_destroy(cond);
    if (rc != 0) Semantic("Could not add condition to expression.");
  }

  TCOND* ParseCondition() {
    if (*p_ != '[') Missing("O_LBRACKET");
    ++p_;
    if (!IsLetter(*p_)) Missing("O_LETTER");
    Item name(*this);
    while (IsLetter(*p_) || IsDigit(*p_) || *p_ == '_') name.Append(*p_++);
    if (*p_ != ']') Unexpected();
    ++p_;
    if (*p_ != '{') Missing("O_LBRACE");
    ++p_;
    long type = 0;
    if (size_t n = Keyword(p_, "INT")) {
      type = TCOND_TYPE_INT;
      p_ += n;
    } else if ((n = Keyword(p_, "STRING"))) {
      type = TCOND_TYPE_STRING;
      p_ += n;
    } else if ((n = Keyword(p_, "TIME"))) {
      type = TCOND_TYPE_TIME;
      p_ += n;
    } else {
      Unexpected();
    }
    if (*p_ != '}') Missing("O_RBRACE");
    ++p_;
    const long op = ParseOperator();
    if (*p_ != '[') Missing("O_LBRACKET");
    ++p_;

    TCONDVALUEREC rec{};
    rec.form = TCOND_FORM_SINGLE;
    rec.start = ParseSingleValue();
    // The second character is read only when the first is a dot, so the test stays within the
    // text. In "1..5" the number ends at the first dot, which leaves ".." for this test.
    if (p_[0] == '.' && p_[1] == '.') {  // rule 19
      p_ += 2;
      rec.end = ParseSingleValue();
      rec.form = TCOND_FORM_RANGE;
      // A parameter may pair with any kind, so [@low@..5] passes, while [1.."x"] pairs kinds 1 and
      // 2 and fails.
      if (rec.start.kind != rec.end.kind && rec.start.kind != TCOND_KIND_PARM &&
          rec.end.kind != TCOND_KIND_PARM)
        Semantic("Types of range values do not match.");
    }
    if (*p_ != ']') Unexpected();
    ++p_;
    return MakeCondition(name.Text(), type, op, rec);
  }

  long ParseOperator() {
    // Order matters: the first match wins, so "<=" and ">=" must stand before "<" and ">".
    // Otherwise "<=" would be taken as "<" and the "=" left for the bracket check to reject.
    static const struct {
      const char* text;
      long op;
    } kOps[] = {{"!=", TCOND_OP_NE}, {"<=", TCOND_OP_LE}, {">=", TCOND_OP_GE}, {"IN", TCOND_OP_IN},
                {"<", TCOND_OP_LT},  {">", TCOND_OP_GT},  {"=", TCOND_OP_EQ}};
    for (const auto& o : kOps) {
      if (size_t n = Keyword(p_, o.text)) {
        p_ += n;
        return o.op;
      }
    }
    Unexpected();
  }

  // Rule 5: the checks, in order, then the condition itself.
  TCOND* MakeCondition(const std::string& name, long type, long op, const TCONDVALUEREC& rec) {
    if (op == TCOND_OP_IN && rec.form == TCOND_FORM_SINGLE)
      Semantic("IN_RANGE op given on non-range values for variable " + name + ".");
    // A parameter stands for a value of any type until it is filled in.
    auto suits = [type](const TCONDVALUE& v) { return v.kind == TCOND_KIND_PARM || v.kind == type; };
    if (!suits(rec.start) || (rec.form == TCOND_FORM_RANGE && !suits(rec.end)))
      Semantic("Variable (" + name + ") and value types do not match.");
    TCOND* cond = TCOND_create(name.c_str(), type, op, &rec);
    if (!cond)
      Semantic("Could not create condition for name=" + name + ", type=" + std::to_string(type) +
               ", op=" + std::to_string(op) + ".");
    return cond;
  }

  TCONDVALUE ParseSingleValue() {
    TCONDVALUE v{};
    switch (*p_) {
      case '+':
      case '-': {
        const bool negative = *p_ == '-';
        ++p_;
        if (!IsDigit(*p_)) Missing("O_DIGIT");
        v.kind = TCOND_KIND_NUMBER;
        v.data.number = ParseNumber(negative);
        return v;
      }
      case '"': {
        ++p_;
        Item text(*this);
        while (InString(*p_)) text.Append(*p_++);
        if (*p_ != '"') Unexpected();
        ++p_;
        v.kind = TCOND_KIND_STRING;
        CopyText(v, text.Text());
        return v;
      }
      case '@': {
        ++p_;
        Item text(*this);
        while (InParm(*p_)) text.Append(*p_++);
        if (*p_ != '@') Unexpected();
        ++p_;
        v.kind = TCOND_KIND_PARM;
        CopyText(v, text.Text());
        return v;
      }
      case '<':
        ++p_;
        v.kind = TCOND_KIND_TIME;
        v.data.time = ParseTimeMark();
        return v;
      default:
        if (!IsDigit(*p_)) Unexpected();
        v.kind = TCOND_KIND_NUMBER;
        v.data.number = ParseNumber(false);
        return v;
    }
  }

  // The digits at p_, which the caller has seen to begin with one.
  int32_t ParseNumber(bool negative) {
    Item digits(*this);
    while (IsDigit(*p_)) digits.Append(*p_++);
    const std::string& d = digits.Text();
    // Leading zeros do not count towards the ten digits: "00000000005" gives 5. For all zeros the
    // search finds nothing, min turns that into the length, and the value stays 0.
    const size_t first = std::min(d.find_first_not_of('0'), d.size());
    int64_t value = 0;
    // The negative limit is one larger, so -2147483648 is accepted and 2147483648 is refused. Ten
    // digits at most keep the 64-bit sum from overflowing.
    const int64_t limit = negative ? -int64_t(INT32_MIN) : INT32_MAX;
    bool fits = d.size() - first <= 10;
    for (size_t i = first; fits && i < d.size(); ++i) {
      value = value * 10 + (d[i] - '0');
      fits = value <= limit;
    }
    if (!fits) Semantic(std::string("Number out of range: ") + (negative ? "-" : "") + d);
    return static_cast<int32_t>(negative ? -value : value);
  }

  TCONDTIME ParseTimeMark() {
    static const char* const kWords[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT",
                                         "EVERYDAY", "WEEKDAYS", "WEEKEND"};
    // Both parameter flags start at 0, marking weekday and minute as numbers.
    TCONDTIME t{};
    size_t best = 0;
    for (int day = 0; day < 10; ++day) {
      const size_t n = Keyword(p_, kWords[day]);
      if (n > best) {
        best = n;
        // The index in kWords is the stored weekday, so the order of the words must follow the
        // numbering of TCONDTIME: "<MON,480>" gives weekday 1, minute 480.
        t.weekday.number = day;
      }
    }
    if (best == 0) Unexpected();
    p_ += best;
    if (*p_ != ',') Missing("O_COMMA");
    ++p_;
    if (!IsDigit(*p_)) Missing("O_DIGIT");
    t.minute.number = ParseNumber(false);
    if (*p_ != '>') Unexpected();
    ++p_;
    return t;
  }

  void CopyText(TCONDVALUE& v, const std::string& text) {
    // An item may hold 2,048 characters but a value only 259, which leaves one byte for the
    // terminator. The copy writes no terminator itself, so v must arrive zeroed.
    if (text.size() > size_t(TCOND_VALUE_MAX)) Semantic("Condition value is too long: " + text);
    std::memcpy(v.data.text, text.data(), text.size());
  }

  const unsigned char* p_;
  int itemsInUse_ = 0;
  TCONDLIST* list_ = nullptr;
  TCONDEXPR* expr_ = nullptr;
};

}  // namespace

TCONDLIST* TCONDLIST_parse(const char* text) {
  if (!text) {
    TSL_PushStatus(kSyntaxLoc, -1, 0, "Condition list syntax error: %s", "Unexpected input");
    return nullptr;
  }
  // Answered here because the grammar demands at least one condition, so Run would report a
  // missing bracket.
  if (text[0] == '\0') return TCONDLIST_create();
  return Parser(text).Run();
}
