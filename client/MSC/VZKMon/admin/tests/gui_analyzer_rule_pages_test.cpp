// The analyzer's Rules page and an analyzer entity's Rules page against the real analyzer
// and the real NUV agent: the rules they list, the states and values the entity page sets
// and applies (the applied entries read back with cfgtool), who may apply, a rule applied
// On running at the analyzer and Off stopping, and the sheets that carry the pages.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "rule_analyzer_fixture.h"
#include "testkit/dialog_driver.h"
#include "vzk/ui/ids.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/agent_svr_property_page.h"
#include "vzkmon/analyzer_rule_dlg.h"
#include "vzkmon/analyzer_rules_property_page.h"
#include "vzkmon/agent_menus.h"
#include "vzkmon/rename_rule_dlg.h"
#include "vzkmon/entity_analyzer_rules_property_page.h"
#include "vzkmon/entity_svr_property_page.h"
#include "vzkmon/tarn_ent.h"
#include "vzkmon/tree_item_list.h"
#include "vzkmon/typed_agent_nodes.h"

namespace {

using rule_test::kWaitMs;
using vzk::tctree::TcTree;

CTarnEntityAnalyzerRulesPropertyPage* EntityPageOf(vzk::ui::PropertySheet& s) {
  return dynamic_cast<CTarnEntityAnalyzerRulesPropertyPage*>(s.Page(1));
}
CTarnEntityAnalyzerRule* Rule(CTarnEntityAnalyzerRulesPropertyPage* page, const std::string& name) {
  return dynamic_cast<CTarnEntityAnalyzerRule*>(page->GetRuleList()->FindByName(name));
}
// The bitmap set the page's node of rule shows, and the set of kind-9 entry n.
int SetOf(CTarnEntityAnalyzerRule* rule) { return TcTree::BitmapSetOf(rule->GetNode()); }
int Entry(CTarnEntityAnalyzerRule* rule, int n) { return rule->GetTCTree()->GetBitmapIndex(9, n); }

class RulePages : public rule_test::RuleAnalyzer {
 protected:
  void SetUp() override {
    // The host entity as the analyzer knows it: an entity of the type NUV.
    t_.tree.Long("ENTITIES/QORT.LINUX", "TYPE", 6);
    t_.tree.String("ENTITIES/QORT.LINUX", "Version", "9.0");
    RuleAnalyzer::SetUp();
    if (HasFatalFailure()) return;
    // A standard rule that the first process of the host sets at once, in the
    // module of the entity's type (read by the analyzer as it lists and applies).
    t_.Rule("ALWAYS", {{"COLLECTION", "PROCESSES"},
                       {"WHERE", "'1'.CPURATE >= 0"},
                       {"CONDITION", "SET TRUE 1 OF 1"},
                       {"MESSAGE", "up"},
                       {"DESCRIPTION", "always"}});
    t_.tree.Long("ANALYZER/RULES/ALWAYS", "STDRULE", 1, t_.NuvDb());
  }

  const TMSG_TRIPLE& Analyzer() {
    if (analyzer_.w[0] == 0) analyzer_ = t_.admin.Resolve("QORT.ANALYZER");
    return analyzer_;
  }

  // The node of the host entity under the analyzer, on session s.
  std::unique_ptr<CTarnCEnt> Entity(HTSESS s, int32_t stdRule = 0) {
    return std::make_unique<CTarnCEnt>("LINUX", 963, 963, kTarnEntityMenuId, s, 1000, kWaitMs, host_.tree, nullptr,
                                       "QORT", "ANALYZER", "ANALYZER", "QORT", "NUV", "", "local", "", 0, "0", "", "",
                                       0, "", stdRule, 0, -1);
  }

