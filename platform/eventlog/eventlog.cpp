#include "vzk/eventlog/eventlog.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>

struct VZKEVT_SOURCE {
  std::string name;
};

namespace {

// Keeps one event on one line whatever its texts hold.
std::string OneLine(const char* s) {
  std::string out;
  for (const char* p = s ? s : ""; *p; ++p) out += (*p == '\n' || *p == '\r' || *p == '|') ? ' ' : *p;
  return out;
}

int Priority(long type) {
  if (type == VZKEVT_ERROR_TYPE) return LOG_ERR;
  if (type == VZKEVT_WARNING_TYPE) return LOG_WARNING;
  return LOG_INFO;
}

}  // namespace

VZKEVT_SOURCE* VZKEVT_RegisterEventSource(const char* sourceName) {
  if (sourceName == nullptr || *sourceName == '\0') return nullptr;
  return new (std::nothrow) VZKEVT_SOURCE{sourceName};
}

int VZKEVT_DeregisterEventSource(VZKEVT_SOURCE* source) {
  if (source == nullptr) return 0;
  delete source;
  return 1;
}

int VZKEVT_ReportEvent(VZKEVT_SOURCE* source, long type, long category, long eventId, size_t count,
                       const char* const* strings) {
  if (source == nullptr || (count > 0 && strings == nullptr)) return 0;
  std::string text;
  for (size_t i = 0; i < count; ++i) {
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
  // openlog keeps the ident pointer, so the name must outlive the call: closelog ends it.
  openlog(source->name.c_str(), LOG_PID | LOG_NDELAY, LOG_DAEMON);
  syslog(Priority(type), "%s", text.c_str());
  closelog();
  return 1;
}
