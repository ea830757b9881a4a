// What a person sees, on a real X server: the sheet of an entity of the real NUV agent on
// its Actions page, with the two actions the agent lists. The picture stays in the test
// folder to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>

#include "agent_sessions_fixture.h"
#include "agent_test_items.h"
#include "test_tree_items.h"
#include "testkit/dialog_driver.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/entity_action_page.h"
#include "vzkmon/tarn_ent.h"
#include "vzkmon/typed_agent_nodes.h"

namespace {

using EntityScreenshot = nuvtest::NuvAgentSessions;

TEST_F(EntityScreenshot, TheActionsPageOfAnNuvEntity) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  testkit::UiRecorder ui;
  admin_test::TreeHost host;
  host.show();
  auto q = std::make_unique<admin_test::TestQor>("QORT", admin_.get(), 20000, host.tree);
  admin_test::TestQor* qor = q.get();
  host.roots.AddItem(std::move(q), 1, 0);
  qor->SetChildList(std::make_unique<CTarnCTreeItemList>(qor));
  CTarnAgentFields f;
  f.name = "NUV";
  f.session = admin_.get();
  f.timeout = 20000;
  f.parent = qor;
  f.qorName = "QORT";
  f.type = "PRIMARY";
  f.status = "Running";
  auto agentNode = TarnMakeAgentNode(f, nullptr, host.tree);
  CTarnCAgent* agent = agentNode.get();
  qor->GetChildList()->AddItem(std::move(agentNode), 1, 0);
  agent->SetChildList(std::make_unique<CTarnCTreeItemList>(agent));
  auto e = std::make_unique<CTarnCEnt>("V3", 964, 964, kTarnEntityMenuId, admin_.get(), 0, 20000, host.tree, agent,
                                       "QORT", "NUV", "PRIMARY", "QORT", "NUV", "3", "host", "", 0, "0", "", "", 0, "",
                                       0, 0, -1);
  CTarnCEnt* entity = e.get();
  agent->GetChildList()->AddItem(std::move(e), 1, 0);
  const CTarnEntityAction backup{"backup", "Nightly copy of the data", "", "", "OS", "/bin/true"};
  const CTarnEntityAction cleanup{"cleanup", "Remove old logs", "2", "5", "OS", "/bin/true"};
  ASSERT_EQ(entity->CreateAction(&backup, 0), 1) << tree_.Log("NUV");
  ASSERT_EQ(entity->CreateAction(&cleanup, 0), 1) << tree_.Log("NUV");

  testkit::DialogDriver driver(ui);
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_entity_actions.png";
  bool drawn = false;
  std::string why;
  driver.Sheet("Entity Properties")
      .Page(1)
      .Do([&](vzk::ui::PropertySheet& s) {
        auto* page = dynamic_cast<CTarnEntityActionPage*>(s.ActivePage());
        ASSERT_NE(page, nullptr);
        QTreeWidget* list = page->ListControl();
        ASSERT_EQ(list->topLevelItemCount(), 2);
        list->setCurrentItem(list->topLevelItem(0));
        // Every cell of both rows, and the three column titles.
        std::vector<QRect> cells;
        for (int r = 0; r < 2; ++r)
          for (int c = 0; c < 3; ++c) {
            const QRect local = list->visualItemRect(list->topLevelItem(r));
            const int x = list->header()->sectionViewportPosition(c), w = list->header()->sectionSize(c);
            const QRect cell(list->viewport()->mapToGlobal(QPoint(x, local.top())), QSize(w, local.height()));
            cells.push_back(cell.intersected(testkit::OnScreen(list->viewport())));
          }
        QImage img;
        drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
          for (const QRect& c : cells)
            if (testkit::InkBounds(i, c.adjusted(2, 1, -2, -1), 60).isNull()) return false;
          return true;
        });
        for (size_t k = 0; k < cells.size(); ++k) {
          const QRect ink = testkit::InkBounds(img, cells[k].adjusted(2, 1, -2, -1), 60);
          if (ink.isNull() || !cells[k].contains(ink)) why += "cell " + std::to_string(k) + " has no ink inside; ";
        }
        if (list->horizontalScrollBar()->isVisible()) why += "a horizontal scroll bar shows; ";
        EXPECT_TRUE(page->Item(kIdcActionExecute)->isEnabled());
      })
      .PressSheet(vzk::ui::kIdCancel);
  EXPECT_EQ(entity->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(drawn) << "see " << shot;
  EXPECT_EQ(why, "") << shot;
}

}  // namespace
