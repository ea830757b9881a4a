// The known-QOR list: adding or updating the QORs this server learns of.
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tqor/server_state.h"
#include "tqor/server_qorlist.h"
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

}  // namespace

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

int AddQorToList(HTQOR q, const char* description) {
  if (q == nullptr || description == nullptr) return -1;
  const std::string text(description, strnlen(description, 4096));
  long id = 0;
  std::string name, domain, cs;
  size_t pos = 0;
  if (text.find('=') != std::string::npos) {
    const std::string idText = NextField(text, &pos, 0);
    domain = NextField(text, &pos, 0);
    name = NextField(text, &pos, '=');
    const size_t eq = text.find('=', pos);
    cs = Rest(text, eq == std::string::npos ? text.size() : eq + 1, 0);
    if (!ParseId(idText, &id)) return -1;
  } else {
    NextField(text, &pos, 0);  // the local flag
    name = NextField(text, &pos, 0);
    domain = NextField(text, &pos, 0);
    const std::string idText = NextField(text, &pos, 0);
    cs = Rest(text, pos, 0);
    if (!ParseId(idText, &id)) return -1;
  }
  // These texts come from datagrams of any host: a nameless or oversized one is refused
  // rather than cut into something that names another QOR.
  if (name.empty() || cs.size() > 63 || id < 0 || id > INT32_MAX) return -1;
  if (name.size() > 31) name.resize(31);
  if (domain.size() > 31) domain.resize(31);
  if (static_cast<uint32_t>(id) == q->qorId) {
    const bool same = strcasecmp(name.c_str(), q->qorName) == 0 && ConnectStringIsThisHost(cs);
    if (!same) {
      TSL_LogWrite(q->log, 2, "DUPLICATE QORID %d FOUND (%s=%s)!", static_cast<int>(id), name, cs);
      return 0;
    }
  }
  if (q->autoUpdateQorData) {
    if (TQOR_PutQorInfo(q, id, name.c_str(), domain.c_str(), cs.c_str()) != 0) {
      TSL_PushStatus(15020006, -1, 0, "Could not add QOR Info object to QOR Data.");
      TSL_PrintStatusToLog(q->log, 1, 1);
    }
  }
  return TQOR_StoreQor(q, id, name.c_str(), domain.c_str(), cs.c_str());
}
