/*
 * Asks the system for the host name and kernel release, and splits the release text into numbers
 * from left to right.
 */
#include "vzk/os/host.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>

namespace vzk::os {
namespace {

// Reads the digits at pos into value (capped); false when there are none.
bool ReadNumber(const std::string& s, size_t& pos, long& value) {
  size_t start = pos;
  value = 0;
  while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
    // Checking before multiplying prevents overflow. Once the limit is reached further digits are
    // skipped, but pos still moves past them.
    if (value < LONG_MAX / 10) value = value * 10 + (s[pos] - '0');
    ++pos;
  }
  return pos > start;
}

}  // namespace

int HostName(std::string& out) {
  // The last byte stays zero, so the name is terminated even if it was cut.
  char buf[HOST_NAME_MAX + 1] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return errno;
  out.assign(buf);
  return 0;
}

void ParseOsRelease(const std::string& release, OsVersion& out) {
  // Clearing first means an early return leaves defaults: "6.1" gives 6, 1 and an empty patch.
  out = OsVersion();
  out.release = release;
  size_t pos = 0;
  if (!ReadNumber(release, pos, out.major)) return;
  if (pos >= release.size() || release[pos] != '.') return;
  ++pos;
  if (!ReadNumber(release, pos, out.minor)) return;
  if (pos >= release.size() || release[pos] != '.') return;
  size_t start = ++pos;
  long ignored = 0;
  if (ReadNumber(release, pos, ignored)) out.patch = release.substr(start, pos - start);
}

int GetOsVersion(OsVersion& out) {
  struct utsname u {};
  if (uname(&u) != 0) return errno;
  ParseOsRelease(u.release, out);
  return 0;
}

}  // namespace vzk::os
