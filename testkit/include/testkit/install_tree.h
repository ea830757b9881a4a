#pragma once
// An installation tree for tests that run the real programs: a temporary root with bin/,
// cfg/, log/ and data/ (and a registry, event log and unit folder of its own), the real
// server vzkqornt running in it on ephemeral loopback ports, agents defined under AGENTS and
// started by that server, and client sessions logged in as users of chosen capabilities.
//
//   testkit::InstallTree tree;                                  // QOR "QORT", id 7
//   tree.DefineAgent("ANALYZER", testkit::RootProgram("vzkanlz"));
//   testkit::QorServer server(tree);
//   ASSERT_TRUE(server.Start()) << tree.Log("QOR");
//   const pid_t agent = server.AgentPid("ANALYZER");            // the server's child
//   testkit::Session admin;
//   ASSERT_TRUE(admin.Login(server, "ADMIN", testkit::kAdminPassword));
//   ASSERT_TRUE(testkit::CreateUser(admin, "cfg1", "pw1", "config"));
//   testkit::Session cfg1;
//   ASSERT_TRUE(cfg1.Login(server, "cfg1", "pw1"));
//   const testkit::Reply r = cfg1.Command("...", agentTriple);
//   EXPECT_TRUE(tree.WaitForLog("ANALYZER", "ANALYZER shut down"));
//
// Settings are written into cfg/vzkscom.cfg (tree.String, tree.Long) before the server
// starts. Programs run with bin/ as their current folder. Every wait takes a deadline and
// gives false (or an empty Reply) when it passes. Tests that use this link tqorfiles and vzk_testkit.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qorfiles/admin_setup.h"
#include "testkit/data_words.h"
#include "testkit/eventually.h"
#include "tmsg/message.h"
#include "tmsg/queue.h"
#include "tmsg/session.h"
#include "tsl/cfg.h"
#include "tsl/locks.h"
#include "vzk/os/process.h"

