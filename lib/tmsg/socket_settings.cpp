// Process-wide settings of the socket layer: send retries, retry delay, frame limit and the
// local address text.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <arpa/inet.h>

#include "ipc_internal.h"
#include "tsl/status.h"

namespace {

std::once_flag g_settingsOnce;
int g_retries = 10;
int g_delayMs = 50;
long g_envMaxFrame = TIPC_DEFAULT_MAX_FRAME;
std::atomic<long> g_maxFrameOverride{0};

std::mutex g_localMutex;
std::string g_localAddress;

// A decimal value of the environment; false (default kept) when missing, empty or not a
// non-negative number in range.
bool ReadEnvNumber(const char* name, long maxValue, long* out) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  if (errno != 0 || end == v || *end != '\0' || n < 0 || n > maxValue) return false;
  *out = n;
  return true;
}

void ReadSettings() {
  long n = 0;
  if (ReadEnvNumber("VZK_TCPRETRIES", 100000, &n)) {
    g_retries = static_cast<int>(n);
    TSL_PushStatus(3105065, 0, 0, "VZK_TCPRETRIES set to %ld", n);
  }
  if (ReadEnvNumber("VZK_TCPDELAYMS", 600000, &n)) {
    g_delayMs = static_cast<int>(n);
    TSL_PushStatus(3105065, 0, 0, "VZK_TCPDELAYMS set to %ld", n);
  }
  if (ReadEnvNumber("VZK_MAXFRAMEBYTES", INT32_MAX - 64, &n) && n >= 1024) {
    g_envMaxFrame = n;
    TSL_PushStatus(3105065, 0, 0, "VZK_MAXFRAMEBYTES set to %ld", n);
  }
}

}  // namespace

namespace tmsg {

void LoadSocketSettings() { std::call_once(g_settingsOnce, ReadSettings); }

int RetryCount() {
  LoadSocketSettings();
  return g_retries;
}

int RetryDelayMs() {
  LoadSocketSettings();
  return g_delayMs;
}

long MaxFrameLength() {
  const long o = g_maxFrameOverride.load();
  if (o > 0) return o;
  LoadSocketSettings();
  return g_envMaxFrame;
}

std::string LocalAddressText() {
  std::lock_guard<std::mutex> lock(g_localMutex);
  return g_localAddress;
}

}  // namespace tmsg

int TIPC_SetMaxFrameLength(long bytes) {
  if (bytes < 1024 || bytes > INT32_MAX - 64) return -1;
  g_maxFrameOverride.store(bytes);
  return 0;
}

long TIPC_GetMaxFrameLength() { return tmsg::MaxFrameLength(); }

int TIPC_SetLocalAddress(const char* dotted) {
  std::lock_guard<std::mutex> lock(g_localMutex);
  if (dotted == nullptr || *dotted == '\0') {
    g_localAddress.clear();
    return 0;
  }
  std::string text(dotted, strnlen(dotted, 127));
  in_addr a{};
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) {
    TSL_PushStatus(3170010, -1, 0, "Local address %s is not a dotted address!", text);
    return -1;
  }
  g_localAddress = text;
  return 0;
}
