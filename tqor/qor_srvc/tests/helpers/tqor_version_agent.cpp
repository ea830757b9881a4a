// An agent for the version tests: started by the server with
//   <program> /NAME <name>  /IPC <connect string>  /PASSWORD -  /CFG  <database>
// it logs in, answers pings and the disconnect, answers the command "GETVERSIONS" with a
// version message (360) holding 3, 1, 4 and 15, and every other command with status OK.
// When VZK_TEST_AGENT_DIR is set it writes its process id to <dir>/<name>.pid.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "testkit/agent_password.h"
#include "tmsg/session.h"

namespace {

std::string Arg(int argc, char** argv, const char* option) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], option) == 0) return argv[i + 1];
  return {};
}

void Reply(HTSESS s, TIPC_MSG* request, long type, long length, const void* data) {
  TMSG_HEADER h{};
  if (TMSG_ReadHeader(TSESS_GetMessageHeader(request), &h) != 0) return;
  TSESS_SendMessage(s, type, &h.cmdId, nullptr, 1, &h.sender, length, data, 2000);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = Arg(argc, argv, "/NAME");
  const std::string ipc = Arg(argc, argv, "/IPC");
  const std::string password = testkit::AgentPassword(Arg(argc, argv, "/PASSWORD"));
  if (name.empty() || ipc.empty()) return 2;
  if (const char* dir = std::getenv("VZK_TEST_AGENT_DIR")) {
    std::ofstream(std::string(dir) + "/" + name + ".pid") << getpid() << "\n";
  }
  HTSESS s = TSESS_Allocate();
  if (TIPC_IsBadPointer(s)) return 3;
  TSESS_LOGIN login{};
  std::snprintf(login.loginId, sizeof login.loginId, "%s", name.c_str());
  std::snprintf(login.password, sizeof login.password, "%s", password.c_str());
  if (TSESS_Login(s, ipc.c_str(), &login, TSESS_LOGIN_AGENT, 10000) != 0) {
    TSESS_Free(s);
    return 4;
  }
  for (;;) {
    TIPC_MSG* m = TSESS_GetMessage(s, TMSGQ_OLDEST, nullptr, 1, 1, 100);
    if (m == reinterpret_cast<TIPC_MSG*>(-2) || m == nullptr) continue;
    if (m == reinterpret_cast<TIPC_MSG*>(-1)) break;
    const long type = TSESS_GetMessageType(m);
    if (type == TMSG_TYPE_PING) {
      Reply(s, m, TMSG_TYPE_PING_RTN, 0, nullptr);
    } else if (type == TMSG_TYPE_DISCONNECT) {
      Reply(s, m, TMSG_TYPE_DISCONNECT, 0, nullptr);
      TSESS_FreeMessage(m);
      break;
    } else if (type == TMSG_TYPE_COMMAND) {
      TMSG_HEADER h{};
      TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h);
      const unsigned char* d = TSESS_GetMessageData(m);
      const std::string text = d != nullptr && h.dataLength > 0
                                   ? std::string(reinterpret_cast<const char*>(d),
                                                 strnlen(reinterpret_cast<const char*>(d), h.dataLength))
                                   : std::string();
      if (text == "GETVERSIONS") {
        const int32_t v[4] = {3, 1, 4, 15};
        Reply(s, m, TMSG_TYPE_VERSION, sizeof v, v);
      } else {
        TSL_STATUS e{};
        std::snprintf(e.text, sizeof e.text, "OK");
        TSESS_SendStatus(s, m, &e, nullptr);
      }
    }
    TSESS_FreeMessage(m);
  }
  TSESS_Free(s);
  return 0;
}
