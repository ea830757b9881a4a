// tmail: sends mail through the mail layer. Recipients, subject and login come from the
// command line, the body (and headers that override them) from standard input: one message
// per run, or in server mode one per block of lines ended by a line ".". Every outcome is one
// line on standard output; the exit code is 0 on success and 1 on any failure.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tmail/input.h"
#include "tsl/locks.h"
#include "tsl/scrambler.h"
#include "tsl/status.h"
#include "tsl/strings.h"
#include "vzk/mapi/mapi.h"

// TakeScrambledPassword goes through these strings itself, because it has to overwrite their text
// in place and getenv would show it just one entry of a name.
extern char** environ;

namespace {

constexpr const char* kVersion = "2.00.08";
constexpr const char* kVersionLong = "02.00.08";
constexpr const char* kBuild = ":18";
constexpr const char* kPasswordVariable = "VZK_TMAIL_P1";
constexpr size_t kMaxPassword = 255;
constexpr long kSpoolerPollMs = 5000;
constexpr long kSpoolerWaitMs = 60000;

// Every failure inside the program: one text, caught at its level.
class TarnException {
 public:
  explicit TarnException(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The codes of the layer are negative as int32_t. The cast to unsigned gives the usual eight
// digits, for example 0x8004C00D.
std::string Hex(int32_t code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(code));
  return buf;
}

// Output: one line at a time, with the action's number in front when there is one.
bool gPrefixSet = false;
// Set from -id by ReadOptions and later by each message that has an X-ActionID header. It stays
// until the next such header, so a block without one reports under the number of the block before
// it.
long gPrefix = 0;

// The flush makes each line visible at once even when standard output is a file or a pipe. In
// server mode a caller waits for the result of one message while tmail already waits for the next.
void Out(const std::string& line) {
  if (gPrefixSet) std::printf("%ld,", gPrefix);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The code comes after the action's number: with -id 7 an empty recipient gives "7,0,Found a
// zero-length recipient.", without it "0,Found a zero-length recipient.".
void Notice(unsigned long code, const std::string& text) { Out(std::to_string(code) + "," + text); }

// Options begin with "-" or "/"; one followed by an argument that does not is a modifier
// and takes it as its value.
class CommandLine {
 public:
  CommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      if (IsOption(a)) {
        Option o{Lower(a.substr(1)), "", false};
        if (i + 1 < argc && !IsOption(argv[i + 1])) {
          o.value = argv[++i];
          o.hasValue = true;
        }
        options_.push_back(o);
      } else {
        plain_.push_back(a);
      }
    }
  }
  bool Has(const std::string& name) const { return Find(name) != nullptr; }
  // An option given without a value yields an empty string, and one that was not given throws.
  // Callers therefore ask Has() first wherever an option may be missing.
  std::string Value(const std::string& name) const {
    const Option* o = Find(name);
    if (o == nullptr) throw TarnException("Modifier " + name + " was not on commandline.");
    return o->value;
  }
  // On as a flag or as "name+"; given with a value it is off.
  bool Switch(const std::string& name) const {
    // The form with "+" is on even when an argument follows it, but that argument is still taken
    // as its value and is then missing from the plain ones.
    if (Has(name + "+")) return true;
    const Option* o = Find(name);
    return o != nullptr && !o->hasValue;
  }
  size_t Count() const { return plain_.size(); }
  std::string Argument(size_t i) const {
    if (i >= plain_.size())
      throw TarnException("Tried accessing argument " + std::to_string(i) + " when there are only " +
                          std::to_string(plain_.size()) + " arguments.");
    return plain_[i];
  }

