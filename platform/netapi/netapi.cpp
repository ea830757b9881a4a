/*
 * Answers questions about users, groups and domains from the host's passwd and group databases. A
 * server argument is first sorted into this host, a domain or another computer; another computer
 * is refused, and for a domain the possible spellings of an account are tried in turn. The host's
 * own names are read once and shared by all calls, while walks through a whole database hold one
 * mutex. Results are VZKNET_ numbers, and values go out through pointers.
 */
#include "vzk/netapi/netapi.h"

#include <grp.h>
#include <netdb.h>
#include <pwd.h>
#include <strings.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "vzk/os/host.h"

namespace {

// getpwent and getgrent keep one cursor per process.
std::mutex& EnumMutex() {
  static std::mutex m;
  return m;
}

// The lengths are compared first, so a name never matches another that merely begins with it, such
// as CORP and CORPORATE.
bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Changes ASCII letters only and does not depend on the locale; the bytes of UTF-8 characters
// outside ASCII stay as they are.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return s;
}

// sysconf answers -1 when the system sets no size. The result is only a first guess, as the
// look-ups enlarge the buffer when an entry does not fit.
size_t BufferStart(int which) {
  const long n = sysconf(which);
  return n > 0 ? static_cast<size_t>(n) : 1024;
}

// The passwd fields point into the caller's buffer, so they are copied here before it is used
// again. A comment field "Alice Smith,Room 5" gives the full name "Alice Smith"; without a comma
// the whole field is taken.
void FillUser(const passwd& pw, VZKNET_USER_INFO* out) {
  out->name = pw.pw_name != nullptr ? pw.pw_name : "";
  const std::string gecos = pw.pw_gecos != nullptr ? pw.pw_gecos : "";
  out->fullName = gecos.substr(0, gecos.find(','));
  out->homeDir = pw.pw_dir != nullptr ? pw.pw_dir : "";
  out->shell = pw.pw_shell != nullptr ? pw.pw_shell : "";
  out->uid = static_cast<long>(pw.pw_uid);
  out->gid = static_cast<long>(pw.pw_gid);
}

// 0, VZKNET_USER_NOT_FOUND or VZKNET_LOOKUP_FAILED. byName false looks up uid.
long LookUpUser(const char* name, uid_t uid, bool byName, VZKNET_USER_INFO* out) {
  std::vector<char> buf(BufferStart(_SC_GETPW_R_SIZE_MAX));
  for (;;) {
    passwd pw{};
    passwd* found = nullptr;
    const int rc = byName ? getpwnam_r(name, &pw, buf.data(), buf.size(), &found)
                          : getpwuid_r(uid, &pw, buf.data(), buf.size(), &found);
    // ERANGE means that the entry did not fit. The buffer doubles until it has reached 1 MiB;
    // after that ERANGE is reported as a failed look-up, so the loop always ends.
    if (rc == ERANGE && buf.size() < (1u << 20)) {
      buf.resize(buf.size() * 2);
      continue;
    }
    if (found != nullptr) {
      // With a null out the call only tests whether the account exists.
      if (out != nullptr) FillUser(pw, out);
      return VZKNET_OK;
    }
    // "Not found" comes back as 0, ENOENT, ESRCH, EBADF or EPERM depending on the source.
    if (rc == 0 || rc == ENOENT || rc == ESRCH || rc == EBADF || rc == EPERM) return VZKNET_USER_NOT_FOUND;
    return VZKNET_LOOKUP_FAILED;
  }
}

// Works like LookUpUser, but the buffer may grow to 4 MiB, because a group entry carries the names
// of all its members.
long LookUpGroup(const char* name, gid_t gid, bool byName, VZKNET_GROUP_INFO* out) {
  std::vector<char> buf(BufferStart(_SC_GETGR_R_SIZE_MAX));
  for (;;) {
    group gr{};
    group* found = nullptr;
    const int rc = byName ? getgrnam_r(name, &gr, buf.data(), buf.size(), &found)
                          : getgrgid_r(gid, &gr, buf.data(), buf.size(), &found);
    if (rc == ERANGE && buf.size() < (1u << 22)) {
      buf.resize(buf.size() * 2);
      continue;
    }
    if (found != nullptr) {
      if (out != nullptr) {
        out->name = gr.gr_name != nullptr ? gr.gr_name : "";
        out->gid = static_cast<long>(gr.gr_gid);
      }
      return VZKNET_OK;
    }
    if (rc == 0 || rc == ENOENT || rc == ESRCH || rc == EBADF || rc == EPERM) return VZKNET_GROUP_NOT_FOUND;
    return VZKNET_LOOKUP_FAILED;
  }
}

