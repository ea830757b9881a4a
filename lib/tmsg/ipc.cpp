// TIPC_: argument checks and dispatch to the socket layer, with payload packing.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ipc_internal.h"
#include "tmsg/payload.h"
#include "tsl/status.h"

namespace {

// Puts a checked, C-style surface over the socket functions in namespace tmsg. An entry point
// tests the handle pointer and, where it matters, the class and the open and connected flags, then
// hands the work on. The handle is the shared state: it is allocated, opened, connected or used to
// accept, read and written, closed and freed. Payload packing is decided here from the handle's
// method, so the socket layer deals just with finished frame bytes. Failing calls usually return
// -1, which for handles and messages read is the address -1.
bool Bad(HTIPC h) { return TIPC_IsBadPointer(h); }

// The failure value is the address -1, not null, so a plain null test would take a failed
// allocation for a handle.
HTIPC BadHandle() { return reinterpret_cast<HTIPC>(static_cast<intptr_t>(-1)); }
TIPC_MSG* BadMsg() { return reinterpret_cast<TIPC_MSG*>(static_cast<intptr_t>(-1)); }

}  // namespace

namespace {

HTIPC AllocateBody(const char* connectString) {
  const char* cs = connectString != nullptr ? connectString : "";
  std::string word = tmsg::ConnectField(cs, 1, 15);
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (TIPC_ClassFromName(word.c_str()) != TIPC_CLASS_SOCKET) {
    TSL_PushStatus(3005010, -1, 0, "Cannot allocate TIPC, %s is an invalid type", word);
    return BadHandle();
  }
  auto h = tmsg::AllocSkt(cs);
  if (!h) {
    TSL_PushStatus(3005020, -1, 0, "Cannot allocate TIPC");
    return BadHandle();
  }
  return h.release();
}

}  // namespace

HTIPC TIPC_Allocate(const char* connectString) {
  return tsl::NoThrow(3005030, "TIPC_Allocate", BadHandle(), [&] { return AllocateBody(connectString); });
}

int TIPC_Free(HTIPC h) {
  if (Bad(h)) {
    TSL_PushStatus(3010010, -1, 0, "Null HTIPC!");
    return -1;
  }
  if (h->cls != TIPC_CLASS_SOCKET) {
    TSL_PushStatus(3010020, -1, 0, "Unknown Connection type!");
    return -1;
  }
  // The handle is consumed whatever FreeSkt returns, so h must not be used afterwards. The class
  // test comes before the wrapping, so a refused handle still belongs to the caller.
  return tmsg::FreeSkt(std::unique_ptr<TIPC_HANDLE>(h));
}

int TIPC_GetDefaultPort(HTIPC h, long* port) {
  if (Bad(h)) {
    TSL_PushStatus(3080010, -1, 0, "Null HTIPC!");
    return -1;
  }
  if (h->cls != TIPC_CLASS_SOCKET) {
    TSL_PushStatus(3080020, -1, 0, "Invalid Connection type!");
    return -1;
  }
  if (port == nullptr) return -1;
  long p = 0;
  *port = tmsg::GetDefaultPortSkt(&p) ? p : TIPC_DEFAULT_PORT;
  return 0;
}

int TIPC_Open(HTIPC h) {
  if (Bad(h)) {
    TSL_PushStatus(3015010, -1, 0, "Null HTIPC!");
    return -1;
  }
  if (h->open) {
    TSL_PushStatus(3015020, -1, 0, "HTIPC already open!");
    return -1;
  }
  if (h->cls != TIPC_CLASS_SOCKET) {
    TSL_PushStatus(3015030, -1, 0, "Unknown Connection type!");
    return -1;
  }
  return tmsg::OpenSkt(h);
}

int TIPC_Close(HTIPC h) {
  if (Bad(h)) {
    TSL_PushStatus(3025010, -1, 0, "Bad HTIPC passed!");
    return -1;
  }
  if (h->cls != TIPC_CLASS_SOCKET) {
    TSL_PushStatus(3025020, -1, 0, "Unknown IPC type!");
    return -1;
  }
  return tmsg::CloseSkt(h);
}

namespace {

// Whether a connect may be tried on the handle (else the reason is pushed).
bool Connectable(HTIPC h) {
  if (Bad(h)) {
    TSL_PushStatus(3020010, -1, 0, "Bad HTIPC passed!");
    return false;
  }
  if (!h->open) {
    TSL_PushStatus(3020020, -1, 0, "HTIPC not open!");
    return false;
  }
  if (h->cls != TIPC_CLASS_SOCKET) {
    TSL_PushStatus(3020040, -1, 0, "Unknown IPC type!");
    return false;
  }
  return true;
}

}  // namespace

