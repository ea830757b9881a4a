#pragma once
// The binding of the network-user calls: twelve slots, each a stub that reports its call
// ("NetUserAdd() called.  Function not found.") and answers 1 until TDLL_loadNetApi points
// it at the network-user layer. NetUserAdd and NetLocalGroupAddMembers keep their stubs:
// nothing in the system adds accounts.
#include <string>
#include <vector>

#include "vzk/netapi/netapi.h"

struct TDLL_NETAPI {
  long (*NetUserAdd)(const char* server, const char* user, const char* password);
  long (*NetLocalGroupAddMembers)(const char* server, const char* group, const char* member);
  long (*NetUserGetLocalGroups)(const char* server, const char* user, std::vector<std::string>* groups);
  long (*NetApiBufferFree)(void* buffer);
  long (*NetUserGetInfo)(const char* server, const char* user, VZKNET_USER_INFO* info);
  long (*NetGetDCName)(const char* server, const char* domain, std::string* controller);
  long (*NetWkstaUserGetInfo)(std::string* user, std::string* logonDomain);
  long (*NetUserGetGroups)(const char* server, const char* user, std::vector<std::string>* groups);
  long (*NetApiBufferAllocate)(unsigned long size, void** buffer);
  long (*NetUserModalsGet)(const char* server, std::string* domainName, std::string* domainSid);
  long (*NetGetAnyDCName)(const char* server, const char* domain, std::string* controller);
  long (*NetQueryDisplayInformation)(const char* server, long level, long index, long maxEntries,
                                     std::vector<VZKNET_DISPLAY_ENTRY>* entries);
};

// The slots as they are now.
const TDLL_NETAPI& TDLL_netApi();
// 1 while bound.
int TDLL_isNetApiBound();
