/*
 * A background thread owns the socket and the message queue: it accepts one client, then loops
 * over writing what the test queued, reading, recording and answering. The test thread meets it
 * only in two lists guarded by one mutex and in a few atomics. The free functions after the class
 * build payloads at fixed byte offsets and nest: rows go into a block, blocks into a result, and a
 * dictionary plus a result into one combined message.
 */
#pragma once
// A scripted peer on a loopback port for the data-object tests: it plays the QOR and one
// agent. It accepts one session, answers its login, logoff and agent attaches, records every
// message it receives, and sends whatever the test queues.
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"
#include "tmsg/message.h"
#include "tmsg/queue.h"
#include "tsl/bytes.h"
#include "tsl/result.h"

namespace dotest {

inline constexpr int32_t kQor = 7;
inline constexpr int32_t kAgentSession = 3;

struct Received {
  long type = 0;
  TMSG_CMDID id{};
  TMSG_TRIPLE from{};
  TMSG_TRIPLE to{};
  // The payload up to its first zero byte, so commands compare as plain text while binary payloads
  // are cut short.
  std::string text;
};

// Bytes 8 to 11 stay zero; a test that needs an error number stores it there afterwards. Text
// beyond 127 bytes is cut.
inline std::vector<unsigned char> StatusData(int32_t location, int32_t rc, const std::string& text) {
  std::vector<unsigned char> d(TMSG_STATUS_BYTES, 0);
  tsl::Store32(d.data(), 0, location);
  tsl::Store32(d.data(), 4, rc);
  std::memcpy(d.data() + 12, text.data(), std::min<size_t>(text.size(), 127));
  return d;
}

class Peer {
 public:
  Peer() {
    listener_ = tmsgtest::Listener();
    port_ = tmsgtest::PortOf(listener_);
    // Started last, because Run uses listener_ at once; the port is known before the constructor
    // returns.
    thread_ = std::thread([this] { Run(); });
  }
  ~Peer() {
    stop_ = true;
    // The thread uses the handles without a lock, so it has to end before they are freed. Both
    // stay null if no client connected.
    thread_.join();
    if (queue_ != nullptr) TMSGQ_Free(queue_, 1);
    if (conn_ != nullptr) TIPC_Free(conn_);
    TIPC_Free(listener_);
  }
  std::string ConnectString() const { return "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(port_); }

  // The agent answers its attach with this return code.
  void SetAgentAttachRc(int32_t rc) { attachRc_ = rc; }
  // Queued before the answer to every agent attach (an unrelated message for the client).
  void SetNoiseBeforeAttachReply(bool on) { noise_ = on; }

  // Only queues the message. The thread sends in the order of the calls, which the begin-synch,
  // result, end-synch sequences rely on.
  void Send(long type, TMSG_CMDID id, TMSG_TRIPLE from, TMSG_TRIPLE to, std::vector<unsigned char> data) {
    std::lock_guard<std::mutex> g(mu_);
    out_.push_back({type, id, from, to, std::move(data)});
  }

  // Returns a copy, since the thread may append meanwhile. Logins and logoffs are left out, so
  // index 0 is normally the agent attach.
  std::vector<Received> Commands() const {
    std::lock_guard<std::mutex> g(mu_);
    std::vector<Received> out;
    for (const auto& r : received_) {
      if (r.type == TMSG_TYPE_COMMAND) out.push_back(r);
    }
    return out;
  }
  std::vector<std::string> CommandTexts() const {
    std::vector<std::string> out;
    // Commands takes the lock itself; holding mu_ here as well would deadlock, as the mutex is not
    // recursive.
    for (const auto& r : Commands()) out.push_back(r.text);
    return out;
  }
  // Waits until n commands arrived.
  bool WaitCommands(size_t n, int ms = 30000) const {
    for (int i = 0; i < ms / 10; ++i) {
      if (Commands().size() >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Catches a command that arrived during the last sleep, and is the only check when ms is below
    // 10.
    return Commands().size() >= n;
  }
  TMSG_TRIPLE ClientTriple() const { return {{kQor, client_, 0}}; }

 private:
  struct Out {
    long type;
    TMSG_CMDID id;
    TMSG_TRIPLE from, to;
    std::vector<unsigned char> data;
  };

  void Write(long type, TMSG_CMDID id, TMSG_TRIPLE from, TMSG_TRIPLE to, const std::vector<unsigned char>& d) {
    TMSG* m = TMSG_BuildMessage(type, &id, nullptr, &from, 1, &to, static_cast<long>(d.size()), d.empty() ? nullptr : d.data());
    if (m != nullptr) TMSG_SendMessage(queue_, m, 2000);
    TMSG_Free(m);
  }

  // Records before it replies, so a client call that waited for the answer finds its command
  // already in the list.
  void Answer(TIPC_MSG* rec) {
    TMSG* m = TMSG_GetHeader(rec);
    TMSG_HEADER h{};
    TMSG_ReadHeader(m, &h);
    Received r;
    r.type = h.type;
    r.id = h.cmdId;
    r.from = h.sender;
    TMSG_GetDestination(m, 0, &r.to);
    TMSG_ConvertData(m);
    const unsigned char* data = TMSG_GetDataPtr(m);
    // The length bounds the scan, so a payload without a terminating zero is not read past its
    // end.
    if (h.dataLength > 0) r.text.assign(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), static_cast<size_t>(h.dataLength)));
    {
      // Held for the append only: a send below may block, and the test must still be able to queue
      // and read.
      std::lock_guard<std::mutex> g(mu_);
      received_.push_back(r);
    }
    const TMSG_TRIPLE qor{{kQor, 0, 0}};
    const TMSG_TRIPLE agent{{kQor, kAgentSession, 0}};
    if (h.type == TMSG_TYPE_LOGIN) {
      Write(TMSG_TYPE_LOGIN_RTN, h.cmdId, qor, ClientTriple(), StatusData(0, 0, "PEERQOR"));
    } else if (h.type == TMSG_TYPE_LOGOFF) {
      Write(TMSG_TYPE_LOGOFF_RTN, h.cmdId, qor, h.sender, StatusData(0, 0, "Logged off"));
    } else if (h.type == TMSG_TYPE_COMMAND && r.text.rfind("attach ", 0) == 0 && r.text.find(" synch = ") != std::string::npos) {
      // Only an attach carrying " synch = " is answered; that of a collection, such as "attach
      // Q1.AG1.CPU", is just recorded.
      if (noise_) Write(TMSG_TYPE_STATUS, TMSG_CMDID{99, 99}, qor, h.sender, StatusData(1, 0, "noise"));
      Write(TMSG_TYPE_STATUS, h.cmdId, agent, h.sender, StatusData(0, attachRc_, attachRc_ == 0 ? "OK" : "Agent busy"));
    } else if (h.type == TMSG_TYPE_COMMAND && r.text == "release ") {
      // The trailing space tells the agent detach from the "release" of one collection, which gets
      // no answer.
      Write(TMSG_TYPE_STATUS, h.cmdId, agent, h.sender, StatusData(0, 0, "OK"));
    }
  }

  void Run() {
    while (!stop_ && conn_ == nullptr) {
      HTIPC c = nullptr;
      if (TIPC_Accept(listener_, &c, 50) > 0 && c != nullptr) {
        conn_ = c;
        queue_ = TMSGQ_Create(10);
        TMSGQ_AttachIPC(queue_, conn_);
      }
    }
    while (!stop_) {
      std::deque<Out> out;
      {
        // Swapping empties the list in one short step, and the writes then run without the lock.
        std::lock_guard<std::mutex> g(mu_);
        out.swap(out_);
      }
      for (const Out& o : out) Write(o.type, o.id, o.from, o.to, o.data);
      if (TMSGQ_Read(queue_, 0) < 0) break;
      for (TIPC_MSG* m; (m = TMSG_GetMessage(queue_, TMSGQ_OLDEST, nullptr, 1, 0)) != nullptr && !TIPC_IsBadPointer(m);) {
        // Answer reads from the record and copies what it keeps, so the record is freed only
        // afterwards.
        Answer(m);
        TMSG_FreeMessage(m);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  HTIPC listener_ = nullptr;
  HTIPC conn_ = nullptr;
  HTMSGQ queue_ = nullptr;
  int port_ = 0;
  int32_t client_ = 21;
  std::atomic<int32_t> attachRc_{0};
  std::atomic<bool> noise_{false};
  std::atomic<bool> stop_{false};
  mutable std::mutex mu_;
  std::deque<Out> out_;
  std::vector<Received> received_;
  std::thread thread_;
};

// A dictionary: columns {name, type, size, offset, block}; row-id columns by index.
struct Col {
  const char* name;
  int32_t type, size, offset, block = 0;
};
inline std::vector<unsigned char> Dict(const std::vector<Col>& cols, std::vector<int32_t> rowIds = {}) {
  std::vector<unsigned char> d(tsl::DictSize(static_cast<long>(cols.size())), 0);
  tsl::Store32(d.data(), 0, static_cast<int32_t>(cols.size()));
  tsl::Store32(d.data(), 16, static_cast<int32_t>(rowIds.size()));
  // Row-id indexes start at byte 20 and have to end before the first column record at
  // TMSG_DICT_HEADER.
  for (size_t i = 0; i < rowIds.size(); ++i) tsl::Store32(d.data(), 20 + 4 * i, rowIds[i]);
  for (size_t c = 0; c < cols.size(); ++c) {
    const size_t at = TMSG_DICT_HEADER + TMSG_DICT_COLUMN * c;
    tsl::Store32(d.data(), at, cols[c].type);
    tsl::Store32(d.data(), at + 12, cols[c].size);
    tsl::Store32(d.data(), at + 28, cols[c].offset);
    tsl::Store32(d.data(), at + 32, cols[c].block);
    // No terminator is copied; the zero fill supplies it.
    std::memcpy(d.data() + at + 36, cols[c].name, std::strlen(cols[c].name));
  }
  return d;
}

// A block of rows of rowLength bytes each.
inline std::vector<unsigned char> Block(int32_t id, int32_t rowLength, const std::vector<std::vector<unsigned char>>& rows) {
  std::vector<unsigned char> b(TMSG_BLOCK_HEADER, 0);
  tsl::Store32(b.data(), 0, id);
  tsl::Store32(b.data(), 4, static_cast<int32_t>(rows.size()));
  tsl::Store32(b.data(), 8, rowLength);
  for (const auto& r : rows) {
    // Each row is padded or cut to rowLength, so the stored count times the length matches the
    // bytes that follow.
    std::vector<unsigned char> row(static_cast<size_t>(rowLength), 0);
    std::memcpy(row.data(), r.data(), std::min(r.size(), row.size()));
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

inline std::vector<unsigned char> Result(const std::vector<std::vector<unsigned char>>& blocks, int32_t stamp = 0) {
  std::vector<unsigned char> r(8, 0);
  tsl::Store32(r.data(), 0, static_cast<int32_t>(blocks.size()));
  tsl::Store32(r.data(), 4, stamp);
  for (const auto& b : blocks) r.insert(r.end(), b.begin(), b.end());
  return r;
}

inline std::vector<unsigned char> ResultDict(const std::vector<unsigned char>& dict, const std::vector<unsigned char>& result) {
  std::vector<unsigned char> d(4, 0);
  // The first word is the offset of the result: a dictionary of 100 bytes gives 104.
  tsl::Store32(d.data(), 0, static_cast<int32_t>(4 + dict.size()));
  d.insert(d.end(), dict.begin(), dict.end());
  d.insert(d.end(), result.begin(), result.end());
  return d;
}

inline std::vector<unsigned char> Long(int32_t v) {
  std::vector<unsigned char> d(4);
  std::memcpy(d.data(), &v, 4);
  return d;
}

}  // namespace dotest
