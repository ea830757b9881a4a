// Session allocation, settings and the small accessors.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <new>
#include <string.h>
#include <thread>

#include "byte_order.h"
#include "msg_internal.h"
#include "session_internal.h"
#include "tsl/bytes.h"

using tsess::Bad;
using tsess::Loc;

namespace tsess {

TMSG_CMDID NextCmdId(HTSESS s, TMSG_CMDID* id) {
  if (id != nullptr && (id->session != 0 || id->sequence != 0)) return *id;
  const TMSG_CMDID fresh{s->sessionNumber, ++s->sequence};
  if (id != nullptr) *id = fresh;
  return fresh;
}

TSL_STATUS DecodeStatus(const unsigned char* data) {
  TSL_STATUS e{};
  e.location = tsl::Load32(data);
  e.rc = tsl::Load32(data, 4);
  e.errorNo = tsl::Load32(data, 8);
  const char* text = reinterpret_cast<const char*>(data + 12);
  std::memcpy(e.text, text, strnlen(text, TSL_STATUS_TEXT_MAX));
  return e;
}

void EncodeStatus(const TSL_STATUS& entry, unsigned char* out) {
  std::memset(out, 0, TMSG_STATUS_BYTES);
  tsl::Store32(out, 0, entry.location);
  tsl::Store32(out, 4, entry.rc);
  tsl::Store32(out, 8, entry.errorNo);
  std::memcpy(out + 12, entry.text, strnlen(entry.text, TSL_STATUS_TEXT_MAX));
}

TMSG* Header(TIPC_MSG* msg) {
  if (TIPC_IsBadPointer(msg) || TIPC_IsBadPointer(msg->data) || msg->size < 60) return nullptr;
  if (static_cast<uint32_t>(tsl::Load32(msg->data)) != TMSG_SIGNATURE) return nullptr;
  return reinterpret_cast<TMSG*>(msg->data);
}

long DataLength(const TMSG* msg) { return tmsg::HeaderWord(msg, 8); }

void DropConnection(HTSESS s) {
  if (s->queue != nullptr) TMSGQ_DetachIPC(s->queue, 0, 0);
  if (s->connection != nullptr) {
    TIPC_Close(s->connection);
    TIPC_Free(s->connection);
    s->connection = nullptr;
  }
}

}  // namespace tsess

HTSESS TSESS_Allocate() {
  auto* bad = reinterpret_cast<HTSESS>(static_cast<intptr_t>(-1));
  auto* s = new (std::nothrow) TSESS_HANDLE;
  if (s == nullptr) {
    TSL_PushStatus(Loc(10, 10), -1, 0, "Error allocating Memory for HTSESS!");
    return bad;
  }
  s->queue = TMSGQ_Create(10);
  if (s->queue == nullptr) {
    TSL_PushStatus(Loc(10, 10), -1, 0, "Error allocating TMSG!");
    delete s;
    return bad;
  }
  try {
    s->dataObjects.assign(TSESS_DATAOBJ_SLOTS, nullptr);
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(Loc(10, 20), -1, 0, "Error allocating TSESS Data Object Table!");
    TMSGQ_Free(s->queue, 1);
    delete s;
    return bad;
  }
  try {
    s->agents.assign(TSESS_AGENT_SLOTS, {});
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(Loc(10, 30), -1, 0, "Error allocating TSESS Agent Table!");
    TMSGQ_Free(s->queue, 1);
    delete s;
    return bad;
  }
  s->sessionNumber = static_cast<int32_t>(std::time(nullptr));
  s->objectIdBase = s->sessionNumber;
  return s;
}

int TSESS_Free(HTSESS s) {
  if (Bad(s)) {
    TSL_PushStatus(Loc(15, 10), -1, 0, "Invalid HTSESS handle passed!");
    return -1;
  }
  tsess::DropConnection(s);
  TMSGQ_Free(s->queue, 1);
  explicit_bzero(s->login.password, sizeof s->login.password);
  delete s;
  return 0;
}

int TSESS_ResumeReading(HTSESS s) {
  if (Bad(s)) return -1;
  return TMSGQ_ResumeReading(s->queue);
}