// The domains are kept in the order DNS domain, its first label, NIS domain, without repeats.
// VZKNET_WkstaUserGetInfo relies on this order when it takes the last one.
struct HostNames {
  std::string shortName;
  std::string fullName;
  std::vector<std::string> domains;
};

// For a host "web1" whose canonical name is "web1.corp.example.org", the short name is "web1" and
// the domains are "corp.example.org" and "corp".
HostNames ReadHostNames() {
  HostNames h;
  std::string name;
  vzk::os::HostName(name);
  h.fullName = name;
  addrinfo hints{};
  hints.ai_flags = AI_CANONNAME;
  hints.ai_family = AF_UNSPEC;
  addrinfo* res = nullptr;
  if (!name.empty() && getaddrinfo(name.c_str(), nullptr, &hints, &res) == 0 && res != nullptr) {
    // A canonical name without a dot is ignored, as it would add no domain and could replace a
    // full name already known.
    if (res->ai_canonname != nullptr && std::strchr(res->ai_canonname, '.') != nullptr) h.fullName = res->ai_canonname;
    freeaddrinfo(res);
  }
  if (h.fullName.find('.') == std::string::npos && name.find('.') != std::string::npos) h.fullName = name;
  const size_t dot = h.fullName.find('.');
  // Without a dot the position is npos, and substr then returns the whole name.
  h.shortName = h.fullName.substr(0, dot);
  if (dot != std::string::npos && dot + 1 < h.fullName.size()) {
    const std::string dns = h.fullName.substr(dot + 1);
    h.domains.push_back(dns);
    const std::string first = dns.substr(0, dns.find('.'));
    // A domain of one label, as in "web1.lan", is its own first label and is listed once.
    if (!EqualNoCase(first, dns)) h.domains.push_back(first);
  }
  char nis[256] = {};
  // One byte less than the buffer is offered, so the zeroed last byte always ends the string.
  // Linux reports "(none)" when no NIS domain is set.
  if (getdomainname(nis, sizeof nis - 1) == 0 && nis[0] != '\0' && std::strcmp(nis, "(none)") != 0) {
    bool known = false;
    for (const auto& d : h.domains) known = known || EqualNoCase(d, nis);
    if (!known) h.domains.push_back(nis);
  }
  return h;
}

// Read once: the host's names do not change under a running program.
const HostNames& Names() {
  // The language guarantees that one thread fills a local static while others wait, so no lock is
  // needed here.
  static const HostNames names = ReadHostNames();
  return names;
}

bool IsHostDomain(const std::string& d) {
  for (const auto& hd : Names().domains)
    if (EqualNoCase(hd, d)) return true;
  return false;
}

// True when the name service lists an account "d\x" or "x@d".
bool NameServiceKnowsDomain(const std::string& d) {
  // Held from setpwent to endpwent, because another walk in between would move the shared cursor.
  // The mutex is not recursive, so this function must not be called by code that already holds it.
  std::lock_guard<std::mutex> g(EnumMutex());
  std::vector<char> buf(BufferStart(_SC_GETPW_R_SIZE_MAX) * 4);
  bool found = false;
  setpwent();
  for (;;) {
    passwd pw{};
    passwd* got = nullptr;
    const int rc = getpwent_r(&pw, buf.data(), buf.size(), &got);
    if (rc == ERANGE && buf.size() < (1u << 20)) {
      // The cursor is not reset: the walk relies on the next call returning the same entry into
      // the larger buffer.
      buf.resize(buf.size() * 2);
      continue;
    }
    if (rc != 0 || got == nullptr) break;
    const std::string n = pw.pw_name != nullptr ? pw.pw_name : "";
    // The domain is what stands before the first backslash or after the last "@": "CORP\alice" and
    // "alice@CORP" both belong to CORP. An empty domain part, as in "\alice" or "alice@", is not
    // counted.
    const size_t bs = n.find('\\');
    const size_t at = n.rfind('@');
    if ((bs != std::string::npos && bs > 0 && EqualNoCase(n.substr(0, bs), d)) ||
        (at != std::string::npos && at + 1 < n.size() && EqualNoCase(n.substr(at + 1), d))) {
      found = true;
      break;
    }
  }
  endpwent();
  return found;
}

