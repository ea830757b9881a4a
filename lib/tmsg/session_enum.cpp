// Server enumeration: requests by datagram to a range of ports, replies into a result set.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "session_internal.h"
#include "tmsg/enum.h"

using tsess::Bad;
using tsess::Loc;

namespace {

constexpr long kDefaultPort = TIPC_DEFAULT_PORT;
constexpr long kWriteTimeoutMs = 1000;
// Distinct replies beyond this end the collection: a flood of forged replies must not
// grow the result without bound.
constexpr size_t kMaxRows = 1024;
constexpr size_t kInitialRoom = 2;
constexpr size_t kRoomStep = 10;

std::vector<std::string> LocalAddresses() {
  std::vector<std::string> out;
  unsigned char* list = nullptr;
  if (TIPC_GetHostAddressList(nullptr, &list) != 0 || list == nullptr) return out;
  int32_t count = 0;
  std::memcpy(&count, list, 4);
  for (int32_t i = 0; i < count; ++i) {
    const char* a = reinterpret_cast<const char*>(list + 4 + 64 * static_cast<size_t>(i));
    out.emplace_back(a, strnlen(a, 64));
  }
  std::free(list);
  return out;
}

// A refused connection is recognised by the socket layer's text for it.
bool StatusSaysRefused() {
  for (const auto& e : tsl::StatusEntries()) {
    const std::string t(e.text, strnlen(e.text, sizeof e.text));
    if (strcasestr(t.c_str(), "Connection refused") != nullptr) return true;
  }
  return false;
}

// Writes the request to address,port; 1 sent, 0 refused (skipped), -1 failed.
int SendOne(HTIPC ipc, const std::string& address, long port, const unsigned char* request, bool skipRefused) {
  const std::string peer = "SOCKET,DGRAM,PEER," + address + "," + std::to_string(port);
  const int rc = TIPC_Connect(ipc, peer.c_str(), 0);
  if (rc != 0) {
    TSL_PushStatus(Loc(55, 60), rc, 0, "Error on TIPC_Connect for %s!", peer);
    return rc < 0 ? rc : -1;
  }
  if (TIPC_Writemsg(ipc, request, TSESS_QOR_REQUEST_BYTES, kWriteTimeoutMs) > 0) return 1;
  if (skipRefused && StatusSaysRefused()) {
    TSL_ResetStatus(0);
    return 0;
  }
  TSL_PushStatus(Loc(55, 70), -1, 0, "Error on TIPC_Writemsg!");
  return -1;
}

bool IsSep(char c, bool tabs) { return c == ',' || c == ' ' || (tabs && c == '\t'); }

// The five leading fields and the rest of a reply text.
bool SplitReply(const std::string& text, std::string fields[5], std::string* rest) {
  size_t p = 0;
  for (int i = 0; i < 5; ++i) {
    while (p < text.size() && IsSep(text[p], i > 0)) ++p;
    size_t e = p;
    while (e < text.size() && !IsSep(text[e], true)) ++e;
    fields[i] = text.substr(p, e - p);
    p = e;
  }
  while (p < text.size() && IsSep(text[p], true)) ++p;
  *rest = text.substr(p);
  return !fields[0].empty();
}

void PutText(unsigned char* row, long offset, long width, const std::string& value) {
  const size_t n = std::min(value.size(), static_cast<size_t>(width - 1));
  std::memset(row + offset, 0, static_cast<size_t>(width));
  std::memcpy(row + offset, value.data(), n);
}

std::string RowConnect(const std::vector<unsigned char>& rows, size_t i) {
  const char* p = reinterpret_cast<const char*>(rows.data() + i * TSESS_QORINFO_ROW + TSESS_QORINFO_CONNECT);
  return std::string(p, strnlen(p, 64));
}

// The host field (4th) of a connect string.
std::string HostOf(const std::string& cs) {
  size_t p = 0;
  for (int i = 0; i < 3; ++i) {
    while (p < cs.size() && IsSep(cs[p], true)) ++p;
    while (p < cs.size() && !IsSep(cs[p], true)) ++p;
  }
  while (p < cs.size() && IsSep(cs[p], true)) ++p;
  size_t e = p;
  while (e < cs.size() && !IsSep(cs[e], true)) ++e;
  return cs.substr(p, e - p);
}

}  // namespace

