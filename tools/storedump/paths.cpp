// Where the exporter's paths lead: the program's own folder and paths taken from a base.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "storedump/storedump.h"
#include "tsl/strings.h"

namespace storedump {

std::string ProgramFolder() {
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  return std::filesystem::path(std::string(self, static_cast<size_t>(n))).parent_path().string();
}

std::string PathFrom(const std::string& path, const std::string& base) {
  std::string p = path;
  TSL_ConvertPathSlashes(p.data(), static_cast<long>(p.size()));
  if (p.empty() || p[0] == '/' || base.empty()) return p;
  return (std::filesystem::path(base) / p).lexically_normal().string();
}

}  // namespace storedump
