// Status replies (one entry, the status stack, a status report) and events for the alerter.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "byte_order.h"
#include "msg_internal.h"
#include "session_internal.h"
#include "tsl/bytes.h"

using tsess::Bad;
using tsess::Loc;

namespace {

struct Reply {
  TMSG_CMDID cmdId;
  TMSG_TRIPLE to;
};

// The address and command id of the answer to a request.
bool ReplyTo(TIPC_MSG* request, Reply* out) {
  TMSG* m = tsess::Header(request);
  if (m == nullptr) return false;
  TMSG_HEADER h{};
  TMSG_ReadHeader(m, &h);
  out->cmdId = h.cmdId;
  out->to = h.sender;
  return true;
}

// Status array data: count, flag, the entries oldest first, one zeroed entry.
std::vector<unsigned char> StatusArray(long flag) {
  std::vector<TSL_STATUS> entries = tsl::StatusEntries();
  std::reverse(entries.begin(), entries.end());
  std::vector<unsigned char> data(8 + TMSG_STATUS_BYTES * (entries.size() + 1), 0);
  tsl::Store32(data.data(), 0, static_cast<int32_t>(entries.size()));
  tsl::Store32(data.data(), 4, static_cast<int32_t>(flag));
  for (size_t i = 0; i < entries.size(); ++i) tsess::EncodeStatus(entries[i], data.data() + 8 + TMSG_STATUS_BYTES * i);
  return data;
}

}  // namespace

int TSESS_SendStatus(HTSESS s, TIPC_MSG* request, const TSL_STATUS* entry, const TMSG_TRIPLE* from) {
  if (Bad(s)) {
    TSL_PushStatus(Loc(110, 10), -1, 0, "Invalid HTSESS passed!");
    return -1;
  }
  Reply r{};
  unsigned char data[TMSG_STATUS_BYTES];
  if (entry != nullptr) tsess::EncodeStatus(*entry, data);
  if (entry == nullptr || !ReplyTo(request, &r) ||
      TSESS_SendMessage(s, TMSG_TYPE_STATUS, &r.cmdId, from, 1, &r.to, sizeof data, data, -1) <= 0) {
    TSL_PushStatus(Loc(110, 10), -1, 0, "Unable to send status message");
    return -1;
  }
  return 0;
}

int TSESS_SendStatusTo(HTSESS s, const TMSG_CMDID* cmdId, const TMSG_TRIPLE* to, const TSL_STATUS* entry,
                       const TMSG_TRIPLE* from) {
  if (Bad(s)) {
    TSL_PushStatus(Loc(110, 10), -1, 0, "Invalid HTSESS passed!");
    return -1;
  }
  unsigned char data[TMSG_STATUS_BYTES];
  if (entry != nullptr) tsess::EncodeStatus(*entry, data);
  TMSG_CMDID id = cmdId != nullptr ? *cmdId : TMSG_CMDID{};
  if (entry == nullptr || to == nullptr ||
      TSESS_SendMessage(s, TMSG_TYPE_STATUS, &id, from, 1, to, sizeof data, data, -1) <= 0) {
    TSL_PushStatus(Loc(110, 10), -1, 0, "Unable to send status message");
    return -1;
  }
  return 0;
}

int TSESS_SendStatusStack(HTSESS s, TIPC_MSG* request, const TMSG_TRIPLE* from, long flag) {
  if (Bad(s)) {
    TSL_PushStatus(Loc(110, 10), -1, 0, "Invalid HTSESS passed!");
    return -1;
  }
  if (TSL_GetStatusCount() == 0) return 0;
  Reply r{};
  const std::vector<unsigned char> data = StatusArray(flag);
  if (!ReplyTo(request, &r) ||
      TSESS_SendMessage(s, TMSG_TYPE_STATUSARRAY, &r.cmdId, from, 1, &r.to, static_cast<long>(data.size()),
                        data.data(), -1) <= 0) {
    TSL_PushStatus(Loc(110, 10), -1, 0, "Unable to send status message");
    return -1;
  }
  return 0;
}

int TSESS_SendStatusStackTo(HTSESS s, long n, const TMSG_TRIPLE* to, const TMSG_TRIPLE* from,
                            TMSG_CMDID* cmdId, long flag) {
  if (Bad(s)) {
    TSL_PushStatus(Loc(140, 10), -1, 0, "Invalid HTSESS passed!");
    return -1;
  }
  if (TSL_GetStatusCount() == 0) return 0;
  const std::vector<unsigned char> data = StatusArray(flag);
  if (n <= 0 || to == nullptr ||
      TSESS_SendMessage(s, TMSG_TYPE_STATUSARRAY, cmdId, from, n, to, static_cast<long>(data.size()), data.data(),
                        -1) <= 0) {
    TSL_PushStatus(Loc(140, 10), -1, 0, "Unable to send status array");
    return -1;
  }
  return 0;
}

