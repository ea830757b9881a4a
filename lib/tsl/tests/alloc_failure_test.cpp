// Every allocation of the schema and entity readers is made to fail in turn: each call then
// gives its failure code with a status entry, and no exception leaves the interface.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "testkit/failing_new.h"
#include "tsl/cfgschema.h"
#include "tsl/entity.h"
#include "tsl/status.h"

namespace fs = std::filesystem;

namespace {

// Fixture with two entities in one configuration and two rules in a second one, whose path the
// CFGFILE entry holds. The counts of 2 that the test expects come from here.
class ReadersOutOfMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    dir_ = fs::temp_directory_path() / ("tsl_alloc_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    const std::string agentPath = (dir_ / "agent.cfg").string();
    cfg_ = TSL_CfgOpen((dir_ / "server.cfg").c_str(), 3);
    ASSERT_FALSE(TSL_CfgBadHandle(cfg_));
    String(cfg_, "QOR_INFO", "QORNAME", "ALPHA");
    String(cfg_, "AGENTS/ANALYZER", "CFGFILE", agentPath);
    for (const char* e : {"ENTITIES/ALPHA.PROD", "ENTITIES/ALPHA.HOST"}) {
      Long(cfg_, e, "TYPE", 2);
      Long(cfg_, e, "STDRULE", 1);
      String(cfg_, e, "CONNECTSTRING", "socket,stream,client,h,1");
      String(cfg_, e, "ATTRIBUTES", "A=1");
    }
    HCFG agent = TSL_CfgOpen(agentPath.c_str(), 3);
    ASSERT_FALSE(TSL_CfgBadHandle(agent));
    for (const char* r : {"ANALYZER/RULES/CPUHIGH", "ANALYZER/RULES/DISKFULL"}) {
      String(agent, r, "EVENTID", "EV");
      String(agent, r, "ENTTYPE", "NUV");
      Long(agent, r, "STDRULE", 1);
    }
    // Closed before the test body runs, so that cfg_ is the only handle the fixture keeps open.
    TSL_CfgClose(agent);
  }
  void TearDown() override {
    // Disarmed first, because the cleanup below allocates memory itself.
    testkit::DisarmAllocationFailure();
    TSL_CfgClose(cfg_);
    fs::remove_all(dir_);
    TSL_ResetStatus(1);
  }
  static void String(HCFG h, const char* parent, const char* name, const std::string& v) {
    // The size includes the terminating NUL.
    TSL_CfgWrite(h, parent, name, T_STRING, static_cast<long>(v.size() + 1), v.c_str());
  }
  static void Long(HCFG h, const char* parent, const char* name, int32_t v) { TSL_CfgWrite(h, parent, name, T_LONG, 4, &v); }
  // A failed call gives -1 and says so; a call that got all its memory gives `good`.
  static void Judge(long r, bool failed, long good) {
    SCOPED_TRACE(testing::Message() << "failed " << failed);
    if (failed) {
      EXPECT_EQ(r, -1) << (tsl::StatusEntries().empty() ? std::string("no status") : std::string(tsl::StatusEntries()[0].text));
      EXPECT_GT(TSL_GetStatusCount(), 0);
    } else {
      EXPECT_EQ(r, good);
    }
    // Cleared for the next round, since an entry left from this one would satisfy the count check
    // above even if the next failed call added none. It comes last because the failure message
    // reads the entries.
    TSL_ResetStatus(0);
  }
  fs::path dir_;
  HCFG cfg_ = nullptr;
};

TEST_F(ReadersOutOfMemory, EveryAllocationOfTheReadersMayFail) {
  // The first lambda makes the call, and the second judges its result by whether an allocation was
  // made to fail in that round.
  const long entities = testkit::WalkAllocationFailures(
      [&] {
        TSL_ENTITY_SUMMARY* out = nullptr;
        const long r = TSL_GetEntities(cfg_, 0, 0, &out);
        // out starts as null, so this does nothing when a failed call left it untouched.
        std::free(out);
        return r;
      },
      [](long r, bool failed) { Judge(r, failed, 2); });
  // A walk that met hardly any allocation would prove little, hence the lower bound.
  EXPECT_GT(entities, 2);
  const long rules = testkit::WalkAllocationFailures(
      [&] {
        TSL_RULE_SUMMARY* out = nullptr;
        const long r = TSL_GetAgentRules(cfg_, "ANALYZER", 0, 0, &out);
        std::free(out);
        return r;
      },
      [](long r, bool failed) { Judge(r, failed, 2); });
  EXPECT_GT(rules, 2);
  // This reader fills a struct of the caller and reports success as 0 instead of a count, so Judge
  // gets 0 as the good result.
  testkit::WalkAllocationFailures(
      [&] {
        TSL_ENTITY e{};
        return TSL_GetEntityInfo(cfg_, "ALPHA.PROD", &e);
      },
      [](long r, bool failed) { Judge(r, failed, 0); });
  // Afterwards everything reads as before.
  TSL_ENTITY_SUMMARY* out = nullptr;
  // The same handle has been through all the failed calls, so damage they left in it could show
  // here as a wrong count.
  EXPECT_EQ(TSL_GetEntities(cfg_, 1, 0, &out), 2);
  std::free(out);
}

}  // namespace
