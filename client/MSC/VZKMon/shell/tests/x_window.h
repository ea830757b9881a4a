#pragma once
// A window of the real X server, found by its name with xdotool (tests under xvfb-run).
#include <QRect>
#include <sstream>
#include <string>

#include "testkit/run_program.h"

namespace vzkmon_test {

// The largest visible window of that name as the X server knows it (empty when none), and
// its id.
inline QRect WindowGeometry(const std::string& title, std::string* idOut = nullptr) {
  const testkit::ProgramResult found = testkit::RunProgram({"xdotool", "search", "--onlyvisible", "--name", title});
  if (found.status != 0) return {};
  std::istringstream ids(found.out);
  std::string id;
  QRect best;
  while (ids >> id) {
    const testkit::ProgramResult g = testkit::RunProgram({"xdotool", "getwindowgeometry", "--shell", id});
    int x = 0, y = 0, w = 0, h = 0;
    std::istringstream lines(g.out);
    for (std::string l; std::getline(lines, l);) {
      if (l.rfind("X=", 0) == 0) x = std::stoi(l.substr(2));
      if (l.rfind("Y=", 0) == 0) y = std::stoi(l.substr(2));
      if (l.rfind("WIDTH=", 0) == 0) w = std::stoi(l.substr(6));
      if (l.rfind("HEIGHT=", 0) == 0) h = std::stoi(l.substr(7));
    }
    if (w * h > best.width() * best.height()) {
      best = QRect(x, y, w, h);
      if (idOut != nullptr) *idOut = id;
    }
  }
  return best;
}

}  // namespace vzkmon_test
