// The two Rules pages' loads from listings that the real analyzer never sends: a test agent
// named ANALYZER under the real server answers "list rules" and "list parms" from its script.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "listing_bytes.h"
#include "test_tree_items.h"
#include "testkit/dialog_driver.h"
#include "testkit/install_tree.h"
#include "testkit/scoped_env.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/analyzer_rules_property_page.h"
#include "vzkmon/entity_analyzer_rules_property_page.h"
#include "vzkmon/entity_svr_property_page.h"
#include "vzkmon/tarn_ent.h"
#include "vzkmon/tree_item_list.h"
#include "vzkmon/typed_agent_nodes.h"

namespace {

using admin_test::Block;
using admin_test::Cell;
using admin_test::Col;
using admin_test::Hex;
using admin_test::Listing;

constexpr int32_t kWaitMs = 20000;

// Columns of 32-byte texts and 32-bit numbers, in the order given; `drop` leaves one out.
std::vector<Col> Cols(const std::vector<std::pair<const char*, bool>>& all, const std::string& drop = "") {
  // Offsets are packed in the order of the columns kept. For the entity rules, Applied is at 96,
  // Status at 100 and StdRule at 104; with Status dropped, StdRule moves up to 100.
  std::vector<Col> cols;
  int32_t at = 0;
  for (const auto& [name, text] : all) {
    if (name == drop) continue;
    cols.push_back({name, text ? 11 : 3, text ? 32 : 4, at});
    at += text ? 32 : 4;
  }
  return cols;
}
// The flag tells a text column (true) from a number (false).
const std::vector<std::pair<const char*, bool>> kEntityRuleCols = {
    {"RuleName", true}, {"Description", true}, {"Parms?", true}, {"Applied", false}, {"Status", false},
    {"StdRule", false}};
const std::vector<std::pair<const char*, bool>> kRuleCols = {
    {"RuleName", true}, {"Description", true}, {"EntType", true}, {"Parms?", true},
    {"Applied", false}, {"Status", false},     {"Editable", false}, {"StdRule", false}};
const std::vector<Col> kParmCols = {
    {"RuleName", 11, 32, 0}, {"ParmName", 11, 32, 32}, {"DefVal", 11, 32, 64}, {"CurrVal", 11, 32, 96}};

// Runs a real server with a scripted agent behind it. A test writes the replies with Answers,
// shows a page, and reads back with Commands what the agent was asked.
class RulePagesListing : public ::testing::Test {
 protected:
  void SetUp() override {
    // The agent has to be defined before the server starts, as the last line of SetUp expects the
    // server to have it running.
    tree_.DefineAgent("ANALYZER", testkit::TestProgram("test_agent"), 1, "TEST");
    server_ = std::make_unique<testkit::QorServer>(tree_);
    ASSERT_TRUE(server_->Start()) << tree_.Log("QOR");
    ASSERT_TRUE(console_.Login(*server_, "ADMIN", testkit::kAdminPassword));
    ASSERT_NE(server_->AgentPid("ANALYZER"), 0);
  }
  // Replaces all earlier replies. The stream is a temporary, closed at the end of the statement,
  // so the file is complete before a page asks for anything.
  void Answers(const std::string& lines) const { std::ofstream(tree_.root() + "/ANALYZER.answers") << lines; }
  std::string Commands() const { return testkit::ReadFile(tree_.root() + "/ANALYZER.commands"); }

  // Runs a sheet of the page alone and hands it to check once it is shown.
  template <class Page>
  void Show(Page& page, const std::function<void(Page&)>& check) {
    // The sheet gets only a pointer to the caller's page. As a local of this method it is gone
    // before the page is.
    CTarnPropertySheet sheet("Rules", host_.tree);
    sheet.AddPage(&page);
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Rules").Do([&](vzk::ui::PropertySheet&) { check(page); }).PressSheet(vzk::ui::kIdCancel);
    sheet.DoModal();
    EXPECT_TRUE(driver.Finished());
  }

