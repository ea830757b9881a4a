#pragma once
// A test fixture for session tests: a fresh session, a private folder with an address book,
// and a fake QOR process on loopback.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testkit/fake_qor_process.h"
#include "tmsg/session.h"
#include "tsl/status.h"

namespace testkit {

inline TSESS_LOGIN MakeLogin(const char* id, const char* password, const char* extra = "") {
  TSESS_LOGIN l{};
  std::strncpy(l.loginId, id, sizeof l.loginId - 1);
  std::strncpy(l.password, password, sizeof l.password - 1);
  std::strncpy(l.extra, extra, sizeof l.extra - 1);
  return l;
}

// True when some entry of the status stack holds text.
inline bool HasStatus(const std::string& text) {
  for (const TSL_STATUS& e : tsl::StatusEntries()) {
    if (std::strstr(e.text, text.c_str()) != nullptr) return true;
  }
  return false;
}

inline std::string StatusDump() {
  std::string out;
  for (const TSL_STATUS& e : tsl::StatusEntries()) {
    out += std::to_string(e.location) + " " + std::to_string(e.rc) + " " + e.text + "\n";
  }
  return out;
}

// The data bytes of a received-log line ("... data=HEX").
inline std::vector<unsigned char> DataOf(const std::string& line) {
  std::vector<unsigned char> out;
  const size_t at = line.find("data=");
  for (size_t i = at + 5; at != std::string::npos && i + 1 < line.size(); i += 2) {
    out.push_back(static_cast<unsigned char>(std::stoi(line.substr(i, 2), nullptr, 16)));
  }
  return out;
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    char tmpl[] = "/tmp/session_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ini_ = dir_ + "/VZKMAIN.INI";
    setenv("VZK_MAININI", ini_.c_str(), 1);
    s_ = TSESS_Allocate();
    ASSERT_FALSE(TIPC_IsBadPointer(s_));
  }
  void TearDown() override {
    TSESS_Free(s_);
    unsetenv("VZK_MAININI");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  bool StartQor(std::vector<std::string> args = {}) {
    return qor_.Start(std::string(VZK_TEST_BIN_DIR) + "/fake_qor", std::move(args));
  }
  void WriteAddressBook(const std::string& body) { std::ofstream(ini_) << body; }

  // Logs the session in as a client to the fake QOR on 127.0.0.1.
  int LoginClient(const char* id = "ops1", const char* password = "secret", long timeoutMs = 5000) {
    const TSESS_LOGIN l = MakeLogin(id, password, "console");
    return TSESS_Login(s_, qor_.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, timeoutMs);
  }

  HTSESS s_ = nullptr;
  FakeQorProcess qor_;
  std::string dir_;
  std::string ini_;
};

}  // namespace testkit
