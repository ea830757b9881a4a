// A small agent for tests: started by the server with
//   <program> /NAME <name>  /IPC <connect string>  /PASSWORD <password>  /CFG  <database>
// it logs in with AGENTLOGIN (90), answers pings (192 with 193) and disconnects (999 with
// 999, then ends), and serves the test collection. It can be told to misbehave:
//   command (501) "hang" or SIGUSR1: stops answering but keeps its connection;
//   command "exit" or SIGUSR2: ends at once without a word;
//   command "crash": aborts.
// When VZK_TEST_AGENT_DIR is set it writes its process id to <dir>/<name>.pid on start and
// the fields of every installer request (402) it gets as a line of <dir>/<name>.402.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "testkit/agent_collection.h"
#include "tmsg/session.h"

namespace {

std::atomic<int> g_hang{0};
std::atomic<int> g_exit{0};

void OnSignal(int sig) {
  if (sig == SIGUSR1) g_hang = 1;
  if (sig == SIGUSR2) g_exit = 1;
}

void HangForever() {
  for (;;) pause();
}

std::string Arg(int argc, char** argv, const char* option) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], option) == 0) return argv[i + 1];
  return {};
}

void Reply(HTSESS s, TIPC_MSG* request, long type) {
  TMSG_HEADER h{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(request), &h) != 0) return;
  TSESS_SendMessage(s, type, &h.cmdId, nullptr, 1, &h.sender, 0, nullptr, 2000);
}

void Status(HTSESS s, TIPC_MSG* request, long rc, const char* text) {
  TSL_STATUS e{};
  e.rc = static_cast<int32_t>(rc);
  std::snprintf(e.text, sizeof e.text, "%s", text);
  TSESS_SendStatus(s, request, &e, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "-v") == 0) {
    std::printf("test_agent 1.0\n");
    return 0;
  }
  const std::string name = Arg(argc, argv, "/NAME");
  const std::string ipc = Arg(argc, argv, "/IPC");
  const std::string password = Arg(argc, argv, "/PASSWORD");
  if (name.empty() || ipc.empty()) {
    std::fprintf(stderr, "usage: %s /NAME name /IPC connect /PASSWORD password /CFG database\n", argv[0]);
    return 2;
  }
  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  sigaction(SIGUSR1, &sa, nullptr);
  sigaction(SIGUSR2, &sa, nullptr);
  if (const char* dir = std::getenv("VZK_TEST_AGENT_DIR")) {
    std::ofstream(std::string(dir) + "/" + name + ".pid") << getpid() << "\n";
  }

  HTSESS s = TSESS_Allocate();
  if (TIPC_IsBadPointer(s)) return 3;
  TSESS_LOGIN login{};
  std::snprintf(login.loginId, sizeof login.loginId, "%s", name.c_str());
  std::snprintf(login.password, sizeof login.password, "%s", password.c_str());
  if (TSESS_Login(s, ipc.c_str(), &login, TSESS_LOGIN_AGENT, 10000) != 0) {
    std::fprintf(stderr, "test_agent %s: login failed\n", name.c_str());
    TSESS_Free(s);
    return 4;
  }
  for (;;) {
    if (g_exit) _exit(0);
    if (g_hang) HangForever();
    TestAgentCollectionTick(s);
    TIPC_MSG* m = TSESS_GetMessage(s, TMSGQ_OLDEST, nullptr, 1, 1, 100);
    if (m == reinterpret_cast<TIPC_MSG*>(-2) || m == nullptr) continue;
    // The connection is gone: nothing more to serve.
    if (m == reinterpret_cast<TIPC_MSG*>(-1)) break;
    if (TestAgentCollectionHandle(s, m)) {
      TSESS_FreeMessage(m);
      continue;
    }
    const long type = TSESS_GetMessageType(m);
    if (type == TMSG_TYPE_PING) {
      Reply(s, m, TMSG_TYPE_PING_RTN);
    } else if (type == TMSG_TYPE_DISCONNECT) {
      Reply(s, m, TMSG_TYPE_DISCONNECT);
      TSESS_FreeMessage(m);
      break;
    } else if (type == TMSG_TYPE_STARTQOR) {
      // An installer's request: its fields, one record per line, for the test to read.
      TMSG_HEADER h{};
      TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h);
      const unsigned char* d = TSESS_GetMessageData(m);
      if (const char* dir = std::getenv("VZK_TEST_AGENT_DIR"); dir != nullptr && d != nullptr && h.dataLength >= 272) {
        static const int kFields[][2] = {{0, 64}, {64, 32}, {96, 16}, {112, 32}, {144, 64}, {208, 32}, {240, 32}};
        std::string line;
        for (const auto& f : kFields) {
          if (!line.empty()) line += "|";
          line.append(reinterpret_cast<const char*>(d + f[0]),
                      strnlen(reinterpret_cast<const char*>(d + f[0]), static_cast<size_t>(f[1])));
        }
        std::ofstream(std::string(dir) + "/" + name + ".402", std::ios::app) << line << "\n";
      }
    } else if (type == TMSG_TYPE_COMMAND) {
      TMSG_HEADER h{};
      TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h);
      const unsigned char* d = TSESS_GetMessageData(m);
      const std::string text =
          d != nullptr && h.dataLength > 0
              ? std::string(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d),
                                                                       static_cast<size_t>(h.dataLength)))
              : std::string();
      if (text == "hang") HangForever();
      if (text == "exit") _exit(0);
      if (text == "crash") std::abort();
      if (text != "RELEASE") Status(s, m, 0, "OK");
    }
    TSESS_FreeMessage(m);
  }
  TSESS_Free(s);
  return 0;
}
