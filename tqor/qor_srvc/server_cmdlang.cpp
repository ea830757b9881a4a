// The command language: a scanner and a parser with error recovery to the next ";". Each
// command runs its action when its ";" is reached: the user, group and capability commands
// change the security store, the agent and session commands echo what was parsed.
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tqor/server_commands.h"

namespace {

enum class Tok { End, Keyword, Word, Number, String, Eq, Plus, Semi, Other };

enum Kw {
  kAbort, kAgent, kAgents, kAlter, kAs, kAuto, kBit, kCap, kCaps, kComm, kConnect, kCreate, kDelete, kDescribe,
  kDisconnect, kFrom, kGroup, kGroups, kIdle, kIn, kInit, kLogoff, kLogon, kManual, kNow, kPassword, kPgm,
  kPrivate, kPublic, kQor, kQors, kResume, kShow, kStart, kStop, kSuspend, kUser, kUsers, kNone
};

const char* const kKeywords[] = {"ABORT",    "AGENT",   "AGENTS",  "ALTER",  "AS",       "AUTO",   "BIT",
                                 "CAP",      "CAPS",    "COMM",    "CONNECT", "CREATE",  "DELETE", "DESCRIBE",
                                 "DISCONNECT", "FROM",  "GROUP",   "GROUPS", "IDLE",     "IN",     "INIT",
                                 "LOGOFF",   "LOGON",   "MANUAL",  "NOW",    "PASSWORD", "PGM",    "PRIVATE",
                                 "PUBLIC",   "QOR",     "QORS",    "RESUME", "SHOW",     "START",  "STOP",
                                 "SUSPEND",  "USER",    "USERS"};

// Shown in place of a password in echoes and option texts.
constexpr const char* kMask = "********";

constexpr size_t kWordMax = 63;
constexpr size_t kStringMax = 127;
constexpr size_t kNumberMax = 199;

struct Token {
  Tok kind = Tok::End;
  int kw = kNone;
  std::string text;
  long value = 0;
};

bool WordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.' || c == '/' ||
         c == '\\';
}

class Scanner {
 public:
  explicit Scanner(const std::string& text) : s_(text) {}
  const std::string& last() const { return last_; }

  Token Next() {
    Token t;
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r' ||
                                s_[pos_] == ','))
      ++pos_;
    const bool raw = raw_;
    raw_ = false;
    if (pos_ >= s_.size()) return t;
    const char c = s_[pos_];
    if (c == '"') {
      const size_t close = s_.find('"', pos_ + 1);
      if (close == std::string::npos) {
        t.kind = Tok::Other;
        t.text = "\"";
        ++pos_;
        return t;
      }
      t.kind = Tok::String;
      t.text = s_.substr(pos_, close + 1 - pos_);
      if (t.text.size() > kStringMax) t.text = t.text.substr(0, kStringMax - 1) + "\"";
      pos_ = close + 1;
      return t;
    }
    if (WordChar(c)) {
      size_t e = pos_;
      while (e < s_.size() && WordChar(s_[e])) ++e;
      std::string w = s_.substr(pos_, e - pos_);
      pos_ = e;
      bool digits = true;
      for (char ch : w) digits = digits && std::isdigit(static_cast<unsigned char>(ch)) != 0;
      if (digits) {
        if (w.size() > kNumberMax) w.resize(kNumberMax);
        t.kind = Tok::Number;
        t.text = w;
        errno = 0;
        const long long v = std::strtoll(w.c_str(), nullptr, 10);
        t.value = (errno == ERANGE || v > LONG_MAX) ? LONG_MAX : static_cast<long>(v);
        last_ = w;
        return t;
      }
      if (!raw) {
        for (int k = 0; k < kNone; ++k) {
          if (strcasecmp(w.c_str(), kKeywords[k]) == 0) {
            t.kind = Tok::Keyword;
            t.kw = k;
            t.text = w;
            last_ = w;
            return t;
          }
        }
      }
      if (w.size() > kWordMax) w.resize(kWordMax);
      t.kind = Tok::Word;
      t.text = w;
      return t;
    }
    ++pos_;
    t.text = std::string(1, c);
    if (c == '=' || c == '+') {
      t.kind = c == '=' ? Tok::Eq : Tok::Plus;
      raw_ = true;
      last_ = t.text;
    } else if (c == ';') {
      t.kind = Tok::Semi;
    } else {
      t.kind = Tok::Other;
    }
    return t;
  }

 private:
  const std::string& s_;
  size_t pos_ = 0;
  bool raw_ = false;
  std::string last_;
};

