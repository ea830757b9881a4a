// Rule items against the real analyzer: create, alter, delete, rename and copy as the
// analyzer stores them (the expert modules read back with cfgtool), the refresh from "list
// rule" and "list parms", who may change rules, and the operator's console listing the
// same rules.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <set>
#include <string>

#include "rule_analyzer_fixture.h"
#include "testkit/dialog_driver.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/rename_rule_dlg.h"

namespace {

using rule_test::RuleAnalyzer;

// A new rule of the type NUV with every field the editor fills.
void Fill(CTarnAnalyzerRule& r) {
  // The name comes from Add. Data, parameters and the standard-rule flag are left alone, so a rule
  // that is only filled sends no data or declare piece.
  r.SetEntType("NUV");
  r.SetDescription("a new rule");
  r.SetCollection("GLOBALSTATS");
  r.SetWhere("CPUBUSY > 50");
  r.SetPerform("EVERY 10 Seconds");
  r.SetCondition("TRUE 3 OF 5");
  r.SetEventID("CPU_HIGH");
  r.SetMessage("cpu is busy");
}

// AddSorted puts the parameters in name order whatever order the caller uses: B then A is sent as
// A, B. The list is returned as a unique_ptr, ready to be handed to SetParmList.
std::unique_ptr<CTarnAnalyzerRuleParmList> Parms(const std::vector<std::pair<std::string, std::string>>& p) {
  auto list = std::make_unique<CTarnAnalyzerRuleParmList>(1);
  for (const auto& [name, def] : p)
    list->AddSorted(std::make_unique<CTarnAnalyzerRuleParm>("QORT", "ANALYZER", "", name, def, def, nullptr, 0, 0));
  return list;
}

TEST_F(RuleAnalyzer, CreateAndAlterAreStoredAsTheirPiecesSay) {
  // The name is given in small letters and appears as N1 in the command. False as the last
  // argument is used for rules that are filled here instead of being read from the analyzer.
  CTarnAnalyzerRule* n1 = Add("n1", cfg1_.get(), false);
  Fill(*n1);
  // Nothing to send: no data piece and no declare piece.
  EXPECT_EQ(n1->CreateText(),
            "create rule N1;enttype=NUV;description='a new rule';collection GLOBALSTATS;where CPUBUSY > 50;perform "
            "EVERY 10 Seconds;condition TRUE 3 OF 5;eventid CPU_HIGH;message='cpu is busy';StdRule=0;");
  ASSERT_EQ(n1->CreateOnServer(), 1) << Boxes().size() << t_.tree.Log("ANALYZER");
  rule_test::Definition d = Stored("N1");
  // Absence is checked with count because reading a missing key with the index operator would
  // insert an empty entry. EDITABLE is stored as 1 further down although the command does not
  // carry it.
  EXPECT_EQ(d.count("DATA"), 0u);
  EXPECT_EQ(d.count("DECLARE"), 0u);
  EXPECT_EQ(d["COLLECTION"], "GLOBALSTATS");
  EXPECT_EQ(d["PERFORM"], "EVERY 10 Seconds");
  EXPECT_EQ(d["CONDITION"], "TRUE 3 OF 5");
  EXPECT_EQ(d["MESSAGE"], "cpu is busy");
  EXPECT_EQ(d["STDRULE"], "0");
  EXPECT_EQ(d["EDITABLE"], "1");

  // Two parameters, data and the standard-rule flag.
  CTarnAnalyzerRule* n2 = Add("N2", cfg1_.get(), false);
  Fill(*n2);
  n2->SetData("the data");
  n2->SetStdRule(1);
  n2->SetParmList(Parms({{"B", "x y"}, {"A", "1"}}));
  const std::string text = n2->CreateText();
  // The braces delimit each value, which lets x y contain a blank. The surrounding semicolons in
  // the searched text also fix the place of both pieces: after the description and before the
  // collection.
  EXPECT_NE(text.find(";data={the data};declare A={1}, B={x y};collection "), std::string::npos) << text;
  // StdRule=1; has exactly ten characters, so this checks that it is the last piece of the
  // command.
  EXPECT_EQ(text.substr(text.size() - 10), "StdRule=1;");
  ASSERT_EQ(n2->CreateOnServer(), 1) << t_.tree.Log("ANALYZER");
  d = Stored("N2");
  EXPECT_EQ(d["DATA"], "the data");
  EXPECT_EQ(d["STDRULE"], "1");
  EXPECT_EQ(TarnParmsAre(d["DECLARE"], {{"A", "1"}, {"B", "x y"}}), 1) << d["DECLARE"];

  // The refresh reads the rule back, its parameters in name order.
  CTarnAnalyzerRule* again = Add("N2", cfg1_.get());
  EXPECT_EQ(again->GetHasParms(), "Y");
  ASSERT_NE(again->GetParmList(), nullptr);
  ASSERT_EQ(again->GetParmList()->GetCount(), 2);
  EXPECT_EQ(again->GetParmList()->GetAt(0)->GetParmName(), "A");
  EXPECT_EQ(again->GetParmList()->GetAt(1)->GetDefVal(), "x y");
  EXPECT_EQ(again->GetStdRule(), 1);
  EXPECT_EQ(again->GetEditable(), 1);
  // The text has three columns separated by tabs: the name, the description and a last one that is
  // a single blank here.
  EXPECT_EQ(again->GetDisplayText(), "N2\ta new rule\t ");
  EXPECT_EQ(again->GetTabStops(), (std::vector<int32_t>{220, 1200}));

  // Alter without parameters left carries ";nodeclare" and the analyzer drops DECLARE.
  again->SetParmList(nullptr);
  again->SetStdRule(0);
  const std::string alter = again->AlterText();
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // command begins with this text. The data piece is there because the refresh had read it back.
  EXPECT_EQ(alter.rfind("alter rule N2;enttype=NUV;description='a new rule';data={the data};nodeclare;collection ", 0),
            0u)
      << alter;
  EXPECT_EQ(alter.substr(alter.size() - 10), "StdRule=0;");
  ASSERT_EQ(again->AlterOnServer(), 1) << t_.tree.Log("ANALYZER");
  d = Stored("N2");
  EXPECT_EQ(d.count("DECLARE"), 0u);
  EXPECT_EQ(d["STDRULE"], "0");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(RuleAnalyzer, FailuresShowTheirTextAndTheAnalyzersAndChangeNothing) {
  CTarnAnalyzerRule* n5 = Add("N5", cfg1_.get(), false);
  Fill(*n5);
  ASSERT_EQ(n5->CreateOnServer(), 1);
  // Taken after N5 is stored, so the comparison at the end covers the refused calls only.
  const std::string before = Both();
  CTarnAnalyzerRule* unnamed = Add("", cfg1_.get(), false);
  Fill(*unnamed);
  EXPECT_EQ(unnamed->CreateOnServer(), 0);
  EXPECT_EQ(unnamed->AlterOnServer(), 0);
  // Each call to Boxes yields just the boxes shown since the previous one, as the single entry
  // expected after the next create shows. A check left out would spill its boxes into the
  // following one.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Rule name must be specified", "Rule name must be specified"}));

  CTarnAnalyzerRule* again = Add("N5", cfg1_.get(), false);
  Fill(*again);
  EXPECT_EQ(again->CreateOnServer(), 0);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Error creating Rule on server.\nRule N5 already exists!"}));
  // The item is filled like a valid rule, so the analyzer gets to look for the name. The first
  // line of each box names the operation and the second is the analyzer's reason.
  CTarnAnalyzerRule* none = Add("NOSUCH", cfg1_.get(), false);
  Fill(*none);
  EXPECT_EQ(none->AlterOnServer(), 0);
  EXPECT_EQ(none->DeleteOnServer(), 0);
  EXPECT_EQ(none->RenameOnServer("OTHER"), 0);
  EXPECT_EQ(none->CopyOnServer("OTHER"), 0);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Error altering rule on server.\nRule NOSUCH not found!",
                                               "Error deleting rule on server.\nRule NOSUCH not found!",
                                               "Error renaming rule on server.\nRule NOSUCH not found!",
                                               "Error copying rule on server.\nRule NOSUCH not found!"}));

  // Values that would change the command's own pieces are refused before anything is sent.
  const struct {
    const char* what;
    // Each entry spoils one field. In the quote case, the quote after x would end the description
    // early, and the rest would be read as a second enttype and a second description.
    std::function<void(CTarnAnalyzerRule&)> set;
    const char* box;
  } refused[] = {
      {"quote", [](CTarnAnalyzerRule& r) { r.SetDescription("x';enttype=ORACLE;description='y"); },
       "The description is not valid: it holds a single quote."},
      {"where", [](CTarnAnalyzerRule& r) { r.SetWhere("X > 1;stdrule=1"); },
       "The where clause is not valid: it may not hold ';'."},
      {"data", [](CTarnAnalyzerRule& r) { r.SetData("a}b"); }, "The data is not valid: its braces do not balance."},
      {"event", [](CTarnAnalyzerRule& r) { r.SetEventID("E;X"); },
       "The event ID is not valid: it may hold only letters, digits, '-' and '_'."},
      {"long", [](CTarnAnalyzerRule& r) { r.SetMessage(std::string(2000, 'm')); },
       "The command is too long: at most 2047 characters can be sent."},
  };
  // Every round starts from a freshly filled rule, so only the spoiled field can cause the
  // refusal. In the last case the other text of the command takes 181 characters, and with a
  // message of 2000 that makes 2181, above the limit of 2047.
  for (const auto& c : refused) {
    CTarnAnalyzerRule* n = Add("NEW1", cfg1_.get(), false);
    Fill(*n);
    c.set(*n);
    EXPECT_EQ(n->CreateOnServer(), 0) << c.what;
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.box}) << c.what;
    // The item leaves the list before the next round adds another NEW1; n must not be used after
    // this.
    host_.roots.RemoveItem(n, 0);
  }
  // Texts longer than their buffers are refused, never cut: 256 bytes for the lists, 512 for
  // a delete, a rename or a copy.
  CTarnAnalyzerRule* longName = Add("R1", cfg1_.get(), false);
  // The limit applies to the whole command: the words list rule and a blank take 10 characters,
  // and with 250 for the name that is 260, more than 255.
  CTarnAnalyzerRule* longRule = Add(std::string(250, 'L'), cfg1_.get(), false);
  EXPECT_EQ(longRule->ListFromServer(), 0);
  EXPECT_EQ(longRule->ListParmsFromServer(), 0);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"The command is too long: at most 255 characters can be sent.",
                                               "The command is too long: at most 255 characters can be sent."}));
  // The words delete rule and a blank take 12 characters, so a name of 500 gives 512, one more
  // than allowed.
  CTarnAnalyzerRule* longer = Add(std::string(500, 'L'), cfg1_.get(), false);
  EXPECT_EQ(longer->DeleteOnServer(), 0);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"The command is too long: at most 511 characters can be sent."}));
  EXPECT_EQ(longName->CopyOnServer(std::string(600, 'N')), 0);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"The command is too long: at most 511 characters can be sent."}));
  // The 600 letters above were valid characters and failed for length. This name stays within the
  // length, so the box is about the dot.
  EXPECT_EQ(longName->CopyOnServer(std::string(480, 'N') + "."), 0);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"The new name is not valid: it may hold only letters, digits, '-' and '_'."}));
  EXPECT_EQ(Both(), before);
}

