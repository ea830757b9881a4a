// Three real servers on loopback: enumeration, QOR logins, the QOR ping, explicit and
// automatic virtual logins to the test agent under the second server, their removal, a
// lost inter-QOR session and the LIST commands.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qorfiles/security.h"
#include "testkit/free_ports.h"
#include "testkit/server_tree.h"
#include "tmsg/enum.h"
#include "tmsg/session.h"
#include "tsl/locks.h"
#include "tsl/result.h"

namespace {

constexpr const char* kSecret = "SiteSecret7";

// A base port p with p .. p + 8 free for TCP and UDP: three servers take p + 3i (clients),
// p + 3i + 1 (enumeration) and p + 3i + 2 (heartbeats).
int FreeBase() { return testkit::FreePortRun(9); }

void AddUser(const ServerTree& tree, const char* name, const char* password, uint32_t mask) {
  TSEC_CONTEXT* c = TSEC_Begin((tree.root() + "/bin/QorSec").c_str());
  ASSERT_NE(c, nullptr);
  TSEC_USER u{};
  std::snprintf(u.name, sizeof u.name, "%s", name);
  TSEC_ScramblePassword(password, u.password);
  u.mask = mask;
  TSEC_Add(c, TSEC_KIND_USER, &u);
  TSEC_End(c);
}

struct Server {
  ServerTree tree;
  vzk::os::Process process;
  std::string name;
  int32_t id = 0;
  int port = 0;
  bool running = false;
  std::string connect() const { return "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(port); }
  void Start() {
    process = tree.Start({"-debug"});
    running = true;
  }
  void Kill() {
    if (!running) return;
    process.Signal(SIGKILL);
    int st = 0;
    process.Wait(-1, &st);
    running = false;
  }
  ~Server() {
    if (running) {
      process.Signal(SIGTERM);
      ServerTree::Finish(process, 20000);
    }
  }
};

struct Answer {
  long type = -1;
  long rc = -99;
  std::string text;
  std::vector<unsigned char> data;
};

Answer Decode(TIPC_MSG* m) {
  Answer a;
  if (TIPC_IsBadPointer(m)) return a;
  a.type = TSESS_GetMessageType(m);
  TSESS_ConvertMessage(m, nullptr, 0);
  TMSG_HEADER h{};
  TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h);
  const unsigned char* d = TSESS_GetMessageData(m);
  if (d != nullptr && h.dataLength > 0) a.data.assign(d, d + h.dataLength);
  if (a.type == TMSG_TYPE_STATUS && a.data.size() >= TMSG_STATUS_BYTES) {
    int32_t rc = 0;
    std::memcpy(&rc, d + 4, 4);
    a.rc = rc;
    a.text.assign(reinterpret_cast<const char*>(d + 12), strnlen(reinterpret_cast<const char*>(d + 12), 128));
  }
  TSESS_FreeMessage(m);
  return a;
}

class Client {
 public:
  ~Client() {
    if (s_ != nullptr) {
      if (TSESS_IsLoggedIn(s_) == 1) TSESS_Logoff(s_, 2000);
      TSESS_Free(s_);
    }
  }
  bool Login(const Server& server, const char* user, const char* password) {
    qor_ = TMSG_TRIPLE{{server.id, 0, 0}};
    s_ = TSESS_Allocate();
    TSESS_LOGIN l{};
    std::snprintf(l.loginId, sizeof l.loginId, "%s", user);
    std::snprintf(l.password, sizeof l.password, "%s", password);
    return TSESS_Login(s_, server.connect().c_str(), &l, TSESS_LOGIN_CLIENT, 10000) == 0;
  }
  void Logoff() { TSESS_Logoff(s_, 5000); }
  HTSESS get() const { return s_; }
  // Sends text to `to` (the own QOR when absent) and waits for the answer with its id.
  Answer Command(const std::string& text, const TMSG_TRIPLE* to = nullptr, long timeoutMs = 15000) {
    TMSG_CMDID id{0, 0};
    if (TSESS_SendMessage(s_, TMSG_TYPE_COMMAND, &id, nullptr, 1, to != nullptr ? to : &qor_,
                          static_cast<long>(text.size() + 1), text.c_str(), 2000) <= 0)
      return {};
    return Decode(TSESS_GetMessage(s_, TMSGQ_BY_CMDID, &id, 1, 1, timeoutMs));
  }
  // The next message whatever its id.
  Answer Next(long timeoutMs = 15000) { return Decode(TSESS_GetMessage(s_, TMSGQ_OLDEST, nullptr, 1, 1, timeoutMs)); }
  // Sends without waiting; the command id out.
  TMSG_CMDID Send(const std::string& text, const TMSG_TRIPLE& to) {
    TMSG_CMDID id{0, 0};
    TSESS_SendMessage(s_, TMSG_TYPE_COMMAND, &id, nullptr, 1, &to, static_cast<long>(text.size() + 1), text.c_str(),
                      2000);
    return id;
  }
  Answer Wait(const TMSG_CMDID& id, long timeoutMs = 15000) {
    return Decode(TSESS_GetMessage(s_, TMSGQ_BY_CMDID, &id, 1, 1, timeoutMs));
  }
  int32_t sessionId() {
    TMSG_TRIPLE t{};
    TSESS_CopyOwnAddress(s_, &t);
    return t.w[1];
  }

