// The command language: a scanner and a parser with error recovery to the next ";". The
// parse makes a plan: one step per recognised command (what it needs of its caller and the
// action it runs) or per syntax error. The capability check reads that plan, and only the
// plan is run, so nothing runs that the check did not see: the user, group and capability
// commands change the security store, the agent and session commands echo what was parsed.
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "qorfiles/command_language.h"
#include "tsl/status.h"

namespace {

enum class Tok { End, Keyword, Word, Number, String, Eq, Plus, Semi, Other };

// The values index kKeywords, so both lists must keep the same order and length. kNone comes last
// and serves both as the number of keywords and as the mark of no keyword.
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

// kw matters for Keyword tokens and value for Number tokens; otherwise they stay kNone and 0. A
// default Token is the end of the text.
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

// Cuts the text into tokens on demand. It holds only a reference, so the string must outlive the
// scanner.
class Scanner {
 public:
  explicit Scanner(const std::string& text) : s_(text) {}
  const std::string& last() const { return last_; }

  Token Next() {
    Token t;
    // Commas count as blanks, so options may be separated by them or not.
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r' ||
                                s_[pos_] == ','))
      ++pos_;
    // The flag lasts for one token: after = or + a word is taken as a value, not a keyword, so PGM
    // = user gives the Word user.
    const bool raw = raw_;
    raw_ = false;
    if (pos_ >= s_.size()) return t;
    const char c = s_[pos_];
    if (c == '"') {
      const size_t close = s_.find('"', pos_ + 1);
      // An unclosed quote becomes a one-character Other token, which no command accepts, and
      // scanning resumes right after it.
      if (close == std::string::npos) {
        t.kind = Tok::Other;
        t.text = "\"";
        ++pos_;
        return t;
      }
      t.kind = Tok::String;
      // The quotes stay in the text. There is no escape, so the next quote ends the string.
      t.text = s_.substr(pos_, close + 1 - pos_);
      // An over-long string keeps its first 126 characters and gets a new closing quote, 127 in
      // all; the scan still goes on after the real one.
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
      // All-digit runs are numbers even after = or +. A sign makes a Word, as in -5, so a Number
      // is never negative.
      if (digits) {
        if (w.size() > kNumberMax) w.resize(kNumberMax);
        t.kind = Tok::Number;
        t.text = w;
        errno = 0;
        const long long v = std::strtoll(w.c_str(), nullptr, 10);
        // Values past LONG_MAX are pinned there: twenty nines set ERANGE and give LONG_MAX. errno
        // is cleared first since strtoll leaves it alone on success.
        t.value = (errno == ERANGE || v > LONG_MAX) ? LONG_MAX : static_cast<long>(v);
        // Keywords, numbers, = and + become the last token named in syntax errors; words and
        // strings do not.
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

// One step of a plan: a recognised command with its action, or a syntax error.
struct Step {
  TQOR_STATEMENT statement;
  std::function<void(TSEC_CONTEXT*, TQOR_ANSWER*)> run;
};

// Recursive descent with one token of lookahead in t_. Matching a token consumes it and nothing is
// put back, so once a keyword is taken the rest of that branch must match or the command fails.
// The closing ; is taken last, just before the step is added, so a failed command still has its
// own ; ahead and recovery stops there.
class Parser {
 public:
  explicit Parser(const std::string& text) : sc_(text) {}

  // The steps of the whole text in the order they run; 0 parsed to the end, 1 gave up.
  int Run(std::vector<Step>* plan) {
    plan_ = plan;
    Advance();
    while (t_.kind != Tok::End) {
      opts_.clear();
      passwordOpts_ = otherOpts_ = 0;
      if (Command()) continue;
      // Recorded before the skip, because skipping moves the scanner's last token on. A lone ;
      // lands here too and yields an error step of its own. For FOO BAR; SHOW AGENTS; the plan is
      // one error step and one SHOW AGENTS step, and the result is 0.
      SyntaxStep("syntax error");
      while (t_.kind != Tok::Semi && t_.kind != Tok::End) Advance();
      // No ; is left to restart from; the steps planned so far stay in the plan.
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
  // On a mismatch nothing is consumed and the outputs stay untouched, so calls can be tried one
  // after another with ||.
  bool Take(Tok k, std::string* text = nullptr, long* value = nullptr) {
    if (t_.kind != k) return false;
    if (text != nullptr) *text = t_.text;
    if (value != nullptr) *value = t_.value;
    Advance();
    return true;
  }
  // A name spelled like a keyword is no Word unless it follows = or +, so DELETE USER public is a
  // syntax error.
  bool Word(std::string* w) { return Take(Tok::Word, w); }
  bool End() { return Take(Tok::Semi); }
  // A quoted name keeps its quotes in *w and in what is passed on.
  bool WordOrString(std::string* w) { return Take(Tok::Word, w) || Take(Tok::String, w); }
  void Append(const std::string& text) {
    opts_ += text;
    if (opts_.size() > TQOR_ANSWER_MAX) opts_.resize(TQOR_ANSWER_MAX);
  }

  // A recognised command: what it needs and its action, run later in plan order.
  bool Emit(TQOR_NEED need, const char* command, const std::string& subject,
            std::function<void(TSEC_CONTEXT*, TQOR_ANSWER*)> run) {
    Step step;
    step.statement.need = need;
    step.statement.command = command;
    step.statement.subject = subject;
    step.statement.runs = true;
    step.run = std::move(run);
    plan_->push_back(std::move(step));
    // Always true, so it can end an && chain. By then the ; is taken, and a false here would make
    // recovery swallow the command after it.
    return true;
  }
  bool Echo(TQOR_NEED need, const char* command, const std::string& subject, const std::string& text) {
    // The closure copies the text, as the plan outlives the parser. Set replaces the answer, so in
    // a text of several echo commands the last one is seen.
    return Emit(need, command, subject, [text](TSEC_CONTEXT*, TQOR_ANSWER* a) { a->Set(text, false); });
  }
  void SyntaxStep(const char* message) {
    Step step;
    step.statement.command = message;
    step.statement.runs = false;
    const std::string last = sc_.last();
    const std::string text = message;
    step.run = [text, last](TSEC_CONTEXT*, TQOR_ANSWER* a) { TQOR_SyntaxError(a, text.c_str(), last); };
    plan_->push_back(std::move(step));
  }

  // LOGON = <word> + <word> (the keyword already taken).
  bool LogonValue(std::string* id) {
    // The password must be there but is dropped here; only the id reaches the echo, which shows
    // kMask beside it.
    std::string pw;
    return Take(Tok::Eq) && Word(id) && Take(Tok::Plus) && Word(&pw);
  }

  // One option of a list, or false when the token starts none (error only when broken).
  enum class Opt { None, Ok, Bad };
  // None leaves the token for the caller to try; Bad means the keyword was taken and its value did
  // not follow. PGM = p1, FROM h2 builds " -pgm p1 -from h2".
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
    if (withPassword && Kw(kPassword)) {
      ++passwordOpts_;
      // Unlike a LOGON password, this one goes into the option text unmasked, because that text is
      // what TQOR_AlterUser is given.
      return (Take(Tok::Eq) && Word(&v)) ? (Append(" -password " + v), Opt::Ok) : Opt::Bad;
    }
    // Counted up front and taken back when no option matches. A broken option leaves the count
    // raised, but the command fails then and Run clears both counts before the next one.
    ++otherOpts_;
    if (Kw(kGroup)) return (Take(Tok::Eq) && Word(&v)) ? (Append(" -group " + v), Opt::Ok) : Opt::Bad;
    if (Kw(kCap)) return (Take(Tok::Eq) && Take(Tok::String, &v)) ? (Append(" -cap " + v), Opt::Ok) : Opt::Bad;
    --otherOpts_;
    return Opt::None;
  }
  // A list of options: false on a broken option or fewer than `min`.
  template <class F>
  bool Options(F option, int min) {
    // Ends at the first token that starts no option, which the caller's End must then accept. Each
    // option takes at least one token, so the loop cannot stall.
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

  static constexpr TQOR_NEED kAdmin = TQOR_NEED::Admin;
  static constexpr TQOR_NEED kUserCap = TQOR_NEED::User;

  // A branch matches a whole command and adds exactly one step, or returns false with none added.
  // The && chains stop at the first mismatch, so nothing is planned before the closing ; has been
  // taken.
  bool Command() {
    std::string w, x, y;
    long n = 0;
    if (Kw(kLogon)) {
      if (!(Word(&w) && Take(Tok::Plus) && Word(&x) && End())) return false;
      return Echo(kAdmin, "LOGON", w, "TQOR_Logon: <" + w + ">, <" + kMask + ">\n");
    }
    if (Kw(kLogoff)) return End() && Echo(kAdmin, "LOGOFF", "", "TQOR_Logoff\n");
    if (Kw(kConnect)) {
      if (Kw(kAgent)) return Word(&w) && End() && Echo(kAdmin, "CONNECT AGENT", w, "TQOR_ConnectAgent: <" + w + ">\n");
      if (!Kw(kQor) || !Word(&w)) return false;
      if (End()) return Echo(kAdmin, "CONNECT QOR", w, "TQOR_ConnectQor: <" + w + ">\n");
      if (!(Kw(kAs) && Word(&x) && Take(Tok::Plus) && Word(&y) && End())) return false;
      return Echo(kAdmin, "CONNECT QOR", w, "TQOR_ConnectQorAs: <" + w + ">, <" + x + ">, <" + kMask + ">\n");
    }
    if (Kw(kDisconnect)) return Word(&w) && End() && Echo(kAdmin, "DISCONNECT", w, "TQOR_Disconnect: <" + w + ">\n");
    if (Kw(kShow)) {
      if (Kw(kQors)) return End() && Echo(kAdmin, "SHOW QORS", "", "TQOR_ShowQors\n");
      if (Kw(kAgents)) return End() && Echo(kAdmin, "SHOW AGENTS", "", "TQOR_ShowAgents\n");
      if (Kw(kAgent)) return Word(&w) && End() && Echo(kAdmin, "SHOW AGENT", w, "TQOR_ShowAgent: <" + w + ">\n");
      return false;
    }
    if (Kw(kStart)) {
      if (!(Kw(kAgent) && Word(&w) && Options([this] { return StartOption(); }, 0) && End())) return false;
      return Echo(kAdmin, "START AGENT", w, "TQOR_StartAgent: <" + w + ">, <" + opts_ + ">\n");
    }
    if (Kw(kStop)) {
      if (!(Kw(kAgent) && Word(&w) && WhenOption(true) && End())) return false;
      return Echo(kAdmin, "STOP AGENT", w, "TQOR_StopAgent: <" + w + ">, <" + opts_ + ">\n");
    }
    if (Kw(kSuspend)) {
      if (!(Kw(kAgent) && Word(&w) && WhenOption(false) && End())) return false;
      return Echo(kAdmin, "SUSPEND AGENT", w, "TQOR_SuspendAgent: <" + w + ">, <" + opts_ + ">\n");
    }
    if (Kw(kResume))
      return Kw(kAgent) && Word(&w) && End() && Echo(kAdmin, "RESUME AGENT", w, "TQOR_ResumeAgent: <" + w + ">\n");
    if (Kw(kCreate)) return Create();
    if (Kw(kAlter)) return Alter();
    if (Kw(kDelete)) {
      if (Kw(kAgent)) return Word(&w) && End() && Echo(kAdmin, "DELETE AGENT", w, "TQOR_DeleteAgent: <" + w + ">\n");
      if (Kw(kUser))
        return Word(&w) && End() &&
               Emit(kAdmin, "DELETE USER", w, [w](TSEC_CONTEXT* sec, TQOR_ANSWER* a) { TQOR_DeleteUser(sec, w.c_str(), a); });
      if (Kw(kGroup))
        return WordOrString(&w) && End() &&
               Emit(kAdmin, "DELETE GROUP", w, [w](TSEC_CONTEXT* sec, TQOR_ANSWER* a) { TQOR_DeleteGroup(sec, w.c_str(), a); });
      if (Kw(kCap))
        return Word(&w) && End() &&
               Emit(kAdmin, "DELETE CAP", w, [w](TSEC_CONTEXT* sec, TQOR_ANSWER* a) { TQOR_DeleteCap(sec, w.c_str(), a); });
      return false;
    }
    if (Kw(kDescribe)) {
      if (Kw(kAgent))
        return Word(&w) && End() && Echo(kUserCap, "DESCRIBE AGENT", w, "TQOR_DescribeAgent: <" + w + ">\n");
      if (Kw(kUser))
        return Word(&w) && End() &&
               Emit(kUserCap, "DESCRIBE USER", w,
                    [w](TSEC_CONTEXT* sec, TQOR_ANSWER* a) { TQOR_DescribeUser(sec, w.c_str(), a); });
      if (Kw(kGroup))
        return WordOrString(&w) && End() &&
               Emit(kUserCap, "DESCRIBE GROUP", w,
                    [w](TSEC_CONTEXT* sec, TQOR_ANSWER* a) { TQOR_DescribeGroup(sec, w.c_str(), a); });
      if (Kw(kCap)) {
        // Peeks without taking BIT, since CapBit takes it. DESCRIBE CAP BIT = 3 asks by number,
        // with "3" as the subject; DESCRIBE CAP c1 asks by name.
        if (IsKw(kBit))
          return CapBit(&n) && End() &&
                 Emit(kUserCap, "DESCRIBE CAP BIT", std::to_string(n),
                      [n](TSEC_CONTEXT* sec, TQOR_ANSWER* a) { TQOR_DescribeCapBit(sec, n, a); });
        return Word(&w) && End() &&
               Emit(kUserCap, "DESCRIBE CAP", w, [w](TSEC_CONTEXT* sec, TQOR_ANSWER* a) { TQOR_DescribeCap(sec, w.c_str(), a); });
      }
      if (Kw(kUsers))
        return End() && Emit(kUserCap, "DESCRIBE USERS", "", [](TSEC_CONTEXT* sec, TQOR_ANSWER* a) { TQOR_ListUsers(sec, a); });
      if (Kw(kGroups))
        return End() && Emit(kUserCap, "DESCRIBE GROUPS", "", [](TSEC_CONTEXT* sec, TQOR_ANSWER* a) { TQOR_ListGroups(sec, a); });
      if (Kw(kCaps))
        return End() && Emit(kUserCap, "DESCRIBE CAPS", "", [](TSEC_CONTEXT* sec, TQOR_ANSWER* a) { TQOR_ListCaps(sec, a); });
      return false;
    }
    return false;
  }

  bool Create() {
    std::string w, pgm, id, pw, mode, comm;
    long n = 0;
    if (Kw(kAgent)) {
      // Every clause is required, in this order, unlike the free option list of START AGENT:
      // CREATE AGENT a1 PGM = p1 LOGON = u1 + s1 AUTO COMM = "x".
      if (!(Word(&w) && Kw(kPgm) && Take(Tok::Eq) && Word(&pgm) && Kw(kLogon) && Take(Tok::Eq) && Word(&id) &&
            Take(Tok::Plus) && Word(&pw) && StartMode(&mode) && Kw(kComm) && Take(Tok::Eq) &&
            Take(Tok::String, &comm) && End()))
        return false;
      const std::string pad = "\n                  <";
      return Echo(kAdmin, "CREATE AGENT", w,
                  "TQOR_CreateAgent: <" + w + ">, <" + pgm + ">" + pad + id + ">, <" + kMask + ">" + pad + mode +
                      ">, <" + comm + ">\n");
    }
    if (Kw(kUser)) {
      if (!(Word(&w) && Kw(kPassword) && Take(Tok::Eq) && Word(&pw) &&
            Options([this] { return UserOption(false); }, 0) && End()))
        return false;
      // opts_ is cleared for the next command and the parser is gone when the step runs, so the
      // closure needs its own copy.
      const std::string opts = opts_;
      return Emit(kAdmin, "CREATE USER", w, [w, pw, opts](TSEC_CONTEXT* sec, TQOR_ANSWER* a) {
        TQOR_CreateUser(sec, w.c_str(), pw.c_str(), opts.c_str(), a);
      });
    }
    if (Kw(kGroup)) {
      if (!WordOrString(&w)) return false;
      std::string caps;
      if (Kw(kCap) && !(Take(Tok::Eq) && Take(Tok::String, &caps))) return false;
      if (!End()) return false;
      return Emit(kAdmin, "CREATE GROUP", w,
                  [w, caps](TSEC_CONTEXT* sec, TQOR_ANSWER* a) { TQOR_CreateGroup(sec, w.c_str(), caps.c_str(), a); });
    }
    if (Kw(kCap)) {
      if (!(Word(&w) && CapBit(&n) && End())) return false;
      return Emit(kAdmin, "CREATE CAP", w, [w, n](TSEC_CONTEXT* sec, TQOR_ANSWER* a) { TQOR_CreateCap(sec, w.c_str(), n, a); });
    }
    return false;
  }

  bool Alter() {
    std::string w, caps;
    long n = 0;
    if (Kw(kAgent)) {
      if (!(Word(&w) && Options([this] { return AlterOption(); }, 0) && End())) return false;
      return Echo(kAdmin, "ALTER AGENT", w,
                  "TQOR_AlterAgent: <" + w + ">, <" + (opts_.empty() ? std::string("(null)") : opts_) + ">\n");
    }
    // ALTER USER bob PASSWORD = x counts one password and no other option, so it needs
    // OwnPassword; with GROUP = g added, or PASSWORD given twice, it needs Admin. A command
    // without options fails.
    if (Kw(kUser)) {
      if (!(Word(&w) && Options([this] { return UserOption(true); }, 1) && End())) return false;
      // A new password alone, once, is what a user may give himself; anything more is the
      // administrator's.
      const TQOR_NEED need = passwordOpts_ == 1 && otherOpts_ == 0 ? TQOR_NEED::OwnPassword : kAdmin;
      const std::string opts = opts_;
      return Emit(need, "ALTER USER", w,
                  [w, opts](TSEC_CONTEXT* sec, TQOR_ANSWER* a) { TQOR_AlterUser(sec, w.c_str(), opts.c_str(), a); });
    }
    if (Kw(kGroup)) {
      if (!(WordOrString(&w) && Kw(kCap) && Take(Tok::Eq) && Take(Tok::String, &caps) && End())) return false;
      return Emit(kAdmin, "ALTER GROUP", w,
                  [w, caps](TSEC_CONTEXT* sec, TQOR_ANSWER* a) { TQOR_AlterGroup(sec, w.c_str(), caps.c_str(), a); });
    }
    if (Kw(kCap)) {
      if (!(Word(&w) && CapBit(&n) && End())) return false;
      return Emit(kAdmin, "ALTER CAP", w, [w, n](TSEC_CONTEXT* sec, TQOR_ANSWER* a) { TQOR_AlterCap(sec, w.c_str(), n, a); });
    }
    return false;
  }

  Scanner sc_;
  Token t_;
  std::string opts_;
  int passwordOpts_ = 0;
  int otherOpts_ = 0;
  std::vector<Step>* plan_ = nullptr;
};

// The plan of a command text: -1 empty, 1 too long (the step answers so) or the parse gave
// up, 0 parsed to its end.
int MakePlan(const char* command, std::vector<Step>* plan) {
  plan->clear();
  if (command == nullptr || *command == '\0') return -1;
  std::string text(command);
  // The text and its added ";" must fit the working buffer; a longer text is refused whole.
  if (text.size() > TQOR_COMMAND_MAX) {
    Step step;
    step.statement.command = "command text too long";
    step.run = [](TSEC_CONTEXT*, TQOR_ANSWER* a) { TQOR_SyntaxError(a, "command text too long", ""); };
    plan->push_back(std::move(step));
    // The same result as a parse that gave up. The plan still has a step, so running it puts the
    // error in the answer.
    return 1;
  }
  // Added only when the text has no ; at all, so a single command may leave it out, but SHOW QORS;
  // SHOW AGENTS ends in a syntax error.
  if (text.find(';') == std::string::npos) text += ";";
  Parser p(text);
  return p.Run(plan);
}

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

// Replaces text and flag together, so what an earlier step left is lost, and cuts the text at
// TQOR_ANSWER_MAX.
void TQOR_ANSWER::Set(const std::string& t, bool isFailure) {
  text = t.size() > TQOR_ANSWER_MAX ? t.substr(0, TQOR_ANSWER_MAX) : t;
  failed = isFailure;
}

// With the message "syntax error" and = as the last token, the text reads: syntax error (See
// commands documentation) : last = <=>. A null message counts as empty.
void TQOR_SyntaxError(TQOR_ANSWER* answer, const char* message, const std::string& last) {
  if (answer == nullptr) return;
  answer->Set(std::string(message != nullptr ? message : "") + " (See commands documentation) : last = <" + last +
                  ">\n",
              true);
}

int TQOR_PlanCommandText(const char* command, std::vector<TQOR_STATEMENT>* statements) {
  std::vector<Step> plan;
  const int rc = MakePlan(command, &plan);
  if (statements != nullptr) {
    statements->clear();
    for (const Step& s : plan) statements->push_back(s.statement);
  }
  return rc;
}

// All or nothing: returns 0 when the caller may send every step, else -1 at the first one he may
// not, with a status pushed. For a caller with the user bit but not the admin bit, DESCRIBE USERS;
// DELETE USER bob is refused as a whole, because DELETE USER needs Admin. An empty list passes.
int TQOR_CheckStatements(const std::vector<TQOR_STATEMENT>& statements, const TQOR_CALLER& caller) {
  // The mask of the user's own record decides; the group's is not added.
  if ((caller.mask & (1u << TSEC_CAP_ADMIN)) != 0) return 0;
  const bool userBit = (caller.mask & (1u << TSEC_CAP_USER)) != 0;
  for (const TQOR_STATEMENT& st : statements) {
    // A step that is no whole command (a syntax error) is no command a user may send.
    if (st.runs && st.need == TQOR_NEED::User) {
      if (userBit) continue;
      TSL_PushStatus(15300020, -1, 0, "Capability lacking for user %s to use command", caller.user);
      return -1;
    }
    // Changing one's own password still takes the user bit; names compare without regard to case.
    if (st.runs && st.need == TQOR_NEED::OwnPassword && userBit && SameName(st.subject, caller.user)) continue;
    TSL_PushStatus(15300030, -1, 0, "Capability lacking for user %s to use command", caller.user);
    return -1;
  }
  return 0;
}

// Returns -1 for a null answer or an empty command, TQOR_PARSE_REFUSED when the check fails, else
// 0 or 1 from the parse. A null caller skips the check, which is how TQOR_ParseCommandText calls
// it.
int TQOR_ParseCommandAs(TSEC_CONTEXT* sec, const char* command, const TQOR_CALLER* caller, TQOR_ANSWER* answer) {
  if (answer == nullptr) return -1;
  *answer = TQOR_ANSWER{};
  std::vector<Step> plan;
  const int rc = MakePlan(command, &plan);
  if (rc < 0) return rc;
  if (caller != nullptr) {
    std::vector<TQOR_STATEMENT> statements;
    for (const Step& s : plan) statements.push_back(s.statement);
    if (TQOR_CheckStatements(statements, *caller) != 0) {
      answer->Set("Insufficient user capability for this command", true);
      return TQOR_PARSE_REFUSED;
    }
  }
  // Reached with rc 1 as well, so commands before a syntax error take effect. A step that reports
  // failure does not stop the later ones, and they all share one answer.
  for (const Step& s : plan) s.run(sec, answer);
  return rc;
}

int TQOR_ParseCommandText(TSEC_CONTEXT* sec, const char* command, TQOR_ANSWER* answer) {
  return TQOR_ParseCommandAs(sec, command, nullptr, answer);
}

// The copy in *answer comes from malloc, so the caller releases it with free; it is null when
// memory ran out. It is made even when the command was empty.
int TQOR_ParseCommand(TSEC_CONTEXT* sec, const char* command, char** answer) {
  TQOR_ANSWER a;
  const int r = TQOR_ParseCommandText(sec, command, &a);
  if (answer != nullptr) {
    *answer = static_cast<char*>(std::malloc(a.text.size() + 1));
    if (*answer != nullptr) std::memcpy(*answer, a.text.c_str(), a.text.size() + 1);
  }
  return r;
}