  // The applied entries of the host entity in the server's database: rule -> key -> value.
  std::map<std::string, rule_test::Definition> Applied() const {
    const std::string out = t_.tree.root() + "/applied.txt";
    std::filesystem::remove(out);
    auto p = t_.tree.Start({t_.tree.bin() + "/cfgtool", t_.tree.cfgPath(), "-unload=" + out}, {}, "cfgtool.out");
    EXPECT_EQ(testkit::InstallTree::Finish(p), 0) << t_.tree.Output("cfgtool.out");
    std::map<std::string, rule_test::Definition> rules;
    std::ifstream in(out);
    const std::string head = "ENTITIES/QORT.LINUX/RULES/";
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(head, 0) != 0) continue;
      std::istringstream s(line.substr(head.size()));
      std::string rule, name, type, value;
      std::getline(s, rule, ',');
      std::getline(s, name, ',');
      std::getline(s, type, ',');
      std::getline(s, value);
      rules[rule][name] = value;
    }
    return rules;
  }


  // Waits until the value fields show the parameter.
  static bool Shows(vzk::ui::Dialog* page, const std::string& value, const std::string& def) {
    return QTest::qWaitFor(
        [&] { return page->ItemText(kIdcEntityRuleValue) == value && page->ItemText(kIdcEntityRuleDefault) == def; },
        kWaitMs);
  }
  // A double click on the rule's row, as a person makes it.
  static void DoubleClick(CTarnEntityAnalyzerRulesPropertyPage* page, CTarnEntityAnalyzerRule* rule) {
    TcTree* tree = page->GetTreeWindow();
    QTreeWidgetItem* item = TcTree::ItemOf(rule->GetNode());
    tree->scrollToItem(item);
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  }

  TMSG_TRIPLE analyzer_{};
};

