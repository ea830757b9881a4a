#pragma once
// A session logged in to a server as ALERTER that keeps the events it is sent: as records
// and as one text (each event's bytes with NULs as line ends, events separated by "----").
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testkit/data_words.h"
#include "testkit/install_tree.h"

namespace testkit {

struct AlertEvent {
  long notifyType = 0;
  long time = 0;
  std::string object, id, text;
  bool hasKeys = false;
  std::string keys;
};

class AlerterSession {
 public:
  bool Start(const QorServer& server, Session& admin) {
    if (!CreateUser(admin, "alerter", "Alert-Pw1", "user") || !session_.Login(server, "ALERTER", "Alert-Pw1"))
      return false;
    thread_ = std::thread([this] {
      while (!stop_) {
        TIPC_MSG* m = TSESS_GetMessage(session_.get(), TMSGQ_OLDEST, nullptr, 1, 1, 100);
        if (TIPC_IsBadPointer(m)) continue;
        if (TSESS_GetMessageType(m) == TMSG_TYPE_EVENT) {
          TMSG_HEADER h{};
          TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h);
          const unsigned char* d = TSESS_GetMessageData(m);
          const std::string data = d == nullptr ? std::string()
                                                : std::string(reinterpret_cast<const char*>(d),
                                                              static_cast<size_t>(h.dataLength));
          std::string text;
          for (const char c : data)
            text.push_back(c == 0 ? '\n' : (c >= 32 && c < 127 ? c : ' '));
          std::lock_guard<std::mutex> g(mu_);
          events_ += text + "\n----\n";
          records_.push_back(Parse(data));
        }
        TSESS_FreeMessage(m);
      }
    });
    return true;
  }
  ~AlerterSession() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::string events() {
    std::lock_guard<std::mutex> g(mu_);
    return events_;
  }
  std::vector<AlertEvent> records() {
    std::lock_guard<std::mutex> g(mu_);
    return records_;
  }
  bool WaitFor(const std::string& text, long timeoutMs = 60000) {
    return Eventually([&] { return events().find(text) != std::string::npos; }, timeoutMs);
  }
  // Waits until count events have come; false when they did not in time.
  bool WaitForCount(size_t count, long timeoutMs = 60000) {
    return Eventually([&] { return records().size() >= count; }, timeoutMs);
  }

 private:
  // The event record: notify type, time, wait flag, a spare word, then the offsets of
  // object, id, keys and text (0: absent) and the texts.
  static AlertEvent Parse(const std::string& d) {
    AlertEvent e;
    auto word = [&](size_t at) { return static_cast<long>(Word(d, at)); };
    auto text = [&](size_t slot, bool* present = nullptr) {
      const long at = word(16 + 4 * slot);
      if (present != nullptr) *present = at > 0;
      if (at <= 0 || static_cast<size_t>(at) >= d.size()) return std::string();
      return std::string(d.data() + at, strnlen(d.data() + at, d.size() - static_cast<size_t>(at)));
    };
    e.notifyType = word(0);
    e.time = word(4);
    e.object = text(0);
    e.id = text(1);
    e.keys = text(2, &e.hasKeys);
    e.text = text(3);
    return e;
  }

  Session session_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::string events_;
  std::vector<AlertEvent> records_;
};

}  // namespace testkit
