// The trace log and TQEL_EnableTrace.
#include "trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "export_frame.h"
#include "home_path.h"
#include "qelif.h"
#include "tsl/strings.h"

namespace {

constexpr size_t kNameMax = 255;
constexpr const char* kRule = "============================================";  // 44

// TQEL_EnableTrace runs without the library lock, so the trace has a guard of its own.
std::recursive_mutex g_mutex;
int32_t g_level = 0;
std::string g_name;  // the remembered file name
FILE* g_file = nullptr;

struct tm LocalNow() {
  const time_t now = std::time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  return t;
}

void Frame(const char* what) {
  const struct tm t = LocalNow();
  std::fprintf(g_file, "\n%s\n  Log File %s at %04d/%02d/%02d %02d:%02d:%02d\n%s\n", kRule, what, t.tm_year + 1900,
               t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, kRule);
  std::fflush(g_file);
}

void CloseTrace() {
  if (g_file == nullptr) return;
  Frame("Closed");
  std::fclose(g_file);
  g_file = nullptr;
}

// Opens the file for appending (created readable by the owner's group only: it names
// users and servers) and writes the opening frame.
bool OpenTrace(std::string path) {
  path.push_back('\0');
  TSL_ConvertPathSlashes(path.data(), static_cast<long>(path.size()));
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
  if (fd < 0) return false;
  g_file = ::fdopen(fd, "a");
  if (g_file == nullptr) {
    ::close(fd);
    return false;
  }
  Frame("Opened");
  return true;
}

// The default trace lives in the installation's log folder; without a home there is none.
std::string DefaultTracePath() {
  const qelif::HomeRead r = qelif::ReadHome();
  if (r.result != qelif::HomeRead::Result::Ok || r.home.empty()) return {};
  std::string path = r.home;
  if (!path.empty() && path.back() != '/') path.push_back('/');
  return path + "log/QELIF.LOG";
}

}  // namespace

namespace qelif {

void Trace(const char* format, ...) {
  std::lock_guard<std::recursive_mutex> g(g_mutex);
  if (g_file == nullptr) return;
  const struct tm t = LocalNow();
  std::fprintf(g_file, "%04d/%02d/%02d %02d:%02d:%02d (%lu),", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
               t.tm_min, t.tm_sec, static_cast<unsigned long>(gettid()));
  va_list args;
  va_start(args, format);
  std::vfprintf(g_file, format, args);
  va_end(args);
  std::fputc('\n', g_file);
  std::fflush(g_file);
}

}  // namespace qelif

int32_t TQEL_EnableTrace(int32_t level, const char* fileName) {
  qelif::EnsureStarted();
  return qelif::Guarded("TQEL_EnableTrace", int32_t{-1}, [&]() -> int32_t {
    std::lock_guard<std::recursive_mutex> g(g_mutex);
    g_level = level;
    if (fileName != nullptr && *fileName != '\0') g_name.assign(fileName, strnlen(fileName, kNameMax));
    if (level == 0) {
      CloseTrace();
      return 0;
    }
    if (level < 0) return 0;
    CloseTrace();
    if (!g_name.empty()) return OpenTrace(g_name) ? 0 : -1;
    const std::string path = DefaultTracePath();
    if (!path.empty()) OpenTrace(path);
    return 0;
  });
}
