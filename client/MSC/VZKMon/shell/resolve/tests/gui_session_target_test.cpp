// Resolving targets and describing users against real servers: two vzkqornt processes in
// installation trees, the first logged in to the second at its start, a test agent under the
// second. A user whom the second server knows with another password is refused its automatic
// virtual login there, and the first server asks the console for the login (550) while a
// message of an open window waits: the prompt is answered through the dialog driver.
#include <gtest/gtest.h>

#include <QLabel>
#include <memory>
#include <string>

#include "testkit/dialog_driver.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/logon_prompt_dlg.h"
#include "vzkmon/session_target.h"

namespace {

using testkit::Reply;
using testkit::Session;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;

constexpr const char* kSecret = "Shared-Secret-7";
// A loaded machine makes every round trip through both servers slow: the waits are generous
// and cost nothing when the answers come early.
constexpr long kResolveSeconds = 30;
constexpr long kWaitMs = 30000;

bool Same(const TMSG_TRIPLE& a, const TMSG_TRIPLE& b) {
  return a.w[0] == b.w[0] && a.w[1] == b.w[1] && a.w[2] == b.w[2];
}

std::string Show(const TMSG_TRIPLE& t) {
  return "{" + std::to_string(t.w[0]) + "," + std::to_string(t.w[1]) + "," + std::to_string(t.w[2]) + "}";
}

// The status messages the session library handed to the console's callback.
void CountStatus(void* data, long kind, const void*, long) {
  if (kind == 1) ++*static_cast<int*>(data);
}

class TargetTwoQors : public ::testing::Test {
 protected:
  void SetUp() override {
    b_ = std::make_unique<testkit::InstallTree>("QORB", 2);
    b_->String("QOR_INFO", "Qor2QorSecret", kSecret);
    b_->DefineAgent("TA1", testkit::TestProgram("test_agent"), 1, "TEST");
    serverB_ = std::make_unique<testkit::QorServer>(*b_);
    ASSERT_TRUE(serverB_->Start()) << b_->Log("QOR");
    a_ = std::make_unique<testkit::InstallTree>("QORA", 1);
    a_->String("QOR_INFO", "Qor2QorSecret", kSecret);
    a_->Long("QORS/QORB", "AutoLogin", 1);
    a_->Long("QORS/QORB", "QorID", 2);
    a_->String("QORS/QORB", "ConnectString", serverB_->connect());
    serverA_ = std::make_unique<testkit::QorServer>(*a_);
    ASSERT_TRUE(serverA_->Start()) << a_->Log("QOR");
    // ops3 has another password on QORB: its automatic virtual login there is refused.
    AddUsers(*serverA_, {{"ops3", "pw-on-a"}});
    AddUsers(*serverB_, {{"ops3", "pw-on-b"}, {kLongUser, "pw-long"}});
    ASSERT_TRUE(console_.Login(*serverA_, "ops3", "pw-on-a"));
  }
  static void AddUsers(testkit::QorServer& server, std::initializer_list<std::pair<const char*, const char*>> users) {
    Session admin;
    ASSERT_TRUE(admin.Login(server, "ADMIN", testkit::kAdminPassword));
    for (const auto& [name, password] : users) ASSERT_TRUE(testkit::CreateUser(admin, name, password, "user")) << name;
  }
  std::string Logs() const { return a_->Log("QOR") + b_->Log("QOR"); }

  // The agent's address on QORB as QORA resolves it for the console (the refused automatic
  // login asks nothing for a resolve), then a collection attached as an open window does:
  // QORA asks the console for the login while the attach waits. The attach's command id.
  TMSG_CMDID AttachThroughTheRefusedLogin() {
    agent_ = console_.Resolve("QORB.TA1", kWaitMs);
    EXPECT_EQ(agent_.w[0], 2) << Logs();
    return console_.SendCommand("attach CPU", &agent_);
  }

