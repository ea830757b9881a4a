// The pipes of external actions on non-blocking descriptors that the alerter's thread
// drives: anonymous pipes to a child and Unix stream sockets for named pipes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "alerter/ext_process.h"
#include "tsl/status.h"

namespace {

// Moves bytes between the alerter and its external peers over non-blocking descriptors. A write is
// queued in the pipe and pushed on by later calls, among them the polling of a read, so input
// advances while output is awaited. A reader is a handle on the caller's buffer, and each status
// call tries to fill it once. Connecting and the timed close of the write end are the steps that
// may wait. A reader must be stopped before its pipe is destroyed, because it points to the pipe.
long Loc(long function, long site) { return 18 * 1000000L + function * 1000 + site; }

// Longest time the other side may take nothing of the waiting input before it is dropped as
// failed; each write that moves bytes starts the time anew.
constexpr long kWriteStallMs = 20000;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void CloseFd(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

}  // namespace

struct TPIPE {
  int readFd = -1;
  int writeFd = -1;  // the same descriptor as readFd for a named pipe
  int childIn = -1;  // the child's ends, until it has its copies
  int childOut = -1;
  bool socket = false;
  // Set when a write finds the other side gone; from then on TPIPE_isAlive answers 0 and
  // TPIPE_write returns -2.
  bool broken = false;
  bool closeWhenDrained = false;  // the write end closes once pending is handed on
  std::string pending;  // written data the other side has not taken yet
  int64_t lastProgressMs = 0;
  std::string name;

  ~TPIPE() {
    CloseFd(&childIn);
    CloseFd(&childOut);
    // A socket uses one descriptor for both directions, which must be closed once only.
    if (writeFd != readFd) CloseFd(&writeFd);
    CloseFd(&readFd);
  }

  void CloseWriteEnd() {
    closeWhenDrained = false;
    if (writeFd != readFd) {
      CloseFd(&writeFd);
    } else if (writeFd >= 0) {
      // The socket stays for reading; the other side sees the end of the input.
      shutdown(writeFd, SHUT_WR);
    }
  }

  // Hands on what waits; false once the pipe cannot take it any more.
  bool Pump() {
    const bool ok = PumpOnce();
    // A failed pass empties pending too, so a close that was asked for still takes place here.
    if (closeWhenDrained && pending.empty()) CloseWriteEnd();
    return ok;
  }

  bool PumpOnce() {
    while (!pending.empty() && writeFd >= 0) {
      const ssize_t n = socket ? send(writeFd, pending.data(), pending.size(), MSG_NOSIGNAL)
                               : write(writeFd, pending.data(), pending.size());
      if (n > 0) {
        pending.erase(0, static_cast<size_t>(n));
        lastProgressMs = NowMs();
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // A full pipe is normal: the rest stays in pending for a later call, until 20000 ms pass
        // with no byte taken.
        if (NowMs() - lastProgressMs < kWriteStallMs) return true;
        TSL_PushStatus(Loc(10, 100), -1, 0, "Error writing to pipe; wrote %lu bytes out of %lu.", 0UL,
                       static_cast<unsigned long>(pending.size()));
      } else if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) {
        TSL_PushStatus(Loc(10, 50), -1, 0, "Error writing to pipe:  Broken pipe.");
        broken = true;
      } else if (n < 0 && errno == EBADF) {
        TSL_PushStatus(Loc(10, 15), -1, 0, "Error writing to pipe:  Invalid handle.");
      } else {
        TSL_PushStatus(Loc(10, 80), -1, 0, "Unknown error writing to pipe:  rc = %lu",
                       static_cast<unsigned long>(errno));
      }
      // What is left is given up, so the next call does not report the same failure again.
      pending.clear();
      return false;
    }
    return true;
  }
};

// One read in progress. Status 1 means still waiting, 2 that count bytes are in the buffer, -1 a
// null buffer, -2 that the other side closed or the connection failed, -3 another read error. A
// value other than 1 is final. The pipe and the buffer belong to the caller and must outlive the
// handle.
struct TPIPE_READ {
  TPIPE* pipe = nullptr;
  char* buffer = nullptr;
  long size = 0;
  long count = 0;
  long status = 1;
};