 private:
  struct Option {
    std::string name;
    std::string value;
    bool hasValue;
  };
  static bool IsOption(const std::string& a) { return !a.empty() && (a[0] == '-' || a[0] == '/'); }
  static std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  // A later occurrence replaces an earlier one.
  const Option* Find(const std::string& name) const {
    const std::string n = Lower(name);
    for (auto it = options_.rbegin(); it != options_.rend(); ++it)
      if (it->name == n) return &*it;
    return nullptr;
  }
  std::vector<Option> options_;
  std::vector<std::string> plain_;
};

// The printed text is compared word for word by tmail_test.cpp, the empty lines included.
void Usage() {
  const char* const lines[] = {
      "",
      "Syntax:  tmail [-s <subject>] [-f <login name>] [-p <login password>] <to>",
      "",
      "WHERE",
      "",
      "<subject>         Subject of the e-mail message, in quotes.",
      "<login name>      Name of login to MAPI server.",
      "<login password>  Password of login to MAPI server.",
      "<to>              E-mail address(es) to send the message to.",
      "                  Separate multiple addresses by semicolons (;).",
      "",
      "NOTES",
      "",
      "The body of the e-mail is taken from standard input (keyboard.)",
      "",
      "EXAMPLES",
      "",
      "tmail -s \"Disk C is full\" -f ALERTS -p secret ops@example.org < body.txt",
      "tmail -s \"Nightly backup done\" -f DBA -p s3cret dba@example.org < backup-report.txt",
      "",
  };
  std::printf("\nTMail %s - MAPI mail program.\n", kVersion);
  for (const char* l : lines) std::printf("%s\n", l);
  std::fflush(stdout);
}

// The scrambled password of the environment; its text is wiped there, so that it shows
// neither in /proc/<pid>/environ nor in the environment of anything this starts.
std::string TakeScrambledPassword(bool* found) {
  std::string value;
  *found = false;
  const size_t len = std::strlen(kPasswordVariable);
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    // The check for "=" keeps a longer name that merely begins with the same letters from being
    // taken and wiped.
    if (std::strncmp(*e, kPasswordVariable, len) != 0 || (*e)[len] != '=') continue;
    char* v = *e + len + 1;
    if (!*found) value = v;
    *found = true;
    explicit_bzero(v, std::strlen(v));
  }
  unsetenv(kPasswordVariable);
  return value;
}

// Turns the value of -p1 back into the password. An odd length such as that of "zzz" is turned
// down before the decryption, and with the limit of 255 bytes the longest accepted text has 510
// characters.
std::string Unscramble(const std::string& text) {
  // The scrambled form has two characters a byte.
  if (text.size() % 2 != 0) throw TarnException("The -p1 value is no scrambled password.");
  if (text.size() / 2 > kMaxPassword) throw TarnException("The -p1 password is longer than 255 characters.");
  std::vector<char> out(text.size() / 2 + 1, '\0');
  const long n = TSL_DecryptStringAscizEx(text.c_str(), out.data(), TSL_MAIL_PASSWORD_KEY);
  if (n < 0) throw TarnException("The -p1 password cannot be unscrambled.");
  // The password ends at the first zero byte, or after n bytes when there is none. The buffer is
  // wiped once the copy is made, so the plain text does not stay behind in freed memory.
  std::string password(out.data(), strnlen(out.data(), static_cast<size_t>(n)));
  explicit_bzero(out.data(), out.size());
  return password;
}

struct Settings {
  std::string login, password, to, subject;
  bool wait = false, server = false, altFlush = false, noFlush = false, withId = false;
};

// Run has made sure that there is a plain argument, so Argument(0) does not throw here, and
// further plain arguments are not looked at. When both -p1 and -p are given, -p1 wins.
Settings ReadOptions(const CommandLine& cl, const std::string& environmentP1, bool environmentHasP1) {
  Settings s;
  if (cl.Has("f")) s.login = cl.Value("f");
  if (cl.Has("p1")) {
    std::string scrambled = cl.Value("p1");
    if (scrambled.empty()) {
      if (!environmentHasP1)
        throw TarnException(std::string("-p1 has no value and ") + kPasswordVariable + " is not set.");
      scrambled = environmentP1;
    }
    s.password = Unscramble(scrambled);
  } else if (cl.Has("p")) {
    s.password = cl.Value("p");
  }
  s.to = cl.Argument(0);
  if (cl.Has("s")) s.subject = cl.Value("s");
  s.wait = cl.Switch("wait");
  s.server = cl.Switch("server");
  s.altFlush = cl.Switch("use_alt_flush");
  s.noFlush = cl.Switch("noflush");
  // Without -server, -id has no effect: there is no prefix and its value is not even checked.
  if (s.server && cl.Has("id")) {
    const std::string id = cl.Value("id");
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(id.c_str(), &end, 10);
    // The whole text has to be a number. "x7" stops at its first character, an empty value has to
    // be caught by itself because strtol also stops at its end, and a number too large for long
    // sets errno, which is why errno is cleared before the call.
    if (id.empty() || *end != '\0' || errno != 0) throw TarnException("-id needs a decimal number, not \"" + id + "\".");
    gPrefix = v;
    gPrefixSet = true;
    s.withId = true;
  }
  return s;
}