int TSESS_SendStatusReport(HTSESS s, TIPC_MSG* request, const void* report, const TMSG_TRIPLE* from) {
  if (Bad(s)) {
    TSL_PushStatus(Loc(141, 10), -1, 0, "Invalid HTSESS passed!");
    return -1;
  }
  if (request == nullptr || report == nullptr || from == nullptr) return -1;
  Reply r{};
  if (!ReplyTo(request, &r) || TSESS_SendMessage(s, TMSG_TYPE_STATUSREPORT, &r.cmdId, from, 1, &r.to,
                                                 TSESS_STATUS_REPORT_BYTES, report, -1) <= 0) {
    TSL_PushStatus(Loc(141, 10), -1, 0, "Unable to send status report message");
    return -1;
  }
  return 0;
}

namespace {

std::string Upper(const char* text) {
  std::string u = text;
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

}  // namespace

int TSESS_SendAlertEvent(HTSESS s, const char* eventObject, long notifyType, long time,
                         const char* eventId, const char* eventKeys, const char* eventText,
                         long timeoutMs, TMSG_CMDID* cmdId) {
  if (Bad(s)) {
    TSL_PushStatus(Loc(130, 10), -1, 0, "Invalid HTSESS passed!");
    return -1;
  }
  // The record: eight words, then the texts present in the order object, id, keys, text.
  const char* present[4] = {eventObject, eventId, eventKeys, eventText};
  std::string texts[4];
  size_t length = 32;
  for (int i = 0; i < 4; ++i) {
    if (present[i] == nullptr) continue;
    texts[i] = i < 2 ? Upper(present[i]) : std::string(present[i]);
    length += texts[i].size() + 1;
  }
  if (length > static_cast<size_t>(TSESS_EVENT_MAX)) {
    TSL_PushStatus(Loc(130, 15), -1, 0, "Event texts of %ld bytes do not fit the event record of %ld bytes!",
                   static_cast<long>(length), TSESS_EVENT_MAX);
    return -1;
  }
  TMSG_TRIPLE alerter{};
  if (TSESS_ResolveObject(s, "ALERTER", &alerter, -1) != 0) {
    TSL_PushStatus(Loc(130, 10), -1, 0, "Error resolving ALERTER object");
    return -1;
  }
  std::vector<unsigned char> data(length, 0);
  tsl::Store32(data.data(), 0, static_cast<int32_t>(notifyType == 0 ? 1 : notifyType));
  tsl::Store32(data.data(), 4, static_cast<int32_t>(time == 0 ? std::time(nullptr) : time));
  tsl::Store32(data.data(), 8, timeoutMs != 0 ? 1 : 0);
  size_t at = 32;
  for (int i = 0; i < 4; ++i) {
    if (present[i] == nullptr) continue;
    tsl::Store32(data.data(), 16 + 4 * i, static_cast<int32_t>(at));
    std::memcpy(data.data() + at, texts[i].data(), texts[i].size());
    at += texts[i].size() + 1;
  }
  TMSG_CMDID id = tsess::NextCmdId(s, cmdId);
  if (TSESS_SendMessage(s, TMSG_TYPE_EVENT, &id, nullptr, 1, &alerter, static_cast<long>(data.size()),
                        data.data(), -1) <= 0) {
    TSL_PushStatus(Loc(130, 20), -1, 0, "Unable to send event message");
    return -1;
  }
  if (timeoutMs == 0) return 0;
  TIPC_MSG* r = TSESS_GetMessage(s, TMSGQ_BY_CMDID, &id, 1, 1, timeoutMs);
  if (reinterpret_cast<intptr_t>(r) == -1) {
    TSL_PushStatus(Loc(130, 35), -1, 0, "Error on GetMessage for the alerter's response");
    return -1;
  }
  if (r == nullptr || reinterpret_cast<intptr_t>(r) == -2) {
    TSL_PushStatus(Loc(130, 30), -2, 0, "Did not receive response from alerter in the timeout period");
    return -2;
  }
  TMSG* m = tsess::Header(r);
  int rc = -1;
  if (tmsg::HeaderWord(m, 3) == TMSG_TYPE_STATUS && TMSG_ConvertData(m) == 0) {
    const TSL_STATUS e = tsess::DecodeStatus(TMSG_GetDataPtr(m));
    if (e.rc == 0) {
      rc = 0;
    } else {
      TSL_PushStatus(Loc(130, 50), -1, 0, "Loc %ld, %s", static_cast<long>(e.location), e.text);
    }
  } else {
    TSL_PushStatus(Loc(130, 40), -1, 0, "Invalid message returned from aleter");
  }
  TSESS_FreeMessage(r);
  return rc;
}
