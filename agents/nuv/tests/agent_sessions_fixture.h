/*
 * Builds an install tree with an agent named NUV, starts the server on it and gives each test
 * three logged-in sessions and the agent's address. The order is fixed: configuration entries go
 * in before the server starts, the agent's log line is awaited, and ADMIN must be logged in before
 * it can resolve the agent and create the other two users. A test then sends text commands through
 * Status, which addresses them to agent_, the value filled in during SetUp.
 */
#pragma once
// The NUV agent under the real server with three entities of its type (versions "3", "10"
// and none) and sessions of an administrator, a config user and a plain user.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "testkit/data_words.h"
#include "testkit/host_tools.h"
#include "testkit/install_tree.h"
#include "tsl/entity.h"

namespace nuvtest {

namespace fs = std::filesystem;
using testkit::InstallTree;
using testkit::QorServer;
using testkit::Reply;
using testkit::Session;

using testkit::Word;

class NuvAgentSessions : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.DefineAgent("NUV", testkit::RootProgram("vzknuv"), 1, "OS");
    fs::copy_file(testkit::RootProgram("../cfg/vzknuv.cfg"), tree_.root() + "/cfg/vzknuv.cfg",
                  fs::copy_options::overwrite_existing);
    tree_.String("AGENTS/NUV", "CFGFILE", "../cfg/vzknuv.cfg");
    tree_.Long("AGENTS/NUV", "DefaultLoginTimeout", 30);
    tree_.Long("AGENTS/NUV", "ActionTimeoutSec", 3);
    Entity("V3", "3");
    Entity("V10", "10");
    Entity("NOVER", "");
    // A database entity: this agent has no collections for its type.
    tree_.Long("ENTITIES/QORT.DB1", "Type", TSL_ENT_SYBASE);
    tree_.Long("ENTITIES/QORT.DB1", "Remote", 0);
    tree_.String("ENTITIES/QORT.DB1", "ConnectString", "db1");
    // Runs after the default entries are written, so an override can add to them or replace them,
    // and before Start.
    BeforeStart();
    ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
    ASSERT_TRUE(tree_.WaitForLog("NUV", "MaxLogfileReadSize=")) << tree_.Log("NUV");
    ASSERT_TRUE(admin_.Login(server_, "ADMIN", testkit::kAdminPassword)) << tree_.Log("QOR");
    // A reply whose w[1] is zero counts as not resolved yet, so the request is repeated until the
    // agent has an address.
    ASSERT_TRUE(testkit::Eventually([&] {
      agent_ = admin_.Resolve("QORT.NUV", 2000);
      return agent_.w[1] != 0;
    })) << tree_.Log("QOR");
    ASSERT_TRUE(testkit::CreateUser(admin_, "carol", "Carol-Pw12", "config"));
    ASSERT_TRUE(testkit::CreateUser(admin_, "bob", "Bob-Pw1234", "user"));
    ASSERT_TRUE(carol_.Login(server_, "carol", "Carol-Pw12"));
    ASSERT_TRUE(bob_.Login(server_, "bob", "Bob-Pw1234"));
  }
  // What a test adds to the tree before the server starts.
  virtual void BeforeStart() {}
  void Entity(const std::string& name, const std::string& version) {
    const std::string key = "ENTITIES/QORT." + name;
    tree_.Long(key, "Type", TSL_ENT_NUV);
    tree_.Long(key, "Remote", 0);
    tree_.String(key, "ConnectString", "host");
    tree_.String(key, "Version", version);
  }
  std::string AgentDb() const { return tree_.root() + "/cfg/vzknuv.cfg"; }
  std::string ActionFile(const std::string& name) const { return tree_.root() + "/cfg/Actions/NUV/" + name + ".act"; }
  Reply Status(Session& s, const std::string& text) {
    const Reply r = s.Command(text, &agent_);
    EXPECT_EQ(r.type, TMSG_TYPE_STATUS) << text << ": " << r.data << tree_.Log("NUV");
    return r;
  }

  // server_ is built from tree_, so tree_ must stay declared first; destruction then runs in
  // reverse, sessions and server before the tree.
  InstallTree tree_;
  QorServer server_{tree_};
  Session admin_, carol_, bob_;
  TMSG_TRIPLE agent_{};
};

}  // namespace nuvtest
