// The stored mail settings as the mail pages read and save them.
#include <string.h>

#include <cstring>

#include "bounded_text.h"
#include "error_box.h"
#include "mail_pages.h"
#include "module_state.h"
#include "open_cfg.h"
#include "setup_helpers.h"
#include "tsetup.h"
#include "tsl/status.h"

namespace tsetup {
namespace {

// Reads the record; false when it cannot be read (the reader's reports are dropped when
// the stack held nothing before: a database without mail settings is no failure here).
bool ReadRecord(HCFG h, TMAPI_INFO* info) {
  const long depth = TSL_GetStatusCount();
  if (TMAPI_getMapiInfo(h, info) == 0) return true;
  if (depth == 0) TSL_ResetStatus(0);
  return false;
}

// The two texts of the record into the caller's outputs (kMailField bytes each), or two
// empty texts.
int32_t ReadPair(const char* cfg, char* first, char* second, bool profile) {
  if (!Given(cfg) || first == nullptr || second == nullptr) return -1;
  first[0] = second[0] = '\0';
  OpenCfg h(cfg, kReadWriteShared);
  if (!h.ok()) return 0;
  TMAPI_INFO info{};
  if (ReadRecord(h.get(), &info)) {
    CopyBounded(first, kMailField, profile ? info.from : info.userName);
    CopyBounded(second, kMailField, profile ? info.password : info.userPassword);
  }
  explicit_bzero(&info, sizeof info);
  return 0;
}

}  // namespace

MailState& Mail() {
  static MailState state;
  return state;
}

}  // namespace tsetup

extern "C" {

int32_t T_CfgWindowsMessagingInstalled(int32_t* installed) {
  if (installed == nullptr) return -1;
  *installed = TMAPI_isMapiInstalledCorrectly();
  return 0;
}

int32_t T_CfgMailEnabled(const char* cfg, int32_t* enabled) {
  if (!tsetup::Given(cfg) || enabled == nullptr) return -1;
  tsetup::OpenCfg h(cfg, tsetup::kReadWriteShared);
  if (!h.ok()) {
    *enabled = 0;
    return -1;
  }
  TMAPI_INFO info{};
  // Without mail settings, mail counts as enabled.
  *enabled = tsetup::ReadRecord(h.get(), &info) ? info.enabled : 1;
  explicit_bzero(&info, sizeof info);
  return 0;
}

int32_t T_CfgMailProfile(const char* cfg, char* profile, char* password) {
  return tsetup::ReadPair(cfg, profile, password, true);
}

int32_t T_CfgMailAdmin(const char* cfg, char* user, char* password) {
  return tsetup::ReadPair(cfg, user, password, false);
}

int32_t T_SaveMapiInfo(const char* cfg, const int32_t* enabled, const char* profile, const char* profilePassword,
                       const char* user, const char* userPassword) {
  if (!tsetup::Given(cfg) || enabled == nullptr || profile == nullptr || profilePassword == nullptr ||
      user == nullptr || userPassword == nullptr)
    return -1;
  tsetup::RememberPath(cfg);
  tsetup::OpenCfg h(cfg, tsetup::kReadWriteShared);
  if (!h.ok()) {
    tsetup::ConfigErrorBox(6, cfg);
    return -1;
  }
  TMAPI_INFO info{};
  info.enabled = *enabled;
  tsetup::CopyBounded(info.userName, sizeof info.userName, user);
  tsetup::CopyBounded(info.userPassword, sizeof info.userPassword, userPassword);
  tsetup::CopyBounded(info.from, sizeof info.from, profile);
  tsetup::CopyBounded(info.password, sizeof info.password, profilePassword);
  const int rc = TMAPI_saveMapiInfo(h.get(), &info);
  explicit_bzero(&info, sizeof info);
  h.Close();
  if (rc != 0) {
    tsetup::ConfigErrorBox(7, cfg);
    return -1;
  }
  return 0;
}

int32_t T_MapiInit() {
  TWIN__forgetLocalComputerName();
  return TMAPI_init() == 0 ? 0 : -1;
}

int32_t T_MapiShutdown() {
  TWIN__forgetLocalComputerName();
  return TMAPI_shutDown() == 0 ? 0 : -1;
}

}  // extern "C"
