#include "dbfinder/messages.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "vzk/ui/notifier.h"

namespace dbfinder {

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
std::unique_ptr<std::FILE, FileCloser>& LogFile() {
  static std::unique_ptr<std::FILE, FileCloser> f;
  return f;
}
}  // namespace

int Box(QWidget* owner, const std::string& text, uint32_t flags) {
  Log("Message: " + text);
  const int answer = vzk::ui::MessageBox(owner, text, kAppTitle, flags);
  return answer;
}

void OpenLog(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  LogFile().reset(std::fopen(path.c_str(), "a"));
}

void CloseLog() { LogFile().reset(); }

void Log(const std::string& line) {
  std::FILE* f = LogFile().get();
  if (f == nullptr) return;
  const time_t now = time(nullptr);
  tm t{};
  localtime_r(&now, &t);
  char head[32];
  std::strftime(head, sizeof head, "%Y/%m/%d %H:%M:%S", &t);
  std::fprintf(f, "%s (%ld),%s\n", head, static_cast<long>(getpid()), line.c_str());
  std::fflush(f);
}

std::string DefaultLogPath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "dbfinder.log";
  return (self.parent_path().parent_path() / "log" / "dbfinder.log").string();
}

}  // namespace dbfinder