int TSESS_SendQorRequest(HTSESS s, long ipcClass, const char* hostAndPort) {
  if (Bad(s)) {
    TSL_PushStatus(Loc(55, 10), -1, 0, "Invalid HTSESS passed!");
    return -1;
  }
  std::vector<unsigned char> buffer(512, 0);
  std::memcpy(buffer.data(), "TSESS_QOR_REQUEST", 17);
  if (ipcClass != TIPC_CLASS_SOCKET) {
    TSL_PushStatus(Loc(55, 80), -1, 0, "Unknown or invalid IPCType!");
    return -1;
  }
  const std::vector<std::string> locals = LocalAddresses();
  tsess::DropConnection(s);
  HTIPC ipc = TIPC_Allocate("SOCKET,DGRAM,PEER");
  if (TIPC_IsBadPointer(ipc)) {
    TSL_PushStatus(Loc(55, 30), -1, 0, "Error allocating HIPC!");
    return -1;
  }
  s->connection = ipc;
  std::string host = "0";
  long port = kDefaultPort;
  if (hostAndPort != nullptr) {
    const std::string text(hostAndPort, strnlen(hostAndPort, 256));
    size_t p = 0;
    std::string f[2];
    for (auto& field : f) {
      while (p < text.size() && (text[p] == ' ' || text[p] == ',')) ++p;
      size_t e = p;
      while (e < text.size() && text[e] != ' ' && text[e] != ',') ++e;
      field = text.substr(p, e - p);
      p = e;
    }
    if (f[0].size() > 31) f[0].resize(31);
    if (f[1].size() > 15) f[1].resize(15);
    if (!f[0].empty()) host = f[0];
    const long v = std::strtol(f[1].c_str(), nullptr, 10);
    if (v > 0) port = v;
  }
  if (TIPC_Open(ipc) != 0) {
    TSL_PushStatus(Loc(55, 50), -1, 0, "Error on TIPC_Open!");
    return -1;
  }
  const unsigned char* request = buffer.data();
  const long first = port - TSESS_QOR_PORT_SPAN_BELOW, last = port + TSESS_QOR_PORT_SPAN_ABOVE;
  if (host[0] == '0') {
    for (const auto& a : locals) {
      for (long j = first; j <= last; ++j) {
        const int r = SendOne(ipc, a, j, request, true);
        if (r < 0) return r;
      }
    }
  }
  for (long j = first; j <= last; ++j) {
    const int r = SendOne(ipc, host, j, request, false);
    if (r < 0) return r;
  }
  return 0;
}

