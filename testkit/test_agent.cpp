// A small agent for tests: started by the server with
//   <program> /NAME <name>  /IPC <connect string>  /PASSWORD -  /CFG  <database>
// (the password in VZK_AGENT_PASSWORD; a password given instead of "-" counts too)
// it logs in with AGENTLOGIN (90), answers pings (192 with 193) and disconnects (999 with
// 999, then ends), and serves the test collection. It can be told to misbehave:
//   command (501) "hang" or SIGUSR1: stops answering but keeps its connection;
//   command "exit" or SIGUSR2: ends at once without a word;
//   command "crash": aborts.
// A resolve (200) of one of its objects is answered with 201 from the object's address: this
// agent's triple with a third word derived from the object's name. The command "messages"
// sends the requester an event (340, reply wanted), two alerts (350, with and without an
// event object), both version records (360, 361) and two status reports (124), then the
// status 0 "OK".
// An event (340) that it receives (as the ALERTER, say) is answered with the status 0 "OK"
// when it asks for an answer.
// When VZK_TEST_AGENT_DIR is set it writes its process id to <dir>/<name>.pid on start and
// the fields of every installer request (402) it gets as a line of <dir>/<name>.402, and
// every status (120) it receives as a line "<code>|<text>" of <dir>/<name>.status, a line of
// <dir>/<name>.pings for every ping it answers, the text of every command (501) as a line of
// <dir>/<name>.commands, and every event as a line
// "<notify type>|<object>|<event id>|<keys>|<text>|<session>,<sequence>" of
// <dir>/<name>.events (an absent text empty, line ends as "\n"), written before the answer,
// and every alert (350) as a line "350|<third word of its destination>|<data in hex>" of
// <dir>/<name>.alerts, and the data of every logon answer (560) in hex as a line of
// <dir>/<name>.560, and every installation request (704) and cancel (702) relayed to it in
// hex as a line of <dir>/<name>.704 or <dir>/<name>.702;
// its collection keeps its records there too (agent_collection.h). The command "refuse"
// (also wrapped as CMD={refuse}) is answered with the status -1 "Refused as asked".
// Scripted answers, for a test that plays a peer which sends what no real one would: when
// <dir>/<name>.answers exists, each of its lines "KEY TYPE HEX" is a message of that type
// and data (HEX, or "-" for none) sent, with the request's command id, to whoever sent a
// request of that key: a command's first two words in upper case ("LIST ENTITIES", a line
// "LIST ENTITIES TYPE HEX"), else its first word ("PREPARE"), or "@TYPE" for a message of
// another type ("@150"). "KEY#N" answers only the Nth such request since the
// file's content last changed, in place of the lines of the plain key. A request whose
// key has no line is served as above. Scripted answers come before the collection's own, and
// scripted commands are written to .commands too.
// The answers to an installation request (@704) go where a real installer sends them: the
// QOR relays the request from itself and names the requesting client session by the install
// id in the request's last 16 bytes. A 705 goes back to the QOR with that install id written
// into its first 16 bytes (the status text follows at byte 16); every other answer (a status
// 120 of the installation's progress) goes to the client session of that id.
#include <signal.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testkit/agent_collection.h"
#include "testkit/agent_password.h"
#include "tmsg/session.h"
#include "tsl/bytes.h"

namespace {

std::atomic<int> g_hang{0};
std::atomic<int> g_exit{0};

void OnSignal(int sig) {
  if (sig == SIGUSR1) g_hang = 1;
  if (sig == SIGUSR2) g_exit = 1;
}

void HangForever() {
  for (;;) pause();
}

std::string Arg(int argc, char** argv, const char* option) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], option) == 0) return argv[i + 1];
  return {};
}

void Reply(HTSESS s, TIPC_MSG* request, long type) {
  TMSG_HEADER h{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(request), &h) != 0) return;
  TSESS_SendMessage(s, type, &h.cmdId, nullptr, 1, &h.sender, 0, nullptr, 2000);
}

void Status(HTSESS s, TIPC_MSG* request, long rc, const char* text) {
  TSL_STATUS e{};
  e.rc = static_cast<int32_t>(rc);
  std::snprintf(e.text, sizeof e.text, "%s", text);
  TSESS_SendStatus(s, request, &e, nullptr);
}

std::string DataText(TIPC_MSG* m) {
  TMSG_HEADER h{};
  TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h);
  const unsigned char* d = TSESS_GetMessageData(m);
  if (d == nullptr || h.dataLength <= 0) return {};
  return std::string(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), static_cast<size_t>(h.dataLength)));
}

