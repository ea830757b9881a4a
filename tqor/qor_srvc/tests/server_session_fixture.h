#pragma once
// A real server in a temporary tree with a client listener on an ephemeral loopback port,
// users in its security store, and two ways to talk to it: the session layer (TSESS_) and
// a raw connection that sends hand-built messages.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qorfiles/admin_setup.h"
#include "qorfiles/security.h"
#include "testkit/server_tree.h"
#include "tmsg/ipc.h"
#include "tmsg/message.h"
#include "tmsg/queue.h"
#include "tmsg/session.h"
#include "tsl/locks.h"

inline constexpr int32_t kQorId = 7;
inline constexpr const char* kAdminPassword = "Adm1n-Pw";

struct TestUser {
  const char* name;
  const char* password;
  bool admin;
};

// Users of every test server: ADMIN (from the set-up step) and two plain users.
inline const TestUser kUsers[] = {{"ops1", "ops-secret", false}, {"alerter", "al-secret", false}};

class QorServer {
 public:
  // Settings are written before Start (tree().Long / tree().String).
  QorServer() {
    TSL_InitLocks();
    tree_.String("QOR_INFO", "QorName", "QORT");
    tree_.Long("QOR_INFO", "QorID", kQorId);
    tree_.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1,0");
    tree_.Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1,0,CONN01");
    tree_.Long("QOR_INFO", "BCastFreq", 0);
    // An agent that is defined but not started: paths that begin with it resolve here.
    tree_.Long("AGENTS/ALERTER", "AutoStart", 0);
    setenv("VZK_ADMIN_PASSWORD", kAdminPassword, 1);
    std::string generated, error;
    const std::string store = tree_.root() + "/bin/QorSec";
    EXPECT_EQ(TQOR_SetupAdmin(store.c_str(), &generated, &error), 0) << error;
    TSEC_CONTEXT* sec = TSEC_Begin(store.c_str());
    for (const auto& u : kUsers) {
      TSEC_USER rec{};
      std::strncpy(rec.name, u.name, sizeof rec.name - 1);
      TSEC_ScramblePassword(u.password, rec.password);
      rec.mask = u.admin ? 1u : (1u << TSEC_CAP_USER);
      TSEC_Add(sec, TSEC_KIND_USER, &rec);
    }
    TSEC_End(sec);
  }
  ~QorServer() {
    if (running_) {
      process_.Signal(SIGKILL);
      int st = 0;
      process_.Wait(-1, &st);
    }
  }
  ServerTree& tree() { return tree_; }

  void Start() {
    process_ = tree_.Start({"-debug"});
    running_ = true;
    ASSERT_TRUE(tree_.WaitForLog("started successfully!")) << tree_.log() << tree_.output();
    const std::string ip = ReadAll(tree_.root() + "/cfg/ipaddr.txt");
    ASSERT_EQ(ip.rfind("127.0.0.1,", 0), 0u) << ip;
    port_ = std::stoi(ip.substr(10));
  }
  // SIGTERM and the exit code.
  int Stop(long timeoutMs = 20000) {
    process_.Signal(SIGTERM);
    return Finish(timeoutMs);
  }
  int Finish(long timeoutMs) {
    running_ = false;
    return ServerTree::Finish(process_, timeoutMs);
  }
  bool Alive() { return running_ && process_.Wait(0, nullptr) != 0; }
  pid_t Pid() const { return process_.pid(); }
  int port() const { return port_; }
  std::string connect() const { return "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(port_); }

 private:
  ServerTree tree_;
  vzk::os::Process process_;
  bool running_ = false;
  int port_ = 0;
};

// A session-layer client.
class Client {
 public:
  Client() : s_(TSESS_Allocate()) {}
  ~Client() {
    if (TSESS_IsLoggedIn(s_) == 1) TSESS_Logoff(s_, 2000);
    TSESS_Free(s_);
  }
  HTSESS get() const { return s_; }
  int Login(const QorServer& server, const char* id, const char* password, long type = TSESS_LOGIN_CLIENT) {
    TSESS_LOGIN login{};
    std::strncpy(login.loginId, id, sizeof login.loginId - 1);
    std::strncpy(login.password, password, sizeof login.password - 1);
    return TSESS_Login(s_, server.connect().c_str(), &login, type, 5000);
  }
  TMSG_TRIPLE own() const {
    TMSG_TRIPLE t{};
    TSESS_CopyOwnAddress(s_, &t);
    return t;
  }
  // The next message of any kind (the caller frees it), or NULL after timeoutMs.
  TIPC_MSG* Next(long timeoutMs = 5000) {
    TIPC_MSG* m = TSESS_GetMessage(s_, TMSGQ_OLDEST, nullptr, 1, 1, timeoutMs);
    const auto v = reinterpret_cast<intptr_t>(m);
    return v == -1 || v == -2 ? nullptr : m;
  }