 private:
  HTSESS s_ = nullptr;
  TMSG_TRIPLE qor_{};
};

// Rows of a LIST answer (310) as "cell|cell|..." with the string and number cells.
std::vector<std::string> Rows(const Answer& a) {
  std::vector<std::string> out;
  if (a.type != TMSG_TYPE_RESULTDICT || a.data.size() < 4) return out;
  int32_t off = 0;
  std::memcpy(&off, a.data.data(), 4);
  const auto* dict = reinterpret_cast<const TDICT*>(a.data.data() + 4);
  const auto* b = reinterpret_cast<const TDATABLOCK*>(a.data.data() + off + 8);
  for (long r = 0; r < tsl::BlockRowCount(b); ++r) {
    const unsigned char* row = tsl::BlockRows(b) + r * tsl::BlockRowLength(b);
    std::string line;
    for (int c = 0; c < tsl::DictColumnCount(dict); ++c) {
      const TDICTCOL* col = tsl::DictColumn(dict, c);
      if (c > 0) line += "|";
      const unsigned char* cell = row + tsl::ColOffset(col);
      if (tsl::ColType(col) == TSL_TYPE_STRING)
        line += std::string(reinterpret_cast<const char*>(cell), strnlen(reinterpret_cast<const char*>(cell), tsl::ColSize(col)));
      else if (tsl::ColType(col) == TSL_TYPE_LONG)
        line += std::to_string(tsl::Load32(cell, 0));
    }
    out.push_back(line);
  }
  return out;
}

bool Contains(const std::vector<std::string>& rows, const std::string& prefix) {
  for (const auto& r : rows)
    if (r.rfind(prefix, 0) == 0) return true;
  return false;
}

template <class F>
bool Eventually(F f, long timeoutMs = 20000) {
  for (long t = 0; t < timeoutMs; t += 100) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

class ThreeQors : public ::testing::Test {
 protected:
  // Enumeration listeners on every address with periodic replies, and no configured logins.
  virtual bool Broadcasting() const { return false; }
  void SetUp() override {
    TSL_InitLocks();
    base_ = FreeBase();
    ASSERT_NE(base_, 0);
    const char* names[] = {"QORA", "QORB", "QORC"};
    for (int i = 0; i < 3; ++i) {
      auto s = std::make_unique<Server>();
      s->name = names[i];
      s->id = i + 1;
      s->port = base_ + 3 * i;
      ServerTree& t = s->tree;
      t.String("QOR_INFO", "QorName", s->name);
      t.Long("QOR_INFO", "QorID", s->id);
      t.String("QOR_INFO", "DomainName", i == 2 ? "OPS" : "SALES");
      t.String("QOR_INFO", "Qor2QorSecret", kSecret);
      t.Long("QOR_INFO", "BCastFreq", Broadcasting() ? 2 : 0);
      t.Long("QOR_INFO", "MaxBlockForQor2Qor", 3);
      t.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(s->port));
      t.Listener("ENUM01", std::string("SOCKET,DGRAM,SERVER,") + (Broadcasting() ? "0.0.0.0," : "127.0.0.1,") +
                               std::to_string(s->port + 1) + ",CONN01");
      for (const char* u : {"ops1", "ops2"}) AddUser(t, u, "ops-pw", 1u << TSEC_CAP_USER);
      servers_.push_back(std::move(s));
    }
    // The test agent runs under the second server.
    ServerTree& b = servers_[1]->tree;
    const std::string program = b.root() + "/bin/test_agent";
    fs::copy_file(std::string(VZK_TEST_BIN_DIR) + "/test_agent", program);
    fs::permissions(program, fs::perms::owner_all);
    b.Long("AGENTS/TA1", "AutoStart", 1);
    b.Long("AGENTS/TA1", "TerminateIntervalSEC", 1);
    b.String("AGENTS/TA1", "PGMFile", program);
    b.String("AGENTS/TA1", "ConnectString", "SOCKET,STREAM,SERVER,127.0.0.1,0");
    // The first server logs in to the other two at its start.
    ServerTree& a = servers_[0]->tree;
    for (int i : {1, 2}) {
      if (Broadcasting()) break;
      const std::string key = "QORS/" + servers_[i]->name;
      a.Long(key.c_str(), "AutoLogin", 1);
      a.Long(key.c_str(), "QorID", servers_[i]->id);
      a.String(key.c_str(), "ConnectString", servers_[i]->connect());
    }
    for (int i : {1, 2, 0}) {
      servers_[i]->Start();
      ASSERT_TRUE(servers_[i]->tree.WaitForLog("started successfully!")) << servers_[i]->tree.log();
    }
  }
  Server& A() { return *servers_[0]; }
  Server& B() { return *servers_[1]; }
  Server& C() { return *servers_[2]; }

  int base_ = 0;
  std::vector<std::unique_ptr<Server>> servers_;
};

TEST_F(ThreeQors, EnumerationFindsAllThreeWithTheirReplies) {
  HTSESS s = TSESS_Allocate();
  const std::string target = "127.0.0.1," + std::to_string(base_);
  ASSERT_EQ(TSESS_SendQorRequest(s, TIPC_CLASS_SOCKET, target.c_str()), 0);
  TRESULT* r = nullptr;
  TDICT* d = nullptr;
  ASSERT_EQ(TSESS_EnumQors(s, &r, &d, 1000), 3);
  std::vector<std::string> rows;
  const TDATABLOCK* b = CONST_TRESULT_getBlockBySlot(r, 0);
  for (long i = 0; i < 3; ++i) {
    const char* row = reinterpret_cast<const char*>(tsl::BlockRows(b) + i * TSESS_QORINFO_ROW);
    rows.push_back(std::string(row + 4) + "|" + (row + 36) + "|" + (row + 68) + "|" + (row + 84));
  }
  std::sort(rows.begin(), rows.end());
  for (int i = 0; i < 3; ++i) {
    const Server& sv = *servers_[static_cast<size_t>(i)];
    EXPECT_EQ(rows[static_cast<size_t>(i)], sv.name + "|" + (i == 2 ? "OPS" : "SALES") + "|" + std::to_string(sv.id) +
                                                "|" + sv.connect());
  }
  TRESULT_destroy(r);
  std::free(d);
  TSESS_Free(s);
}

TEST_F(ThreeQors, LoginsPingVirtualLoginsAndTheirEnd) {
  // The start-up logins: each side lists the other as a QOR session.
  Client a1;
  ASSERT_TRUE(a1.Login(A(), "ops1", "ops-pw"));
  const auto sessionsA = Rows(a1.Command("LIST SESSIONS"));
  EXPECT_TRUE(Contains(sessionsA, "QORB|Qor")) << ::testing::PrintToString(sessionsA);
  EXPECT_TRUE(Contains(sessionsA, "QORC|Qor"));
  EXPECT_NE(A().tree.log().find("QorLogin: 1 ==> <2, QORB, " + B().connect() + ">"), std::string::npos);
  EXPECT_NE(A().tree.log().find("payload method 1 with QORB"), std::string::npos) << A().tree.log();
  Client b1;
  ASSERT_TRUE(b1.Login(B(), "ops1", "ops-pw"));
  EXPECT_TRUE(Contains(Rows(b1.Command("LIST SESSIONS")), "QORA|Qor"));
  ASSERT_TRUE(Eventually([&] { return Contains(Rows(b1.Command("LIST AGENTS")), "TA1|"); }));

  Answer p = a1.Command("PINGQOR QORB");
  EXPECT_EQ(p.rc, 0);
  EXPECT_EQ(p.text, "QORB is here!");
  EXPECT_EQ(a1.Command("PINGQOR QORX").text, "QORX is NOT here!");

  // LIST QORS from the QOR data file: the QORs learnt from the logins are there.
  const auto qors = Rows(a1.Command("LIST QORS"));
  EXPECT_TRUE(Contains(qors, "2|QORB|SALES|" + B().connect() + "|0|1")) << ::testing::PrintToString(qors);
  EXPECT_TRUE(Contains(qors, "3|QORC|OPS|"));
  EXPECT_EQ(Rows(a1.Command("LIST QORS = OPS")).size(), 1u);
  EXPECT_EQ(Rows(a1.Command("LIST DOMAINS")), (std::vector<std::string>{"SALES", "OPS"}));
  EXPECT_EQ(a1.Command("LIST STUFF").text, "Unrecognized list command");

  // Explicit virtual login: the relayed answer comes with the command id of the 116.
  a1.Send("VLOGINTO QORB ops1 ops-pw", TMSG_TRIPLE{{1, 0, 0}});
  Answer v = a1.Next();
  EXPECT_EQ(v.rc, 0);
  EXPECT_EQ(v.text, "VLogin <ops1(ops1), 1, " + std::to_string(a1.sessionId()) + "> ==> QORB  OK!\n");
  EXPECT_EQ(Rows(a1.Command("LIST VLOGINS")), (std::vector<std::string>{"ops1|QORA|QORB"}));
  EXPECT_EQ(Rows(b1.Command("LIST VLOGINS")), (std::vector<std::string>{"ops1|QORA|QORB"}));
  a1.Send("VLOGINTO QORB ops1 wrong", TMSG_TRIPLE{{1, 0, 0}});
  EXPECT_EQ(a1.Next().text, "VLogin <ops1(ops1), 1, " + std::to_string(a1.sessionId()) + "> ==> QORB  NOT OK!\n");
  EXPECT_EQ(Rows(a1.Command("LIST VLOGINS")), (std::vector<std::string>{"ops1|QORA|QORB"}));
  // Another user for the same session: the new credentials count once QORB accepts them.
  a1.Send("VLOGINTO QORB ops2 ops-pw", TMSG_TRIPLE{{1, 0, 0}});
  EXPECT_EQ(a1.Next().text, "VLogin <ops1(ops2), 1, " + std::to_string(a1.sessionId()) + "> ==> QORB  UPDATED OK!\n");
  EXPECT_EQ(Rows(a1.Command("LIST VLOGINS")), (std::vector<std::string>{"ops2|QORA|QORB"}));
  EXPECT_EQ(Rows(b1.Command("LIST VLOGINS")), (std::vector<std::string>{"ops2|QORA|QORB"}));

  // A command of the language that arrives through the virtual login is checked against
  // the user it was made for: ops1 may not create users on QORB.
  const TMSG_TRIPLE qorB{{2, 0, 0}};
  Answer refused = a1.Command("create user intruder password = x", &qorB);
  EXPECT_EQ(refused.rc, -1);
  EXPECT_EQ(refused.text, "Insufficient user capability for this command");

  // Through it, a collection of the agent on QORB.
  TMSG_TRIPLE agent{};
  ASSERT_EQ(TSESS_ResolveObject(a1.get(), "QORB.TA1", &agent, 10000), 0);
  EXPECT_EQ(agent.w[0], 2);
  Answer att = a1.Command("attach CPU", &agent);
  EXPECT_EQ(att.type, TMSG_TYPE_RESULTDICT) << att.text;

  // The ATTACH command of the QOR passes a path of another QOR on to that QOR.
  const TMSG_TRIPLE anyQor{{0, 0, 0}};
  Answer viaCommand = a1.Command("ATTACH QORB.TA1.CPU", &anyQor);
  EXPECT_EQ(viaCommand.type, TMSG_TYPE_RESULTDICT) << viaCommand.text;
  EXPECT_EQ(a1.Command("ATTACH QORB", &anyQor).text, "QORA: No object specified on attach request!");

  // Automatic virtual login: a second client without one.
  Client a2;
  ASSERT_TRUE(a2.Login(A(), "ops2", "ops-pw"));
  Answer auto1 = a2.Command("attach CPU", &agent);
  EXPECT_EQ(auto1.type, TMSG_TYPE_RESULTDICT) << auto1.text;
  EXPECT_TRUE(Eventually([&] { return Contains(Rows(b1.Command("LIST VLOGINS")), "ops2|QORA|QORB"); }));

  // Logging off ends the virtual logins on the other side too (118).
  a2.Logoff();
  a1.Logoff();
  EXPECT_TRUE(Eventually([&] { return Rows(b1.Command("LIST VLOGINS")).empty(); }));
}

TEST_F(ThreeQors, RefusedAutomaticLoginPromptsTheConsoleAndKeepsItsOtherMessages) {
  // ops3 has another password on QORB: the automatic login is refused, the console is asked.
  AddUser(A().tree, "ops3", "pw-on-a", 1u << TSEC_CAP_USER);
  AddUser(B().tree, "ops3", "pw-on-b", 1u << TSEC_CAP_USER);
  Client a3;
  ASSERT_TRUE(a3.Login(A(), "ops3", "pw-on-a"));
  TMSG_TRIPLE agent{};
  // Generous waits: each step is a round trip through both servers, which a loaded machine slows.
  ASSERT_EQ(TSESS_ResolveObject(a3.get(), "QORB.TA1", &agent, 60000), 0) << A().tree.log() << B().tree.log();
  const TMSG_CMDID attach = a3.Send("attach CPU", agent);
  // The prompt (550) comes while the server waits; a command sent before the answer must
  // still be answered afterwards.
  TIPC_MSG* prompt = TSESS_GetMessage(a3.get(), TMSGQ_OLDEST, nullptr, 1, 1, 60000);
  ASSERT_FALSE(TIPC_IsBadPointer(prompt)) << A().tree.log() << B().tree.log();
  ASSERT_EQ(TSESS_GetMessageType(prompt), TMSG_TYPE_CREDENTIALS);
  TMSG_HEADER ph{};
  TMSG_ReadHeader(TSESS_GetMessageHeader(prompt), &ph);
  const unsigned char* pd = TSESS_GetMessageData(prompt);
  EXPECT_STREQ(reinterpret_cast<const char*>(pd + 32), "ops3");
  const TMSG_CMDID ping = a3.Send("PINGQOR QORB", TMSG_TRIPLE{{1, 0, 0}});
  unsigned char answer[108] = {};
  std::memcpy(answer + 12, "ops3", 4);
  // The console's answer holds the password scrambled.
  TSEC_ScramblePassword("pw-on-b", reinterpret_cast<char*>(answer + 44));
  TMSG_CMDID pid = ph.cmdId;
  EXPECT_GT(TSESS_SendMessage(a3.get(), TMSG_TYPE_CREDENTIALS_RTN, &pid, nullptr, 1, &ph.sender, sizeof answer, answer,
                              2000),
            0);
  TSESS_FreeMessage(prompt);
  Answer att = a3.Wait(attach, 60000);
  EXPECT_EQ(att.type, TMSG_TYPE_RESULTDICT) << att.text << A().tree.log() << B().tree.log();
  EXPECT_EQ(a3.Wait(ping, 60000).text, "QORB is here!");
}

TEST_F(ThreeQors, AConsoleThatIsAskedForCredentialsHoldsNobodyElseUp) {
  AddUser(A().tree, "ops4", "pw-on-a", 1u << TSEC_CAP_USER);
  AddUser(B().tree, "ops4", "pw-on-b", 1u << TSEC_CAP_USER);
  Client a4, a1;
  ASSERT_TRUE(a4.Login(A(), "ops4", "pw-on-a"));
  ASSERT_TRUE(a1.Login(A(), "ops1", "ops-pw"));
  TMSG_TRIPLE agent{};
  ASSERT_EQ(TSESS_ResolveObject(a4.get(), "QORB.TA1", &agent, 60000), 0) << A().tree.log() << B().tree.log();
  const TMSG_CMDID attach = a4.Send("attach CPU", agent);
  TIPC_MSG* prompt = TSESS_GetMessage(a4.get(), TMSGQ_OLDEST, nullptr, 1, 1, 60000);
  ASSERT_FALSE(TIPC_IsBadPointer(prompt)) << A().tree.log() << B().tree.log();
  ASSERT_EQ(TSESS_GetMessageType(prompt), TMSG_TYPE_CREDENTIALS);
  TMSG_HEADER ph{};
  TMSG_ReadHeader(TSESS_GetMessageHeader(prompt), &ph);
  TSESS_FreeMessage(prompt);
  // While the console has not answered, the server serves another console: its answer comes
  // before anything that ends the asked console's wait.
  const Answer other = a1.Command("PINGQOR QORB", nullptr, 60000);
  EXPECT_EQ(other.text, "QORB is here!");
  EXPECT_TRUE(TIPC_IsBadPointer(TSESS_GetMessage(a4.get(), TMSGQ_BY_CMDID, &attach, 0, 1, 0)))
      << "the asked console's wait ended before the other console was served";
  // An answer without a password refuses the login: the waiting message is answered so.
  unsigned char answer[108] = {};
  std::memcpy(answer + 12, "ops4", 4);
  TMSG_CMDID pid = ph.cmdId;
  EXPECT_GT(TSESS_SendMessage(a4.get(), TMSG_TYPE_CREDENTIALS_RTN, &pid, nullptr, 1, &ph.sender, sizeof answer, answer,
                              2000),
            0);
  const Answer refused = a4.Wait(attach, 60000);
  EXPECT_EQ(refused.rc, -1) << A().tree.log();
  EXPECT_EQ(refused.text, "Automatic virtual login refused");
}

TEST_F(ThreeQors, LostInterQorSessionIsNoticedAndItsVirtualLoginsEnd) {
  Client a1;
  ASSERT_TRUE(a1.Login(A(), "ops1", "ops-pw"));
  a1.Send("VLOGINTO QORC ops1 ops-pw", TMSG_TRIPLE{{1, 0, 0}});
  EXPECT_EQ(a1.Next().rc, 0);
  EXPECT_EQ(a1.Command("PINGQOR QORC").text, "QORC is here!");
  C().Kill();
  EXPECT_TRUE(Eventually([&] { return a1.Command("PINGQOR QORC").text == "QORC is NOT here!"; }, 30000))
      << A().tree.log();
  EXPECT_TRUE(A().tree.WaitForLog("QORA:  All virtual logins to and from QORC terminated")) << A().tree.log();
  EXPECT_TRUE(Rows(a1.Command("LIST VLOGINS")).empty());
  EXPECT_FALSE(Contains(Rows(a1.Command("LIST SESSIONS")), "QORC|"));
}

struct Resolved {
  long type = -1;
  TMSG_TRIPLE from{};
  std::string text;
};

// A resolve (200) of path sent to the client's own QOR, and its answer by command id.
Resolved Resolve(Client& c, const std::string& path) {
  Resolved r;
  TMSG_CMDID id{0, 0};
  const TMSG_TRIPLE qor{{0, 0, 0}};
  if (TSESS_SendMessage(c.get(), TMSG_TYPE_RESOLVE, &id, nullptr, 1, &qor, static_cast<long>(path.size() + 1),
                        path.c_str(), 2000) <= 0)
    return r;
  TIPC_MSG* m = TSESS_GetMessage(c.get(), TMSGQ_BY_CMDID, &id, 1, 1, 15000);
  if (TIPC_IsBadPointer(m)) return r;
  TMSG_HEADER h{};
  TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h);
  r.from = h.sender;
  const Answer a = Decode(m);
  r.type = a.type;
  r.text = a.text;
  return r;
}

