// The listener table: opening the configured listeners and writing ipaddr.txt.
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server_sessions_internal.h"
#include "tsl/status.h"

namespace {

std::string Trim(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The file in the cfg folder beside the program's folder, as seen from the working directory.
constexpr const char* kIpAddrFile = "../cfg/ipaddr.txt";

// "SOCKET,STREAM,SERVER,10.1.2.3,12203" -> "10.1.2.3,12203" (up to the first blank).
void WriteIpAddr(const std::string& address) {
  size_t p = 0;
  for (int commas = 0; commas < 3; ++commas) {
    p = address.find(',', p);
    if (p == std::string::npos) return;
    ++p;
  }
  std::string rest = address.substr(p);
  const size_t blank = rest.find(' ');
  if (blank != std::string::npos) rest.resize(blank);
  // Written whole under another name and renamed, so a reader never sees half a file.
  const std::string tmp = std::string(kIpAddrFile) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (f == nullptr) return;
  bool ok = std::fwrite(rest.c_str(), 1, rest.size() + 1, f) == rest.size() + 1;
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), kIpAddrFile) != 0) std::remove(tmp.c_str());
}

}  // namespace

int AddListener(HTQOR q, TIPC_HANDLE* ipc, const char* name, const char* connectString) {
  if (q == nullptr || name == nullptr) return -1;
  for (auto& l : q->listeners) {
    if (l.inUse) continue;
    l = TQOR_LISTENER{};
    l.inUse = 1;
    l.ipc = ipc;
    TQOR_CopyField(l.name, sizeof l.name, name);
    TQOR_CopyField(l.connectString, sizeof l.connectString, connectString);
    l.kind = std::strstr(l.name, "ENUM") != nullptr ? TQOR_LISTENER_ENUM : TQOR_LISTENER_CLIENT;
    return 0;
  }
  TSL_PushStatus(15050010, -1, 0, "Error on AddListener for %s!", name);
  return -1;
}

int TQOR_OpenListener(HTQOR q, const char* name, const char* connectString) {
  if (q == nullptr || name == nullptr || connectString == nullptr) return -1;
  HTIPC ipc = TIPC_Allocate(connectString);
  if (TIPC_IsBadPointer(ipc)) {
    TSL_PushStatus(15280010, -1, 0, "Error allocating IPC for Listener %s!", name);
    return -1;
  }
  if (TIPC_Open(ipc) != 0) {
    TSL_PushStatus(15280020, -1, 0, "Error opening IPC for Listener %s!", name);
    TIPC_Free(ipc);
    return -2;
  }
  if (AddListener(q, ipc, name, connectString) != 0) {
    TSL_PushStatus(15280030, -1, 0, "Error adding Listener %s!", name);
    TIPC_Close(ipc);
    TIPC_Free(ipc);
    return -1;
  }
  char address[256] = {};
  TIPC_GetAddress(ipc, TIPC_HOST, address, sizeof address);
  const std::string addr(address, strnlen(address, sizeof address));
  TSL_PushStatus(15280030, 0, 0, "Added Listener at address %s", addr);
  TSL_PrintStatusToLog(q->log, 2, 1);
  if (tqor::Field(addr, 1, ",") == "SOCKET" && tqor::Field(addr, 2, ",") == "STREAM") {
    // A client that reads ipaddr.txt connects at once: the socket listens before its
    // address is announced, not only at the loop's first accept.
    const int fd = TIPC_GetDescriptor(ipc);
    if (fd < 0 || ::listen(fd, tqor::kListenBacklog) != 0) {
      TSL_PushStatus(15280040, -1, errno, "Listener %s cannot listen at %s; its address is not announced.", name,
                     addr);
      TSL_PrintStatusToLog(q->log, 1, 1);
      return 0;
    }
    WriteIpAddr(addr);
  }
  return 0;
}

int TQOR_AddListenerFromConfig(HTQOR q, const char* names) {
  if (q == nullptr || names == nullptr) return 0;
  int rc = 0;
  for (const char* n = names; *n != '\0'; n += std::strlen(n) + 1) {
    char cs[64] = {};
    const std::string key = std::string("LISTENERS/") + n;
    if (TSL_CfgRead(q->cfg, key.c_str(), "ConnectString", T_STRING, sizeof cs, nullptr, cs, nullptr) < 0) continue;
    const std::string connect(cs, strnlen(cs, sizeof cs));
    TSL_LogWrite(q->log, 2, "Listener: %s => %s", n, connect);
    if (!q->localAddressKnown) {
      const std::string host = Trim(tqor::Field(connect, 4, " \t,"));
      if (!host.empty() && host[0] != '0') {
        TSL_LogWrite(q->log, 2, "Assuming %s as HostAddr", host);
        TIPC_SetLocalAddress(host.c_str());
        q->localAddressKnown = true;
      }
    }
    const int r = TQOR_OpenListener(q, n, connect.c_str());
    if (r != 0) {
      TSL_PushStatus(15285010, 0, 0, "Error Starting Listener %s!", n);
      // A client port that cannot be bound (another program has it) fails the start: the
      // server is not where its clients look for it. An enumeration listener only helps
      // others find the server.
      if (r == -2 && std::strstr(n, "ENUM") == nullptr) rc = -1;
    }
  }
  return rc;
}

long TQOR_HeartbeatPortFrom(const char* connectString) {
  if (connectString == nullptr) return TQOR_DEFAULT_HB_PORT;
  const std::string port = tqor::Field(connectString, 5, ",");
  if (port.empty()) return TQOR_DEFAULT_HB_PORT;
  char* end = nullptr;
  const long p = std::strtol(port.c_str(), &end, 10);
  // The heartbeat port is the next one, so it must still be a port.
  if (*end != '\0' || p < 0 || p > 65534) return TQOR_DEFAULT_HB_PORT;
  return p + 1;
}
