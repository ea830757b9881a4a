// The export run: the log, the collection entry, the store and the walk over its records
// in time order from the start to the end.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "store/tstore.h"
#include "store_walk.h"
#include "storedump/storedump.h"
#include "tsl/cfg.h"
#include "tsl/log.h"
#include "tsl/result.h"
#include "tsl/status.h"
#include "tsl/strings.h"

namespace storedump {

namespace {

constexpr long kLocConfigMissing = 45010010;
constexpr long kLocCollectionMissing = 45010020;
constexpr long kLocWalk = 45010030;
constexpr long kLocWrite = 45010040;
constexpr size_t kStoreNameKept = 1024;

// Why a line was not written: the file's error, or a time without a local time.
std::string WriteError(FILE* file) {
  return std::ferror(file) ? std::string(std::strerror(errno)) : std::string("its time has no local time");
}

bool Opened(TSL_LOG* log) { return log != nullptr && reinterpret_cast<intptr_t>(log) != -1; }

// Every line goes in as plain text: a "%" in a path or name is written as it stands.
void Log(TSL_LOG* log, const std::string& text) { TSL_LogWrite(log, 0, "%s", text); }

// The log's end after a failure: the status stack with the cause, then the log closed.
int Fail(TSL_LOG* log, int code, bool withStack = true) {
  if (withStack) TSL_PrintStatusToLog(log, 0, 1);
  TSL_LogClose(log);
  return code;
}

// The store's path from the collection entry of the configuration database; false with
// the log lines and a status entry of the cause.
bool InitializeConfigStructure(const Parameters& p, TSL_LOG* log, std::string* storePath) {
  const std::string config = PathFrom(p.configFile, "");
  struct stat st {};
  // The configuration layer would create a missing database empty.
  if (::stat(config.c_str(), &st) != 0) {
    TSL_PushStatus(kLocConfigMissing, -1, 0, "Configuration database %s does not exist", config);
    Log(log, "Error: Opening Config File (" + p.configFile + ")");
    return false;
  }
  HCFG cfg = TSL_CfgOpen(config.c_str(), 0);
  if (TSL_CfgBadHandle(cfg)) {
    Log(log, "Error: Opening Config File (" + p.configFile + ")");
    return false;
  }
  // The repository agent keys a collection by its entity, which may or may not name its
  // server: "QOR1.HOST1" finds the entry of QOR1.HOST1 or, when there is none, of HOST1.
  std::string entity = p.serverEntity;
  std::string key = "HISTORY/COLLECTIONS/" + entity + "/" + p.storeName;
  char collection[64] = {};
  char path[256] = {};
  bool ok = TSL_CfgRead(cfg, key.c_str(), "COLLECTION", T_STRING, 33, nullptr, collection, nullptr) >= 0;
  if (const size_t dot = entity.find('.'); !ok && dot != std::string::npos && dot + 1 < entity.size()) {
    const std::string bare = entity.substr(dot + 1);
    const std::string bareKey = "HISTORY/COLLECTIONS/" + bare + "/" + p.storeName;
    if (TSL_CfgRead(cfg, bareKey.c_str(), "COLLECTION", T_STRING, 33, nullptr, collection, nullptr) >= 0) {
      ok = true;
      entity = bare;
      key = bareKey;
    }
  }
  if (!ok) {
    TSL_PushStatus(kLocCollectionMissing, -1, 0, "No COLLECTION under %s in %s", key, config);
    Log(log, "Error: Collection " + p.serverEntity + "." + p.storeName + " not found");
  } else {
    TSL_CfgRead(cfg, key.c_str(), "PATH", T_STRING, 129, "", path, nullptr);
    path[sizeof path - 1] = '\0';
    // Without a PATH the repository agent keeps the store at its default place.
    std::string where = path;
    if (where.empty()) where = "..\\data\\" + entity + "\\" + p.storeName;
    // A relative path is the repository agent's, which runs in bin/.
    *storePath = PathFrom(where, ProgramFolder());
  }
  TSL_CfgClose(cfg);
  return ok;
}

}  // namespace

int ConversionProgress(TSTORE_DELAYCALLBACK* record, long code) {
  TSL_LOG* log = record != nullptr ? static_cast<TSL_LOG*>(record->userData) : nullptr;
  static const char kBack[] = "\b\b\b\b\b\b\b\b\b\b";
  if (code >= 0 && code <= 100) {
    std::printf("%s%3ld%% done.", kBack, code);
  } else if (code == -100) {
    std::printf("Converting TSTORE to new format.  ");
    Log(log, "Converting TSTORE to new format.");
  } else if (code == -1) {
    std::printf("  0%% done.");
  } else if (code == -2) {
    std::printf("%s100%% done.\nConversion completed.\n", kBack);
    Log(log, "Conversion completed.");
  } else if (code == -3 || code == -4) {
    std::printf("\nError in converter.\n");
    Log(log, "Error in converter.");
  } else {
    std::printf("\nUnknown delay callback from converter.\n");
    Log(log, "Unknown delay callback from converter.");
  }
  std::fflush(stdout);
  return 0;
}

int Run(const Parameters& p) {
  TSL_LOG* log = TSL_LogOpen(nullptr, PathFrom(p.logFile, "").c_str());
  if (!Opened(log)) return kExitLog;

  int64_t start = p.start, end = p.end;
  std::string lineEnd;
  if (!p.converted) {
    if (ConvertDateTime(p.startDate.c_str(), p.startTime.c_str(), &start) != 0) {
      Log(log, "Error: Invalid Start YYYY/MM/DD (" + p.startDate + ") and HH:MM:SS (" + p.startTime + ")!");
      return Fail(log, kExitStart, false);
    }
    if (ConvertDateTime(p.endDate.c_str(), p.endTime.c_str(), &end) != 0) {
      Log(log, "Error: Invalid End YYYY/MM/DD (" + p.endDate + ") and HH:MM:SS (" + p.endTime + ")!");
      return Fail(log, kExitEnd, false);
    }
    if (end < start) {
      Log(log, "Error: End YYYY/MM/DD (" + p.endDate + ") and HH:MM:SS (" + p.endTime + ") < Start YYYY/MM/DD (" +
                   p.startDate + ") and HH:MM:SS (" + p.startTime + ")!");
      return Fail(log, kExitRange, false);
    }
    if (!LineEnd(p.separator, &lineEnd)) {
      Log(log, "Error: Record separator must be either CRLF or LF!");
      return Fail(log, kExitSeparator, false);
    }
  } else if (!LineEnd(p.separator, &lineEnd)) {
    lineEnd = "\n";
  }

  std::string storePath;
  if (!p.storePath.empty()) {
    storePath = PathFrom(p.storePath, "");
  } else if (!InitializeConfigStructure(p, log, &storePath)) {
    Log(log, "Error: Initialize Config Structure failed!");
    return Fail(log, kExitConfig);
  }
  Log(log, "Config Structure initialized.");

  TSTORE_DELAYCALLBACK progress{5, log, ConversionProgress, ConversionProgress, ConversionProgress};
  TSTORE* store = TSTORE_Open(storePath.c_str(), 1, &progress);
  if (store == nullptr) {
    Log(log, "Error: TSTORE_Open failed for '" + storePath + "'");
    return Fail(log, kExitStoreOpen);
  }
  const TDICT* dict = TSTORE_GetStoreDictionary(store);
  if (dict == nullptr) {
    Log(log, "Error: TSTORE_getDictionary failed");
    TSTORE_Close(store);
    return Fail(log, kExitDictionary);
  }
  std::string name = TSTORE_GetStoreName(store);
  if (name.size() > kStoreNameKept) name.resize(kStoreNameKept);
  Log(log, "TSTORE_Open: Store " + name + " opened");

  StoreWalk walk;
  if (!walk.Open(store, start, end)) {
    Log(log, "Error: reading the store's partitions failed");
    walk.Close();
    TSTORE_Close(store);
    return Fail(log, kExitStoreOpen);
  }

  const std::string output = PathFrom(p.outputFile, "");
  FILE* file = std::fopen(output.c_str(), "wb");
  if (file == nullptr) {
    TSL_PushStatus(kLocWrite, -1, errno, "Could not create %s: %s", output, std::string(std::strerror(errno)));
    Log(log, "Error: fopen output file (" + p.outputFile + ") failed!");
    walk.Close();
    TSTORE_Close(store);
    return Fail(log, kExitOutputOpen);
  }
  auto closeFile = [&] {
    std::fflush(file);
    std::fclose(file);
  };
  // The header reaches the file before the first record: a file that cannot take it fails here.
  if (WriteOutputHeader(file, dict, lineEnd) != 0 || std::fflush(file) != 0) {
    TSL_PushStatus(kLocWrite, -1, errno, "Could not write the header line to %s: %s", output, WriteError(file));
    Log(log, "Error: WriteOutputHeader failed!");
    walk.Close();
    TSTORE_Close(store);
    const int rc = Fail(log, kExitHeader);
    closeFile();
    return rc;
  }

  long records = 0;
  std::string line;
  while (const TRESULT* r = walk.Next()) {
    if (WriteOutputDetail(file, r, dict, lineEnd, &line) != 0) {
      TSL_PushStatus(kLocWrite, -1, errno, "Could not write the lines of the record stamped %ld to %s: %s",
                     long(TRESULT_getTimeStamp(r)), output, WriteError(file));
      Log(log, "Error: WriteOutputDetail failed!");
      walk.Close();
      TSTORE_Close(store);
      const int rc = Fail(log, kExitDetail);
      closeFile();
      return rc;
    }
    ++records;
  }
  // A walk that broke off is no export of the range.
  if (walk.failed()) {
    TSL_PushStatus(kLocWalk, -1, 0, "The walk over store %s broke off after %ld records", name, records);
    Log(log, "Error: reading the store failed after " + std::to_string(records) + " records!");
    walk.Close();
    TSTORE_Close(store);
    const int rc = Fail(log, kExitDetail);
    closeFile();
    return rc;
  }
  walk.Close();

  // Buffered lines meet a full disk or a size limit only here: the file would lack its end.
  bool written = true;
  if (std::fflush(file) != 0) {
    TSL_PushStatus(kLocWrite, -1, errno, "Could not write to %s: %s", output, std::string(std::strerror(errno)));
    Log(log, "Error: fflush output file (" + p.outputFile + ") failed!");
    written = false;
  }
  if (std::fclose(file) != 0) {
    TSL_PushStatus(kLocWrite, -1, errno, "Could not close %s: %s", output, std::string(std::strerror(errno)));
    Log(log, "Error: fclose output file (" + p.outputFile + ") failed!");
    written = false;
  }
  if (!written) {
    TSTORE_Close(store);
    return Fail(log, kExitDetail);
  }

  if (TSTORE_Close(store) != 0) {
    Log(log, "Error: TSTORE_Close (" + name + ") failed!");
    return Fail(log, kExitStoreClose);
  }
  Log(log, "TSTORE_Close: Store " + name + " closed");
  Log(log, std::to_string(records) + " records processed.");
  TSL_LogClose(log);
  return kExitDone;
}

}  // namespace storedump