long TSESS_EnumQors(HTSESS s, TRESULT** result, TDICT** dict, long timeoutMs) {
  if (result != nullptr) *result = nullptr;
  if (dict != nullptr) *dict = nullptr;
  if (Bad(s)) {
    TSL_PushStatus(Loc(50, 10), -1, 0, "Invalid HTSESS passed!");
    return -1;
  }
  if (TIPC_IsBadPointer(s->connection)) {
    TSL_PushStatus(Loc(50, 20), -1, 0, "Invalid IPC in HTSESS passed!");
    return -1;
  }
  if (result == nullptr || dict == nullptr) return -1;
  const std::vector<std::string> locals = LocalAddresses();
  const time_t started = std::time(nullptr);
  std::vector<unsigned char> rows;
  size_t room = kInitialRoom;
  size_t count = 0;
  rows.reserve(room * TSESS_QORINFO_ROW);
  for (;;) {
    const long a = TIPC_Accept(s->connection, nullptr, timeoutMs);
    if (a == 0) break;
    if (a < 0) {
      TSL_PushStatus(Loc(50, 60), -1, 0, "Error listening for replies!");
      return -1;
    }
    long raw = 0;
    TIPC_MSG* m = TIPC_Readmsg(s->connection, &raw, 0);
    if (m == nullptr) {
      TSL_ResetStatus(0);
      continue;
    }
    if (TIPC_IsBadPointer(m)) {
      TSL_PushStatus(Loc(50, 40), -1, 0, "Error reading enum replies!");
      return -1;
    }
    // The text is read only up to the datagram's end: a missing NUL is not trusted.
    const std::string text(reinterpret_cast<const char*>(m->data),
                           strnlen(reinterpret_cast<const char*>(m->data), static_cast<size_t>(m->size)));
    TIPC_FreeMsg(m);
    std::string f[5], rest;
    if (!SplitReply(text, f, &rest)) continue;
    if (f[0].size() > 15 || f[0] != "TSESS_QOR_REPLY") continue;
    bool dup = false;
    for (size_t i = 0; i < count && !dup; ++i) {
      std::string cut = rest.substr(0, 63);
      dup = strcasecmp(RowConnect(rows, i).c_str(), cut.c_str()) == 0;
    }
    if (dup) continue;
    rows.resize((count + 1) * TSESS_QORINFO_ROW, 0);
    unsigned char* row = rows.data() + count * TSESS_QORINFO_ROW;
    int32_t local = static_cast<int32_t>(std::strtol(f[1].c_str(), nullptr, 10));
    const std::string host = HostOf(rest);
    for (const auto& l : locals)
      if (!host.empty() && strcasecmp(host.c_str(), l.c_str()) == 0) local = 1;
    std::memcpy(row + TSESS_QORINFO_LOCAL, &local, 4);
    PutText(row, TSESS_QORINFO_NAME, 32, f[2]);
    PutText(row, TSESS_QORINFO_DOMAIN, 32, f[3]);
    PutText(row, TSESS_QORINFO_SERIAL, 16, f[4]);
    PutText(row, TSESS_QORINFO_CONNECT, 64, rest);
    ++count;
    if (count >= room) {
      if (room + kRoomStep > kMaxRows) {
        TSL_PushStatus(Loc(50, 50), 0, 0, "Enum STOPPED:Qor count exceeds memory allocation limit!");
        break;
      }
      room += kRoomStep;
      rows.reserve(room * TSESS_QORINFO_ROW);
    }
  }
  if (count == 0) return 0;
  TDICT* d = nullptr;
  if (TSL_CreateDict(&d, nullptr, 5, 0, 0) != 0) return -1;
  struct Col {
    const char* name;
    long type, size, width, offset;
  };
  static const Col kCols[] = {
      {"Local", TSL_TYPE_LONG, 4, 6, TSESS_QORINFO_LOCAL},
      {"QorName", TSL_TYPE_STRING, 32, 16, TSESS_QORINFO_NAME},
      {"DomainName", TSL_TYPE_STRING, 32, 16, TSESS_QORINFO_DOMAIN},
      {"Serial#", TSL_TYPE_STRING, 16, 11, TSESS_QORINFO_SERIAL},
      {"ConnectString", TSL_TYPE_STRING, 64, 40, TSESS_QORINFO_CONNECT},
  };
  for (long i = 0; i < 5; ++i) {
    const Col& c = kCols[i];
    TSL_SetDictCol(tsl::DictColumn(d, i), c.type, 0, 0, c.size, c.width, 0, 0, c.offset, c.name, c.name, 0);
  }
  TRESULT* r = TRESULT_createWithBlocks(1, static_cast<unsigned>(rows.size()), static_cast<long>(started));
  if (r == nullptr) {
    std::free(d);
    TSL_PushStatus(Loc(50, 30), -1, 0, "Error allocating QORINFOSTRUCT buffer!");
    return -1;
  }
  auto* block = reinterpret_cast<TDATABLOCK*>(reinterpret_cast<unsigned char*>(r) + tsl::kResultHeaderSize);
  tsl::SetBlockHeader(block, 0, static_cast<long>(count), TSESS_QORINFO_ROW, static_cast<long>(started), 0);
  std::memcpy(tsl::BlockRows(block), rows.data(), rows.size());
  *result = r;
  *dict = d;
  return static_cast<long>(count);
}
