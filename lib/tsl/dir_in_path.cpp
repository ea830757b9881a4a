#include <cstdlib>
#include <string>
#include <string_view>

#include "tsl/strings.h"

int TSL_DirInPath(const char* dir) {
  if (dir == nullptr) return 0;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return 0;
  std::string_view rest(path);
  while (true) {
    const size_t end = rest.find(':');
    std::string entry;
    for (char c : rest.substr(0, end)) {
      if (c != '"') entry += c;
    }
    if (TSL_strcmpi(entry.c_str(), dir) == 0) return 1;
    if (end == std::string_view::npos) return 0;
    rest.remove_prefix(end + 1);
  }
}
