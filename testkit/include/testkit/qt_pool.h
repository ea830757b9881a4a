#pragma once
// Qt's global thread pool, ended before a test program ends. Painting fills large areas on
// that pool; its threads say they are done before they have freed their thread data, so the
// leak check at exit could find that data held by a thread still ending. EndQtPool ends the
// pool's threads and waits until they are gone (at most 10 s).
#include <unistd.h>

#include <QThreadPool>
#include <filesystem>
#include <fstream>
#include <string>

namespace testkit {

// Whether a thread of Qt's pool is still there (Qt names them "Thread (pooled)").
inline bool QtPoolThreadsLeft() {
  std::error_code ec;
  for (const auto& t : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::string name;
    std::getline(std::ifstream(t.path() / "comm"), name);
    if (name == "Thread (pooled)") return true;
  }
  return false;
}

inline void EndQtPool() {
  QThreadPool::globalInstance()->waitForDone();
  for (int i = 0; i < 10000 && QtPoolThreadsLeft(); ++i) usleep(1000);
}

}  // namespace testkit