  static constexpr const char* kLongUser = "abcdefghijklmnopqrstuvwxyz01234";  // 31 characters
  std::unique_ptr<testkit::InstallTree> a_, b_;
  std::unique_ptr<testkit::QorServer> serverA_, serverB_;
  Session console_;
  TMSG_TRIPLE agent_{};
  testkit::UiRecorder ui_;
};

TEST_F(TargetTwoQors, ATargetResolvedAtOnceOpensNoPrompt) {
  testkit::DialogDriver driver(ui_);  // no step: a prompt would fail the test
  const struct {
    const char* target;
    int result;
    TMSG_TRIPLE from;
  } cases[] = {
      {"QORA", 1, {{1, 0, 0}}},
      {"QORB", 1, {{2, 0, 0}}},
      // Refused with a status whose return code is -1.
      {"QORA.NOSUCH", 0, {{1, 0, 0}}},
  };
  for (const auto& c : cases) {
    TMSG_CMDID id{0, 0};
    TMSG_TRIPLE from{};
    EXPECT_EQ(ResolveSessionTarget(console_.get(), c.target, &id, &from, kResolveSeconds), c.result) << c.target;
    EXPECT_TRUE(Same(from, c.from)) << c.target << " " << Show(from);
    EXPECT_NE(id.sequence, 0) << c.target;
  }
  // The outs may be left out.
  EXPECT_EQ(ResolveSessionTarget(console_.get(), "QORA", nullptr, nullptr, kResolveSeconds), 1);
  EXPECT_EQ(ResolveSessionTarget(console_.get(), nullptr, nullptr, nullptr, kResolveSeconds), 0);
  EXPECT_TRUE(driver.Finished());
}

TEST_F(TargetTwoQors, ALoginRequestOnTheWayIsPromptedOnceAndTheOtherMessagesStayQueued) {
  const TMSG_CMDID attach = AttachThroughTheRefusedLogin();
  // A command that QORA answers itself, after the attach and before the resolve: its answer
  // arrives while the resolve waits.
  const TMSG_CMDID ping = console_.SendCommand("PINGQOR QORB");
  int statuses = 0;
  TSESS_RegisterCallback(console_.get(), CountStatus, &statuses);
  testkit::DialogDriver driver(ui_);
  std::string label, shownUser;
  driver.Dialog(kLogonPromptDialogId)
      .Do([&](vzk::ui::Dialog& d) {
        for (QLabel* l : d.findChildren<QLabel*>())
          if (l->text().startsWith("User:")) label = l->text().toStdString();
        shownUser = d.ItemText(kIdcLogonPromptUser);
      })
      .Type(kIdcLogonPromptPassword, "pw-on-b")
      .Press(kIdOk);
  TMSG_CMDID id{0, 0};
  TMSG_TRIPLE from{};
  ASSERT_EQ(ResolveSessionTarget(console_.get(), "QORB.TA1", &id, &from, kResolveSeconds), 1) << Logs();
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(label, "User: ops3");
  EXPECT_EQ(shownUser, "ops3");
  // The outs are the agent's answer's: its sender, and the command id of the resolve, which
  // is the console's own and none of those it sent before.
  EXPECT_TRUE(Same(from, agent_)) << Show(from) << " " << Show(agent_);
  EXPECT_EQ(id.session, attach.session);
  EXPECT_GT(id.sequence, ping.sequence);
  // What came for others meanwhile is still queued, and was not handed out on the way.
  EXPECT_EQ(statuses, 0);
  const Reply pinged = testkit::Decode(TSESS_GetMessage(console_.get(), TMSGQ_BY_CMDID, &ping, 1, 1, 0));
  EXPECT_EQ(pinged.text, "QORB is here!");
  EXPECT_EQ(statuses, 1);
  // The login took: the attach reaches the agent and is answered.
  EXPECT_EQ(console_.Wait(attach, kWaitMs).type, TMSG_TYPE_RESULTDICT) << Logs();
}

TEST_F(TargetTwoQors, ACancelledPromptIsAnsweredWithEmptyFieldsAndGivesZero) {
  const TMSG_CMDID attach = AttachThroughTheRefusedLogin();
  testkit::DialogDriver driver(ui_);
  driver.Dialog(kLogonPromptDialogId).Type(kIdcLogonPromptPassword, "typed, then cancelled").Press(kIdCancel);
  TMSG_TRIPLE from{};
  EXPECT_EQ(ResolveSessionTarget(console_.get(), "QORB.TA1", nullptr, &from, kResolveSeconds), 0);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(from.w[0], 1) << "the out sender is the request's, QORA: " << Show(from);
  // The server took the answer at once (unanswered it waits 30 seconds) and, given no
  // password, gives up without asking again.
  const Reply refused = console_.Wait(attach, 25000);
  EXPECT_EQ(refused.type, TMSG_TYPE_STATUS) << Logs();
  EXPECT_EQ(refused.text, "Automatic virtual login refused") << Logs();
  EXPECT_EQ(TSESS_GetMessageOfType(console_.get(), TMSG_TYPE_CREDENTIALS, 0, 1), nullptr);
}

TEST_F(TargetTwoQors, AUserTypedWithFortyCharactersIsSentAsItsFirstThirtyOne) {
  const TMSG_CMDID attach = AttachThroughTheRefusedLogin();
  testkit::DialogDriver driver(ui_);
  // QORB knows the 31 characters, not the 40 nor 32 of them: any other cut is refused, and
  // the server would ask again.
  driver.Dialog(kLogonPromptDialogId)
      .Type(kIdcLogonPromptUser, std::string(kLongUser) + "567890abc")
      .Type(kIdcLogonPromptPassword, "pw-long")
      .Press(kIdOk);
  TMSG_TRIPLE from{};
  EXPECT_EQ(ResolveSessionTarget(console_.get(), "QORB.TA1", nullptr, &from, kResolveSeconds), 1) << Logs();
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(Same(from, agent_)) << Show(from);
  EXPECT_EQ(console_.Wait(attach, kWaitMs).type, TMSG_TYPE_RESULTDICT) << Logs();
}

class TargetOneQor : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<testkit::QorServer>(tree_);
    ASSERT_TRUE(server_->Start()) << tree_.Log("QOR");
    ASSERT_TRUE(admin_.Login(*server_, "ADMIN", testkit::kAdminPassword));
    ASSERT_TRUE(testkit::CreateUser(admin_, "ops1", "ops-pw", "user"));
    ASSERT_TRUE(testkit::CreateUser(admin_, "boss", "boss-pw", "admin,user"));
  }
  testkit::InstallTree tree_{"QORU", 9};
  std::unique_ptr<testkit::QorServer> server_;
  Session admin_;
};

