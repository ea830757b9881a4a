// Accounts and groups of this host's name service, the current process's groups as SIDs,
// and this computer's name.
#include <grp.h>
#include <pwd.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "run_tool.h"
#include "setup_helpers.h"
#include "twin_internal.h"
#include "vzk/netapi/netapi.h"

using twin::Loc;

namespace {

constexpr long kUserExists = 2224;
constexpr long kNotMember = 1378;
constexpr long kNoGroup = 2220;
constexpr long kAccessDenied = 5;
constexpr const char* kAliasPrefix = "S-1-5-32-";
constexpr const char* kGroupPrefix = "S-1-22-2-";
constexpr long kAdministratorsRid = 544;

struct FreeWide {
  void operator()(wchar_t* p) const { std::free(p); }
};

std::string ComputerShown(const std::string& target) { return target.empty() ? "<local>" : target; }

bool AccountKnown(const std::string& name) {
  std::vector<char> buf(16384);
  passwd pw{}, *found = nullptr;
  return getpwnam_r(name.c_str(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr;
}

// The account tools take one line per account; a line break or a field separator in a
// name, or a line break in a password, would speak for another account.
bool SafeName(const std::string& s) {
  return !s.empty() && s.find_first_of(":\n\r") == std::string::npos && s[0] != '-';
}

std::string cachedComputerName;  // this host's name after the first call; one thread

}  // namespace

int TWIN_createUserW(const wchar_t* user, const wchar_t* password) {
  if (!twin::RequireNT(Loc(18, 75))) return -1;
  if (user == nullptr) {
    TSL_PushStatus(Loc(18, 50), -1, 0, "Username is null.");
    return -1;
  }
  std::string name, secret;
  if (password == nullptr || !twin::ToUtf8(password, &secret) || secret.find_first_of("\n\r") != std::string::npos) {
    TSL_PushStatus(Loc(18, 55), -1, 0, "Password is inappropriate.");
    return -1;
  }
  twin::ToUtf8(user, &name);
  std::string target;
  if (twin::IsDomainAccount(name, Loc(18, 100))) {
    std::string domain;
    twin::DomainPart(name, &domain);
    std::wstring wd;
    twin::ToWide(domain.c_str(), &wd);
    std::unique_ptr<wchar_t, FreeWide> dc(TWIN_getDomainControllerNameW(nullptr, wd.c_str()));
    if (!dc) {
      TSL_PushStatus(Loc(18, 100), -1, 0, "Error getting domain of domain username %s.", name);
      explicit_bzero(secret.data(), secret.size());
      return -1;
    }
    twin::ToUtf8(dc.get(), &target);
  } else {
    target = twin::ComputerPart(name);
  }
  if (!target.empty() && VZKNET_IsThisHost(target.c_str()) == 1) target.clear();
  const std::string id = twin::UserIdPart(name);
  if (id.empty()) {
    TSL_PushStatus(Loc(18, 300), -1, 0, "Error getting userid portion of username %s.", name);
    explicit_bzero(secret.data(), secret.size());
    return -1;
  }
  long failure = 0;
  if (!target.empty()) {
    failure = VZKNET_BAD_NETPATH;  // another computer's accounts cannot be made from here
  } else if (AccountKnown(id)) {
    TSL_PushStatus(Loc(18, 500), kUserExists, 0, "Could not add user %s to computer %s, because user already exists.",
                   name, ComputerShown(target));
    explicit_bzero(secret.data(), secret.size());
    return -1;
  } else if (!SafeName(id)) {
    failure = VZKNET_INVALID_PARAMETER;
  } else if (geteuid() != 0) {
    failure = kAccessDenied;
  } else {
    const int made = tsetup_helpers::RunTool({"/usr/sbin/useradd", "-M", "-s", "/bin/sh", "--", id}, "");
    if (made == 9) {
      TSL_PushStatus(Loc(18, 500), kUserExists, 0,
                     "Could not add user %s to computer %s, because user already exists.", name, ComputerShown(target));
      explicit_bzero(secret.data(), secret.size());
      return -1;
    }
    if (made != 0) {
      failure = made < 0 ? -1 : made;
    } else {
      std::string line = id + ":" + secret + "\n";
      const int set = tsetup_helpers::RunTool({"/usr/sbin/chpasswd"}, line);
      explicit_bzero(line.data(), line.size());
      if (set != 0) {
        // An account without its password is taken away again.
        tsetup_helpers::RunTool({"/usr/sbin/userdel", "--", id}, "");
        failure = set < 0 ? -1 : set;
      }
    }
  }
  explicit_bzero(secret.data(), secret.size());
  if (failure != 0) {
    TSL_PushStatus(Loc(18, 550), failure, 0, "Could not add user %s to computer %s.", name, ComputerShown(target));
    return -1;
  }
  return 0;
}

int TWIN_createUserA(const char* user, const char* password) {
  if (user == nullptr || password == nullptr) {
    TSL_PushStatus(Loc(19, 50), -1, 0, "Invalid parameters;  username = %s, password = <not shown>",
                   user != nullptr ? user : "<null>");
    return -1;
  }
  std::wstring u, p;
  if (!twin::ToWide(user, &u) || !twin::ToWide(password, &p)) {
    TSL_PushStatus(Loc(19, 100), -1, 0, "Could not convert MBS to WCS;  username = %s, password = <not shown>", user);
    return -1;
  }
  const int rc = TWIN_createUserW(u.c_str(), p.c_str());
  std::fill(p.begin(), p.end(), L'\0');
  return rc;
}

int TWIN_addUserToLocalGroupW(const wchar_t* user, const wchar_t* group) {
  if (!twin::RequireNT(Loc(20, 75))) return -1;
  if (user == nullptr) {
    TSL_PushStatus(Loc(20, 50), -1, 0, "Username is null.");
    return -1;
  }
  if (group == nullptr) {
    TSL_PushStatus(Loc(20, 55), -1, 0, "Group name is null.");
    return -1;
  }
  const std::string name = twin::Shown(user), groupName = twin::Shown(group);
  if (TWIN_doesUserExistW(user) != 1) {
    TSL_PushStatus(Loc(20, 100), -1, 0, "User %s does not exist, so cannot add him or her to a local group.", name);
    return -1;
  }
  if (TWIN_isDomainUserW(user) == 1) {
    TSL_PushStatus(Loc(20, 200), -1, 0, "User %s is a domain user, so cannot add user to a local group.", name);
    return -1;
  }
  const std::string id = twin::UserIdPart(name);
  std::string computer = twin::ComputerPart(name);
  if (id.empty()) {
    TSL_PushStatus(Loc(20, 300), -1, 0, "Could not get computer and userid components of username %s.", name);
    return -1;
  }
  std::wstring wc, wid;
  twin::ToWide(computer.c_str(), &wc);
  twin::ToWide(id.c_str(), &wid);
  char* sid = nullptr;
  long sidSize = 0;
  wchar_t* domain = nullptr;
  if (TWIN_getSidAndDomainFromNameW(computer.empty() ? nullptr : wc.c_str(), wid.c_str(), &sid, &sidSize, &domain) !=
      0) {
    TSL_PushStatus(Loc(20, 600), -1, 0, "Could not get SID and domain for username %s on computer %s.", name,
                   ComputerShown(computer));
    return -1;
  }
  std::free(sid);
  std::free(domain);
  const std::string shownComputer = ComputerShown(computer);
  std::vector<char> buf(65536);
  struct group gr {}, *found = nullptr;
  if (getgrnam_r(groupName.c_str(), &gr, buf.data(), buf.size(), &found) != 0 || found == nullptr) {
    TSL_PushStatus(Loc(20, 825), kNoGroup, 0,
                   "Could not add user %s to local group %s on computer %s, because the local group does not exist.",
                   name, groupName, shownComputer);
    return -1;
  }
  std::vector<std::string> groups;
  VZKNET_UserGetLocalGroups(nullptr, id.c_str(), &groups);
  if (std::find(groups.begin(), groups.end(), groupName) != groups.end()) {
    TSL_PushStatus(Loc(20, 800), kNotMember, 0,
                   "Could not add user %s to local group %s on computer %s, because user is already a member of the "
                   "local group.",
                   name, groupName, shownComputer);
    return -1;
  }
  long failure = 0;
  if (!SafeName(id) || !SafeName(groupName) || groupName.find(',') != std::string::npos) {
    failure = VZKNET_INVALID_PARAMETER;
  } else if (geteuid() != 0) {
    failure = kAccessDenied;
  } else {
    const int rc = tsetup_helpers::RunTool({"/usr/sbin/usermod", "-a", "-G", groupName, "--", id}, "");
    if (rc != 0) failure = rc < 0 ? -1 : rc;
  }
  if (failure != 0) {
    TSL_PushStatus(Loc(20, 850), failure, 0, "Could not add user %s to local group %s on computer %s.", name, groupName,
                   shownComputer);
    return -1;
  }
  return 0;
}

int TWIN_addUserToLocalGroupA(const char* user, const char* group) {
  if (user == nullptr || group == nullptr) {
    TSL_PushStatus(Loc(21, 50), -1, 0, "Invalid parameters;  username = %s, groupname = %s",
                   user != nullptr ? user : "<null>", group != nullptr ? group : "<null>");
    return -1;
  }
  std::wstring u, g;
  if (!twin::ToWide(user, &u) || !twin::ToWide(group, &g)) {
    TSL_PushStatus(Loc(21, 100), -1, 0, "Could not convert MBS to WCS;  username = %s, groupname = %s", user, group);
    return -1;
  }
  return TWIN_addUserToLocalGroupW(u.c_str(), g.c_str());
}

int TWIN_isDomainA(const char* name) {
  if (name == nullptr) {
    TSL_PushStatus(Loc(23, 50), -1, 0, "Name is null.");
    return 0;
  }
  std::wstring w;
  if (!twin::ToWide(name, &w)) {
    TSL_PushStatus(Loc(23, 100), -1, 0, "Could not convert %s from MBS to WCS format.", name);
    return 0;
  }
  return TWIN_isDomainW(w.c_str());
}

char* TWIN_getComputerPortionOfUserNameA(const char* user) {
  if (user == nullptr) {
    TSL_PushStatus(Loc(29, 50), -1, 0, "Username is null.");
    return nullptr;
  }
  std::wstring w;
  if (!twin::ToWide(user, &w)) {
    TSL_PushStatus(Loc(29, 100), -1, 0, "Could not convert MBS to WCS; username = %s", user);
    return nullptr;
  }
  std::unique_ptr<wchar_t, FreeWide> computer(TWIN_getComputerPortionOfUserNameW(w.c_str()));
  if (!computer) return nullptr;
  std::string out;
  if (!twin::ToUtf8(computer.get(), &out)) {
    TSL_PushStatus(Loc(29, 900), -1, 0, "Could not convert WCS to MBS; computer = %s", twin::Shown(computer.get()));
    return nullptr;
  }
  return twin::NewText(out);
}

int TWIN_isCurrentUserAdmin() {
  char* alias = TWIN_makeAliasSidFromRid(kAdministratorsRid);
  if (alias == nullptr) {
    TSL_PushStatus(Loc(9, 100), -1, 0, "Error getting the SID for the local Administrators group.");
    return 0;
  }
  const int is = TWIN_isCurrentUserMemberOfGroup(alias);
  std::free(alias);
  return is;
}

int TWIN_isCurrentUserMemberOfGroup(const char* groupSid) {
  if (groupSid == nullptr) {
    TSL_PushStatus(Loc(10, 50), -1, 0, "Group SID is null.");
    return 0;
  }
  const int count = getgroups(0, nullptr);
  if (count < 0) {
    TSL_PushStatus(Loc(10, 200), -1, 0, "Error getting the group size to which the current user belongs.");
    return 0;
  }
  std::vector<gid_t> gids(static_cast<size_t>(count) + 1);
  const int got = getgroups(count, gids.data());
  if (got < 0) {
    TSL_PushStatus(Loc(10, 400), errno, 0, "Error getting the groups to which the current user belongs.");
    return 0;
  }
  gids.resize(static_cast<size_t>(got));
  gids.push_back(getegid());
  std::vector<std::string> sids;
  bool admin = geteuid() == 0;
  const std::vector<std::string> adminGroups = twin::AdminGroups();
  for (const gid_t g : gids) {
    sids.push_back(kGroupPrefix + std::to_string(g));
    VZKNET_GROUP_INFO info;
    if (!admin && VZKNET_GroupGetInfoById(static_cast<long>(g), &info) == VZKNET_OK &&
        std::find(adminGroups.begin(), adminGroups.end(), info.name) != adminGroups.end())
      admin = true;
  }
  if (admin) sids.push_back(kAliasPrefix + std::to_string(kAdministratorsRid));
  return std::find(sids.begin(), sids.end(), std::string(groupSid)) != sids.end() ? 1 : 0;
}

char* TWIN_makeAliasSidFromRid(long rid) {
  char* sid = twin::NewText(kAliasPrefix + std::to_string(rid));
  if (sid == nullptr) TSL_PushStatus(Loc(8, 100), -1, 0, "Error allocating and initializing an alias SID.  rid=%ld", rid);
  return sid;
}

char* TWIN_makePhysicalSidFromRidW(const wchar_t* computer, long rid) {
  std::string name;
  if (computer != nullptr) twin::ToUtf8(computer, &name);
  std::string domainName, domainSid;
  if (VZKNET_UserModalsGet(name.c_str(), &domainName, &domainSid) != VZKNET_OK || domainSid.empty()) {
    TSL_PushStatus(Loc(7, 200), -1, 0, "Unable to get user modal information from computer %s.", name);
    return nullptr;
  }
  char* sid = twin::NewText(domainSid + "-" + std::to_string(rid));
  if (sid == nullptr) TSL_PushStatus(Loc(7, 300), -1, 0, "Error allocating memory for SID.");
  return sid;
}

wchar_t* TWIN_getLocalComputerNameW() {
  if (cachedComputerName.empty()) {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') {
      TSL_PushStatus(Loc(15, 900), -1, 0, "Could not get the name of the local computer.");
      return nullptr;
    }
    cachedComputerName = host;
  }
  std::wstring w;
  wchar_t* copy = twin::ToWide(cachedComputerName.c_str(), &w) ? twin::NewWide(w) : nullptr;
  if (copy == nullptr)
    TSL_PushStatus(Loc(15, 100), -1, 0, "Could not duplicate computer name %s.", cachedComputerName);
  return copy;
}

char* TWIN_getLocalComputerNameA() {
  std::unique_ptr<wchar_t, FreeWide> w(TWIN_getLocalComputerNameW());
  if (!w) return nullptr;
  std::string out;
  if (!twin::ToUtf8(w.get(), &out)) {
    TSL_PushStatus(Loc(16, 800), -1, 0, "Could not convert computer name %s from WCS to MBS format.",
                   twin::Shown(w.get()));
    return nullptr;
  }
  return twin::NewText(out);
}

void TWIN__forgetLocalComputerName() { cachedComputerName.clear(); }
