// The collector's start in-process: the host entity, the collector's data and its
// settings, the agent database and the trace flag, each read back from the databases and
// the log they write.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nuv/collector.h"
#include "nuv/os_probes.h"
#include "testkit/host_tools.h"
#include "tsl/cfg.h"
#include "tsl/cfgschema.h"
#include "tsl/entity.h"
#include "tsl/status.h"
#include "tsl/sysinfo.h"

namespace {

// Starts the collector inside the test process against a throwaway settings database and log, then
// compares what it left behind with tables of expected values. Each test writes settings through
// the fixture's helpers, runs TNUV_Init, TNUV_OpenAgentConfig or TNUV_CollectorStart, and reads
// the result from the returned data, the entity records, the status queue or the log text. The
// settings database and the log are shared by all rounds of a test, so loops clear or delete what
// the round before stored. The fixture holds the collector's data so that TearDown can free it
// when a fatal check leaves a test early.
class CollectorStart : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    cfg = TSL_CfgOpen((dir.path() + "/vzkscom.cfg").c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(cfg));
    Str("QOR_INFO", "QorName", "QOR7");
    // The log's path and switch are stored before TSL_LogOpen gets the database. The path is the
    // temporary directory, where LogText later looks for NUV.log.
    Str("LOGFILE/DEFAULT", "PATH", dir.path().c_str());
    Long("LOGFILE/DEFAULT", "LOGGING", 1);
    log = TSL_LogOpen(cfg, "NUV");
    ASSERT_NE(log, nullptr);
  }
  void TearDown() override {
    // Teardown runs in reverse order of the setup: the collector's data was built on the log and
    // the database, so it goes first. It is null when a test has already freed it and cleared the
    // pointer.
    if (data != nullptr) TNUV_FreeCollData(data);
    TSL_LogClose(log);
    TSL_CfgClose(cfg);
    TSL_ResetStatus(1);
  }
  void Str(const char* parent, const char* name, const char* v) {
    // The length counts the terminating zero, so "QOR7" is stored as 5 bytes. A failed ASSERT in
    // this helper returns from the helper alone; the test is marked as failed but carries on.
    ASSERT_GE(TSL_CfgWrite(cfg, parent, name, T_STRING, static_cast<long>(std::strlen(v) + 1), v), 0);
  }
  void Long(const char* parent, const char* name, int32_t v) {
    ASSERT_GE(TSL_CfgWrite(cfg, parent, name, T_LONG, 4, &v), 0);
  }
  void Entity(const char* name, long type) {
    // Value initialisation leaves the other fields zero, so an existing entity starts with an
    // empty version and a stdRule of 0.
    TSL_ENTITY e{};
    std::strcpy(e.name, name);
    e.type = type;
    ASSERT_EQ(TSL_WriteEntityInfo(cfg, &e), 0);
  }
  size_t EntityCount() {
    TSL_ENTITY_SUMMARY* list = nullptr;
    // The list is handed over to the caller, which has to free it; with no entries the pointer may
    // still be null, which free accepts. A negative result counts as no entities.
    const long n = TSL_GetEntities(cfg, 0, 0, &list);
    std::free(list);
    return n > 0 ? static_cast<size_t>(n) : 0;
  }
  std::string LogText() { return testkit::ReadWholeFile(dir.path() + "/NUV.log"); }
  std::string LastStatus() {
    // Joins location and text, as in "10010080 Could not allocate memory for Object Array", so one
    // comparison covers both. With no status to fetch the result is an empty string.
    TSL_STATUS st{};
    if (TSL_GetLastStatus(&st) != 0) return "";
    return std::to_string(st.location) + " " + st.text;
  }
  long EntityType(const char* name, std::string* version = nullptr, long* stdRule = nullptr) {
    TSL_ENTITY e{};
    if (TSL_GetEntityInfo(cfg, name, &e) != 0) {
      // A miss is an answer here, not an error, so the queue is reset to keep it out of the test's
      // later status count. The two output arguments stay as the caller set them.
      TSL_ResetStatus(0);
      return -1;
    }
    if (version != nullptr) *version = e.version;
    if (stdRule != nullptr) *stdRule = e.stdRule;
    return e.type;
  }

  testkit::TempDir dir{"nuv_start"};
  HCFG cfg = nullptr;
  TSL_LOG* log = nullptr;
  COLLDATA* data = nullptr;
};

