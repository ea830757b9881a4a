#pragma once
// The account tools (Debian's /usr/sbin/useradd, chpasswd, usermod: by their paths, never
// found along PATH, since they run as root) run from an argument vector with a time-out,
// their output discarded; a secret goes to the tool on its standard input only.
#include <string>
#include <vector>

namespace tsetup_helpers {

// The tool's exit status, or -1 when it could not be started, was killed by a signal or
// ran past the time-out (then it is killed and reaped).
int RunTool(const std::vector<std::string>& argv, const std::string& input, long timeoutMs = 30000);

}  // namespace tsetup_helpers