std::string Show(const TMSG_TRIPLE& t) {
  return "{" + std::to_string(t.w[0]) + "," + std::to_string(t.w[1]) + "," + std::to_string(t.w[2]) + "}";
}

TEST_F(ThreeQors, PathsOfAnotherQorAreResolvedThereThroughAVirtualLogin) {
  // The agent's address as its own QOR resolves it.
  Client b1;
  ASSERT_TRUE(b1.Login(B(), "ops1", "ops-pw"));
  ASSERT_TRUE(Eventually([&] { return Resolve(b1, "TA1").type == TMSG_TYPE_RESOLVERTN; }));
  const TMSG_TRIPLE agent = Resolve(b1, "TA1").from;
  ASSERT_EQ(agent.w[0], 2);
  ASSERT_NE(agent.w[1], 0);
  const Resolved localObject = Resolve(b1, "QORB.TA1.CPU");
  ASSERT_EQ(localObject.type, TMSG_TYPE_RESOLVERTN) << localObject.text;

  // A client of the first QOR without a virtual login of its own.
  Client a1;
  ASSERT_TRUE(a1.Login(A(), "ops1", "ops-pw"));
  EXPECT_TRUE(Rows(a1.Command("LIST VLOGINS")).empty());
  const struct {
    const char* path;
    long type;
    TMSG_TRIPLE from;  // third word -1: any but 0
    const char* text;
  } cases[] = {
      {"QORB.TA1", TMSG_TYPE_RESOLVERTN, agent, ""},
      {"QORB.TA1.CPU", TMSG_TYPE_RESOLVERTN, TMSG_TRIPLE{{2, agent.w[1], -1}}, ""},
      {"QORB", TMSG_TYPE_RESOLVERTN, TMSG_TRIPLE{{2, 0, 0}}, ""},
      {"qorb.TA1", TMSG_TYPE_RESOLVERTN, agent, ""},
      {"QORB.NOSUCH", TMSG_TYPE_STATUS, TMSG_TRIPLE{{2, 0, 0}}, "Error in finding agent NOSUCH"},
      {"QORX.TA1", TMSG_TYPE_STATUS, TMSG_TRIPLE{{1, 0, 0}}, "Request for QORA-QORX qor connection failed."},
  };
  for (const auto& c : cases) {
    const Resolved r = Resolve(a1, c.path);
    EXPECT_EQ(r.type, c.type) << c.path << ": " << r.text;
    EXPECT_EQ(r.text, c.text) << c.path;
    if (c.type != TMSG_TYPE_RESOLVERTN) continue;
    EXPECT_EQ(r.from.w[0], c.from.w[0]) << c.path << " " << Show(r.from);
    EXPECT_EQ(r.from.w[1], c.from.w[1]) << c.path << " " << Show(r.from);
    if (c.from.w[2] == -1)
      EXPECT_NE(r.from.w[2], 0) << c.path;
    else
      EXPECT_EQ(r.from.w[2], c.from.w[2]) << c.path;
  }
  // The agent names an object the same way for either side and whatever its case.
  const Resolved remoteObject = Resolve(a1, "QORB.TA1.cpu");
  EXPECT_EQ(Show(remoteObject.from), Show(localObject.from));

  // The resolve made the virtual login on both sides, once.
  EXPECT_EQ(Rows(a1.Command("LIST VLOGINS")), (std::vector<std::string>{"ops1|QORA|QORB"}));
  EXPECT_EQ(Rows(b1.Command("LIST VLOGINS")), (std::vector<std::string>{"ops1|QORA|QORB"}));
  // Messages to the resolved agent pass through it.
  Answer att = a1.Command("attach CPU", &agent);
  EXPECT_EQ(att.type, TMSG_TYPE_RESULTDICT) << att.text;
  EXPECT_EQ(Rows(b1.Command("LIST VLOGINS")), (std::vector<std::string>{"ops1|QORA|QORB"}));

  // A user whom the other QOR refuses gets no virtual login from a resolve; the path of
  // the agent itself is still answered by the other QOR.
  AddUser(A().tree, "ops3", "pw-on-a", 1u << TSEC_CAP_USER);
  AddUser(B().tree, "ops3", "pw-on-b", 1u << TSEC_CAP_USER);
  Client a3;
  ASSERT_TRUE(a3.Login(A(), "ops3", "pw-on-a"));
  const Resolved refused = Resolve(a3, "QORB.TA1");
  EXPECT_EQ(refused.type, TMSG_TYPE_RESOLVERTN) << refused.text;
  EXPECT_EQ(Show(refused.from), Show(agent));
  EXPECT_TRUE(A().tree.WaitForLog("AutoVLogin to qor (2) failed for resolving object!")) << A().tree.log();
  EXPECT_EQ(Rows(b1.Command("LIST VLOGINS")), (std::vector<std::string>{"ops1|QORA|QORB"}));
  EXPECT_EQ(Rows(a1.Command("LIST VLOGINS")), (std::vector<std::string>{"ops1|QORA|QORB"}));
}