TEST_F(CollectorStart, TheHostEntityIsRegisteredOnceUnderAFreeName) {
  char osVer[32] = {};
  ASSERT_EQ(TSL_GetSystemOSVer(osVer, sizeof osVer), 0);
  struct Case {
    const char* name;
    const char* agent;
    std::vector<std::pair<const char*, long>> existing;
    const char* registered;  // nullptr: nothing new
    long type;
    long stdRule;
  };
  // The host name LINUX falls back to LINUX_OS when another type holds it, and nothing is added
  // when both are held or a host entity exists under another name such as BOX. The agent name is
  // given as "vUv" to show that its case does not matter; a LINUX of the NUV type does not stop
  // VUV from being registered.
  const Case cases[] = {
      {"a fresh database", "NUV", {}, "LINUX", TSL_ENT_NUV, 0},
      {"the name taken by another type", "NUV", {{"LINUX", TSL_ENT_SYBASE}}, "LINUX_OS", TSL_ENT_NUV, 0},
      {"a host entity there already", "NUV", {{"BOX", TSL_ENT_NUV}}, nullptr, 0, 0},
      {"both names taken: nothing is overwritten", "NUV", {{"LINUX", TSL_ENT_SYBASE}, {"LINUX_OS", TSL_ENT_ORACLE}},
       nullptr, 0, 0},
      {"a VUV agent", "vUv", {{"LINUX", TSL_ENT_NUV}}, "VUV", TSL_ENT_VUV, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture stores no entities, so the first round may have nothing to delete; results down
    // to -3 are accepted for that reason.
    ASSERT_GE(TSL_CfgDelete(cfg, "", "ENTITIES", 1), -3);
    for (const auto& [name, type] : c.existing) Entity(name, type);
    data = TNUV_Init(cfg, log, c.agent);
    ASSERT_NE(data, nullptr) << LastStatus();
    TNUV_FreeCollData(data);
    data = nullptr;
    for (const auto& [name, type] : c.existing) EXPECT_EQ(EntityType(name), type) << name << " kept";
    // The total catches an extra record under an unexpected name, which the lookups by name would
    // miss. With LINUX taken by another type it is 1 + 1 = 2; with both names taken it stays 2 + 0
    // = 2.
    EXPECT_EQ(EntityCount(), c.existing.size() + (c.registered != nullptr ? 1 : 0));
    if (c.registered == nullptr) continue;
    std::string version;
    long stdRule = -1;
    EXPECT_EQ(EntityType(c.registered, &version, &stdRule), c.type);
    EXPECT_EQ(version, osVer);
    EXPECT_EQ(stdRule, c.stdRule);
  }
  // Checked once after the loop: an init that succeeds must not leave a status behind, not even
  // when it found no free name.
  EXPECT_EQ(TSL_GetStatusCount(), 0) << LastStatus();
}

TEST_F(CollectorStart, SettingsOfTheCollectorsData) {
  // Zero is a valid size and gives an empty table, which the growth checks further down start
  // from. The object and attachment sizes are left unset and come out as 5.
  Long("Agents/NUV", "EntityArraySize", 0);
  Long("Agents/NUV", "UserArraySize", 3);
  Long("Agents/NUV", "DEFAULTQUERYTIMEOUT", 45);
  Long("Agents/NUV", "MAXLOGFILEREADSIZE", 1234);
  data = TNUV_Init(cfg, log, "NUV");
  ASSERT_NE(data, nullptr) << LastStatus();
  EXPECT_STREQ(data->configPath, "Agents/NUV");
  EXPECT_STREQ(data->qorName, "QOR7");
  EXPECT_EQ(data->entities.size(), 0u);
  EXPECT_EQ(data->users.size(), 3u);
  EXPECT_EQ(data->objects.size(), 5u);
  EXPECT_EQ(data->attachments.size(), 5u);
  EXPECT_EQ(data->defaultLoginTimeout, 30);
  EXPECT_EQ(data->defaultQueryTimeout, 45);
  // The attachment caps: their defaults, and a cap of 0 or less, which would refuse every
  // attach, keeps them.
  EXPECT_EQ(data->maxSessionAttachments, 256);
  EXPECT_EQ(data->maxAttachments, 4096);
  EXPECT_EQ(TNUV_GetMaxLogfileReadSize(), 1234);
  EXPECT_NE(TNUV_GetOSContext(), nullptr) << "the host probes are open";
  EXPECT_NE(LogText().find(",NUV,2,MaxLogfileReadSize=1234\n"), std::string::npos) << LogText();

  // An empty table grows by 10 for its first entry, and again when those are used.
  auto free = [](const TNUV_ENTITYCONN& e) { return e.entityType == 0; };
  // The predicate decides what counts as free, and the returned index is not marked as taken; the
  // caller does that by filling the entry, as the test does next.
  EXPECT_EQ(TNUV_FreeEntry(data->entities, free), 0);
  EXPECT_EQ(data->entities.size(), 10u);
  for (auto& e : data->entities) e.entityType = TSL_ENT_NUV;
  data->entities[4].entityType = 0;
  // A gap is reused before the table grows: with entry 4 alone free the answer is 4. Once that is
  // taken too, the ten entries are full, so the next answer is index 10 and the size becomes 20.
  EXPECT_EQ(TNUV_FreeEntry(data->entities, free), 4);
  data->entities[4].entityType = TSL_ENT_NUV;
  EXPECT_EQ(TNUV_FreeEntry(data->entities, free), 10);
  EXPECT_EQ(data->entities.size(), 20u);
  EXPECT_EQ(data->entities[19].entityType, 0);
  TNUV_FreeCollData(data);

  // The caps are read during the init, so each new pair of values is checked on data from a fresh
  // TNUV_Init.
  Long("Agents/NUV", "MaxAttachmentsPerSession", 0);
  Long("Agents/NUV", "MaxAttachments", -3);
  data = TNUV_Init(cfg, log, "NUV");
  ASSERT_NE(data, nullptr) << LastStatus();
  EXPECT_EQ(data->maxSessionAttachments, 256);
  EXPECT_EQ(data->maxAttachments, 4096);
  Long("Agents/NUV", "MaxAttachmentsPerSession", 12);
  Long("Agents/NUV", "MaxAttachments", 40);
  TNUV_FreeCollData(data);
  data = TNUV_Init(cfg, log, "NUV");
  ASSERT_NE(data, nullptr) << LastStatus();
  EXPECT_EQ(data->maxSessionAttachments, 12);
  EXPECT_EQ(data->maxAttachments, 40);
}

TEST_F(CollectorStart, ASettingOfAnotherTypeEndsTheInit) {
  struct Case {
    const char* setting;
    const char* text;
  };
  // Location and text are compared whole, so these strings must match the collector's character
  // for character. Two rows share location 10010050 and differ in the text alone.
  const Case cases[] = {
      {"EntityArraySize", "10010010 Error retreiving EntityArraySize"},
      {"QueueArraySize", "10010040 Error retreiving QueueArraySize"},
      {"DEFAULTQUERYTIMEOUT", "10010050 Error retreiving Default Login Timeout"},
      {"MAXLOGFILEREADSIZE", "10010050 Error retreiving MAXLOGFILEREADSIZE"},
      {"MaxAttachmentsPerSession", "10010059 Error retreiving MaxAttachmentsPerSession"},
      {"MaxAttachments", "10010061 Error retreiving MaxAttachments"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    // The text "12" would convert to a number, yet it is refused: the stored type decides, not the
    // content.
    Str("Agents/NUV", c.setting, "12");
    TSL_ResetStatus(1);
    EXPECT_EQ(TNUV_Init(cfg, log, "NUV"), nullptr);
    EXPECT_EQ(LastStatus(), c.text);
    // The bad entry has to go before the next round, or the init would stop at it again and report
    // the wrong setting. The result 1 confirms that it was there.
    ASSERT_EQ(TSL_CfgDeleteEntry(cfg, "Agents/NUV", c.setting), 1);
  }
  // Here the type is right and the value is not: a size of -1 passes the read and fails at the
  // allocation, unlike the size of 0 accepted elsewhere.
  Long("Agents/NUV", "ObjectArraySize", -1);
  TSL_ResetStatus(1);
  EXPECT_EQ(TNUV_Init(cfg, log, "NUV"), nullptr);
  EXPECT_EQ(LastStatus(), "10010080 Could not allocate memory for Object Array");
  TNUV_FreeCollData(nullptr);  // closes the probes the failed inits opened
}

TEST_F(CollectorStart, TheAgentDatabase) {
  const std::string agentDb = dir.path() + "/vzknuv.cfg";
  struct Case {
    const char* name;
    std::string cfgFile;  // empty: none stored
    bool timeoutAsString;
    int rc;
    const char* status;
  };
  // The test does not create vzknuv.cfg, so opening a missing file in an existing folder must
  // succeed, while a missing folder makes the open fail. The quoted row shows that surrounding
  // quotes are taken off the path.
  const Case cases[] = {
      {"a plain path", agentDb, false, 0, ""},
      {"a quoted path", "\"" + agentDb + "\"", false, 0, ""},
      {"no CFGFILE", "", false, -1, "10000027 Error getting agent config file AGENTS/NUV/CFGFILE"},
      {"DefaultLoginTimeout of another type", agentDb, true, -1, "10000028 Error getting AGENTS/NUV/DefaultLoginTimeout"},
      {"a database that does not open", dir.path() + "/no/such/folder/x.cfg", false, -1,
       "10000028 Error opening agent config database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The result is ignored because the first round has nothing to delete.
    TSL_CfgDelete(cfg, "AGENTS", "NUV", 1);
    if (!c.cfgFile.empty()) Str("AGENTS/NUV", "CFGFILE", c.cfgFile.c_str());
    if (c.timeoutAsString)
      Str("AGENTS/NUV", "DefaultLoginTimeout", "20");
    else
      Long("AGENTS/NUV", "DefaultLoginTimeout", 20);
    TSL_ResetStatus(1);
    HCFG agent = nullptr;
    long timeout = 0;
    ASSERT_EQ(TNUV_OpenAgentConfig(cfg, "NUV", &agent, &timeout), c.rc);
    if (c.rc != 0) {
      EXPECT_EQ(LastStatus(), c.status);
      continue;
    }
    EXPECT_EQ(timeout, 20);
    // The handle given out is the same one that TNUV_GetAgentConfig returns, so closing it here
    // ends both uses.
    EXPECT_EQ(agent, TNUV_GetAgentConfig());
    TSL_CfgClose(agent);
  }
}

TEST_F(CollectorStart, TraceFlagAndLoopSettings) {
  struct Case {
    const char* name;
    int kind;  // 0 absent, 1 long 0, 2 long 1, 3 a string
    const char* line;
  };
  const Case cases[] = {
      {"absent", 0, ",NUV,2,TDBC Tracing NOT Enabled!\n"},
      {"off", 1, ",NUV,2,TDBC Tracing NOT Enabled!\n"},
      {"on", 2, ",NUV,2,TDBC Tracing Enabled!\n"},
      {"unreadable", 3, "Error getting Agents/NUV/TDBCTRACE Flag...continuing.\n"},
  };
  // Unlike the settings that end TNUV_Init, this one may have the wrong type: the start goes on
  // with 0.
  Str("Agents/NUV", "ProcessQueueTimeoutSec", "5");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSL_CfgDeleteEntry(cfg, "Agents/NUV", "TDBCTRACE");
    if (c.kind == 1) Long("Agents/NUV", "TDBCTRACE", 0);
    if (c.kind == 2) Long("Agents/NUV", "TDBCTRACE", 1);
    if (c.kind == 3) Str("Agents/NUV", "TDBCTRACE", "on");
    // The log grows over the rounds, so the search is limited to what is written after this
    // offset; an earlier round's "NOT Enabled" line would otherwise match.
    const size_t at = LogText().size();
    ASSERT_EQ(TNUV_CollectorStart(cfg, log, nullptr, "NUV", &data), 0);
    const std::string written = LogText().substr(at);
    EXPECT_NE(written.find(c.line), std::string::npos) << written;
    if (c.kind == 3) {
      EXPECT_NE(written.find(",NUV,2,TDBC Tracing NOT Enabled!\n"), std::string::npos);
    }
    EXPECT_EQ(data->processQueueTimeoutSec, 0) << "a string counts as 0";
    EXPECT_EQ(TNUV_CollectorIdle(data), 0) << "nothing is due yet";
    // Trace lines show only while the flag was set.
    TSL_LogWrite(log, TSL_LOG_TRACE, "trace probe %s", std::string(c.name));
    // The probe carries the case's name, so the whole log can be searched without hitting another
    // round's line. Both sides are booleans: the line must be there for kind 2 and absent for the
    // rest.
    EXPECT_EQ(LogText().find(std::string("trace probe ") + c.name) != std::string::npos, c.kind == 2);
    // The log stays open for the next round, so the trace flag set by the "on" case is cleared by
    // hand.
    TSL_LogSetTrace(log, TSL_LOG_TRACE, 0);
    TNUV_FreeCollData(data);
    data = nullptr;
  }
}

TEST_F(CollectorStart, AFailedInitIsLoggedAndSaidOnStandardError) {
  Str("Agents/NUV", "UserArraySize", "many");
  testing::internal::CaptureStderr();
  EXPECT_EQ(TNUV_CollectorStart(cfg, log, nullptr, "NUV", &data), -1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(err,
            "Agent NUV could not be initialized properly and is shutting down.\n"
            "Check the server log for more information.\n");
  const std::string text = LogText();
  // Both levels are logged: the start's own status and the setting that caused it.
  EXPECT_NE(text.find("Loc=10000010,Rc=-1,No=0,Error initializing collector"), std::string::npos) << text;
  EXPECT_NE(text.find("Loc=10010020,Rc=-1,No=0,Error retreiving UserArraySize"), std::string::npos) << text;
  EXPECT_EQ(TSL_GetStatusCount(), 0) << "written and cleared";
  TNUV_FreeCollData(nullptr);
}

}  // namespace
