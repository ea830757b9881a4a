#pragma once
// The IPC handle and the socket layer behind it.
#include <netinet/in.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tmsg/ipc.h"

struct FreeDeleter {
  void operator()(unsigned char* p) const { std::free(p); }
};
using MallocBytes = std::unique_ptr<unsigned char, FreeDeleter>;

inline constexpr long kWaitUnknown = -2;

struct TIPC_HANDLE {
  int32_t cls = 0;
  int32_t subclass = 0;
  int32_t role = 0;
  bool open = false;
  bool connected = false;
  // A connect started by TIPC_ConnectStep has not ended yet.
  bool connecting = false;
  int32_t method = 0;
  std::optional<std::string> host;  // local side, connect-string form
  std::optional<std::string> peer;  // remote side, connect-string form
  int32_t rcvSize = 0;
  int32_t sndSize = 0;
  // Frame reassembly.
  bool inFrame = false;
  int64_t curSize = 0;
  int64_t curFilled = 0;
  int64_t curCapacity = 0;
  MallocBytes cur;
  int32_t rcvEnd = 0;
  int32_t rcvOff = 0;
  std::vector<unsigned char> rcvBuf;
  std::vector<unsigned char> sndBuf;
  int fd = -1;
  int backlog = 5;
  bool listening = false;
  bool recorded = false;
  // Whether the last receive emptied the socket and the last send filled it: the next call
  // then waits first instead of trying a call that would only say "would block".
  bool rxDrained = false;
  bool txFull = false;
  // A stream socket given a receive time-out waits in its receives (blocking mode with
  // SO_RCVTIMEO, remembered here; kWaitUnknown: not set yet).
  bool waitsInCall = false;
  long rcvWaitMs = kWaitUnknown;
  // The same for a frame larger than the send buffer, sent in one call (SO_SNDTIMEO).
  long sndWaitMs = kWaitUnknown;
  // The largest frame this connection may bring (0: the process limit).
  int64_t frameLimit = 0;
};

namespace tmsg {

// Connect-string fields (1-based), read with the delimiters ",\t "; at most keep characters.
std::string ConnectField(const char* s, int field, size_t keep);

// Windows socket error code of an errno value, for the texts that name it.
int WsaCode(int err);

void LoadSocketSettings();
int RetryCount();
int RetryDelayMs();
long MaxFrameLength();
std::string LocalAddressText();

// Socket layer (class SOCKET).
std::unique_ptr<TIPC_HANDLE> AllocSkt(const char* connectString);
int FreeSkt(std::unique_ptr<TIPC_HANDLE> h);
int OpenSkt(TIPC_HANDLE* h);
int CloseSkt(TIPC_HANDLE* h);
int ConnectSkt(TIPC_HANDLE* h, const char* connectString, long timeoutMs);
// 0 connected, 1 under way, -5 refused, -1 failed; never waits.
int ConnectStepSkt(TIPC_HANDLE* h, const char* connectString);
long ListenSkt(TIPC_HANDLE* h, std::unique_ptr<TIPC_HANDLE>* out, long timeoutMs);
long ReadSkt(TIPC_HANDLE* h, unsigned char* buf, long size, long timeoutMs);
long Readmsgskt(TIPC_HANDLE* h, MallocBytes* payload, long* length, long timeoutMs);
long SendSkt(TIPC_HANDLE* h, const unsigned char* bytes, long length, long timeoutMs, int flags);
// The same for two pieces sent as one (prefix and payload).
long SendSkt2(TIPC_HANDLE* h, const unsigned char* a, long alen, const unsigned char* b, long blen,
              long timeoutMs, int flags);
long Writemsgskt(TIPC_HANDLE* h, const unsigned char* payload, long length, long timeoutMs);
int SetAddrInfoSkt(TIPC_HANDLE* h, int side);
long GetLocalAddressesSkt(unsigned char** list);
bool GetDefaultPortSkt(long* port);
// The destination of a datagram send from the peer text: host empty or beginning with 0
// means the broadcast address.
bool DatagramDestination(const std::string& peer, sockaddr_in* out, bool* broadcast);

}  // namespace tmsg
