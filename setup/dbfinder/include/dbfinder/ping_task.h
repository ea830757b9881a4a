#pragma once
// The ping task of the discovery page: a worker thread that pings the discovered names one
// by one and builds a names list of its own from the answers. The list is handed over only
// when the thread went through every name without being cancelled; a cancel stops it before
// its next name, and an answer that comes after the cancel is dropped.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dbfinder/names_list.h"

namespace dbfinder {

// "Pinging name %d: %s of total %d names.", the name cut to its first character and "..."
// when it has more than 32 characters.
std::string PingProgressText(int number, const std::string& name, int total);

class PingTask {
 public:
  // progress gets each name's text from the thread; ended is called from the thread as its
  // last step, cancelled or not.
  PingTask(std::vector<std::string> entries, int32_t type, int32_t connection,
           std::function<void(const std::string&)> progress, std::function<void()> ended);
  ~PingTask();  // waits for the thread
  PingTask(const PingTask&) = delete;
  PingTask& operator=(const PingTask&) = delete;

  void Start();
  void Cancel() { cancel_ = true; }
  bool Cancelled() const { return cancel_; }
  // The thread has ended (the page's thread handle is cleared).
  bool Ended() const { return ended_; }
  // The new names list, once the thread went through every name uncancelled.
  bool TakeList(NamesBlock* block);

 private:
  void Run();

  std::vector<std::string> entries_;
  int32_t type_;
  int32_t connection_;
  std::function<void(const std::string&)> progress_;
  std::function<void()> endedFn_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> ended_{false};
  std::mutex mutex_;
  bool complete_ = false;
  NamesBlock result_;
  std::thread thread_;
};

}  // namespace dbfinder
