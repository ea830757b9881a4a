#pragma once
// The popup programs (vzkalertdg) that a process started, found in /proc by parent and name.
#include <sys/types.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace alerttest {

inline std::vector<pid_t> PopupChildren(pid_t parent) {
  std::vector<pid_t> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "stat");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string stat = ss.str();
    // pid (comm) state ppid ...: the name may hold blanks, so it is read up to the last ')'.
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    if (stat.substr(open + 1, close - open - 1) != "vzkalertdg") continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    long ppid = 0;
    rest >> state >> ppid;
    // A zombie has ended: only the living count.
    if (ppid == parent && state != "Z") out.push_back(static_cast<pid_t>(std::atol(name.c_str())));
  }
  return out;
}

}  // namespace alerttest
