#pragma once
// Running one of the installation's programs and waiting for it.
#include <string>
#include <vector>

namespace varnosk {

struct RunResult {
  int startErrno = 0;   // the errno of a start that failed, 0 when the program started
  int status = -1;      // its wait status; -1 when it did not start or was ended for its time
};

// Runs argv (argv[0] an absolute path) from its argument vector, waiting up to timeoutMs; a
// program still running then is killed and reaped.
RunResult RunAndWait(const std::vector<std::string>& argv, long timeoutMs);

}  // namespace varnosk
