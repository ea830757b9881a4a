/*
 * Reports events under a named source as single text lines, either to a file or to the local
 * syslog daemon. A caller registers a source, passes it to each report and deregisters it at the
 * end; the source holds just the name. Each report joins its strings into one text, then looks at
 * the environment: a file named there takes the line instead of the daemon. Otherwise the text
 * gets a syslog header and goes to the daemon's Unix socket.
 */
#include "vzk/eventlog/eventlog.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

struct VZKEVT_SOURCE {
  std::string name;
};

namespace {

// The syslog priority is the facility shifted left by three bits, with the severity in the low
// three: an error gives 24 | 3, sent as <27>.
constexpr int kFacilityDaemon = 3 << 3;
constexpr int kSeverityError = 3;
constexpr int kSeverityWarning = 4;
constexpr int kSeverityInfo = 6;

// Keeps one event on one line whatever its texts hold.
std::string OneLine(const char* s) {
  // The bar is blanked too because it separates fields and strings in the finished line; a null
  // text becomes an empty one.
  std::string out;
  for (const char* p = s ? s : ""; *p; ++p) out += (*p == '\n' || *p == '\r' || *p == '|') ? ' ' : *p;
  return out;
}

int Severity(long type) {
  if (type == VZKEVT_ERROR_TYPE) return kSeverityError;
  if (type == VZKEVT_WARNING_TYPE) return kSeverityWarning;
  return kSeverityInfo;
}

// A source name may hold blanks ("My Service 1.0"); a syslog tag ends at the first one.
std::string Tag(const std::string& name) {
  // Cut at 32 bytes; "My Service 1.0" becomes "My_Service_1.0".
  std::string tag;
  for (char c : name) {
    if (tag.size() == 32) break;
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '_' || c == '-';
    tag += keep ? c : '_';
  }
  return tag;
}

// One datagram of the traditional form: "<PRI>Mmm dd hh:mm:ss TAG[pid]: text".
std::string SyslogLine(const std::string& name, long type, const std::string& text) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const time_t now = std::time(nullptr);
  tm t{};
  localtime_r(&now, &t);
  char head[64];
  std::snprintf(head, sizeof head, "<%d>%s %2d %02d:%02d:%02d ", kFacilityDaemon | Severity(type), kMonths[t.tm_mon],
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return head + Tag(name) + "[" + std::to_string(static_cast<long>(getpid())) + "]: " + text;
}

// Sends the line to the daemon's socket: a datagram, or one NUL-ended record on a stream
// socket. True when the daemon took it.
bool SendToDaemon(const std::string& line) {
  const char* path = VZKEVT_SocketPath();
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // The path must leave room for its ending zero, or the copy below would overrun sun_path.
  if (std::strlen(path) >= sizeof a.sun_path) return false;
  std::strcpy(a.sun_path, path);
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
      const int e = errno;
      ::close(fd);
      // EPROTOTYPE means the socket exists but is of the other type, so the stream form is tried
      // next.
      if (e == EPROTOTYPE) continue;
      return false;
    }
    const std::string record = type == SOCK_STREAM ? line + '\0' : line;
    bool ok = false;
    for (int tries = 0; tries < 3 && !ok; ++tries) {
      // MSG_NOSIGNAL turns a closed stream peer into an error return instead of a SIGPIPE that
      // could end the process.
      const ssize_t n = ::send(fd, record.data(), record.size(), MSG_NOSIGNAL);
      ok = n == static_cast<ssize_t>(record.size());
      if (!ok && errno != EINTR && errno != ENOBUFS && errno != EAGAIN) break;
    }
    ::close(fd);
    return ok;
  }
  return false;
}

}  // namespace

const char* VZKEVT_SocketPath() {
  const char* p = std::getenv("VZK_EVENTLOG_SOCKET");
  return (p != nullptr && *p != '\0') ? p : "/dev/log";
}

// The caller owns the returned source until it deregisters it; a null or empty name gives null.
VZKEVT_SOURCE* VZKEVT_RegisterEventSource(const char* sourceName) {
  if (sourceName == nullptr || *sourceName == '\0') return nullptr;
  return new (std::nothrow) VZKEVT_SOURCE{sourceName};
}

int VZKEVT_DeregisterEventSource(VZKEVT_SOURCE* source) {
  if (source == nullptr) return 0;
  delete source;
  return 1;
}

// Returns 1 when the whole line was written or sent, else 0. Category and event id appear only in
// the file form.
int VZKEVT_ReportEvent(VZKEVT_SOURCE* source, long type, long category, long eventId, size_t count,
                       const char* const* strings) {
  if (source == nullptr || (count > 0 && strings == nullptr)) return 0;
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    // Strings "a|b" and "c" give "a b|c", so a bar here always marks a boundary.
    if (i > 0) text += '|';
    text += OneLine(strings[i]);
  }
  const char* file = std::getenv("VZK_EVENTLOG_FILE");
  if (file != nullptr && *file != '\0') {
    std::string line = OneLine(source->name.c_str()) + "|" + std::to_string(type) + "|" + std::to_string(category) +
                       "|" + std::to_string(eventId) + "|" + text + "\n";
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    // One write per event, so that events of several processes do not mix.
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return ok ? 1 : 0;
  }
  return SendToDaemon(SyslogLine(source->name, type, text)) ? 1 : 0;
}
