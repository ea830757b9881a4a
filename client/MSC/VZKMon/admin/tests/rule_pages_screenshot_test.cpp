// What a person sees, on a real X server: the Rules page of an entity that the real analyzer
// keeps, with a rule switched On and one of its parameters shown with a value typed. The
// picture stays in the test folder to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QListWidget>
#include <QScrollBar>

#include "rule_analyzer_fixture.h"
#include "testkit/dialog_driver.h"
#include "testkit/screenshot.h"
#include "vzkmon/entity_analyzer_rules_property_page.h"
#include "vzkmon/tarn_ent.h"

namespace {

// Fixture that adds one tree value of its own to the analyzer set-up it inherits, so that the test
// can open an entity of the QORT server.
class RulesScreenshot : public rule_test::RuleAnalyzer {
 protected:
  void SetUp() override {
    // Written before the base SetUp runs, so that whatever it sets up already finds this value in
    // the tree.
    t_.tree.Long("ENTITIES/QORT.LINUX", "TYPE", 6);
    RuleAnalyzer::SetUp();
  }
};

TEST_F(RulesScreenshot, TheRulesPageOfAnAnalyzerEntity) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  host_.show();
  auto e = std::make_unique<CTarnCEnt>("LINUX", 963, 963, kTarnEntityMenuId, cfg1_.get(), 1000, rule_test::kWaitMs,
                                       host_.tree, nullptr, "QORT", "ANALYZER", "ANALYZER", "QORT", "NUV", "", "local",
                                       "", 0, "0", "", "", 0, "", 0, 0, -1);
  testkit::DialogDriver driver(ui_);
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_entity_rules.png";
  bool drawn = false;
  std::string why;
  // These steps are only queued here. They run while the sheet is open, which happens inside the
  // OnCommand call near the end, so the script has to be complete before that call.
  driver.Sheet("Entity Properties")
      .Page(1)
      .Choose(kIdcEntityRulesTree, "R1")
      .Check(kIdcEntityRuleOn, 1)
      .Choose(kIdcEntityRuleParms, "LIMIT")
      .Do([](vzk::ui::PropertySheet& s) {
        auto* page = dynamic_cast<vzk::ui::Dialog*>(s.ActivePage());
        // The default arrives some time after LIMIT is chosen. Waiting up to 20 seconds for "90"
        // keeps the typing of 95 from running ahead of the page's own filling of the fields.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->ItemText(kIdcEntityRuleDefault) == "90"; }, 20000));
      })
      .Type(kIdcEntityRuleValue, "95")
      .Do([&](vzk::ui::PropertySheet& s) {
        auto* page = dynamic_cast<CTarnEntityAnalyzerRulesPropertyPage*>(s.ActivePage());
        ASSERT_NE(page, nullptr);
        vzk::tctree::TcTree* tree = page->GetTreeWindow();
        auto* box = page->ItemAs<QListWidget>(kIdcEntityRuleParms);
        // Each row of the tree (name and description), both parameter names, the value, the
        // default and the labels.
        std::vector<std::pair<std::string, QRect>> parts;
        // Row rectangles are in viewport coordinates and the picture is of the screen, so each is
        // mapped to global and then clipped to the visible viewport. A row scrolled out of sight
        // ends up empty instead of pointing at some other widget.
        for (CTarnCTreeItem* item : *page->GetRuleList()) {
          const QRect row = tree->visualItemRect(vzk::tctree::TcTree::ItemOf(item->GetNode()));
          parts.emplace_back(item->GetName(), QRect(tree->viewport()->mapToGlobal(row.topLeft()), row.size())
                                                  .intersected(testkit::OnScreen(tree->viewport())));
        }
        for (int i = 0; i < box->count(); ++i) {
          const QRect r = box->visualItemRect(box->item(i));
          parts.emplace_back(box->item(i)->text().toStdString(),
                             QRect(box->viewport()->mapToGlobal(r.topLeft()), r.size()));
        }
        for (int id : {kIdcEntityRuleValue, kIdcEntityRuleDefault, kIdcEntityRuleValueLabel,
                       kIdcEntityRuleDefaultLabel, kIdcEntityRuleOn, kIdcEntityRuleOff})
          parts.emplace_back("control " + std::to_string(id), testkit::OnScreen(page->Item(id)));
        QImage img;
        drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
          // Each rectangle is trimmed so that borders do not count as ink: a part of 100 by 20
          // pixels is searched in its inner 96 by 18.
          for (const auto& [name, r] : parts)
            if (testkit::InkBounds(i, r.adjusted(2, 1, -2, -1), 60).isNull()) return false;
          return true;
        });
        // The same search on the final picture, this time collecting names, so that a failure
        // tells which parts stayed blank and not just that the drawing never completed.
        for (const auto& [name, r] : parts)
          if (testkit::InkBounds(img, r.adjusted(2, 1, -2, -1), 60).isNull()) why += name + " shows no ink; ";
        if (tree->horizontalScrollBar()->isVisible()) why += "the tree shows a horizontal scroll bar; ";
        if (box->verticalScrollBar()->isVisible()) why += "the parameter list shows a scroll bar; ";
        if (page->IsButtonChecked(kIdcEntityRuleOn) != 1) why += "On is not checked; ";
      })
      .PressSheet(vzk::ui::kIdCancel);
  // Returns once the queued Cancel has closed the sheet. The variables captured by reference are
  // therefore filled in before the checks below read them.
  EXPECT_EQ(e->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(drawn) << "see " << shot;
  EXPECT_EQ(why, "") << shot;
}

}  // namespace
