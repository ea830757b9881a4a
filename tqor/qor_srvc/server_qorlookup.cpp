// The known-QOR list: lookups, additions and removals that keep the entries in use packed at
// the front, and the start-up enumeration broadcast.
#include <cstdlib>
#include <cstring>
#include <string>

#include "qorfiles/settings.h"
#include "server_q2q.h"
#include "tsl/status.h"

using q2q::Text;

namespace {

void WriteEntry(TQOR_QORENTRY& to, const TQOR_QORENTRY& from) {
  TQOR_QORENTRY e{};
  e.inUse = 1;
  TQOR_CopyField(e.qorName, sizeof e.qorName, Text(from.qorName, sizeof from.qorName).c_str());
  TQOR_CopyField(e.domainName, sizeof e.domainName, Text(from.domainName, sizeof from.domainName).c_str());
  TQOR_CopyField(e.connectString, sizeof e.connectString, Text(from.connectString, sizeof from.connectString).c_str());
  e.qorId = from.qorId;
  to = e;
}

}  // namespace

long TQOR_CountQors(HTQOR q) {
  long n = 0;
  for (const auto& e : q->qors) n += e.inUse ? 1 : 0;
  return n;
}

TQOR_QORENTRY* TQOR_FindQorById(HTQOR q, long qorId) {
  const long n = std::min<long>(TQOR_CountQors(q), static_cast<long>(q->qors.size()));
  for (long i = 0; i < n; ++i) {
    TQOR_QORENTRY& e = q->qors[static_cast<size_t>(i)];
    if (e.inUse && e.qorId == qorId) return &e;
  }
  return nullptr;
}

TQOR_QORENTRY* TQOR_FindQorByName(HTQOR q, const char* name) {
  if (name == nullptr) return nullptr;
  const long n = std::min<long>(TQOR_CountQors(q), static_cast<long>(q->qors.size()));
  for (long i = 0; i < n; ++i) {
    TQOR_QORENTRY& e = q->qors[static_cast<size_t>(i)];
    if (e.inUse && std::strncmp(e.qorName, name, 32) == 0) return &e;
  }
  return nullptr;
}

long TQOR_QorIndexById(HTQOR q, long qorId) {
  for (size_t i = 0; i < q->qors.size(); ++i)
    if (q->qors[i].qorId == qorId) return static_cast<long>(i);
  return -1;
}

int TQOR_GetQorNameById(HTQOR q, long qorId, char* name) {
  if (name == nullptr) return -1;
  std::memset(name, 0, 32);
  if (q == nullptr) return -1;
  for (const auto& e : q->qors) {
    if (e.inUse && e.qorId == qorId) {
      TQOR_CopyField(name, 32, Text(e.qorName, sizeof e.qorName).c_str());
      return 0;
    }
  }
  return -1;
}

int TQOR_GetQorIdByName(HTQOR q, const char* name, long* qorId) {
  if (qorId != nullptr) *qorId = 0;
  if (q == nullptr || name == nullptr || qorId == nullptr) return -1;
  const std::string wanted(name, strnlen(name, 32));
  for (const auto& e : q->qors) {
    if (e.inUse && q2q::Same(Text(e.qorName, sizeof e.qorName), wanted)) {
      *qorId = e.qorId;
      return 0;
    }
  }
  return -1;
}

int TQOR_GetQorAddress(HTQOR q, long qorId, char* host, long hostSize, char* name, long nameSize, char* domain,
                       long domainSize, char* connectString, long csSize, long* port) {
  if (q == nullptr || host == nullptr || name == nullptr || domain == nullptr || connectString == nullptr ||
      port == nullptr || hostSize <= 0 || nameSize <= 0 || domainSize <= 0 || csSize <= 0 || qorId == 0)
    return -1;
  const TQOR_QORENTRY* e = TQOR_FindQorById(q, qorId);
  if (e == nullptr) return -1;
  const std::string cs = Text(e->connectString, sizeof e->connectString);
  if (cs.empty()) return -1;
  const auto f = q2q::Split(cs, ", \t", 64);
  TQOR_CopyField(host, static_cast<size_t>(hostSize), f.size() > 3 ? f[3].c_str() : "");
  *port = f.size() > 4 ? std::strtol(f[4].c_str(), nullptr, 10) : 0;
  TQOR_CopyField(name, static_cast<size_t>(nameSize), Text(e->qorName, sizeof e->qorName).c_str());
  TQOR_CopyField(domain, static_cast<size_t>(domainSize), Text(e->domainName, sizeof e->domainName).c_str());
  TQOR_CopyField(connectString, static_cast<size_t>(csSize), cs.c_str());
  return 0;
}

long TQOR_GrowQorList(HTQOR q) {
  try {
    q->qors.resize(q->qors.size() + TQOR_TABLE_STEP);
  } catch (...) {
    return -1;
  }
  return static_cast<long>(q->qors.size());
}

