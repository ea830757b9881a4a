// The collection statement language: sections that set a definition's attributes, merge
// part, overrides and derived columns, then AS and the command text.
#include "nuvlang/collection_stmt.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "nuvlang/engine.h"
#include "tsl/status.h"
#include "tsl/strings.h"

namespace {

using nuvlang::Scanner;

constexpr long kLocation = 22330010, kLocationRowId = 22330020;
constexpr size_t kPostfixMax = 255;

// Must stay in step with the Section enum: the scanner returns an index into this list, and Run
// compares that index with the enumerators.
constexpr std::string_view kSections[] = {"TYPE",     "ROWID",     "VERSION", "VERSIONS",    "ATTR", "ATTRIBUTES",
                                          "OVERRIDE", "OVERRIDES", "DERIVE",  "KEEPDELETED", "SORT", "AS"};
enum Section { kType, kRowId, kVersion, kVersions, kAttr, kAttributes, kOverride, kOverrides, kDerive,
               kKeepDeleted, kSort, kAs };

constexpr std::string_view kAttributeWords[] = {"SHARED", "EXCLUSIVE", "ROW",   "SCALAR",   "LOG",
                                                "INVERSCALARSTOROWS", "FIXED", "VARIABLE", "SEMIFIXED"};

// Runs parallel to kTypeCodes, so a new type needs an entry at the same position in both. LONG and
// INTEGER share code 3, REAL and DOUBLE share 6.
constexpr std::string_view kTypeWords[] = {"SHORT INTEGER", "UNSIGNED SHORT", "LONG",   "INTEGER", "UNSIGNED LONG",
                                           "FLOAT",         "REAL",           "DOUBLE", "CHAR",    "UNSIGNED CHAR",
                                           "TIME",          "TIME_T",         "STRING", "BLOB",    "NUMERIC"};
constexpr int32_t kTypeCodes[] = {1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 10, 11, 14, 97};

constexpr std::string_view kFunctions[] = {"DELTA", "DELTASTART", "AVERAGEOBSERVED", "AVERAGERATEOBSERVED",
                                           "MAX",   "TOTAL",      "RATE",            "SUMCOLUMN",
                                           "INTERVALVALUE", "INTERVALVALUETOTAL"};

// Quote marks count as ordinary name characters: they stay in the name and do not make it run on
// over white space.
bool IsNameStart(char c) {
  return Scanner::IsLetter(c) || c == '#' || c == '$' || c == '@' || c == '_' || c == '\'' || c == '"';
}
bool IsNameChar(char c) { return IsNameStart(c) || Scanner::IsDigit(c) || c == '.' || c == '\\'; }

// The longest of the keywords that matches at pos, whatever the parser's state.
std::string KeywordAt(const Scanner& s, size_t pos) {
  std::string_view best;
  auto scan = [&](const auto& list) {
    // Only a longer match replaces the best so far, so VERSIONS is reported in full although
    // VERSION matches there too, whichever list or position comes first.
    for (std::string_view k : list)
      if (k.size() > best.size() && s.MatchesAt(pos, k)) best = k;
  };
  static constexpr std::string_view kOthers[] = {"COLLECTION", "TO", "INTERVAL", "INTERVALS"};
  scan(kSections);
  scan(kAttributeWords);
  scan(kTypeWords);
  scan(kFunctions);
  scan(kOthers);
  return std::string(best);
}

// Declared ahead because the language table below points to this function, while its body builds a
// Scanner from that same table.
std::string TokenName(std::string_view text, size_t pos);

const nuvlang::Language kCollectionLanguage{36, " \t\r\n", true, "#$@_", TokenName};

std::string TokenName(std::string_view text, size_t pos) {
  const Scanner probe(text, kCollectionLanguage);
  // Keywords go first, since each starts with a letter and would otherwise be reported as a plain
  // name. For the same reason "**" is tested before the single "*".
  if (std::string k = KeywordAt(probe, pos); !k.empty()) return k;
  const char c = text[pos];
  if (IsNameStart(c)) return "name";
  if (Scanner::IsDigit(c) || (c == '.' && pos + 1 < text.size() && Scanner::IsDigit(text[pos + 1]))) return "number";
  if (text.compare(pos, 2, "**") == 0) return "'**'";
  if (std::strchr("=,()+-*/", c) != nullptr) return std::string("'") + c + "'";
  return "";
}

// Fills the caller's definition in place while reading. Errors leave by exception, so attributes
// set by earlier sections remain in the definition after a failed parse.
class CollectionParser {
 public:
  CollectionParser(TNUV_COLLDEF& def, const TSL_ENTITY* entity, std::string_view text)
      : def_(def), entity_(entity), s_(text, kCollectionLanguage) {}

