// The twelve slots of the network-user binding, their stubs, and the platform facts.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "twin_internal.h"

namespace {

constexpr char kNetUserAdd[] = "NetUserAdd";
constexpr char kNetLocalGroupAddMembers[] = "NetLocalGroupAddMembers";
constexpr char kNetUserGetLocalGroups[] = "NetUserGetLocalGroups";
constexpr char kNetApiBufferFree[] = "NetApiBufferFree";
constexpr char kNetUserGetInfo[] = "NetUserGetInfo";
constexpr char kNetGetDCName[] = "NetGetDCName";
constexpr char kNetWkstaUserGetInfo[] = "NetWkstaUserGetInfo";
constexpr char kNetUserGetGroups[] = "NetUserGetGroups";
constexpr char kNetApiBufferAllocate[] = "NetApiBufferAllocate";
constexpr char kNetUserModalsGet[] = "NetUserModalsGet";
constexpr char kNetGetAnyDCName[] = "NetGetAnyDCName";
constexpr char kNetQueryDisplayInformation[] = "NetQueryDisplayInformation";

// A slot that no function fills: it says which call was made and answers 1.
template <const char* Name, class... A>
long Stub(A...) {
  TSL_PushStatus(0, -1, 0, "%s() called.  Function not found.", Name);
  return 1;
}

TDLL_NETAPI Stubs() {
  return {
      &Stub<kNetUserAdd, const char*, const char*, const char*>,
      &Stub<kNetLocalGroupAddMembers, const char*, const char*, const char*>,
      &Stub<kNetUserGetLocalGroups, const char*, const char*, std::vector<std::string>*>,
      &Stub<kNetApiBufferFree, void*>,
      &Stub<kNetUserGetInfo, const char*, const char*, VZKNET_USER_INFO*>,
      &Stub<kNetGetDCName, const char*, const char*, std::string*>,
      &Stub<kNetWkstaUserGetInfo, std::string*, std::string*>,
      &Stub<kNetUserGetGroups, const char*, const char*, std::vector<std::string>*>,
      &Stub<kNetApiBufferAllocate, unsigned long, void**>,
      &Stub<kNetUserModalsGet, const char*, std::string*, std::string*>,
      &Stub<kNetGetAnyDCName, const char*, const char*, std::string*>,
      &Stub<kNetQueryDisplayInformation, const char*, long, long, long, std::vector<VZKNET_DISPLAY_ENTRY>*>,
  };
}

// Filled at start-up, before other threads use it.
TDLL_NETAPI g_table = Stubs();
bool g_bound = false;

}  // namespace

const TDLL_NETAPI& TDLL_netApi() { return g_table; }

int TDLL_isNetApiBound() { return g_bound ? 1 : 0; }

int TDLL_loadNetApi() {
  if (g_bound) return 1;
  TDLL_NETAPI t = Stubs();
  // The network-user layer is linked in: every slot it offers is there.
  t.NetUserGetLocalGroups = &VZKNET_UserGetLocalGroups;
  t.NetApiBufferFree = &VZKNET_ApiBufferFree;
  t.NetUserGetInfo = &VZKNET_UserGetInfo;
  t.NetGetDCName = &VZKNET_GetDCName;
  t.NetWkstaUserGetInfo = &VZKNET_WkstaUserGetInfo;
  t.NetUserGetGroups = &VZKNET_UserGetGroups;
  t.NetApiBufferAllocate = &VZKNET_ApiBufferAllocate;
  t.NetUserModalsGet = &VZKNET_UserModalsGet;
  t.NetGetAnyDCName = &VZKNET_GetAnyDCName;
  t.NetQueryDisplayInformation = &VZKNET_QueryDisplayInformation;
  g_table = t;
  g_bound = true;
  return 1;
}

int TDLL_unloadNetApi() {
  g_table = Stubs();
  g_bound = false;
  return 1;
}

int TWIN_init() {
  if (TDLL_loadNetApi() != 1) {
    TSL_PushStatus(twin::Loc(1, 10), -1, 0, "Unable to load Net API.");
    return -1;
  }
  return 0;
}

int TWIN_shutDown() {
  if (TDLL_unloadNetApi() != 1) {
    TSL_PushStatus(twin::Loc(17, 10), -1, 0, "Could not unload the Net API.");
    return -1;
  }
  return 0;
}

int TWIN_isPlatformWindowsNT() {
  // The host offers what the helpers' NT paths use: accounts, groups, hives, an event log.
  static const int answer = 1;
  return answer;
}

int TWIN_isRunningAsLocalSystem() { return geteuid() == 0 ? 1 : 0; }

int TWIN_getCurrentDirectory(char* buffer, long size) {
  if (buffer == nullptr || size <= 0) {
    TSL_PushStatus(twin::Loc(51, 10), -1, 0, "Invalid method arguments. %p %ld", static_cast<const void*>(buffer), size);
    return -1;
  }
  if (getcwd(buffer, static_cast<size_t>(size)) == nullptr) {
    TSL_PushStatus(twin::Loc(51, 20), -1, 0, "Could not get current directory; msg=%s", std::strerror(errno));
    return -1;
  }
  return 0;
}

namespace twin {

bool RequireNT(long location) {
  if (TWIN_isPlatformWindowsNT()) return true;
  TSL_PushStatus(location, -1, 0, "This function can only be executed under Windows NT.");
  return false;
}

}  // namespace twin