 private:
  HTSESS s_;
};

// A connection that sends hand-built messages and reads whatever comes back.
class RawClient {
 public:
  explicit RawClient(const QorServer& server) {
    h_ = TIPC_Allocate(server.connect().c_str());
    EXPECT_FALSE(TIPC_IsBadPointer(h_));
    EXPECT_EQ(TIPC_Open(h_), 0);
    EXPECT_EQ(TIPC_Connect(h_, nullptr, 5000), 0);
    q_ = TMSGQ_Create(10);
    TMSGQ_AttachIPC(q_, h_);
  }
  ~RawClient() {
    TMSGQ_Free(q_, 1);
    TIPC_Close(h_);
    TIPC_Free(h_);
  }
  HTIPC ipc() const { return h_; }
  long Send(long type, const TMSG_TRIPLE& from, const TMSG_TRIPLE& to, const void* data, long length,
            TMSG_CMDID id = {11, 22}) {
    TMSG* m = TMSG_BuildMessage(type, &id, nullptr, &from, 1, &to, length, data);
    const long r = TMSG_SendMessage(q_, m, 2000);
    TMSG_Free(m);
    return r;
  }
  long Login(const char* id, const char* password, long type = TMSG_TYPE_LOGIN) {
    unsigned char rec[96] = {};
    std::memcpy(rec, id, std::strlen(id));
    std::memcpy(rec + 32, password, std::strlen(password));
    return Send(type, {}, {}, rec, sizeof rec);
  }
  // The next message (free with TMSG_FreeMessage), NULL after timeoutMs; *closed tells
  // whether the server closed the connection.
  TIPC_MSG* Next(long timeoutMs = 5000, bool* closed = nullptr) {
    if (closed != nullptr) *closed = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      TIPC_MSG* m = TMSG_GetMessage(q_, TMSGQ_OLDEST, nullptr, 1, 0);
      if (m != nullptr && reinterpret_cast<intptr_t>(m) != -1) return m;
      if (TMSGQ_Read(q_, 20) < 0) {
        // A message that came just before the close is still handed out.
        TIPC_MSG* last = TMSG_GetMessage(q_, TMSGQ_OLDEST, nullptr, 1, 0);
        if (last != nullptr && reinterpret_cast<intptr_t>(last) != -1) return last;
        if (closed != nullptr) *closed = true;
        return nullptr;
      }
      if (std::chrono::steady_clock::now() > end) return nullptr;
    }
  }
  // Whether the server closes the connection within timeoutMs (messages before are dropped).
  bool ClosedWithin(long timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      bool closed = false;
      TIPC_MSG* m = Next(100, &closed);
      if (m != nullptr) TMSG_FreeMessage(m);
      if (closed) return true;
    }
    return false;
  }

 private:
  HTIPC h_ = nullptr;
  HTMSGQ q_ = nullptr;
};

// Header fields and the status record of a received message.
inline TMSG_HEADER HeaderOf(TIPC_MSG* m) {
  TMSG_HEADER hd{};
  TMSG_ReadHeader(TMSG_GetHeader(m), &hd);
  return hd;
}
inline TSL_STATUS StatusOf(TIPC_MSG* m) {
  TSL_STATUS st{};
  TMSG* t = TMSG_GetHeader(m);
  TMSG_ConvertData(t);
  const TMSG_HEADER hd = HeaderOf(m);
  if (hd.dataLength >= 140) std::memcpy(&st, TMSG_GetDataPtr(t), 140);
  st.text[127] = 0;
  return st;
}
inline std::string DataOf(TIPC_MSG* m) {
  const TMSG_HEADER hd = HeaderOf(m);
  return std::string(reinterpret_cast<const char*>(TMSG_GetDataPtr(TMSG_GetHeader(m))),
                     static_cast<size_t>(std::max(0, hd.dataLength)));
}

// The answer to a command text: its type (-1 when none came), and a status's code and
// text, or the data of anything else.
struct CommandAnswer {
  long type = -1;
  long rc = -99;
  std::string text;
  std::string data;
};

// Sends a command text on a session to `to` and waits for the answer with its command id.
inline CommandAnswer CommandTo(HTSESS s, const std::string& text, const TMSG_TRIPLE& to, long timeoutMs = 10000) {
  CommandAnswer r;
  TMSG_CMDID id{0, 0};
  if (TSESS_SendMessage(s, TMSG_TYPE_COMMAND, &id, nullptr, 1, &to, static_cast<long>(text.size() + 1), text.c_str(),
                        2000) <= 0)
    return r;
  TIPC_MSG* m = TSESS_GetMessage(s, TMSGQ_BY_CMDID, &id, 1, 1, timeoutMs);
  if (TIPC_IsBadPointer(m)) return r;
  r.type = TSESS_GetMessageType(m);
  if (r.type == TMSG_TYPE_STATUS) {
    const TSL_STATUS st = StatusOf(m);
    r.rc = st.rc;
    r.text = st.text;
  } else {
    r.data = DataOf(m);
  }
  TSESS_FreeMessage(m);
  return r;
}