enum class TargetKind { Local, Domain, Other };

struct Target {
  TargetKind kind = TargetKind::Local;
  std::string domain;
};

// This host is tested before the domains, so a name that is both counts as this host. At most two
// leading backslashes are taken off; a third stays in the name, which then can't be a domain. The
// domain keeps the caller's spelling.
Target ResolveServer(const char* server) {
  Target t;
  std::string s = server != nullptr ? server : "";
  size_t skip = 0;
  while (skip < 2 && skip < s.size() && s[skip] == '\\') ++skip;
  s = s.substr(skip);
  if (s.empty() || VZKNET_IsThisHost(s.c_str())) return t;
  if (VZKNET_IsDomain(s.c_str())) {
    t.kind = TargetKind::Domain;
    t.domain = s;
    return t;
  }
  t.kind = TargetKind::Other;
  return t;
}

// The names under which the name service may know user of domain d.
std::vector<std::string> DomainForms(const std::string& d, const std::string& user) {
  // For domain "Corp" and user "alice" this gives "Corp\alice", "alice@Corp", then both forms with
  // "corp" and with "CORP", and last the bare "alice" if Corp is one of the host's own domains.
  // The order is the order of search, so a qualified account wins over a bare one.
  std::vector<std::string> forms;
  // Drops repeats: for a domain given as "CORP" the capital spelling adds nothing, and each form
  // saved is one look-up less.
  auto add = [&](const std::string& f) {
    for (const auto& have : forms)
      if (have == f) return;
    forms.push_back(f);
  };
  for (const std::string& spelling : {d, Lower(d), Upper(d)}) {
    add(spelling + "\\" + user);
    add(user + "@" + spelling);
  }
  if (IsHostDomain(d)) add(user);
  return forms;
}

long FindAccount(const char* server, const char* user, VZKNET_USER_INFO* out) {
  if (user == nullptr || *user == '\0') return VZKNET_INVALID_PARAMETER;
  const Target t = ResolveServer(server);
  if (t.kind == TargetKind::Other) return VZKNET_BAD_NETPATH;
  if (t.kind == TargetKind::Local) return LookUpUser(user, 0, true, out);
  // A failed look-up under one form does not stop the search, but it is remembered. If no form is
  // found, the caller then learns that the name service failed and is not told that the user does
  // not exist.
  long last = VZKNET_USER_NOT_FOUND;
  for (const auto& form : DomainForms(t.domain, user)) {
    const long rc = LookUpUser(form.c_str(), 0, true, out);
    if (rc == VZKNET_OK) return rc;
    if (rc != VZKNET_USER_NOT_FOUND) last = rc;
  }
  return last;
}

long GroupsOf(const char* server, const char* user, std::vector<std::string>* groups) {
  VZKNET_USER_INFO info;
  // The account is looked up first because getgrouplist needs the name as the name service spells
  // it, as well as the primary group's number.
  const long rc = FindAccount(server, user, &info);
  if (rc != VZKNET_OK) return rc;
  std::vector<gid_t> gids(32);
  for (;;) {
    // n goes in as the room in the array and comes back as the number of groups. A negative result
    // means that there was too little room.
    int n = static_cast<int>(gids.size());
    if (getgrouplist(info.name.c_str(), static_cast<gid_t>(info.gid), gids.data(), &n) >= 0) {
      gids.resize(static_cast<size_t>(n));
      break;
    }
    // If the count that came back does not ask for more room, the size is doubled, for example
    // from 32 to 64; otherwise the same call could repeat forever.
    if (n <= static_cast<int>(gids.size())) n = static_cast<int>(gids.size()) * 2;
    if (n > 65536) return VZKNET_LOOKUP_FAILED;
    gids.resize(static_cast<size_t>(n));
  }
  if (groups == nullptr) return VZKNET_OK;
  groups->clear();
  for (gid_t g : gids) {
    VZKNET_GROUP_INFO gi;
    // A group without a name is still a membership; it is listed by its number.
    groups->push_back(LookUpGroup(nullptr, g, false, &gi) == VZKNET_OK ? gi.name : std::to_string(g));
  }
  return VZKNET_OK;
}

