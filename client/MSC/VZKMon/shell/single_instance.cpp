#include "vzkmon/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "vzk/os/file_lock.h"

namespace {

constexpr const char* kProductName = "Zelko Varnosk";  // string 128
constexpr int kLockWaitMs = 100;
constexpr int kAnswerWaitMs = 2000;
constexpr size_t kMaxRequest = 1024;

std::string HexHash(const std::string& text) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

// A folder only this user can enter.
bool PrivateFolder(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

std::string RuntimeFolder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && *xdg != '\0') return xdg;
  const std::string own = "/tmp/vzkmon-" + std::to_string(getuid());
  mkdir(own.c_str(), 0700);
  return PrivateFolder(own) ? own : std::string();
}

bool SocketAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size());
  return true;
}

bool WaitFd(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  int rc;
  do {
    rc = poll(&p, 1, timeoutMs);
  } while (rc < 0 && errno == EINTR);
  return rc > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
}

// Asks the owner of the socket to raise the window of the title; true when it did.
bool AskToRaise(const std::string& socketPath, const std::string& title) {
  sockaddr_un addr;
  if (!SocketAddress(socketPath, addr)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool raised = false;
  const std::string request = title + "\n";
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()) &&
      WaitFd(fd, POLLIN, kAnswerWaitMs)) {
    char answer[4] = {};
    raised = recv(fd, answer, sizeof answer - 1, 0) > 0 && answer[0] == '1';
  }
  close(fd);
  return raised;
}

}  // namespace

std::string ConsoleInstanceTitle(const std::string& server, const std::string& portText) {
  return std::string(kProductName) + " " + server + "," + portText;
}

struct SingleInstance::State {
  struct Request {
    int fd = -1;
    std::string text;
    QSocketNotifier* notifier = nullptr;
  };

  int lockFd = -1;
  int listenFd = -1;
  std::string socketPath;
  RaiseFunction raise;
  std::unique_ptr<QSocketNotifier> listener;
  std::vector<std::unique_ptr<Request>> requests;

  ~State() { Release(); }

  void Release() {
    listener.reset();
    for (auto& r : requests) Drop(*r, false);
    requests.clear();
    if (listenFd >= 0) {
      close(listenFd);
      listenFd = -1;
      unlink(socketPath.c_str());
    }
    if (lockFd >= 0) {
      close(lockFd);  // drops the lock
      lockFd = -1;
    }
  }

  void Drop(Request& r, bool later) {
    if (r.notifier != nullptr) {
      r.notifier->setEnabled(false);
      if (later) {
        r.notifier->deleteLater();
      } else {
        delete r.notifier;
      }
      r.notifier = nullptr;
    }
    if (r.fd >= 0) close(r.fd);
    r.fd = -1;
  }

  void Accept() {
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    // Requests done before are let go here, outside their own notifier's signal.
    std::erase_if(requests, [](const auto& r) { return r->fd < 0; });
    auto r = std::make_unique<Request>();
    r->fd = fd;
    r->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    Request* raw = r.get();
    QObject::connect(r->notifier, &QSocketNotifier::activated, [this, raw] { Read(*raw); });
    requests.push_back(std::move(r));
  }

  void Read(Request& r) {
    char buf[256];
    const ssize_t n = recv(r.fd, buf, sizeof buf, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
      Drop(r, true);
      return;
    }
    r.text.append(buf, static_cast<size_t>(n));
    const size_t nl = r.text.find('\n');
    if (nl == std::string::npos) {
      if (r.text.size() > kMaxRequest) Drop(r, true);
      return;
    }
    const bool raised = raise && raise(r.text.substr(0, nl));
    const char* answer = raised ? "1\n" : "0\n";
    (void)!send(r.fd, answer, 2, MSG_NOSIGNAL);
    Drop(r, true);
  }

  bool Listen() {
    sockaddr_un addr;
    if (!SocketAddress(socketPath, addr)) return false;
    unlink(socketPath.c_str());  // left by a console that crashed: the lock is ours now
    listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd < 0) return false;
    if (bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd, 8) != 0) {
      close(listenFd);
      listenFd = -1;
      return false;
    }
    listener = std::make_unique<QSocketNotifier>(listenFd, QSocketNotifier::Read);
    QObject::connect(listener.get(), &QSocketNotifier::activated, [this] { Accept(); });
    return true;
  }
};

SingleInstance::SingleInstance() : state_(std::make_unique<State>()) {}
SingleInstance::~SingleInstance() = default;

bool SingleInstance::Owner() const { return state_->lockFd >= 0; }

void SingleInstance::Release() { state_->Release(); }

SingleInstance::Outcome SingleInstance::Claim(const std::string& title, RaiseFunction raise,
                                              const std::string& folder) {
  Release();
  const std::string dir = folder.empty() ? RuntimeFolder() : folder;
  if (dir.empty()) {
    std::fprintf(stderr, "vzkmon: no private runtime folder; the one-console-per-server check is off\n");
    return Outcome::kRunning;
  }
  const std::string base = dir + "/vzkmon-" + HexHash(title);
  const int fd = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "vzkmon: cannot open %s.lock: %s\n", base.c_str(), std::strerror(errno));
    return Outcome::kRunning;
  }
  state_->socketPath = base + ".sock";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockWaitMs);
  int rc;
  while ((rc = vzk::os::TryLockRange(fd, vzk::os::LockKind::Write, 0, 0)) == EAGAIN &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (rc == 0) {
    state_->lockFd = fd;
    state_->raise = std::move(raise);
    if (!state_->Listen()) {
      std::fprintf(stderr, "vzkmon: cannot listen on %s: %s\n", state_->socketPath.c_str(), std::strerror(errno));
    }
    return Outcome::kOwner;
  }
  close(fd);
  return AskToRaise(state_->socketPath, title) ? Outcome::kRaised : Outcome::kRunning;
}
