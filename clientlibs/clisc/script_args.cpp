/*
 * Breaks a script's argument string into pieces and puts them together again, as text to show or
 * as words to run. SplitArguments fills in context values at once but leaves prompts open. The
 * answers come later as a separate list, matched to the prompt pieces purely by their order, which
 * is the order Prompts gives. ArgumentsText and ArgumentWords both count through the list in this
 * way.
 */
#include "script_args.h"

#include "tsl/parms.h"

namespace clisc {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

constexpr size_t kMaxPlaceholderName = 255;
constexpr long kValueBuffer = 1025;

// The value of context parameter name (all its values joined by ","), or false.
bool Lookup(const TPARMLIST* context, const std::string& name, std::string* value) {
  // Without a context no name is known, so placeholders remain as written.
  if (context == nullptr) return false;
  std::string buf(static_cast<size_t>(kValueBuffer), '\0');
  if (TSL_ParmGetValue(name.c_str(), buf.data(), const_cast<TPARMLIST*>(context), kValueBuffer) < 0) return false;
  value->assign(buf.c_str());
  return true;
}

// The text shown for a prompt: its context placeholders filled in as elsewhere.
std::string Shown(std::string prompt, const TPARMLIST* context) {
  if (context == nullptr) return prompt;
  // The replacement works on a copy. If the copy cannot be made or the call reports an error, the
  // prompt is shown as it was.
  tsl::TStringPtr t(TString_newWithInitSubstr(prompt.c_str(), static_cast<long>(prompt.size()), 256));
  if (t != nullptr && TSL_ParmReplaceParmsTString(context, t.get()) >= 0)
    prompt.assign(t->data != nullptr ? t->data : "", static_cast<size_t>(t->length));
  return prompt;
}

}  // namespace

std::vector<ArgPiece> SplitArguments(std::string_view s, const TPARMLIST* context) {
  std::vector<ArgPiece> out;
  auto text = [&out](std::string_view raw, std::string_view stands) {
    if (out.empty() || out.back().kind != ArgPiece::kText) out.push_back({ArgPiece::kText, "", "", false});
    out.back().raw += raw;
    out.back().text += stands;
  };
  bool quoted = false;
  bool prompts = true;  // until a "?" is left without its closing one
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (IsBlank(c) && !quoted) {
      out.push_back({ArgPiece::kBlank, std::string(1, c), std::string(1, c), false});
      ++i;
    } else if (c == '"') {
      // Quotes change only how blanks are read: inside them a blank is plain text, while "?" and
      // "@" keep their meaning. A missing closing quote extends to the end.
      out.push_back({ArgPiece::kQuote, "\"", "", false});
      quoted = !quoted;
      ++i;
    } else if (c == '?' && prompts) {
      if (i + 1 < s.size() && s[i + 1] == '?') {
        text(s.substr(i, 2), "?");
        i += 2;
        continue;
      }
      // The prompt runs to the next single "?"; "??" inside it is one "?".
      std::string prompt;
      size_t j = i + 1;
      for (; j < s.size(); ++j) {
        if (s[j] != '?') {
          prompt += s[j];
        } else if (j + 1 < s.size() && s[j + 1] == '?') {
          prompt += '?';
          ++j;
        } else {
          break;
        }
      }
      if (j >= s.size()) {
        prompts = false;
        text("?", "?");
        ++i;
        continue;
      }
      ArgPiece p{ArgPiece::kPrompt, std::string(s.substr(i, j + 1 - i)), "", false};
      // The mark is looked for before context values are filled in, so a value that starts with
      // "!" does not make the prompt hidden.
      if (!prompt.empty() && prompt[0] == '!') {
        p.hidden = true;
        prompt.erase(0, 1);
      }
      p.text = Shown(prompt, context);
      out.push_back(std::move(p));
      i = j + 1;
    } else if (c == '@' && i + 1 < s.size() && s[i + 1] != '@') {
      // A placeholder is a name without blanks between two "@"; what is no known name stays.
      size_t j = i + 1;
      while (j < s.size() && s[j] != '@' && !IsBlank(s[j]) && j - i - 1 < kMaxPlaceholderName) ++j;
      std::string value;
      // On failure only the first "@" is consumed, so the closing one may open a name itself: in
      // "@b@HOST@" with b unknown, HOST is still looked up.
      if (j < s.size() && s[j] == '@' && Lookup(context, std::string(s.substr(i + 1, j - i - 1)), &value)) {
        out.push_back({ArgPiece::kContextValue, std::string(s.substr(i, j + 1 - i)), value, false});
        i = j + 1;
      } else {
        text("@", "@");  // the characters after it are read on their own
        ++i;
      }
    } else {
      text(s.substr(i, 1), s.substr(i, 1));
      ++i;
    }
  }
  return out;
}

// The pointers lead into pieces, which must be neither changed nor destroyed while they are used.
std::vector<const ArgPiece*> Prompts(const std::vector<ArgPiece>& pieces) {
  std::vector<const ArgPiece*> out;
  for (const ArgPiece& p : pieces)
    if (p.kind == ArgPiece::kPrompt) out.push_back(&p);
  return out;
}

// Without answers this gives the script's own spelling with context values filled in. With them,
// "-u ?User? -p ?!Pass?" and the answers "ann" and "abc" become "-u ann -p ***" when masked, or
// show "abc" when not.
std::string ArgumentsText(const std::vector<ArgPiece>& pieces, const std::vector<std::string>* answers, bool masked) {
  std::string out;
  size_t k = 0;
  for (const ArgPiece& p : pieces) {
    switch (p.kind) {
      case ArgPiece::kText: out += answers != nullptr ? p.text : p.raw; break;
      case ArgPiece::kBlank:
      case ArgPiece::kQuote: out += p.raw; break;
      case ArgPiece::kContextValue: out += p.text; break;
      case ArgPiece::kPrompt:
        if (answers == nullptr) {
          out += p.raw;
        } else {
          // A prompt beyond the end of the list counts as answered with nothing.
          const std::string& a = k < answers->size() ? (*answers)[k] : std::string();
          out += masked && p.hidden ? std::string(a.size(), '*') : a;
          ++k;
        }
        break;
    }
  }
  return out;
}

// Words end only at blank pieces. Blanks inside quotes, answers or context values never split one,
// so ?X? answered with "c d" stays a single word, and a"b"c gives abc.
std::vector<std::string> ArgumentWords(const std::vector<ArgPiece>& pieces, const std::vector<std::string>& answers) {
  std::vector<std::string> words;
  std::string word;
  bool started = false;  // a pair of quotes alone makes an empty word
  size_t k = 0;
  for (const ArgPiece& p : pieces) {
    switch (p.kind) {
      case ArgPiece::kBlank:
        // A run of blanks adds no empty words, because started is false after the first.
        if (started) words.push_back(word);
        word.clear();
        started = false;
        break;
      case ArgPiece::kQuote: started = true; break;
      case ArgPiece::kText:
      case ArgPiece::kContextValue:
        word += p.text;
        started = true;
        break;
      case ArgPiece::kPrompt:
        if (k < answers.size()) word += answers[k];
        ++k;
        // Set even for an empty answer, which therefore still takes its place as an empty word.
        started = true;
        break;
    }
  }
  // The last word has no blank after it to end it.
  if (started) words.push_back(word);
  return words;
}

}  // namespace clisc
