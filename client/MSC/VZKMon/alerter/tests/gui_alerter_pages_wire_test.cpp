// Template lists no real alerter gives, against the fake QOR of the testkit, as the Action
// Templates page of an alerter's sheet reads them: an older alerter's list without RunWhen,
// Include and Exclude loads, one without a needed column loads nothing and says nothing; and
// the version the alerter's node asks for before it makes the pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "listing_bytes.h"
#include "test_tree_items.h"
#include "testkit/dialog_driver.h"
#include "testkit/fake_qor_process.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/alert_action_def.h"
#include "vzkmon/alert_action_defs_property_page.h"
#include "vzkmon/alerter_pages.h"
#include "vzkmon/tarn_agent.h"
#include "vzkmon/tree_item_list.h"
#include "vzkmon/typed_agent_nodes.h"

namespace {

using admin_test::Block;
using admin_test::Col;
using admin_test::Hex;
using admin_test::Listing;

// The ten columns every alerter lists for its definitions.
const std::vector<Col> kOldDefCols = {
    {"Action", 11, 32, 0},      {"Type", 11, 32, 32},      {"Data", 11, 64, 64},       {"Format", 11, 32, 128},
    {"TimeDelay", 11, 16, 160}, {"RepeatInt", 11, 16, 176}, {"RepeatCount", 3, 4, 192}, {"RetryInt", 11, 16, 196},
    {"RetryCount", 3, 4, 212},  {"RepeatFlag", 3, 4, 216}};

class PagesWire : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/alerter_pages_wire_XXXXXX";
    dir_ = mkdtemp(tmpl);
    answers_ = dir_ + "/qor.answers";
    std::ofstream(answers_) << "";
    ASSERT_TRUE(qor_.Start(testkit::TestProgram("fake_qor"), {"--name", "QORF", "--id", "7", "--object", "QORF=7.0.0",
                                                              "--object", "QORF.ALERTER=7.50.0", "--answers", answers_}));
    s_ = TSESS_Allocate();
    TSESS_LOGIN l{};
    std::snprintf(l.loginId, sizeof l.loginId, "%s", "ADMIN");
    std::snprintf(l.password, sizeof l.password, "%s", "pw");
    ASSERT_EQ(TSESS_Login(s_, qor_.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, 10000), 0);
    ASSERT_TRUE(host_.Create());
    TarnRegisterAlerterPages();
  }
  void TearDown() override {
    agent_.reset();
    qor_node_.reset();
    TSESS_Free(s_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void Answer(const std::string& words, const std::vector<Col>& cols, const std::vector<Block>& blocks) {
    std::ofstream(answers_, std::ios::app) << words << " 310 " << Hex(Listing(cols, blocks)) << "\n";
  }
  // The version queries the fake QOR was sent.
  int VersionQueries() const {
    int n = 0;
    for (const std::string& line : qor_.Received(501)) {
      std::string lower = line;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // "getversion" in either case, as the log's hex shows it.
      if (lower.find("67657476657273696f6e") != std::string::npos ||
          lower.find("47455456455253494f4e") != std::string::npos)
        ++n;
    }
    return n;
  }
  // The alerter of the fake QOR, its version known unless said otherwise.
  CTarnCAgent* Alerter(bool known = true) {
    CTarnAgentFields f;
    f.name = "QORF";
    f.type = "OS";
    f.session = s_;
    qor_node_ = TarnMakeAgentNode(f, nullptr, host_.tree);
    f.name = "ALERTER";
    f.type = "ALERTER";
    f.sessionTag = 1000;
    f.timeout = 10000;
    f.qorName = "QORF";
    f.parent = qor_node_.get();
    agent_ = TarnMakeAgentNode(f, nullptr, host_.tree);
    if (known) agent_->SetVersion(2, 0, 8, 0);
    return agent_.get();
  }
  // Opens the sheet on the templates page and hands it to check.
  void OnTemplatesPage(const std::function<void(CTarnAlertActionDefsPropertyPage*)>& check, bool known = true) {
    CTarnCAgent* alerter = Alerter(known);
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Agent Properties")
        .Page(2)
        .Do([&](vzk::ui::PropertySheet& s) {
          auto* page = dynamic_cast<CTarnAlertActionDefsPropertyPage*>(s.Page(2));
          ASSERT_NE(page, nullptr);
          check(page);
        })
        .PressSheet(vzk::ui::kIdCancel);
    EXPECT_EQ(alerter->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }

  std::string dir_, answers_;
  testkit::FakeQorProcess qor_;
  HTSESS s_ = nullptr;
  testkit::UiRecorder ui_;
  admin_test::TreeHost host_;
  std::unique_ptr<CTarnCAgent> qor_node_, agent_;
};

TEST_F(PagesWire, AnOlderAlertersTemplatesLoadWithRunStateZeroAndTheOrdinaryBitmap) {
  Answer("LIST ACTIONDEFS", kOldDefCols,
         {Block{1, kOldDefCols, {{"OLD1", "FORWARD", "{QOR=Q}", "fmt", "5 Minutes", "", 2, "1   Hours", 4, 1}}}});
  OnTemplatesPage([](CTarnAlertActionDefsPropertyPage* page) {
    ASSERT_EQ(page->GetList()->GetCount(), 1);
    auto* t = dynamic_cast<CTarnAlertActionDef*>(page->GetList()->GetAt(0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetRunWhen(), 0);
    EXPECT_EQ(t->GetInclude(), "");
    EXPECT_EQ(t->GetExclude(), "");
    EXPECT_EQ(t->GetBitmapIdA(), 831);
    EXPECT_EQ(vzk::tctree::TcTree::BitmapSetOf(t->GetNode()), t->GetTCTree()->GetBitmapIndex(5, 0));
    // No blank in the repeat interval: only the blank is shown; blanks after the first go.
    EXPECT_EQ(page->ItemText(9184), " ");
    EXPECT_EQ(page->ItemText(9188), "1 Hours");
  });
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes.front().text;
}

TEST_F(PagesWire, ATemplateListWithoutANeededColumnLoadsNothingAndSaysNothing) {
  std::vector<Col> nine(kOldDefCols.begin(), kOldDefCols.end() - 1);
  Answer("LIST ACTIONDEFS", nine, {Block{1, nine, {{"T1", "STANDARD", "", "", "", "", 0, "", 0}}}});
  OnTemplatesPage([](CTarnAlertActionDefsPropertyPage* page) {
    EXPECT_EQ(page->GetList()->GetCount(), 0);
    EXPECT_EQ(page->GetTreeWindow()->FirstNode(), nullptr);
    EXPECT_EQ(page->ItemText(9176), "");
  });
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes.front().text;
}

TEST_F(PagesWire, AKnownVersionIsNotAskedForAndAnAnswerOtherThanTheVersionLeavesItUnknown) {
  Answer("LIST ACTIONDEFS", kOldDefCols, {Block{1, kOldDefCols, {{"OLD1", "FORWARD", "", "", "", "", 0, "", 0, 0}}}});
  // Only the agent page asks the alerter that the node knows.
  OnTemplatesPage([](CTarnAlertActionDefsPropertyPage* page) { ASSERT_EQ(page->GetList()->GetCount(), 1); });
  EXPECT_EQ(VersionQueries(), 1);
  // The fake QOR answers "getversion" with a status: the version stays unknown, the sheet
  // opens all the same and the templates get no version, their gates closed.
  OnTemplatesPage(
      [this](CTarnAlertActionDefsPropertyPage* page) {
        EXPECT_LE(agent_->CompareVersion(0, 0, 0), 0);
        ASSERT_EQ(page->GetList()->GetCount(), 1);
        EXPECT_LE(page->GetList()->GetAt(0)->CompareVersion(0, 0, 0), 0);
      },
      false);
  EXPECT_EQ(VersionQueries(), 3);
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes.front().text;
}

}  // namespace