int TIPC_Connect(HTIPC h, const char* peerConnectString, long timeoutMs) {
  if (!Connectable(h)) return -1;
  const int r = tmsg::ConnectSkt(h, peerConnectString, timeoutMs);
  if (r == 0) (void)TIPC_IsRemote(h);
  return r;
}

int TIPC_ConnectStep(HTIPC h, const char* peerConnectString) {
  if (!Connectable(h)) return -1;
  const int r = tmsg::ConnectStepSkt(h, peerConnectString);
  if (r == 0) (void)TIPC_IsRemote(h);
  return r;
}

// Compares field 4 of the local and peer texts, cut to 30 characters. Equal fields count as local,
// and so do two unset ones, since a missing text is read as empty. Host "0" against peer "alpha"
// gives 0, "alpha" against "beta" gives 1. No name is resolved, so two spellings of one machine
// count as remote.
int TIPC_IsRemote(HTIPC h) {
  if (Bad(h)) {
    TSL_PushStatus(3015010, -1, 0, "Null HTIPC!");
    return -1;
  }
  const std::string a = tmsg::ConnectField(h->host.value_or("").c_str(), 4, 30);
  const std::string b = tmsg::ConnectField(h->peer.value_or("").c_str(), 4, 30);
  if (a == b) return 0;
  if ((!a.empty() && a[0] == '0') || (!b.empty() && b[0] == '0')) return 0;
  return 1;
}

// This value alone decides whether TIPC_Writemsg packs and TIPC_Readmsg unpacks. Nothing in a
// frame is looked at to find out, so both ends have to use the same method before payloads flow.
int TIPC_SetMethod(HTIPC h, long method) {
  if (Bad(h)) {
    TSL_PushStatus(3020010, -1, 0, "Null HTIPC!");
    return -1;
  }
  if (!h->open) {
    TSL_PushStatus(3020020, -1, 0, "HTIPC not open!");
    return -1;
  }
  if (method != 0 && method != 1) {
    TSL_PushStatus(3020030, -1, 0, "Error in encryption method value");
    return -1;
  }
  h->method = static_cast<int32_t>(method);
  return 0;
}

long TIPC_GetMethod(HTIPC h) { return Bad(h) ? -1 : h->method; }

// An address that is not set gives an empty string and 0. A text that does not fit still leaves
// its terminated beginning in buf, but the result is -1: with size 6, "alpha" fits with its NUL,
// while a six-character text is cut to five and fails.
int TIPC_GetAddress(HTIPC h, int selector, char* buf, long size) {
  if (Bad(h)) {
    TSL_PushStatus(3030010, -1, 0, "Null HTIPC!");
    return -1;
  }
  if (selector != TIPC_PEER && selector != TIPC_HOST) {
    TSL_PushStatus(3030020, -1, 0, "TIPC_PEER or TIPC_HOST not passed!");
    return -1;
  }
  if (buf == nullptr || size <= 0) return -1;
  const std::optional<std::string>& text = selector == TIPC_PEER ? h->peer : h->host;
  buf[0] = '\0';
  if (!text) return 0;
  const size_t n = std::min<size_t>(text->size(), static_cast<size_t>(size - 1));
  std::memcpy(buf, text->data(), n);
  buf[n] = '\0';
  if (static_cast<long>(text->size()) >= size) {
    TSL_PushStatus(3030020, -1, 0, "Address Truncated. Size needed = %ld",
                   static_cast<long>(text->size()));
    return -1;
  }
  return 0;
}

int TIPC_SetAddress(HTIPC h, int selector, const char* bytes, long length) {
  if (Bad(h)) {
    TSL_PushStatus(3032010, -1, 0, "Null HTIPC!");
    return -1;
  }
  if (selector != TIPC_PEER && selector != TIPC_HOST) {
    TSL_PushStatus(3032020, -1, 0, "TIPC_PEER or TIPC_HOST not passed!");
    return -1;
  }
  if (length < 0 || (bytes == nullptr && length > 0)) return -1;
  // Bytes after an embedded NUL would never show in the text; keep the text form.
  std::string text(bytes == nullptr ? "" : bytes, strnlen(bytes == nullptr ? "" : bytes, static_cast<size_t>(length)));
  (selector == TIPC_PEER ? h->peer : h->host) = std::move(text);
  return 0;
}

int TIPC_GetHostAddressList(const char* /*connectString*/, unsigned char** list) {
  if (list == nullptr) return -1;
  tmsg::GetLocalAddressesSkt(list);
  return 0;
}

long TIPC_GetClass(HTIPC h) { return Bad(h) ? -1 : h->cls; }

