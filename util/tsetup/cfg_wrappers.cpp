// The configuration-database wrappers: each opens the database around one operation and
// reports a failed open in an error box, not on the status stack. Short (8.3) names do not
// exist here: every path is used as given.
#include <cstring>

#include "error_box.h"
#include "open_cfg.h"
#include "tsetup.h"
#include "tsl/cfg.h"
#include "tsl/cfgtext.h"

namespace {

using tsetup::Given;
using tsetup::kReadShared;
using tsetup::kReadWriteExclusive;
using tsetup::kReadWriteShared;
using tsetup::OpenCfg;

// A string read without a default: present when the read gave a value.
bool HasString(HCFG h, const char* parent, const char* name) {
  // The text read is thrown away; only a positive return counts as presence.
  char value[32] = {};
  return TSL_CfgRead(h, parent, name, T_STRING, sizeof value, nullptr, value, nullptr) > 0;
}

}  // namespace

extern "C" {

// Opens exclusively, so a failed open shows box 1, whose text names exclusive mode. A missing path
// returns -1 before that, without a box.
int32_t T_CfgUnloadKey(const char* cfg, const char* key, const char* outFile) {
  if (!Given(cfg) || !Given(outFile)) return -1;
  OpenCfg db(cfg, kReadWriteExclusive);
  if (!db.ok()) {
    tsetup::ConfigErrorBox(1, cfg);
    return -1;
  }
  TSL_CfgUnloadEx(db.get(), outFile, 0, 1, 0, key);
  return 0;
}

// Accepts a database on the first of three signs found: a version, a QOR name, or an entry for
// toolbar bitmaps. A failed open is just another -1 here, with no box, because the call is a
// question and not an operation.
int32_t T_CfgReadTest(const char* cfg) {
  if (!Given(cfg)) return -1;
  OpenCfg db(cfg, kReadShared);
  if (!db.ok()) return -1;
  if (HasString(db.get(), "VERSION_INFO", "Version") || HasString(db.get(), "QOR_INFO", "QORNAME")) return 0;
  char names[256] = {};
  const long n = TSL_CfgRead(db.get(), "Toolbars/Bitmaps", "", T_ANY, sizeof names, nullptr, names, nullptr);
  // A positive length is not enough: an answer whose first byte is zero holds no name and gives
  // -1.
  return n > 0 && names[0] != '\0' ? 0 : -1;
}

int32_t T_CfgLoad(const char* cfg, const char* inFile) {
  if (!Given(cfg) || !Given(inFile)) return -1;
  OpenCfg db(cfg, kReadWriteExclusive);
  if (!db.ok()) {
    tsetup::ConfigErrorBox(2, cfg);
    return -1;
  }
  // The level must be 0 before the load starts and is set to 3 once it has ended, both on the same
  // handle. The 3 is fixed, not a value read beforehand.
  TSL_CfgSetTransLevel(db.get(), 0);
  TSL_CfgLoad(db.get(), inFile);
  TSL_CfgSetTransLevel(db.get(), 3);
  return 0;
}

// A shared open is enough for writing one value, so box 3 speaks of no exclusive mode.
// T_CfgReadLong shows the same number.
int32_t T_CfgWriteLong(const char* cfg, const char* key, const char* name, int32_t value) {
  if (!Given(cfg)) return -1;
  OpenCfg db(cfg, kReadWriteShared);
  if (!db.ok()) {
    tsetup::ConfigErrorBox(3, cfg);
    return -1;
  }
  TSL_CfgWrite(db.get(), key, name, T_LONG, 4, &value);
  return 0;
}

int32_t T_CfgWriteString(const char* cfg, const char* key, const char* name, const char* text) {
  if (!Given(cfg) || text == nullptr) return -1;
  OpenCfg db(cfg, kReadWriteShared);
  if (!db.ok()) {
    tsetup::ConfigErrorBox(4, cfg);
    return -1;
  }
  // The length excludes the ending zero: "abc" is written with 3, an empty text with 0.
  TSL_CfgWrite(db.get(), key, name, T_STRING, static_cast<long>(std::strlen(text)), text);
  return 0;
}

// Answers 1 or 0 instead of the 0 or -1 of its neighbours, and a missing path is 0 as well. The
// result describes only the moment of the call.
int32_t T_CfgOpenExcl(const char* cfg) {
  if (!Given(cfg)) return 0;
  OpenCfg db(cfg, kReadWriteExclusive);
  return db.ok() ? 1 : 0;
}

int32_t T_CfgReadLong(const char* cfg, const char* key, const char* name, int32_t def, int32_t* out) {
  if (!Given(cfg) || out == nullptr) return -1;
  OpenCfg db(cfg, kReadWriteShared);
  if (!db.ok()) {
    tsetup::ConfigErrorBox(3, cfg);
    return -1;
  }
  // def is handed over by address as the default for the read. The read's own result is returned,
  // so success is not reported as a plain 0 here.
  return static_cast<int32_t>(TSL_CfgRead(db.get(), key, name, T_LONG, 4, &def, out, nullptr));
}

int32_t T_CfgDeleteKey(const char* cfg, const char* key, const char* name, int32_t subtree) {
  if (!Given(cfg)) return -1;
  OpenCfg db(cfg, kReadWriteExclusive);
  if (!db.ok()) {
    tsetup::ConfigErrorBox(5, cfg);
    return -1;
  }
  // The delete's result goes back to the caller, whereas -1 from the lines above means that
  // nothing was tried.
  return static_cast<int32_t>(TSL_CfgDelete(db.get(), key, name, subtree));
}

}  // extern "C"
