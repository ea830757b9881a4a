#pragma once
// Accounts and groups as this host's name service knows them (getpwnam_r, getgrouplist,
// getgrnam_r), with the host's and its domain's names: the answers the network-user calls
// of the agents need.
//
// A "server" argument names where an account is looked up: NULL, "", "localhost" or this
// host's name (short or full, with or without a leading "\\") is this host; "\\" plus a
// domain is that domain, whose accounts this host's name service knows as "DOMAIN\user" or
// "user@DOMAIN" (and, for the host's own DNS or NIS domain, as the bare user). Any other
// computer cannot be asked from here and answers VZKNET_BAD_NETPATH.
//
// A domain is the host's DNS domain (or its first label), its NIS domain, or one whose
// users the name service lists. Its "controller" is "\\" plus the domain's name: this
// host's own name service answers for it.
#include <string>
#include <vector>

// Results: 0, or the error numbers that the callers test.
inline constexpr long VZKNET_OK = 0;
inline constexpr long VZKNET_ACCESS_DENIED = 5;
inline constexpr long VZKNET_NOT_ENOUGH_MEMORY = 8;
inline constexpr long VZKNET_BAD_NETPATH = 53;
inline constexpr long VZKNET_INVALID_PARAMETER = 87;
inline constexpr long VZKNET_MORE_DATA = 234;
inline constexpr long VZKNET_NO_SUCH_DOMAIN = 1355;
inline constexpr long VZKNET_GROUP_NOT_FOUND = 2220;
inline constexpr long VZKNET_USER_NOT_FOUND = 2221;
// The name service itself failed (not "no such entry").
inline constexpr long VZKNET_LOOKUP_FAILED = 2453;

struct VZKNET_USER_INFO {
  std::string name;      // as the name service knows it: "alice", "CORP\alice", "alice@CORP"
  std::string fullName;  // the first comma-separated part of the comment field
  std::string homeDir;
  std::string shell;
  long uid = -1;
  long gid = -1;
};

struct VZKNET_GROUP_INFO {
  std::string name;
  long gid = -1;
};

// One row of a display listing: level 1 users (name, full name, uid), level 3 groups
// (name, empty comment, gid).
struct VZKNET_DISPLAY_ENTRY {
  std::string name;
  std::string comment;
  long id = -1;
};

long VZKNET_UserGetInfo(const char* server, const char* user, VZKNET_USER_INFO* out);
// The names of every group the account belongs to, its primary group first.
long VZKNET_UserGetLocalGroups(const char* server, const char* user, std::vector<std::string>* groups);
long VZKNET_UserGetGroups(const char* server, const char* user, std::vector<std::string>* groups);
long VZKNET_GetDCName(const char* server, const char* domain, std::string* controller);
long VZKNET_GetAnyDCName(const char* server, const char* domain, std::string* controller);
// The user of this process and the domain it belongs to (the host's name when it has none).
long VZKNET_WkstaUserGetInfo(std::string* user, std::string* logonDomain);
long VZKNET_ApiBufferAllocate(unsigned long size, void** buffer);
long VZKNET_ApiBufferFree(void* buffer);
// The account domain of the server: its name and the SID text its accounts' SIDs extend.
long VZKNET_UserModalsGet(const char* server, std::string* domainName, std::string* domainSid);
// Up to maxEntries rows from the index'th on; VZKNET_MORE_DATA when rows remain after them.
long VZKNET_QueryDisplayInformation(const char* server, long level, long index, long maxEntries,
                                    std::vector<VZKNET_DISPLAY_ENTRY>* entries);

// Look-ups by number and of groups.
long VZKNET_UserGetInfoById(long uid, VZKNET_USER_INFO* out);
long VZKNET_GroupGetInfo(const char* server, const char* group, VZKNET_GROUP_INFO* out);
long VZKNET_GroupGetInfoById(long gid, VZKNET_GROUP_INFO* out);

// The host's short name, and the names under which it belongs to a domain (DNS domain, its
// first label, NIS domain; possibly none).
std::string VZKNET_HostName();
std::vector<std::string> VZKNET_HostDomains();
// 1 when the name is a domain (above), else 0.
int VZKNET_IsDomain(const char* name);
// 1 when server names this host (see above), else 0.
int VZKNET_IsThisHost(const char* server);
