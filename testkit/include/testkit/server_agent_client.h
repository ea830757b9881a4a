#pragma once
// A client session of the real server for the agent and command tests: login, command
// texts with their status or listing answers, and an ALERTER that records the events it gets.
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qorfiles/security.h"
#include "testkit/server_tree.h"
#include "tmsg/session.h"

// The client listener's port from ipaddr.txt ("127.0.0.1,<port>"), or 0.
inline int ClientPort(const ServerTree& tree) {
  const std::string ip = ReadAll(tree.root() + "/cfg/ipaddr.txt");
  if (ip.rfind("127.0.0.1,", 0) != 0) return 0;
  return std::atoi(ip.c_str() + 10);
}

// Adds a user to the server's store (bin/QorSec) with a password and a capability mask.
inline bool AddUser(const ServerTree& tree, const char* name, const char* password, uint32_t mask) {
  TSEC_CONTEXT* c = TSEC_Begin((tree.root() + "/bin/QorSec").c_str());
  if (c == nullptr) return false;
  TSEC_USER u{};
  std::snprintf(u.name, sizeof u.name, "%s", name);
  TSEC_ScramblePassword(password, u.password);
  std::snprintf(u.group, sizeof u.group, "user");
  u.mask = mask;
  const int r = TSEC_Add(c, TSEC_KIND_USER, &u);
  TSEC_End(c);
  return r == 0;
}

struct CommandReply {
  long type = -1;  // 120, 310, or -1 when nothing came
  long rc = -99;
  std::string text;
  std::string data;  // the 310's data
};

class Client {
 public:
  ~Client() {
    if (s_ != nullptr) {
      TSESS_Logoff(s_, 2000);
      TSESS_Free(s_);
    }
  }
  bool Login(int port, const char* user, const char* password, long qorId) {
    qor_ = TMSG_TRIPLE{{static_cast<int32_t>(qorId), 0, 0}};
    s_ = TSESS_Allocate();
    if (TIPC_IsBadPointer(s_)) {
      s_ = nullptr;
      return false;
    }
    TSESS_LOGIN l{};
    std::snprintf(l.loginId, sizeof l.loginId, "%s", user);
    std::snprintf(l.password, sizeof l.password, "%s", password);
    const std::string cs = "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(port);
    return TSESS_Login(s_, cs.c_str(), &l, TSESS_LOGIN_CLIENT, 5000) == 0;
  }
  HTSESS session() const { return s_; }

  CommandReply Command(const std::string& text, long timeoutMs = 10000) {
    CommandReply r;
    TMSG_CMDID id{0, 0};
    if (TSESS_SendMessage(s_, TMSG_TYPE_COMMAND, &id, nullptr, 1, &qor_, static_cast<long>(text.size() + 1),
                          text.c_str(), 2000) <= 0)
      return r;
    TIPC_MSG* m = TSESS_GetMessage(s_, TMSGQ_BY_CMDID, &id, 1, 1, timeoutMs);
    if (TIPC_IsBadPointer(m)) return r;
    r.type = TSESS_GetMessageType(m);
    TMSG_HEADER h{};
    TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h);
    const unsigned char* d = TSESS_GetMessageData(m);
    if (r.type == TMSG_TYPE_STATUS && d != nullptr && h.dataLength >= TMSG_STATUS_BYTES) {
      TSESS_ConvertMessage(m, nullptr, 0);
      int32_t rc = 0;
      std::memcpy(&rc, d + 4, 4);
      r.rc = rc;
      r.text.assign(reinterpret_cast<const char*>(d + 12), strnlen(reinterpret_cast<const char*>(d + 12), 128));
    } else if (d != nullptr && h.dataLength > 0) {
      r.data.assign(reinterpret_cast<const char*>(d), static_cast<size_t>(h.dataLength));
    }
    TSESS_FreeMessage(m);
    return r;
  }
  // Whether the command goes unanswered. The server answers a session's commands in turn, so
  // an answer to it would come ahead of that to `barrier`, an answered command sent after it.
  bool Silent(const std::string& text, const std::string& barrier = "LISTBEATQORS") {
    TMSG_CMDID id{0, 0};
    if (TSESS_SendMessage(s_, TMSG_TYPE_COMMAND, &id, nullptr, 1, &qor_, static_cast<long>(text.size() + 1),
                          text.c_str(), 2000) <= 0)
      return false;
    if (Command(barrier, 30000).type == -1) return false;
    TIPC_MSG* m = TSESS_GetMessage(s_, TMSGQ_BY_CMDID, &id, 1, 1, 0);
    if (m == nullptr || TIPC_IsBadPointer(m)) return true;
    TSESS_FreeMessage(m);
    return false;
  }

 private:
  HTSESS s_ = nullptr;
  TMSG_TRIPLE qor_{};
};

// A session named ALERTER that answers every message with a status and keeps the texts of
// the events (340) it got.
class Alerter {
 public:
  bool Start(int port, const char* password, long qorId) {
    if (!client_.Login(port, "ALERTER", password, qorId)) return false;
    thread_ = std::thread([this] { Run(); });
    return true;
  }
  ~Alerter() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::string events() {
    std::lock_guard<std::mutex> g(mu_);
    return events_;
  }
  bool WaitFor(const std::string& text, long timeoutMs = 30000) {
    for (long t = 0; t < timeoutMs; t += 50) {
      if (events().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  void Run() {
    while (!stop_) {
      TIPC_MSG* m = TSESS_GetMessage(client_.session(), TMSGQ_OLDEST, nullptr, 1, 1, 100);
      if (TIPC_IsBadPointer(m)) continue;
      if (TSESS_GetMessageType(m) == TMSG_TYPE_EVENT) {
        TMSG_HEADER h{};
        TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h);
        const unsigned char* d = TSESS_GetMessageData(m);
        std::string text;
        // The texts of the event, NULs as line ends.
        for (long i = 0; d != nullptr && i < h.dataLength; ++i)
          text.push_back(d[i] == 0 ? '\n' : (d[i] >= 32 && d[i] < 127 ? static_cast<char>(d[i]) : ' '));
        {
          std::lock_guard<std::mutex> g(mu_);
          events_ += text + "\n----\n";
        }
        TSL_STATUS e{};
        std::snprintf(e.text, sizeof e.text, "OK");
        TSESS_SendStatus(client_.session(), m, &e, nullptr);
      }
      TSESS_FreeMessage(m);
    }
  }
  Client client_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::string events_;
};
