/*
 * Receives short notices from other processes of the same user over a local datagram socket and
 * passes them to a window object as messages. Listen checks the runtime folder, binds the socket
 * and attaches a Qt notifier, which calls OnReadable when data waits. OnReadable checks the
 * sender's user, then the text, and posts the kind it finds. Close undoes Listen and may be called
 * at any time; problems go to the log function or, without one, to the error stream.
 */
#include "vzkmon/db_found_listener.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "vzk/ui/message.h"
#include "vzkmon/console_ids.h"

namespace {

// A valid notice has at most two bytes. The rest is room to show a wrong one in the log; anything
// longer is cut and flagged by the kernel.
constexpr size_t kDatagramMax = 16;
// Datagrams taken per wake-up: a flood never holds the UI thread.
constexpr int kPerWakeUp = 64;

// "3" or "3\n": the kind; 0 for anything else.
long KindOf(const char* data, size_t n) {
  // Takes off one newline at most: "2\n" gives 2, while "2\n\n", "4" and an empty datagram give 0.
  if (n > 0 && data[n - 1] == '\n') --n;
  return n == 1 && data[0] >= '1' && data[0] <= '3' ? data[0] - '0' : 0;
}

// The datagram as a log shows it: printable characters, others as \xNN.
std::string Shown(const char* data, size_t n) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    // Unsigned, so that a byte above 0x7f does not become a negative index into the hex digits.
    const unsigned char c = static_cast<unsigned char>(data[i]);
    // Quote and backslash are escaped as well, so the quoted text in the log stays unambiguous. A
    // newline becomes \x0a and the entry stays on one line.
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

CTarnDbFoundListener::CTarnDbFoundListener(QObject* target, LogFn log) : target_(target), log_(std::move(log)) {}

CTarnDbFoundListener::~CTarnDbFoundListener() { Close(); }

std::string CTarnDbFoundListener::SocketPath(const std::string& runtimeDir, long id) {
  return runtimeDir + "/vzkmon-" + std::to_string(id) + ".sock";
}

void CTarnDbFoundListener::Log(const std::string& line) const {
  if (log_) {
    log_(line);
  } else {
    std::cerr << "vzkmon: " << line << "\n";
  }
}

void CTarnDbFoundListener::Close() {
  // The notifier goes before the descriptor it watches. The socket file is removed only if this
  // object holds a descriptor, so a second call does nothing more.
  notifier_.reset();
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
    unlink(path_.c_str());
  }
  path_.clear();
}

// Ends any earlier listening first, so after a failure the object is closed, not still on the old
// socket.
bool CTarnDbFoundListener::Listen(long id, const std::string& runtimeDir) {
  Close();
  std::string dir = runtimeDir;
  if (dir.empty()) {
    const char* env = std::getenv("XDG_RUNTIME_DIR");
    dir = env != nullptr ? env : "";
  }
  const std::string head = "Databases-found notices are not received: ";
  if (dir.empty()) {
    Log(head + "XDG_RUNTIME_DIR is not set");
    return false;
  }
  struct stat st {};
  // lstat does not follow links, so a symbolic link to a folder is refused too.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    Log(head + "the runtime folder " + dir + " is missing");
    return false;
  }
  // The mask picks the group and other bits: 0700 passes, 0755 leaves 055 and is refused.
  if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    Log(head + "the runtime folder " + dir + " is not this user's own with mode 0700");
    return false;
  }
  const std::string path = SocketPath(dir, id);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A path that fills the array exactly is refused as well, because the ending zero copied below
  // needs a byte.
  if (path.size() >= sizeof addr.sun_path) {
    Log(head + "the socket path " + path + " is too long");
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Log(head + "no socket: " + std::strerror(errno));
    return false;
  }
  const int on = 1;
  // A socket left by an ended process of the same id.
  if (struct stat old {}; lstat(path.c_str(), &old) == 0 && S_ISSOCK(old.st_mode)) unlink(path.c_str());
  // Credentials are switched on before bind gives the socket its name, so no datagram can arrive
  // without them.
  if (setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
      bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || chmod(path.c_str(), 0600) != 0) {
    // Logged before close, which could change errno.
    Log(head + path + ": " + std::strerror(errno));
    close(fd);
    return false;
  }
  // The members are set only after every step has worked, so Close never deals with a half-made
  // socket.
  fd_ = fd;
  path_ = path;
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { OnReadable(); });
  return true;
}

void CTarnDbFoundListener::OnReadable() {
  // fd_ is tested each round because the log function is the owner's code and may have called
  // Close.
  for (int i = 0; i < kPerWakeUp && fd_ >= 0; ++i) {
    char data[kDatagramMax];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    iovec iov{data, sizeof data};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(fd_, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    // An empty queue or an interrupted call ends the round quietly; the notifier fires again while
    // data waits.
    if (got < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        Log(std::string("Databases-found socket: ") + std::strerror(errno));
      return;
    }
    const ucred* sender = nullptr;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
      // Done before the sender is checked, so that descriptors sent with a dropped notice are
      // closed too.
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
        // Descriptors passed along are not ours to keep.
        const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t k = 0; k < count; ++k) {
          int passed = -1;
          std::memcpy(&passed, CMSG_DATA(c) + k * sizeof(int), sizeof passed);
          if (passed >= 0) close(passed);
        }
      }
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len >= CMSG_LEN(sizeof(ucred)))
        sender = reinterpret_cast<const ucred*>(CMSG_DATA(c));
    }
    const size_t n = static_cast<size_t>(got);
    // Only the same effective user counts; a notice without credentials is dropped, and the loop
    // goes on with the next.
    if (sender == nullptr || sender->uid != geteuid()) {
      Log("Databases-found notice dropped: " +
          (sender == nullptr ? std::string("the sender is not known")
                             : "sent by user " + std::to_string(sender->uid) + ", not by this console's user " +
                                   std::to_string(geteuid())));
      continue;
    }
    // A cut datagram is kind 0 whatever its first bytes are.
    const long kind = (msg.msg_flags & MSG_TRUNC) != 0 ? 0 : KindOf(data, n);
    if (kind == 0) {
      Log("Databases-found notice dropped: \"" + Shown(data, n) + ((msg.msg_flags & MSG_TRUNC) != 0 ? "...": "") +
          "\" from process " + std::to_string(sender->pid) + " is no kind 1 to 3");
      continue;
    }
    // The target may have been destroyed meanwhile; the notice is then dropped without a log line.
    if (target_ != nullptr) vzk::ui::PostMessage(target_.data(), vzkmon::WM_TARN_DBFOUND, kind);
  }
}
