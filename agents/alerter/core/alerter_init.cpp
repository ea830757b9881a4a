// The alerter's state: its settings, tables and log stores, and their release.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "alerter/alerter.h"
#include "alerter/events.h"
#include "alerter/id_files.h"
#include "alerter_internal.h"
#include "qorfiles/rudp.h"
#include "tsl/clock.h"
#include "tsl/status.h"

using talerter::Loc;

namespace {

// A LONG setting below path; false (with its message pushed) when the read fails.
bool Setting(HCFG cfg, const std::string& path, const char* name, int32_t def, int32_t* out, long location,
             const char* failure) {
  // A negative result is the failure case. The message goes through "%s", so a percent sign in the
  // text is not read as a format.
  if (TSL_CfgRead(cfg, path.c_str(), name, T_LONG, 4, &def, out, nullptr) < 0) {
    TSL_PushStatus(location, -1, 0, "%s", std::string(failure));
    return false;
  }
  return true;
}

// Fills table with size default rows. A size of 0 succeeds and leaves the table empty. A negative
// size is thrown as bad_alloc before the cast to size_t, which would turn -1 into a huge count, so
// it takes the same failure path as exhausted memory.
template <class Entry>
bool MakeTable(std::vector<Entry>& table, int32_t size, long location, const char* failure) {
  try {
    if (size < 0) throw std::bad_alloc();
    table.assign(static_cast<size_t>(size), Entry{});
    return true;
  } catch (const std::exception&) {
    TSL_PushStatus(location, -1, 0, "%s", std::string(failure));
    return false;
  }
}

}  // namespace

// Returns the number in the fifth comma-separated field plus 2: "a,b,c,d,1500" gives 1502. A null
// string, fewer than four commas, an empty fifth field or a number outside 0 to 100000 gives
// TALERTER_DEFAULT_ALERT_PORT.
int32_t TALERTER_AlertPortFromConnectString(const char* connectString) {
  if (connectString == nullptr) return TALERTER_DEFAULT_ALERT_PORT;
  const std::string cs = connectString;
  size_t start = 0;
  // Each pass steps over one comma, so after four passes start is the first character of the fifth
  // field.
  for (int field = 0; field < 4; ++field) {
    start = cs.find(',', start);
    if (start == std::string::npos) return TALERTER_DEFAULT_ALERT_PORT;
    ++start;
  }
  const size_t end = cs.find(',', start);
  // The field ends at the next comma or at the end of the string, and at most 31 characters of it
  // are read.
  std::string port = cs.substr(start, std::min<size_t>(end == std::string::npos ? cs.size() - start : end - start, 31));
  if (port.empty()) return TALERTER_DEFAULT_ALERT_PORT;
  char* stop = nullptr;
  // strtoll skips leading blanks itself and the loop below skips trailing ones, so "1500 " is
  // accepted while "1500x" leaves stop on the x and gives the default.
  const long long n = std::strtoll(port.c_str(), &stop, 10);
  // A field that is not a number is no port.
  while (stop != nullptr && (*stop == ' ' || *stop == '\t')) ++stop;
  if (stop == port.c_str() || (stop != nullptr && *stop != '\0')) return TALERTER_DEFAULT_ALERT_PORT;
  // strtoll saturates on overflow, so a number too long for it falls outside the range here. The
  // range is tested before the cast to 32 bits.
  return n >= 0 && n <= 100000 ? static_cast<int32_t>(n + 2) : TALERTER_DEFAULT_ALERT_PORT;
}

