#include "tsl/progparms.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

struct TSL_PGMPARMS {
  std::vector<std::string> args;
};

namespace {

TSL_PGMPARMS* g_table = nullptr;

int SleepFor(time_t seconds, long nanoseconds) {
  struct timespec req {seconds, nanoseconds};
  struct timespec rem {};
  while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
  return 0;
}

}  // namespace

int TSL_Sleep(long seconds) {
  if (seconds > 0) SleepFor(static_cast<time_t>(seconds), 0);
  return 0;
}

int TSL_SleepMS(long milliseconds) {
  if (milliseconds > 0)
    SleepFor(static_cast<time_t>(milliseconds / 1000), (milliseconds % 1000) * 1000000L);
  return 0;
}

int TSL_kbhit() {
  int waiting = 0;
  struct termios saved {};
  // Only the foreground may change the terminal's mode; a background process would be
  // stopped for trying.
  const bool tty = isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp() &&
                   tcgetattr(STDIN_FILENO, &saved) == 0;
  if (tty) {
    // Without canonical mode a single key counts, not only a finished line.
    struct termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  if (ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0) waiting = 0;
  if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return waiting > 0 ? 1 : 0;
}

TSL_PGMPARMS* TSL_LoadProgramParms(int argc, const char* const* argv) {
  auto* table = new (std::nothrow) TSL_PGMPARMS;
  if (table == nullptr) return nullptr;
  try {
    for (int i = 0; i < argc && argv != nullptr; ++i)
      table->args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  } catch (...) {
    delete table;
    return nullptr;
  }
  g_table = table;
  return table;
}

void TSL_FreeProgramParms(TSL_PGMPARMS* table) {
  if (table == g_table) g_table = nullptr;
  delete table;
}

const char* TSL_GetPgmParmValue(const char* name) {
  if (name == nullptr || g_table == nullptr) return nullptr;
  const auto& args = g_table->args;
  for (size_t i = 0; i < args.size(); ++i) {
    if (strcasecmp(args[i].c_str(), name) == 0)
      return i + 1 < args.size() ? args[i + 1].c_str() : nullptr;
  }
  return nullptr;
}
