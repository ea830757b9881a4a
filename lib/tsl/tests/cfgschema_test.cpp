/*
 * Checks the readers that turn configuration entries into arrays of entity and rule summaries. The
 * fixture loads two text files into new databases: an agent database, and a server database whose
 * text has the agent file's path filled in. Entity tests read the server database alone, while the
 * rule tests start from the server handle and reach the agent database through that stored path.
 * The tests take over each returned array and free it.
 */
#include "tsl/cfgschema.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tsl/cfgtext.h"
#include "tsl/status.h"

namespace fs = std::filesystem;

namespace {

// The arrays are released with free, so unique_ptr's default delete would not match them.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

class SchemaReaders : public ::testing::Test {
 protected:
  // agentCfg_ must be set before the first Load, which puts it into the text. The directory name
  // holds only the process id, so tests of one process reuse it and depend on TearDown removing
  // it.
  void SetUp() override {
    TSL_ResetStatus(1);
    dir_ = fs::temp_directory_path() / ("tsl_schema_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    agentCfg_ = (dir_ / "analyzer.cfg").string();
    server_ = Load("schema_server.txt", (dir_ / "server.cfg").string());
    HCFG agent = Load("schema_agent.txt", agentCfg_);
    // Flags 3 hold the file exclusively, so it is closed here for the tests to open it again.
    TSL_CfgClose(agent);
  }
  void TearDown() override {
    TSL_CfgClose(server_);
    fs::remove_all(dir_);
    TSL_ResetStatus(1);
  }
  // Loads a fixture of the repo (with the agent database's path filled in) into a new database.
  HCFG Load(const char* fixture, const std::string& file) {
    std::ifstream in(std::string(VZK_SOURCE_DIR) + "/lib/tsl/tests/data/" + fixture);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    // 10 is the length of the marker. The loop ends only because the path put in doesn't contain
    // the marker itself.
    for (size_t p; (p = s.find("@AGENTCFG@")) != std::string::npos;) s.replace(p, 10, agentCfg_);
    std::string loadFile = (dir_ / (std::string(fixture) + ".load")).string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load reads it.
    std::ofstream(loadFile) << s;
    HCFG h = TSL_CfgOpen(file.c_str(), 3);
    EXPECT_FALSE(TSL_CfgBadHandle(h));
    EXPECT_EQ(TSL_CfgLoadNoPrintfs(h, loadFile.c_str()), 0) << fixture;
    return h;
  }
  fs::path dir_;
  std::string agentCfg_;
  HCFG server_ = nullptr;
};

TEST_F(SchemaReaders, Entities) {
  TSL_ENTITY_SUMMARY* raw = nullptr;
  long n = TSL_GetEntities(server_, 0, 0, &raw);
  // Ownership is taken before the ASSERT, which returns early on failure and would otherwise leak
  // the array.
  std::unique_ptr<TSL_ENTITY_SUMMARY, FreeDeleter> all(raw);
  ASSERT_EQ(n, 3);
  EXPECT_STREQ(all.get()[0].name, "ALPHA.PROD");
  EXPECT_EQ(all.get()[0].type, 2);
  EXPECT_EQ(all.get()[0].stdRule, 1);
  EXPECT_STREQ(all.get()[0].attributes, "A=1;B={x,y}");
  EXPECT_EQ(all.get()[1].type, 6);
  EXPECT_STREQ(all.get()[1].attributes, "");
  EXPECT_EQ(std::string(all.get()[2].name).size(), 63u);  // cut to its field

  raw = nullptr;
  n = TSL_GetEntities(server_, 1, 0, &raw);
  std::unique_ptr<TSL_ENTITY_SUMMARY, FreeDeleter> ruled(raw);
  ASSERT_EQ(n, 1);  // STDRULE absent counts as 0
  EXPECT_STREQ(ruled.get()[0].name, "ALPHA.PROD");

  // Reset because a call that finds nothing leaves the pointer alone; the old value would fail the
  // null check.
  raw = nullptr;
  n = TSL_GetEntities(server_, 1, 1, &raw);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(raw, nullptr);
}

TEST_F(SchemaReaders, NoEntitiesLeavesOutAlone) {
  HCFG empty = TSL_CfgOpen((dir_ / "empty.cfg").c_str(), 3);
  ASSERT_FALSE(TSL_CfgBadHandle(empty));
  TSL_ENTITY_SUMMARY sentinel{};
  // Pointing at a local object shows that the pointer is not even set to null when there are no
  // entities.
  TSL_ENTITY_SUMMARY* out = &sentinel;
  EXPECT_EQ(TSL_GetEntities(empty, 0, 0, &out), 0);
  EXPECT_EQ(out, &sentinel);
  TSL_CfgClose(empty);
}

TEST_F(SchemaReaders, AgentDatabaseAndRules) {
  HCFG agent = nullptr;
  ASSERT_EQ(TSL_GetAgentHCfg(server_, "analyzer", 0, &agent), 0);
  TSL_CfgClose(agent);
  EXPECT_EQ(TSL_GetAgentHCfg(server_, "LONELY", 0, &agent), -1);

  TSL_RULE_SUMMARY* raw = nullptr;
  long n = TSL_GetAgentRules(server_, "ANALYZER", 0, 0, &raw);
  std::unique_ptr<TSL_RULE_SUMMARY, FreeDeleter> rules(raw);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(rules.get()[0].name, "CPUHIGH");
  EXPECT_STREQ(rules.get()[0].eventId, "CPU_HIGH");
  EXPECT_STREQ(rules.get()[0].entityType, "NUV");
  EXPECT_EQ(rules.get()[1].editable, 1);

  raw = nullptr;
  // With this flag set the editable rule drops out and only CPUHIGH is left.
  n = TSL_GetAgentRules(server_, "ANALYZER", 1, 0, &raw);
  std::unique_ptr<TSL_RULE_SUMMARY, FreeDeleter> fixed(raw);
  ASSERT_EQ(n, 1);
  EXPECT_STREQ(fixed.get()[0].name, "CPUHIGH");

  // An agent whose database can't be opened gives 0 rules, not the -1 that TSL_GetAgentHCfg
  // returns.
  EXPECT_EQ(TSL_GetAgentRules(server_, "LONELY", 0, 0, &raw), 0);

  // A rule without EVENTID fails the whole read.
  HCFG a = TSL_CfgOpen(agentCfg_.c_str(), 1);
  ASSERT_FALSE(TSL_CfgBadHandle(a));
  // A bare key is enough to make a rule without values. The two intact rules are not returned
  // either.
  TSL_CfgWrite(a, "ANALYZER/RULES", "BROKEN", T_KEY, 0, nullptr);
  TSL_CfgClose(a);
  raw = nullptr;
  EXPECT_EQ(TSL_GetAgentRules(server_, "ANALYZER", 0, 0, &raw), -1);
  EXPECT_EQ(raw, nullptr);
}

}  // namespace
