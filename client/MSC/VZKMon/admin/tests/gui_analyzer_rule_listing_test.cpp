// The refresh of a rule item from listings that the real analyzer never sends: a test agent
// named ANALYZER under the real server answers "list rule" and "list parms" from its script.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "listing_bytes.h"
#include "testkit/install_tree.h"
#include "testkit/scoped_env.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/analyzer_rule.h"

namespace {

using admin_test::Block;
using admin_test::Cell;
using admin_test::Col;
using admin_test::Hex;
using admin_test::Listing;

// Goes to the rule as its timeout, and a later test expects each loaded parameter to carry the
// same value.
constexpr int32_t kWaitMs = 20000;

// The rule listing's columns, each text 64 bytes; `drop` leaves one out, `asText` makes one
// a text column.
std::vector<Col> RuleCols(const std::string& drop = "", const std::string& asText = "") {
  const std::vector<std::pair<const char*, bool>> all = {
      {"RuleName", true},  {"Description", true}, {"Data", true},     {"EntType", true},  {"Parms?", true},
      {"Collection", true}, {"Where", true},      {"Perform", true},  {"Condition", true}, {"EventID", true},
      {"Message", true},   {"Applied", false},    {"Status", false},  {"Editable", false}, {"StdRule", false}};
  std::vector<Col> cols;
  // The offset of the next column. The eleven texts fill 704 bytes, so Applied is at 704, Status
  // at 708, Editable at 712 and StdRule at 716. Without Editable, StdRule moves up to 712; with
  // Editable as a text it moves to 776.
  int32_t at = 0;
  for (const auto& [name, text] : all) {
    if (name == drop) continue;
    const bool t = text || name == asText;
    cols.push_back({name, t ? 11 : 3, t ? 64 : 4, at});
    at += t ? 64 : 4;
  }
  return cols;
}
// One row of those columns: the rule's description, Parms? flag and StdRule.
std::vector<Cell> RuleRow(const std::vector<Col>& cols, const char* description, const char* parms, int32_t std) {
  // The cells follow the columns one for one, so a row fits only the columns it was built from.
  // The Where cell starts with a blank, which the item is expected to drop, and the Editable cell
  // takes the type of its column.
  std::vector<Cell> row;
  for (const Col& c : cols) {
    if (c.name == "Description") row.emplace_back(description);
    else if (c.name == "Parms?") row.emplace_back(parms);
    else if (c.name == "Where") row.emplace_back(" X > 1");
    else if (c.name == "StdRule") row.emplace_back(std);
    else if (c.name == "Editable") row.emplace_back(c.type == 3 ? Cell(1) : Cell("1"));
    else if (c.name == "Applied" || c.name == "Status") row.emplace_back(7);
    else row.emplace_back("V");
  }
  return row;
}

// Runs the item against a scripted agent that stands in under the name ANALYZER, so that a test
// can choose the exact bytes of a reply.
class RuleListing : public ::testing::Test {
 protected:
  void SetUp() override {
    // The agent has to be defined before the server starts; the process id below then shows that
    // it is running.
    tree_.DefineAgent("ANALYZER", testkit::TestProgram("test_agent"), 1, "TEST");
    server_ = std::make_unique<testkit::QorServer>(tree_);
    ASSERT_TRUE(server_->Start()) << tree_.Log("QOR");
    ASSERT_TRUE(console_.Login(*server_, "ADMIN", testkit::kAdminPassword));
    ASSERT_NE(server_->AgentPid("ANALYZER"), 0);
    rule_ = std::make_unique<CTarnAnalyzerRule>("r1", 963, 963, kTarnRuleMenu, console_.get(), 0, kWaitMs,
                                                static_cast<vzk::tctree::TcTree*>(nullptr), nullptr, 0, "QORT",
                                                "ANALYZER", "old", "N", 0, 0, 0);
    // Starts at 1 so that a refresh that sets the flag to 0 can be told from one that leaves it
    // alone.
    rule_->SetStdRule(1);
  }
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // next command goes out. Each call replaces the earlier answers.
  void Answers(const std::string& lines) const { std::ofstream(tree_.root() + "/ANALYZER.answers") << lines; }
  std::string Commands() const { return testkit::ReadFile(tree_.root() + "/ANALYZER.commands"); }

