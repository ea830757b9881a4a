#pragma once
// The host's name and the version of its operating system.
#include <string>

namespace vzk::os {

// Returns 0 or the errno.
int HostName(std::string& out);

// The numbers at the head of the kernel release ("6.1.0-13-amd64" gives 6, 1 and "0");
// patch is empty when the release has no third number.
struct OsVersion {
  long major = 0;
  long minor = 0;
  std::string patch;
  std::string release;  // the whole release text
};

// Returns 0 or the errno.
int GetOsVersion(OsVersion& out);

// Parses a kernel release text into out (exposed for tests).
void ParseOsRelease(const std::string& release, OsVersion& out);

}  // namespace vzk::os