TEST_F(TargetOneQor, DescribeUserGivesTheMaskOfAnAdministratorOnly) {
  const struct {
    const char* user;
    const char* password;
    std::string name;
  } cases[] = {
      // The store keeps the names in lower case.
      {"ADMIN", testkit::kAdminPassword, "admin"},
      {"boss", "boss-pw", "boss"},
      {"ops1", "ops-pw", ""},
  };
  for (const auto& c : cases) {
    Session s;
    ASSERT_TRUE(s.Login(*server_, c.user, c.password)) << c.user;
    std::string user = "stale", group = "stale";
    uint32_t mask = 0xFFFF0000u;
    EXPECT_EQ(DescribeUser(s.get(), "QORU", &user, &group, &mask), 1) << c.user;
    EXPECT_EQ(user, c.name) << c.user;
    if (c.name.empty()) {
      EXPECT_EQ(mask, 0u) << c.user;
      EXPECT_EQ(group, "") << c.user;
    } else {
      EXPECT_EQ(mask & 1u, 1u) << c.user;
    }
  }
  // No mask out, no resolve, no login.
  uint32_t mask = 7;
  EXPECT_EQ(DescribeUser(admin_.get(), "QORU", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(DescribeUser(admin_.get(), "NOSUCHQOR", nullptr, nullptr, &mask), 0);
  EXPECT_EQ(mask, 0u);
  HTSESS none = TSESS_Allocate();
  mask = 7;
  EXPECT_EQ(DescribeUser(none, "QORU", nullptr, nullptr, &mask), 0);
  EXPECT_EQ(mask, 7u);
  TSESS_Free(none);
}

}  // namespace