  void Run() {
    Scanner::Depth head(s_, 2);
    if (!s_.Keyword("COLLECTION")) s_.SyntaxError();
    Name();  // the file's name names the collection
    // Sections may come in any order and may repeat. The loop is left only through AS or a syntax
    // error, so a statement without AS never succeeds.
    for (;;) {
      const int section = s_.Keywords(kSections);
      if (section < 0) s_.SyntaxError();
      if (section == kAs) break;
      Scanner::Depth d(s_, 1);
      switch (section) {
        case kType: TypeSection(); break;
        case kRowId: RowIdSection(); break;
        case kVersion: case kVersions: VersionSection(); break;
        case kAttr: case kAttributes: AttributeSection(); break;
        case kOverride: case kOverrides: OverrideSection(); break;
        case kDerive: DeriveSection(); break;
        case kKeepDeleted: KeepDeletedSection(); break;
        // SORT takes no value, but going through Merge() creates the merge part, which makes ROWID
        // mandatory at the end of the parse.
        case kSort: Merge().presorted = 0; break;
      }
    }
    Command();
  }

 private:
  // Creates the merge part on first use. Its mere existence matters: TNUV_ParseCollectionStatement
  // then insists on a row id and copies it into the keys.
  TNUV_MERGEDEF& Merge() {
    if (!def_.merge) def_.merge.emplace();
    return *def_.merge;
  }

  std::string Name() {
    s_.Skip();
    if (!IsNameStart(s_.peek())) {
      s_.Expect("name");
      s_.SyntaxError();
    }
    std::string name;
    while (s_.more() && IsNameChar(s_.peek())) {
      // Backslashes are accepted inside a name but dropped from the result: AB\C yields ABC.
      if (s_.peek() != '\\') name += s_.peek();
      s_.advance();
    }
    return name;
  }

  // Skips white space but takes nothing of the name itself. On failure it notes what was expected,
  // so that a syntax error raised later can mention it.
  bool AtNameStart() {
    s_.Skip();
    if (IsNameStart(s_.peek())) return true;
    s_.Expect("name");
    return false;
  }

  void Equals() {
    if (!s_.Punct("=")) s_.SyntaxError();
  }

  // Digits, saturated at the largest 32-bit value.
  int32_t Integer() {
    s_.Skip();
    if (!Scanner::IsDigit(s_.peek())) {
      s_.Expect("integer");
      s_.SyntaxError();
    }
    int64_t v = 0;
    while (Scanner::IsDigit(s_.peek())) {
      v = v * 10 + (s_.peek() - '0');
      // Clamping at every digit keeps the next step, at most 2147483647 * 10 + 9, well inside 64
      // bits. So 4294967296 comes out as 2147483647, and further digits change nothing.
      if (v > INT32_MAX) v = INT32_MAX;
      s_.advance();
    }
    return static_cast<int32_t>(v);
  }

  void TypeSection() {
    Equals();
    const std::string type = Name();
    if (TSL_strcmpi(type.c_str(), "LOGFILE") == 0) def_.commandType = TNUV_CMDTYPE_LOGFILE;
    else if (TSL_strcmpi(type.c_str(), "FILEGROUP") == 0) def_.commandType = TNUV_CMDTYPE_FILEGROUP;
    else if (TSL_strcmpi(type.c_str(), "PROCMON") == 0) def_.commandType = TNUV_CMDTYPE_PROCMON;
    else if (TSL_strcmpi(type.c_str(), "EXECSCRIPT") == 0) def_.commandType = TNUV_CMDTYPE_EXECSCRIPT;
    else def_.commandType = TNUV_CMDTYPE_QUERY;
  }

  // Joins the names with commas, so ROWID = A B, C gives "A,B,C". A second ROWID section adds to
  // the list and does not replace it.
  void RowIdSection() {
    Equals();
    for (;;) {
      const std::string name = Name();
      if (!def_.rowId.empty()) def_.rowId += ',';
      def_.rowId += name;
      // The next name, with or without a comma; a section keyword ends the list.
      if (s_.Keywords(kSections, false) >= 0) return;
      if (s_.Punct(",")) continue;
      if (!AtNameStart()) return;
    }
  }

  std::string Version() {
    s_.Skip();
    if (!Scanner::IsDigit(s_.peek())) {
      s_.Expect("version");
      s_.SyntaxError();
    }
    std::string v;
    while (Scanner::IsDigit(s_.peek()) || s_.peek() == '.') {
      v += s_.peek();
      s_.advance();
    }
    return v;
  }