namespace testkit {

namespace fs = std::filesystem;

// The line a server logs once its start-up is over and it serves logins.
inline constexpr const char* kReadyLine = "Zelko Varnosk Qor Service ready: ";

// The administrator's password of every tree's security store.
inline constexpr const char* kAdminPassword = "Adm1n-Pw";

// A program of the built installation tree (build/root/bin), and one of the test programs.
inline std::string RootProgram(const std::string& name) {
  return std::string(VZK_TEST_BIN_DIR) + "/../root/bin/" + name;
}
inline std::string TestProgram(const std::string& name) { return std::string(VZK_TEST_BIN_DIR) + "/" + name; }

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The NUL-separated entries of a /proc file of a process.
inline std::vector<std::string> ProcEntries(pid_t pid, const char* file) {
  const std::string raw = ReadFile("/proc/" + std::to_string(pid) + "/" + file);
  std::vector<std::string> out;
  for (size_t i = 0; i < raw.size();) {
    const size_t e = std::min(raw.find('\0', i), raw.size());
    out.push_back(raw.substr(i, e - i));
    i = e + 1;
  }
  return out;
}
inline std::vector<std::string> ProcessArgs(pid_t pid) { return ProcEntries(pid, "cmdline"); }
// The environment a process shows (what it was started with, as it now reads).
inline std::vector<std::string> ProcessEnvironment(pid_t pid) { return ProcEntries(pid, "environ"); }

// The state letter of a process ('R', 'S', 'Z' ...), or 0 when there is none.
inline char ProcessState(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}
inline bool ProcessRunning(pid_t pid) {
  const char s = ProcessState(pid);
  return s != 0 && s != 'Z' && s != 'X';
}
inline pid_t ParentOf(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos ? 0 : static_cast<pid_t>(std::atoi(stat.c_str() + close + 4));
}

// A message as a test looks at it: header fields, the status record of a 120, the data.
struct Reply {
  long type = -1;  // -1: nothing came
  TMSG_CMDID cmdId{};
  TMSG_TRIPLE from{};
  long rc = -99;
  std::string text;
  std::string data;
};

// Decodes and frees m (a message of a session or of a raw queue).
inline Reply Decode(TIPC_MSG* m) {
  Reply r;
  if (TIPC_IsBadPointer(m)) return r;
  TMSG* t = TMSG_GetHeader(m);
  TMSG_HEADER h{};
  if (!TIPC_IsBadPointer(t) && TMSG_ReadHeader(t, &h) == 0) {
    r.type = h.type;
    r.cmdId = h.cmdId;
    r.from = h.sender;
    if (h.type == TMSG_TYPE_STATUS) TMSG_ConvertData(t);
    const unsigned char* d = TMSG_GetDataPtr(t);
    if (d != nullptr && h.dataLength > 0) r.data.assign(reinterpret_cast<const char*>(d), static_cast<size_t>(h.dataLength));
    if (h.type == TMSG_TYPE_STATUS && r.data.size() >= TMSG_STATUS_BYTES) {
      int32_t rc = 0;
      std::memcpy(&rc, r.data.data() + 4, 4);
      r.rc = rc;
      r.text.assign(r.data.data() + 12, strnlen(r.data.data() + 12, 128));
    }
  }
  TMSG_FreeMessage(m);
  return r;
}

inline bool SameId(const TMSG_CMDID& a, const TMSG_CMDID& b) { return a.session == b.session && a.sequence == b.sequence; }

// The rows of a listing answer (310, from this host) with their STRING and LONG cells as
// texts, read at the layout's offsets: dictionary at byte 4, result area at the first word.
inline std::vector<std::vector<std::string>> Rows(const Reply& r) {
  std::vector<std::vector<std::string>> out;
  const std::string& d = r.data;
  auto word = [&](size_t at) { return Word(d, at); };
  if (r.type != TMSG_TYPE_RESULTDICT || d.size() < 4 + TMSG_DICT_HEADER) return out;
  const size_t area = static_cast<size_t>(word(0));
  const int32_t columns = word(4);
  const size_t block = area + 8;
  const int32_t rows = word(block + 4), rowLength = word(block + 8);
  for (int32_t i = 0; i < rows; ++i) {
    const size_t row = block + TMSG_BLOCK_HEADER + static_cast<size_t>(i) * static_cast<size_t>(rowLength);
    std::vector<std::string> cells;
    for (int32_t c = 0; c < columns; ++c) {
      const size_t col = 4 + TMSG_DICT_HEADER + TMSG_DICT_COLUMN * static_cast<size_t>(c);
      const int32_t type = word(col), size = word(col + 12), offset = word(col + 28);
      const size_t at = row + static_cast<size_t>(offset);
      if (at + static_cast<size_t>(size) > d.size()) break;
      if (type == 11) cells.emplace_back(d.data() + at, strnlen(d.data() + at, static_cast<size_t>(size)));
      else if (type == 3) cells.push_back(std::to_string(word(at)));
      else cells.emplace_back();
    }
    out.push_back(cells);
  }
  return out;
}

class InstallTree {
 public:
  explicit InstallTree(const std::string& qorName = "QORT", int32_t qorId = 7) : qorName_(qorName), qorId_(qorId) {
    TSL_InitLocks();
    char templ[] = "/tmp/vzk_tree_XXXXXX";
    root_ = mkdtemp(templ);
    for (const char* d : {"bin", "cfg", "log", "data", "reg", "units"}) fs::create_directories(root_ + "/" + d);
    setenv("VZK_REGISTRY_SYSTEM", (root_ + "/reg/system.cfg").c_str(), 1);
    setenv("VZK_REGISTRY_USER", (root_ + "/reg/user.cfg").c_str(), 1);
    setenv("VZK_SYSTEMD_UNIT_DIR", (root_ + "/units").c_str(), 1);
    setenv("VZK_EVENTLOG_FILE", (root_ + "/events.txt").c_str(), 1);
    String("QOR_INFO", "QorName", qorName);
    Long("QOR_INFO", "QorID", qorId);
    Long("QOR_INFO", "BCastFreq", 0);
    Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1,0");
    Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1,0,CONN01");
    // Every program's log goes to log/ beside bin/, their current folder.
    Long("LOGFILE/DEFAULT", "LOGGING", 1);
    String("LOGFILE/DEFAULT", "PATH", "../log");
    setenv("VZK_ADMIN_PASSWORD", kAdminPassword, 1);
    std::string generated, error;
    TQOR_SetupAdmin((root_ + "/bin/QorSec").c_str(), &generated, &error);
  }
  ~InstallTree() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  InstallTree(const InstallTree&) = delete;
  InstallTree& operator=(const InstallTree&) = delete;