// As the plain user every change is refused by the analyzer, whose text follows the console's.
TEST_F(RuleAnalyzer, APlainUserMayListButTheAnalyzerRefusesEveryChange) {
  const std::string before = Both();
  // Reading the description through the plain user's session shows that listing works, so the
  // refusals below are not caused by a broken connection.
  CTarnAnalyzerRule* r1 = Add("R1", usr1_.get());
  EXPECT_EQ(r1->GetDescription(), "CPU busy");
  CTarnAnalyzerRule* n = Add("N3", usr1_.get(), false);
  Fill(*n);
  EXPECT_EQ(n->CreateOnServer(), 0);
  EXPECT_EQ(r1->AlterOnServer(), 0);
  EXPECT_EQ(r1->DeleteOnServer(), 0);
  EXPECT_EQ(r1->RenameOnServer("R9"), 0);
  EXPECT_EQ(r1->CopyOnServer("R9"), 0);
  // The order follows the five calls above, since the boxes are compared by position.
  const std::vector<std::string> heads = {"Error creating Rule on server.\n", "Error altering rule on server.\n",
                                          "Error deleting rule on server.\n", "Error renaming rule on server.\n",
                                          "Error copying rule on server.\n"};
  const std::vector<std::string> boxes = Boxes();
  // An ASSERT, because the loop indexes both vectors and must not run past the shorter one.
  ASSERT_EQ(boxes.size(), heads.size());
  for (size_t i = 0; i < heads.size(); ++i) {
    EXPECT_EQ(boxes[i].rfind(heads[i], 0), 0u) << boxes[i];
    // The search starts behind the first line, so the word has to come from the analyzer's own
    // text.
    EXPECT_NE(boxes[i].find("config", heads[i].size()), std::string::npos) << boxes[i];
  }
  EXPECT_EQ(Both(), before);
  // The administrator may.
  CTarnAnalyzerRule* admin = Add("N4", t_.admin.get(), false);
  Fill(*admin);
  EXPECT_EQ(admin->CreateOnServer(), 1) << Boxes().size();
  EXPECT_EQ(Stored("N4")["EVENTID"], "CPU_HIGH");
}

