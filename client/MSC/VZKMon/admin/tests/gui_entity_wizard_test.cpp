// The Entity Wizard of database agents and entities, with a recording program standing in
// for the wizard and the real server listing the agents: its argument vector, the console's
// event loop running while it runs, the message to the main window when it ends, the agents
// that offer it, and a wizard that cannot start.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "test_tree_items.h"
#include "testkit/argv_record.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/message.h"
#include "vzkmon/entity_wizard.h"
#include "vzkmon/tarn_a_qor.h"
#include "vzkmon/tarn_ent.h"
#include "vzkmon/tree_item_list.h"
#include "vzkmon/typed_agent_nodes.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kWaitMs = 20000;

// Waits with the event loop running.
bool Pumped(const std::function<bool()>& done, int ms = 20000) {
  return testkit::Eventually([&] {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }, ms);
}

class EntityWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/entity_wizard_XXXXXX";
    dir_ = mkdtemp(tmpl);
    record_ = dir_ + "/argv";
    fifo_ = dir_ + "/go";
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    setenv("VZK_RECORD_FILE", record_.c_str(), 1);
    setenv("VZK_RECORD_WAIT", fifo_.c_str(), 1);
    CTarnEntityWizard::SetProgram(ARGV_RECORDER);
    CTarnEntityWizard::SetTarget(&frame_);
    vzk::ui::SetMessageHandler(&frame_, kTarnMsgDbFound, [this](intptr_t w, intptr_t l) {
      found_.emplace_back(w, l);
      return 0;
    });
    const std::string agent = testkit::TestProgram("test_agent");
    for (const char* name : {"ORACLE", "SYBASE", "MSSQLSERVER", "SYB"}) tree_.DefineAgent(name, agent, 0, "PRIMARY");
    server_ = std::make_unique<testkit::QorServer>(tree_);
    ASSERT_TRUE(server_->Start()) << tree_.Log("QOR");
    ASSERT_TRUE(admin_.Login(*server_, "ADMIN", testkit::kAdminPassword));
    auto q = std::make_unique<CTarnCAQor>("QORT", kTarnQorBitmapA, kTarnQorBitmapB, kTarnQorMenuId, admin_.get(), 0,
                                          kWaitMs, host_.tree, nullptr, 0, "7", server_->connect(), "", "", -1);
    qor_ = q.get();
    host_.roots.AddItem(std::move(q), 1, 0);
    host_.show();
    ASSERT_EQ(qor_->Expand(qor_->GetName(), qor_->GetNode()), 1) << tree_.Log("QOR");
  }
  void TearDown() override {
    // A wizard left waiting is let go.
    if (CTarnEntityWizard::Running() > 0) Release();
    Pumped([] { return CTarnEntityWizard::Running() == 0; });
    CTarnEntityWizard::SetProgram("");
    CTarnEntityWizard::SetTarget(nullptr);
    unsetenv("VZK_RECORD_FILE");
    unsetenv("VZK_RECORD_WAIT");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  CTarnCAgentPrimary* Agent(const std::string& name) {
    return dynamic_cast<CTarnCAgentPrimary*>(qor_->GetChildList()->FindByName(name));
  }
  // Lets the waiting wizard go on: the FIFO opened for writing once it has opened it to read.
  bool Release() {
    int fd = -1;
    if (!Pumped([&] { return (fd = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; })) return false;
    close(fd);
    return true;
  }
  std::vector<std::string> Expected(const std::string& type) const {
    return {ARGV_RECORDER, "/DBTYPE", type, "/ACTTYPE", "insert", "/IP", "127.0.0.1," + std::to_string(server_->port())};
  }

  std::string dir_, record_, fifo_;
  testkit::InstallTree tree_{"QORT", 7};
  std::unique_ptr<testkit::QorServer> server_;
  testkit::Session admin_;
  testkit::UiRecorder ui_;
  admin_test::TreeHost host_;
  CTarnCAQor* qor_ = nullptr;
  QObject frame_;
  std::vector<std::pair<intptr_t, intptr_t>> found_;
};

TEST_F(EntityWizard, TheAgentsWizardRunsBesideTheConsoleAndTellsTheMainWindowWhenItEnds) {
  CTarnCAgentPrimary* oracle = Agent("ORACLE");
  ASSERT_NE(oracle, nullptr);
  ASSERT_EQ(oracle->OnCommand(kTarnCmdEntityWizard), 1);
  // The command has returned while the wizard waits; the loop goes on meanwhile.
  EXPECT_EQ(CTarnEntityWizard::Running(), 1u);
  bool ticked = false;
  QTimer::singleShot(0, [&] { ticked = true; });
  EXPECT_TRUE(Pumped([&] { return ticked; }));
  EXPECT_TRUE(found_.empty());
  EXPECT_FALSE(fs::exists(record_));

  ASSERT_TRUE(Release());
  ASSERT_TRUE(Pumped([&] { return !found_.empty(); }));
  EXPECT_EQ(found_, (std::vector<std::pair<intptr_t, intptr_t>>{{2, reinterpret_cast<intptr_t>(oracle)}}));
  EXPECT_EQ(CTarnEntityWizard::Running(), 0u);
  testkit::ArgvRecord r;
  ASSERT_TRUE(testkit::ReadArgvRecord(record_, &r));
  EXPECT_EQ(r.argv, Expected("ORACLE"));
  EXPECT_EQ(r.parent, getpid());
  // Reaped: no zombie of it is left.
  EXPECT_NE(kill(r.pid, 0), 0);
}

TEST_F(EntityWizard, TheKindSentFollowsTheAgentOrTheEntityType) {
  unsetenv("VZK_RECORD_WAIT");
  struct Case {
    const char* agent;
    const char* entityType;  // null: the agent's own wizard
    intptr_t kind;
  };
  const std::vector<Case> cases = {{"SYBASE", nullptr, 1}, {"MSSQLSERVER", nullptr, 3}, {"ORACLE", "ORACLE", 2},
                                   {"SYBASE", "SYBASE", 1}, {"MSSQLSERVER", "mssqlserver", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.agent) + " " + (c.entityType != nullptr ? c.entityType : "-"));
    found_.clear();
    fs::remove(record_);
    CTarnCAgentPrimary* agent = Agent(c.agent);
    ASSERT_NE(agent, nullptr);
    CTarnCTreeItem* node = agent;
    std::unique_ptr<CTarnCEnt> entity;
    if (c.entityType != nullptr) {
      entity = std::make_unique<CTarnCEnt>("E1", 802, 802, kTarnEntityMenuId, admin_.get(), 0, kWaitMs, host_.tree,
                                           agent, "QORT", c.agent, agent->GetType(), "SRVX", c.entityType, "9", "h",
                                           "u", 1, "60", "", "", 0, "", 0, 0, -1);
      node = entity.get();
    }
    // An entity's type is kept upper-cased: its wizard and kind whatever the case given.
    ASSERT_EQ(node->OnCommand(kTarnCmdEntityWizard), 1);
    ASSERT_TRUE(Pumped([&] { return !found_.empty(); }));
    EXPECT_EQ(found_, (std::vector<std::pair<intptr_t, intptr_t>>{{c.kind, reinterpret_cast<intptr_t>(node)}}));
    testkit::ArgvRecord r;
    ASSERT_TRUE(testkit::ReadArgvRecord(record_, &r));
    EXPECT_EQ(r.argv, Expected(c.agent));
  }
}