TEST_F(RulePages, EntityPageListsTheRulesAndOkAppliesEachChangedOne) {
  std::unique_ptr<CTarnCEnt> e = Entity(cfg1_.get());
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties")
        .Page(1)
        .Do([](vzk::ui::PropertySheet& s) {
          auto* page = EntityPageOf(s);
          ASSERT_NE(page, nullptr);
          ASSERT_EQ(page->GetRuleList()->GetCount(), 6);
          // Nothing is applied yet: every rule Off, the standard one too (the entity takes no
          // standard rules).
          for (CTarnCTreeItem* item : *page->GetRuleList()) {
            auto* r = dynamic_cast<CTarnEntityAnalyzerRule*>(item);
            EXPECT_EQ(r->GetStatus(), 0) << r->GetName();
            EXPECT_EQ(SetOf(r), Entry(r, 0)) << r->GetName();
            EXPECT_EQ(r->GetBitmapIdA(), 840);
          }
          EXPECT_EQ(Rule(page, "ALWAYS")->GetStdRule(), 1);
          EXPECT_EQ(Rule(page, "R1")->GetDisplayText(), "R1\tCPU busy\t ");
          EXPECT_EQ(Rule(page, "R1")->GetHasParms(), "Y");
          // The values of every rule, in name order.
          ASSERT_NE(page->GetParmList(), nullptr);
          ASSERT_EQ(page->GetParmList()->GetCount(), 3);
          EXPECT_EQ(page->GetParmList()->GetAt(0)->GetParmName(), "COUNT");
          EXPECT_EQ(page->GetParmList()->GetAt(0)->GetDefVal(), "x y");
          EXPECT_EQ(page->GetParmList()->GetAt(0)->GetCurrVal(), "");
          EXPECT_EQ(page->IsModified(), false);
        })
        .Choose(kIdcEntityRulesTree, "R1")
        .Do([](vzk::ui::PropertySheet& s) {
          auto* page = EntityPageOf(s);
          ASSERT_TRUE(Shows(page, "", "x y"));
          auto* box = page->ItemAs<QListWidget>(kIdcEntityRuleParms);
          ASSERT_EQ(box->count(), 2);
          EXPECT_EQ(box->item(0)->text().toStdString(), "COUNT");
          EXPECT_EQ(box->item(1)->text().toStdString(), "LIMIT");
          EXPECT_EQ(page->IsButtonChecked(kIdcEntityRuleOff), 1);
        })
        .Choose(kIdcEntityRuleParms, "LIMIT")
        .Do([](vzk::ui::PropertySheet& s) { ASSERT_TRUE(Shows(EntityPageOf(s), "", "90")); })
        .Type(kIdcEntityRuleValue, "95")
        // The value is stored when its edit loses the focus.
        .Do([](vzk::ui::PropertySheet& s) {
          auto* page = EntityPageOf(s);
          EXPECT_EQ(page->GetCurrentParm()->GetCurrVal(), "");
          EXPECT_TRUE(page->IsModified());
          page->Item(kIdcEntityRuleParms)->setFocus();
          EXPECT_EQ(page->GetCurrentParm()->GetCurrVal(), "95");
          // Selecting the same rule again leaves the view as it is.
          std::string why;
          EXPECT_TRUE(testkit::driver_detail::ChooseIn(page->Item(kIdcEntityRulesTree), "R1", &why)) << why;
          EXPECT_EQ(page->ItemText(kIdcEntityRuleValue), "95");
          EXPECT_EQ(page->ItemAs<QListWidget>(kIdcEntityRuleParms)->currentItem()->text().toStdString(), "LIMIT");
        })
        .Check(kIdcEntityRuleOn, 1)
        .Do([](vzk::ui::PropertySheet& s) {
          auto* page = EntityPageOf(s);
          CTarnEntityAnalyzerRule* r1 = Rule(page, "R1");
          EXPECT_EQ(r1->GetStatus(), 1);
          EXPECT_EQ(r1->IsModified(), 1);
          EXPECT_EQ(SetOf(r1), Entry(r1, 1));
          // A double click toggles: ONEPARM On, then Off and On again, modified all along.
          CTarnEntityAnalyzerRule* one = Rule(page, "ONEPARM");
          for (int i = 0; i < 3; ++i) DoubleClick(page, one);
          EXPECT_EQ(one->GetStatus(), 1);
          EXPECT_EQ(one->IsModified(), 1);
          EXPECT_EQ(SetOf(one), Entry(one, 1));
          EXPECT_EQ(page->IsButtonChecked(kIdcEntityRuleOn), 1);
          EXPECT_EQ(Rule(page, "FIXED")->IsModified(), 0);
          EXPECT_EQ(one->ApplyText(), "apply rule ONEPARM to QORT.LINUX;declare P=1;active;");
          EXPECT_EQ(r1->ApplyText(), "apply rule R1 to QORT.LINUX;declare COUNT={x y},LIMIT=95;active;");
          // Plain names and numbers go bare, anything else in braces (a number the analyzer
          // would rewrite among them).
          for (const auto& [value, sent] : std::vector<std::pair<std::string, std::string>>{
                   {"90", "90"}, {"abc_1.x-2", "abc_1.x-2"}, {"0", "0"}, {"007", "{007}"}, {"1.50", "{1.50}"},
                   {"1,2", "{1,2}"}, {"a=b", "{a=b}"}, {"", "{}"}, {"-5", "{-5}"}, {"'q'", "{'q'}"}})
            EXPECT_EQ(CTarnEntityAnalyzerRule::DeclaredValue(value), sent) << value;
        })
        .PressSheet(vzk::ui::kIdOk);
    EXPECT_EQ(e->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_TRUE(Boxes().empty());
  auto applied = Applied();
  EXPECT_EQ(applied.size(), 2u) << t_.tree.Log("ANALYZER");
  EXPECT_EQ(applied["R1"]["ACTIVE"], "1");
  EXPECT_EQ(TarnParmsAre(applied["R1"]["DECLARE"], {{"COUNT", "x y"}, {"LIMIT", "95"}}), 1) << applied["R1"]["DECLARE"];
  EXPECT_EQ(applied["ONEPARM"]["ACTIVE"], "1");
  EXPECT_EQ(TarnParmsAre(applied["ONEPARM"]["DECLARE"], {{"P", "1"}}), 1) << applied["ONEPARM"]["DECLARE"];
  EXPECT_EQ(Changes("apply rule R1"), 1u);
  EXPECT_EQ(Changes("apply rule ONEPARM"), 1u);

  // Listed again, both are On with the values declared.
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties")
        .Page(1)
        .Do([](vzk::ui::PropertySheet& s) {
          auto* page = EntityPageOf(s);
          EXPECT_EQ(Rule(page, "R1")->GetStatus(), 1);
          EXPECT_EQ(Rule(page, "R1")->GetApplied(), 1);
          EXPECT_EQ(SetOf(Rule(page, "R1")), Entry(Rule(page, "R1"), 1));
          EXPECT_EQ(page->GetParmList()->Find("R1", "LIMIT")->GetCurrVal(), "95");
        })
        .PressSheet(vzk::ui::kIdCancel);
    EXPECT_EQ(e->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
}


// A step of a sheet's script that sets the value of one parameter of one rule, as a person
// does: the rule, the parameter, the text, then the focus elsewhere.
void SetValue(testkit::SheetStep& step, const std::string& rule, const std::string& parm, const std::string& value) {
  step.Choose(kIdcEntityRulesTree, rule)
      .Do([](vzk::ui::PropertySheet& s) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return EntityPageOf(s)->GetCurrentParm() != nullptr; }, kWaitMs));
      })
      .Choose(kIdcEntityRuleParms, parm)
      .Do([value](vzk::ui::PropertySheet& s) {
        auto* page = EntityPageOf(s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->GetCurrentParm() != nullptr; }, kWaitMs));
        page->Item(kIdcEntityRuleValue)->setFocus();
        page->SetItemText(kIdcEntityRuleValue, value);
        page->Item(kIdcEntityRuleParms)->setFocus();
        EXPECT_EQ(page->GetCurrentParm()->GetCurrVal(), value);
      });
}