// The layer is started once for nested openings and stopped by the last closing.
long gMapiOpen = 0;
bool gSpoolerAtStart = false;

// A failed start puts the count back to 0, so no MapiUninit must follow it. The look for the
// spooler has to come before the layer is started, because afterwards one could not tell whether
// it had been running already.
void MapiInit(bool wait) {
  if (gMapiOpen++ > 0) return;
  if (wait) gSpoolerAtStart = VZKMAPI_SpoolerWindowExists() != 0;
  const int32_t rc = VZKMAPI_Initialize(0, VZKMAPI_MULTITHREAD_NOTIFICATIONS);
  if (rc != VZKMAPI_OK) {
    gMapiOpen = 0;
    throw TarnException("Could not init MAPI; rc=" + std::to_string(rc));
  }
}

void MapiUninit(bool wait) {
  if (gMapiOpen == 0 || --gMapiOpen > 0) return;
  VZKMAPI_Uninitialize();
  // A spooler that was already there at the start does not belong to this run and may never go
  // away, so it is not waited for.
  if (!wait || gSpoolerAtStart) return;
  const auto start = std::chrono::steady_clock::now();
  while (VZKMAPI_SpoolerWindowExists() != 0) {
    // The spooler is looked for at once and then every 5 seconds. After about twelve pauses the 60
    // seconds are over and a notice is printed. It is not an error, and the exit code stays as it
    // was.
    if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(kSpoolerWaitMs)) {
      Notice(0, "warning: MAPI spooler is still loaded.");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kSpoolerPollMs));
  }
}

// Owners that release what the layer handed out, also when an error unwinds through them.
struct Object {
  VZKMAPI_OBJECT* p = nullptr;
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object() {
    if (p != nullptr) VZKMAPI_Release(p);
  }
};
struct Rows {
  VZKMAPI_ROWSET* p = nullptr;
  ~Rows() { VZKMAPI_FreeRows(p); }
};
struct AdrList {
  VZKMAPI_ADRLIST* p = nullptr;
  ~AdrList() { VZKMAPI_FreeAdrList(p); }
};

class MapiSession {
 public:
  // When the log-on fails, no object comes into being and nobody could call Logoff(), so the
  // constructor itself takes back its MapiInit. An empty login or password is handed over as a
  // null pointer, and the flags differ with and without a login name.
  MapiSession(const Settings& s) : wait_(s.wait) {
    MapiInit(wait_);
    const uint32_t flags = s.login.empty() ? 0x101020 : 0x101032;
    const int32_t rc = VZKMAPI_LogonEx(s.login.empty() ? nullptr : s.login.c_str(),
                                       s.password.empty() ? nullptr : s.password.c_str(), flags, &session_.p);
    if (rc != VZKMAPI_OK) {
      MapiUninit(wait_);
      throw TarnException("Could not log on to MAPI. rc=" + Hex(rc));
    }
  }
  MapiSession(const MapiSession&) = delete;
  MapiSession& operator=(const MapiSession&) = delete;

  // A second call does nothing, as the handle is null by then. A log-off that fails is a notice
  // with code 100 and the closing goes on. The session is released before MapiUninit, which may
  // stop the layer.
  void Logoff() {
    if (session_.p == nullptr) return;
    if (VZKMAPI_Logoff(session_.p, 0) != VZKMAPI_OK) Notice(100, "Could not log off from MAPI.");
    VZKMAPI_Release(session_.p);
    session_.p = nullptr;
    MapiUninit(wait_);
  }