  const std::string& root() const { return root_; }
  std::string bin() const { return root_ + "/bin"; }
  std::string cfgPath() const { return root_ + "/cfg/vzkscom.cfg"; }
  const std::string& qorName() const { return qorName_; }
  int32_t qorId() const { return qorId_; }

  // Settings of a database (the server's by default).
  void String(const std::string& parent, const std::string& name, const std::string& value,
              const std::string& db = {}) const {
    HCFG h = TSL_CfgOpen((db.empty() ? cfgPath() : db).c_str(), TSL_CFG_READWRITE);
    TSL_CfgWrite(h, parent.c_str(), name.c_str(), T_STRING, static_cast<long>(value.size() + 1), value.c_str());
    TSL_CfgClose(h);
  }
  void Long(const std::string& parent, const std::string& name, int32_t value, const std::string& db = {}) const {
    HCFG h = TSL_CfgOpen((db.empty() ? cfgPath() : db).c_str(), TSL_CFG_READWRITE);
    TSL_CfgWrite(h, parent.c_str(), name.c_str(), T_LONG, 4, &value);
    TSL_CfgClose(h);
  }
  void Listener(const std::string& name, const std::string& cs) const {
    String("LISTENERS/" + name, "ConnectString", cs);
  }

  // Puts a program into bin/ (a link to the built one) and gives its path there.
  std::string Install(const std::string& program) const {
    const std::string to = bin() + "/" + fs::path(program).filename().string();
    std::error_code ec;
    if (!fs::exists(to, ec)) fs::create_symlink(fs::absolute(program), to, ec);
    return to;
  }
  // An agent under AGENTS that the server starts (autoStart 1) with the program from bin/.
  std::string DefineAgent(const std::string& name, const std::string& program, int32_t autoStart = 1,
                          const std::string& type = "ANALYZER") const {
    const std::string pgm = Install(program);
    const std::string key = "AGENTS/" + name;
    Long(key, "AutoStart", autoStart);
    Long(key, "TerminateIntervalSEC", 5);
    String(key, "Type", type);
    String(key, "PGMFile", pgm);
    String(key, "ConnectString", "SOCKET,STREAM,SERVER,127.0.0.1,0");
    return pgm;
  }

  // An agent as the generated default configuration (build/root/cfg/vzkscom.cfg) defines it
  // under AGENTS/<name>, every value copied (its type, subtype, time-outs ...), with the
  // program from bin/ and, when given, its own CFGFILE. False when the default
  // configuration does not define the agent.
  bool DefineShippedAgent(const std::string& name, const std::string& program, const std::string& cfgFile = {}) const {
    const std::string key = "AGENTS/" + name;
    HCFG from = TSL_CfgOpen(RootProgram("../cfg/vzkscom.cfg").c_str(), 0);
    if (TSL_CfgBadHandle(from)) return false;
    std::vector<char> names(8192, 0);
    const long n = TSL_CfgBldNameList(from, key.c_str(), T_ANY, static_cast<long>(names.size()), names.data());
    HCFG to = TSL_CfgOpen(cfgPath().c_str(), TSL_CFG_READWRITE);
    bool any = false;
    for (size_t p = 0; n > 0 && p < names.size() && names[p] != 0;) {
      const std::string entry(names.data() + p);
      p += entry.size() + 1;
      std::vector<char> value(TSL_CFG_MAXVALUE + 1, 0);
      long type = 0;
      const long got = TSL_CfgRead(from, key.c_str(), entry.c_str(), T_ANY, TSL_CFG_MAXVALUE, nullptr, value.data(), &type);
      if (got < 0 || type == T_KEY) continue;
      TSL_CfgWrite(to, key.c_str(), entry.c_str(), type, type == T_STRING ? static_cast<long>(strlen(value.data()) + 1) : got,
                   value.data());
      any = true;
    }
    TSL_CfgClose(to);
    TSL_CfgClose(from);
    if (!any) return false;
    String(key, "PGMFile", Install(program));
    if (!cfgFile.empty()) String(key, "CFGFile", cfgFile);
    return true;
  }