// The third word of an object's address: the same for a name whatever its case, in every
// run, and apart from the small numbers that attachments take.
int32_t ObjectWord(const std::string& object) {
  uint32_t h = 2166136261u;
  for (const char c : object) {
    h ^= static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
    h *= 16777619u;
  }
  return static_cast<int32_t>((h & 0x3FFFFFFFu) | 0x40000000u);
}

void AnswerResolve(HTSESS s, TIPC_MSG* request) {
  TMSG_HEADER h{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(request), &h) != 0) return;
  std::string object = DataText(request);
  const size_t end = object.find_first_of(" \t");
  if (end != std::string::npos) object.resize(end);
  if (object.empty()) {
    Status(s, request, -1, "No object name provided");
    return;
  }
  TMSG_TRIPLE from{};
  TSESS_CopyOwnAddress(s, &from);
  from.w[2] = ObjectWord(object);
  TSESS_SendMessage(s, TMSG_TYPE_RESOLVERTN, &h.cmdId, &from, 1, &h.sender, 0, nullptr, 2000);
}

// One received event as a line of <dir>/<name>.events; answered when it asks for it.
void TakeEvent(HTSESS s, TIPC_MSG* m, const std::string& name) {
  TMSG_HEADER h{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h) != 0 || TSESS_ConvertMessage(m, nullptr, 0) != 0) return;
  const unsigned char* d = TSESS_GetMessageData(m);
  const size_t length = d != nullptr && h.dataLength > 0 ? static_cast<size_t>(h.dataLength) : 0;
  if (length < 32) return;
  const auto word = [&](int i) { return tsl::Load32(d, 4 * size_t(i)); };
  const auto text = [&](int i) {
    const int32_t at = word(i);
    if (at <= 0 || static_cast<size_t>(at) >= length) return std::string();
    std::string t(reinterpret_cast<const char*>(d + at), strnlen(reinterpret_cast<const char*>(d + at), length - static_cast<size_t>(at)));
    std::string out;
    for (const char c : t) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
  };
  if (const char* dir = std::getenv("VZK_TEST_AGENT_DIR")) {
    std::ofstream(std::string(dir) + "/" + name + ".events", std::ios::app)
        << word(0) << "|" << text(4) << "|" << text(5) << "|" << text(6) << "|" << text(7) << "|" << h.cmdId.session
        << "," << h.cmdId.sequence << "\n";
  }
  if (word(2) != 0) Status(s, m, 0, "OK");
}

// A record of 32-bit words followed by zero-ended texts; each text names the word that takes
// its offset from the start of the record (an empty text leaves that word 0).
std::vector<unsigned char> Record(const std::vector<int32_t>& words, const std::vector<std::pair<size_t, std::string>>& texts) {
  std::vector<unsigned char> r(words.size() * 4, 0);
  for (size_t i = 0; i < words.size(); ++i) tsl::Store32(r.data(), 4 * i, words[i]);
  for (const auto& [word, text] : texts) {
    if (text.empty()) continue;
    tsl::Store32(r.data(), 4 * word, static_cast<int32_t>(r.size()));
    r.insert(r.end(), text.begin(), text.end());
    r.push_back(0);
  }
  return r;
}

// The fixed time the records carry, so that a test can print it the same way.
constexpr int32_t kRecordTime = 1700000000;

void SendMessages(HTSESS s, TIPC_MSG* request) {
  TMSG_HEADER h{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(request), &h) != 0) return;
  const auto send = [&](long type, const std::vector<unsigned char>& d) {
    TMSG_CMDID id = h.cmdId;
    TSESS_SendMessage(s, type, &id, nullptr, 1, &h.sender, static_cast<long>(d.size()), d.data(), 2000);
  };
  send(TMSG_TYPE_EVENT, Record({3, kRecordTime, 1, 0, 0, 0, 0, 0},
                               {{3, "ALERTER"}, {4, "TA1.DISK"}, {5, "DISKFULL"}, {6, "VOL=C"}, {7, "Disk C is full"}}));
  send(TMSG_TYPE_ALERT, Record({42, 2, kRecordTime, 0, 0, 0}, {{3, "TA1.DISK"}, {4, "DISKWATCH"}, {5, "Disk C is full"}}));
  send(TMSG_TYPE_ALERT, Record({43, 5, kRecordTime, 0, 0, 0}, {{4, "DISKWATCH"}, {5, "No event object"}}));
  send(TMSG_TYPE_VERSION, Record({1, 2, 3, 0}, {}));
  send(TMSG_TYPE_VERSION361, Record({2, 0, 8, 29}, {}));
  TMSG_TRIPLE own{};
  TSESS_CopyOwnAddress(s, &own);
  for (const int32_t percent : {-1, 50}) {
    std::vector<unsigned char> report(152, 0);
    tsl::Store32(report.data(), 0, percent);
    tsl::Store32(report.data(), 4, percent < 0 ? 7 : 0);
    const std::string text = percent < 0 ? "Query running" : "Half way";
    std::memcpy(report.data() + 24, text.data(), text.size());
    TSESS_SendStatusReport(s, request, report.data(), &own);
  }
  Status(s, request, 0, "OK");
}

