#include "tqor/server_alert_senders.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "qorfiles/settings.h"
#include "server_sessions_internal.h"
#include "tsl/log.h"

namespace {

constexpr time_t kRebuildSeconds = 30;
constexpr time_t kDropLogSeconds = 60;

// The IPv4 addresses of a dotted address or a host name (none when it does not resolve).
void AddHost(const std::string& host, std::vector<uint32_t>* out) {
  if (host.empty()) return;
  in_addr a{};
  if (inet_pton(AF_INET, host.c_str(), &a) == 1) {
    out->push_back(a.s_addr);
    return;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* res = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0) return;
  for (addrinfo* r = res; r != nullptr; r = r->ai_next)
    out->push_back(reinterpret_cast<const sockaddr_in*>(r->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(res);
}

int64_t Stamp(const char* path) {
  struct stat st {};
  if (path == nullptr || ::stat(path, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec + st.st_size;
}

void Rebuild(TQOR* q, time_t now, int64_t stamp) {
  TQOR_ALERT_SENDERS& s = q->alertSenders;
  std::vector<uint32_t> allowed;
  // This host: loopback and the addresses of its interfaces.
  ifaddrs* ifs = nullptr;
  if (getifaddrs(&ifs) == 0) {
    for (ifaddrs* i = ifs; i != nullptr; i = i->ifa_next)
      if (i->ifa_addr != nullptr && i->ifa_addr->sa_family == AF_INET)
        allowed.push_back(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    freeifaddrs(ifs);
  }
  // The QORs of the QOR data file.
  if (q->qorData != nullptr) {
    if (TVECTOR* v = TQORDATA_getQorInfoList(q->qorData); v != nullptr) {
      TVECTORITER* it = TVECTOR_begin(v);
      TVECTORITER* end = TVECTOR_end(v);
      for (; it != nullptr && end != nullptr && !it->equals(it, end); it->next(it)) {
        const auto* info = static_cast<const TQORINFO*>(it->get(it));
        const char* cs = info != nullptr ? TQORINFO_getConnectString(info) : nullptr;
        if (cs != nullptr) AddHost(tqor::Field(cs, 4, " ,\t"), &allowed);
      }
      if (it != nullptr) it->destroy(it);
      if (end != nullptr) end->destroy(end);
      TVECTOR_destroy(v);
    }
  }
  // The setting's addresses.
  char listed[1024] = {};
  if (q->cfg != nullptr &&
      tqor::ReadStringSetting(q->cfg, "QOR_INFO", TQOR_ALERT_SENDERS_KEY, sizeof listed - 1, "", listed) >= 0) {
    const std::string text = tqor::Text(listed, sizeof listed);
    for (int n = 1;; ++n) {
      const std::string host = tqor::Field(text, n, " ,\t");
      if (host.empty()) break;
      AddHost(host, &allowed);
    }
  }
  std::sort(allowed.begin(), allowed.end());
  allowed.erase(std::unique(allowed.begin(), allowed.end()), allowed.end());
  s.allowed.swap(allowed);
  s.builtAt = now;
  s.qorDataStamp = stamp;
}

}  // namespace

int TQOR_AlertSenderAllowed(TQOR* q, const char* sender) {
  if (q == nullptr || sender == nullptr) return 0;
  in_addr a{};
  if (inet_pton(AF_INET, sender, &a) != 1) return 0;
  if ((ntohl(a.s_addr) >> 24) == 127) return 1;
  const time_t now = std::time(nullptr);
  const int64_t stamp = Stamp(q->qorDataPath);
  TQOR_ALERT_SENDERS& s = q->alertSenders;
  if (s.builtAt == 0 || now - s.builtAt >= kRebuildSeconds || now < s.builtAt || stamp != s.qorDataStamp)
    Rebuild(q, now, stamp);
  return std::binary_search(s.allowed.begin(), s.allowed.end(), a.s_addr) ? 1 : 0;
}

void TQOR_AlertSenderDropped(TQOR* q, const char* sender) {
  if (q == nullptr) return;
  TQOR_ALERT_SENDERS& s = q->alertSenders;
  const time_t now = std::time(nullptr);
  if (s.lastDropLog != 0 && now >= s.lastDropLog && now - s.lastDropLog < kDropLogSeconds) {
    ++s.suppressedDrops;
    return;
  }
  TSL_LogWrite(q->log, 1,
               "UDP alert from %s dropped: not this host, a QOR of the QOR data file or an address of "
               "QOR_INFO/%s (%ld more dropped since the last report).",
               sender != nullptr ? sender : "?", TQOR_ALERT_SENDERS_KEY, s.suppressedDrops);
  s.lastDropLog = now;
  s.suppressedDrops = 0;
}