  // Requires start <= entity version <= end, the upper bound only when TO is given. The end is
  // checked but not stored. Without an entity, an empty version and type 0 are compared.
  void VersionSection() {
    const long type = entity_ != nullptr ? entity_->type : 0;
    const char* entityVersion = entity_ != nullptr ? entity_->version : "";
    const std::string start = Version();
    if (TSL_CompareVersionIDs(entityVersion, start.c_str(), type) < 0)
      Scanner::Raise("Collection starting version greater than entity version");
    std::snprintf(def_.version, sizeof def_.version, "%s", start.c_str());
    if (!s_.Keyword("TO")) return;
    const std::string end = Version();
    if (TSL_CompareVersionIDs(entityVersion, end.c_str(), type) > 0)
      Scanner::Raise("Entity version is greater than collection high version supported");
  }

  // The case numbers are positions in kAttributeWords. Words of one group overwrite each other, so
  // with ROW, LOG the orientation ends up as 3.
  void AttributeSection() {
    Equals();
    do {
      switch (s_.Keywords(kAttributeWords)) {
        case 0: def_.exclusivity = 1; break;
        case 1: def_.exclusivity = 2; break;
        case 2: def_.orientation = 1; break;
        case 3: def_.orientation = 2; break;
        case 4: def_.orientation = 3; break;
        case 5: def_.invertScalarsToRows = 1; break;
        case 6: def_.variability = 1; break;
        case 7: def_.variability = 2; break;
        case 8: def_.variability = 3; break;
        default: s_.SyntaxError();
      }
    } while (s_.Punct(","));
  }

  void Comma() {
    if (!s_.Punct(",")) s_.SyntaxError();
  }

  void OverrideSection() {
    // The section keyword is only looked at here, because Run has to read it again to dispatch. An
    // override therefore cannot begin with a column named like a section.
    while (s_.Keywords(kSections, false) < 0 && AtNameStart()) {
      Scanner::Depth d(s_, 1);
      TNUV_COLUMNOVERRIDE o;
      std::snprintf(o.name, sizeof o.name, "%s", Name().c_str());
      Equals();
      const int type = s_.Keywords(kTypeWords);
      if (type < 0) s_.SyntaxError();
      // For CPU = FLOAT, 5, 2, 8 the word is at index 5, giving type code 5, then precision 5, 2
      // decimal digits and length 8.
      o.columnType = kTypeCodes[type];
      Comma();
      o.precision = Integer();
      Comma();
      o.decimalDigits = Integer();
      Comma();
      o.length = Integer();
      def_.overrides.push_back(o);
    }
  }

  void KeepDeletedSection() {
    Merge().keepDeleted = Integer();
    static constexpr std::string_view kIntervals[] = {"INTERVAL", "INTERVALS"};
    // The unit word is optional and has no effect on the stored number, so the result is ignored.
    s_.Keywords(kIntervals);
  }

  // Derived columns: NAME = expression, each kept as NAME=postfix.
  void DeriveSection() {
    TNUV_MERGEDEF& merge = Merge();
    while (s_.Keywords(kSections, false) < 0 && AtNameStart()) {
      Scanner::Depth d(s_, 2);
      const std::string name = Name();
      Equals();
      postfix_.clear();
      // Points at the loop's local name and is valid only for this pass. It must be set before
      // Expression, whose error messages read it.
      column_ = &name;
      Expression();
      // Columns are separated by semicolons: A = B + C followed by D = E * 2 gives
      // "A=B,,C,+,;D=E,,2.000000,*,".
      if (!merge.derive.empty()) merge.derive += ';';
      merge.derive += name + "=" + postfix_;
    }
  }

  // Operators carry a comma on both sides; an operand adds ",," only when the text does not
  // already end in a comma. A + B * C becomes "A,,B,,C,*,,+,", and (A + B) * C becomes
  // "A,,B,+,C,*,".
  void Append(std::string_view piece, bool operand) {
    if (!operand) {
      postfix_ += ',';
      postfix_ += piece;
      postfix_ += ',';
    } else {
      if (!postfix_.empty() && postfix_.back() != ',') postfix_ += ",,";
      postfix_ += piece;
    }
    // Checked after each piece, separators included but without the column's name: 255 characters
    // pass, 256 raise.
    if (postfix_.size() > kPostfixMax)
      Scanner::Raise("Derived column " + *column_ + ": expression longer than 255 characters");
  }

  void Expression() {
    Term();
    for (;;) {
      const char* op = s_.Punct("+") ? "+" : s_.Punct("-") ? "-" : nullptr;
      if (op == nullptr) return;
      Scanner::Depth d(s_, 2);
      Term();
      // Written after the right operand and before the next operator is read, which makes the
      // chain group to the left: A - B - C gives "A,,B,-,C,-,".
      Append(op, false);
    }
  }