class Parser {
 public:
  Parser(TSEC_CONTEXT* sec, const std::string& text, TQOR_ANSWER* answer) : sec_(sec), sc_(text), a_(answer) {}

  int Run() {
    Advance();
    while (t_.kind != Tok::End) {
      opts_.clear();
      if (Command()) continue;
      TQOR_SyntaxError(a_, "syntax error", sc_.last());
      while (t_.kind != Tok::Semi && t_.kind != Tok::End) Advance();
      if (t_.kind == Tok::End) return 1;
      Advance();
    }
    return 0;
  }

 private:
  void Advance() { t_ = sc_.Next(); }
  bool IsKw(int k) const { return t_.kind == Tok::Keyword && t_.kw == k; }
  bool Kw(int k) {
    if (!IsKw(k)) return false;
    Advance();
    return true;
  }
  bool Take(Tok k, std::string* text = nullptr, long* value = nullptr) {
    if (t_.kind != k) return false;
    if (text != nullptr) *text = t_.text;
    if (value != nullptr) *value = t_.value;
    Advance();
    return true;
  }
  bool Word(std::string* w) { return Take(Tok::Word, w); }
  bool End() { return Take(Tok::Semi); }
  bool WordOrString(std::string* w) { return Take(Tok::Word, w) || Take(Tok::String, w); }
  void Append(const std::string& text) {
    opts_ += text;
    if (opts_.size() > TQOR_ANSWER_MAX) opts_.resize(TQOR_ANSWER_MAX);
  }
  void Echo(const std::string& text) { a_->Set(text, false); }

  // LOGON = <word> + <word> (the keyword already taken).
  bool LogonValue(std::string* id) {
    std::string pw;
    return Take(Tok::Eq) && Word(id) && Take(Tok::Plus) && Word(&pw);
  }

  // One option of a list, or false when the token starts none (error only when broken).
  enum class Opt { None, Ok, Bad };
  Opt StartOption() {
    std::string v;
    if (Kw(kPrivate)) return Append(" -private"), Opt::Ok;
    if (Kw(kPublic)) return Append(" -public"), Opt::Ok;
    if (Kw(kFrom)) return Word(&v) ? (Append(" -from " + v), Opt::Ok) : Opt::Bad;
    if (Kw(kPgm)) return (Take(Tok::Eq) && Word(&v)) ? (Append(" -pgm " + v), Opt::Ok) : Opt::Bad;
    if (Kw(kLogon)) return LogonValue(&v) ? (Append(" -logon " + v + " " + kMask), Opt::Ok) : Opt::Bad;
    if (Kw(kComm)) return (Take(Tok::Eq) && Take(Tok::String, &v)) ? (Append(" -comm " + v), Opt::Ok) : Opt::Bad;
    return Opt::None;
  }
  bool StartMode(std::string* text) {
    if (Kw(kInit)) return *text = " -init ", true;
    if (Kw(kAuto)) return *text = " -auto ", true;
    if (Kw(kManual)) return *text = " -manual ", true;
    return false;
  }
  Opt AlterOption() {
    std::string v;
    if (Kw(kPgm)) return (Take(Tok::Eq) && Word(&v)) ? (Append(" -pgm " + v), Opt::Ok) : Opt::Bad;
    if (Kw(kLogon)) return LogonValue(&v) ? (Append(" -logon " + v + " " + kMask), Opt::Ok) : Opt::Bad;
    if (Kw(kComm)) return (Take(Tok::Eq) && Take(Tok::String, &v)) ? (Append(" -comm " + v), Opt::Ok) : Opt::Bad;
    if (StartMode(&v)) return Append(v), Opt::Ok;
    return Opt::None;
  }
  Opt UserOption(bool withPassword) {
    std::string v;
    if (withPassword && Kw(kPassword))
      return (Take(Tok::Eq) && Word(&v)) ? (Append(" -password " + v), Opt::Ok) : Opt::Bad;
    if (Kw(kGroup)) return (Take(Tok::Eq) && Word(&v)) ? (Append(" -group " + v), Opt::Ok) : Opt::Bad;
    if (Kw(kCap)) return (Take(Tok::Eq) && Take(Tok::String, &v)) ? (Append(" -cap " + v), Opt::Ok) : Opt::Bad;
    return Opt::None;
  }
  // A list of options: false on a broken option or fewer than `min`.
  template <class F>
  bool Options(F option, int min) {
    int n = 0;
    for (;;) {
      const Opt o = option();
      if (o == Opt::Bad) return false;
      if (o == Opt::None) break;
      ++n;
    }
    return n >= min;
  }
  // The stop and suspend options: exactly one, replacing the option text.
  bool WhenOption(bool withAbort) {
    std::string unit;
    long n = 0;
    if (withAbort && Kw(kAbort)) return opts_ = " -abort ", true;
    if (Kw(kNow)) return opts_ = " -now ", true;
    if (Kw(kIdle)) return opts_ = " -idle ", true;
    if (Kw(kIn)) {
      if (!Take(Tok::Number, nullptr, &n) || !Word(&unit)) return false;
      opts_ = " -in " + std::to_string(n) + " " + unit;
      return true;
    }
    return false;
  }
  bool CapBit(long* bit) { return Kw(kBit) && Take(Tok::Eq) && Take(Tok::Number, nullptr, bit); }