// Turns a server's own address text into the client form by copying fields 1, 2, 4 and 5 and
// putting CLIENT in place of field 3: "SOCKET,X,SERVER,alpha,5000" becomes
// "SOCKET,X,CLIENT,alpha,5000". Unlike in TIPC_GetAddress, a small buffer cuts the text without an
// error.
int TIPC_GetClientConnectString(HTIPC h, char* buf, long size) {
  if (Bad(h)) {
    TSL_PushStatus(3035010, -1, 0, "Bad HTIPC passed!");
    return -1;
  }
  if (h->cls != TIPC_CLASS_SOCKET) {
    TSL_PushStatus(3035020, -1, 0, "Invalid IPCType in HIPC!");
    return -1;
  }
  if (h->role != TIPC_ROLE_SERVER) {
    TSL_PushStatus(3035020, -1, 0, "HIPC passed in is not a SERVER subclass!");
    return -1;
  }
  if (buf == nullptr || size <= 0) return -1;
  buf[0] = '\0';
  if (!h->host || h->host->empty()) return 0;
  const char* t = h->host->c_str();
  std::string out = tmsg::ConnectField(t, 1, 31) + "," + tmsg::ConnectField(t, 2, 31) + ",CLIENT," +
                    tmsg::ConnectField(t, 4, 31) + "," + tmsg::ConnectField(t, 5, 31);
  if (out.size() > 160) out.resize(160);
  const size_t n = std::min<size_t>(out.size(), static_cast<size_t>(size - 1));
  std::memcpy(buf, out.data(), n);
  buf[n] = '\0';
  return 0;
}

long TIPC_Accept(HTIPC h, HTIPC* newHandle, long timeoutMs) {
  if (Bad(h)) {
    TSL_PushStatus(3040010, -1, 0, "Bad HTIPC passed!");
    return -1;
  }
  if (!h->open) {
    TSL_PushStatus(3040020, -1, 0, "HTIPC not open!");
    return -1;
  }
  if (h->cls != TIPC_CLASS_SOCKET) {
    TSL_PushStatus(3040040, -1, 0, "Unknown IPC type!");
    return -1;
  }
  // The new handle stays in a unique_ptr until it is handed out. Once ListenSkt has returned,
  // *newHandle is written in either case, null when nothing was accepted; the early returns above
  // leave it untouched.
  std::unique_ptr<TIPC_HANDLE> accepted;
  const long r = tmsg::ListenSkt(h, newHandle != nullptr ? &accepted : nullptr, timeoutMs);
  if (newHandle != nullptr) *newHandle = accepted ? accepted.release() : nullptr;
  return r;
}

// Callers have three results to tell apart: a record to be freed with TIPC_FreeMsg, null when the
// socket layer returned 0 and there is no message, and the address -1 on failure.
TIPC_MSG* TIPC_Readmsg(HTIPC h, long* rawSize, long timeoutMs) {
  if (rawSize != nullptr) *rawSize = 0;
  if (Bad(h)) {
    TSL_PushStatus(3055010, -1, 0, "Bad HTIPC passed!");
    return BadMsg();
  }
  if (!h->open) {
    TSL_PushStatus(3055020, -1, 0, "HTIPC not open!");
    return BadMsg();
  }
  if (h->subclass != TIPC_SUBCLASS_DGRAM && !h->connected) {
    TSL_PushStatus(3055030, -1, 0, "HTIPC not connected!");
    return BadMsg();
  }
  if (h->cls != TIPC_CLASS_SOCKET) {
    TSL_PushStatus(3055040, -1, 0, "Unknown IPC Type!");
    return BadMsg();
  }
  MallocBytes payload;
  long length = 0;
  const long r = tmsg::Readmsgskt(h, &payload, &length, timeoutMs);
  if (r < 0) return BadMsg();
  if (r == 0) return nullptr;
  // This is the length before unpacking, so with method 1 it can differ from the record's size,
  // and it stays set if unpacking fails.
  if (rawSize != nullptr) *rawSize = length;
  if (h->method == 1) {
    unsigned char* plain = nullptr;
    long plainLen = 0;
    if (TIPC_UnpackPayload(1, payload.get(), length, &plain, &plainLen) != 0) {
      TSL_PushStatus(3055060, -1, 0, "Cannot unpack a frame of %ld bytes from %s; dropped", length,
                     h->peer.value_or(""));
      return BadMsg();
    }
    payload.reset(plain);
    length = plainLen;
  }
  // The record is made while payload still owns the bytes, and release follows when both exist, so
  // a failed allocation here frees the bytes instead of leaking them.
  auto* rec = new (std::nothrow) TIPC_MSG{static_cast<int32_t>(length), payload.get()};
  if (rec == nullptr) {
    TSL_PushStatus(3055050, -1, 0, "Cannot allocate TIPC_MSG Structure!");
    return BadMsg();
  }
  (void)payload.release();
  return rec;
}

