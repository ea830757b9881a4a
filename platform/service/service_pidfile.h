#pragma once
// The pid file of a daemon: one line "pid state controls win32exit checkpoint waithint".
#include <string>

#include "vzk/service/service.h"

namespace vzk::service {

// false when the file is missing or unreadable.
bool ReadPidFile(const std::string& path, VZKSVC_STATUS* status);
// Replaces the file whole; with onlyIfAbsent an existing file is kept. false on failure.
bool WritePidFile(const std::string& path, const VZKSVC_STATUS& status, bool onlyIfAbsent);

}  // namespace vzk::service