class ThreeQorsBroadcasting : public ThreeQors {
 protected:
  bool Broadcasting() const override { return true; }
};

// The row of a LIST QORS answer for a QOR id and name, split at "|" (empty when none).
std::vector<std::string> QorRow(const std::vector<std::string>& rows, const Server& s) {
  for (const auto& r : rows) {
    if (r.rfind(std::to_string(s.id) + "|" + s.name + "|", 0) != 0) continue;
    std::vector<std::string> cells;
    size_t p = 0;
    for (size_t e; (e = r.find('|', p)) != std::string::npos; p = e + 1) cells.push_back(r.substr(p, e - p));
    cells.push_back(r.substr(p));
    return cells;
  }
  return {};
}

TEST_F(ThreeQorsBroadcasting, BroadcastsFillTheKnownQorLists) {
  // The first server's start-up request is answered by the other two; the periodic replies
  // tell the others of the first. Replies come every 2 seconds: the wait is generous for a
  // loaded machine and costs nothing when they come early.
  for (int i = 0; i < 3; ++i) {
    Client c;
    ASSERT_TRUE(c.Login(*servers_[static_cast<size_t>(i)], "ops1", "ops-pw"));
    for (int j = 0; j < 3; ++j) {
      if (j == i) continue;
      const Server& other = *servers_[static_cast<size_t>(j)];
      EXPECT_TRUE(Eventually([&] { return !QorRow(Rows(c.Command("LIST QORS")), other).empty(); }, 60000))
          << servers_[static_cast<size_t>(i)]->name << " does not know " << other.name;
    }
  }
  // A QOR known only from such replies is listed with status 0 and is not logged in to, by
  // name or on demand, until an administrator names it.
  Client a1;
  ASSERT_TRUE(a1.Login(A(), "ops1", "ops-pw"));
  std::vector<std::string> row = QorRow(Rows(a1.Command("LIST QORS")), B());
  ASSERT_EQ(row.size(), 7u);
  EXPECT_EQ(row[5], "0");
  TMSG_CMDID id = a1.Send("VLOGINTO QORB ops1 ops-pw", TMSG_TRIPLE{{1, 0, 0}});
  const Answer refused = a1.Wait(id);
  EXPECT_EQ(refused.rc, -1);
  EXPECT_EQ(refused.text, "Request for QORA-QORB qor connection failed.");
  EXPECT_TRUE(A().tree.WaitForLog("QOR QORB is known only from enumeration replies")) << A().tree.log();
  EXPECT_EQ(ReadAll(A().tree.root() + "/cfg/qordata.txt").find("QORB"), std::string::npos);

  AddUser(A().tree, "boss", "boss-pw", 1u << TSEC_CAP_ADMIN);
  Client boss;
  ASSERT_TRUE(boss.Login(A(), "boss", "boss-pw"));
  const Answer named = boss.Command("create qor QORB connect=" + B().connect() + " qorid=2 domain=SALES");
  EXPECT_EQ(named.rc, 0) << named.text;
  row = QorRow(Rows(a1.Command("LIST QORS")), B());
  ASSERT_EQ(row.size(), 7u);
  EXPECT_EQ(row[5], "1");
  // The answer of the other QOR comes without the request's command id: the first status.
  a1.Send("VLOGINTO QORB ops1 ops-pw", TMSG_TRIPLE{{1, 0, 0}});
  Answer made;
  for (int i = 0; i < 10 && made.type != TMSG_TYPE_STATUS; ++i) made = a1.Next();
  EXPECT_EQ(made.rc, 0) << made.text;
  EXPECT_EQ(made.text.rfind("VLogin <ops1(ops1)", 0), 0u) << made.text;
}

}  // namespace