  // Sends one message: open the default store, create the message in its outbox, set properties
  // and recipients, submit, then log off from the store. Any step that fails throws, and the
  // owners release message, folder and store in that order, the reverse of their opening.
  void Send(const Settings& s, const std::string& cc, const std::string& bcc, const std::string& body, bool purge,
            bool flush) {
    Object store;
    OpenDefaultStore(&store);
    VZKMAPI_PROPVALUE outbox;
    int32_t rc = VZKMAPI_GetOneProp(store.p, VZKMAPI_PR_IPM_OUTBOX_ENTRYID, &outbox);
    if (rc != VZKMAPI_OK)
      throw TarnException("Could get entry ID of folder (" + std::to_string(VZKMAPI_PR_IPM_OUTBOX_ENTRYID) +
                          "); rc=" + Hex(rc));
    Object folder;
    int32_t type = 0;
    rc = VZKMAPI_OpenEntry(store.p, outbox.bytes, VZKMAPI_IID_FOLDER, VZKMAPI_MODIFY, &type, &folder.p);
    if (rc != VZKMAPI_OK)
      throw TarnException("Could not get folder (" + std::to_string(VZKMAPI_PR_IPM_OUTBOX_ENTRYID) + "); rc=" + Hex(rc));
    Object message;
    rc = VZKMAPI_CreateMessage(folder.p, 0, &message.p);
    if (rc != VZKMAPI_OK) throw TarnException("Could not create msg in outbox; rc=" + Hex(rc));
    VZKMAPI_PROPVALUE sent;
    rc = VZKMAPI_GetOneProp(store.p, VZKMAPI_PR_IPM_SENTMAIL_ENTRYID, &sent);
    if (rc != VZKMAPI_OK || sent.bytes.empty()) throw TarnException("Could get entry ID of Sent Mail Folder rc=" + Hex(rc));

    VZKMAPI_PROPVALUE props[6];
    props[0].tag = VZKMAPI_PR_SENTMAIL_ENTRYID;
    props[0].bytes = sent.bytes;
    props[1].tag = VZKMAPI_PR_BODY;
    props[1].bytes = body;
    props[2].tag = VZKMAPI_PR_SUBJECT;
    props[2].bytes = s.subject;
    props[3].tag = VZKMAPI_PR_CONVERSATION_TOPIC;
    props[3].bytes = s.subject;
    props[4].tag = VZKMAPI_PR_MESSAGE_FLAGS;
    props[4].l = VZKMAPI_MSGFLAG_READ | VZKMAPI_MSGFLAG_UNMODIFIED | VZKMAPI_MSGFLAG_UNSENT;
    props[5].tag = VZKMAPI_PR_MESSAGE_CLASS;
    props[5].bytes = "IPM.Note";
    std::vector<VZKMAPI_PROBLEM> problems;
    rc = VZKMAPI_SetProps(message.p, props, 6, &problems);
    // The call can succeed as a whole and still report single properties it did not take. That
    // counts as a failure too, and the code of the first such property is shown.
    if (rc != VZKMAPI_OK || !problems.empty())
      throw TarnException("Could not set msg properties; rc=" + Hex(rc != VZKMAPI_OK ? rc : problems[0].code));

    // The To list goes first and without the add flag. Cc and Bcc are added to it and skipped when
    // empty, while the To list is handed on even when it is empty.
    AddRecipients(message.p, s.to, VZKMAPI_TO, 0, "Could not add TO: recipients to msg; rc=");
    if (!cc.empty()) AddRecipients(message.p, cc, VZKMAPI_CC, VZKMAPI_MODRECIP_ADD, "Could not add CC: recipients to msg; rc=");
    if (!bcc.empty())
      AddRecipients(message.p, bcc, VZKMAPI_BCC, VZKMAPI_MODRECIP_ADD, "Could not add BCC: recipients to msg; rc=");

    rc = VZKMAPI_SubmitMessage(message.p, 0);
    if (rc != VZKMAPI_OK) throw TarnException("Could not submit message; rc=" + Hex(rc));
    // Message and folder are given back before the store they came from is logged off. The null
    // pointers keep their owners from releasing them again at the end.
    VZKMAPI_Release(message.p);
    message.p = nullptr;
    VZKMAPI_Release(folder.p);
    folder.p = nullptr;
    uint32_t logoff = purge ? VZKMAPI_LOGOFF_PURGE : VZKMAPI_LOGOFF_ORDERLY;
    rc = VZKMAPI_StoreLogoff(store.p, &logoff);
    if (rc != VZKMAPI_OK) throw TarnException("Error " + Hex(rc) + " trying to logoff from msg store.");
    if (flush) FlushQueues();
  }