TEST_F(RuleAnalyzer, RenameAndCopyReplaceAndAddItemsAsTheConsoleListsThem) {
  CTarnAnalyzerRule* r1 = Add("R1", cfg1_.get());
  CTarnAnalyzerRule* fixed = Add("FIXED", cfg1_.get());
  EXPECT_EQ(fixed->GetEditable(), 0);
  Show();
  testkit::DialogDriver driver(ui_);
  // The same name in another case is refused in the dialog; Cancel then sends nothing.
  driver.Dialog(kRenameRuleDialogId)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Rename Analyzer Rule");
        EXPECT_EQ(d.ItemText(kIdcRenameTitle), "Rename Analyzer Rule");
        EXPECT_EQ(d.ItemText(kIdcRenameName), "R1");
        EXPECT_EQ(d.ItemText(kIdcRenameTo), "to");
        EXPECT_EQ(d.ItemAs<QLineEdit>(kIdcRenameNewName)->maxLength(), 31);
      })
      .Type(kIdcRenameNewName, "r1")
      .Press(vzk::ui::kIdOk)
      .End(vzk::ui::kIdCancel);
  // This box comes up while the first dialog is still open, between its OK and its Cancel.
  driver.Box("Rename requires names to be different", vzk::ui::kIdOk);
  // An empty name closes the dialog and sends nothing.
  driver.Dialog(kRenameRuleDialogId).Press(vzk::ui::kIdOk);
  driver.Dialog(kRenameRuleDialogId).Type(kIdcRenameNewName, "cpu_rule").Press(vzk::ui::kIdOk);
  const CTarnRuleCollections none;
  // The three calls take the three queued dialogs in order: same name, empty name, cpu_rule. All
  // return 1, so only the count of rename commands tells whether anything was sent: 0 after two
  // calls and 1 after the third.
  EXPECT_EQ(r1->DoCommand(kTarnCmdRename, nullptr, none), 1);
  EXPECT_EQ(r1->DoCommand(kTarnCmdRename, nullptr, none), 1);
  EXPECT_EQ(Changes("rename rule R1"), 0u);
  EXPECT_EQ(r1->DoCommand(kTarnCmdRename, nullptr, none), 1);
  EXPECT_EQ(Changes("rename rule R1"), 1u) << t_.tree.Log("ANALYZER");
  // The new item is in the list with the table's bitmaps; the old one waits for 1927.
  CTarnAnalyzerRule* renamed = Find("CPU_RULE");
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(Find("R1"), nullptr);
  EXPECT_EQ(renamed->GetBitmapIdA(), 963);
  EXPECT_EQ(renamed->GetBitmapIndex(), wrapper_.GetBitmapIndex(8, 5));
  EXPECT_EQ(renamed->GetTCTree(), &wrapper_);
  EXPECT_EQ(renamed->GetEditable(), 1);
  EXPECT_EQ(renamed->GetApplied(), 0);
  EXPECT_EQ(renamed->GetParmList(), nullptr);
  EXPECT_EQ(renamed->GetDisplayText(), "CPU_RULE\tCPU busy\t ");
  ASSERT_NE(renamed->GetNode(), nullptr);
  EXPECT_EQ(vzk::tctree::TcTree::NodeText(renamed->GetNode()), "CPU_RULE\tCPU busy\t ");
  // The replaced item has left the list but still exists, which matters because the command was
  // running on that very object. Once Freed has run, r1 must not be used.
  EXPECT_EQ(CTarnItemsToFree::PendingCount(&host_), 1);
  EXPECT_TRUE(Freed());
  // A name the analyzer no longer has gives an empty definition, while the where clause below
  // shows that the content moved to the new name.
  EXPECT_EQ(Stored("R1").size(), 0u);
  EXPECT_EQ(Stored("CPU_RULE")["WHERE"], "CPUBUSY > 90");

  // Copy keeps the old item; the copy of a rule that is not editable is.
  driver.Dialog(kRenameRuleDialogId)
      .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(d.windowTitle().toStdString(), "Copy Analyzer Rule"); })
      .Type(kIdcRenameNewName, "fixed2")
      .Press(vzk::ui::kIdOk);
  EXPECT_EQ(fixed->DoCommand(kTarnCmdCopy, nullptr, none), 1);
  EXPECT_TRUE(driver.Finished());
  ASSERT_NE(Find("FIXED"), nullptr);
  ASSERT_NE(Find("FIXED2"), nullptr);
  EXPECT_EQ(Find("FIXED2")->GetEditable(), 1);
  // A copy replaces nothing, so no item is set aside, unlike after the rename.
  EXPECT_EQ(CTarnItemsToFree::PendingCount(&host_), 0);
  EXPECT_EQ(Stored("FIXED2")["EDITABLE"], "1");
  EXPECT_EQ(Stored("FIXED")["MESSAGE"], "shipped");

  // What the operator's console lists agrees with the items.
  const std::string file = t_.tree.root() + "/console.txt";
  std::ofstream(file) << "TARGET QORT.ANALYZER\nLIST RULES;\nWAIT 2\nEXIT\n";
  auto p = t_.tree.Start({testkit::RootProgram("console"), "-f", file, "127.0.0.1," + std::to_string(t_.server.port()),
                          std::string("ADMIN/") + testkit::kAdminPassword},
                         {}, "console.out", t_.tree.root());
  ASSERT_EQ(testkit::InstallTree::Finish(p), 0);
  const std::string out = t_.tree.Output("console.out");
  // Collecting the first word of each line compares whole names, so a line for FIXED2 cannot pass
  // for FIXED. Being a set, it gives a count of 1 however often a name is printed.
  std::set<std::string> printed;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string first;
    // On a blank line the extraction fails and nothing is added.
    if (words >> first) printed.insert(first);
  }
  for (const char* r : {"CPU_RULE", "FIXED", "FIXED2", "BADPERF", "BADCOND"}) EXPECT_EQ(printed.count(r), 1u) << r << "\n" << out;
  EXPECT_EQ(printed.count("R1"), 0u) << out;
}

