// Check and rebuild of a configuration database file: the keyed-file engine's check of
// the leaves and its rebuild from every leaf, with the status entries of the database.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "tsl/cfg.h"
#include "tsl/keyfile/repair.h"
#include "tsl/status.h"

namespace {

// The bad-entry file of a check: the database's name with its extension replaced by
// ".chk", beside the database, so that checks of different databases never meet.
std::string CheckedName(const std::string& file) {
  std::string name = file;
  auto dot = name.rfind('.');
  auto slash = name.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
  return name + ".chk";
}

}  // namespace

int TSL_CfgCheck(const char* fileName) {
  if (fileName == nullptr || *fileName == 0) {
    TSL_PushStatus(1090010, -2, 0, "Error (%d) checking '%s' (Errfile '%s')", -2, "", "");
    return -2;
  }
  const std::string bad = CheckedName(fileName);
  int rc = ccheck(fileName, bad.c_str());
  if (rc == 0) {
    // Nothing was taken out: the empty file would only stop the next check.
    unlink(bad.c_str());
    return 0;
  }
  std::printf("Error (%d) checking %s\n", rc, fileName);
  TSL_PushStatus(1090010, rc, 0, "Error (%d) checking '%s' (Errfile '%s')", rc, fileName, bad);
  return rc;
}

int TSL_CfgRebuild(const char* oldFile, const char* newFile) {
  if (!oldFile || !*oldFile || !newFile || !*newFile) {
    TSL_PushStatus(1090020, -2, 0, "Error (%d) rebuilding '%s' as '%s'", -2, oldFile ? oldFile : "",
                   newFile ? newFile : "");
    return -2;
  }
  int rc = cbuild(oldFile, newFile, nullptr);
  if (rc != 0) {
    TSL_PushStatus(1090020, rc, 0, "Error (%d) rebuilding '%s' as '%s'", rc, oldFile, newFile);
    // A leaf that could not be read whole leaves the rest recovered: that file is kept.
    // A file that was there before is never ours to delete.
    if (rc != KF_BUILDOPEN && rc != KF_BUILDCREATE && rc != KF_DAMAGED) unlink(newFile);
  }
  return rc;
}