long TQOR_AddQor(HTQOR q, const TQOR_QORENTRY* entry) {
  if (q == nullptr || entry == nullptr) return -1;
  const long n = TQOR_CountQors(q);
  // The table never grows past its limit, whatever path an entry comes by.
  if (n == static_cast<long>(q->qors.size()) && n < TQOR_MAX_QORS) TQOR_GrowQorList(q);
  const std::string name = Text(entry->qorName, sizeof entry->qorName);
  for (long i = 0; i < n && i < static_cast<long>(q->qors.size()); ++i) {
    TQOR_QORENTRY& e = q->qors[static_cast<size_t>(i)];
    if (e.inUse && q2q::Same(Text(e.qorName, sizeof e.qorName), name)) {
      WriteEntry(e, *entry);
      return i;
    }
  }
  for (size_t i = static_cast<size_t>(n); i < q->qors.size(); ++i) {
    if (!q->qors[i].inUse) {
      WriteEntry(q->qors[i], *entry);
      return static_cast<long>(i);
    }
  }
  return static_cast<long>(q->qors.size());
}

int TQOR_RemoveQor(HTQOR q, const char* name) {
  const TQOR_QORENTRY* e = TQOR_FindQorByName(q, name);
  if (e == nullptr) return -1;
  const long at = static_cast<long>(e - q->qors.data());
  const long n = std::min<long>(TQOR_CountQors(q), static_cast<long>(q->qors.size()));
  q->qors[static_cast<size_t>(at)] = TQOR_QORENTRY{};
  for (long i = at; i + 1 < n; ++i) q->qors[static_cast<size_t>(i)] = q->qors[static_cast<size_t>(i + 1)];
  if (n > 0) q->qors[static_cast<size_t>(n - 1)] = TQOR_QORENTRY{};
  return 0;
}

long TQOR_MaxKnownQors(HTQOR q) {
  if (q->q2q.maxKnownQors <= 0) {
    int32_t v = static_cast<int32_t>(TQOR_DEFAULT_MAX_KNOWN_QORS);
    const int32_t dflt = v;
    if (q->cfg != nullptr) tqor::ReadLongSetting(q->cfg, "QOR_INFO", "MaxKnownQors", &dflt, &v);
    if (v <= 0) v = dflt;
    q->q2q.maxKnownQors = std::min<long>(v, TQOR_MAX_QORS);
  }
  return q->q2q.maxKnownQors;
}

namespace {

// The enumeration request of one enumeration listener to the ports around its own.
int Broadgather(HTQOR q, TQOR_LISTENER& l) {
  if (q->bcastFreq <= 0 || l.ipc == nullptr || TIPC_GetClass(l.ipc) != TIPC_CLASS_SOCKET) return 0;
  const auto fields = q2q::Split(Text(l.connectString, sizeof l.connectString), " ,\t", 127);
  if (fields.size() < 6) return 0;
  bool found = false;
  for (const auto& other : q->listeners)
    found = found || (other.inUse && Text(other.name, sizeof other.name) == fields[5]);
  if (!found) return 0;
  char buf[129] = {};
  if (TIPC_GetClientConnectString(l.ipc, buf, 128) != 0) return 0;
  std::string cs = Text(buf, sizeof buf);
  const auto cf = q2q::Split(cs, ", ", 127);
  if (cf.size() < 5) return 0;
  const long p = std::strtol(cf[4].c_str(), nullptr, 10);
  // "SOCKET,DGRAM,CLIENT,host,port" -> "SOCKET,DGRAM,CLIENT,0," and the port of each step.
  cs.resize(cs.rfind(','));
  const size_t hostAt = cs.rfind(',');
  if (hostAt == std::string::npos) return 0;
  const std::string prefix = cs.substr(0, hostAt + 1) + "0,";
  static const char kRequest[18] = "TSESS_QOR_REQUEST";
  for (long j = p - 20; j <= p + 19; ++j) {
    if (j <= 0 || j > 65535) continue;
    const std::string to = prefix + std::to_string(j);
    if (TIPC_Connect(l.ipc, to.c_str(), 0) != 0 || TIPC_Writemsg(l.ipc, kRequest, sizeof kRequest, 10) <= 0) {
      TSL_PushStatus(15070010, -1, 0, "Error on broadgather. Breaking at port %d!", static_cast<int>(j));
      TSL_PrintStatusToLog(q->log, 1, 1);
      break;
    }
  }
  return 0;
}

}  // namespace

int TQOR_BroadcastQorRequests(HTQOR q) {
  if (q == nullptr) return -1;
  for (auto& l : q->listeners) {
    if (!l.inUse || l.kind != TQOR_LISTENER_ENUM) continue;
    if (Broadgather(q, l) != 0) {
      TSL_PushStatus(15080010, -1, 0, "Error Broadcasting to QORs for %s!", Text(l.name, sizeof l.name));
      return -1;
    }
  }
  return 0;
}