TPIPE* TPIPE_createAnonymous() {
  return tsl::NoThrow(Loc(140, 10), "TPIPE_createAnonymous", static_cast<TPIPE*>(nullptr), []() -> TPIPE* {
    auto p = std::make_unique<TPIPE>();
    int out[2], in[2];
    // Close-on-exec keeps these ends out of other programs the alerter starts; a stray copy of a
    // write end would hold back the end of the stream.
    if (pipe2(out, O_CLOEXEC) != 0) {
      TSL_PushStatus(Loc(140, 20), -1, 0, "Error creating child's STDOUT handles for anonymous pipe.");
      return nullptr;
    }
    p->readFd = out[0];
    p->childOut = out[1];
    if (pipe2(in, O_CLOEXEC) != 0) {
      TSL_PushStatus(Loc(140, 30), -1, 0, "Error creating child's STDIN handles for anonymous pipe.");
      return nullptr;
    }
    p->childIn = in[0];
    p->writeFd = in[1];
    // Only the alerter's ends become non-blocking; the child keeps ordinary blocking input and
    // output.
    if (fcntl(p->readFd, F_SETFL, O_NONBLOCK) != 0 || fcntl(p->writeFd, F_SETFL, O_NONBLOCK) != 0) {
      TSL_PushStatus(Loc(140, 40), -1, 0, "Error duplicating pipe handles for anonymous pipe.");
      return nullptr;
    }
    // A child that has gone must fail a write, not end the alerter.
    signal(SIGPIPE, SIG_IGN);
    p->lastProgressMs = NowMs();
    return p.release();
  });
}