// For the domain "CORP" the controller is "\\CORP". ResolveServer takes the two backslashes off
// again, so the result can be passed on as the server argument of the other calls.
long DomainController(const char* server, const char* domain, std::string* controller) {
  if (domain == nullptr || *domain == '\0') return VZKNET_INVALID_PARAMETER;
  if (ResolveServer(server).kind == TargetKind::Other) return VZKNET_BAD_NETPATH;
  if (!VZKNET_IsDomain(domain)) return VZKNET_NO_SUCH_DOMAIN;
  if (controller != nullptr) *controller = std::string("\\\\") + domain;
  return VZKNET_OK;
}

}  // namespace

std::string VZKNET_HostName() { return Names().shortName; }

std::vector<std::string> VZKNET_HostDomains() { return Names().domains; }

// Null, an empty string and bare backslashes all mean this host, as do "localhost" and the short
// or full name in any case.
int VZKNET_IsThisHost(const char* server) {
  if (server == nullptr) return 1;
  std::string s = server;
  size_t skip = 0;
  while (skip < 2 && skip < s.size() && s[skip] == '\\') ++skip;
  s = s.substr(skip);
  if (s.empty() || EqualNoCase(s, "localhost")) return 1;
  const HostNames& h = Names();
  return EqualNoCase(s, h.shortName) || EqualNoCase(s, h.fullName) ? 1 : 0;
}

int VZKNET_IsDomain(const char* name) {
  if (name == nullptr || *name == '\0') return 0;
  const std::string d = name;
  // These characters separate a user from a domain or parts of a path, so a name with one of them
  // is refused before the user database is searched.
  if (d.find_first_of("\\@/") != std::string::npos) return 0;
  // The host's own domains are compared first, since the second test may read the whole user
  // database and takes the enumeration mutex.
  return IsHostDomain(d) || NameServiceKnowsDomain(d) ? 1 : 0;
}

long VZKNET_UserGetInfo(const char* server, const char* user, VZKNET_USER_INFO* out) {
  return FindAccount(server, user, out);
}

// Both group calls give the same list, as the host's group database does not divide memberships
// into local and global ones.
long VZKNET_UserGetLocalGroups(const char* server, const char* user, std::vector<std::string>* groups) {
  return GroupsOf(server, user, groups);
}

long VZKNET_UserGetGroups(const char* server, const char* user, std::vector<std::string>* groups) {
  return GroupsOf(server, user, groups);
}

long VZKNET_GetDCName(const char* server, const char* domain, std::string* controller) {
  return DomainController(server, domain, controller);
}

long VZKNET_GetAnyDCName(const char* server, const char* domain, std::string* controller) {
  return DomainController(server, domain, controller);
}

long VZKNET_WkstaUserGetInfo(std::string* user, std::string* logonDomain) {
  VZKNET_USER_INFO info;
  // The effective user id counts, so a process that has changed its identity is reported under the
  // one it now acts with.
  const long rc = LookUpUser(nullptr, geteuid(), false, &info);
  if (rc != VZKNET_OK) return rc;
  if (user != nullptr) *user = info.name;
  if (logonDomain != nullptr) {
    // The last domain is the NIS domain if it adds a name of its own, or else the short first
    // label: "corp.example.org" and "corp" give "corp".
    const auto& d = Names().domains;
    *logonDomain = d.empty() ? Names().shortName : d.back();
  }
  return VZKNET_OK;
}

long VZKNET_ApiBufferAllocate(unsigned long size, void** buffer) {
  // The memory is zeroed, and a size of 0 still yields one byte, so a null buffer can only mean
  // that memory ran out. It has to be released with VZKNET_ApiBufferFree, which also accepts null.
  if (buffer == nullptr) return VZKNET_INVALID_PARAMETER;
  *buffer = std::calloc(1, size > 0 ? size : 1);
  return *buffer != nullptr ? VZKNET_OK : VZKNET_NOT_ENOUGH_MEMORY;
}

long VZKNET_ApiBufferFree(void* buffer) {
  std::free(buffer);
  return VZKNET_OK;
}

long VZKNET_UserModalsGet(const char* server, std::string* domainName, std::string* domainSid) {
  const Target t = ResolveServer(server);
  if (t.kind == TargetKind::Other) return VZKNET_BAD_NETPATH;
  // A domain is returned as the caller spelled it; for this host the short name stands in. The SID
  // prefix is the same for both, and uid 1000 extends it to S-1-22-1-1000.
  if (domainName != nullptr) *domainName = t.kind == TargetKind::Domain ? t.domain : Names().shortName;
  // Unix accounts have the SIDs S-1-22-1-<uid>.
  if (domainSid != nullptr) *domainSid = "S-1-22-1";
  return VZKNET_OK;
}

