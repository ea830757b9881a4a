#pragma once
// A QOR played by the test, message by message, for one agent started by hand: it listens on a
// loopback port, accepts the agent's connection, answers its login (90) with 91, and then
// sends whatever the test builds (any type, any sender triple) and hands back what the agent
// sends. Used where the real server cannot be made to send something, such as its own 401.
//
//   testkit::ScriptedQor qor;                      // QOR id 7; the agent gets {7, 3, 0}
//   auto agent = tree.Start({program, "/CFG", db, "/NAME", "A1", "/IPC", qor.connect(),
//                            "/PASSWORD", "pw"});
//   ASSERT_TRUE(qor.AcceptLogin());
//   const TMSG_CMDID id = qor.Send(TMSG_TYPE_SHUTDOWN, qor.self());
//   const testkit::Reply ack = qor.Next();        // 999 with the same command id
#include <string>

#include "testkit/install_tree.h"
#include "tmsg/ipc.h"

namespace testkit {

class ScriptedQor {
 public:
  explicit ScriptedQor(int32_t qorId = 7, int32_t agentSession = 3) : id_(qorId), session_(agentSession) {
    listener_ = TIPC_Allocate("SOCKET,STREAM,SERVER,127.0.0.1,0");
    if (TIPC_IsBadPointer(listener_) || TIPC_Open(listener_) != 0) return;
    HTIPC none = nullptr;
    TIPC_Accept(listener_, &none, 0);  // the first accept starts listening
    char addr[256] = {};
    TIPC_GetAddress(listener_, TIPC_HOST, addr, sizeof addr);
    const std::string a = addr;
    port_ = std::atoi(a.substr(a.find_last_of(", \t") + 1).c_str());
  }
  ~ScriptedQor() {
    if (queue_ != nullptr) TMSGQ_Free(queue_, 1);
    if (conn_ != nullptr) {
      TIPC_Close(conn_);
      TIPC_Free(conn_);
    }
    if (!TIPC_IsBadPointer(listener_)) {
      TIPC_Close(listener_);
      TIPC_Free(listener_);
    }
  }
  ScriptedQor(const ScriptedQor&) = delete;
  ScriptedQor& operator=(const ScriptedQor&) = delete;

  std::string connect() const { return "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(port_); }
  TMSG_TRIPLE self() const { return TMSG_TRIPLE{{id_, 0, 0}}; }
  TMSG_TRIPLE agent() const { return TMSG_TRIPLE{{id_, session_, 0}}; }
  // The accepted connection's socket (-1 before the accept), for a test that watches what
  // waits unread on it.
  int descriptor() const { return conn_ != nullptr ? TIPC_GetDescriptor(conn_) : -1; }

  // Accepts the agent's connection and its login; the login record (96 bytes) into *record.
  // client: a program's login (100, answered by 101) in place of an agent's.
  bool AcceptLogin(long timeoutMs = 30000, bool accept = true, std::string* record = nullptr, bool client = false) {
    if (!Eventually([&] {
          HTIPC c = nullptr;
          if (TIPC_Accept(listener_, &c, 0) > 0 && c != nullptr) conn_ = c;
          return conn_ != nullptr;
        }, timeoutMs, 10))
      return false;
    queue_ = TMSGQ_Create(10);
    TMSGQ_AttachIPC(queue_, conn_);
    const Reply login = Next(timeoutMs);
    if (login.type != (client ? TMSG_TYPE_LOGIN : TMSG_TYPE_AGENTLOGIN)) return false;
    if (record != nullptr) *record = login.data;
    unsigned char st[TMSG_STATUS_BYTES] = {};
    const int32_t rc = accept ? 0 : -1;
    std::memcpy(st + 4, &rc, 4);
    std::memcpy(st + 12, "SCRIPTED", 8);
    Send(client ? TMSG_TYPE_LOGIN_RTN : TMSG_TYPE_AGENTLOGIN_RTN, self(),
         std::string(reinterpret_cast<char*>(st), sizeof st), login.cmdId);
    return true;
  }

  // Sends to the agent a message from `from`; its command id (a new one unless given).
  // dest: the destination triple written into the message (the agent's own unless given).
  TMSG_CMDID Send(long type, const TMSG_TRIPLE& from, const std::string& data = {}, TMSG_CMDID id = {0, 0},
                  const TMSG_TRIPLE* dest = nullptr) {
    if (id.session == 0 && id.sequence == 0) id = TMSG_CMDID{99, ++sequence_};
    const TMSG_TRIPLE to = dest != nullptr ? *dest : agent();
    TMSG* m = TMSG_BuildMessage(type, &id, nullptr, &from, 1, &to, static_cast<long>(data.size()),
                                data.empty() ? nullptr : data.data());
    if (m != nullptr) TMSG_SendMessage(queue_, m, 5000);
    TMSG_Free(m);
    return id;
  }
  TMSG_CMDID SendCommand(const std::string& text, const TMSG_TRIPLE& from) {
    return Send(TMSG_TYPE_COMMAND, from, std::string(text.c_str(), text.size() + 1));
  }

  // The next message of the agent; an empty Reply after timeoutMs or when it closed.
  Reply Next(long timeoutMs = 30000) {
    TIPC_MSG* got = nullptr;
    Eventually([&] {
      TIPC_MSG* m = TMSG_GetMessage(queue_, TMSGQ_OLDEST, nullptr, 1, 0);
      if (!TIPC_IsBadPointer(m)) {
        got = m;
        return true;
      }
      Read();
      return closed_;
    }, timeoutMs, 1);
    return Decode(got);
  }
  // Whether the agent closed its connection within timeoutMs (what it sent before is dropped).
  bool Closed(long timeoutMs = 30000) {
    Eventually([&] {
      Read();
      while (true) {
        TIPC_MSG* m = TMSG_GetMessage(queue_, TMSGQ_OLDEST, nullptr, 1, 0);
        if (TIPC_IsBadPointer(m)) break;
        TMSG_FreeMessage(m);
      }
      return closed_;
    }, timeoutMs, 1);
    return closed_;
  }

 private:
  // A queue stops reading at a 999; the test reads on to see what follows, or the end.
  void Read() {
    TMSGQ_ResumeReading(queue_);
    if (TMSGQ_Read(queue_, 10) < 0) closed_ = true;
  }

  int32_t id_;
  int32_t session_;
  int32_t sequence_ = 0;
  int port_ = 0;
  HTIPC listener_ = nullptr;
  HTIPC conn_ = nullptr;
  HTMSGQ queue_ = nullptr;
  bool closed_ = false;
};

}  // namespace testkit
