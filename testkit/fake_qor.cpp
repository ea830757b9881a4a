// A small stand-in for the QOR, for tests of the client side of sessions. It listens on a
// loopback port, prints "PORT <n>", answers what a QOR answers, and appends one line per
// received message to the --log file:
//   type=T cmd=S,Q from=a.b.c to=a.b.c len=L data=HEX
//
// Options:
//   --name NAME           QOR name, the login reply text (default FAKEQOR)
//   --id N                QorID (default 7)
//   --user ID:PASSWORD    an accepted login (repeatable); without any, every login is accepted
//   --method N            the method answered to CONNECT (default 0)
//   --reply-text TEXT     login reply text instead of the name
//   --login-reply-type N  answer logins with this type instead of 91/101
//   --object PATH=Q.S.O   a resolvable object (repeatable); ALERTER resolves to ID.50.0
//   --reject-logoff       answer LOGOFF with return code -1 and keep the session
//   --event-rc N          return code of the answer to an event that wants one (default 0)
//   --silent-events       never answer events
//   --log FILE            the received-message log
//   --answers FILE        scripted answers, as the test agent's: lines "KEY TYPE HEX" (or
//                         "WORD WORD TYPE HEX") answer a command by its first two words or
//                         its first word in upper case, "@TYPE" any other message but a
//                         login, connect, logoff or disconnect; "KEY#N" the Nth only (counted
//                         since the file's content last changed); HEX "-" for no data. The
//                         answers go, with the request's command id, from the QOR
//   --list-qors MODE      answer "List QORS..." with a listing (310) of two QORs whose Serial#
//                         is a LONG (long-serial) or a STRING (text-serial), or an odd one:
//                         no-connect (no Connect column), double-serial (Serial# a DOUBLE),
//                         long-name (QorName a LONG), status (a failed status instead)
// Commands (501), by their first word: fail, array-ok, array-fail, list, dict-then-status,
// resultdict, notify, silent, die (exit at once without answering), disconnect (answers
// "OK", sends the session a DISCONNECT (999), then answers it nothing more, as a QOR that
// goes down); any other text is answered with the status 0 "OK".
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tmsg/ipc.h"
#include "tmsg/message.h"
#include "tmsg/queue.h"
#include "tsl/bytes.h"
#include "tsl/status.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

struct Options {
  std::string name = "FAKEQOR";
  int32_t id = 7;
  std::map<std::string, std::string> users;
  int32_t method = 0;
  std::string replyText;
  long loginReplyType = 0;
  std::map<std::string, TMSG_TRIPLE> objects;
  bool rejectLogoff = false;
  bool silentEvents = false;
  int32_t eventRc = 0;
  std::string log;
  std::string listQors;
  std::string answers;
};

struct Session {
  int32_t id = 0;
  HTIPC conn = nullptr;
  HTMSGQ queue = nullptr;
  bool loggedIn = false;
  bool gone = false;
  bool deaf = false;  // told to disconnect: nothing more is answered
};

Options g_opt;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void Log(const TMSG_HEADER& h, const TMSG_TRIPLE& to, const unsigned char* data) {
  if (g_opt.log.empty()) return;
  FILE* f = std::fopen(g_opt.log.c_str(), "a");
  if (f == nullptr) return;
  std::fprintf(f, "type=%d cmd=%d,%d from=%d.%d.%d to=%d.%d.%d len=%d data=", h.type, h.cmdId.session,
               h.cmdId.sequence, h.sender.w[0], h.sender.w[1], h.sender.w[2], to.w[0], to.w[1], to.w[2],
               h.dataLength);
  for (int32_t i = 0; i < h.dataLength; ++i) std::fprintf(f, "%02X", data[i]);
  std::fprintf(f, "\n");
  std::fclose(f);
}

std::vector<unsigned char> Status(int32_t location, int32_t rc, const std::string& text) {
  std::vector<unsigned char> d(TMSG_STATUS_BYTES, 0);
  tsl::Store32(d.data(), 0, location);
  tsl::Store32(d.data(), 4, rc);
  std::memcpy(d.data() + 12, text.data(), std::min<size_t>(text.size(), TSL_STATUS_TEXT_MAX));
  return d;
}

