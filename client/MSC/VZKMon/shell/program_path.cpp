/*
 * Finds the folder of the running executable and places relative paths, written with either kind
 * of slash, under it.
 */
#include "vzkmon/program_path.h"

#include <unistd.h>

#include <filesystem>

std::string CTarnProgramFolder() {
  char buf[4096];
  // readlink writes no terminating zero, so the text is built from the count it returns.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  const std::string exe(buf, static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : exe.substr(0, slash);
}

std::string CTarnResolvePath(const std::string& path) {
  if (path.empty()) return path;
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  std::filesystem::path fp(p);
  if (fp.is_relative()) fp = std::filesystem::path(CTarnProgramFolder()) / fp;
  return fp.lexically_normal().string();
}