TEST_F(RulePages, AFailedApplyAsksAndLeavesItsRuleAndThePageModified) {
  std::unique_ptr<CTarnCEnt> e = Entity(cfg1_.get());
  const std::string question = "Error occured during update of rule R1.\r\nContinue updating rules?";
  {
    testkit::DialogDriver driver(ui_);
    testkit::SheetStep step = driver.Sheet("Entity Properties");
    step.Page(1).Choose(kIdcEntityRulesTree, "ONEPARM").Check(kIdcEntityRuleOn, 1);
    // A value that braces cannot hold is refused before anything is sent, after ONEPARM,
    // which goes first by name, was applied.
    SetValue(step, "R1", "LIMIT", "a{b");
    step.Check(kIdcEntityRuleOn, 1).PressSheet(vzk::ui::kCmdApply);
    driver.Box("The value of LIMIT is not valid: it may not hold a brace.", vzk::ui::kIdOk);
    driver.Box(question, vzk::ui::kIdYes);
    step.Do([](vzk::ui::PropertySheet& s) {
      auto* page = EntityPageOf(s);
      EXPECT_EQ(Rule(page, "ONEPARM")->IsModified(), 0);
      EXPECT_EQ(Rule(page, "R1")->IsModified(), 1);
      // The page stays modified while R1 is: its OK comes again.
      EXPECT_EQ(page->IsRulesModified(), 1);
      EXPECT_TRUE(page->IsModified());
    });
    // A command longer than the analyzer takes is refused, never cut.
    SetValue(step, "R1", "LIMIT", std::string(1100, 'x'));
    step.PressSheet(vzk::ui::kCmdApply);
    driver.Box("The command is too long: at most 1023 characters can be sent.", vzk::ui::kIdOk);
    driver.Box(question, vzk::ui::kIdNo);
    // A value with a ";" and a blank goes in braces.
    SetValue(step, "R1", "LIMIT", "1; 2");
    step.PressSheet(vzk::ui::kCmdApply)
        .Do([](vzk::ui::PropertySheet& s) {
          auto* page = EntityPageOf(s);
          EXPECT_EQ(Rule(page, "R1")->IsModified(), 0);
          EXPECT_EQ(page->IsRulesModified(), 0);
          EXPECT_FALSE(page->IsModified());
        })
        .PressSheet(vzk::ui::kIdCancel);
    EXPECT_EQ(e->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  auto applied = Applied();
  EXPECT_EQ(applied["ONEPARM"]["ACTIVE"], "1");
  EXPECT_EQ(applied["R1"]["ACTIVE"], "1");
  EXPECT_EQ(Changes("apply rule R1"), 1u);
  // The analyzer lists the value back whole.
  testkit::DialogDriver driver(ui_);
  driver.Sheet("Entity Properties")
      .Page(1)
      .Do([](vzk::ui::PropertySheet& s) {
        EXPECT_EQ(EntityPageOf(s)->GetParmList()->Find("R1", "LIMIT")->GetCurrVal(), "1; 2");
        EXPECT_EQ(EntityPageOf(s)->GetParmList()->Find("R1", "COUNT")->GetCurrVal(), "x y");
      })
      .PressSheet(vzk::ui::kIdCancel);
  EXPECT_EQ(e->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
}

TEST_F(RulePages, APlainUserIsRefusedByTheAnalyzerAndTheRuleStaysModified) {
  std::unique_ptr<CTarnCEnt> e = Entity(usr1_.get());
  {
    testkit::DialogDriver driver(ui_);
    testkit::SheetStep step = driver.Sheet("Entity Properties");
    step.Page(1)
        .Choose(kIdcEntityRulesTree, "ONEPARM")
        .Check(kIdcEntityRuleOn, 1)
        .Choose(kIdcEntityRulesTree, "R1")
        .Check(kIdcEntityRuleOn, 1)
        .PressSheet(vzk::ui::kCmdApply);
    driver.Box("", vzk::ui::kIdOk);
    // No stops the loop: R1 is not tried.
    driver.Box("Error occured during update of rule ONEPARM.\r\nContinue updating rules?", vzk::ui::kIdNo);
    step.Do([](vzk::ui::PropertySheet& s) {
          auto* page = EntityPageOf(s);
          EXPECT_EQ(Rule(page, "ONEPARM")->IsModified(), 1);
          EXPECT_EQ(Rule(page, "R1")->IsModified(), 1);
          EXPECT_EQ(page->IsRulesModified(), 1);
          EXPECT_TRUE(page->IsModified());
        })
        .PressSheet(vzk::ui::kIdCancel);
    EXPECT_EQ(e->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  ASSERT_EQ(ui_.boxes.size(), 2u);
  const std::string refusal = ui_.boxes[0].text;
  EXPECT_EQ(refusal.rfind("Error applying rule on server\n", 0), 0u) << refusal;
  EXPECT_NE(refusal.find("config"), std::string::npos) << refusal;
  EXPECT_TRUE(Applied().empty());
}

TEST_F(RulePages, StandardRuleBitmapsFollowTheEntityPagesBox) {
  std::unique_ptr<CTarnCEnt> e = Entity(cfg1_.get(), 1);
  testkit::DialogDriver driver(ui_);
  driver.Sheet("Entity Properties")
      .Page(1)
      .Do([](vzk::ui::PropertySheet& s) {
        auto* page = EntityPageOf(s);
        EXPECT_EQ(SetOf(Rule(page, "ALWAYS")), Entry(Rule(page, "ALWAYS"), 2));
        EXPECT_EQ(Rule(page, "ALWAYS")->GetBitmapIdA(), 837);
        EXPECT_EQ(SetOf(Rule(page, "R1")), Entry(Rule(page, "R1"), 0));
      })
      .Choose(kIdcEntityRulesTree, "ALWAYS")
      .Check(kIdcEntityRuleOn, 1)
      .Do([](vzk::ui::PropertySheet& s) {
        EXPECT_EQ(SetOf(Rule(EntityPageOf(s), "ALWAYS")), Entry(Rule(EntityPageOf(s), "ALWAYS"), 3));
      })
      .Page(0)
      .Check(kIdcEntityStdRule, 0)
      .Page(1)
      .Do([](vzk::ui::PropertySheet& s) {
        EXPECT_EQ(SetOf(Rule(EntityPageOf(s), "ALWAYS")), Entry(Rule(EntityPageOf(s), "ALWAYS"), 1));
      })
      .Page(0)
      .Check(kIdcEntityStdRule, 1)
      .Page(1)
      .Do([](vzk::ui::PropertySheet& s) {
        EXPECT_EQ(SetOf(Rule(EntityPageOf(s), "ALWAYS")), Entry(Rule(EntityPageOf(s), "ALWAYS"), 3));
      })
      .PressSheet(vzk::ui::kIdCancel);
  EXPECT_EQ(e->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
}

TEST_F(RulePages, ARuleAppliedOnRunsAtTheAnalyzerAndOffStops) {
  std::unique_ptr<CTarnCEnt> e = Entity(cfg1_.get());
  auto apply = [&](int on) {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties")
        .Page(1)
        .Choose(kIdcEntityRulesTree, "ALWAYS")
        .Check(on != 0 ? kIdcEntityRuleOn : kIdcEntityRuleOff, 1)
        .PressSheet(vzk::ui::kIdOk);
    EXPECT_EQ(e->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  };
  apply(1);
  EXPECT_TRUE(Boxes().empty());
  // The analyzer attached the rule's collection at the NUV agent, and its event reaches the
  // agent registered as ALERTER.
  ASSERT_TRUE(testkit::Eventually([&] { return !t_.Events("QORT.LINUX").empty(); }, 60000)) << t_.tree.Log("ANALYZER");
  const TMSG_TRIPLE nuv = t_.admin.Resolve("QORT.NUV");
  // Its dictionary first, then its rows: the analyzer's object for the entity's PROCESSES.
  const TMSG_CMDID asked = t_.admin.SendCommand("LIST ACTIVE ALL", &nuv);
  ASSERT_EQ(t_.admin.Wait(asked).type, TMSG_TYPE_DICT);
  const std::string rows = t_.admin.Wait(asked).data;
  EXPECT_NE(rows.find(std::string("QORT.LINUX").append(10, '\0') + "PROCESSES"), std::string::npos);
  EXPECT_EQ(t_.Events("QORT.LINUX")[0].eventId, "ALWAYS");
  EXPECT_EQ(t_.Events("QORT.LINUX")[0].text, "up");

  const size_t mark = t_.tree.Log("ANALYZER").size();
  apply(0);
  EXPECT_TRUE(Boxes().empty());
  ASSERT_TRUE(t_.tree.WaitForLog("ANALYZER", "No active rules. Stopping collection for PROCESSES", 60000, mark))
      << t_.tree.Log("ANALYZER");
  EXPECT_EQ(Applied()["ALWAYS"]["ACTIVE"], "0");
}


// The agents of the QOR as its node lists them: the analyzer among a PRIMARY agent that
// runs (NUV), one that does not (ORACLE) and the alerter.
class AnalyzerPage : public RulePages {
 protected:
  CTarnCAgent* Agent(const std::string& name, const std::string& type, HTSESS s) {
    CTarnAgentFields f;
    f.name = name;
    f.session = s;
    f.sessionTag = 1000;
    f.timeout = kWaitMs;
    f.qorName = "QORT";
    f.type = type;
    f.parent = qor_.get();
    std::unique_ptr<CTarnCAgent> node = TarnMakeAgentNode(f, nullptr, host_.tree);
    CTarnCAgent* raw = node.get();
    siblings_.AddItem(std::move(node), 0, 0);
    return raw;
  }
  CTarnCAgent* Agents(HTSESS s) {
    CTarnAgentFields f;
    f.name = "QORT";
    f.type = "OS";
    f.session = s;
    qor_ = TarnMakeAgentNode(f, nullptr, host_.tree);
    Agent("ALERTER", "ALERTER", s);
    Agent("NUV", "PRIMARY", s);
    Agent("ORACLE", "PRIMARY", s);
    return Agent("ANALYZER", "ANALYZER", s);
  }
  static CTarnAnalyzerRulesPropertyPage* PageOf(vzk::ui::PropertySheet& s) {
    return dynamic_cast<CTarnAnalyzerRulesPropertyPage*>(s.Page(1));
  }
  static CTarnAnalyzerRule* RuleIn(CTarnAnalyzerRulesPropertyPage* page, const std::string& name) {
    return dynamic_cast<CTarnAnalyzerRule*>(page->GetRuleList()->FindByName(name));
  }
  static int SetOfRule(CTarnAnalyzerRule* r) { return TcTree::BitmapSetOf(r->GetNode()); }

  std::unique_ptr<CTarnCAgent> qor_;
  CTarnCTreeItemList siblings_{nullptr};
};

TEST_F(AnalyzerPage, TheAnalyzersSheetListsItsRulesWithTheirBitmapsMenusAndCommands) {
  CTarnCAgent* analyzer = Agents(cfg1_.get());
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Agent Properties")
        .Do([](vzk::ui::PropertySheet& s) {
          ASSERT_EQ(s.PageCount(), 2);
          EXPECT_NE(dynamic_cast<CTarnAgentSvrPropertyPage*>(s.Page(0)), nullptr);
          ASSERT_NE(PageOf(s), nullptr);
        })
        .Page(1)
        .Do([](vzk::ui::PropertySheet& s) {
          CTarnAnalyzerRulesPropertyPage* page = PageOf(s);
          ASSERT_EQ(page->GetRuleList()->GetCount(), 6);
          CTarnTCTree* wrapper = RuleIn(page, "R1")->GetTCTree();
          ASSERT_NE(wrapper, nullptr);
          // NUV rules: 963, the standard one 964.
          EXPECT_EQ(RuleIn(page, "R1")->GetBitmapIdA(), 963);
          EXPECT_EQ(SetOfRule(RuleIn(page, "R1")), wrapper->GetBitmapIndex(8, 5));
          EXPECT_EQ(RuleIn(page, "ALWAYS")->GetBitmapIdA(), 964);
          EXPECT_EQ(SetOfRule(RuleIn(page, "ALWAYS")), wrapper->GetBitmapIndex(8, 10));
          EXPECT_EQ(RuleIn(page, "R1")->GetMenuId(), kTarnRuleMenu);
          EXPECT_EQ(RuleIn(page, "FIXED")->GetMenuId(), kTarnRuleMenuFixed);
          EXPECT_EQ(RuleIn(page, "R1")->GetDisplayText(), "R1\tCPU busy\t ");
          // Only the PRIMARY agents are types; only the one that answers has collections.
          EXPECT_EQ(page->GetTypeList(), (std::vector<std::string>{"NUV", "ORACLE"}));
          for (int i = 0; i < 5; ++i)
            EXPECT_EQ(page->GetCollectionsFlag(i), std::string(kTarnRuleCollectionTypes[i]) == "NUV" ? 1 : 0) << i;
          EXPECT_GT(page->GetCollections(3).GetCount(), 0u);
          EXPECT_FALSE(page->Item(kIdcAnalyzerRuleListApplied)->isVisible());
        })
        .Choose(kIdcAnalyzerRulesTree, "FIXED")
        .Do([](vzk::ui::PropertySheet& s) {
          EXPECT_FALSE(PageOf(s)->Item(kIdcAnalyzerRuleDelete)->isEnabled());
          EXPECT_FALSE(PageOf(s)->Item(kIdcAnalyzerRuleRename)->isEnabled());
        })
        .Choose(kIdcAnalyzerRulesTree, "R1")
        .Do([](vzk::ui::PropertySheet& s) {
          EXPECT_TRUE(PageOf(s)->Item(kIdcAnalyzerRuleDelete)->isEnabled());
          EXPECT_TRUE(PageOf(s)->Item(kIdcAnalyzerRuleRename)->isEnabled());
          // Edit sets the node's bitmap anew.
          PageOf(s)->GetTreeWindow()->SetNodeBitmapSet(RuleIn(PageOf(s), "R1")->GetNode(), 0);
        })
        .Press(kIdcAnalyzerRuleEdit)
        .Do([](vzk::ui::PropertySheet& s) {
          CTarnAnalyzerRule* r1 = RuleIn(PageOf(s), "R1");
          EXPECT_EQ(SetOfRule(r1), r1->GetTCTree()->GetBitmapIndex(8, 5));
          // With no rule selected, Insert opens the editor for a new Oracle rule.
          PageOf(s)->GetTreeWindow()->setCurrentItem(nullptr);
        })
        .Press(kIdcAnalyzerRuleInsert)
        .Do([this](vzk::ui::PropertySheet& s) {
          EXPECT_EQ(PageOf(s)->GetRuleList()->GetCount(), 6);
          // A right click selects the node and shows its menu; the command chosen goes to it.
          CTarnAnalyzerRule* fixed = RuleIn(PageOf(s), "FIXED");
          TcTree* tree = PageOf(s)->GetTreeWindow();
          QTreeWidgetItem* item = TcTree::ItemOf(fixed->GetNode());
          ui_.menuAnswers.push_back(kTarnCmdCopy);
          QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(item).center());
        })
        .PressSheet(vzk::ui::kIdCancel);
    // The load of the agent that does not run says why.
    driver.Box("Collections for ORACLE are unavailable, due to error resolving agent ORACLE.\nVerify that agent "
               "QORT.ORACLE is installed and running.",
               vzk::ui::kIdOk);
    driver.Dialog(kAnalyzerRuleDialogId)
        .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemText(kIdcRuleName), "R1"); })
        .End(vzk::ui::kIdCancel);
    driver.Dialog(kAnalyzerRuleDialogId)
        .Do([](vzk::ui::Dialog& d) {
          EXPECT_EQ(d.ItemText(kIdcRuleName), "");
          EXPECT_EQ(d.ItemAs<QComboBox>(kIdcRuleType)->currentText().toStdString(), "ORACLE");
        })
        .End(vzk::ui::kIdCancel);
    driver.Dialog(kRenameRuleDialogId)
        .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemText(kIdcRenameName), "FIXED"); })
        .End(vzk::ui::kIdCancel);
    EXPECT_EQ(analyzer->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // FIXED's menu, with Delete and Rename disabled.
  ASSERT_EQ(ui_.menus.size(), 1u);
  std::vector<std::string> disabled;
  for (const vzk::ui::PopupMenuItem& m : ui_.menus[0].items)
    if (!m.separator && !m.enabled) disabled.push_back(m.text);
  EXPECT_EQ(disabled, (std::vector<std::string>{"Delete", "Rename"}));
}

TEST_F(AnalyzerPage, ASessionThatIsGoneCannotInitialiseTheRulesPages) {
  testkit::Session gone;
  ASSERT_TRUE(gone.Login(t_.server, "cfg1", "pw1"));
  ASSERT_EQ(TSESS_Logoff(gone.get(), 5000), 0);
  CTarnCAgent* analyzer = Agents(gone.get());
  EXPECT_EQ(analyzer->OnCommand(kTarnCmdEditProperties), 0);
  std::unique_ptr<CTarnCEnt> e = Entity(gone.get());
  EXPECT_EQ(e->OnCommand(kTarnCmdEditProperties), 0);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{kTarnInitAnalyzerRulesFailed, kTarnInitAnalyzerRulesFailed}));
}