  // The order of the members matters: dir_ is built from tree_, and both outlive the server and
  // the session, which are destroyed first.
  testkit::InstallTree tree_{"QORT", 7};
  testkit::ScopedEnv dir_{"VZK_TEST_AGENT_DIR", tree_.root()};
  std::unique_ptr<testkit::QorServer> server_;
  testkit::Session console_;
  testkit::UiRecorder ui_;
  std::unique_ptr<CTarnAnalyzerRule> rule_;
};

TEST_F(RuleListing, TheColumnsDecideWhatARefreshTakes) {
  // StdRule may be missing and then counts as 0, even over an earlier 1. Editable is required as a
  // number: without it the refresh fails and the item keeps its old description and flag.
  const struct {
    const char* what;
    std::vector<Col> cols;
    std::vector<std::vector<Cell>> rows;
    int result;
    const char* description;  // afterwards
    int32_t stdRule;
  } cases[] = {
      {"all columns", RuleCols(), {RuleRow(RuleCols(), "first", "N", 1)}, 1, "first", 1},
      {"no StdRule", RuleCols("StdRule"), {RuleRow(RuleCols("StdRule"), "second", "N", 0)}, 1, "second", 0},
      {"several rows: the last wins", RuleCols(),
       {RuleRow(RuleCols(), "row one", "N", 1), RuleRow(RuleCols(), "row two", "N", 0)}, 1, "row two", 0},
      {"no Editable", RuleCols("Editable"), {RuleRow(RuleCols("Editable"), "kept?", "N", 1)}, 0, "old", 1},
      {"Editable a text", RuleCols("", "Editable"), {RuleRow(RuleCols("", "Editable"), "kept?", "N", 1)}, 0, "old", 1},
  };
  for (const auto& c : cases) {
    // Set back before each entry, as the item is shared and a failed refresh has to be seen to
    // leave these values.
    rule_->SetDescription("old");
    rule_->SetStdRule(1);
    Answers("LIST RULE 310 " + Hex(Listing(c.cols, {Block{1, c.cols, c.rows}})) + "\n");
    EXPECT_EQ(rule_->ListFromServer(), c.result) << c.what;
    EXPECT_EQ(rule_->GetDescription(), c.description) << c.what;
    EXPECT_EQ(rule_->GetStdRule(), c.stdRule) << c.what;
    EXPECT_TRUE(ui_.boxes.empty()) << c.what;
    if (c.result == 1) {
      EXPECT_EQ(rule_->GetWhere(), "X > 1") << c.what;
      EXPECT_EQ(rule_->GetApplied(), 7) << c.what;
      EXPECT_EQ(rule_->GetEditable(), 1) << c.what;
    }
  }
  // A test for the start of the log. The item was made as r1, and the command names it in
  // capitals.
  EXPECT_EQ(Commands().rfind("list rule rule = R1\n", 0), 0u) << Commands();
}

TEST_F(RuleListing, ParametersLoadInNameOrderAndAReplyWithoutTheirColumnsFails) {
  const std::vector<Col> pcols = {{"RuleName", 11, 32, 0}, {"ParmName", 11, 32, 32}, {"DefVal", 11, 32, 64},
                                  {"CurrVal", 11, 32, 96}};
  // The rule's answer serves both refreshes, while #1 and #2 answer the first and the second "list
  // parms". The flag y in lower case is enough to make the item ask for parameters.
  Answers("LIST RULE 310 " + Hex(Listing(RuleCols(), {Block{1, RuleCols(), {RuleRow(RuleCols(), "p", "y", 0)}}})) +
          "\nLIST PARMS#1 310 " +
          Hex(Listing(pcols, {Block{1, pcols, {{"R1", "zeta", "1", "2"}, {"R1", "ALPHA", "x y", "x y"}}}})) +
          "\nLIST PARMS#2 310 " +
          Hex(Listing({{"RuleName", 11, 32, 0}, {"ParmName", 11, 32, 32}},
                      {Block{1, {{"RuleName", 11, 32, 0}, {"ParmName", 11, 32, 32}}, {{"R1", "A"}}}})) +
          "\n");
  ASSERT_EQ(rule_->ListFromServer(), 1);
  EXPECT_EQ(rule_->GetHasParms(), "Y");
  ASSERT_NE(rule_->GetParmList(), nullptr);
  ASSERT_EQ(rule_->GetParmList()->GetCount(), 2);
  // ALPHA comes first although the agent sent zeta before it, and both names are held in capitals.
  EXPECT_EQ(rule_->GetParmList()->GetAt(0)->GetParmName(), "ALPHA");
  EXPECT_EQ(rule_->GetParmList()->GetAt(1)->GetParmName(), "ZETA");
  EXPECT_EQ(rule_->GetParmList()->GetAt(1)->GetCurrVal(), "2");
  // The server name and the timeout are not in the listing; the parameters have them from the
  // rule.
  EXPECT_EQ(rule_->GetParmList()->GetAt(0)->GetQorName(), "QORT");
  EXPECT_EQ(rule_->GetParmList()->GetAt(0)->GetTimeout(), kWaitMs);
  // The second reply lacks DefVal and CurrVal: the refresh fails without a word, and the
  // old list is gone.
  EXPECT_EQ(rule_->ListFromServer(), 0);
  EXPECT_EQ(rule_->GetParmList(), nullptr);
  EXPECT_TRUE(ui_.boxes.empty());
  EXPECT_NE(Commands().find("list parms rule=R1;\n"), std::string::npos) << Commands();
}

}  // namespace