int TSESS_SetTimeout(HTSESS s, long ms) {
  if (Bad(s)) return -1;
  s->defaultWait = ms;
  return 0;
}

long TSESS_GetTimeout(HTSESS s) { return Bad(s) ? -1 : s->defaultWait; }

int TSESS_IsLoggedIn(HTSESS s) { return Bad(s) ? -1 : s->loggedIn; }

namespace {

long CopyField(HTSESS s, const char* text, size_t width, char* buf, long size) {
  if (Bad(s)) {
    TSL_PushStatus(Loc(15, 10), -1, 0, "Invalid HTSESS handle passed!");
    return -1;
  }
  const size_t len = strnlen(text, width);
  if (buf == nullptr || size <= 0) return static_cast<long>(len + 1);
  const size_t n = std::min(len, static_cast<size_t>(size - 1));
  std::memcpy(buf, text, n);
  buf[n] = '\0';
  return static_cast<long>(n + 1);
}

}  // namespace

long TSESS_GetLoginID(HTSESS s, char* buf, long size) {
  return CopyField(s, Bad(s) ? "" : s->login.loginId, TSESS_FIELD, buf, size);
}
long TSESS_GetPassword(HTSESS s, char* buf, long size) {
  return CopyField(s, Bad(s) ? "" : s->login.password, TSESS_FIELD, buf, size);
}
long TSESS_GetLoginExtra(HTSESS s, char* buf, long size) {
  return CopyField(s, Bad(s) ? "" : s->login.extra, TSESS_FIELD, buf, size);
}
long TSESS_GetConnectString(HTSESS s, char* buf, long size) {
  return CopyField(s, Bad(s) ? "" : s->connectString.c_str(), Bad(s) ? 0 : s->connectString.size(),
                   buf, size);
}

long TSESS_GetLoginReply(HTSESS s, char* buf, long size) {
  if (Bad(s)) return -1;
  if (buf != nullptr && size > 0) {
    const size_t n = std::min(s->loginReply.size(), static_cast<size_t>(size - 1));
    std::memcpy(buf, s->loginReply.data(), n);
    buf[n] = '\0';
  }
  return static_cast<long>(s->loginReply.size() + 1);
}

int TSESS_SetEncryption(HTSESS s, long methodRequest, const char* methodList) {
  if (Bad(s)) return -1;
  s->methodRequest = static_cast<int32_t>(methodRequest);
  s->methodList.assign(methodList == nullptr ? "" : methodList,
                       methodList == nullptr ? 0 : strnlen(methodList, TSESS_METHODLIST_MAX));
  return 0;
}

int TSESS_SetConfig(HTSESS s, HCFG cfg) {
  if (Bad(s) || TSL_CfgBadHandle(cfg)) return -1;
  s->cfg = cfg;
  return 0;
}

int TSESS_SetName(HTSESS s, const char* text) {
  if (Bad(s)) return -1;
  if (text == nullptr || *text == '\0') {
    s->freeText.clear();
  } else {
    s->freeText = text;
  }
  return 0;
}

int TSESS_RegisterCallback(HTSESS s, TSESS_STATUS_CALLBACK fn, void* callbackData) {
  if (Bad(s)) return -1;
  s->callback = fn;
  s->callbackData = callbackData;
  return 0;
}

const TMSG_TRIPLE* TSESS_GetOwnAddress(HTSESS s) {
  if (Bad(s)) return reinterpret_cast<const TMSG_TRIPLE*>(static_cast<intptr_t>(-1));
  return &s->own;
}

int TSESS_CopyOwnAddress(HTSESS s, TMSG_TRIPLE* out) {
  if (Bad(s) || TIPC_IsBadPointer(out)) return -1;
  *out = s->own;
  return 0;
}

int TSESS_RetryWait(HTSESS s) {
  if (Bad(s)) return 0;
  if (s->retryCount == 1) {
    s->retryCount = 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return 1;
  }
  if (s->retryCount >= 2) {
    // The queued messages are freed: nobody could reach them after the reset.
    TMSGQ_Reset(s->queue, 1);
    s->retryCount = 0;
  }
  return 0;
}