TEST_F(EntityWizard, OnlyTheThreeDatabaseAgentsOfferItAndAWizardThatCannotStartSaysSo) {
  for (const char* name : {"ORACLE", "SYB"}) {
    ui_.menus.clear();
    ASSERT_EQ(Agent(name)->ShowContextMenu(Agent(name)->GetNode(), nullptr, &host_, "QORT"), 1) << name;
    ASSERT_EQ(ui_.menus.size(), 1u);
    const auto& items = ui_.menus[0].items;
    ASSERT_FALSE(items.empty());
    const bool offered = items.back().id == kTarnCmdEntityWizard;
    EXPECT_EQ(offered, std::string(name) == "ORACLE") << name;
    if (offered) {
      EXPECT_EQ(items.back().text, "  Entity Wizard ");
    }
  }
  // SYB has no wizard: the command is taken and nothing starts.
  EXPECT_EQ(Agent("SYB")->OnCommand(kTarnCmdEntityWizard), 1);
  EXPECT_EQ(CTarnEntityWizard::Running(), 0u);

  CTarnEntityWizard::SetProgram(dir_ + "/no-such-wizard");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Agent("ORACLE")->RunEntityWizard("insert"), 0);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Entity Wizard: the wizard " + dir_ + "/no-such-wizard could not be started"), std::string::npos)
      << log;
  EXPECT_EQ(CTarnEntityWizard::Running(), 0u);
  QApplication::processEvents();
  EXPECT_TRUE(found_.empty());
}

}  // namespace
