#pragma once
// A reliable-UDP receiver on loopback standing in for a QOR's alert port, and QOR data files
// that name it.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qorfiles/qordata.h"
#include "qorfiles/rudp.h"
#include "tmsg/ipc.h"

struct ReceivedAlert {
  std::string bytes;  // the whole message, its NUL included
  std::string from;   // the sender's address, "SOCKET,DGRAM,PEER,<host>,<port>"
};

class AlertReceiver {
 public:
  // On a port of the system's choosing, or on `port` (port() is then 0 when it was taken).
  explicit AlertReceiver(int port = 0) {
    const std::string cs = "SOCKET,DGRAM,PEER,127.0.0.1," + std::to_string(port);
    h_ = TIPC_Allocate(cs.c_str());
    if (TIPC_IsBadPointer(h_) || TIPC_Open(h_) != 0) return;
    char buf[128] = {};
    TIPC_GetAddress(h_, TIPC_HOST, buf, sizeof buf);
    const std::string s = buf;
    port_ = std::stoi(s.substr(s.rfind(',') + 1));
    rudp_ = TRELIABLEUDP_create(h_, 5, 1000, 500);
    thread_ = std::thread([this] { Run(); });
  }
  ~AlertReceiver() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (rudp_ != nullptr) TRELIABLEUDP_destroy(rudp_);
    if (!TIPC_IsBadPointer(h_)) {
      TIPC_Close(h_);
      TIPC_Free(h_);
    }
  }
  int port() const { return port_; }
  std::vector<ReceivedAlert> received() {
    std::lock_guard<std::mutex> g(mu_);
    return got_;
  }
  // Waits until count messages arrived.
  bool WaitFor(size_t count, long timeoutMs = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      if (received().size() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  void Run() {
    while (!stop_) {
      if (TIPC_Accept(h_, nullptr, 50) <= 0) continue;
      TIPC_MSG* m = nullptr;
      int reliable = 0;
      if (TRELIABLEUDP_receive(rudp_, &m, &reliable) != 0 || m == nullptr) continue;
      if (reliable == 1) {
        char from[128] = {};
        TIPC_GetAddress(h_, TIPC_PEER, from, sizeof from);
        std::lock_guard<std::mutex> g(mu_);
        got_.push_back({std::string(reinterpret_cast<const char*>(m->data), static_cast<size_t>(m->size)), from});
      }
      TIPC_FreeMsg(m);
    }
  }
  HTIPC h_ = nullptr;
  TRELIABLEUDP* rudp_ = nullptr;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<ReceivedAlert> got_;
};

// Adds (or replaces) a QOR's line in a QOR data file.
inline bool PutQor(const std::string& file, const char* name, long id, const std::string& connectString) {
  TQORDATA* d = TQORDATA_create(file.c_str());
  if (d == nullptr) return false;
  TQORINFO* info = TQORINFO_create(id, name, "DEFAULT", connectString.c_str());
  const bool ok = info != nullptr && TQORDATA_putQorInfo(d, info) == 0;
  if (info != nullptr) TQORINFO_destroy(info);
  TQORDATA_destroy(d);
  return ok;
}
