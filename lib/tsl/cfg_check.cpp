// Check and rebuild of a configuration database file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "cfg_internal.h"
#include "tsl/status.h"

using namespace tsl::cfg;

namespace {

// Opens a closed database file exclusively for reading; 0 or the engine's code.
int OpenForScan(TCFG& h, const char* file) {
  h.value.assign(TSL_CFG_MAXVALUE, 0);
  BindRecord(&h);
  h.path = file;
  return mdbopen(&h.fcb, file, h.recbuf, sizeof h.recbuf, 'E', 1, nullptr);
}

// Walks index 1 and calls fn for every record read, or bad(code) for one that fails.
template <class Good, class Bad>
int Walk(TCFG& h, Good good, Bad bad) {
  int rc = dseq(&h.fcb, 1, 3);
  while (rc == 0) {
    int rrc = ReadCurrent(&h);
    if (rrc == 0) {
      int g = good();
      if (g != 0) return g;
    } else {
      bad(rrc, h.fcb.recptr);
    }
    rc = dseq(&h.fcb, 1, 1);
  }
  return rc == -1 ? 0 : rc;
}

}  // namespace

int TSL_CfgCheck(const char* fileName) {
  if (fileName == nullptr || *fileName == 0) {
    TSL_PushStatus(1090010, -1, 0, "Error (%d) checking '%s' (Errfile '%s')", -2, "", "");
    return -2;
  }
  TCFG h;
  int rc = OpenForScan(h, fileName);
  if (rc != 0) {
    std::printf("Error (%d) checking %s\n", rc, fileName);
    TSL_PushStatus(1090010, rc, 0, "Error (%d) checking '%s' (Errfile '%s')", rc, fileName, "");
    return rc < 0 ? rc : -1;
  }
  // Findings: records that the walk of index 1 reaches but cannot read.
  std::string findings;
  int firstBad = 0;
  int walk = Walk(
      h,
      [] { return 0; },
      [&](int code, int32_t recptr) {
        if (firstBad == 0) firstBad = code;
        char line[96];
        std::snprintf(line, sizeof line, "record %d: error %d\n", recptr, code);
        findings += line;
      });
  mclose(&h.fcb);
  if (walk != 0 && firstBad == 0) firstBad = walk;
  if (firstBad == 0) return 0;

  // The findings go beside the database under a name no earlier check has taken.
  std::string tmpl = std::string(fileName);
  auto dot = tmpl.rfind('.');
  auto slash = tmpl.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) tmpl.erase(dot);
  tmpl += ".XXXXXX.chk";
  std::unique_ptr<char[]> name(new char[tmpl.size() + 1]);
  std::memcpy(name.get(), tmpl.c_str(), tmpl.size() + 1);
  int fd = mkstemps(name.get(), 4);
  std::string errFile;
  if (fd >= 0) {
    errFile = name.get();
    if (write(fd, findings.data(), findings.size()) != static_cast<ssize_t>(findings.size())) errFile += " (short)";
    close(fd);
  }
  std::printf("Error (%d) checking %s\n", firstBad, fileName);
  TSL_PushStatus(1090010, firstBad, 0, "Error (%d) checking '%s' (Errfile '%s')", firstBad, fileName, errFile);
  return firstBad;
}

int TSL_CfgRebuild(const char* oldFile, const char* newFile) {
  if (!oldFile || !*oldFile || !newFile || !*newFile) {
    TSL_PushStatus(1090020, -2, 0, "Error (%d) rebuilding '%s' as '%s'", -2, oldFile ? oldFile : "",
                   newFile ? newFile : "");
    return -2;
  }
  if (access(newFile, F_OK) == 0) {
    TSL_PushStatus(1090020, -29, 0, "Error (%d) rebuilding '%s' as '%s'", -29, oldFile, newFile);
    return -29;
  }
  TCFG old;
  int rc = OpenForScan(old, oldFile);
  if (rc != 0) {
    TSL_PushStatus(1090020, rc, 0, "Error (%d) rebuilding '%s' as '%s'", rc, oldFile, newFile);
    return rc < 0 ? rc : -1;
  }
  TCFG fresh;
  fresh.value.assign(TSL_CFG_MAXVALUE, 0);
  BindRecord(&fresh);
  rc = dbcreate(&fresh.fcb, newFile, fresh.recbuf, sizeof fresh.recbuf, 'E', 1, nullptr);
  if (rc != 0) {
    mclose(&old.fcb);
    TSL_PushStatus(1090020, rc, 0, "Error (%d) rebuilding '%s' as '%s'", rc, oldFile, newFile);
    return rc;
  }
  csetfile(&fresh.fcb, 0);
  int addFail = 0;
  int walk = Walk(
      old,
      [&] {
        std::memcpy(fresh.parent, old.parent, sizeof fresh.parent);
        std::memcpy(fresh.name, old.name, sizeof fresh.name);
        fresh.type = old.type;
        fresh.size = old.size;
        std::memcpy(fresh.value.data(), old.value.data(), static_cast<size_t>(old.size));
        fresh.desc[4].size = static_cast<uint16_t>(old.size);
        int a = dadd(&fresh.fcb, fresh.desc);
        if (a != 0) addFail = a;
        return a;
      },
      [](int, int32_t) {});  // unreadable records are what a rebuild leaves behind
  cflush(&fresh.fcb);
  int crc = mclose(&fresh.fcb);
  mclose(&old.fcb);
  rc = addFail ? addFail : (walk ? walk : crc);
  if (rc != 0) {
    TSL_PushStatus(1090020, rc, 0, "Error (%d) rebuilding '%s' as '%s'", rc, oldFile, newFile);
    unlink(newFile);
  }
  return rc;
}