  // The order of the members matters: the variable and the server both use the tree, so it is made
  // first and destroyed last, and the session ends before its server does.
  testkit::InstallTree tree_{"QORT", 7};
  testkit::ScopedEnv dir_{"VZK_TEST_AGENT_DIR", tree_.root()};
  std::unique_ptr<testkit::QorServer> server_;
  testkit::Session console_;
  testkit::UiRecorder ui_;
  admin_test::TreeHost host_;
};

TEST_F(RulePagesListing, TheEntityPageNeedsItsColumnsAndTakesStdRuleWhenListed) {
  CTarnCEnt e("DB1", 963, 963, kTarnEntityMenuId, console_.get(), 1000, kWaitMs, host_.tree, nullptr, "QORT",
              "ANALYZER", "ANALYZER", "SRV1", "NUV", "", "", "", 1, "0", "", "", 0, "", 1, 0, -1);
  CTarnEntitySvrPropertyPage entityPage;
  // Set on purpose: in the case without a StdRule column the rule must still get the plain
  // picture, so this value does not stand in for the missing column.
  entityPage.stdRule = 1;
  const struct {
    const char* what;
    std::string drop;
    int rules;  // -1: the load fails
  } cases[] = {{"all columns", "", 2}, {"no StdRule", "StdRule", 2}, {"no Status", "Status", -1}};
  for (const auto& c : cases) {
    // Rows are built from the same reduced columns, so leaving one out keeps cells and columns in
    // step.
    const std::vector<Col> cols = Cols(kEntityRuleCols, c.drop);
    std::vector<std::vector<Cell>> rows;
    // Sent in reverse, so that finding A_RULE first below shows that the page sorts.
    for (const char* name : {"B_RULE", "A_RULE"}) {
      std::vector<Cell> row;
      for (const Col& col : cols) {
        if (col.name == "RuleName") row.emplace_back(name);
        else if (col.name == "Parms?") row.emplace_back("N");
        else if (col.type == 11) row.emplace_back("d");
        else row.emplace_back(1);
      }
      rows.push_back(row);
    }
    // Both replies are scripted in each case, though a load that fails on the rules has no use for
    // the second.
    Answers("LIST RULES 310 " + Hex(Listing(cols, {Block{1, cols, rows}})) + "\nLIST PARMS 310 " +
            Hex(Listing(kParmCols, {Block{1, kParmCols, {{"A_RULE", "P", "1", ""}}}})) + "\n");
    CTarnEntityAnalyzerRulesPropertyPage page;
    ASSERT_EQ(page.SetContext(console_.get(), 1000, kWaitMs, &e, &entityPage), 1);
    Show<CTarnEntityAnalyzerRulesPropertyPage>(page, [&](CTarnEntityAnalyzerRulesPropertyPage& p) {
      // A missing Status fails the whole load and leaves the tree empty; a missing StdRule still
      // gives both rules.
      EXPECT_EQ(p.GetTreeWindow()->NodeCount(), c.rules < 0 ? 0 : c.rules) << c.what;
      if (c.rules < 0) return;
      ASSERT_NE(p.GetParmList(), nullptr) << c.what;
      // In name order; the standard pictures only for a rule listed as one.
      auto* a = dynamic_cast<CTarnEntityAnalyzerRule*>(p.GetRuleList()->GetAt(0));
      EXPECT_EQ(a->GetName(), "A_RULE") << c.what;
      EXPECT_EQ(a->GetServerName(), "SRV1");
      EXPECT_EQ(a->GetEntityName(), "DB1");
      // The number cells are all 1, so a listed StdRule makes the rule a standard one, with entry
      // 3 and bitmap 838. Without the column it falls back to entry 1 and bitmap 839.
      EXPECT_EQ(p.EntryOf(*a), c.drop == "StdRule" ? 1 : 3) << c.what;
      EXPECT_EQ(a->GetBitmapIdA(), c.drop == "StdRule" ? 839 : 838) << c.what;
    });
    // Holds for the failing case too: the load fails without telling the user.
    EXPECT_TRUE(ui_.boxes.empty()) << c.what;
  }
  // The rules are asked for before their parameters, and both requests name the entity by server
  // and name.
  EXPECT_NE(Commands().find("list rules entity=SRV1.DB1;\nlist parms entity=SRV1.DB1;\n"), std::string::npos)
      << Commands();
}

TEST_F(RulePagesListing, TheAnalyzerPagesPicturesFollowTheTypeAndAnUnknownTypeEndsTheLoad) {
  CTarnAgentFields f;
  f.name = "ANALYZER";
  f.type = "ANALYZER";
  f.qorName = "QORT";
  f.session = console_.get();
  f.timeout = kWaitMs;
  std::unique_ptr<CTarnCAgent> agent = TarnMakeAgentNode(f, nullptr, host_.tree);
  const std::vector<Col> cols = Cols(kRuleCols);
  struct Row {
    const char* name;
    const char* type;
    int32_t std;
    uint16_t bitmap;
    int entry;
  };
  // For most types the standard entry is the plain one plus 5, such as SYBASE with 1 and 6. VUV
  // breaks this, with 12 for plain and 11 for standard, so the entry cannot be computed from the
  // type. The lower-case "vuv" in the last row shows that case does not matter.
  const std::vector<Row> table = {
      {"R01", "all", 1, 826, 0},         {"R02", "SYBASE", 0, 805, 1},  {"R03", "SYBASE", 1, 804, 6},
      {"R04", "ORACLE", 0, 803, 2},      {"R05", "ORACLE", 1, 802, 7},  {"R06", "MSSQLSERVER", 0, 961, 3},
      {"R07", "MSSQLSERVER", 1, 962, 8}, {"R08", "MPEIX", 0, 965, 4},   {"R09", "MPEIX", 1, 966, 9},
      {"R10", "NUV", 0, 963, 5},         {"R11", "NUV", 1, 964, 10},    {"R12", "VUV", 0, 989, 12},
      {"R13", "vuv", 1, 990, 11}};
  std::vector<std::vector<Cell>> rows;
  // The cells follow kRuleCols: name, description, type, parameters, then applied 0, status 1,
  // editable 1 and the standard flag.
  for (const Row& r : table) rows.push_back({r.name, "d", r.type, "N", 0, 1, 1, r.std});
  // A type of no picture ends the load; the rows before it stay.
  std::vector<std::vector<Cell>> cut = {rows[0], {"R99", "d", "FOO", "N", 0, 1, 1, 0}, rows[1]};
  // The first request gets the full table and the second the cut one, so the two blocks below must
  // stay in this order and each must load just once.
  Answers("LIST RULES;#1 310 " + Hex(Listing(cols, {Block{1, cols, rows}})) + "\nLIST RULES;#2 310 " +
          Hex(Listing(cols, {Block{1, cols, cut}})) + "\n");
  {
    CTarnAnalyzerRulesPropertyPage page;
    ASSERT_EQ(page.SetContext(console_.get(), 1000, kWaitMs, agent.get()), 1);
    Show<CTarnAnalyzerRulesPropertyPage>(page, [&](CTarnAnalyzerRulesPropertyPage& p) {
      ASSERT_EQ(p.GetRuleList()->GetCount(), static_cast<int>(table.size()));
      for (const Row& r : table) {
        auto* rule = dynamic_cast<CTarnAnalyzerRule*>(p.GetRuleList()->FindByName(r.name));
        ASSERT_NE(rule, nullptr) << r.name;
        EXPECT_EQ(rule->GetBitmapIdA(), r.bitmap) << r.name;
        EXPECT_EQ(rule->GetBitmapIdB(), r.bitmap) << r.name;
        EXPECT_EQ(vzk::tctree::TcTree::BitmapSetOf(rule->GetNode()), rule->GetTCTree()->GetBitmapIndex(8, r.entry))
            << r.name;
      }
    });
  }
  {
    CTarnAnalyzerRulesPropertyPage page;
    ASSERT_EQ(page.SetContext(console_.get(), 1000, kWaitMs, agent.get()), 1);
    Show<CTarnAnalyzerRulesPropertyPage>(page, [&](CTarnAnalyzerRulesPropertyPage& p) {
      // R01, before the unknown type, stays in the list, while the row after it is not read. The
      // tree has no node even for R01.
      EXPECT_EQ(p.GetRuleList()->GetCount(), 1);
      EXPECT_EQ(p.GetTreeWindow()->NodeCount(), 0);
    });
  }
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_NE(Commands().find("list rules;\n"), std::string::npos) << Commands();
}


// Only the first of the two pages is shown before OK, so the Rules page never loads. The agent may
// have received other commands; what must not appear is a list request.
TEST_F(RulePagesListing, ARulesPageNeverShownSendsNothing) {
  CTarnCEnt e("DB1", 963, 963, kTarnEntityMenuId, console_.get(), 1000, kWaitMs, host_.tree, nullptr, "QORT",
              "ANALYZER", "ANALYZER", "SRV1", "NUV", "", "", "", 1, "0", "", "", 0, "", 0, 0, -1);
  testkit::DialogDriver driver(ui_);
  driver.Sheet("Entity Properties")
      .Do([](vzk::ui::PropertySheet& s) { EXPECT_EQ(s.PageCount(), 2); })
      .PressSheet(vzk::ui::kIdOk);
  EXPECT_EQ(e.OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(Commands().find("list "), std::string::npos) << Commands();
  EXPECT_TRUE(ui_.boxes.empty());
}

}  // namespace