  // The generated default configuration (build/root/cfg/vzkscom.cfg) as the server's
  // database, with this tree's QOR name, id and ephemeral loopback listeners.
  void UseGeneratedConfiguration() const {
    fs::copy_file(RootProgram("../cfg/vzkscom.cfg"), cfgPath(), fs::copy_options::overwrite_existing);
    String("QOR_INFO", "QorName", qorName_);
    Long("QOR_INFO", "QorID", qorId_);
    Long("QOR_INFO", "BCastFreq", 0);
    Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1,0");
    Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1,0,CONN01");
  }

  std::string LogPath(const std::string& name) const { return root_ + "/log/" + name + ".log"; }
  std::string Log(const std::string& name) const { return ReadFile(LogPath(name)); }
  // Waits until log/<name>.log holds text after its first `from` bytes.
  bool WaitForLog(const std::string& name, const std::string& text, long timeoutMs = 30000, size_t from = 0) const {
    return Eventually([&] {
      const std::string l = Log(name);
      return l.size() > from && l.find(text, from) != std::string::npos;
    }, timeoutMs);
  }

  // Starts argv in `folder` (bin/ when empty) with env entries ("NAME=value") on top of ours
  // and its standard output into `output` (a file of the tree's root when relative); its
  // standard error into `errorOutput` likewise when one is given.
  vzk::os::Process Start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                         const std::string& output = "out.txt", const std::string& folder = {},
                         const std::string& errorOutput = {}) const {
    vzk::os::SpawnSpec spec;
    spec.argv = argv;
    spec.env = env;
    spec.stdinPath = "/dev/null";
    spec.stdoutPath = output.empty() || output[0] == '/' ? output : root_ + "/" + output;
    int err = -1;
    if (!errorOutput.empty()) {
      const std::string path = errorOutput[0] == '/' ? errorOutput : root_ + "/" + errorOutput;
      err = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      spec.stderrFd = err;
    }
    const auto cwd = fs::current_path();
    fs::current_path(folder.empty() ? bin() : folder);
    vzk::os::Process p;
    vzk::os::Spawn(spec, p);
    fs::current_path(cwd);
    if (err >= 0) close(err);
    return p;
  }
  std::string Output(const std::string& output = "out.txt") const { return ReadFile(root_ + "/" + output); }
  // Waits for p to end: its exit code, or -1 (killed when it did not end in time).
  static int Finish(vzk::os::Process& p, long timeoutMs = 60000) {
    int st = 0;
    if (p.Wait(timeoutMs, &st) != 0) {
      p.Signal(SIGKILL);
      p.Wait(-1, &st);
      return -1;
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }

 private:
  std::string root_;
  std::string qorName_;
  int32_t qorId_;
};

// The real server in a tree, run with -debug from bin/.
class QorServer {
 public:
  explicit QorServer(InstallTree& tree) : tree_(tree) {}
  ~QorServer() {
    if (running_) {
      const auto agents = Children();
      process_.Signal(SIGTERM);
      InstallTree::Finish(process_, 20000);
      EndLeftovers(agents);
      ShowErrors();
    }
  }
  QorServer(const QorServer&) = delete;
  QorServer& operator=(const QorServer&) = delete;

