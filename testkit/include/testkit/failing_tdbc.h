#pragma once
// A driver for the NUV agent's connectivity front API that does what the NUV OS data driver
// does, except that its connects, pings and executions fail while told to, and a connect
// may report another version. In-process the members are set directly; a program started
// by a test reads them from the file that VZK_TDBC_FAIL_FILE names, whenever it changes
// (lines "connect", "ping", "execute", "version TEXT", "error CODE TEXT"; write a new file
// and rename it over the old one).
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "nuv/tdbc.h"

namespace testkit {

class FailingTdbc {
 public:
  static FailingTdbc& Get() {
    static FailingTdbc instance;
    return instance;
  }
  // Puts the driver behind the front API (Remove puts the NUV driver back).
  void Install() { TDBC_SetDriver(&table_); }
  void Remove() { TDBC_SetDriver(nullptr); }
  void Reset() {
    failConnect = failPing = failExecute = false;
    connects = pings = executes = 0;
    std::lock_guard<std::mutex> g(mu_);
    version_.clear();
    errorCode_ = 10061;
    errorText_ = "Connection refused";
  }
  void SetVersion(const std::string& v) {
    std::lock_guard<std::mutex> g(mu_);
    version_ = v;
  }
  void SetError(long code, const std::string& text) {
    std::lock_guard<std::mutex> g(mu_);
    errorCode_ = code;
    errorText_ = text;
  }

  std::atomic<bool> failConnect{false}, failPing{false}, failExecute{false};
  std::atomic<int> connects{0}, pings{0}, executes{0};

 private:
  FailingTdbc() {
    table_ = *TDBC_NuvDriver();
    table_.ConnectEx = Connect;
    table_.PingEx = Ping;
    table_.ExecuteEx = Execute;
    table_.GetLastErrorEx = LastError;
    Reset();
  }
  static const TDBC_DRIVER& Nuv() { return *TDBC_NuvDriver(); }

  // The control file of a program, read again when its inode or time changes.
  void Poll() {
    const char* path = std::getenv("VZK_TDBC_FAIL_FILE");
    struct stat st {};
    if (path == nullptr || stat(path, &st) != 0) return;
    if (st.st_ino == seenInode_ && st.st_mtim.tv_sec == seenTime_.tv_sec && st.st_mtim.tv_nsec == seenTime_.tv_nsec)
      return;
    seenInode_ = st.st_ino;
    seenTime_ = st.st_mtim;
    bool connect = false, ping = false, execute = false;
    std::string version;
    long code = 10061;
    std::string text = "Connection refused";
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string word;
      words >> word;
      if (word == "connect") connect = true;
      if (word == "ping") ping = true;
      if (word == "execute") execute = true;
      if (word == "version") words >> version;
      if (word == "error") {
        words >> code;
        std::getline(words >> std::ws, text);
      }
    }
    failConnect = connect;
    failPing = ping;
    failExecute = execute;
    SetVersion(version);
    SetError(code, text);
  }

  static long Connect(HCONN conn, const char* connect, const char* user, const char* password) {
    FailingTdbc& self = Get();
    self.Poll();
    ++self.connects;
    if (self.failConnect) return -1;
    const long rc = Nuv().ConnectEx(conn, connect, user, password);
    std::lock_guard<std::mutex> g(self.mu_);
    if (rc == 0 && !self.version_.empty()) {
      std::memset(conn->version, 0, sizeof conn->version);
      std::strncpy(conn->version, self.version_.c_str(), sizeof conn->version - 1);
    }
    return rc;
  }
  static long Ping(HCONN conn, TSL_TIME* time) {
    FailingTdbc& self = Get();
    self.Poll();
    ++self.pings;
    return self.failPing ? -1 : Nuv().PingEx(conn, time);
  }
  // A failed execution finds its connection lost, as a real driver's would.
  static long Execute(HCMD cmd) {
    FailingTdbc& self = Get();
    self.Poll();
    ++self.executes;
    if (self.failExecute) {
      if (cmd != nullptr && cmd->conn != nullptr) cmd->conn->state = 2;
      return -1;
    }
    return Nuv().ExecuteEx(cmd);
  }
  static long LastError(HCONN, long* errorNo, char* text, long length) {
    FailingTdbc& self = Get();
    std::lock_guard<std::mutex> g(self.mu_);
    if (errorNo != nullptr) *errorNo = self.errorCode_;
    if (text != nullptr && length > 0) {
      std::strncpy(text, self.errorText_.c_str(), static_cast<size_t>(length - 1));
      text[length - 1] = '\0';
    }
    return 0;
  }

  TDBC_DRIVER table_{};
  std::mutex mu_;
  std::string version_;
  long errorCode_ = 10061;
  std::string errorText_;
  ino_t seenInode_ = 0;
  timespec seenTime_{};
};

}  // namespace testkit
