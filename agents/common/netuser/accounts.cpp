// Accounts: existence, administrators, the current user and SID texts.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "twin_internal.h"

using twin::Loc;

namespace {

constexpr const char* kUserSid = "S-1-22-1-";
constexpr const char* kGroupSid = "S-1-22-2-";

// The account behind a user name: 0, or the network-user layer's error.
long FindUser(const std::string& name, VZKNET_USER_INFO* info, std::string* target, long location,
              const char* domainError) {
  if (!twin::Target(name, target, location, domainError)) return VZKNET_NO_SUCH_DOMAIN;
  return TDLL_netApi().NetUserGetInfo(target->c_str(), twin::UserIdPart(name).c_str(), info);
}

// "user@DOMAIN" as the helpers write domain accounts: "DOMAIN\user".
std::string AsUserName(const std::string& known) {
  const size_t at = known.rfind('@');
  if (known.find('\\') == std::string::npos && at != std::string::npos && at > 0 && at + 1 < known.size())
    return known.substr(at + 1) + "\\" + known.substr(0, at);
  return known;
}

// The domain a name service account belongs to: its own, else this computer's name.
std::string DomainOf(const std::string& known) {
  std::string domain;
  if (twin::DomainPart(AsUserName(known), &domain)) return domain;
  return VZKNET_HostName();
}

bool Utf8User(const wchar_t* user, long function, std::string* out) {
  if (user == nullptr) {
    TSL_PushStatus(Loc(function, 10), -1, 0, "Username is null.");
    return false;
  }
  if (!twin::RequireNT(Loc(function, 15))) return false;
  if (!twin::ToUtf8(user, out)) {
    TSL_PushStatus(Loc(function, 20), -1, 0, "Could not convert WCS to MBS; username = %s", twin::Shown(user));
    return false;
  }
  return true;
}

wchar_t* Wide(const std::string& s, long location) {
  std::wstring w;
  wchar_t* out = twin::ToWide(s.c_str(), &w) ? twin::NewWide(w) : nullptr;
  if (out == nullptr) TSL_PushStatus(location, -1, 0, "Could not convert MBS to WCS; text = %s", s);
  return out;
}

char* Narrow(wchar_t* w, long location) {
  if (w == nullptr) return nullptr;
  char* out = TUNI_wcstombs(w);
  if (out == nullptr) TSL_PushStatus(location, -1, 0, "Could not convert WCS to MBS; text = %s", twin::Shown(w));
  std::free(w);
  return out;
}

// The number after a SID prefix, or -1.
long SidNumber(const std::string& sid, const char* prefix) {
  const std::string p = prefix;
  if (sid.rfind(p, 0) != 0 || sid.size() == p.size() || sid.size() - p.size() > 10) return -1;
  long v = 0;
  for (size_t i = p.size(); i < sid.size(); ++i) {
    if (sid[i] < '0' || sid[i] > '9') return -1;
    v = v * 10 + (sid[i] - '0');
  }
  return v <= 0xFFFFFFFFL ? v : -1;
}

}  // namespace

int TWIN_doesUserExistW(const wchar_t* user) {
  std::string name;
  if (!Utf8User(user, 2, &name)) return 0;
  VZKNET_USER_INFO info;
  std::string target;
  const long rc = FindUser(name, &info, &target, Loc(2, 30), "Error getting domain of domain username %s.");
  if (rc == VZKNET_OK) return 1;
  if (rc == VZKNET_USER_NOT_FOUND || rc == VZKNET_NO_SUCH_DOMAIN) return 0;
  const std::string id = twin::UserIdPart(name);
  if (rc == VZKNET_ACCESS_DENIED) {
    TSL_PushStatus(Loc(2, 40), -1, 0,
                   "Could not check existence of user %s, because current user does not have sufficient rights in "
                   "that domain.",
                   name);
  } else if (!target.empty()) {
    std::string domain;
    twin::DomainPart(name, &domain);
    TSL_PushStatus(Loc(2, 50), -1, 0, "Could not look up userid %s on target computer %s or in a domain called %s.", id,
                   target, domain);
  } else {
    TSL_PushStatus(Loc(2, 60), -1, 0, "Could not look up userid %s on local computer.", id);
  }
  return 0;
}

int TWIN_doesUserExistA(const char* user) {
  return twin::WithWideUser(user, 3, 0, [](const wchar_t* w) { return TWIN_doesUserExistW(w); });
}

