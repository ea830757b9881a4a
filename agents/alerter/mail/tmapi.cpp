// The mail functions' binding and the mail settings.
#include "alerter/tmapi.h"

#include <string.h>

#include <cstring>
#include <vector>

#include "tsl/scrambler.h"
#include "tsl/status.h"
#include "twin/twin.h"

namespace {

// Reads the mail settings from the config store and starts and stops the TWIN layer.
// TMAPI_getMapiInfo accepts settings only from this platform, then takes texts through ReadText
// and passwords through ReadPassword, which unscrambles what ReadText delivers. A failure there
// leaves the caller's struct zeroed.
constexpr long Loc(long function, long site) { return 20 * 1000000 + function * 1000 + site; }
constexpr int32_t kThisPlatform = 1;
constexpr int32_t kOtherPlatform = 2;

bool ReadText(HCFG cfg, const char* name, char* out, long width) {
  // One byte more than the width, zero-filled, so the value is terminated even if the read fills
  // the whole width.
  std::vector<char> buf(static_cast<size_t>(width) + 1, '\0');
  const long rc = TSL_CfgRead(cfg, TMAPI_SETTINGS_KEY, name, T_STRING, width, "", buf.data(), nullptr);
  if (rc < 0) {
    TSL_PushStatus(Loc(70, 40), -1, 0, "Error reading %s of the MAPI EMAIL config.", name);
    return false;
  }
  std::strncpy(out, buf.data(), static_cast<size_t>(width) - 1);
  out[width - 1] = '\0';
  return true;
}

// A scrambled password (its text form, up to 510 characters) into out (256 bytes).
bool ReadPassword(HCFG cfg, const char* name, char* out) {
  // Room for 510 characters and the zero.
  char text[511] = {};
  if (!ReadText(cfg, name, text, sizeof text)) return false;
  unsigned char clear[256] = {};
  const size_t len = std::strlen(text);
  // Two characters make one byte, so an odd length is broken. The limit is 2 * 255 = 510, which
  // leaves the last byte of clear for the zero.
  if (len % 2 != 0 || len > 2 * (sizeof clear - 1) || TSL_DecryptStringAsciz(text, clear) < 0) {
    explicit_bzero(clear, sizeof clear);
    TSL_PushStatus(Loc(70, 50), -1, 0, "The %s of the MAPI EMAIL config cannot be read.", name);
    return false;
  }
  std::memcpy(out, clear, sizeof clear);
  out[255] = '\0';
  explicit_bzero(clear, sizeof clear);
  return true;
}

}  // namespace

int TMAPI_init() {
  if (TWIN_init() != 0) {
    TSL_PushStatus(Loc(30, 10), -1, 0, "Error initializing TWIN API.");
    return -1;
  }
  return 0;
}

int TMAPI_shutDown() {
  if (TWIN_shutDown() != 0) {
    TSL_PushStatus(Loc(40, 10), -1, 0, "Error shutting down TWIN API.");
    return -1;
  }
  return 0;
}

int TMAPI_getMapiInfo(HCFG cfg, TMAPI_INFO* out) {
  if (out == nullptr) return -1;
  std::memset(out, 0, sizeof *out);
  // A platform that cannot be read stays 0, matches neither constant and is refused as
  // unrecognized.
  int32_t platform = 0;
  TSL_CfgRead(cfg, TMAPI_SETTINGS_KEY, "PLATFORM", T_LONG, 4, nullptr, &platform, nullptr);
  if (platform != kThisPlatform) {
    if (platform == kOtherPlatform)
      TSL_PushStatus(Loc(70, 30), -1, 0, "MAPI EMAIL config not created on this platform.  Run Zelko Varnosk Setup.");
    else
      TSL_PushStatus(Loc(70, 10), -1, 0,
                     "Unrecognized platform created the MAPI EMAIL config.  Run Zelko Varnosk Setup.");
    return -1;
  }
  out->platform = platform;
  const int32_t off = 0;
  // Mail switched off is no error here: the call still gives 0 and the caller has to test enabled.
  TSL_CfgRead(cfg, TMAPI_SETTINGS_KEY, "ENABLED", T_LONG, 4, &off, &out->enabled, nullptr);
  // Stops at the first setting that fails.
  if (!ReadText(cfg, "USERNAME", out->userName, sizeof out->userName) ||
      !ReadPassword(cfg, "USERPWD", out->userPassword) || !ReadText(cfg, "FROM", out->from, sizeof out->from) ||
      !ReadPassword(cfg, "PASSWORD", out->password)) {
    // The first password may already be in clear when a later setting fails, so the whole struct
    // is wiped.
    explicit_bzero(out, sizeof *out);
    return -1;
  }
  return 0;
}

// A plain yes or no that pushes no status of its own: a failed read or settings of another
// platform count as disabled, and neither account nor passwords are read.
int TMAPI_isMapiEnabled(HCFG cfg) {
  int32_t platform = 0, enabled = 0;
  if (TSL_CfgRead(cfg, TMAPI_SETTINGS_KEY, "PLATFORM", T_LONG, 4, nullptr, &platform, nullptr) < 0 ||
      TSL_CfgRead(cfg, TMAPI_SETTINGS_KEY, "ENABLED", T_LONG, 4, nullptr, &enabled, nullptr) < 0)
    return 0;
  return platform == kThisPlatform && enabled != 0 ? 1 : 0;
}
