// Everything between the process start and the first pass of the service loop.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "qorfiles/rudp.h"
#include "qorfiles/settings.h"
#include "tqor/server_state.h"
#include "tsl/signals.h"
#include "tsl/status.h"

namespace {

// Takes a server handle with an open configuration and log up to the point where the service loop
// can run. TQOR_Begin works strictly downwards: settings first, then the data file brought to its
// current format and opened, then listeners, agents, security, remote logins, monitor data and
// heartbeat. Later steps use what earlier ones left in q, such as the data path, the listener
// slots and the security handle. A fatal step returns -1 at once; lesser failures are logged or
// pushed as a status and the start goes on.
constexpr const char* kInfo = "QOR_INFO";

// Pushes the status and gives back -1, so that a failing step can be written as a single return.
// It undoes nothing: what TQOR_Begin has put into q by then stays there.
int Fatal(long location, long rc, const std::string& text) {
  TSL_PushStatus(location, rc, 0, "%s", text);
  return -1;
}

// True for a directory as well as a file, and false for any failure of stat, a path that may not
// be searched included.
bool Exists(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0;
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold for non-ASCII letters.
std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Converts an old QOR data file into the current format. 0, or -1 when fatal.
int ConvertQorData(HTQOR q) {
  // A file of the fixed name QorData in the working directory is converted straight to the
  // configured path. Renaming it afterwards keeps the next start from converting it again over
  // newer data, but a failed rename does not stop this start.
  if (Exists("QorData")) {
    if (TQORDATA_convertOldFile("QorData", q->qorDataPath) != 0)
      return Fatal(15175050, -1, "Could not convert QorData to new QOR Data file format.");
    if (std::rename("QorData", "QorData.old") != 0)
      TSL_PushStatus(15175052, -1, 0, "Could not rename QorData to QorData.old after conversion.");
  }
  // No data file yet is a normal first start: there is nothing to convert.
  if (!Exists(q->qorDataPath)) return 0;
  int current = 0;
  if (TQORDATA_isCurrentFormat(q->qorDataPath, &current) != 0)
    return Fatal(15175060, -1,
                 std::string("Could not determine if QOR Data file ") + q->qorDataPath + " is in the latest format.");
  if (current) return 0;
  // With the default path, ../cfg/qordata.txt is converted into ../cfg/qordata.txt.txt, and the
  // old file ends as ../cfg/qordata.txt.old.
  const std::string oldPath = q->qorDataPath;
  const std::string newPath = oldPath + ".txt";
  const std::string oldName = oldPath + ".old";
  // The new path must fit the setting, or the server would open a file other than the one written.
  if (newPath.size() >= sizeof q->qorDataPath ||
      TQORDATA_convertOldFile(oldPath.c_str(), newPath.c_str()) != 0)
    return Fatal(15175062, -1, "Could not convert " + oldPath + " to new QOR Data file format.");
  // The configuration is changed before the old file is renamed. If the write fails, the old file
  // and the old setting still belong together and the next start can try again. The length counts
  // the terminating zero.
  if (TSL_CfgWrite(q->cfg, kInfo, "QorDataPath", T_STRING, static_cast<long>(newPath.size() + 1), newPath.c_str()) < 0)
    return Fatal(15175064, -1, "Could not update config file with new QorDataPath after conversion.");
  TQOR_CopyField(q->qorDataPath, sizeof q->qorDataPath, newPath.c_str());
  // Not fatal, because the setting and q already name the converted file.
  if (std::rename(oldPath.c_str(), oldName.c_str()) != 0)
    TSL_PushStatus(15175066, -1, 0, "Could not rename %s to %s after conversion.", oldPath, oldName);
  return 0;
}

// The recorder is initialised whatever the mode, so q->recorder is set up even with the default
// NONE. Returns nothing: a recording that cannot be opened does not stop the start.
void StartSimulation(HTQOR q) {
  TSL_ComboInit(&q->recorder);
  char sim[81] = {};
  tqor::ReadStringSetting(q->cfg, kInfo, "Simulate", sizeof sim, "NONE", sim);
  const std::string mode = Upper(sim);
  if (mode == "RECORD") {
    if (TSL_ComboOpenRecorder(&q->recorder, "trecord.trc", 4096) == 0) {
      std::printf("---===**** STARTED IN RECORD MODE ***===---\n");
      TSL_LogWrite(q->log, 2, "---===**** STARTED IN RECORD MODE ***===---");
    }
  } else if (mode == "PLAYBACK") {
    if (TSL_ComboOpenPlayer(&q->recorder, "trecord.trc") == 0) {
      std::printf("---===**** STARTED IN PLAYBACK MODE ***===---\n");
      TSL_LogWrite(q->log, 2, "---===**** STARTED IN PLAYBACK MODE ***===---");
    } else {
      std::printf("ERROR: Could not start in playback mode.\n");
      TSL_LogWrite(q->log, 1, "Could not start in playback mode.");
    }
  }
  // Standard output is fully buffered when it goes to a file or pipe; without the flush the banner
  // could appear much later.
  std::fflush(stdout);
}

// A LONG setting that, when present, goes into the environment of the same name.
void CopyToEnvironment(HTQOR q, const char* key) {
  int32_t v = 0;
  // No default is passed, so an absent key leaves a variable inherited from the parent process as
  // it is; a present one overwrites it.
  if (tqor::ReadLongSetting(q->cfg, kInfo, key, nullptr, &v) != 0) return;
  ::setenv(key, std::to_string(v).c_str(), 1);
  // The key becomes part of the format string and so must not contain a percent sign.
  TSL_LogWrite(q->log, 2, (std::string(key) + " set to %ld").c_str(), static_cast<long>(v));
}

}  // namespace

int TQOR_Begin(HTQOR q) {
  if (q == nullptr) return -1;
  TSL_TrapSignals("QOR");
  TSL_TrapChildSignal();
  q->startTime = q->secondStartTime = std::time(nullptr);

  HCFG cfg = q->cfg;
  if (tqor::ReadStringSetting(cfg, kInfo, "QorName", 32, "", q->qorName) < 0)
    return Fatal(15175010, -1, "Error getting QORNAME!");
  TSL_LogWrite(q->log, 2, "QorName = %s", q->qorName);

  char version[32] = {};
  // The configured value is read but not kept: the version the server reports is the built-in
  // TQOR_VERSION.
  if (tqor::ReadStringSetting(cfg, kInfo, "Version", 32, "", version) == -1)
    return Fatal(15175022, -1, "Error getting QORVersion!");
  TQOR_CopyField(q->version, sizeof q->version, TQOR_VERSION);
  TSL_LogWrite(q->log, 2, "QorVersion = %s", q->version);

  if (tqor::ReadStringSetting(cfg, kInfo, "DomainName", 32, "DEFAULT", q->domainName) < 0)
    return Fatal(15175024, -1, "Error getting QORDOMAIN!");
  TSL_LogWrite(q->log, 2, "QorDomain = %s", q->domainName);
  const int32_t zero = 0, one = 1;
  int32_t id = 0;
  if (tqor::ReadLongSetting(cfg, kInfo, "QorID", &zero, &id) < 0) return Fatal(15175034, -1, "Error getting QorID!");
  // The id is kept unsigned, so a configured -1 is logged as 4294967295; code that compares it
  // with signed ids casts it back to int32_t.
  q->qorId = static_cast<uint32_t>(id);
  TSL_LogWrite(q->log, 2, "QorID = %lu", static_cast<unsigned long>(q->qorId));

  char hostAddr[64] = {};
  // Without a default, a result of 0 means that the key is really there; only then is a local
  // address set and marked as known.
  if (tqor::ReadStringSetting(cfg, "/", "HostAddr", sizeof hostAddr, nullptr, hostAddr) == 0) {
    TSL_LogWrite(q->log, 2, "HostAddr parameter found as %s", hostAddr);
    TIPC_SetLocalAddress(hostAddr);
    q->localAddressKnown = true;
  }

  if (tqor::ReadStringSetting(cfg, kInfo, "QorDataPath", 128, "../cfg/qordata.txt", q->qorDataPath) < 0)
    return Fatal(15175036, -1, "Error getting QORDATAPATH!");
  TSL_LogWrite(q->log, 2, "QorDataPath = %s", q->qorDataPath);
  int32_t v = 0;
  if (tqor::ReadLongSetting(cfg, kInfo, "MustEncryptFlag", &one, &v) < 0)
    return Fatal(15175038, -1, "Error getting qor's MustEncryptMethod!");
  q->mustEncryptFlag = v;
  TSL_LogWrite(q->log, 2, "MustEncryptFlag = %ld", static_cast<long>(v));
  if (tqor::ReadStringSetting(cfg, kInfo, "EncryptList", 128, " ", q->encryptList) < 0)
    return Fatal(15175040, -1, "Error getting qor's EncryptList");
  TSL_LogWrite(q->log, 2, "QorEncryptList = %s", q->encryptList);
  if (tqor::ReadLongSetting(cfg, kInfo, "AutoUpdateQorData", &one, &v) < 0)
    return Fatal(15175045, -1, "Error getting AutoUpdateQorData!");
  q->autoUpdateQorData = v;
  TSL_LogWrite(q->log, 2, "AutoUpdateQorData = %ld", static_cast<long>(v));

  struct LongSetting {
    const char* key;
    int32_t dflt;
    int32_t* field;
    const char* text;
  };
  const LongSetting longs[] = {
      {"MaxWaitForLogin", 60, &q->maxWaitForLogin, "MaxWaitForLogin = %ld"},
      {"MaxWaitForVLogin", 60, &q->maxWaitForVLogin, "MaxWaitForVLogin = %ld"},
      {"MaxBlockForQor2Qor", 10, &q->maxBlockForQor2Qor, "MaxBlockForQor2Qor = %ld"},
      {"Timeout", -1, &q->timeout, "Timeout = %ld"},
      {"BCastFreq", 600, &q->bcastFreq, "BCastFreq = %ld"},
      {"Whirlygig", 0, &q->whirlygig, "Whirlygig = %ld"},
      {"IdleMS", 5, &q->idleMs, "IdleMS = %ld"},
  };
  // The default is stored before the read, and the result of the read is not looked at, so a
  // failed read does not stop the start.
  for (const auto& s : longs) {
    *s.field = s.dflt;
    tqor::ReadLongSetting(cfg, kInfo, s.key, &s.dflt, s.field);
    TSL_LogWrite(q->log, 2, s.text, static_cast<long>(*s.field));
    // The row is recognised by the address of its field. Buffering is switched off here, before
    // StartSimulation prints anything, as setvbuf has to come before output on the stream.
    if (s.field == &q->whirlygig && q->whirlygig != 0) std::setvbuf(stdout, nullptr, _IONBF, 0);
  }
  TQOR_ReadGuardSettings(q);
  CopyToEnvironment(q, "VZK_TCPDELAYMS");
  const int32_t retries = 3;
  tqor::ReadLongSetting(cfg, kInfo, "AGENTRETRIES", &retries, &q->agentRetries);
  TSL_LogWrite(q->log, 2, "AGENTRETRIES = %ld", static_cast<long>(q->agentRetries));
  CopyToEnvironment(q, "VZK_TCPRETRIES");
  tqor::ReadLongSetting(cfg, kInfo, "DisableUDPAlerts", &zero, &q->disableUdpAlerts);

  // Must come before TQORDATA_create, because a conversion can change q->qorDataPath.
  if (ConvertQorData(q) != 0) return -1;
  q->qorData = TQORDATA_create(q->qorDataPath);
  if (q->qorData == nullptr) return Fatal(15175068, 0, "Could not create QOR Data object.");

  StartSimulation(q);

  char names[1024] = {};
  // One byte less than the buffer is offered, so the zeroed last byte ends the list. Without any
  // listener entry the server still starts.
  long n = TSL_CfgBldNameList(cfg, "LISTENERS", T_KEY, sizeof names - 1, names);
  if (n > 0 && TQOR_AddListenerFromConfig(q, names) != 0)
    return Fatal(15285020, -1, "A client listener could not be opened: the server does not start.");

  q->heartbeatPort = TQOR_DEFAULT_HB_PORT;
  char enumCs[64] = {};
  if (tqor::ReadStringSetting(cfg, "LISTENERS/ENUM01", "CONNECTSTRING", sizeof enumCs, nullptr, enumCs) == 0)
    q->heartbeatPort = TQOR_HeartbeatPortFrom(enumCs);

  std::memset(names, 0, sizeof names);
  n = TSL_CfgBldNameList(cfg, "AGENTS", T_KEY, sizeof names - 1, names);
  if (n > 0) TQOR_ReadAgentDefinitions(q, names);
  TQOR_StartAutoAgents(q);

  // A failed broadcast requests a stop but does not return; the remaining steps still run.
  if (TQOR_BroadcastQorRequests(q) != 0) {
    TQOR_RequestStop(q);
    TSL_PushStatus(15175080, 0, 0, "Error building QOR list!");
  }

  char clientCs[64] = {};
  const TQOR_LISTENER& first = q->listeners[0];
  // Only listener slot 0 supplies the published connect string; if it is not open, clientCs stays
  // empty and the check below skips publishing.
  if (first.inUse && first.ipc != nullptr) {
    char buf[128] = {};
    if (TIPC_GetClientConnectString(first.ipc, buf, sizeof buf) == 0) TQOR_CopyField(clientCs, sizeof clientCs, buf);
  }
  // A QOR without a name or a listener has no line that a reader of the QOR data file could
  // use; it still runs, as a server that others do not find.
  if (q->qorName[0] == '\0' || clientCs[0] == '\0') {
    TSL_LogWrite(q->log, 2, "This QOR has no name or no client listener; it is not added to the QOR data file.");
  } else if (TQOR_PutQorInfo(q, static_cast<long>(q->qorId), q->qorName, q->domainName, clientCs) != 0) {
    return Fatal(15175087, 0, "Could not add QOR Info object for this QOR to QOR Data.");
  }

  // Opened before the remote logins. The checks of incoming virtual logins look users up through
  // this handle and refuse them when it is null.
  q->security = TSEC_Begin("QorSec");
  if (q->security == nullptr) {
    TSL_LogWrite(q->log, 2, "Error in TSEC_Begin");
    return -1;
  }

  if (TQOR_AutoLoginQors(q) != 0) TSL_PushStatus(15175090, 0, 0, "Error logging in to remote QORs!");

  tqor::ReadStringSetting(cfg, kInfo, "QorMonitorDataPath", 128, "../cfg/qormonitor.txt", q->qorMonitorDataPath);
  q->monitorData = TQORMON_create(q->qorMonitorDataPath);
  TQOR_LoadQorList(q);
  if (q->monitorData == nullptr) return Fatal(15175068, -1, "Could not create QOR MONITOR Data object.");
  TQOR_HBLoadPartners(q);
  TQOR_HBStart(q);

  TQOR_CopyField(q->buildSuffix, sizeof q->buildSuffix, TQOR_BUILD_SUFFIX);
  int32_t debugRudp = 0;
  tqor::ReadLongSetting(cfg, kInfo, "DebugReliableUDP", &zero, &debugRudp);
  if (debugRudp != 0) TRELIABLEUDP_setVerbose(debugRudp);
  return 0;
}