 private:
  // Expects an empty owner, since the handle in it is overwritten. The table is cut down to the
  // entry ID as its one column and to the row marked as default store, so the first property of
  // the first row is the ID. The tag is checked before it is used.
  void OpenDefaultStore(Object* store) {
    Object table;
    int32_t rc = VZKMAPI_GetMsgStoresTable(session_.p, &table.p);
    if (rc != VZKMAPI_OK) throw TarnException("Could not get table of msg stores; rc=" + Hex(rc));
    const uint32_t columns[] = {VZKMAPI_PR_ENTRYID};
    rc = VZKMAPI_SetColumns(table.p, columns, 1);
    if (rc != VZKMAPI_OK) throw TarnException("Could not set columns on msg store table rows; rc=" + Hex(rc));
    VZKMAPI_RESTRICTION def;
    def.kind = VZKMAPI_RES_BITMASK;
    def.tag = VZKMAPI_PR_RESOURCE_FLAGS;
    def.value = VZKMAPI_STATUS_DEFAULT_STORE;
    rc = VZKMAPI_Restrict(table.p, &def);
    if (rc != VZKMAPI_OK) throw TarnException("Could not restrict msg store table to default store only; rc=" + Hex(rc));
    Rows rows;
    rc = VZKMAPI_QueryRows(table.p, 1, &rows.p);
    if (rc != VZKMAPI_OK) throw TarnException("Could not get default msg store row from msg store table; rc=" + Hex(rc));
    if (rows.p->rows.empty() || rows.p->rows[0].props.empty() || rows.p->rows[0].props[0].tag != VZKMAPI_PR_ENTRYID)
      throw TarnException("No msg store or corrupt msg store table");
    rc = VZKMAPI_OpenMsgStore(session_.p, rows.p->rows[0].props[0].bytes, VZKMAPI_STORE_NO_DIALOG | VZKMAPI_STORE_WRITE,
                              &store->p);
    if (rc != VZKMAPI_OK) throw TarnException("Could not open default msg store; rc=" + Hex(rc));
  }

  void AddRecipients(VZKMAPI_OBJECT* message, const std::string& list, int32_t type, uint32_t flags,
                     const std::string& failure) {
    AdrList adr;
    BuildAddressList(list, type, &adr);
    const int32_t rc = VZKMAPI_ModifyRecipients(message, flags, adr.p);
    if (rc != VZKMAPI_OK) throw TarnException(failure + Hex(rc));
  }

