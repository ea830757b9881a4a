#pragma once
// Programs that procedures start: detached from the console (a session of their own),
// standard input on /dev/null, never through a shell. The control does not wait for them;
// each is reaped from the event loop when it ends.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "vzk/os/process.h"

namespace tarnctl {

// 0, or the errno of the failed start.
int StartDetached(const std::vector<std::string>& argv);

// Starts the program of spec and returns at once; the event loop learns of its end (from a
// pidfd, else a timer that asks now and then) and reaps it, then runs onEnd from a later turn
// of the loop. 0, or the errno of the failed start (onEnd then never runs).
int StartWatched(const vzk::os::SpawnSpec& spec, std::function<void()> onEnd = {});

// Programs started that have not been reaped yet.
size_t UnreapedPrograms();

}  // namespace tarnctl