int TWIN_isAdminUserW(const wchar_t* user) {
  std::string name;
  if (!Utf8User(user, 33, &name)) return 0;
  std::string target;
  if (!twin::Target(name, &target, Loc(33, 30), "Error getting target computer on which to create user %s.")) return 0;
  const std::string id = twin::UserIdPart(name);
  std::vector<std::string> groups;
  if (twin::IsDomainAccount(name, Loc(33, 35))) {
    if (TDLL_netApi().NetUserGetGroups(target.c_str(), id.c_str(), &groups) != VZKNET_OK) {
      TSL_PushStatus(Loc(33, 40), -1, 0, "Could not get list of global groups for username %s.", name);
      return 0;
    }
  } else if (TDLL_netApi().NetUserGetLocalGroups(target.c_str(), id.c_str(), &groups) != VZKNET_OK) {
    TSL_PushStatus(Loc(33, 50), -1, 0, "Unable to get a list of local group for username %s.", name);
    return 0;
  }
  VZKNET_USER_INFO info;
  if (TDLL_netApi().NetUserGetInfo(target.c_str(), id.c_str(), &info) == VZKNET_OK && info.uid == 0) return 1;
  const auto admins = twin::AdminGroups();
  for (const auto& g : groups)
    if (std::find(admins.begin(), admins.end(), g) != admins.end()) return 1;
  return 0;
}

int TWIN_isAdminUserA(const char* user) {
  return twin::WithWideUser(user, 34, 0, [](const wchar_t* w) { return TWIN_isAdminUserW(w); });
}

wchar_t* TWIN_getCurrentUserNameW() {
  if (!twin::RequireNT(Loc(4, 15))) return nullptr;
  VZKNET_USER_INFO info;
  if (VZKNET_UserGetInfoById(static_cast<long>(geteuid()), &info) != VZKNET_OK) {
    TSL_PushStatus(Loc(4, 20), -1, 0, "Could not get the account of the current process (uid %ld).",
                   static_cast<long>(geteuid()));
    return nullptr;
  }
  return Wide(AsUserName(info.name), Loc(4, 30));
}

char* TWIN_getCurrentUserNameA() { return Narrow(TWIN_getCurrentUserNameW(), Loc(5, 10)); }

wchar_t* TWIN_getSidAsStringW(const wchar_t* user) {
  std::string name;
  if (!Utf8User(user, 45, &name)) return nullptr;
  VZKNET_USER_INFO info;
  std::string target;
  const long rc = FindUser(name, &info, &target, Loc(45, 30), "Error getting domain of domain username %s.");
  if (rc != VZKNET_OK) {
    const char* why = rc == VZKNET_USER_NOT_FOUND   ? "no such account"
                      : rc == VZKNET_BAD_NETPATH    ? "an account of another computer"
                      : rc == VZKNET_NO_SUCH_DOMAIN ? "no such domain"
                                                    : "look-up failed";
    TSL_PushStatus(Loc(45, 40), -1, 0, "Could not find user %s in ProfileList in registry (%s).", name, why);
    return nullptr;
  }
  return Wide(kUserSid + std::to_string(info.uid), Loc(45, 50));
}

char* TWIN_getSidAsStringA(const char* user) {
  return twin::WithWideUser(user, 50, static_cast<char*>(nullptr),
                            [](const wchar_t* w) { return Narrow(TWIN_getSidAsStringW(w), Loc(50, 30)); });
}

int TWIN_isRidInSid(const char* sid, long rid) {
  if (sid == nullptr) {
    TSL_PushStatus(Loc(32, 10), -1, 0, "Sid is null.");
    return 0;
  }
  // S-<revision>-<authority>-<sub-authority>...
  const std::string s = sid;
  if (s.rfind("S-", 0) != 0) return 0;
  int field = 0;
  size_t at = 2;
  while (at <= s.size()) {
    const size_t dash = s.find('-', at);
    const std::string part = s.substr(at, dash == std::string::npos ? std::string::npos : dash - at);
    if (field >= 2 && !part.empty() && part.find_first_not_of("0123456789") == std::string::npos &&
        part.size() <= 10 && std::strtol(part.c_str(), nullptr, 10) == rid)
      return 1;
    ++field;
    if (dash == std::string::npos) break;
    at = dash + 1;
  }
  return 0;
}