  // "a;;b" gives the three pieces "a", "" and "b", and "a;" gives "a" and "". Blanks around a
  // piece are left as they are. An empty piece is reported and its entry in the list stays
  // unfilled, so the other pieces keep their places.
  void BuildAddressList(const std::string& list, int32_t type, AdrList* adr) {
    std::vector<std::string> pieces;
    // An empty list has no pieces at all. Without this test the loop would find one empty piece
    // and report a zero-length recipient.
    if (!list.empty()) {
      size_t at = 0;
      for (;;) {
        const size_t semi = list.find(';', at);
        pieces.push_back(list.substr(at, semi == std::string::npos ? std::string::npos : semi - at));
        if (semi == std::string::npos) break;
        at = semi + 1;
      }
    }
    int32_t rc = VZKMAPI_AllocateAdrList(static_cast<uint32_t>(pieces.size()), &adr->p);
    if (rc != VZKMAPI_OK) throw TarnException("Could not allocate memory for resolved addresses; sc=" + std::to_string(rc));
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (pieces[i].empty()) {
        Notice(0, "Found a zero-length recipient.");
        continue;
      }
      VZKMAPI_ROW& entry = adr->p->entries[i];
      if (VZKMAPI_AllocateProps(&entry, 2) != VZKMAPI_OK)
        throw TarnException("Could not allocate recipient values structure for " + list);
      entry.props[0].tag = VZKMAPI_PR_DISPLAY_NAME;
      entry.props[0].bytes = pieces[i];
      entry.props[1].tag = VZKMAPI_PR_RECIPIENT_TYPE;
      entry.props[1].l = type;
    }
    Object book;
    rc = VZKMAPI_OpenAddressBook(session_.p, VZKMAPI_AB_NO_DIALOG, &book.p);
    // A warning about errors is accepted and the names are looked up in the book that was opened.
    // If they cannot be resolved, the call after this one fails, and with it the whole message
    // before it is submitted.
    if (rc != VZKMAPI_OK && rc != VZKMAPI_W_ERRORS_RETURNED) throw TarnException("Could not open address book; rc=" + Hex(rc));
    rc = VZKMAPI_ResolveName(book.p, 0, adr->p);
    if (rc != VZKMAPI_OK) throw TarnException("Could not resolve names; rc=" + Hex(rc));
  }

  // Runs after Send has logged off from its own store, so it opens the default store once more and
  // holds it until the end. It then finds the spooler's row in the status table, opens it as a
  // status object and has it flush both directions.
  void FlushQueues() {
    Object store;
    OpenDefaultStore(&store);
    Object table;
    int32_t rc = VZKMAPI_GetStatusTable(session_.p, &table.p);
    if (rc != VZKMAPI_OK) throw TarnException("Error " + Hex(rc) + " in IMAPISession::GetStatusTable().");
    // The entry ID has to stay the first column, because the row is read through props[0] below.
    const uint32_t columns[] = {VZKMAPI_PR_ENTRYID, VZKMAPI_PR_RESOURCE_TYPE, VZKMAPI_PR_RESOURCE_FLAGS};
    rc = VZKMAPI_SetColumns(table.p, columns, 3);
    if (rc != VZKMAPI_OK) throw TarnException("Error " + Hex(rc) + " in IMAPITable::SetColumns().");
    VZKMAPI_RESTRICTION spooler;
    spooler.kind = VZKMAPI_RES_EQUAL;
    spooler.tag = VZKMAPI_PR_RESOURCE_TYPE;
    spooler.value = VZKMAPI_RESOURCE_SPOOLER;
    rc = VZKMAPI_Restrict(table.p, &spooler);
    if (rc != VZKMAPI_OK) throw TarnException("Error " + Hex(rc) + " in IMAPITable::Restrict().");
    Rows rows;
    rc = VZKMAPI_QueryRows(table.p, 1, &rows.p);
    if (rc != VZKMAPI_OK) throw TarnException("Error " + Hex(rc) + " in IMAPITable::QueryRows.");
    if (rows.p->rows.empty() || rows.p->rows[0].props.empty() || rows.p->rows[0].props[0].tag != VZKMAPI_PR_ENTRYID)
      throw TarnException("IMAPITable::QueryRows returned no rows or bad rows.");
    Object status;
    int32_t type = 0;
    rc = VZKMAPI_OpenEntry(session_.p, rows.p->rows[0].props[0].bytes, VZKMAPI_IID_STATUS, VZKMAPI_BEST_ACCESS, &type,
                           &status.p);
    if (rc != VZKMAPI_OK) throw TarnException("Error " + Hex(rc) + " in IMAPISession::OpenEntry.");
    if (type != VZKMAPI_OBJ_STATUS) throw TarnException("IMAPISession::OpenEntry did not return MAPI spooler as IMAPIStatus");
    rc = VZKMAPI_FlushQueues(status.p, VZKMAPI_FLUSH_UPLOAD | VZKMAPI_FLUSH_DOWNLOAD | VZKMAPI_FLUSH_NO_UI);
    if (rc != VZKMAPI_OK) throw TarnException("Error " + Hex(rc) + " in IMAPIStatus::FlushQueues");
  }

  bool wait_;
  Object session_;
};

