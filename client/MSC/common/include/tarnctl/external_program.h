#pragma once
// Programs that procedures start: detached from the console (a session of their own),
// standard input on /dev/null, never through a shell. The control does not wait for them;
// each is reaped from the event loop when it ends.
#include <cstddef>
#include <string>
#include <vector>

namespace tarnctl {

// 0, or the errno of the failed start.
int StartDetached(const std::vector<std::string>& argv);

// Programs started that have not been reaped yet.
size_t UnreapedPrograms();

}  // namespace tarnctl
