#pragma once
// The session record and helpers shared by the session files (and the data objects).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tmsg/session.h"

inline constexpr int TSESS_DATAOBJ_SLOTS = 256;
inline constexpr int TSESS_AGENT_SLOTS = 256;
inline constexpr int TSESS_AGENT_ENTRY = 96;
inline constexpr int TSESS_NAME_MAX = 39;
inline constexpr int TSESS_METHODLIST_MAX = 127;
inline constexpr int TSESS_REPLY_MAX = 63;

struct TSESS_HANDLE {
  std::string name;           // shown in "Still Logged in to %s"
  std::string connectString;  // used at login
  TSESS_LOGIN login{};
  int32_t loggedIn = 0;
  HTIPC connection = nullptr;  // owned
  HTMSGQ queue = nullptr;      // owned
  long defaultWait = TSESS_DEFAULT_WAIT;
  std::vector<void*> dataObjects;  // data-object table
  std::vector<std::array<char, TSESS_AGENT_ENTRY>> agents;
  int32_t dataObjectCount = 0;
  std::vector<void*> dataObjectList;
  int32_t allClosed = 0;  // set when the last entry of the data-object table was released
  int32_t sessionNumber = 0;
  int32_t sequence = 0;
  TMSG_TRIPLE own{};
  int32_t agentCount = 0;
  HCFG cfg = nullptr;  // not owned
  std::string freeText;
  TSL_LOG* traceLog = nullptr;  // not owned
  int32_t traceFlag = 0;
  int32_t traceBytes = 0;
  int32_t windowMessage = 0;
  TSESS_STATUS_CALLBACK callback = nullptr;
  void* callbackData = nullptr;
  int32_t synchInterval = 30;
  int32_t refreshInterval = 30;
  int32_t objectIdBase = 0;
  int32_t methodRequest = 0;
  int32_t retryCount = 0;
  std::string methodList;  // at most 127 characters
  std::string loginReply;  // at most 63 characters
};

namespace tsess {

inline bool Bad(HTSESS s) { return TIPC_IsBadPointer(s); }

inline constexpr long Loc(long f, long site) { return 7000000 + 1000 * f + site; }

// A new command id when *id is absent or zero; written back when id is given.
TMSG_CMDID NextCmdId(HTSESS s, TMSG_CMDID* id);

// A status entry from 140 bytes in host order; the text is read up to its width.
TSL_STATUS DecodeStatus(const unsigned char* data);
void EncodeStatus(const TSL_STATUS& entry, unsigned char* out);

// The header of a message handle, or NULL.
TMSG* Header(TIPC_MSG* msg);
long DataLength(const TMSG* msg);

// The command text with every password replaced by a mask.
std::string MaskPasswords(std::string_view text);

// Closes and frees the connection and detaches the queue from it.
void DropConnection(HTSESS s);

}  // namespace tsess