// Reports a failure through site and why instead of pushing a status, so a worker can run it and
// leave the reporting to others.
TPIPE* TPIPE_connectNamed(const char* socketPath, long waitSeconds, long* site, std::string* why) {
  *site = 30;
  try {
    const std::string name = socketPath != nullptr ? socketPath : "";
    auto failed = [&](int err) {
      *why = "Error opening client side of named pipe (" + name + "); rc=" + std::to_string(err);
      return nullptr;
    };
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // One byte of sun_path stays free for the terminating zero, which the zeroed address provides.
    if (name.empty() || name.size() >= sizeof addr.sun_path) return failed(ENAMETOOLONG);
    std::memcpy(addr.sun_path, name.data(), name.size());
    auto p = std::make_unique<TPIPE>();
    p->socket = true;
    p->name = name;
    // -2 waits without limit, another negative value 5 seconds, and 0 makes a single attempt; 10
    // gives 10000 ms with a new try about every 100 ms.
    const int64_t limitMs = waitSeconds == -2 ? -1 : (waitSeconds < 0 ? 5000 : waitSeconds * 1000);
    const int64_t start = NowMs();
    for (;;) {
      p->readFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (p->readFd < 0) return failed(errno);
      if (connect(p->readFd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) break;
      const int err = errno;
      CloseFd(&p->readFd);
      // A listener whose queue is full refuses a non-blocking connect with EAGAIN: the
      // busy case, waited for.
      if (err != EAGAIN) return failed(err);
      if (limitMs >= 0 && NowMs() - start >= limitMs) {
        *site = 40;
        *why = "Waited, but still could not open client side of named pipe (" + name + ").";
        return nullptr;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    p->writeFd = p->readFd;
    p->lastProgressMs = NowMs();
    return p.release();
  } catch (const std::exception&) {
    *site = 10;
    *why = "Out of memory in TPIPE_openNamedClient";
    return nullptr;
  }
}

TPIPE* TPIPE_openNamedClient(const char* socketPath, long waitSeconds) {
  long site = 0;
  std::string why;
  TPIPE* pipe = TPIPE_connectNamed(socketPath, waitSeconds, &site, &why);
  if (pipe == nullptr) TSL_PushStatus(Loc(90, site), -1, 0, "%s", why);
  return pipe;
}

// Returns 0 once the data is accepted, which does not mean sent: what the pipe has no room for
// waits in pending. -2 means that the pipe is unusable, -1 another failure.
int TPIPE_write(TPIPE* pipe, const char* data, long length, int) {
  if (pipe == nullptr || pipe->writeFd < 0) {
    TSL_PushStatus(Loc(30, 10), -2, 0, "Uninitialized pipe handles passed to pipe write routine.");
    return -2;
  }
  if (pipe->broken || TPIPE_isAlive(pipe) == 0) {
    TSL_PushStatus(Loc(30, 20), -2, 0, "Broken pipe.");
    return -2;
  }
  if (data == nullptr) {
    TSL_PushStatus(Loc(10, 10), -1, 0, "Null data passed to writepipe routine.");
    return -1;
  }
  return tsl::NoThrow(Loc(30, 30), "TPIPE_write", -1, [&] {
    // The stall time starts with the first waiting byte; otherwise a pipe idle for a minute would
    // count as stalled the first time it is full.
    if (pipe->pending.empty()) pipe->lastProgressMs = NowMs();
    pipe->pending.append(data, static_cast<size_t>(length < 0 ? 0 : length));
    if (!pipe->Pump()) return pipe->broken ? -2 : -1;
    return 0;
  });
}

TPIPE_READ* TPIPE_startReader(TPIPE* pipe, char* buffer, long size) {
  if (pipe == nullptr || pipe->readFd < 0 || TPIPE_isAlive(pipe) == 0) return nullptr;
  std::unique_ptr<TPIPE_READ> r;
  try {
    r = std::make_unique<TPIPE_READ>();
  } catch (const std::bad_alloc&) {
    TSL_PushStatus(Loc(40, 10), -1, 0, "Error allocating memory for pipe read handle.");
    return nullptr;
  }
  r->pipe = pipe;
  r->buffer = buffer;
  r->size = size;
  if (buffer == nullptr) {
    TSL_PushStatus(Loc(20, 10), -1, 0, "Null data passed to readpipe routine.");
    r->status = -1;
  } else if (size <= 1) {
    r->status = 2;  // room for nothing but the terminator
    if (size == 1) buffer[0] = '\0';
  }
  return r.release();
}

long TPIPE_readStatus(TPIPE_READ* read) {
  if (read == nullptr) return 0;
  if (read->status != 1) return read->status;
  read->pipe->Pump();
  ssize_t n;
  do {
    // One byte of the buffer is held back for the terminator written below.
    n = ::read(read->pipe->readFd, read->buffer, static_cast<size_t>(read->size - 1));
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    read->count = n;
    read->buffer[n] = '\0';
    read->status = 2;
  } else if (n == 0) {
    read->status = -2;
  } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
    if (errno == EBADF || errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN) {
      read->status = -2;
    } else {
      TSL_PushStatus(Loc(20, 50), -3, 0, "Unknown error reading from pipe; rc=%lu", static_cast<unsigned long>(errno));
      read->status = -3;
    }
  }
  return read->status;
}

long TPIPE_readCount(const TPIPE_READ* read) { return read == nullptr ? 0 : read->count; }

long TPIPE_stopReader(TPIPE_READ** read) {
  if (read == nullptr || *read == nullptr) return 0;
  std::unique_ptr<TPIPE_READ> r(*read);
  *read = nullptr;
  // A read still waiting is tried one last time; a return of 0 tells that nothing had come.
  const long status = TPIPE_readStatus(r.get());
  return status == 1 ? 0 : status;
}

int TPIPE_isAlive(TPIPE* pipe) {
  if (pipe == nullptr || pipe->broken) return 0;
  if (pipe->readFd < 0) return pipe->writeFd >= 0 ? 1 : 0;
  struct pollfd p {pipe->readFd, POLLIN, 0};
  // A poll that fails tells nothing about the pipe, which then counts as alive.
  if (poll(&p, 1, 0) < 0) return 1;
  if ((p.revents & (POLLERR | POLLNVAL)) != 0) return 0;
  // Closed by the other side with nothing left to read.
  if ((p.revents & POLLHUP) != 0 && (p.revents & POLLIN) == 0) return 0;
  return 1;
}

// Waits up to the given seconds for the queue to empty, in slices of at most 100 ms, so 250 ms
// left can mean waits of 100, 100 and 50. Input still queued at the deadline is dropped with a
// status, and the write end closes either way. With 0 seconds it makes one attempt.
int TPIPE_closeWriteEnd(TPIPE* pipe, long seconds) {
  if (pipe == nullptr || pipe->writeFd < 0) return -2;
  const int64_t deadline = NowMs() + (seconds < 0 ? 0 : seconds) * 1000;
  while (!pipe->pending.empty() && !pipe->broken) {
    if (!pipe->Pump() || pipe->pending.empty()) break;
    const int64_t left = deadline - NowMs();
    if (left <= 0) {
      TSL_PushStatus(Loc(10, 100), -1, 0, "Error writing to pipe; wrote %lu bytes out of %lu.", 0UL,
                     static_cast<unsigned long>(pipe->pending.size()));
      pipe->pending.clear();
      break;
    }
    struct pollfd p {pipe->writeFd, POLLOUT, 0};
    poll(&p, 1, static_cast<int>(left > 100 ? 100 : left));
  }
  pipe->CloseWriteEnd();
  return 0;
}

int TPIPE_closeWriteEndWhenDrained(TPIPE* pipe) {
  if (pipe == nullptr || pipe->writeFd < 0) return -2;
  pipe->closeWhenDrained = true;
  // With nothing queued this closes the write end at once; otherwise the pass that empties the
  // queue does.
  pipe->Pump();
  return 0;
}

int TPIPE_destroy(TPIPE** pipe, long seconds) {
  if (pipe == nullptr || *pipe == nullptr) return -2;
  std::unique_ptr<TPIPE> p(*pipe);
  *pipe = nullptr;
  // Only queued input makes the destroy wait; the destructor closes the descriptors.
  if (p->writeFd >= 0 && !p->pending.empty()) TPIPE_closeWriteEnd(p.get(), seconds);
  return 0;
}

int TPIPE_childInput(const TPIPE* pipe) { return pipe == nullptr ? -1 : pipe->childIn; }
int TPIPE_childOutput(const TPIPE* pipe) { return pipe == nullptr ? -1 : pipe->childOut; }
// To be called once the child has been started: while the alerter itself holds the child's output
// end open, reading does not see the end of the stream.
void TPIPE_closeChildEnds(TPIPE* pipe) {
  if (pipe == nullptr) return;
  CloseFd(&pipe->childIn);
  CloseFd(&pipe->childOut);
}