long TIPC_Writemsg(HTIPC h, const void* bytes, long length, long timeoutMs) {
  if (Bad(h)) {
    TSL_PushStatus(3060010, -1, 0, "Invalid HTIPC!");
    return -1;
  }
  if (!h->open) {
    TSL_PushStatus(3060020, -1, 0, "HTIPC not open!");
    return -1;
  }
  if (h->subclass != TIPC_SUBCLASS_DGRAM && !h->connected) {
    TSL_PushStatus(3060030, -1, 0, "HTIPC not connected!");
    return -1;
  }
  if (h->cls != TIPC_CLASS_SOCKET) {
    TSL_PushStatus(3060040, -1, 0, "Unknown IPC Type!");
    return -1;
  }
  if (length < 0 || (bytes == nullptr && length > 0)) {
    TSL_PushStatus(3060050, -1, 0, "Invalid message buffer or length %ld!", length);
    return -1;
  }
  const auto* data = static_cast<const unsigned char*>(bytes);
  if (h->method != 1) return tmsg::Writemsgskt(h, data, length, timeoutMs);
  unsigned char* block = nullptr;
  long blockLen = 0;
  if (TIPC_PackPayload(1, data, length, &block, &blockLen) != 0) {
    TSL_PushStatus(3060060, -1, 0, "Cannot pack a payload of %ld bytes!", length);
    return -1;
  }
  MallocBytes owned(block);
  const long r = tmsg::Writemsgskt(h, block, blockLen, timeoutMs);
  // Reports the caller's own length instead of the packed one: 1000 bytes packed to 300 and sent
  // give 1000. Zero and negative results pass through unchanged.
  return r > 0 ? length : r;
}

// The record comes from new and its data from the malloc family, hence the two ways of releasing
// them. A bad pointer is ignored, so the result of a failed read may be passed in.
int TIPC_FreeMsg(TIPC_MSG* msg) {
  if (TIPC_IsBadPointer(msg)) return 0;
  std::free(msg->data);
  delete msg;
  return 0;
}

unsigned char* TIPC_GetMsgData(TIPC_MSG* msg) {
  if (TIPC_IsBadPointer(msg) || TIPC_IsBadPointer(msg->data)) {
    TSL_PushStatus(3070010, 0, 0, "Bad IPC Msg pointer!");
    return nullptr;
  }
  return msg->data;
}

long TIPC_GetMsgSize(TIPC_MSG* msg) {
  if (TIPC_IsBadPointer(msg) || TIPC_IsBadPointer(msg->data)) {
    TSL_PushStatus(3075010, 0, 0, "Bad IPC Msg pointer!");
    return 0;
  }
  return msg->size;
}

int TIPC_GetRecordMode(HTIPC h) {
  // The socket-call recorder is not wired in: no handle is ever marked recorded.
  if (Bad(h) || !h->recorded) return 0;
  return 0;
}

int TIPC_GetDescriptor(HTIPC h) {
  if (Bad(h) || !h->open) return -1;
  return h->fd;
}

int TIPC_HasBufferedInput(HTIPC h) {
  if (Bad(h) || !h->open) return 0;
  return h->rcvEnd > h->rcvOff ? 1 : 0;
}

int TIPC_WaitReadable(HTIPC h, long timeoutMs) {
  if (Bad(h) || !h->open || h->fd < 0) return -1;
  // A read that found nothing leaves at most part of a frame's prefix buffered, or none of a
  // begun frame's bytes: more than that is work for the next read without the socket.
  const long avail = h->rcvEnd - h->rcvOff;
  // Inside a frame one buffered byte is already progress, but between frames a whole prefix is
  // needed. Going on to poll with such bytes on hand could sleep although there is work to do.
  if (h->inFrame ? avail > 0 : avail >= TIPC_FRAME_PREFIX) return 1;
  pollfd p{h->fd, POLLIN, 0};
  const int t = timeoutMs < 0 ? -1 : static_cast<int>(std::min<long>(timeoutMs, INT32_MAX));
  const int r = poll(&p, 1, t);
  // An interrupted wait counts as readable, so the caller tries a read and comes back, instead of
  // the wait starting over with its full time.
  if (r < 0) return errno == EINTR ? 1 : -1;
  if (r == 0) return 0;
  // Hang-up and error events give 1 as well, which leaves the next read to find them; a descriptor
  // that is not open gives -1.
  return (p.revents & POLLNVAL) != 0 ? -1 : 1;
}

int TIPC_SetFrameLimit(HTIPC h, long bytes) {
  if (Bad(h) || bytes < 0) return -1;
  h->frameLimit = bytes;
  return 0;
}

long TIPC_GetBufferedBytes(HTIPC h) {
  if (Bad(h) || !h->open) return 0;
  // Counts the allocated size of the reassembly buffer, not its filled part, plus the received
  // bytes not yet consumed: capacity 4096 with rcvOff 100 and rcvEnd 300 gives 4296.
  return static_cast<long>(h->curCapacity) + (h->rcvEnd > h->rcvOff ? h->rcvEnd - h->rcvOff : 0);
}
