// The texts that anyone may send to an enumeration listener (enumeration requests and
// replies, alert datagrams, the heartbeat words), from three loopback hosts, one of them a
// known heartbeat partner's, handled by a server state as its listener hands them on.
// Whatever comes: the QORs learned from datagrams stay within their share of the known-QOR
// list, a QOR that is known keeps its id and connect string, and the heartbeat partner
// lists stay within their caps.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "qorfiles/qormon.h"
#include "qorfiles/qordata.h"
#include "tqor/server.h"
#include "tqor/server_guard.h"
#include "tqor/server_hb.h"
#include "tqor/server_qorlist.h"
#include "tqor/server_sessions.h"
#include "tqor/server_state.h"
#include "tsl/cfg.h"
#include "tsl/locks.h"
#include "tsl/status.h"

namespace {

constexpr long kMaxMonitor = 4;
constexpr long kMaxDiscovered = 6;
constexpr const char* kPartnerConnect = "SOCKET,STREAM,CLIENT,127.0.0.2,41000";

HTQOR gQ = nullptr;
std::string gRoot;
long gEnumSlot = -1;
int gSinkPort = 0;

void SetLong(HCFG h, const char* parent, const char* key, int32_t v) { TSL_CfgWrite(h, parent, key, T_LONG, 4, &v); }

void Setup() {
  TSL_InitLocks();
  char dir[] = "/tmp/datagram_texts_fuzz_XXXXXX";
  if (mkdtemp(dir) == nullptr) __builtin_trap();
  gRoot = dir;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(gRoot, ec);
  });
  const std::string root = gRoot;
  const std::string cfg = root + "/vzkscom.cfg";
  HCFG h = TSL_CfgOpen(cfg.c_str(), TSL_CFG_READWRITE);
  // No log: the target runs in the caller's folder.
  SetLong(h, "LOGFILE/DEFAULT", "LOGGING", 0);
  SetLong(h, "QOR_INFO", "MaxMonitorQors", kMaxMonitor);
  SetLong(h, "QOR_INFO", "MaxDiscoveredQors", kMaxDiscovered);
  TSL_CfgClose(h);
  TQOR_SetConfigPath(cfg.c_str());
  gQ = TQOR_Alloc();
  if (gQ == nullptr) __builtin_trap();
  TQOR_ReadGuardSettings(gQ);
  gQ->qorId = 1;
  std::strcpy(gQ->qorName, "QORA");
  std::strcpy(gQ->domainName, "DEFAULT");
  gQ->qorData = TQORDATA_create((root + "/qordata.txt").c_str());
  std::strcpy(gQ->qorMonitorDataPath, (root + "/qormonitor.txt").c_str());
  gQ->monitorData = TQORMON_create(gQ->qorMonitorDataPath);
  if (gQ->qorData == nullptr || gQ->monitorData == nullptr) __builtin_trap();
  if (TQOR_OpenListener(gQ, "CONN01", "SOCKET,STREAM,SERVER,127.0.0.1,0") != 0 ||
      TQOR_OpenListener(gQ, "ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1,0,CONN01") != 0)
    __builtin_trap();
  for (size_t i = 0; i < gQ->listeners.size(); ++i)
    if (gQ->listeners[i].inUse && gQ->listeners[i].kind == TQOR_LISTENER_ENUM) gEnumSlot = static_cast<long>(i);
  if (gEnumSlot < 0) __builtin_trap();
  if (TQOR_StoreQor(gQ, 2, "QORB", "DEFAULT", kPartnerConnect) != 0) __builtin_trap();
  TQOR_HBLoadPartners(gQ);
  TQOR_HBStart(gQ);
  // Answers (enumeration replies) go to a socket nobody reads: the kernel drops what it
  // cannot hold.
  const int sink = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(sink, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) __builtin_trap();
  socklen_t len = sizeof a;
  getsockname(sink, reinterpret_cast<sockaddr*>(&a), &len);
  gSinkPort = ntohs(a.sin_port);
  TSL_ResetStatus(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Setup(), true);
  (void)ready;
  if (size == 0) return 0;
  // The first byte names the sender: this host, the partner's host or a stranger's.
  static const char* const kHosts[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
  const std::string from = std::string("SOCKET,DGRAM,PEER,") + kHosts[data[0] % 3] + "," + std::to_string(gSinkPort);
  const TQOR_LISTENER& l = gQ->listeners[static_cast<size_t>(gEnumSlot)];
  TIPC_SetAddress(l.ipc, TIPC_PEER, from.c_str(), static_cast<long>(from.size()));
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  TQOR_HandleDatagramText(gQ, gEnumSlot, text.substr(0, std::min(text.size(), text.find('\0'))));
  TSL_ResetStatus(0);

  long discovered = 0;
  for (const auto& e : gQ->qors) discovered += e.inUse && e.discovered ? 1 : 0;
  if (discovered > kMaxDiscovered || static_cast<long>(gQ->qors.size()) > TQOR_MAX_QORS) __builtin_trap();
  const TQOR_QORENTRY* b = TQOR_FindQorByName(gQ, "QORB");
  if (b == nullptr || b->qorId != 2 || std::strcmp(b->connectString, kPartnerConnect) != 0) __builtin_trap();
  if (TQOR_HBCountPartners(gQ, TQOR_HB_MONITORLIST) > kMaxMonitor) __builtin_trap();
  if (TQOR_HBCountPartners(gQ, TQOR_HB_BEATLIST) > TQOR_MAX_QORS) __builtin_trap();
  return 0;
}
