// The socket layer: non-blocking TCP and UDP sockets with poll time-outs.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "ipc_internal.h"
#include "tsl/bytes.h"
#include "tsl/status.h"

namespace tmsg {
namespace {

// Moves frames over TCP or UDP sockets held in a TIPC_HANDLE; a frame is an eight-byte prefix
// (magic number, then payload length, both big-endian) followed by the payload. A handle normally
// passes through AllocSkt, OpenSkt and ConnectSkt, or ListenSkt for a listener, then Writemsgskt
// and Readmsgskt, and ends in CloseSkt or FreeSkt. Readmsgskt keeps a half-received stream frame
// in the handle, so a call that times out is resumed by the next one. Flags kept in the handle
// (rxDrained, txFull, waitsInCall) carry over from one send or receive to the next and decide
// whether it waits first. Errors are pushed as status entries along the call chain, with a
// negative result.
constexpr int kSocketBuffer = 262144;
constexpr int kDefaultBuffer = 65536;
// Frames up to this payload size are copied behind their prefix and sent as one piece.
constexpr long kJoinedFrameMax = 2048;
// 65507 is the largest payload a UDP datagram can carry over IPv4, so the frame prefix has to come
// out of it.
constexpr long kMaxDatagramPayload = 65507 - TIPC_FRAME_PREFIX;

std::string ErrText(int err) { return std::strerror(err); }

std::string Word(long code, int (*toName)(long, char*, long)) {
  char buf[16];
  return toName(code, buf, sizeof buf) == 0 ? std::string(buf) : std::string();
}

// Builds the comma-separated form that ConnectField takes apart by number: subclass is field 2,
// role 3, IP address 4 and port 5. A text stored in h->host or h->peer can therefore be parsed
// again later, as ListenSkt does when it hands h->host to AllocSkt.
std::string AddressText(const TIPC_HANDLE* h, long role, const sockaddr_in& a) {
  char ip[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
  return Word(TIPC_CLASS_SOCKET, TIPC_ClassToName) + "," +
         Word(h->subclass, TIPC_SubClassToName) + "," + Word(role, TIPC_RoleToName) + "," + ip +
         "," + std::to_string(ntohs(a.sin_port));
}

bool IsDotted(const std::string& host, in_addr* out) {
  return inet_pton(AF_INET, host.c_str(), out) == 1;
}

// Takes the first address found. The AF_INET hint is what makes the cast to sockaddr_in valid. The
// lookup may block for as long as the resolver takes; no caller's time-out covers it.
bool ResolveName(const std::string& host, in_addr* out) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* res = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || res == nullptr) return false;
  *out = reinterpret_cast<const sockaddr_in*>(res->ai_addr)->sin_addr;
  freeaddrinfo(res);
  return true;
}

// Port field: 0 when missing; false for text that is not a port number.
bool ParsePort(const std::string& text, uint16_t* port) {
  if (text.empty()) {
    *port = 0;
    return true;
  }
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The check on *end refuses trailing text, so "80x" fails, while strtol itself skips leading
  // blanks, so " 80" passes. The range check comes before the narrowing cast, which would
  // otherwise turn 65536 into 0.
  if (errno != 0 || *end != '\0' || v < 0 || v > 65535) return false;
  *port = static_cast<uint16_t>(v);
  return true;
}

// A negative time-out waits without limit and 0 only looks. Large values are clamped, since a
// wrapped int could turn negative and wait forever. poll reports errors and hang-ups even when not
// asked for, so a positive result means "try the call now", not that it will succeed. Callers read
// errno straight after a negative result.
int PollFor(int fd, short events, long timeoutMs) {
  pollfd p{fd, events, 0};
  const int t = timeoutMs < 0 ? -1 : static_cast<int>(std::min<long>(timeoutMs, INT32_MAX));
  return poll(&p, 1, t);
}

// A stream socket's receive with a time-out waits in the receive itself, as a plain
// blocking socket's does, instead of in a poll before it: one system call per receive. The
// descriptor is put in blocking mode once, the time-out given as SO_RCVTIMEO (set again
// only when it changes), and every other call says MSG_DONTWAIT (sends keep polling, so
// that a stalled peer is told by the same waits as before). False when the socket cannot
// be set so; the caller then polls.
bool WaitInCall(TIPC_HANDLE* h, long timeoutMs) {
  if (!h->waitsInCall) {
    const int fl = fcntl(h->fd, F_GETFL);
    if (fl < 0 || fcntl(h->fd, F_SETFL, fl & ~O_NONBLOCK) != 0) return false;
    h->waitsInCall = true;
  }
  // The last time-out is remembered so that a run of receives with the same one costs no extra
  // system call. CloseSkt sets the field to kWaitUnknown, because a new descriptor starts without
  // the option.
  if (h->rcvWaitMs != timeoutMs) {
    timeval tv{};  // zero: no time limit
    // A negative time-out leaves the timeval at zero, which the kernel takes as no limit. A
    // time-out of 0 would mean the same here, so RecvOnce comes here only when it is not 0.
    // Example: 2500 ms becomes 2 s and 500000 us.
    if (timeoutMs > 0) {
      tv.tv_sec = timeoutMs / 1000;
      tv.tv_usec = (timeoutMs % 1000) * 1000;
    }
    if (setsockopt(h->fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return false;
    h->rcvWaitMs = timeoutMs;
  }
  return true;
}

// The same for sends that wait in the call: blocking mode and SO_SNDTIMEO.
bool WaitInSend(TIPC_HANDLE* h, long timeoutMs) {
  // Blocking mode belongs to the descriptor, not to one direction, so this flag is shared with
  // WaitInCall: whichever runs first switches the mode and the other skips it. From then on a call
  // that must not block has to pass MSG_DONTWAIT.
  if (!h->waitsInCall) {
    const int fl = fcntl(h->fd, F_GETFL);
    if (fl < 0 || fcntl(h->fd, F_SETFL, fl & ~O_NONBLOCK) != 0) return false;
    h->waitsInCall = true;
  }
  if (h->sndWaitMs != timeoutMs) {
    timeval tv{};  // zero: no time limit
    if (timeoutMs > 0) {
      tv.tv_sec = timeoutMs / 1000;
      tv.tv_usec = (timeoutMs % 1000) * 1000;
    }
    if (setsockopt(h->fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0) return false;
    h->sndWaitMs = timeoutMs;
  }
  return true;
}

// Back to a descriptor that never blocks (before a connect that polls for its end).
void NeverWait(TIPC_HANDLE* h) {
  // On a blocking descriptor connect would hold the caller until the handshake ended, whatever
  // time-out was asked for. The flag is cleared only when the mode really changed; the SO_RCVTIMEO
  // and SO_SNDTIMEO values stay on the socket, and so do their remembered copies.
  if (!h->waitsInCall || h->fd < 0) return;
  const int fl = fcntl(h->fd, F_GETFL);
  if (fl >= 0 && fcntl(h->fd, F_SETFL, fl | O_NONBLOCK) == 0) h->waitsInCall = false;
}

// Linux reports twice the size it was asked for (it counts its own bookkeeping).
int32_t LayerBufferSize(int fd, int opt, long location, const char* text) {
  int v = 0;
  socklen_t len = sizeof v;
  if (getsockopt(fd, SOL_SOCKET, opt, &v, &len) != 0) {
    TSL_PushStatus(location, 0, 0, text, static_cast<long>(WsaCode(errno)));
    return kDefaultBuffer;
  }
  // Example: 262144 asked for is reported as 524288 and halved back to 262144. A half of 300000 is
  // above kSocketBuffer, so 65536 is used instead.
  v /= 2;
  if (v <= 0 || v > kSocketBuffer) v = kDefaultBuffer;
  return v;
}

// Drops the partial frame and every buffered byte not yet read. On a stream, the next byte
// received is then taken as the start of a prefix.
void ResetFrameState(TIPC_HANDLE* h) {
  h->inFrame = false;
  h->curSize = h->curFilled = h->curCapacity = 0;
  h->cur.reset();
  h->rcvEnd = h->rcvOff = 0;
}

long OppositeRole(long role) {
  if (role == TIPC_ROLE_SERVER) return TIPC_ROLE_CLIENT;
  if (role == TIPC_ROLE_CLIENT) return TIPC_ROLE_SERVER;
  if (role == TIPC_ROLE_PEER) return TIPC_ROLE_PEER;
  return -1;
}

// Turns a listening handle into the one connection it accepts, so one handle serves as listener
// first and connection afterwards. Gives 0 when connected, -2 when no connection came and -1 on
// error.
int ConnectServerSkt(TIPC_HANDLE* h, long timeoutMs) {
  std::unique_ptr<TIPC_HANDLE> accepted;
  const long r = ListenSkt(h, &accepted, timeoutMs);
  if (r < 0) {
    TSL_PushStatus(3120010, -1, 0, "ListenSkt Failed!");
    return -1;
  }
  // ListenSkt also gives 0 when its wait was interrupted or the connection was gone before it
  // could be accepted, so -2 can come back before the full time has passed.
  if (r == 0 || !accepted) return -2;
  // CloseSkt works on h->fd, so the listening descriptor has to be closed before the move below
  // replaces it.
  if (CloseSkt(h) != 0) {
    TSL_PushStatus(3120020, -1, 0, "CloseSkt Failed!");
    return -1;
  }
  *h = std::move(*accepted);
  h->connected = true;
  if (SetAddrInfoSkt(h, 1) != 0) {
    TSL_PushStatus(3120050, -1, 0, "Error setting Host addr info!");
    return -1;
  }
  if (SetAddrInfoSkt(h, 0) != 0) {
    TSL_PushStatus(3120060, -1, 0, "Error setting Peer addr info!");
    return -1;
  }
  return 0;
}

// The address of the handle's peer text; false (status pushed) when it names none.
bool PeerAddress(TIPC_HANDLE* h, sockaddr_in* a) {
  const std::string peer = h->peer.value_or("");
  const std::string host = ConnectField(peer.c_str(), 4, 127);
  *a = sockaddr_in{};
  a->sin_family = AF_INET;
  // On Linux, connecting to the any-address reaches the local host, so an address text without a
  // host field means this machine.
  if (host.empty()) {
    a->sin_addr.s_addr = htonl(INADDR_ANY);
  } else if (!IsDotted(host, &a->sin_addr)) {
    const std::string local = LocalAddressText();
    if (!local.empty()) {
      inet_pton(AF_INET, local.c_str(), &a->sin_addr);
    } else if (!ResolveName(host, &a->sin_addr)) {
      TSL_PushStatus(3125010, -1, 0, "Address %s returns INADDR_NONE!", host);
      return false;
    }
  }
  uint16_t port = 0;
  const std::string portText = ConnectField(peer.c_str(), 5, 31);
  if (!ParsePort(portText, &port)) {
    TSL_PushStatus(3125015, -1, 0, "Invalid port %s in address!", portText);
    return false;
  }
  a->sin_port = htons(port);
  return true;
}

// A connect that ended well: the handle is connected and knows its own address.
int Connected(TIPC_HANDLE* h) {
  h->connecting = false;
  h->connected = true;
  // The local address is read after the connect because a socket bound to the any-address gets its
  // real source address only then. On failure the handle stays marked connected, so CloseSkt still
  // shuts the connection down.
  if (SetAddrInfoSkt(h, 1) != 0) {
    TSL_PushStatus(3120080, -1, 0, "Error setting Host addr info!");
    return -1;
  }
  return 0;
}

// Starts a non-blocking connect and polls for its end. Gives 0 when connected, -2 on time-out, -5
// when the connection was refused or failed during the wait, and -1 for other errors. No status is
// pushed here for -5; ConnectSkt pushes one.
int ConnectClientOrPeerSkt(TIPC_HANDLE* h, long timeoutMs) {
  sockaddr_in a{};
  if (!PeerAddress(h, &a)) return -1;
  NeverWait(h);
  if (connect(h->fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    const int e = errno;
    if (e == ECONNREFUSED) return -5;
    if (e != EINPROGRESS && e != EAGAIN && e != EALREADY && e != ETIMEDOUT) {
      TSL_PushStatus(3125030, -1, 0, "Socket error(%d) Couldn't connect socket!", WsaCode(e));
      TSL_PushStatus(3125030, -1, 0, "Error: %s", ErrText(e));
      return -1;
    }
    // The socket turns writable when the connect ends, whether well or badly, so a positive result
    // settles nothing until SO_ERROR has been read below.
    const int pr = PollFor(h->fd, POLLOUT, timeoutMs);
    if (pr < 0) {
      const int pe = errno;
      TSL_PushStatus(3125040, -1, 0, "Select error (%d): Connect Socket failed!", WsaCode(pe));
      TSL_PushStatus(3125045, -1, 0, "Error: %s", ErrText(pe));
      return -1;
    }
    if (pr == 0) {
      TSL_PushStatus(3125050, -2, 0, "Select error (%d): Connect Socket timed out!",
                     WsaCode(ETIMEDOUT));
      TSL_PushStatus(3125055, -2, 0, "Error: %s", ErrText(ETIMEDOUT));
      return -2;
    }
    int soErr = 0;
    socklen_t len = sizeof soErr;
    if (getsockopt(h->fd, SOL_SOCKET, SO_ERROR, &soErr, &len) != 0 || soErr != 0) return -5;
  }
  return Connected(h);
}

// One receive into buf and, for a stream, on into more (the bytes behind the ones wanted
// now, taken in the same call): bytes, 0 for nothing within the time-out, -1 (status
// pushed). *truncated is set when a datagram did not fit.
long RecvOnce(TIPC_HANDLE* h, unsigned char* buf, long size, long timeoutMs, bool* truncated,
              unsigned char* more = nullptr, long moreSize = 0) {
  const bool dgram = h->subclass == TIPC_SUBCLASS_DGRAM;
  // The number of bytes asked for in all. A receive that gives fewer has most likely emptied the
  // kernel's queue; rxDrained records that.
  const long total = size + (more != nullptr ? moreSize : 0);
  // Streams with a non-zero time-out wait inside the receive itself. Datagrams, calls that must
  // not wait and sockets that could not be set go on to the polling loop below.
  if (!dgram && timeoutMs != 0 && WaitInCall(h, timeoutMs)) {
    for (;;) {
      ssize_t n;
      if (more != nullptr && moreSize > 0) {
        // The kernel fills the entries in order, so more receives bytes only once buf is full. The
        // caller splits the result by size: with size 100 and a result of 130, buf holds 100 bytes
        // and more holds 30.
        iovec iov[2] = {{buf, static_cast<size_t>(size)}, {more, static_cast<size_t>(moreSize)}};
        msghdr mh{};
        mh.msg_iov = iov;
        mh.msg_iovlen = 2;
        n = recvmsg(h->fd, &mh, 0);
      } else {
        n = recv(h->fd, buf, static_cast<size_t>(size), 0);
      }
      if (n > 0) {
        h->rxDrained = n < total;
        return static_cast<long>(n);
      }
      // On a stream, zero bytes mean that the peer has closed its side. It is given as -1 because
      // 0 already stands for "nothing within the time-out".
      if (n == 0) {
        TSL_PushStatus(3140060, -1, 0, "Read error (%d): Lost Connection to peer!", WsaCode(ECONNRESET));
        TSL_PushStatus(3140060, -1, 0, "Error: %s", ErrText(ECONNRESET));
        return -1;
      }
      const int e = errno;
      if (e == EAGAIN || e == EWOULDBLOCK) return 0;  // the time-out passed
      // An interrupted wait ends as if nothing had come. Going round again would start the full
      // time-out afresh.
      if (e == EINTR) {
        TSL_PushStatus(3140025, 0, 0, "Select 2 Received EINTR");
        return 0;
      }
      TSL_PushStatus(3140050, -1, 0, "Recv error (%d): Couldn't recvfrom socket!", WsaCode(e));
      TSL_PushStatus(3140050, -1, 0, "Error: %s on socket %ld", ErrText(e), static_cast<long>(h->fd));
      return -1;
    }
  }
  bool polled = false;
  // After a receive that came up short another one would probably find nothing, so the poll comes
  // first and saves a failing system call.
  bool waitFirst = h->rxDrained && timeoutMs != 0;
  for (;;) {
    if (waitFirst) {
      waitFirst = false;
      const int pr = PollFor(h->fd, POLLIN, timeoutMs);
      if (pr == 0) return 0;
      // A failed poll is not reported here. The receive is tried regardless, and if it finds
      // nothing the poll further down runs again and reports the error.
      if (pr > 0) polled = true;
    }
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    ssize_t n;
    if (dgram) {
      // MSG_TRUNC makes recvfrom give the datagram's real length even when it is larger than the
      // buffer, which is how n > size reveals one that was cut. MSG_DONTWAIT keeps the waiting in
      // PollFor.
      n = recvfrom(h->fd, buf, static_cast<size_t>(size), MSG_TRUNC | MSG_DONTWAIT,
                   reinterpret_cast<sockaddr*>(&from), &fromLen);
    } else if (more != nullptr && moreSize > 0) {
      iovec iov[2] = {{buf, static_cast<size_t>(size)}, {more, static_cast<size_t>(moreSize)}};
      msghdr mh{};
      mh.msg_iov = iov;
      mh.msg_iovlen = 2;
      n = recvmsg(h->fd, &mh, MSG_DONTWAIT);
    } else {
      n = recv(h->fd, buf, static_cast<size_t>(size), MSG_DONTWAIT);
    }
    if (n >= 0) {
      h->rxDrained = n < total;
      if (dgram) {
        if (truncated != nullptr) *truncated = n > size;
        // The sender becomes the handle's peer. SendSkt2 takes its destination from h->peer, so
        // the next datagram sent on this handle answers the last one received.
        h->peer = AddressText(h, TIPC_ROLE_PEER, from);
        return n > size ? size : static_cast<long>(n);
      }
      if (n == 0) {
        TSL_PushStatus(3140060, -1, 0, "Read error (%d): Lost Connection to peer!",
                       WsaCode(ECONNRESET));
        TSL_PushStatus(3140060, -1, 0, "Error: %s", ErrText(ECONNRESET));
        return -1;
      }
      return static_cast<long>(n);
    }
    const int e = errno;
    if (e == EINTR) continue;
    // On a datagram socket these errors tell of an earlier send that reached no listener. The
    // socket can still receive from others, so they count as nothing received.
    if (dgram && (e == ECONNRESET || e == ECONNREFUSED)) return 0;
    if (e == EAGAIN || e == EWOULDBLOCK) {
      // At most one successful poll per call: if the socket looked ready but had nothing to give,
      // waiting again would stretch the caller's time-out.
      if (polled) return 0;
      const int pr = PollFor(h->fd, POLLIN, timeoutMs);
      if (pr < 0) {
        const int pe = errno;
        if (pe == EINTR) {
          TSL_PushStatus(3140025, 0, 0, "Select 2 Received EINTR");
          return 0;
        }
        TSL_PushStatus(3140030, -1, 0, "Select error (%d): Couldn't select on read socket!",
                       WsaCode(pe));
        TSL_PushStatus(3140030, -1, 0, "Error: %s", ErrText(pe));
        return -1;
      }
      if (pr == 0) return 0;
      polled = true;
      continue;
    }
    TSL_PushStatus(3140050, -1, 0, "Recv error (%d): Couldn't recvfrom socket!", WsaCode(e));
    TSL_PushStatus(3140050, -1, 0, "Error: %s on socket %ld", ErrText(e), static_cast<long>(h->fd));
    return -1;
  }
}

// Reports rcvEnd and rcvOff as they stand, so it must be called before ResetFrameState clears
// them.
void PushBadMagic(const TIPC_HANDLE* h) {
  TSL_PushStatus(3150020, 0, 0, "Msg contained extra data with an invalid TIPC Message ID!");
  TSL_PushStatus(3150020, 0, 0, "Peer Address: %s", h->peer.value_or(""));
  TSL_PushStatus(3150020, 0, 0, "Local Address: %s", h->host.value_or(""));
  TSL_PushStatus(3150020, 0, 0, "RcvdLen:%ld, RcvdOff:%ld, RcvBuf:%ld!", static_cast<long>(h->rcvEnd),
                 static_cast<long>(h->rcvOff), static_cast<long>(h->rcvSize));
}

// One datagram is one frame: prefix and payload must fill it exactly.
long ReadDatagramFrame(TIPC_HANDLE* h, MallocBytes* payload, long* length, long timeoutMs) {
  bool truncated = false;
  const long n = RecvOnce(h, h->rcvBuf.data(), static_cast<long>(h->rcvBuf.size()), timeoutMs,
                          &truncated);
  if (n < 0) {
    TSL_PushStatus(3150040, -1, 0, "Error on read!");
    return -1;
  }
  // An empty datagram gives 0 just as a time-out does. Malformed ones below give 0 as well, so one
  // bad sender does not make the socket look failed to its caller.
  if (n == 0 && !truncated) return 0;
  const unsigned char* p = h->rcvBuf.data();
  if (n >= 4 && static_cast<uint32_t>(tsl::LoadBE32(p)) != TIPC_FRAME_MAGIC) {
    // Datagrams don't otherwise use these offsets; they are set only so that PushBadMagic can
    // report the length received, and rcvEnd is cleared again afterwards.
    h->rcvEnd = static_cast<int32_t>(n);
    h->rcvOff = 0;
    PushBadMagic(h);
    h->rcvEnd = 0;
    return 0;
  }
  // The length claimed must match exactly: a datagram of 108 bytes has to claim 100. The separate
  // test for n < 8 is needed, since 7 bytes give claimed = -1 and n - 8 = -1, which would
  // otherwise agree.
  const long claimed = n >= 8 ? static_cast<long>(static_cast<uint32_t>(tsl::LoadBE32(p, 4))) : -1;
  if (truncated || n < 8 || claimed != n - 8 || claimed > MaxFrameLength()) {
    TSL_PushStatus(3150025, 0, 0,
                   "Datagram of %ld bytes from %s is not one whole frame (length %ld); dropped",
                   n, h->peer.value_or(""), claimed);
    return 0;
  }
  if (claimed == 0) return 0;
  MallocBytes buf(static_cast<unsigned char*>(std::malloc(static_cast<size_t>(claimed))));
  if (!buf) {
    TSL_PushStatus(3150030, -1, 0, "Unable to allocate current message buffer!");
    return -1;
  }
  std::memcpy(buf.get(), p + 8, static_cast<size_t>(claimed));
  *payload = std::move(buf);
  *length = claimed;
  return claimed;
}

// Sends all of a then b, counting zero results against the retry rule. Gives 1 when all
// was sent, 0 when the retries ran out, -1 on error; *sent counts the bytes that went out.
int SendAll(TIPC_HANDLE* h, const unsigned char* a, long alen, const unsigned char* b, long blen,
            long timeoutMs, int flags, int* zeros, long* sent, long failSite, long errSite) {
  // Counts through a and b as if they were one run of bytes. With alen 8, blen 100 and done 50,
  // the next send starts at b + 42 and has 58 bytes left.
  long done = 0;
  const long total = alen + blen;
  while (done < total) {
    long r;
    if (done < alen) {
      r = SendSkt2(h, a + done, alen - done, b, blen, timeoutMs, flags);
    } else {
      r = SendSkt2(h, b + (done - alen), total - done, nullptr, 0, timeoutMs, flags);
    }
    if (r < 0) {
      TSL_PushStatus(errSite, -1, 0, "Error on writemsgskt!");
      return -1;
    }
    if (r == 0) {
      // The counter belongs to the caller and is not reset by progress, so all pieces of a frame
      // share one allowance. With RetryCount() at 3, four zero results are tolerated and the fifth
      // gives up.
      if (++*zeros > RetryCount() + 1) {
        TSL_PushStatus(failSite, -1, 0, "Writemsgskt failed after retrying");
        return 0;
      }
      continue;
    }
    done += r;
    *sent += r;
  }
  return 1;
}

// Sends a frame larger than the send buffer, prefix and payload, in one call that waits
// in the system for room as the peer reads, at most timeoutMs without progress (the socket's
// SO_SNDTIMEO): a slow peer holds the caller no longer than a poll for room would. Gives
// what SendAll gives.
int SendWaiting(TIPC_HANDLE* h, const unsigned char* prefix, const unsigned char* payload, long length,
                long timeoutMs, int* zeros, long* sent) {
  const long total = length + TIPC_FRAME_PREFIX;
  long done = 0;
  while (done < total) {
    // The vector is built anew on each turn because sendmsg may take only part of it, perhaps
    // ending inside the prefix. The casts only satisfy iovec, which has no const form; sendmsg
    // does not write to the data.
    iovec iov[2];
    msghdr mh{};
    mh.msg_iov = iov;
    if (done < TIPC_FRAME_PREFIX) {
      iov[0] = {const_cast<unsigned char*>(prefix + done), static_cast<size_t>(TIPC_FRAME_PREFIX - done)};
      iov[1] = {const_cast<unsigned char*>(payload), static_cast<size_t>(length)};
      mh.msg_iovlen = 2;
    } else {
      iov[0] = {const_cast<unsigned char*>(payload + (done - TIPC_FRAME_PREFIX)), static_cast<size_t>(total - done)};
      mh.msg_iovlen = 1;
    }
    const ssize_t n = sendmsg(h->fd, &mh, MSG_NOSIGNAL);
    const int e = errno;
    if (n > 0) {
      done += n;
      *sent += n;
      continue;
    }
    if (n < 0 && e == EINTR) continue;
    // SO_SNDTIMEO ends a wait with EAGAIN only if no byte was taken; otherwise sendmsg gives the
    // partial count. Each empty round may last the whole time-out: with RetryCount() at 3 and 1000
    // ms, a peer that reads nothing holds the caller for about five seconds.
    if (n == 0 || e == EAGAIN || e == EWOULDBLOCK) {
      TSL_PushStatus(3145060, 0, 0, "Select error: Operation would block after %ld MSecs!", timeoutMs);
      if (++*zeros > RetryCount() + 1) {
        TSL_PushStatus(done < TIPC_FRAME_PREFIX ? 3155030 : 3155060, -1, 0, "Writemsgskt failed after retrying");
        return 0;
      }
      continue;
    }
    TSL_PushStatus(3145090, -1, 0, "Send error (%d): Couldn't sendto on socket! Data size = %ld", WsaCode(e),
                   total - done);
    TSL_PushStatus(3145100, -1, 0, "Error: %s", ErrText(e));
    TSL_PushStatus(done < TIPC_FRAME_PREFIX ? 3155040 : 3155050, -1, 0, "Error on writemsgskt!");
    return -1;
  }
  // The kernel took the whole frame, so the next SendSkt2 may try its send before polling.
  h->txFull = false;
  return 1;
}

}  // namespace

// Checks the connect string and builds a handle without a descriptor; OpenSkt creates the socket.
// Gives null, with a status pushed, when the subclass or role is not a known one.
std::unique_ptr<TIPC_HANDLE> AllocSkt(const char* connectString) {
  const std::string sub = ConnectField(connectString, 2, 15);
  const long subclass = TIPC_SubClassFromName(sub.c_str());
  if (subclass != TIPC_SUBCLASS_STREAM && subclass != TIPC_SUBCLASS_DGRAM) {
    TSL_PushStatus(3105010, -1, 0, "Invalid Class %s in address!", sub);
    return nullptr;
  }
  const std::string roleText = ConnectField(connectString, 3, 15);
  const long role = TIPC_RoleFromName(roleText.c_str());
  if (role < 1 || role > 3) {
    TSL_PushStatus(3105020, -1, 0, "Invalid SubClass %s in address!", roleText);
    return nullptr;
  }
  LoadSocketSettings();
  auto h = std::make_unique<TIPC_HANDLE>();
  h->cls = static_cast<int32_t>(TIPC_CLASS_SOCKET);
  h->subclass = static_cast<int32_t>(subclass);
  h->role = static_cast<int32_t>(role);
  h->backlog = 5;
  // A client's connect string names the other side, so it goes to peer, and host is set but empty,
  // which OpenSkt binds as any address and any port. For the other roles the string names the
  // handle's own address. OpenSkt refuses a handle whose host was never set.
  if (role == TIPC_ROLE_CLIENT) {
    h->host = std::string();
    h->peer = std::string(connectString);
  } else {
    h->host = std::string(connectString);
  }
  return h;
}

// Takes ownership: the handle is destroyed on return, and the result of CloseSkt is not passed on.
int FreeSkt(std::unique_ptr<TIPC_HANDLE> h) {
  if (!h) {
    TSL_PushStatus(3165010, -1, 0, "Null pointer passed!");
    return -1;
  }
  if (h->open || h->connected) CloseSkt(h.get());
  return 0;
}

// Creates the socket, sets its options, binds it and sizes its buffers. h->open is set last, once
// every step has passed.
int OpenSkt(TIPC_HANDLE* h) {
  if (h->open) {
    TSL_PushStatus(3110005, -1, 0, "Socket already opened.");
    return -1;
  }
  const bool dgram = h->subclass == TIPC_SUBCLASS_DGRAM;
  if (h->subclass != TIPC_SUBCLASS_STREAM && !dgram) {
    TSL_PushStatus(3110010, -1, 0, "Unknown Class!");
    return -1;
  }
  // Non-blocking from the start, which agrees with waitsInCall being false on a handle without a
  // descriptor. SOCK_CLOEXEC keeps the descriptor out of programs started by exec.
  const int fd = socket(AF_INET, (dgram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    TSL_PushStatus(3110020, -1, 0, "Socket error (%d): Couldn't create socket!", WsaCode(errno));
    return -1;
  }
  auto fail = [&]() {
    close(fd);
    h->fd = -1;
    return -1;
  };
  int on = 1;
  // A listener may take its port again while old connections linger; a datagram port is
  // never shared, since on a datagram socket the option lets a second process bind it.
  if (!dgram) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (dgram) {
    // The kernel refuses to send to a broadcast address without this option, and
    // DatagramDestination picks that address when the peer text has no host.
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  } else {
    // With lingering off, close returns at once and the kernel delivers unsent data in the
    // background.
    linger lg{0, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    // Every frame goes out in one call, so nothing is gained by holding a small one back
    // for the peer's delayed acknowledgement; a forwarded request would wait 40 ms for it.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    int size = kSocketBuffer;
    // The sizes are set before connect or listen because TCP settles its window scale during the
    // handshake, and accepted sockets take their sizes from the listener.
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  if (!h->host) {
    TSL_PushStatus(3110040, -1, 0, "NULL Host Address pointer!");
    return fail();
  }
  const std::string host = ConnectField(h->host->c_str(), 4, 127);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  if (host.empty() || host == "0") {
    a.sin_addr.s_addr = htonl(INADDR_ANY);
  } else if (!IsDotted(host, &a.sin_addr) && !ResolveName(host, &a.sin_addr)) {
    TSL_PushStatus(3110045, -1, 0, "Address %s returns INADDR_NONE!", host);
    return fail();
  }
  uint16_t port = 0;
  const std::string portText = ConnectField(h->host->c_str(), 5, 31);
  if (!ParsePort(portText, &port)) {
    TSL_PushStatus(3110046, -1, 0, "Invalid port %s in address!", portText);
    return fail();
  }
  a.sin_port = htons(port);
  // Port 0 leaves the choice of port to the kernel; SetAddrInfoSkt then reads back the port
  // actually given and stores it in h->host.
  if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    TSL_PushStatus(3110050, -1, 0, "Socket error (%d) binding to %s:%d; msg=%s", WsaCode(errno),
                   host, static_cast<int>(port), "none");
    return fail();
  }
  h->fd = fd;
  if (SetAddrInfoSkt(h, 1) != 0) {
    TSL_PushStatus(3110060, -1, 0, "Error setting host socket addr!");
    return fail();
  }
  h->rcvSize = LayerBufferSize(fd, SO_RCVBUF, 3110070,
                               "Error (%ld) getting socket recvbuff size! Using default (64k)");
  h->sndSize = LayerBufferSize(fd, SO_SNDBUF, 3110090,
                               "Error(%ld) getting socket sendbuff size! Using default (64k)");
  // A datagram buffer holds the largest datagram, so that none is cut short.
  if (dgram) h->rcvSize = h->sndSize = kDefaultBuffer;
  h->rcvBuf.assign(static_cast<size_t>(h->rcvSize), 0);
  ResetFrameState(h);
  h->open = true;
  return 0;
}

// Works on a handle that is open or still holds a descriptor; a second call only pushes a status
// and gives -1. The host and peer texts are kept.
int CloseSkt(TIPC_HANDLE* h) {
  if (!h->open && h->fd < 0) {
    TSL_PushStatus(3130005, 0, 0, "Closing socket which is already closed.");
    return -1;
  }
  if (h->connected) {
    // ENOTCONN and ECONNRESET are expected: the peer may be gone already, and ConnectSkt marks
    // datagram handles connected without connecting the socket itself.
    if (shutdown(h->fd, SHUT_RDWR) != 0 && errno != ENOTCONN && errno != ECONNRESET) {
      TSL_PushStatus(3130010, 0, 0, "Warning: Socket error (%d) Couldn't shutdown socket!",
                     WsaCode(errno));
    }
    h->connected = false;
  }
  h->connecting = false;
  // The handle is put into its closed state before close is called, so a close that fails cannot
  // lead to a second one on a descriptor number that may already be in use elsewhere.
  const int fd = h->fd;
  h->fd = -1;
  h->open = false;
  h->listening = false;
  h->rxDrained = h->txFull = false;
  h->waitsInCall = false;
  h->rcvWaitMs = h->sndWaitMs = kWaitUnknown;
  h->rcvBuf.clear();
  h->rcvBuf.shrink_to_fit();
  h->sndBuf.clear();
  h->sndBuf.shrink_to_fit();
  ResetFrameState(h);
  if (close(fd) != 0) {
    TSL_PushStatus(3130020, -1, 0, "Socket error (%d): Couldn't close socket!", WsaCode(errno));
    return -1;
  }
  return 0;
}

// Gives 0 when connected, -2 on time-out, -5 when a connection was refused or failed, and -1 for
// other errors. A connect string replaces the stored peer; without one, a client or peer role
// needs a peer set earlier.
int ConnectSkt(TIPC_HANDLE* h, const char* connectString, long timeoutMs) {
  if (connectString != nullptr && *connectString != '\0') {
    h->peer = std::string(connectString);
  } else if (h->role != TIPC_ROLE_SERVER && !h->peer) {
    TSL_PushStatus(3115010, -1, 0, "No connect address supplied!");
    return -1;
  }
  // Datagram sockets are not connected in the kernel. Marking the handle is enough, since SendSkt2
  // works out the destination from h->peer on every send.
  if (h->subclass == TIPC_SUBCLASS_DGRAM) {
    h->connected = true;
    return 0;
  }
  if (h->role == TIPC_ROLE_SERVER) {
    const int r = ConnectServerSkt(h, timeoutMs);
    if (r == -2) TSL_PushStatus(3115030, -2, 0, "ConnectServerSkt Timed out!");
    else if (r != 0) TSL_PushStatus(3115040, r, 0, "ConnectServerSkt Failed!");
    return r;
  }
  const int r = ConnectClientOrPeerSkt(h, timeoutMs);
  if (r != 0) TSL_PushStatus(3115050, r, 0, "ConnectClientOrPeerSkt Failed!");
  return r;
}

// A connect without waiting for the handshake, meant to be called repeatedly: 1 while under way, 0
// once connected, -5 when refused or failed, -1 on other errors. The first call starts the connect
// and later ones only look at it, so connectString is ignored while one is under way.
int ConnectStepSkt(TIPC_HANDLE* h, const char* connectString) {
  if (h->connected) return 0;
  if (!h->connecting) {
    if (h->subclass == TIPC_SUBCLASS_DGRAM || h->role == TIPC_ROLE_SERVER) {
      TSL_PushStatus(3115060, -1, 0, "Only a stream client connects in steps!");
      return -1;
    }
    if (connectString != nullptr && *connectString != '\0') {
      h->peer = std::string(connectString);
    } else if (!h->peer) {
      TSL_PushStatus(3115010, -1, 0, "No connect address supplied!");
      return -1;
    }
    sockaddr_in a{};
    if (!PeerAddress(h, &a)) return -1;
    NeverWait(h);
    if (connect(h->fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return Connected(h);
    const int e = errno;
    if (e == ECONNREFUSED) return -5;
    if (e != EINPROGRESS && e != EAGAIN) {
      TSL_PushStatus(3125030, -1, 0, "Socket error(%d) Couldn't connect socket!", WsaCode(e));
      TSL_PushStatus(3125030, -1, 0, "Error: %s", ErrText(e));
      return -1;
    }
    h->connecting = true;
    return 1;
  }
  const int pr = PollFor(h->fd, POLLOUT, 0);
  if (pr < 0) {
    const int pe = errno;
    TSL_PushStatus(3125040, -1, 0, "Select error (%d): Connect Socket failed!", WsaCode(pe));
    return -1;
  }
  if (pr == 0) return 1;
  // Cleared before the outcome is known, so that after a failure the next call starts a new
  // connect and does not poll the old one.
  h->connecting = false;
  int soErr = 0;
  socklen_t len = sizeof soErr;
  if (getsockopt(h->fd, SOL_SOCKET, SO_ERROR, &soErr, &len) != 0 || soErr != 0) return -5;
  return Connected(h);
}

// Waits for one connection. For a stream it gives the accepted descriptor, and *out gets the
// handle that owns it; for a datagram socket it gives the handle's own descriptor once something
// can be read. 0 means nothing came, -1 an error.
long ListenSkt(TIPC_HANDLE* h, std::unique_ptr<TIPC_HANDLE>* out, long timeoutMs) {
  const bool dgram = h->subclass == TIPC_SUBCLASS_DGRAM;
  if (!dgram && out == nullptr) {
    TSL_PushStatus(3135010, -1, 0, "Listen: Invalid address for accept Socket!");
    return -1;
  }
  if (!dgram && !h->listening) {
    int backlog = h->backlog;
    for (;;) {
      if (listen(h->fd, backlog) == 0) break;
      const int e = errno;
      // When the system lacks buffers, a shorter queue is tried after a pause. A backlog of 5 goes
      // down to 1 in four steps, about 400 ms in all, before the error is reported.
      if (e == ENOBUFS && backlog > 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        --backlog;
        continue;
      }
      TSL_PushStatus(3135044, -1, 0, "Socket error (%d): Couldn't establish listener socket!",
                     WsaCode(e));
      TSL_PushStatus(3135044, -1, 0, "Error: %s", ErrText(e));
      return -1;
    }
    h->listening = true;
  }
  const int pr = PollFor(h->fd, POLLIN, timeoutMs);
  if (pr < 0) {
    const int e = errno;
    if (e == EINTR) {
      TSL_PushStatus(3135045, 0, 0, "Select 1 Received EINTR");
      return 0;
    }
    TSL_PushStatus(3135050, -1, 0, "Select error (%d):Couldn't select on listener socket!",
                   WsaCode(e));
    TSL_PushStatus(3135050, -1, 0, "Error: %s", ErrText(e));
    return -1;
  }
  if (pr == 0) return 0;
  if (dgram) {
    if (out != nullptr) out->reset();
    return h->fd;
  }
  // On Linux an accepted socket does not inherit the listener's non-blocking mode, so both flags
  // are given again.
  const int fd = accept4(h->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd <= 0) {
    out->reset();
    // The connection may vanish between the poll and the accept. These errors concern that one
    // connection and not the listener, so they give 0 and the caller can listen again.
    if (fd < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED && errno != EINTR) {
      TSL_PushStatus(3135060, -1, 0, "Socket error (%d): Couldn't accept connection!", WsaCode(errno));
      return -1;
    }
    return 0;
  }
  // The listener's own address text gives the new handle the same subclass and role. Until n->fd
  // is set no handle owns the descriptor, so the failure path closes it directly; later failures
  // go through CloseSkt.
  auto n = AllocSkt(h->host.value_or("").c_str());
  if (!n) {
    close(fd);
    TSL_PushStatus(3135080, -1, 0, "Error allocating accept HTIPC!");
    return -1;
  }
  n->fd = fd;
  n->open = true;
  n->connected = true;
  // Set on the accepted side too, not left to what the kernel copies from the listener.
  const int nodelay = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, sizeof nodelay);
  if (SetAddrInfoSkt(n.get(), 0) != 0) {
    CloseSkt(n.get());
    TSL_PushStatus(3135090, -1, 0, "Error setting peer addr!");
    return -1;
  }
  n->rcvSize = LayerBufferSize(fd, SO_RCVBUF, 3135100, "Error(%ld) getting recvbuff size! Using default (64k)");
  n->sndSize = LayerBufferSize(fd, SO_SNDBUF, 3135100, "Error(%ld) getting sendbuff size! Using default (64k)");
  n->rcvBuf.assign(static_cast<size_t>(n->rcvSize), 0);
  *out = std::move(n);
  return fd;
}

long ReadSkt(TIPC_HANDLE* h, unsigned char* buf, long size, long timeoutMs) {
  return RecvOnce(h, buf, size, timeoutMs, nullptr);
}

// Grows the frame buffer towards the frame's length: at least to need bytes, else twice.
bool GrowFrame(TIPC_HANDLE* h, int64_t need) {
  // Example: a frame of 10 MiB with 1 MiB allocated grows to 2, 4 and 8 MiB, and the cap at
  // curSize then makes the last step 10.
  const int64_t want = std::min(h->curSize, std::max(h->curCapacity * 2, need));
  // When realloc fails, the old block is untouched and still owned by h->cur. When it succeeds,
  // the old pointer is no longer valid, so it is released, not freed, before the new one is
  // stored.
  auto* grown = static_cast<unsigned char*>(std::realloc(h->cur.get(), static_cast<size_t>(want)));
  if (grown == nullptr) {
    TSL_PushStatus(3150030, -1, 0, "Unable to allocate current message buffer!");
    return false;
  }
  (void)h->cur.release();
  h->cur.reset(grown);
  h->curCapacity = want;
  return true;
}

// Gives the payload's length, 0 when no whole frame is ready, or -1 on error. The time-out applies
// to each receive, so a frame arriving in many parts can take longer. Several frames may arrive in
// one receive and are then handed out one per call from the receive buffer; polling the descriptor
// does not show those still buffered.
long Readmsgskt(TIPC_HANDLE* h, MallocBytes* payload, long* length, long timeoutMs) {
  if (h->subclass == TIPC_SUBCLASS_DGRAM) return ReadDatagramFrame(h, payload, length, timeoutMs);
  // A frame's payload is received straight into its own buffer, and whatever follows it in
  // the same call into the receive buffer: one call takes all that has arrived, as a plain
  // reader's would. The frame buffer grows as bytes arrive, so that a claimed length is
  // never allocated before the peer has sent it.
  constexpr int64_t kFirstChunk = 1024 * 1024;
  for (;;) {
    const long avail = h->rcvEnd - h->rcvOff;
    if (!h->inFrame) {
      if (avail >= TIPC_FRAME_PREFIX) {
        const unsigned char* p = h->rcvBuf.data() + h->rcvOff;
        const auto magic = static_cast<uint32_t>(tsl::LoadBE32(p));
        const int64_t len = static_cast<uint32_t>(tsl::LoadBE32(p, 4));
        if (magic != TIPC_FRAME_MAGIC) {
          PushBadMagic(h);
          ResetFrameState(h);
          return 0;
        }
        // A handle's own limit can lower the general one but not raise it.
        const long limit = h->frameLimit > 0 ? std::min<long>(h->frameLimit, MaxFrameLength()) : MaxFrameLength();
        if (len > limit) {
          TSL_PushStatus(3150035, -1, 0,
                         "Frame of %ld bytes from %s exceeds the limit of %ld bytes; connection closed",
                         static_cast<long>(len), h->peer.value_or(""), limit);
          // The stream cannot be read on: the bytes of the refused payload would be taken for
          // prefixes.
          CloseSkt(h);
          return -1;
        }
        h->rcvOff += TIPC_FRAME_PREFIX;
        if (h->rcvOff == h->rcvEnd) h->rcvOff = h->rcvEnd = 0;
        if (len == 0) continue;  // an empty frame carries no message
        // Example: a prefix claiming 3 MiB gets 1 MiB at first, and GrowFrame adds the rest as
        // bytes come in.
        const int64_t first = std::min(len, kFirstChunk);
        h->cur.reset(static_cast<unsigned char*>(std::malloc(static_cast<size_t>(first))));
        if (!h->cur) {
          TSL_PushStatus(3150030, -1, 0, "Unable to allocate current message buffer!");
          return -1;
        }
        h->inFrame = true;
        h->curSize = len;
        h->curFilled = 0;
        h->curCapacity = first;
        continue;
      }
      // Fewer bytes than a prefix are left, so they are moved to the front to give the receive the
      // rest of the buffer. memmove is used because the two ranges may overlap.
      if (h->rcvOff > 0) {
        std::memmove(h->rcvBuf.data(), h->rcvBuf.data() + h->rcvOff, static_cast<size_t>(avail));
        h->rcvEnd = static_cast<int32_t>(avail);
        h->rcvOff = 0;
      }
      const long n = ReadSkt(h, h->rcvBuf.data() + h->rcvEnd, h->rcvSize - h->rcvEnd, timeoutMs);
      if (n < 0) {
        TSL_PushStatus(3150040, -1, 0, "Error on read!");
        return -1;
      }
      if (n == 0) return 0;
      h->rcvEnd += static_cast<int32_t>(n);
      continue;
    }
    if (avail > 0) {
      // Takes no more than the frame still lacks. With 300 bytes buffered and 100 missing, 100 are
      // copied and 200 stay as the start of the next frame.
      const int64_t take = std::min<int64_t>(avail, h->curSize - h->curFilled);
      if (h->curFilled + take > h->curCapacity && !GrowFrame(h, h->curFilled + take)) return -1;
      std::memcpy(h->cur.get() + h->curFilled, h->rcvBuf.data() + h->rcvOff, static_cast<size_t>(take));
      h->curFilled += take;
      h->rcvOff += static_cast<int32_t>(take);
      if (h->rcvOff == h->rcvEnd) h->rcvOff = h->rcvEnd = 0;
    }
    if (h->curFilled == h->curSize) {
      *length = static_cast<long>(h->curSize);
      *payload = std::move(h->cur);
      h->inFrame = false;
      h->curSize = h->curFilled = h->curCapacity = 0;
      return *length;
    }
    // Every buffered byte went into the frame: the receive buffer is empty.
    if (h->curFilled == h->curCapacity && !GrowFrame(h, h->curFilled + 1)) return -1;
    const long room = static_cast<long>(h->curCapacity - h->curFilled);
    const long n = RecvOnce(h, h->cur.get() + h->curFilled, room, timeoutMs, nullptr, h->rcvBuf.data(), h->rcvSize);
    if (n < 0) {
      TSL_PushStatus(3150040, -1, 0, "Error on read!");
      return -1;
    }
    if (n == 0) return 0;
    // Example: with room for 1000 and 1300 received, 1000 went into the frame and 300 to the start
    // of the receive buffer. Those 300 may still belong to this frame if its buffer had not yet
    // grown to full size; the next turn of the loop copies them over.
    h->curFilled += std::min(n, room);
    if (n > room) h->rcvEnd = static_cast<int32_t>(n - room);
  }
}

bool DatagramDestination(const std::string& peer, sockaddr_in* out, bool* broadcast) {
  const std::string host = ConnectField(peer.c_str(), 4, 127);
  *out = sockaddr_in{};
  out->sin_family = AF_INET;
  *broadcast = host.empty() || host[0] == '0';
  if (*broadcast) {
    out->sin_addr.s_addr = htonl(INADDR_BROADCAST);
  } else if (!IsDotted(host, &out->sin_addr) && !ResolveName(host, &out->sin_addr)) {
    TSL_PushStatus(3145070, -1, 0, "Address %s returns INADDR_NONE!", host);
    return false;
  }
  uint16_t port = 0;
  const std::string portText = ConnectField(peer.c_str(), 5, 31);
  if (!ParsePort(portText, &port)) {
    TSL_PushStatus(3145075, -1, 0, "Invalid port %s in address!", portText);
    return false;
  }
  out->sin_port = htons(port);
  return true;
}

long SendSkt(TIPC_HANDLE* h, const unsigned char* bytes, long length, long timeoutMs, int flags) {
  return SendSkt2(h, bytes, length, nullptr, 0, timeoutMs, flags);
}

// Sends a and b as one piece and gives the bytes taken, which on a stream may be fewer than asked
// for. 0 means there was no room within the time-out or the wait was interrupted, -1 an error.
long SendSkt2(TIPC_HANDLE* h, const unsigned char* a, long alen, const unsigned char* b, long blen,
              long timeoutMs, int flags) {
  const bool dgram = h->subclass == TIPC_SUBCLASS_DGRAM;
  sockaddr_in dest{};
  if (dgram) {
    bool broadcast = false;
    // Worked out on every send because RecvOnce replaces h->peer with the sender of each datagram.
    if (!DatagramDestination(h->peer.value_or(""), &dest, &broadcast)) return -1;
  }
  iovec iov[2] = {{const_cast<unsigned char*>(a), static_cast<size_t>(alen)},
                  {const_cast<unsigned char*>(b), static_cast<size_t>(blen)}};
  msghdr mh{};
  mh.msg_iov = iov;
  mh.msg_iovlen = blen > 0 ? 2 : 1;
  if (dgram) {
    mh.msg_name = &dest;
    mh.msg_namelen = sizeof dest;
  }
  const long length = alen + blen;
  bool polled = false;
  // The last stream send came up short, so the kernel's buffer was full; polling first saves a
  // send that would probably fail.
  bool waitFirst = h->txFull && timeoutMs != 0 && !dgram;
  int tries = 0;
  for (;;) {
    ssize_t n = -1;
    // Starting from EAGAIN lets a turn that skips the send fall straight into the polling branch
    // below.
    int e = EAGAIN;
    if (!waitFirst) {
      // One piece on a stream goes by send, which spares the kernel the vector's copy.
      n = blen <= 0 && !dgram ? send(h->fd, a, static_cast<size_t>(alen), MSG_NOSIGNAL | MSG_DONTWAIT | flags)
                              : sendmsg(h->fd, &mh, MSG_NOSIGNAL | MSG_DONTWAIT | flags);
      e = errno;
    }
    if (n >= 0) {
      h->txFull = n < length;
      return static_cast<long>(n);
    }
    if (e == EINTR) continue;
    if (e == EAGAIN || e == EWOULDBLOCK) {
      if (!polled) {
        waitFirst = false;
        const int pr = PollFor(h->fd, POLLOUT, timeoutMs);
        if (pr < 0) {
          const int pe = errno;
          if (pe == EINTR) {
            TSL_PushStatus(3145035, 0, 0, "Select 3 Received EINTR");
            return 0;
          }
          TSL_PushStatus(3145040, -1, 0, "Select error (%d): Couldn't select on write socket!", WsaCode(pe));
          TSL_PushStatus(3145050, -1, 0, "Error: %s", ErrText(pe));
          return -1;
        }
        if (pr == 0) {
          TSL_PushStatus(3145060, 0, 0, "Select error: Operation would block after %ld MSecs!", timeoutMs);
          return 0;
        }
        polled = true;
        continue;
      }
      // Reached when the poll reported room but the send was still refused. The send is then
      // repeated after short pauses, at most RetryCount() times, before it counts as an error.
      if (tries >= RetryCount()) {
        TSL_PushStatus(3145080, -1, 0, "Send error (%d): Socket would block after %ld tries!",
                       WsaCode(e), static_cast<long>(tries + 1));
        return -1;
      }
      ++tries;
      std::this_thread::sleep_for(std::chrono::milliseconds(RetryDelayMs()));
      continue;
    }
    TSL_PushStatus(3145090, -1, 0, "Send error (%d): Couldn't sendto on socket! Data size = %ld",
                   WsaCode(e), length);
    TSL_PushStatus(3145100, -1, 0, "Error: %s", ErrText(e));
    return -1;
  }
}

// Sends one whole frame and gives length, or -1. An empty payload gives 0 on success, so callers
// must test for a negative result.
long Writemsgskt(TIPC_HANDLE* h, const unsigned char* payload, long length, long timeoutMs) {
  if (length < 0 || length > MaxFrameLength()) {
    TSL_PushStatus(3155070, -1, 0, "Frame payload of %ld bytes exceeds the limit of %ld bytes!",
                   length, MaxFrameLength());
    return -1;
  }
  const bool dgram = h->subclass == TIPC_SUBCLASS_DGRAM;
  if (dgram && length > kMaxDatagramPayload) {
    TSL_PushStatus(3155075, -1, 0, "Datagram payload of %ld bytes is larger than %ld bytes!",
                   length, kMaxDatagramPayload);
    return -1;
  }
  unsigned char prefix[8];
  tsl::StoreBE32(prefix, 0, static_cast<int32_t>(TIPC_FRAME_MAGIC));
  tsl::StoreBE32(prefix, 4, static_cast<int32_t>(length));
  int zeros = 0;
  long sent = 0;
  int r;
  // Frames that fit the send buffer, prefix included, go out through SendAll in one piece or two
  // joined ones. With sndSize at 262144, payloads up to 262136 bytes take this way.
  if (length + TIPC_FRAME_PREFIX <= h->sndSize || dgram) {
    if (dgram) {
      // A datagram goes whole or not at all.
      for (;;) {
        const long n = SendSkt2(h, prefix, 8, payload, length, timeoutMs, 0);
        if (n < 0) {
          TSL_PushStatus(3155010, -1, 0, "Error on writemsgskt!");
          return -1;
        }
        if (n > 0) return length;
        if (++zeros > RetryCount() + 1) {
          TSL_PushStatus(3155030, -1, 0, "Writemsgskt failed after retrying");
          return -1;
        }
      }
    }
    // Prefix and payload leave in one send; a small frame is put together first, so that
    // the send is of one piece.
    if (length <= kJoinedFrameMax) {
      const size_t total = static_cast<size_t>(length) + TIPC_FRAME_PREFIX;
      // The buffer is kept in the handle and only grows until CloseSkt drops it, so a run of small
      // frames allocates just a few times.
      if (h->sndBuf.size() < total) h->sndBuf.resize(std::max<size_t>(total, 1024));
      std::memcpy(h->sndBuf.data(), prefix, TIPC_FRAME_PREFIX);
      if (length > 0) std::memcpy(h->sndBuf.data() + TIPC_FRAME_PREFIX, payload, static_cast<size_t>(length));
      r = SendAll(h, h->sndBuf.data(), static_cast<long>(total), nullptr, 0, timeoutMs, 0, &zeros, &sent, 3155030,
                  3155020);
    } else {
      r = SendAll(h, prefix, 8, payload, length, timeoutMs, 0, &zeros, &sent, 3155030, 3155020);
    }
  } else if (timeoutMs != 0 && WaitInSend(h, timeoutMs)) {
    r = SendWaiting(h, prefix, payload, length, timeoutMs, &zeros, &sent);
  } else {
    // MSG_MORE tells TCP that more follows, so the prefix need not leave in a packet of its own.
    r = SendAll(h, prefix, 8, nullptr, 0, timeoutMs, MSG_MORE, &zeros, &sent, 3155030, 3155040);
    long off = 0;
    while (r == 1 && off < length) {
      // Example: 600000 bytes with sndSize 262144 go as 262144, 262144 and 75712. Only the last
      // piece goes without MSG_MORE, which lets TCP send what it has held back.
      const long piece = std::min<long>(length - off, h->sndSize);
      r = SendAll(h, payload + off, piece, nullptr, 0, timeoutMs, off + piece < length ? MSG_MORE : 0,
                  &zeros, &sent, 3155060, 3155050);
      off += piece;
    }
  }
  if (r == 1) return length;
  // If no byte went out, the stream is still at a frame boundary and the connection stays open for
  // another try.
  if (sent > 0) {
    // The peer holds part of a frame: nothing written after it could be framed again.
    TSL_PushStatus(3155080, -1, 0, "Frame partly written (%ld of %ld bytes); connection closed",
                   sent, length + 8);
    CloseSkt(h);
  }
  return -1;
}

// Side 1 stores the socket's own address in h->host; any other value stores the remote one in
// h->peer. h->fd must already be set.
int SetAddrInfoSkt(TIPC_HANDLE* h, int side) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (side == 1) {
    if (getsockname(h->fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      TSL_PushStatus(3160010, -1, 0, "Error getting local socket info!");
      return -1;
    }
    if (a.sin_addr.s_addr == htonl(INADDR_ANY)) {
      const std::string local = LocalAddressText();
      if (local.empty() || inet_pton(AF_INET, local.c_str(), &a.sin_addr) != 1) {
        char name[256] = {};
        // One byte less than the array is offered, so the zero at its end survives even if a long
        // name is cut without a terminator.
        gethostname(name, sizeof name - 1);
        if (!ResolveName(name, &a.sin_addr)) {
          TSL_PushStatus(3160011, -1, 0, "%s host entry not found in hosts file or on name server.",
                         name);
          return -1;
        }
      }
    }
    h->host = AddressText(h, h->role, a);
    return 0;
  }
  if (getpeername(h->fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    TSL_PushStatus(3160020, -1, 0, "Error getting peer socket info!");
    return -1;
  }
  const long role = OppositeRole(h->role);
  if (role < 0) {
    TSL_PushStatus(3160030, -1, 0, "Unknown IPCSubClass!");
    return -1;
  }
  h->peer = AddressText(h, role, a);
  return 0;
}

// Gives the number of distinct IPv4 addresses of this host. *list gets one block: a four-byte
// count in native byte order, then 64 bytes of zero-terminated text per address, so the second
// address starts at offset 68. The block comes from calloc and the caller has to free it; on
// failure *list stays null.
long GetLocalAddressesSkt(unsigned char** list) {
  *list = nullptr;
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Without a socket type, getaddrinfo lists each address once for every type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &res) != 0 || res == nullptr) {
    TSL_PushStatus(3105031, -1, 0, "%s host entry not found in hosts file or on name server.", name);
    return -1;
  }
  std::vector<std::string> addrs;
  for (addrinfo* p = res; p != nullptr; p = p->ai_next) {
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr, ip, sizeof ip);
    bool seen = false;
    for (const auto& s : addrs) seen = seen || s == ip;
    if (!seen) addrs.emplace_back(ip);
  }
  freeaddrinfo(res);
  if (addrs.empty()) return 0;
  auto* out = static_cast<unsigned char*>(std::calloc(1, 4 + 68 * addrs.size()));
  if (out == nullptr) return -1;
  const int32_t count = static_cast<int32_t>(addrs.size());
  std::memcpy(out, &count, 4);
  for (size_t i = 0; i < addrs.size(); ++i) {
    // At most 63 bytes are copied, so the zero left by calloc ends each text.
    std::memcpy(out + 4 + 64 * i, addrs[i].c_str(), std::min<size_t>(addrs[i].size(), 63));
  }
  *list = out;
  return count;
}

// Looks the service up in the system's services database, which holds the port in network byte
// order. Gives false and leaves *port alone when there is no entry.
bool GetDefaultPortSkt(long* port) {
  servent se{};
  servent* result = nullptr;
  char buf[1024];
  if (getservbyname_r("vzkserver", "tcp", &se, buf, sizeof buf, &result) != 0 || result == nullptr) {
    return false;
  }
  *port = ntohs(static_cast<uint16_t>(result->s_port));
  return true;
}

}  // namespace tmsg
