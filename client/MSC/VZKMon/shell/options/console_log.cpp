#include "vzkmon/console_log.h"

#include <cstdio>

#include "tsl/log.h"
#include "vzkmon/program_path.h"

namespace {
constexpr long kLevel = 1;
}

bool ConsoleLogWrite(const std::string& file, const std::vector<std::string>& lines) {
  const std::string path = CTarnResolvePath(file);
  if (path.empty()) return false;
  TSL_LOG* log = TSL_LogOpenEx(nullptr, path.c_str(), 1, 0);
  if (log == nullptr || log == reinterpret_cast<TSL_LOG*>(-1)) return false;
  for (const std::string& line : lines) TSL_LogWrite(log, kLevel, "%s", line);
  TSL_LogClose(log);
  return true;
}

bool ConsoleLogCreateEmpty(const std::string& file) {
  const std::string path = CTarnResolvePath(file);
  if (path.empty()) return false;
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}
