#include "program_runs.h"

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <list>
#include <mutex>
#include <thread>

namespace tsetup {
namespace {

long Setting(const char* name, long def) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return def;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  return end != v && *end == '\0' && n > 0 ? n : def;
}

// The children started without a wait, until each has ended and been reaped.
class Reaper {
 public:
  ~Reaper() {
    std::thread t;
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
      t = std::move(thread_);
    }
    wake_.notify_all();
    if (t.joinable()) t.join();
  }

  void Keep(vzk::os::Process child) {
    std::lock_guard<std::mutex> lock(mu_);
    children_.push_back(std::move(child));
    if (running_) return;
    if (thread_.joinable()) thread_.join();  // the last round has ended: it holds no lock
    running_ = true;
    thread_ = std::thread([this] { Run(); });
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mu_);
    while (!stop_ && !children_.empty()) {
      for (auto it = children_.begin(); it != children_.end();) {
        if (it->Wait(0) != ETIMEDOUT) it = children_.erase(it);  // reaped (or not ours to wait for)
        else ++it;
      }
      if (children_.empty()) break;
      wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; });
    }
    running_ = false;
  }

  std::mutex mu_;
  std::condition_variable wake_;
  std::list<vzk::os::Process> children_;
  std::thread thread_;
  bool running_ = false;
  bool stop_ = false;
};

// Destroyed when the library is unloaded or the process exits: the thread is stopped first.
Reaper g_reaper;

}  // namespace

long ProgramTimeoutMs() { return Setting("VZK_SETUP_PROGRAM_TIMEOUT_SEC", 3600) * 1000; }

long KillGraceMs() { return Setting("VZK_SETUP_KILL_GRACE_MS", 5000); }

int WaitOrKill(vzk::os::Process& child, long timeoutMs) {
  const int rc = child.Wait(timeoutMs);
  if (rc != ETIMEDOUT) return rc;
  child.Signal(SIGKILL);
  child.Wait(-1);
  return ETIMEDOUT;
}

void ReapLater(vzk::os::Process child) { g_reaper.Keep(std::move(child)); }

}  // namespace tsetup