void Send(Session& s, long type, const TMSG_CMDID& id, const TMSG_TRIPLE& from, const TMSG_TRIPLE& to,
          const std::vector<unsigned char>& data) {
  TMSG* m = TMSG_BuildMessage(type, &id, nullptr, &from, 1, &to, static_cast<long>(data.size()),
                              data.empty() ? nullptr : data.data());
  if (m == nullptr || TMSG_SendMessage(s.queue, m, 2000) <= 0) s.gone = true;
  TMSG_Free(m);
}

// A dictionary of two columns: ID (LONG, 4 bytes at 0) and NAME (STRING, 8 bytes at 4).
std::vector<unsigned char> Dict() {
  std::vector<unsigned char> d(TMSG_DICT_HEADER + 2 * TMSG_DICT_COLUMN, 0);
  tsl::Store32(d.data(), 0, 2);
  const struct {
    int32_t type, size, offset;
    const char* name;
  } cols[2] = {{3, 4, 0, "ID"}, {11, 8, 4, "NAME"}};
  for (int c = 0; c < 2; ++c) {
    unsigned char* rec = d.data() + TMSG_DICT_HEADER + TMSG_DICT_COLUMN * c;
    tsl::Store32(rec, 0, cols[c].type);
    tsl::Store32(rec, 12, cols[c].size);
    tsl::Store32(rec, 28, cols[c].offset);
    std::memcpy(rec + 36, cols[c].name, std::strlen(cols[c].name));
  }
  return d;
}

// One block of two rows: (1, "alpha"), (2, "beta").
std::vector<unsigned char> Blocks() {
  std::vector<unsigned char> b(TMSG_BLOCK_HEADER + 2 * 12, 0);
  tsl::Store32(b.data(), 4, 2);
  tsl::Store32(b.data(), 8, 12);
  unsigned char* row = b.data() + TMSG_BLOCK_HEADER;
  tsl::Store32(row, 0, 1);
  std::memcpy(row + 4, "alpha", 5);
  tsl::Store32(row, 12, 2);
  std::memcpy(row + 16, "beta", 4);
  return b;
}

std::vector<unsigned char> StatusArray(const std::vector<std::vector<unsigned char>>& entries) {
  std::vector<unsigned char> d(8, 0);
  tsl::Store32(d.data(), 0, static_cast<int32_t>(entries.size()));
  for (const auto& e : entries) d.insert(d.end(), e.begin(), e.end());
  d.resize(d.size() + TMSG_STATUS_BYTES, 0);
  return d;
}

// The data of a listing (310): the offset of the result, the dictionary, then a result of
// one block.
std::vector<unsigned char> ResultDictData(const std::vector<unsigned char>& dict, const std::vector<unsigned char>& block) {
  std::vector<unsigned char> d(4, 0);
  tsl::Store32(d.data(), 0, static_cast<int32_t>(4 + dict.size()));
  d.insert(d.end(), dict.begin(), dict.end());
  unsigned char head[8] = {};
  tsl::Store32(head, 0, 1);
  d.insert(d.end(), head, head + 8);
  d.insert(d.end(), block.begin(), block.end());
  return d;
}

