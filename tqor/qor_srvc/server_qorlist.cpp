// The known-QOR list: adding or updating the QORs this server learns of.
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "tqor/server_state.h"
#include "tqor/server_qorlist.h"
#include "tqor/server_vlogin.h"
#include "tsl/status.h"

namespace {

bool IsSep(char c) { return c == ' ' || c == ',' || c == '\t'; }

// The next field of s from *pos, with the extra terminator stop (0 for none).
std::string NextField(const std::string& s, size_t* pos, char stop) {
  size_t p = *pos;
  while (p < s.size() && IsSep(s[p])) ++p;
  size_t e = p;
  while (e < s.size() && !IsSep(s[e]) && !(stop != 0 && s[e] == stop)) ++e;
  *pos = e;
  return s.substr(p, e - p);
}

std::string Rest(const std::string& s, size_t pos, char skip) {
  while (pos < s.size() && (IsSep(s[pos]) || (skip != 0 && s[pos] == skip))) ++pos;
  size_t e = s.size();
  while (e > pos && IsSep(s[e - 1])) --e;
  return s.substr(pos, e - pos);
}

bool ParseId(const std::string& text, long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0') return false;
  *out = v;
  return true;
}

// Whether the connect string names one of this host's dotted addresses.
bool ConnectStringIsThisHost(const std::string& cs) {
  unsigned char* list = nullptr;
  if (TIPC_GetHostAddressList(cs.c_str(), &list) != 0 || list == nullptr) return false;
  int32_t count = 0;
  std::memcpy(&count, list, 4);
  bool found = false;
  for (int32_t i = 0; i < count && !found; ++i) {
    const char* a = reinterpret_cast<const char*>(list + 4 + 64 * i);
    const std::string addr(a, strnlen(a, 64));
    if (!addr.empty() && cs.find(addr) != std::string::npos) found = true;
  }
  std::free(list);
  return found;
}

long CountEntries(HTQOR q, bool discovered) {
  long n = 0;
  for (const auto& e : q->qors) n += e.inUse && (e.discovered != 0) == discovered ? 1 : 0;
  return n;
}

// Makes room by forgetting the QOR known only from datagrams that was seen longest ago;
// false when there is none.
bool ForgetOldestDiscovered(HTQOR q) {
  const TQOR_QORENTRY* oldest = nullptr;
  for (const auto& e : q->qors)
    if (e.inUse && e.discovered && (oldest == nullptr || e.seen < oldest->seen)) oldest = &e;
  if (oldest == nullptr) return false;
  const std::string name(oldest->qorName, strnlen(oldest->qorName, sizeof oldest->qorName));
  return TQOR_RemoveQor(q, name.c_str()) == 0;
}

}  // namespace

const TQOR_QORENTRY* TQOR_DiscoveredQor(HTQOR q, const char* name) {
  if (q == nullptr || name == nullptr) return nullptr;
  for (const auto& e : q->qors)
    if (e.inUse && e.discovered && strncasecmp(e.qorName, name, sizeof e.qorName) == 0) return &e;
  return nullptr;
}

void TQOR_ExpireDiscoveredQors(HTQOR q) {
  if (q == nullptr) return;
  const time_t now = std::time(nullptr);
  if (now == q->guard.discoveredSweep) return;
  q->guard.discoveredSweep = now;
  for (bool again = true; again;) {
    again = false;
    for (const auto& e : q->qors) {
      if (!e.inUse || !e.discovered || now - e.seen <= q->guard.settings.discoveredQorSeconds) continue;
      const std::string name(e.qorName, strnlen(e.qorName, sizeof e.qorName));
      TSL_LogWrite(q->log, 2, "QOR %s known only from enumeration replies is forgotten: none came for %ld seconds",
                   name, q->guard.settings.discoveredQorSeconds);
      TQOR_RemoveQor(q, name.c_str());
      again = true;
      break;
    }
  }
}

int TQOR_StoreQor(HTQOR q, long qorId, const char* name, const char* domain, const char* connectString) {
  auto& list = q->qors;
  size_t freeSlot = list.size();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].inUse && strcasecmp(list[i].qorName, name) == 0) {
      freeSlot = i;
      break;
    }
    if (!list[i].inUse && freeSlot == list.size()) freeSlot = i;
  }
  if (freeSlot == list.size()) {
    // QORs known only from datagrams never keep out one that was named or logged in.
    if (list.size() >= static_cast<size_t>(TQOR_MAX_QORS) && ForgetOldestDiscovered(q))
      return TQOR_StoreQor(q, qorId, name, domain, connectString);
    if (list.size() >= static_cast<size_t>(TQOR_MAX_QORS)) {
      TSL_PushStatus(15020020, -1, 0, "Max QORS exceeded. Reached %d!", static_cast<int>(TQOR_MAX_QORS));
      return -1;
    }
    try {
      list.resize(list.size() + TQOR_TABLE_STEP);
    } catch (...) {
      TSL_PushStatus(15020010, -1, 0, "Error on realloc of QORLIST!");
      return -1;
    }
  }
  TQOR_QORENTRY& e = list[freeSlot];
  e = TQOR_QORENTRY{};
  e.inUse = 1;
  e.qorId = static_cast<int32_t>(qorId);
  TQOR_CopyField(e.qorName, sizeof e.qorName, name);
  TQOR_CopyField(e.connectString, sizeof e.connectString, connectString);
  TQOR_CopyField(e.domainName, sizeof e.domainName, domain);
  return 0;
}