  void Term() {
    Factor();
    for (;;) {
      // Factor has already consumed every "**" at this point, so a star found here is a
      // multiplication.
      const char* op = s_.Punct("*") ? "*" : s_.Punct("/") ? "/" : nullptr;
      if (op == nullptr) return;
      Scanner::Depth d(s_, 2);
      Factor();
      Append(op, false);
    }
  }

  void Factor() {
    Primary();
    // Powers group to the left as well: A ** B ** C is computed as (A ** B) ** C.
    while (s_.Punct("**")) {
      Scanner::Depth d(s_, 2);
      Primary();
      Append("**", false);
    }
  }

  void Primary() {
    // Tried before names, so a function word without a parenthesis is a syntax error and not a
    // column. The function follows its argument: MAX(A) gives "A,MAX,".
    const int function = s_.Keywords(kFunctions);
    if (function >= 0) {
      Scanner::Depth d(s_, 2);
      if (!s_.Punct("(")) s_.SyntaxError();
      Expression();
      if (!s_.Punct(")")) s_.SyntaxError();
      Append(kFunctions[function], false);
      return;
    }
    // Parentheses leave no trace in the postfix; the order of the pieces already expresses the
    // grouping.
    if (s_.Punct("(")) {
      Scanner::Depth d(s_, 1);
      Expression();
      if (!s_.Punct(")")) s_.SyntaxError();
      return;
    }
    if (AtNameStart()) {
      Append(Name(), true);
      return;
    }
    if (StartsNumber()) {
      const double value = Number();
      if (!std::isfinite(value)) Scanner::Raise("Derived column " + *column_ + ": number too large");
      char text[400];  // "%f" of the largest double takes 316
      // Six decimals are kept: .5 is stored as "0.500000", and 0.0000001 as "0.000000".
      std::snprintf(text, sizeof text, "%f", value);
      Append(text, true);
      return;
    }
    s_.SyntaxError();
  }

  bool StartsNumber() {
    s_.Skip();
    const char c = s_.peek();
    // A dot starts a number only when a digit follows it.
    if (Scanner::IsDigit(c) || (c == '.' && Scanner::IsDigit(s_.peek(1)))) return true;
    s_.Expect("number");
    return false;
  }

  // digits, digits ".", digits "." digits, or "." digits.
  double Number() {
    std::string digits;
    while (Scanner::IsDigit(s_.peek())) {
      digits += s_.peek();
      s_.advance();
    }
    if (s_.peek() == '.') {
      digits += '.';
      s_.advance();
      while (Scanner::IsDigit(s_.peek())) {
        digits += s_.peek();
        s_.advance();
      }
    }
    return std::strtod(digits.c_str(), nullptr);
  }

  // Everything after AS from its first character that is not white space, as written.
  void Command() {
    s_.Skip();
    const char c = s_.peek();
    if (!(Scanner::IsLetter(c) || c == '#' || c == '$' || c == '@' || c == '_')) {
      s_.Expect("command");
      s_.SyntaxError();
    }
    def_.command.assign(s_.text().substr(s_.pos()));
    // Counts the terminating null as well: the command SELECT 1 has length 9.
    def_.commandLength = static_cast<int32_t>(def_.command.size() + 1);
  }

  TNUV_COLLDEF& def_;
  const TSL_ENTITY* entity_;
  Scanner s_;
  std::string postfix_;
  const std::string* column_ = nullptr;
};

}  // namespace

// Returns 0 on success, or -1 after pushing a status that says why.
int TNUV_ParseCollectionStatement(TNUV_COLLDEF* def, const TSL_ENTITY* entity, const char* text) {
  if (def == nullptr || text == nullptr) {
    TSL_PushStatus(kLocation, -1, 0, "%s", "No collection statement to parse");
    return -1;
  }
  try {
    CollectionParser(*def, entity, text).Run();
    // Tested after the whole statement is read, so ROWID may stand after the sections that need
    // it.
    if (def->merge) {
      if (def->rowId.empty()) {
        TSL_PushStatus(kLocationRowId, -1, 0, "%s", "ROWID required for KEEPDELETED and DERIVE statements");
        return -1;
      }
      def->merge->keys = def->rowId;
    }
    return 0;
  } catch (const nuvlang::ParseError& e) {
    // An overflow is reported with its position first, then the general message is pushed as for
    // other parse errors.
    if (e.kind == nuvlang::ParseError::kOverflow) nuvlang::ReportOverflow(e.line, e.column);
    TSL_PushStatus(kLocation, -1, 0, "%s", e.message);
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(kLocation, -1, 0, "%s", "Out of memory parsing a collection statement");
  }
  return -1;
}