// A listing (310) of the QORA and QORB rows in the columns that --list-qors MODE asks for.
std::vector<unsigned char> QorListing(const std::string& mode) {
  struct Col {
    const char* name;
    int32_t type, size;
  };
  std::vector<Col> cols = {{"Serial#", 3, 4}, {"QorName", 11, 32}, {"DomainName", 11, 32}, {"Connect", 11, 48}};
  if (mode == "text-serial") cols[0] = {"Serial#", 11, 16};
  if (mode == "double-serial") cols[0] = {"Serial#", 6, 8};
  if (mode == "long-name") cols[1] = {"QorName", 3, 4};
  if (mode == "no-connect") cols.pop_back();
  const struct {
    int32_t id;
    const char *name, *domain, *connect;
  } rows[2] = {{11, "QORA", "SALES", "SOCKET,STREAM,CLIENT,10.1.2.3,12203"},
               {12, "qorb", "Ops", "SOCKET,STREAM,CLIENT,hostb,12210"}};
  std::vector<unsigned char> dict(TMSG_DICT_HEADER + TMSG_DICT_COLUMN * cols.size(), 0);
  tsl::Store32(dict.data(), 0, static_cast<int32_t>(cols.size()));
  int32_t offset = 0;
  std::vector<int32_t> at;
  for (size_t c = 0; c < cols.size(); ++c) {
    unsigned char* rec = dict.data() + TMSG_DICT_HEADER + TMSG_DICT_COLUMN * c;
    tsl::Store32(rec, 0, cols[c].type);
    tsl::Store32(rec, 12, cols[c].size);
    tsl::Store32(rec, 28, offset);
    std::memcpy(rec + 36, cols[c].name, std::strlen(cols[c].name));
    at.push_back(offset);
    offset += cols[c].size;
  }
  std::vector<unsigned char> block(TMSG_BLOCK_HEADER + 2 * static_cast<size_t>(offset), 0);
  tsl::Store32(block.data(), 4, 2);
  tsl::Store32(block.data(), 8, offset);
  for (int r = 0; r < 2; ++r) {
    unsigned char* row = block.data() + TMSG_BLOCK_HEADER + r * offset;
    for (size_t c = 0; c < cols.size(); ++c) {
      unsigned char* cell = row + at[c];
      const std::string n = cols[c].name;
      const std::string text = n == "Serial#"      ? std::to_string(rows[r].id)
                               : n == "QorName"    ? rows[r].name
                               : n == "DomainName" ? rows[r].domain
                                                   : rows[r].connect;
      if (cols[c].type == 11) std::memcpy(cell, text.data(), std::min<size_t>(text.size(), cols[c].size - 1));
      if (cols[c].type == 3) tsl::Store32(cell, 0, rows[r].id);
      if (cols[c].type == 6) {
        const double v = rows[r].id;
        std::memcpy(cell, &v, 8);
      }
    }
  }
  return ResultDictData(dict, block);
}

// The scripted answers to a request when the answers file has some for its keys.
bool Scripted(Session& s, const TMSG_HEADER& h, const TMSG_TRIPLE& me, const std::string& text) {
  if (g_opt.answers.empty()) return false;
  FILE* f = std::fopen(g_opt.answers.c_str(), "rb");
  if (f == nullptr) return false;
  std::string content;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) content.append(buf, n);
  std::fclose(f);
  static std::string seen;
  static std::map<std::string, int> counts;
  if (content != seen) {
    seen = content;
    counts.clear();
  }
  std::vector<std::string> keys;
  if (h.type == TMSG_TYPE_COMMAND) {
    const auto word = [&](size_t from, size_t* end) {
      const size_t b = std::min(text.find_first_not_of(" \t", from), text.size());
      *end = std::min(text.find_first_of(" \t", b), text.size());
      std::string w = text.substr(b, *end - b);
      for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return w;
    };
    size_t end = 0;
    const std::string first = word(0, &end);
    const std::string second = word(end, &end);
    if (!second.empty()) keys.push_back(first + " " + second);
    keys.push_back(first);
  } else {
    keys.push_back("@" + std::to_string(h.type));
  }
  struct Line {
    std::string key;
    long type;
    std::vector<unsigned char> data;
  };
  std::vector<Line> all;
  size_t at = 0;
  while (at < seen.size()) {
    const size_t e = std::min(seen.find('\n', at), seen.size());
    const std::string line = seen.substr(at, e - at);
    at = e + 1;
    std::vector<std::string> w;
    for (size_t p = 0; p < line.size();) {
      const size_t b = line.find_first_not_of(" \t\r", p);
      if (b == std::string::npos) break;
      const size_t x = std::min(line.find_first_of(" \t\r", b), line.size());
      w.push_back(line.substr(b, x - b));
      p = x;
    }
    if (w.size() != 3 && w.size() != 4) continue;
    const std::string& t = w[w.size() - 2];
    if (t.find_first_not_of("0123456789") != std::string::npos) continue;
    Line l{w.size() == 4 ? w[0] + " " + w[1] : w[0], std::atol(t.c_str()), {}};
    const std::string& hex = w.back();
    for (size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2)
      l.data.push_back(static_cast<unsigned char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16)));
    all.push_back(std::move(l));
  }
  std::vector<const Line*> chosen;
  for (const std::string& key : keys) {
    const std::string nth = key + "#" + std::to_string(++counts[key]);
    std::vector<const Line*> plain, numbered;
    for (const Line& l : all) {
      if (l.key == nth) numbered.push_back(&l);
      else if (l.key == key) plain.push_back(&l);
    }
    if (chosen.empty()) chosen = numbered.empty() ? plain : numbered;
  }
  for (const Line* l : chosen) Send(s, l->type, h.cmdId, me, h.sender, l->data);
  return !chosen.empty();
}