// The scripted answer to m when the answers file has one; false when it has none.
bool ScriptedAnswer(HTSESS s, TIPC_MSG* m, const std::string& name) {
  const char* dir = std::getenv("VZK_TEST_AGENT_DIR");
  if (dir == nullptr) return false;
  const std::string base = std::string(dir) + "/" + name;
  std::ifstream in(base + ".answers");
  if (!in) return false;
  std::stringstream content;
  content << in.rdbuf();
  static std::string seen;
  static std::map<std::string, int> counts;
  if (content.str() != seen) {
    seen = content.str();
    counts.clear();
  }
  const long type = TSESS_GetMessageType(m);
  const std::string text = type == TMSG_TYPE_COMMAND ? DataText(m) : std::string();
  // The keys of the request, the most precise first: its first two words, then its first.
  std::vector<std::string> keys;
  if (type == TMSG_TYPE_COMMAND) {
    // Words end at a blank or a tab, as the first word always did.
    const size_t firstEnd = std::min(text.find_first_of(" \t"), text.size());
    std::string first = text.substr(0, firstEnd);
    const size_t secondAt = std::min(text.find_first_not_of(" \t", firstEnd), text.size());
    std::string second = text.substr(secondAt, std::min(text.find_first_of(" \t", secondAt), text.size()) - secondAt);
    for (std::string* w : {&first, &second})
      for (char& c : *w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!second.empty()) keys.push_back(first + " " + second);
    keys.push_back(first);
  } else {
    keys.push_back("@" + std::to_string(type));
  }
  struct Answer {
    long type;
    std::vector<unsigned char> data;
  };
  // A line is "KEY TYPE HEX", or "WORD WORD TYPE HEX" for a two-word key.
  std::vector<std::pair<std::string, Answer>> all;
  std::istringstream lines(seen);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string t; words >> t;) w.push_back(t);
    if (w.size() != 3 && w.size() != 4) continue;
    const std::string k = w.size() == 4 ? w[0] + " " + w[1] : w[0];
    const std::string& t = w[w.size() - 2];
    const std::string& hex = w.back();
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) continue;
    Answer a{std::stol(t), {}};
    for (size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2)
      a.data.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    all.emplace_back(k, std::move(a));
  }
  std::vector<Answer> answers;
  for (const std::string& key : keys) {
    const std::string nth = key + "#" + std::to_string(++counts[key]);
    std::vector<Answer> plain, numbered;
    for (const auto& [k, a] : all) {
      if (k == nth) numbered.push_back(a);
      else if (k == key) plain.push_back(a);
    }
    if (answers.empty()) answers = numbered.empty() ? plain : numbered;
  }
  if (answers.empty()) return false;
  if (type == TMSG_TYPE_COMMAND) std::ofstream(base + ".commands", std::ios::app) << text << "\n";
  TMSG_HEADER h{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h) != 0) return true;
  // An installation request names its client by the install id in its last 16 bytes.
  std::string installId;
  if (type == TMSG_TYPE_REQUESTINSTALL) {
    const unsigned char* d = TSESS_GetMessageData(m);
    if (d != nullptr && h.dataLength >= 520)
      installId.assign(reinterpret_cast<const char*>(d + 504), strnlen(reinterpret_cast<const char*>(d + 504), 16));
  }
  for (Answer a : answers) {
    TMSG_CMDID id = h.cmdId;
    TMSG_TRIPLE to = h.sender;
    if (type == TMSG_TYPE_REQUESTINSTALL && a.type == TMSG_TYPE_REQUESTINSTALL_RTN) {
      if (a.data.size() < 16) a.data.resize(16, 0);
      std::fill(a.data.begin(), a.data.begin() + 16, 0);
      std::copy(installId.begin(), installId.end(), a.data.begin());
    } else if (type == TMSG_TYPE_REQUESTINSTALL) {
      to.w[1] = static_cast<int32_t>(std::strtol(installId.c_str(), nullptr, 10));
      to.w[2] = 0;
    }
    TSESS_SendMessage(s, a.type, &id, nullptr, 1, &to, static_cast<long>(a.data.size()),
                      a.data.empty() ? nullptr : a.data.data(), 2000);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "-v") == 0) {
    std::printf("test_agent 1.0\n");
    return 0;
  }
  const std::string name = Arg(argc, argv, "/NAME");
  const std::string ipc = Arg(argc, argv, "/IPC");
  const std::string password = testkit::AgentPassword(Arg(argc, argv, "/PASSWORD"));
  if (name.empty() || ipc.empty()) {
    std::fprintf(stderr, "usage: %s /NAME name /IPC connect /PASSWORD password /CFG database\n", argv[0]);
    return 2;
  }
  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  sigaction(SIGUSR1, &sa, nullptr);
  sigaction(SIGUSR2, &sa, nullptr);
  if (const char* dir = std::getenv("VZK_TEST_AGENT_DIR")) {
    std::ofstream(std::string(dir) + "/" + name + ".pid") << getpid() << "\n";
    TestAgentCollectionSetRecords(std::string(dir) + "/" + name);
  }

  HTSESS s = TSESS_Allocate();
  if (TIPC_IsBadPointer(s)) return 3;
  TSESS_LOGIN login{};
  std::snprintf(login.loginId, sizeof login.loginId, "%s", name.c_str());
  std::snprintf(login.password, sizeof login.password, "%s", password.c_str());
  if (TSESS_Login(s, ipc.c_str(), &login, TSESS_LOGIN_AGENT, 10000) != 0) {
    std::fprintf(stderr, "test_agent %s: login failed\n", name.c_str());
    TSESS_Free(s);
    return 4;
  }
  for (;;) {
    if (g_exit) _exit(0);
    if (g_hang) HangForever();
    TestAgentCollectionTick(s);
    TIPC_MSG* m = TSESS_GetMessage(s, TMSGQ_OLDEST, nullptr, 1, 1, TestAgentCollectionWaitMs(100));
    if (m == reinterpret_cast<TIPC_MSG*>(-2) || m == nullptr) continue;
    // The connection is gone: nothing more to serve.
    if (m == reinterpret_cast<TIPC_MSG*>(-1)) break;
    // Every installation request (704) and cancel (702) it is relayed, as its data in hex, a
    // line of <dir>/<name>.704 or <dir>/<name>.702, also when a scripted answer follows.
    if (const long t = TSESS_GetMessageType(m); t == TMSG_TYPE_REQUESTINSTALL || t == TMSG_TYPE_INSTALLCANCEL) {
      if (const char* dir = std::getenv("VZK_TEST_AGENT_DIR")) {
        TMSG_HEADER h{};
        TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h);
        const unsigned char* d = TSESS_GetMessageData(m);
        static const char kHex[] = "0123456789abcdef";
        std::string hex;
        for (int32_t i = 0; d != nullptr && i < h.dataLength; ++i) {
          hex += kHex[d[i] >> 4];
          hex += kHex[d[i] & 15];
        }
        std::ofstream(std::string(dir) + "/" + name + "." + std::to_string(t), std::ios::app) << hex << "\n";
      }
    }
    if (ScriptedAnswer(s, m, name) || TestAgentCollectionHandle(s, m)) {
      TSESS_FreeMessage(m);
      continue;
    }
    const long type = TSESS_GetMessageType(m);
    if (type == TMSG_TYPE_PING) {
      Reply(s, m, TMSG_TYPE_PING_RTN);
      if (const char* dir = std::getenv("VZK_TEST_AGENT_DIR")) std::ofstream(std::string(dir) + "/" + name + ".pings", std::ios::app) << "ping\n";
    } else if (type == TMSG_TYPE_DISCONNECT) {
      Reply(s, m, TMSG_TYPE_DISCONNECT);
      TSESS_FreeMessage(m);
      break;
    } else if (type == TMSG_TYPE_RESOLVE) {
      AnswerResolve(s, m);
    } else if (type == TMSG_TYPE_EVENT) {
      TakeEvent(s, m, name);
    } else if (type == TMSG_TYPE_STATUS) {
      if (const char* dir = std::getenv("VZK_TEST_AGENT_DIR"); dir != nullptr && TSESS_ConvertMessage(m, nullptr, 0) == 0) {
        TMSG_HEADER h{};
        TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h);
        const unsigned char* d = TSESS_GetMessageData(m);
        if (d != nullptr && h.dataLength >= TMSG_STATUS_BYTES) {
          int32_t rc = 0;
          std::memcpy(&rc, d + 4, 4);
          const std::string text(reinterpret_cast<const char*>(d + 12), strnlen(reinterpret_cast<const char*>(d + 12), 128));
          std::ofstream(std::string(dir) + "/" + name + ".status", std::ios::app) << rc << "|" << text << "\n";
        }
      }
    } else if (type == TMSG_TYPE_CREDENTIALS_RTN) {
      // Every logon answer it is sent, as its data in hex, a line of <dir>/<name>.560.
      if (const char* dir = std::getenv("VZK_TEST_AGENT_DIR")) {
        TMSG_HEADER h{};
        TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h);
        const unsigned char* d = TSESS_GetMessageData(m);
        static const char kHex[] = "0123456789abcdef";
        std::string hex;
        for (int32_t i = 0; d != nullptr && i < h.dataLength; ++i) {
          hex += kHex[d[i] >> 4];
          hex += kHex[d[i] & 15];
        }
        std::ofstream(std::string(dir) + "/" + name + ".560", std::ios::app) << hex << "\n";
      }
    } else if (type == TMSG_TYPE_ALERT) {
      // Every alert it is sent, as "350|<object's third word>|<data in hex>".
      if (const char* dir = std::getenv("VZK_TEST_AGENT_DIR"); dir != nullptr && TSESS_ConvertMessage(m, nullptr, 0) == 0) {
        TMSG_HEADER h{};
        TMSG* hm = TSESS_GetMessageHeader(m);
        TMSG_ReadHeader(hm, &h);
        TMSG_TRIPLE to{};
        TMSG_GetDestination(hm, 0, &to);
        const unsigned char* d = TSESS_GetMessageData(m);
        std::string hex;
        static const char kHex[] = "0123456789abcdef";
        for (int32_t i = 0; d != nullptr && i < h.dataLength; ++i) {
          hex += kHex[d[i] >> 4];
          hex += kHex[d[i] & 15];
        }
        std::ofstream(std::string(dir) + "/" + name + ".alerts", std::ios::app)
            << type << "|" << to.w[2] << "|" << hex << "\n";
      }
    } else if (type == TMSG_TYPE_STARTQOR) {
      // An installer's request: its fields, one record per line, for the test to read.
      TMSG_HEADER h{};
      TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h);
      const unsigned char* d = TSESS_GetMessageData(m);
      if (const char* dir = std::getenv("VZK_TEST_AGENT_DIR"); dir != nullptr && d != nullptr && h.dataLength >= 272) {
        static const int kFields[][2] = {{0, 64}, {64, 32}, {96, 16}, {112, 32}, {144, 64}, {208, 32}, {240, 32}};
        std::string line;
        for (const auto& f : kFields) {
          if (!line.empty()) line += "|";
          line.append(reinterpret_cast<const char*>(d + f[0]),
                      strnlen(reinterpret_cast<const char*>(d + f[0]), static_cast<size_t>(f[1])));
        }
        std::ofstream(std::string(dir) + "/" + name + ".402", std::ios::app) << line << "\n";
      }
    } else if (type == TMSG_TYPE_COMMAND) {
      TMSG_HEADER h{};
      TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h);
      const unsigned char* d = TSESS_GetMessageData(m);
      const std::string text =
          d != nullptr && h.dataLength > 0
              ? std::string(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d),
                                                                       static_cast<size_t>(h.dataLength)))
              : std::string();
      if (text == "hang") HangForever();
      if (text == "exit") _exit(0);
      if (text == "crash") std::abort();
      if (const char* dir = std::getenv("VZK_TEST_AGENT_DIR"); dir != nullptr && text != "RELEASE") {
        std::ofstream(std::string(dir) + "/" + name + ".commands", std::ios::app) << text << "\n";
      }
      if (strcasecmp(text.c_str(), "messages") == 0) SendMessages(s, m);
      else if (text == "refuse" || text.find("CMD={refuse}") != std::string::npos) Status(s, m, -1, "Refused as asked");
      else if (text != "RELEASE") Status(s, m, 0, "OK");
    }
    TSESS_FreeMessage(m);
  }
  TSESS_Free(s);
  return 0;
}