  bool Command() {
    std::string w, x, y;
    long n = 0;
    if (Kw(kLogon)) {
      if (!(Word(&w) && Take(Tok::Plus) && Word(&x) && End())) return false;
      return Echo("TQOR_Logon: <" + w + ">, <" + kMask + ">\n"), true;
    }
    if (Kw(kLogoff)) return End() && (Echo("TQOR_Logoff\n"), true);
    if (Kw(kConnect)) {
      if (Kw(kAgent)) return Word(&w) && End() && (Echo("TQOR_ConnectAgent: <" + w + ">\n"), true);
      if (!Kw(kQor) || !Word(&w)) return false;
      if (End()) return Echo("TQOR_ConnectQor: <" + w + ">\n"), true;
      if (!(Kw(kAs) && Word(&x) && Take(Tok::Plus) && Word(&y) && End())) return false;
      return Echo("TQOR_ConnectQorAs: <" + w + ">, <" + x + ">, <" + kMask + ">\n"), true;
    }
    if (Kw(kDisconnect)) return Word(&w) && End() && (Echo("TQOR_Disconnect: <" + w + ">\n"), true);
    if (Kw(kShow)) {
      if (Kw(kQors)) return End() && (Echo("TQOR_ShowQors\n"), true);
      if (Kw(kAgents)) return End() && (Echo("TQOR_ShowAgents\n"), true);
      if (Kw(kAgent)) return Word(&w) && End() && (Echo("TQOR_ShowAgent: <" + w + ">\n"), true);
      return false;
    }
    if (Kw(kStart)) {
      if (!(Kw(kAgent) && Word(&w) && Options([this] { return StartOption(); }, 0) && End())) return false;
      return Echo("TQOR_StartAgent: <" + w + ">, <" + opts_ + ">\n"), true;
    }
    if (Kw(kStop)) {
      if (!(Kw(kAgent) && Word(&w) && WhenOption(true) && End())) return false;
      return Echo("TQOR_StopAgent: <" + w + ">, <" + opts_ + ">\n"), true;
    }
    if (Kw(kSuspend)) {
      if (!(Kw(kAgent) && Word(&w) && WhenOption(false) && End())) return false;
      return Echo("TQOR_SuspendAgent: <" + w + ">, <" + opts_ + ">\n"), true;
    }
    if (Kw(kResume)) return Kw(kAgent) && Word(&w) && End() && (Echo("TQOR_ResumeAgent: <" + w + ">\n"), true);
    if (Kw(kCreate)) return Create();
    if (Kw(kAlter)) return Alter();
    if (Kw(kDelete)) {
      if (Kw(kAgent)) return Word(&w) && End() && (Echo("TQOR_DeleteAgent: <" + w + ">\n"), true);
      if (Kw(kUser)) return Word(&w) && End() && (TQOR_DeleteUser(sec_, w.c_str(), a_), true);
      if (Kw(kGroup)) return WordOrString(&w) && End() && (TQOR_DeleteGroup(sec_, w.c_str(), a_), true);
      if (Kw(kCap)) return Word(&w) && End() && (TQOR_DeleteCap(sec_, w.c_str(), a_), true);
      return false;
    }
    if (Kw(kDescribe)) {
      if (Kw(kAgent)) return Word(&w) && End() && (Echo("TQOR_DescribeAgent: <" + w + ">\n"), true);
      if (Kw(kUser)) return Word(&w) && End() && (TQOR_DescribeUser(sec_, w.c_str(), a_), true);
      if (Kw(kGroup)) return WordOrString(&w) && End() && (TQOR_DescribeGroup(sec_, w.c_str(), a_), true);
      if (Kw(kCap)) {
        if (IsKw(kBit)) return CapBit(&n) && End() && (TQOR_DescribeCapBit(sec_, n, a_), true);
        return Word(&w) && End() && (TQOR_DescribeCap(sec_, w.c_str(), a_), true);
      }
      if (Kw(kUsers)) return End() && (TQOR_ListUsers(sec_, a_), true);
      if (Kw(kGroups)) return End() && (TQOR_ListGroups(sec_, a_), true);
      if (Kw(kCaps)) return End() && (TQOR_ListCaps(sec_, a_), true);
      return false;
    }
    return false;
  }