// Returns a structure that the caller releases with TALERTER_Free, or null with a message pushed.
// cfg, log and session are only kept, and TALERTER_Free does not close them. The early returns
// below drop the structure without calling TALERTER_Free, so whatever that function must release
// by hand has to be made after the last of them.
ALERTSTRUCT* TALERTER_Init(const char* agentName, HCFG cfg, const char* cfgPath, TSL_LOG* log, HTSESS session) {
  std::unique_ptr<ALERTSTRUCT> a;
  try {
    a = std::make_unique<ALERTSTRUCT>();
    a->configPath = cfgPath != nullptr ? cfgPath : "";
  } catch (const std::exception&) {
    TSL_PushStatus(Loc(10, 10), -1, 0, "Could not allocate memory for ALERTSTRUCT");
    return nullptr;
  }
  // A name longer than the field is cut, and the cut name is the one that the settings paths and
  // log stores use.
  std::strncpy(a->agentName, agentName != nullptr ? agentName : "", sizeof a->agentName - 1);
  a->cfg = cfg;
  a->log = log;
  a->session = session;
  // The widening comes before the multiplication, so the product is computed in 64 bits.
  a->startedHundredths = static_cast<int64_t>(TSL_ClockNow()) * 100;

  TSL_CfgRead(cfg, "QOR_INFO", "QorName", T_STRING, sizeof a->qorName, nullptr, a->qorName, nullptr);
  // The read may use the whole buffer, so the last byte is set here to keep the name terminated.
  a->qorName[sizeof a->qorName - 1] = '\0';

  char connect[128] = {};
  TSL_CfgRead(cfg, "LISTENERS/ENUM01", "CONNECTSTRING", T_STRING, 127, "", connect, nullptr);
  int32_t port = connect[0] != '\0' ? TALERTER_AlertPortFromConnectString(connect) : TALERTER_DEFAULT_ALERT_PORT;
  int32_t debug = 0;
  const int32_t off = 0;
  TSL_CfgRead(cfg, "QOR_INFO", "DebugReliableUDP", T_LONG, 4, &off, &debug, nullptr);
  if (debug != 0) {
    TRELIABLEUDP_setVerbose(1);
    TSL_LogWrite(log, 2, "Debug reliable UDP = %d", static_cast<int>(debug));
  }
  int32_t configured = port;
  // The port derived from the listener is the default here, and a configured one replaces it as it
  // stands, without the 2 added: listener 1500 gives 1502, but a setting of 1700 gives 1700. Only
  // a differing value is logged.
  TSL_CfgRead(cfg, "QOR_INFO", "AlertRelUDPPort", T_LONG, 4, &port, &configured, nullptr);
  if (configured != port) {
    port = configured;
    TSL_LogWrite(log, 2, "Alerter reliable UDP = %d", static_cast<int>(port));
  }
  a->alertRelUdpPort = port;

  const std::string path = std::string("Agents/") + a->agentName;
  int32_t users = 0, active = 0, extProcs = 0, attachments = 0;
  // The chain stops at the first failure, so one message is pushed and the later settings are not
  // read.
  if (!Setting(cfg, path, "UserArraySize", 10, &users, Loc(10, 20), "Error retreiving UserArraySize") ||
      !Setting(cfg, path, "ActiveArraySize", 10, &active, Loc(10, 30), "Error retreiving ActiveArraySize") ||
      !Setting(cfg, path, "ExtProcArraySize", 10, &extProcs, Loc(10, 40), "Error retreiving ExtProcArraySize") ||
      !Setting(cfg, path, "AttachArraySize", 10, &attachments, Loc(10, 50), "Error retreiving AttachArraySize"))
    return nullptr;
  // Both last ids come from files under configPath, not from cfg. A failed read ends the start
  // instead of going on with an id that was not read.
  if (TALERTER_ReadIdFile(a->configPath.c_str(), TALERTER_INCIDENT_ID_FILE, &a->lastIncidentId, 0) != 0) {
    TSL_PushStatus(Loc(10, 60), -1, 0, "Error retreiving Last Incident ID");
    return nullptr;
  }
  if (TALERTER_ReadIdFile(a->configPath.c_str(), TALERTER_ACTION_ID_FILE, &a->lastActionId, 0) != 0) {
    TSL_PushStatus(Loc(10, 70), -1, 0, "Error retreiving Last Action ID");
    return nullptr;
  }
  if (!Setting(cfg, path, "DefaultSynchInterval", 15, &a->defaultSynchInterval, Loc(10, 80),
               "Error retreiving Minimum Incident Display Time") ||
      !Setting(cfg, path, "MessageTimeoutMS", 1000, &a->messageTimeoutMs, Loc(10, 80),
               "Error retreiving message timeout") ||
      !Setting(cfg, path, "ReplyTimeoutMS", 10000, &a->replyTimeoutMs, Loc(10, 80), "Error retreiving reply timeout") ||
      !Setting(cfg, path, "MinRamForSpawn", 500, &a->minRamForSpawn, Loc(10, 85),
               "Error retrieving minimum RAM in order to spawn an external process."))
    return nullptr;

  if (!MakeTable(a->users, users, Loc(10, 90), "Could not allocate memory for User Array") ||
      !MakeTable(a->incidents, active, Loc(10, 100), "Could not allocate memory for Active Array") ||
      !MakeTable(a->extProcs, extProcs, Loc(10, 110), "Could not allocate memory for External Process Array") ||
      !MakeTable(a->attachments, attachments, Loc(10, 120), "Could not allocate memory for Attachment Array"))
    return nullptr;
  a->actionQueue = TSL_CreateLList(sizeof(TALERTER_ACTIONQ_ENTRY), 0, TSL_TYPE_LONG, 4);
  if (a->actionQueue == nullptr) {
    TSL_PushStatus(Loc(10, 130), -1, 0, "Could not allocate memory for Action Queue");
    return nullptr;
  }
  a->lastAttachHandle = 0;

  // This reports no failure: the alerter starts even when a store could not be opened, so
  // incidentLog, eventLog and eventLogRecord may be null afterwards.
  talerter::OpenLogStores(a.get());
  return a.release();
}

// Accepts null and a structure whose log stores are missing. The unique_ptr deletes the structure
// last, after the handles in it have been released.
void TALERTER_Free(ALERTSTRUCT* alert) {
  if (alert == nullptr) return;
  std::unique_ptr<ALERTSTRUCT> a(alert);
  // Rows still kept are stored; their answers go while there is a session.
  TALERTER_FlushEventLog(alert);
  // The stores close after the flush, which still has rows to put into the event log, and before
  // the dictionaries they were given are freed.
  if (a->incidentLog != nullptr) TSTORE_Close(a->incidentLog);
  if (a->eventLog != nullptr) TSTORE_Close(a->eventLog);
  if (a->eventLogRecord != nullptr) TRESULT_destroy(a->eventLogRecord);
  // free accepts null, so a dictionary that was not made needs no test.
  std::free(a->incidentLogDict);
  std::free(a->eventLogDict);
  std::free(a->incidentListDict);
  std::free(a->actionListDict);
  if (a->actionQueue != nullptr) TSL_FreeLList(a->actionQueue);
}