// One line of standard input with its line end; false at its end.
bool ReadLine(std::string* line) {
  char* buf = nullptr;
  size_t cap = 0;
  // getline takes a line of any length (in pieces of its buffer), so nothing is cut.
  const ssize_t n = ::getline(&buf, &cap, stdin);
  if (n < 0) {
    // A read error also ends getline with a negative result. Telling it apart from the end of the
    // input matters, since the part read so far would otherwise be sent as if it were complete.
    // The buffer may be allocated even then, so it is freed on this path too.
    const bool failed = std::ferror(stdin) != 0;
    std::free(buf);
    if (failed) throw TarnException("Could not read the message from standard input.");
    return false;
  }
  // The length is given, so a zero byte inside the line does not cut it.
  line->assign(buf, static_cast<size_t>(n));
  std::free(buf);
  return true;
}

int Run(int argc, char** argv) {
  bool environmentHasP1 = false;
  // Comes before anything else, so that the variable is wiped even when the run ends with the
  // usage text or an error on the command line.
  std::string environmentP1 = TakeScrambledPassword(&environmentHasP1);
  CommandLine cl(argc, argv);
  if (cl.Count() == 0) {
    Usage();
    return 1;
  }
  Settings s;
  try {
    s = ReadOptions(cl, environmentP1, environmentHasP1);
  } catch (const TarnException& e) {
    Out("Error on commandline: " + e.text());
    return 1;
  }
  explicit_bzero(environmentP1.data(), environmentP1.size());

  std::unique_ptr<MapiSession> session;
  try {
    session = std::make_unique<MapiSession>(s);
  } catch (const TarnException& e) {
    Out("Error in MAPI session: " + e.text());
    return 1;
  }
  // The log-on is done and the password no longer needed. Wiping it before the loop also keeps it
  // out of the copy of the settings made for each message.
  explicit_bzero(s.password.data(), s.password.size());
  // The default is to purge at the store's log-off. -use_alt_flush replaces this by FlushQueues,
  // and -noflush turns both off, even when -use_alt_flush is given as well.
  const bool purge = !s.noFlush && !s.altFlush;
  const bool flush = s.altFlush && !s.noFlush;
  tmail::Input m;
  // Recipients and subject of the command line are the starting values of the first message, and
  // its header lines may replace them.
  m.to = s.to;
  m.subject = s.subject;
  for (;;) {
    bool ended = false;
    bool got = false;
    try {
      got = tmail::ReadMessage(ReadLine, &m, s.server && s.withId, &ended);
      if (m.hasActionId) {
        gPrefix = m.actionId;
        gPrefixSet = true;
      }
    } catch (const TarnException& e) {
      Out("Error in MAPI session: " + e.text());
      return 1;
    }
    // In server mode the end of the input ends the run; a message it cut short is still sent.
    if (s.server && !got) break;
    try {
      Settings one = s;
      one.to = m.to;
      one.subject = m.subject;
      session->Send(one, m.cc, m.bcc, m.body, purge, flush);
    } catch (const TarnException& e) {
      Out("Error in sending: " + e.text());
      // The first failure ends a server run as well: the blocks behind it are neither read nor
      // sent.
      session->Logoff();
      return 1;
    }
    Out("Mail successfully sent.");
    // Everything is cleared, the values from the command line included. From the second message
    // on, recipients and subject have to come from the header lines of each block.
    m = tmail::Input();
    if (!s.server || ended) break;
  }
  try {
    session->Logoff();
  } catch (const TarnException& e) {
    Out("Error in MAPI session: " + e.text());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && TSL_strcmpi(argv[1], "-v") == 0) {
    std::printf("\nThe version of tmail: %s%s\n", kVersionLong, kBuild);
    return 0;
  }
  TSL_InitLocks();
  int rc = 1;
  try {
    rc = Run(argc, argv);
  } catch (const std::bad_alloc&) {
    Out("Error in MAPI session: Out of memory.");
    rc = 1;
  }
  std::fflush(stdout);
  // The collected status entries go to standard error, so the lines a caller reads from standard
  // output stay free of them. They do not change the exit code.
  if (TSL_GetStatusCount() > 0) TSL_PrintStatus(stderr);
  return rc;
}
