#pragma once
// What the process exports share: their settings, the start of a command line's program and
// the reaping of children nobody waits for.
#include <string>
#include <vector>

#include "vzk/os/process.h"

namespace tsetup {

// Milliseconds a waited-for program may run before it is killed:
// $VZK_SETUP_PROGRAM_TIMEOUT_SEC (default 3600 s).
long ProgramTimeoutMs();
// Milliseconds an ended program has between SIGTERM and SIGKILL: $VZK_SETUP_KILL_GRACE_MS
// (default 5000).
long KillGraceMs();

// Waits for child up to timeoutMs; kills (SIGKILL) and reaps it when it has not ended.
// 0 when it ended by itself, ETIMEDOUT when it was killed, or another errno.
int WaitOrKill(vzk::os::Process& child, long timeoutMs);

// Takes a started child that nobody waits for: the library reaps it once it ends, so that
// it never stays a zombie. Finished children are reaped on a thread of the library that
// runs while any is kept; the library's unload stops it.
void ReapLater(vzk::os::Process child);

}  // namespace tsetup