void Command(Session& s, const TMSG_HEADER& h, const TMSG_TRIPLE& me, const std::string& text) {
  if (!g_opt.listQors.empty() && Lower(text).rfind("list qors", 0) == 0) {
    if (g_opt.listQors == "status")
      Send(s, TMSG_TYPE_STATUS, h.cmdId, me, h.sender, Status(15315100, -1, "Could not list QORs"));
    else
      Send(s, TMSG_TYPE_RESULTDICT, h.cmdId, me, h.sender, QorListing(g_opt.listQors));
    return;
  }
  const std::string word = Lower(text.substr(0, text.find_first_of(" ;")));
  const TMSG_CMDID& id = h.cmdId;
  if (word == "die") _exit(3);
  if (word == "silent") return;
  if (word == "disconnect") {
    Send(s, TMSG_TYPE_STATUS, id, me, h.sender, Status(0, 0, "OK"));
    Send(s, TMSG_TYPE_DISCONNECT, TMSG_CMDID{0, 0}, me, h.sender, {});
    s.deaf = true;
    return;
  }
  if (word == "fail") {
    Send(s, TMSG_TYPE_STATUS, id, me, h.sender, Status(15123456, -1, "Command failed"));
  } else if (word == "array-ok") {
    Send(s, TMSG_TYPE_STATUSARRAY, id, me, h.sender,
         StatusArray({Status(15000010, -1, "first failed"), Status(15000020, 0, "last fine")}));
  } else if (word == "array-fail") {
    Send(s, TMSG_TYPE_STATUSARRAY, id, me, h.sender,
         StatusArray({Status(15000010, 0, "first fine"), Status(15000020, -5, "last failed")}));
  } else if (word == "list" || word == "dict-then-status") {
    Send(s, TMSG_TYPE_DICT, id, me, h.sender, Dict());
    if (word == "list") {
      const std::vector<unsigned char> b = Blocks();
      TMSG* m = TMSG_BuildResultMessage(&id, nullptr, &me, 1, &h.sender, 1, b.data(), static_cast<long>(b.size()), 0);
      if (m == nullptr || TMSG_SendMessage(s.queue, m, 2000) <= 0) s.gone = true;
      TMSG_Free(m);
    } else {
      Send(s, TMSG_TYPE_STATUS, id, me, h.sender, Status(0, 0, "OK"));
    }
  } else if (word == "resultdict") {
    Send(s, TMSG_TYPE_RESULTDICT, id, me, h.sender, ResultDictData(Dict(), Blocks()));
  } else if (word == "notify") {
    Send(s, TMSG_TYPE_STATUS, TMSG_CMDID{0, 0}, me, h.sender, Status(15000030, 7, "notice"));
    Send(s, TMSG_TYPE_STATUS, id, me, h.sender, Status(0, 0, "OK"));
  } else {
    Send(s, TMSG_TYPE_STATUS, id, me, h.sender, Status(0, 0, "OK"));
  }
}

std::string Field(const unsigned char* p) {
  return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 32));
}

