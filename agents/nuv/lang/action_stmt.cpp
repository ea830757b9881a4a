// The action statement language: a name, sections of phrases ended by ";", and the command
// text after AS.
#include "nuvlang/action_stmt.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "nuvlang/engine.h"
#include "nuvlang/phrase.h"
#include "tsl/status.h"

namespace {

using nuvlang::Scanner;

constexpr long kLocation = 10000010;
constexpr size_t kPhraseMax = 8191;

constexpr std::string_view kSections[] = {"ENTITY", "DESC", "DESCR", "DESCRIPTION", "TYPE", "VERSION", "AS"};
enum Section { kEntity, kDesc, kDescr, kDescription, kType, kVersion, kAs };

std::string TokenName(std::string_view text, size_t pos);

const nuvlang::Language kActionLanguage{32, " \t\r\n\v\f", true, "#$@_/\\:", TokenName};

std::string TokenName(std::string_view text, size_t pos) {
  const Scanner probe(text, kActionLanguage);
  static constexpr std::string_view kOthers[] = {"ACTION", "TO"};
  std::string_view best;
  for (std::string_view k : kSections)
    if (k.size() > best.size() && probe.MatchesAt(pos, k)) best = k;
  for (std::string_view k : kOthers)
    if (k.size() > best.size() && probe.MatchesAt(pos, k)) best = k;
  if (!best.empty()) return std::string(best);
  const char c = text[pos];
  if (c == ';') return "';'";
  if (c == '=') return "'='";
  if (c == '\'' || c == '"') return "string";
  return "word";
}

template <size_t N>
void Store(char (&field)[N], const std::string& value) {
  std::snprintf(field, N, "%s", value.c_str());
}

class ActionParser {
 public:
  ActionParser(TNUV_ACTIONDEF& a, std::string_view text) : a_(a), s_(text, kActionLanguage) {}

  void Run() {
    Scanner::Depth head(s_, 2);
    if (!s_.Keyword("ACTION")) s_.SyntaxError();
    const std::string name = nuvlang::ReadPhrase(s_, kPhraseMax).Value();
    if (name.size() >= sizeof a_.name)
      Scanner::Raise("Action name longer than " + std::to_string(sizeof a_.name - 1) + " characters");
    Store(a_.name, name);
    End();
    for (bool first = true;; first = false) {
      const int section = s_.Keywords(kSections);
      if (section < 0) {
        if (s_.AtEnd()) return;
        s_.SyntaxError();
      }
      if (section == kAs) {
        Command();
        return;
      }
      Scanner::Depth d(s_, 2);
      s_.Punct("=");
      switch (section) {
        case kEntity:
          Store(a_.entity, Value());
          // Right after the name, ENTITY may end the text without its ";".
          if (first && s_.AtEnd()) return;
          break;
        case kDesc: case kDescr: case kDescription: Store(a_.description, Value()); break;
        case kType: Store(a_.type, Value()); break;
        case kVersion: {
          auto to = [](Scanner& s) { return s.MatchesAt(s.pos(), "TO"); };
          Store(a_.startVersion, nuvlang::ReadPhrase(s_, kPhraseMax, to).Value());
          a_.endVersion[0] = '\0';
          if (s_.Keyword("TO")) Store(a_.endVersion, Value());
          break;
        }
        default: break;
      }
      End();
    }
  }

 private:
  std::string Value() { return nuvlang::ReadPhrase(s_, kPhraseMax).Value(); }

  void End() {
    if (!s_.Punct(";")) s_.SyntaxError();
  }

  // Everything after AS, trimmed of blanks, tabs and line ends.
  void Command() {
    const std::string_view rest = s_.text().substr(s_.pos());
    if (rest.size() > kPhraseMax) s_.SyntaxError(s_.pos(), "Phrase longer than 8191 characters");
    const std::string_view command = nuvlang::Trim(rest, nuvlang::kFieldBlanks);
    // A cut command would run another program.
    if (command.size() >= sizeof a_.command)
      Scanner::Raise("Action command longer than " + std::to_string(sizeof a_.command - 1) + " characters");
    Store(a_.command, std::string(command));
  }

  TNUV_ACTIONDEF& a_;
  Scanner s_;
};

}  // namespace

int TNUV_ParseActionStatement(const char* text, TNUV_ACTIONDEF** action) {
  if (action == nullptr) return -1;
  *action = nullptr;
  if (text == nullptr || *text == '\0') {
    TSL_PushStatus(kLocation, -1, 0, "%s", "Empty action statement");
    return -1;
  }
  try {
    auto record = std::make_unique<TNUV_ACTIONDEF>();
    std::memset(record.get(), 0, sizeof *record);
    ActionParser(*record, text).Run();
    *action = record.release();
    return 0;
  } catch (const nuvlang::ParseError& e) {
    if (e.kind == nuvlang::ParseError::kOverflow) nuvlang::ReportOverflow(e.line, e.column);
    TSL_PushStatus(kLocation, -1, 0, "%s", e.message);
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(kLocation, -1, 0, "%s", "Out of memory parsing an action statement");
  }
  return -1;
}

void TNUV_FreeActionDef(TNUV_ACTIONDEF** action) {
  if (action == nullptr) return;
  std::unique_ptr<TNUV_ACTIONDEF> owned(*action);
  *action = nullptr;
}