int TWIN_getNameAndDomainFromSidW(const wchar_t* system, const char* sid, wchar_t** name, wchar_t** domain) {
  if (sid == nullptr || name == nullptr || domain == nullptr) {
    TSL_PushStatus(Loc(11, 10), -1, 0, "Invalid method arguments. %p %p %p", static_cast<const void*>(sid),
                   static_cast<const void*>(name), static_cast<const void*>(domain));
    return -1;
  }
  *name = *domain = nullptr;
  if (!twin::RequireNT(Loc(11, 15))) return -1;
  std::string sys;
  if (system != nullptr && (!twin::ToUtf8(system, &sys) || !VZKNET_IsThisHost(sys.c_str()))) {
    TSL_PushStatus(Loc(11, 20), -1, 0, "Could not look up SID %s on computer %s.", sid, twin::Shown(system));
    return -1;
  }
  std::string known;
  if (const long uid = SidNumber(sid, kUserSid); uid >= 0) {
    VZKNET_USER_INFO info;
    if (VZKNET_UserGetInfoById(uid, &info) == VZKNET_OK) known = info.name;
  } else if (const long gid = SidNumber(sid, kGroupSid); gid >= 0) {
    VZKNET_GROUP_INFO info;
    if (VZKNET_GroupGetInfoById(gid, &info) == VZKNET_OK) known = info.name;
  }
  if (known.empty()) {
    TSL_PushStatus(Loc(11, 30), -1, 0, "Could not look up the account of SID %s.", sid);
    return -1;
  }
  *name = Wide(twin::UserIdPart(AsUserName(known)), Loc(11, 40));
  *domain = Wide(DomainOf(known), Loc(11, 50));
  if (*name == nullptr || *domain == nullptr) {
    std::free(*name);
    std::free(*domain);
    *name = *domain = nullptr;
    return -1;
  }
  return 0;
}

int TWIN_getSidAndDomainFromNameW(const wchar_t* system, const wchar_t* account, char** sid, long* sidSize,
                                  wchar_t** domain) {
  if (account == nullptr || sid == nullptr || domain == nullptr) {
    TSL_PushStatus(Loc(12, 10), -1, 0, "Invalid method arguments. %p %p %p", static_cast<const void*>(account),
                   static_cast<const void*>(sid), static_cast<const void*>(domain));
    return -1;
  }
  *sid = nullptr;
  *domain = nullptr;
  if (!twin::RequireNT(Loc(12, 15))) return -1;
  std::string name, sys;
  if (!twin::ToUtf8(account, &name) || (system != nullptr && !twin::ToUtf8(system, &sys))) {
    TSL_PushStatus(Loc(12, 20), -1, 0, "Could not convert WCS to MBS; account = %s", twin::Shown(account));
    return -1;
  }
  // An account written without a computer is looked up on the system asked.
  if (!sys.empty() && twin::ComputerPart(name).empty() && name.find('\\') == std::string::npos)
    name = (sys.rfind("\\\\", 0) == 0 ? sys.substr(2) : sys) + "\\" + name;
  std::string text, known;
  VZKNET_USER_INFO user;
  std::string target;
  if (FindUser(name, &user, &target, Loc(12, 30), "Error getting domain of domain username %s.") == VZKNET_OK) {
    text = kUserSid + std::to_string(user.uid);
    known = user.name;
  } else {
    VZKNET_GROUP_INFO group;
    if (twin::Target(name, &target, Loc(12, 35), "Error getting domain of domain username %s.") &&
        VZKNET_GroupGetInfo(target.c_str(), twin::UserIdPart(name).c_str(), &group) == VZKNET_OK) {
      text = kGroupSid + std::to_string(group.gid);
      known = group.name;
    }
  }
  if (text.empty()) {
    TSL_PushStatus(Loc(12, 40), -1, 0, "Could not look up the SID of account %s.", name);
    return -1;
  }
  *sid = twin::NewText(text);
  *domain = Wide(DomainOf(known), Loc(12, 50));
  if (*sid == nullptr || *domain == nullptr) {
    std::free(*sid);
    std::free(*domain);
    *sid = nullptr;
    *domain = nullptr;
    return -1;
  }
  if (sidSize != nullptr) *sidSize = static_cast<long>(text.size() + 1);
  return 0;
}