namespace {

struct Description {
  long id = 0;
  std::string name, domain, cs;
};

// Both description forms: "%ld,%s,%s=%s" (id, domain, name, connect string) and the
// enumeration reply's fields (local flag, name, domain, id, connect string).
bool ParseDescription(const char* description, Description* d) {
  const std::string text(description, strnlen(description, 4096));
  size_t pos = 0;
  std::string idText;
  if (text.find('=') != std::string::npos) {
    idText = NextField(text, &pos, 0);
    d->domain = NextField(text, &pos, 0);
    d->name = NextField(text, &pos, '=');
    const size_t eq = text.find('=', pos);
    d->cs = Rest(text, eq == std::string::npos ? text.size() : eq + 1, 0);
  } else {
    NextField(text, &pos, 0);  // the local flag
    d->name = NextField(text, &pos, 0);
    d->domain = NextField(text, &pos, 0);
    idText = NextField(text, &pos, 0);
    d->cs = Rest(text, pos, 0);
  }
  if (!ParseId(idText, &d->id)) return false;
  // These texts come from datagrams of any host: a nameless or oversized one is refused
  // rather than cut into something that names another QOR.
  if (d->name.empty() || d->cs.size() > 63 || d->id < 0 || d->id > INT32_MAX) return false;
  if (d->name.size() > 31) d->name.resize(31);
  if (d->domain.size() > 31) d->domain.resize(31);
  return true;
}

int AddDescription(HTQOR q, const Description& d) {
  if (static_cast<uint32_t>(d.id) == q->qorId) {
    const bool same = strcasecmp(d.name.c_str(), q->qorName) == 0 && ConnectStringIsThisHost(d.cs);
    if (!same) {
      TSL_LogWrite(q->log, 2, "DUPLICATE QORID %d FOUND (%s=%s)!", static_cast<int>(d.id), d.name, d.cs);
      return 0;
    }
  }
  // A QOR not yet known needs room in the list before it goes into the QOR data file, so that
  // neither grows past the cap whoever sends descriptions.
  // QORs known only from datagrams do not count: they make room for this one.
  bool known = false;
  long inUse = 0;
  for (const auto& e : q->qors) {
    if (!e.inUse || e.discovered) continue;
    ++inUse;
    known = known || strcasecmp(e.qorName, d.name.c_str()) == 0;
  }
  if (!known && inUse >= TQOR_MaxKnownQors(q)) {
    TSL_PushStatus(15020020, -1, 0, "Max QORS exceeded. Reached %d!", static_cast<int>(TQOR_MaxKnownQors(q)));
    return -1;
  }
  if (q->autoUpdateQorData) {
    if (TQOR_PutQorInfo(q, d.id, d.name.c_str(), d.domain.c_str(), d.cs.c_str()) != 0) {
      TSL_PushStatus(15020006, -1, 0, "Could not add QOR Info object to QOR Data.");
      TSL_PrintStatusToLog(q->log, 1, 1);
    }
  }
  return TQOR_StoreQor(q, d.id, d.name.c_str(), d.domain.c_str(), d.cs.c_str());
}

}  // namespace

int AddQorToList(HTQOR q, const char* description) {
  if (q == nullptr || description == nullptr) return -1;
  Description d;
  if (!ParseDescription(description, &d)) return -1;
  return AddDescription(q, d);
}

int TQOR_AddQorFromDatagram(HTQOR q, const char* description) {
  if (q == nullptr || description == nullptr) return -1;
  static constexpr char kWord[] = "TSESS_QOR_REPLY";
  if (std::strncmp(description, kWord, sizeof kWord - 1) == 0) {
    description += sizeof kWord - 1;
    while (*description == ',' || *description == ' ' || *description == '\t') ++description;
  }
  Description d;
  if (!ParseDescription(description, &d)) return -1;
  if (static_cast<uint32_t>(d.id) == q->qorId && strcasecmp(d.name.c_str(), q->qorName) == 0) return 0;
  // Anyone can send a datagram: what a QOR login or an administrator stored stays as it is.
  const time_t now = std::time(nullptr);
  for (auto& e : q->qors) {
    if (!e.inUse) continue;
    const bool sameName = strcasecmp(e.qorName, d.name.c_str()) == 0;
    if (sameName && strcasecmp(e.connectString, d.cs.c_str()) == 0) {
      if (e.discovered) e.seen = now;
      return 0;
    }
    if (sameName || e.qorId == d.id) {
      TQOR_LogDrop(q, "enumeration replies for known QORs",
                   "Enumeration reply for known QOR " + std::string(e.qorName, strnlen(e.qorName, 32)) + " (" +
                       std::to_string(e.qorId) + ") ignored: " + d.name + "=" + d.cs);
      return 0;
    }
  }
  // Such a QOR has a share of its own, well under the list's; the newest replies stay. It is
  // not written to the QOR data file, which holds the QORs that were named or logged in.
  const long cap = q->guard.settings.maxDiscoveredQors;
  if (cap <= 0) return 0;
  while (CountEntries(q, true) >= cap && ForgetOldestDiscovered(q)) {
  }
  if (TQOR_StoreQor(q, d.id, d.name.c_str(), d.domain.c_str(), d.cs.c_str()) != 0) return 0;
  for (auto& e : q->qors) {
    if (!e.inUse || strcasecmp(e.qorName, d.name.c_str()) != 0) continue;
    e.discovered = 1;
    e.seen = now;
  }
  TQOR_LogDrop(q, "enumeration replies of new QORs",
               "QOR " + d.name + " (" + std::to_string(d.id) + ") at " + d.cs +
                   " learned from an enumeration reply; it is not logged in to until an administrator names it");
  return 0;
}
