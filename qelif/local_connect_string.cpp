// The local QOR's connect string from the installation's server configuration and the
// address file that the running server writes.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "connections.h"
#include "home_path.h"
#include "last_status.h"
#include "tsl/cfg.h"
#include "tsl/strings.h"

namespace {

// Builds the text "domain.qor=socket,stream,client,address" that a client needs to reach the local
// QOR. The two names come from QOR_INFO in vzkscom.cfg and the address from ipaddr.txt, both in
// the cfg directory under the home path. TQEL_BuildLocalConnectString runs straight down: home
// path, names through ReadName, address, then the copy into the caller's buffer. A step that fails
// ends the call with -1, and the steps after it are not tried.
constexpr size_t kNameField = 32;  // the domain and QOR names are held in 32 characters
constexpr size_t kAddressRead = 127;

// TSL_ConvertPathSlashes gets the path with its terminator counted in the size, so a NUL is pushed
// first. It is popped again because it would otherwise count towards the length of the string.
std::string CfgPath(const std::string& home, const char* file) {
  std::string p = home + "/cfg/" + file;
  p.push_back('\0');
  TSL_ConvertPathSlashes(p.data(), static_cast<long>(p.size()));
  p.pop_back();
  return p;
}

// Reads one name of QOR_INFO; false with the failure recorded.
bool ReadName(HCFG cfg, const char* name, const char* what, std::string* out) {
  char value[256] = {};
  const long rc = TSL_CfgRead(cfg, "QOR_INFO", name, T_STRING, sizeof value - 1, nullptr, value, nullptr);
  if (rc < 0) {
    // The code of the newest status entry is preferred. When that is 0 the negative rc of
    // TSL_CfgRead takes its place, so a failure is not recorded under code 0.
    const TSL_STATUS e = qelif::NewestStatusEntry();
    TQEL_SetError(e.rc != 0 ? e.rc : rc, "CfgRead Error(%ld) on 'QOR_INFO/%s': %s",
                  static_cast<long>(e.rc != 0 ? e.rc : rc), name, qelif::StatusEntryText(e).c_str());
    return false;
  }
  out->assign(value, strnlen(value, sizeof value));
  // A cut name would name another QOR.
  if (out->size() >= kNameField) {
    TQEL_SetError(-1, "%s '%s' in QOR_INFO/%s is longer than %zu characters", what, out->c_str(), name, kNameField - 1);
    return false;
  }
  return true;
}

}  // namespace

int32_t TQEL_BuildLocalConnectString(char* buffer, int32_t bufferSize) {
  qelif::ResetStatus();
  char home[256] = {};
  const int32_t homeLength = TQEL_GetHomePath(home, sizeof home);
  if (homeLength < 0) return -1;
  if (homeLength == 0) {
    TQEL_SetError(-1, "The installation root %s\\%s is empty", qelif::kHomeKey, qelif::kHomeValue);
    return -1;
  }
  const std::string cfgPath = CfgPath(home, "vzkscom.cfg");
  // Opening creates a missing database: the server's configuration is never made here.
  struct stat st {};
  if (::stat(cfgPath.c_str(), &st) != 0) {
    const int err = errno;
    TQEL_SetError(err, "CfgOpen Error(%ld) on %s: %s", static_cast<long>(err), cfgPath.c_str(), std::strerror(err));
    return -1;
  }
  HCFG cfg = TSL_CfgOpen(cfgPath.c_str(), 0);
  if (TSL_CfgBadHandle(cfg)) {
    const TSL_STATUS e = qelif::NewestStatusEntry();
    TQEL_SetError(e.rc, "CfgOpen Error(%ld) on %s: %s", static_cast<long>(e.rc), cfgPath.c_str(),
                  qelif::StatusEntryText(e).c_str());
    return -1;
  }
  std::string domain, qor;
  // The && stops at the first name that fails, so QorName is not read after a failed DomainName.
  // The result is tested after TSL_CfgClose, which closes the handle on both outcomes.
  const bool named = ReadName(cfg, "DomainName", "Domain name", &domain) && ReadName(cfg, "QorName", "QOR name", &qor);
  TSL_CfgClose(cfg);
  if (!named) return -1;

  const std::string addressPath = CfgPath(home, "ipaddr.txt");
  FILE* f = std::fopen(addressPath.c_str(), "rb");
  if (f == nullptr) {
    const int err = errno;
    TQEL_SetError(err, "Error(%d) on fopen of %s", err, addressPath.c_str());
    return -1;
  }
  char address[kAddressRead + 1] = {};
  const size_t got = std::fread(address, 1, kAddressRead, f);
  std::fclose(f);
  if (got == 0) {
    TQEL_SetError(-1, "Error(%d) reading %s", 0, addressPath.c_str());
    return -1;
  }
  const std::string text = domain + "." + qor + "=socket,stream,client," + std::string(address, strnlen(address, got));
  // Without a usable buffer the return value is the full length, not counting the terminator. With
  // one it is the number of characters copied: a text of 60 characters and a bufferSize of 20 give
  // 19 characters, a NUL and the return value 19.
  if (buffer == nullptr || bufferSize < 1) return static_cast<int32_t>(text.size());
  const size_t n = std::min(text.size(), static_cast<size_t>(bufferSize - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int32_t>(n);
}