long VZKNET_QueryDisplayInformation(const char* server, long level, long index, long maxEntries,
                                    std::vector<VZKNET_DISPLAY_ENTRY>* entries) {
  if (entries == nullptr || index < 0 || maxEntries <= 0 || (level != 1 && level != 3))
    return VZKNET_INVALID_PARAMETER;
  // This has to come before the lock below: resolving a name may search the user database, which
  // takes the same mutex and would block forever. The server is only checked here; a domain gets
  // the same rows as this host.
  if (ResolveServer(server).kind == TargetKind::Other) return VZKNET_BAD_NETPATH;
  entries->clear();
  std::lock_guard<std::mutex> g(EnumMutex());
  std::vector<char> buf(BufferStart(level == 1 ? _SC_GETPW_R_SIZE_MAX : _SC_GETGR_R_SIZE_MAX) * 4);
  long at = 0;
  bool more = false;
  if (level == 1) setpwent();
  else setgrent();
  for (;;) {
    VZKNET_DISPLAY_ENTRY e;
    int rc = 0;
    bool got = false;
    if (level == 1) {
      passwd pw{};
      passwd* p = nullptr;
      rc = getpwent_r(&pw, buf.data(), buf.size(), &p);
      if (rc == 0 && p != nullptr) {
        VZKNET_USER_INFO u;
        FillUser(pw, &u);
        // The strings are copied into the row, as the next read overwrites the buffer.
        e = {u.name, u.fullName, u.uid};
        got = true;
      }
    } else {
      group gr{};
      group* p = nullptr;
      rc = getgrent_r(&gr, buf.data(), buf.size(), &p);
      if (rc == 0 && p != nullptr) {
        e = {gr.gr_name != nullptr ? gr.gr_name : "", "", static_cast<long>(gr.gr_gid)};
        got = true;
      }
    }
    if (rc == ERANGE && buf.size() < (1u << 22)) {
      buf.resize(buf.size() * 2);
      continue;
    }
    if (!got) break;
    // Each call walks from the first row again and passes over index rows. With 10 rows, index 2
    // and maxEntries 3, it returns rows 2, 3 and 4, and the next page starts at index 5.
    if (at++ < index) continue;
    // The page is full, but one more row was read, which proves that there are more. If the list
    // ends exactly with the page, the result is VZKNET_OK.
    if (static_cast<long>(entries->size()) == maxEntries) {
      more = true;
      break;
    }
    entries->push_back(std::move(e));
  }
  if (level == 1) endpwent();
  else endgrent();
  return more ? VZKNET_MORE_DATA : VZKNET_OK;
}

long VZKNET_UserGetInfoById(long uid, VZKNET_USER_INFO* out) {
  // uid_t is unsigned, so a negative number would turn into a large valid-looking id if it were
  // not refused before the cast.
  if (uid < 0) return VZKNET_INVALID_PARAMETER;
  return LookUpUser(nullptr, static_cast<uid_t>(uid), false, out);
}

long VZKNET_GroupGetInfo(const char* server, const char* name, VZKNET_GROUP_INFO* out) {
  if (name == nullptr || *name == '\0') return VZKNET_INVALID_PARAMETER;
  const Target t = ResolveServer(server);
  if (t.kind == TargetKind::Other) return VZKNET_BAD_NETPATH;
  if (t.kind == TargetKind::Local) return LookUpGroup(name, 0, true, out);
  long last = VZKNET_GROUP_NOT_FOUND;
  // Groups use the same spellings as users, for example "CORP\admins", and here too a failed
  // look-up is reported only if no form is found.
  for (const auto& form : DomainForms(t.domain, name)) {
    const long rc = LookUpGroup(form.c_str(), 0, true, out);
    if (rc == VZKNET_OK) return rc;
    if (rc != VZKNET_GROUP_NOT_FOUND) last = rc;
  }
  return last;
}

long VZKNET_GroupGetInfoById(long gid, VZKNET_GROUP_INFO* out) {
  if (gid < 0) return VZKNET_INVALID_PARAMETER;
  return LookUpGroup(nullptr, static_cast<gid_t>(gid), false, out);
}