  // Starts it and waits until it serves (its log's "ready" line: start-up, with the agents
  // it starts, is over); false when it did not.
  bool Start(long timeoutMs = 30000) {
    // A restart in the same tree: only a ready line of this start counts, in the log as it
    // was or in a new one (a log kept in generations starts afresh).
    struct stat before {};
    const bool had = ::stat(tree_.LogPath("QOR").c_str(), &before) == 0;
    // A test that dies (a crash, a sanitizer's report, a kill at its time-out) runs no
    // destructor: the server is killed with it, and its standard error is not the test's,
    // which CTest reads until every holder has closed it.
    process_ = tree_.Start({"setpriv", "--pdeathsig", "KILL", "--", RootProgram("vzkqornt"), "-debug"}, {}, "qor.out",
                           {}, "qor.err");
    running_ = process_.started();
    const bool ready = running_ && Eventually([&] {
      struct stat now {};
      if (::stat(tree_.LogPath("QOR").c_str(), &now) != 0) return false;
      const bool same = had && now.st_ino == before.st_ino;
      const size_t from = same ? static_cast<size_t>(before.st_size) : 0;
      const std::string l = tree_.Log("QOR");
      return l.size() > from && l.find(kReadyLine, from) != std::string::npos;
    }, timeoutMs);
    if (!ready) return false;
    const std::string ip = ReadFile(tree_.root() + "/cfg/ipaddr.txt");
    if (ip.rfind("127.0.0.1,", 0) != 0) return false;
    port_ = std::atoi(ip.c_str() + 10);
    return port_ > 0;
  }
  // SIGTERM; the exit code.
  int Stop(long timeoutMs = 20000) {
    if (!running_) return -1;
    running_ = false;
    const auto agents = Children();
    process_.Signal(SIGTERM);
    const int rc = InstallTree::Finish(process_, timeoutMs);
    EndLeftovers(agents);
    ShowErrors();
    return rc;
  }
  pid_t pid() const { return process_.pid(); }
  int port() const { return port_; }
  std::string connect() const { return "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(port_); }
  InstallTree& tree() const { return tree_; }
  TMSG_TRIPLE triple() const { return TMSG_TRIPLE{{tree_.qorId(), 0, 0}}; }

  // The running child of the server started for agent `name` (not `other`), or 0.
  pid_t AgentPid(const std::string& name, long timeoutMs = 30000, pid_t other = 0) const {
    pid_t found = 0;
    Eventually([&] {
      for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string n = e.path().filename().string();
        if (n.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t p = static_cast<pid_t>(std::atoi(n.c_str()));
        if (p == other || ParentOf(p) != process_.pid() || !ProcessRunning(p)) continue;
        const auto args = ProcessArgs(p);
        if (args.size() > 2 && args[1] == "/NAME" && args[2] == name) {
          found = p;
          return true;
        }
      }
      return false;
    }, timeoutMs);
    return found;
  }

 private:
  // The server's children now, with their command lines.
  std::vector<std::pair<pid_t, std::vector<std::string>>> Children() const {
    std::vector<std::pair<pid_t, std::vector<std::string>>> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
      const std::string n = e.path().filename().string();
      if (n.find_first_not_of("0123456789") != std::string::npos) continue;
      const pid_t p = static_cast<pid_t>(std::atoi(n.c_str()));
      if (ParentOf(p) == process_.pid()) out.emplace_back(p, ProcessArgs(p));
    }
    return out;
  }
  // What the server and its agents wrote to standard error (a sanitizer's report ...),
  // passed on into the test's output once they ended.
  void ShowErrors() const {
    const std::string e = ReadFile(tree_.root() + "/qor.err");
    if (!e.empty()) std::fprintf(stderr, "%s", e.c_str());
  }
  // An agent that outlives its server would hold the test's output open (and so keep
  // CTest waiting) for as long as it runs: the agents get a while to end, then are killed.
  static void EndLeftovers(const std::vector<std::pair<pid_t, std::vector<std::string>>>& agents) {
    const auto left = [&](const std::pair<pid_t, std::vector<std::string>>& a) {
      return ProcessRunning(a.first) && ProcessArgs(a.first) == a.second;
    };
    if (Eventually([&] {
          for (const auto& a : agents)
            if (left(a)) return false;
          return true;
        }, 30000))
      return;
    for (const auto& a : agents) {
      if (!left(a)) continue;
      std::fprintf(stderr, "testkit: agent %d (%s) outlived its server: killed\n", static_cast<int>(a.first),
                   a.second.empty() ? "?" : a.second[0].c_str());
      kill(a.first, SIGKILL);
    }
  }