  bool Create() {
    std::string w, pgm, id, pw, mode, comm;
    long n = 0;
    if (Kw(kAgent)) {
      if (!(Word(&w) && Kw(kPgm) && Take(Tok::Eq) && Word(&pgm) && Kw(kLogon) && Take(Tok::Eq) && Word(&id) &&
            Take(Tok::Plus) && Word(&pw) && StartMode(&mode) && Kw(kComm) && Take(Tok::Eq) &&
            Take(Tok::String, &comm) && End()))
        return false;
      const std::string pad = "\n                  <";
      Echo("TQOR_CreateAgent: <" + w + ">, <" + pgm + ">" + pad + id + ">, <" + kMask + ">" + pad + mode + ">, <" +
           comm + ">\n");
      return true;
    }
    if (Kw(kUser)) {
      if (!(Word(&w) && Kw(kPassword) && Take(Tok::Eq) && Word(&pw) &&
            Options([this] { return UserOption(false); }, 0) && End()))
        return false;
      TQOR_CreateUser(sec_, w.c_str(), pw.c_str(), opts_.c_str(), a_);
      return true;
    }
    if (Kw(kGroup)) {
      if (!WordOrString(&w)) return false;
      std::string caps;
      if (Kw(kCap) && !(Take(Tok::Eq) && Take(Tok::String, &caps))) return false;
      if (!End()) return false;
      TQOR_CreateGroup(sec_, w.c_str(), caps.c_str(), a_);
      return true;
    }
    if (Kw(kCap)) {
      if (!(Word(&w) && CapBit(&n) && End())) return false;
      TQOR_CreateCap(sec_, w.c_str(), n, a_);
      return true;
    }
    return false;
  }

  bool Alter() {
    std::string w, caps;
    long n = 0;
    if (Kw(kAgent)) {
      if (!(Word(&w) && Options([this] { return AlterOption(); }, 0) && End())) return false;
      Echo("TQOR_AlterAgent: <" + w + ">, <" + (opts_.empty() ? std::string("(null)") : opts_) + ">\n");
      return true;
    }
    if (Kw(kUser)) {
      if (!(Word(&w) && Options([this] { return UserOption(true); }, 1) && End())) return false;
      TQOR_AlterUser(sec_, w.c_str(), opts_.c_str(), a_);
      return true;
    }
    if (Kw(kGroup)) {
      if (!(WordOrString(&w) && Kw(kCap) && Take(Tok::Eq) && Take(Tok::String, &caps) && End())) return false;
      TQOR_AlterGroup(sec_, w.c_str(), caps.c_str(), a_);
      return true;
    }
    if (Kw(kCap)) {
      if (!(Word(&w) && CapBit(&n) && End())) return false;
      TQOR_AlterCap(sec_, w.c_str(), n, a_);
      return true;
    }
    return false;
  }

  TSEC_CONTEXT* sec_;
  Scanner sc_;
  TQOR_ANSWER* a_;
  Token t_;
  std::string opts_;
};

}  // namespace

void TQOR_SyntaxError(TQOR_ANSWER* answer, const char* message, const std::string& last) {
  if (answer == nullptr) return;
  answer->Set(std::string(message != nullptr ? message : "") + " (See commands documentation) : last = <" + last +
                  ">\n",
              true);
}

int TQOR_ParseCommandText(TSEC_CONTEXT* sec, const char* command, TQOR_ANSWER* answer) {
  if (answer == nullptr) return -1;
  *answer = TQOR_ANSWER{};
  if (command == nullptr || *command == '\0') return -1;
  std::string text(command);
  // The text and its added ";" must fit the working buffer; a longer text is refused whole.
  if (text.size() > TQOR_COMMAND_MAX) {
    TQOR_SyntaxError(answer, "command text too long", "");
    return 1;
  }
  if (text.find(';') == std::string::npos) text += ";";
  Parser p(sec, text, answer);
  return p.Run();
}

int TQOR_ParseCommand(TSEC_CONTEXT* sec, const char* command, char** answer) {
  TQOR_ANSWER a;
  const int r = TQOR_ParseCommandText(sec, command, &a);
  if (answer != nullptr) {
    *answer = static_cast<char*>(std::malloc(a.text.size() + 1));
    if (*answer != nullptr) std::memcpy(*answer, a.text.c_str(), a.text.size() + 1);
  }
  return r;
}