void Handle(Session& s, TIPC_MSG* rec) {
  TMSG* m = TMSG_GetHeader(rec);
  TMSG_HEADER h{};
  TMSG_ReadHeader(m, &h);
  TMSG_TRIPLE to{};
  TMSG_GetDestination(m, 0, &to);
  TMSG_ConvertData(m);
  const unsigned char* data = TMSG_GetDataPtr(m);
  Log(h, to, data);
  const TMSG_TRIPLE me{{g_opt.id, 0, 0}};
  const TMSG_TRIPLE client{{g_opt.id, s.id, 0}};
  const std::string text =
      h.dataLength > 0 ? std::string(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), h.dataLength)) : "";
  const bool scriptable = h.type != TMSG_TYPE_LOGIN && h.type != TMSG_TYPE_AGENTLOGIN && h.type != TMSG_TYPE_CONNECT &&
                          h.type != TMSG_TYPE_LOGOFF && h.type != TMSG_TYPE_DISCONNECT;
  if (scriptable && Scripted(s, h, me, text)) return;
  switch (h.type) {
    case TMSG_TYPE_LOGIN:
    case TMSG_TYPE_AGENTLOGIN: {
      const std::string user = Field(data), pw = Field(data + 32);
      const bool ok = g_opt.users.empty() || (g_opt.users.count(user) && g_opt.users[user] == pw);
      s.loggedIn = ok;
      const long type = g_opt.loginReplyType != 0 ? g_opt.loginReplyType
                        : h.type == TMSG_TYPE_LOGIN ? long{TMSG_TYPE_LOGIN_RTN}
                                                    : long{TMSG_TYPE_AGENTLOGIN_RTN};
      const std::string reply = g_opt.replyText.empty() ? g_opt.name : g_opt.replyText;
      Send(s, type, h.cmdId, me, client, Status(0, ok ? 0 : -1, ok ? reply : "Invalid login"));
      break;
    }
    case TMSG_TYPE_CONNECT: {
      std::vector<unsigned char> d(4);
      tsl::Store32(d.data(), 0, g_opt.method);
      Send(s, TMSG_TYPE_ENCRYPT, h.cmdId, me, h.sender, d);
      if (g_opt.method == 0 || g_opt.method == 1) TIPC_SetMethod(s.conn, g_opt.method);
      break;
    }
    case TMSG_TYPE_LOGOFF:
      if (g_opt.rejectLogoff) {
        Send(s, TMSG_TYPE_LOGOFF_RTN, h.cmdId, me, h.sender, Status(0, -1, "Logoff refused"));
      } else {
        Send(s, TMSG_TYPE_LOGOFF_RTN, h.cmdId, me, h.sender, Status(0, 0, "Logged off"));
        s.gone = true;
      }
      break;
    case TMSG_TYPE_DISCONNECT:
      s.gone = true;
      break;
    case TMSG_TYPE_PING:
      Send(s, TMSG_TYPE_PING_RTN, h.cmdId, me, h.sender, {});
      break;
    case TMSG_TYPE_RESOLVE: {
      const auto it = g_opt.objects.find(Lower(text));
      if (it == g_opt.objects.end()) {
        Send(s, TMSG_TYPE_STATUS, h.cmdId, me, h.sender, Status(15109010, -1, "Object " + text + " not found"));
      } else {
        Send(s, TMSG_TYPE_RESOLVERTN, h.cmdId, it->second, h.sender, {});
      }
      break;
    }
    case TMSG_TYPE_ENUMOBJNAMES: {
      std::string names = "ALERTER,NUV1," + text;
      std::vector<unsigned char> d(names.begin(), names.end());
      d.push_back(0);
      Send(s, TMSG_TYPE_ENUMOBJNAMES_RTN, h.cmdId, me, h.sender, d);
      break;
    }
    case TMSG_TYPE_COMMAND:
      Command(s, h, me, text);
      break;
    case TMSG_TYPE_EVENT:
      if (!g_opt.silentEvents && h.dataLength >= 12 && tsl::Load32(data, 8) == 1) {
        Send(s, TMSG_TYPE_STATUS, h.cmdId, to, h.sender,
             Status(15340001, g_opt.eventRc, g_opt.eventRc == 0 ? "event taken" : "event refused"));
      }
      break;
    default:
      break;
  }
}

