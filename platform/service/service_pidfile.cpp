#include "service_pidfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace vzk::service {

bool ReadPidFile(const std::string& path, VZKSVC_STATUS* status) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return false;
  long pid = 0;
  VZKSVC_STATUS st;
  const int n = std::fscanf(f, "%ld %ld %ld %ld %ld %ld", &pid, &st.state, &st.controlsAccepted, &st.win32ExitCode,
                            &st.checkPoint, &st.waitHint);
  std::fclose(f);
  if (n != 6 || pid <= 0 || st.state < VZKSVC_STOPPED || st.state > VZKSVC_RUNNING) return false;
  st.pid = static_cast<pid_t>(pid);
  *status = st;
  return true;
}

bool WritePidFile(const std::string& path, const VZKSVC_STATUS& status, bool onlyIfAbsent) {
  char line[160];
  const int n = std::snprintf(line, sizeof line, "%ld %ld %ld %ld %ld %ld\n", static_cast<long>(status.pid),
                              status.state, status.controlsAccepted, status.win32ExitCode, status.checkPoint,
                              status.waitHint);
  const std::string tmp = path + ".tmp" + std::to_string(::getpid());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, line, static_cast<size_t>(n)) == n;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = onlyIfAbsent ? ::link(tmp.c_str(), path.c_str()) == 0 : ::rename(tmp.c_str(), path.c_str()) == 0;
  ::unlink(tmp.c_str());
  return ok;
}

}  // namespace vzk::service