TEST_F(AnalyzerPage, ApplyOnANewAnalyzerAgentAddsItsRulesPage) {
  CTarnCAgent* analyzer = Agents(t_.admin.get());
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Agent Properties")
        .Type(kIdcAgentName, "anlz2")
        .Choose(kIdcAgentType, "ANALYZER")
        .Type(kIdcAgentPgmFile, testkit::TestProgram("test_agent"))
        .Type(kIdcAgentCfgFile, "anlz2.cfg")
        .Choose(kIdcAgentAutoStart, "No")
        .PressSheet(vzk::ui::kCmdApply)
        .Do([](vzk::ui::PropertySheet& s) {
          ASSERT_EQ(s.PageCount(), 2);
          EXPECT_NE(PageOf(s), nullptr);
          EXPECT_EQ(dynamic_cast<CTarnPropertySheet&>(s).OwnedPageCount(), 1);
        })
        .PressSheet(vzk::ui::kIdCancel);
    EXPECT_EQ(analyzer->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(AnalyzerPage, ApplyOnANewAnalyzerEntityAddsItsRulesPage) {
  CTarnCAgent* analyzer = Agents(t_.admin.get());
  analyzer->SetChildList(std::make_unique<CTarnCTreeItemList>(analyzer));
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Entity Properties")
        .Do([](vzk::ui::PropertySheet& s) {
          dynamic_cast<vzk::ui::Dialog*>(s.ActivePage())->SetItemText(kIdcEntityServer, "");
        })
        .Type(kIdcEntityServer, "srv2")
        .Type(kIdcEntityName, "db1")
        .Choose(kIdcEntityType, "NUV")
        .Type(kIdcEntityVersion, "9.0")
        .PressSheet(vzk::ui::kCmdApply)
        .Do([](vzk::ui::PropertySheet& s) {
          ASSERT_EQ(s.PageCount(), 2);
          EXPECT_NE(EntityPageOf(s), nullptr);
          EXPECT_EQ(dynamic_cast<CTarnPropertySheet&>(s).OwnedPageCount(), 1);
        })
        .PressSheet(vzk::ui::kIdCancel);
    EXPECT_EQ(analyzer->OnCommand(kTarnCmdInsertEntity), 1);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
