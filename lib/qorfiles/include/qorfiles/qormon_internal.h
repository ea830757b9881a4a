#pragma once
// The monitor entry's fields and the line format, for the file's own code and its tests.
#include <string>

#include "qorfiles/qormon.h"

struct TQORMONENTRY {
  long id = 0;
  std::string name;
  std::string domain;
  std::string connectString;
  long mode = 0;
  long pulseInterval = 0;
  long timeOut = 0;
  long resubscribeInterval = 0;
  long state = 0;
  long upSince = 0;
  long downSince = 0;
};

namespace tqor {

// The entry of a line, or false when the line is not an entry.
bool ParseMonitorLine(const std::string& line, TQORMONENTRY* entry);
// The line of an entry, with its line feed.
std::string MonitorLine(const TQORMONENTRY& entry);

}  // namespace tqor
