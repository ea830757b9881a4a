// Reliable UDP between two processes on loopback: the sender is a program of its own.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

#include "qorfiles/rudp.h"
#include "tsl/status.h"

extern char** environ;

namespace {

int PortOf(HTIPC h) {
  char buf[256] = {};
  TIPC_GetAddress(h, TIPC_HOST, buf, sizeof buf);
  std::string s = buf;
  return std::stoi(s.substr(s.rfind(',') + 1));
}

TEST(ReliableUdpProcesses, SeveralPartsFromAnotherProcessArriveWhole) {
  HTIPC rx = TIPC_Allocate("SOCKET,DGRAM,PEER,127.0.0.1,0");
  ASSERT_FALSE(TIPC_IsBadPointer(rx));
  ASSERT_EQ(TIPC_Open(rx), 0);
  TRELIABLEUDP* r = TRELIABLEUDP_create(rx, 5, 1000, 500);
  ASSERT_NE(r, nullptr);

  const size_t size = 10000;  // 23 parts
  const unsigned seed = 4242;
  std::string program = std::string(VZK_TEST_BIN_DIR) + "/tqor_rudp_sender";
  std::string port = std::to_string(PortOf(rx)), sizeText = std::to_string(size), seedText = std::to_string(seed);
  char* argv[] = {program.data(), port.data(), sizeText.data(), seedText.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);

  std::string got;
  int reliable = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end && reliable != 1) {
    if (TIPC_Accept(rx, nullptr, 100) <= 0) continue;
    TIPC_MSG* m = nullptr;
    if (TRELIABLEUDP_receive(r, &m, &reliable) == 0 && m != nullptr) {
      got.assign(reinterpret_cast<const char*>(m->data), static_cast<size_t>(m->size));
      TIPC_FreeMsg(m);
    }
  }
  // The receiver sends its last acknowledgement before it returns; keep serving any
  // repeats until the sender has its answer.
  int status = 0;
  for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
    if (TIPC_Accept(rx, nullptr, 50) > 0) {
      TIPC_MSG* m = nullptr;
      int rel = 0;
      if (TRELIABLEUDP_receive(r, &m, &rel) == 0 && m != nullptr) TIPC_FreeMsg(m);
    }
  }
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  std::mt19937 gen(seed);
  std::string expected(size, '\0');
  for (char& c : expected) c = static_cast<char>(gen() & 0xFF);
  EXPECT_EQ(reliable, 1);
  EXPECT_EQ(got, expected);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  TRELIABLEUDP_destroy(r);
  TIPC_Free(rx);
}

}  // namespace
