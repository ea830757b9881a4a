/*
 * Creates the ADMIN user in a security store, resets its password, and loads the password hash
 * iteration count from a configuration database. Both ADMIN functions check the store path and
 * VZK_ADMIN_PASSWORD before opening the store, then look the user up and add or update it. Setup
 * falls back to a random password and leaves an existing ADMIN alone, while reset insists on the
 * variable and overwrites. Loading the iteration count is a separate step that neither of them
 * calls.
 */
#include "qorfiles/admin_setup.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "qorfiles/security.h"
#include "qorfiles/settings.h"
#include "tsl/cfg.h"

namespace {

constexpr size_t kGeneratedLength = 20;

bool GeneratePassword(std::string* out) {
  static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  // sizeof counts the closing NUL, hence the minus one. That leaves 57 characters, so kLimit is
  // 256 - 28 = 228 and byte values 228 to 255 are dropped.
  constexpr unsigned kSize = sizeof kAlphabet - 1;
  // Bytes at or above the largest multiple of the alphabet size are dropped, so every
  // character is equally likely.
  constexpr unsigned kLimit = 256 - (256 % kSize);
  out->clear();
  while (out->size() < kGeneratedLength) {
    unsigned char buf[64];
    const ssize_t n = getrandom(buf, sizeof buf, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // The loop is bounded by n because getrandom may return fewer bytes than asked; the outer loop
    // then draws again.
    for (ssize_t i = 0; i < n && out->size() < kGeneratedLength; ++i)
      if (buf[i] < kLimit) *out += kAlphabet[buf[i] % kSize];
  }
  return true;
}

// The password from VZK_ADMIN_PASSWORD: false (with *error) when set but unusable; *set
// tells whether it was set at all.
bool EnvPassword(std::string* password, bool* set, std::string* error) {
  const char* env = std::getenv("VZK_ADMIN_PASSWORD");
  *set = env != nullptr;
  password->clear();
  // Unset is a success with an empty password; the caller decides through *set what that means.
  if (env == nullptr) return true;
  *password = env;
  if (password->empty()) {
    *error = "VZK_ADMIN_PASSWORD is set but empty";
    return false;
  }
  if (password->size() > TSEC_NAME_SIZE - 1) {
    *error = "VZK_ADMIN_PASSWORD is longer than 31 characters";
    return false;
  }
  return true;
}

}  // namespace

// Returns 0 when ADMIN was added, 1 when it was there already and stays as it was, -1 with *error
// on failure. *generated is filled only after TSEC_Add accepted a record with a drawn password.
int TQOR_SetupAdmin(const char* storePath, std::string* generated, std::string* error) {
  generated->clear();
  if (storePath == nullptr || *storePath == '\0') {
    *error = "no security store named";
    return -1;
  }
  std::string password;
  bool fromEnv = false;
  if (!EnvPassword(&password, &fromEnv, error)) return -1;
  TSEC_CONTEXT* sec = TSEC_Begin(storePath);
  if (sec == nullptr) {
    *error = std::string("cannot open the security store ") + storePath;
    return -1;
  }
  TSEC_USER user{};
  std::strncpy(user.name, "ADMIN", sizeof user.name - 1);
  const int found = TSEC_Get(sec, TSEC_KIND_USER, &user);
  int rc = 1;
  // TSEC_Get is read here as 1 for no such user, 0 for found and anything else for a read error.
  if (found == 1) {
    if (!fromEnv && !GeneratePassword(&password)) {
      *error = "cannot draw random bytes for a password";
      TSEC_End(sec);
      return -1;
    }
    // Starts again from a zeroed record, so only name, password and mask are set in what is added.
    user = TSEC_USER{};
    std::strncpy(user.name, "ADMIN", sizeof user.name - 1);
    if (!TSEC_HashPassword(password.c_str(), user.password)) {
      *error = "cannot draw random bytes for the password's salt";
      std::memset(password.data(), 0, password.size());
      TSEC_End(sec);
      return -1;
    }
    user.mask = (1u << TSEC_CAP_ADMIN) | (1u << TSEC_CAP_CONFIG) | (1u << TSEC_CAP_USER);
    if (TSEC_Add(sec, TSEC_KIND_USER, &user) != 0) {
      *error = "cannot add ADMIN to the security store";
      rc = -1;
    } else {
      rc = 0;
      if (!fromEnv) *generated = password;
    }
  } else if (found != 0) {
    *error = "cannot read the security store";
    rc = -1;
  }
  std::memset(password.data(), 0, password.size());
  // A close error is reported only when nothing failed before, so the first message survives.
  if (TSEC_End(sec) != 0 && rc != -1) {
    *error = "cannot close the security store";
    rc = -1;
  }
  return rc;
}

// Returns 0 when the password was changed, 2 when ADMIN was missing and had to be added, -1 with
// *error on failure.
int TQOR_ResetAdminPassword(const char* storePath, std::string* error) {
  if (storePath == nullptr || *storePath == '\0') {
    *error = "no security store named";
    return -1;
  }
  std::string password;
  bool set = false;
  if (!EnvPassword(&password, &set, error)) return -1;
  if (!set) {
    *error = "VZK_ADMIN_PASSWORD is not set; it holds the new password";
    return -1;
  }
  TSEC_CONTEXT* sec = TSEC_Begin(storePath);
  if (sec == nullptr) {
    *error = std::string("cannot open the security store ") + storePath;
    return -1;
  }
  TSEC_USER user{};
  std::strncpy(user.name, "ADMIN", sizeof user.name - 1);
  const int found = TSEC_Get(sec, TSEC_KIND_USER, &user);
  int rc = -1;
  // The record goes back as it was read with just the password replaced, so the mask keeps its
  // value.
  if (found == 0) {
    TSEC_ScramblePassword(password.c_str(), user.password);
    if (TSEC_Update(sec, TSEC_KIND_USER, &user) == 0) rc = 0;
    else *error = "cannot change ADMIN in the security store";
  } else if (found == 1) {
    user = TSEC_USER{};
    std::strncpy(user.name, "ADMIN", sizeof user.name - 1);
    TSEC_ScramblePassword(password.c_str(), user.password);
    user.mask = (1u << TSEC_CAP_ADMIN) | (1u << TSEC_CAP_CONFIG) | (1u << TSEC_CAP_USER);
    if (TSEC_Add(sec, TSEC_KIND_USER, &user) == 0) rc = 2;
    else *error = "cannot add ADMIN to the security store";
  } else {
    *error = "cannot read the security store";
  }
  std::memset(password.data(), 0, password.size());
  std::memset(user.password, 0, sizeof user.password);
  if (TSEC_End(sec) != 0 && rc != -1) {
    *error = "cannot close the security store";
    rc = -1;
  }
  return rc;
}

// Returns 1 when the count was set, 0 when it was left unchanged.
int TQOR_UseServerHashIterations(const char* cfgPath) {
  struct stat st {};
  // The configuration layer would create a missing database: only one that is there is read.
  if (cfgPath == nullptr || ::stat(cfgPath, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  HCFG cfg = TSL_CfgOpen(cfgPath, 0);
  if (TSL_CfgBadHandle(cfg)) return 0;
  const int32_t dflt = static_cast<int32_t>(TSEC_GetHashIterations());
  int32_t iterations = dflt;
  const long rc = tqor::ReadLongSetting(cfg, "QOR_INFO", "PasswordHashIterations", &dflt, &iterations);
  TSL_CfgClose(cfg);
  if (rc != 0) return 0;
  TSEC_SetHashIterations(iterations);
  return 1;
}
