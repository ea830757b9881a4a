#pragma once
// Runs the host's own tools (ps, free, df, stress-ng …) from an argument vector and hands
// back what they printed, for tests that check our readings against them.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vzk/os/process.h"

namespace testkit {

// A private folder removed with everything in it.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "vzk_test") {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
    if (mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
  }
  // A folder below parent (one on a real disk, when the test needs disk writes).
  TempDir(const std::string& parent, const std::string& prefix) {
    std::filesystem::create_directories(parent);
    std::string tmpl = parent + "/" + prefix + "_XXXXXX";
    if (mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct ToolRun {
  int exitCode = -1;  // -1 when it did not end by itself within the time
  std::string out;
};

// Runs argv to its end (or kills it after timeoutMs) and returns its standard output.
inline ToolRun RunTool(const std::vector<std::string>& argv, long timeoutMs = 60000) {
  ToolRun r;
  TempDir dir("vzk_tool");
  vzk::os::SpawnSpec spec;
  spec.argv = argv;
  spec.detach = true;
  spec.stdinPath = "/dev/null";
  spec.stdoutPath = dir.path() + "/out";
  vzk::os::Process p;
  if (vzk::os::Spawn(spec, p) != 0) return r;
  int status = 0;
  if (p.Wait(timeoutMs, &status) != 0) {
    p.Signal(SIGKILL);
    p.Wait(-1);
  } else if (WIFEXITED(status)) {
    r.exitCode = WEXITSTATUS(status);
  }
  r.out = ReadWholeFile(spec.stdoutPath);
  return r;
}

// The lines of a text, without their line ends.
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The blank-separated words of a line.
inline std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A process the test starts and ends: killed with its whole group when it goes.
class Child {
 public:
  Child() = default;
  explicit Child(const std::vector<std::string>& argv) { Start(argv); }
  ~Child() { Stop(); }
  Child(Child&&) = default;
  Child& operator=(Child&&) = default;

  bool Start(const std::vector<std::string>& argv) {
    vzk::os::SpawnSpec spec;
    spec.argv = argv;
    spec.detach = true;
    spec.stdinPath = "/dev/null";
    spec.stdoutPath = "/dev/null";
    return vzk::os::Spawn(spec, p_) == 0;
  }
  pid_t pid() const { return p_.pid(); }
  // Waits for the child to end by itself; its wait status, or -1 after the time.
  int Wait(long timeoutMs) {
    int status = 0;
    return p_.Wait(timeoutMs, &status) == 0 ? status : -1;
  }
  void Stop() {
    if (p_.started() && !p_.reaped()) {
      p_.Signal(SIGKILL);
      p_.Wait(10000);
    }
  }

 private:
  vzk::os::Process p_;
};

// Waits until pred holds, checking every few milliseconds; false after the deadline.
template <class Pred>
bool WaitFor(Pred pred, long timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    usleep(5000);
  }
}

}  // namespace testkit