  InstallTree& tree_;
  vzk::os::Process process_;
  bool running_ = false;
  int port_ = 0;
};

// A client session of a server.
class Session {
 public:
  Session() = default;
  ~Session() {
    if (s_ != nullptr) {
      if (TSESS_IsLoggedIn(s_) == 1) TSESS_Logoff(s_, 2000);
      TSESS_Free(s_);
    }
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool Login(const QorServer& server, const std::string& user, const std::string& password,
             long type = TSESS_LOGIN_CLIENT) {
    qor_ = server.triple();
    s_ = TSESS_Allocate();
    if (TIPC_IsBadPointer(s_)) {
      s_ = nullptr;
      return false;
    }
    TSESS_LOGIN l{};
    std::snprintf(l.loginId, sizeof l.loginId, "%s", user.c_str());
    std::snprintf(l.password, sizeof l.password, "%s", password.c_str());
    return TSESS_Login(s_, server.connect().c_str(), &l, type, 10000) == 0;
  }
  HTSESS get() const { return s_; }
  TMSG_TRIPLE own() const {
    TMSG_TRIPLE t{};
    TSESS_CopyOwnAddress(s_, &t);
    return t;
  }

  // Sends a message without waiting; its command id (a new one unless given).
  TMSG_CMDID Send(long type, const TMSG_TRIPLE& to, const std::string& data = {}, TMSG_CMDID id = {0, 0}) {
    TSESS_SendMessage(s_, type, &id, nullptr, 1, &to, static_cast<long>(data.size()),
                      data.empty() ? nullptr : data.data(), 5000);
    return id;
  }
  // A command text (with its terminating zero) to `to`, the own QOR when absent.
  TMSG_CMDID SendCommand(const std::string& text, const TMSG_TRIPLE* to = nullptr) {
    return Send(TMSG_TYPE_COMMAND, to != nullptr ? *to : qor_, std::string(text.c_str(), text.size() + 1));
  }
  Reply Wait(const TMSG_CMDID& id, long timeoutMs = 30000) {
    return Decode(TSESS_GetMessage(s_, TMSGQ_BY_CMDID, &id, 1, 1, timeoutMs));
  }
  Reply Next(long timeoutMs = 30000) { return Decode(TSESS_GetMessage(s_, TMSGQ_OLDEST, nullptr, 1, 1, timeoutMs)); }
  Reply Command(const std::string& text, const TMSG_TRIPLE* to = nullptr, long timeoutMs = 30000) {
    return Wait(SendCommand(text, to), timeoutMs);
  }
  // The address of an object path ("QORT.ANALYZER"); all zero when it does not resolve.
  TMSG_TRIPLE Resolve(const std::string& path, long timeoutMs = 30000) {
    TMSG_TRIPLE t{};
    if (TSESS_ResolveObject(s_, path.c_str(), &t, timeoutMs) != 0) t = TMSG_TRIPLE{};
    return t;
  }

 private:
  HTSESS s_ = nullptr;
  TMSG_TRIPLE qor_{};
};

// Makes a user through the command language of admin's server; caps is the capability list
// ("admin", "config", "user", "config,user", or "" for none).
inline bool CreateUser(Session& admin, const std::string& name, const std::string& password, const std::string& caps) {
  const Reply r = admin.Command("create user " + name + " password = " + password + " cap = \"" + caps + "\"");
  return r.type == TMSG_TYPE_STATUS && r.rc == 0;
}

}  // namespace testkit