bool ParseTriple(const std::string& t, TMSG_TRIPLE* out) {
  return std::sscanf(t.c_str(), "%d.%d.%d", &out->w[0], &out->w[1], &out->w[2]) == 3;
}

int Usage() {
  std::fprintf(stderr, "fake_qor: bad arguments\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    const std::string v = hasValue ? argv[i + 1] : "";
    if (a == "--reject-logoff" || a == "--silent-events") {
      (a == "--reject-logoff" ? g_opt.rejectLogoff : g_opt.silentEvents) = true;
      continue;
    }
    if (!hasValue) return Usage();
    ++i;
    if (a == "--name") g_opt.name = v;
    else if (a == "--id") g_opt.id = std::atoi(v.c_str());
    else if (a == "--method") g_opt.method = std::atoi(v.c_str());
    else if (a == "--reply-text") g_opt.replyText = v;
    else if (a == "--login-reply-type") g_opt.loginReplyType = std::atol(v.c_str());
    else if (a == "--event-rc") g_opt.eventRc = std::atoi(v.c_str());
    else if (a == "--log") g_opt.log = v;
    else if (a == "--list-qors") g_opt.listQors = v;
    else if (a == "--answers") g_opt.answers = v;
    else if (a == "--user" && v.find(':') != std::string::npos) g_opt.users[v.substr(0, v.find(':'))] = v.substr(v.find(':') + 1);
    else if (a == "--object" && v.find('=') != std::string::npos) {
      TMSG_TRIPLE t{};
      if (!ParseTriple(v.substr(v.find('=') + 1), &t)) return Usage();
      g_opt.objects[Lower(v.substr(0, v.find('=')))] = t;
    } else {
      return Usage();
    }
  }
  if (!g_opt.objects.count("alerter")) g_opt.objects["alerter"] = TMSG_TRIPLE{{g_opt.id, 50, 0}};

  HTIPC listener = TIPC_Allocate("SOCKET,STREAM,SERVER,127.0.0.1,0");
  if (TIPC_IsBadPointer(listener) || TIPC_Open(listener) != 0) {
    TSL_PrintStatus(stderr);
    return 2;
  }
  HTIPC none = nullptr;
  TIPC_Accept(listener, &none, 0);  // the first accept starts listening
  char addr[256] = {};
  TIPC_GetAddress(listener, TIPC_HOST, addr, sizeof addr);
  const std::string a = addr;
  std::printf("PORT %s\n", a.substr(a.find_last_of(", \t") + 1).c_str());
  std::fflush(stdout);

  std::vector<std::unique_ptr<Session>> sessions;
  int32_t nextId = 1;
  while (!g_stop) {
    HTIPC conn = nullptr;
    if (TIPC_Accept(listener, &conn, 0) > 0 && conn != nullptr) {
      auto s = std::make_unique<Session>();
      s->id = nextId++;
      s->conn = conn;
      s->queue = TMSGQ_Create(10);
      TMSGQ_AttachIPC(s->queue, conn);
      sessions.push_back(std::move(s));
    }
    for (auto& s : sessions) {
      if (TMSGQ_Read(s->queue, 0) < 0) s->gone = true;
      for (TIPC_MSG* m; !s->gone && (m = TMSG_GetMessage(s->queue, TMSGQ_OLDEST, nullptr, 1, 0)) != nullptr;) {
        if (TIPC_IsBadPointer(m)) break;
        if (!s->deaf) Handle(*s, m);
        TMSG_FreeMessage(m);
      }
    }
    for (auto it = sessions.begin(); it != sessions.end();) {
      if ((*it)->gone) {
        TMSGQ_Free((*it)->queue, 1);
        TIPC_Close((*it)->conn);
        TIPC_Free((*it)->conn);
        it = sessions.erase(it);
      } else {
        ++it;
      }
    }
    TSL_ResetStatus(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (auto& s : sessions) {
    TMSGQ_Free(s->queue, 1);
    TIPC_Free(s->conn);
  }
  TIPC_Free(listener);
  return 0;
}