TEST_F(RuleAnalyzer, DeleteAsksAndTheAnalyzerRefusesARuleThatIsNotEditable) {
  // R1 is not touched by the test. It is there so that two of the three items remain in the count
  // after BADCOND is gone.
  Add("R1", cfg1_.get());
  CTarnAnalyzerRule* fixed = Add("FIXED", cfg1_.get());
  CTarnAnalyzerRule* bad = Add("BADCOND", cfg1_.get());
  Show();
  testkit::DialogDriver driver(ui_);
  driver.Box("OK to delete FIXED?", vzk::ui::kIdYes);
  driver.Box("Error deleting rule on server.\nRule FIXED is not Editable!", vzk::ui::kIdOk);
  driver.Box("OK to delete BADCOND?", vzk::ui::kIdNo);
  driver.Box("OK to delete BADCOND?", vzk::ui::kIdYes);
  const CTarnRuleCollections none;
  // The result 0 covers two cases: here the user agrees and the analyzer refuses, below the user
  // answers No. In both the item stays, but only the first sends a command.
  EXPECT_EQ(fixed->DoCommand(kTarnCmdDelete, nullptr, none), 0);
  EXPECT_EQ(Find("FIXED"), fixed);
  EXPECT_NE(fixed->GetNode(), nullptr);
  EXPECT_EQ(bad->DoCommand(kTarnCmdDelete, nullptr, none), 0);
  EXPECT_EQ(Changes("delete rule BADCOND"), 0u);
  EXPECT_EQ(bad->DoCommand(kTarnCmdDelete, nullptr, none), 1);
  EXPECT_TRUE(driver.Finished());
  // The lookup goes by name because bad is no longer in the list and may not be used after its
  // deletion.
  EXPECT_EQ(Find("BADCOND"), nullptr);
  EXPECT_EQ(host_.roots.GetCount(), 2);
  EXPECT_TRUE(Freed());
  EXPECT_EQ(Stored("BADCOND").size(), 0u);
  EXPECT_EQ(Stored("FIXED")["MESSAGE"], "shipped");
  // An id one past kTarnCmdListApplied gives 0 as well, so 0 does not by itself mean that a
  // deletion was refused.
  EXPECT_EQ(fixed->DoCommand(kTarnCmdListApplied + 1, nullptr, none), 0);
}

}  // namespace
