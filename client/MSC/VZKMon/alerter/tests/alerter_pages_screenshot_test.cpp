// What a person sees of an alerter's Event Handlers page on a real X server, a handler of
// the real alerter selected: every label whole, each button and radio button with room for
// its text, the shown values inside their fields, the handlers' lines in the tree and no
// scroll bar there. The picture stays in the test folder to be looked at.
#include <QAbstractButton>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include "alerter_admin_fixture.h"
#include "testkit/screenshot.h"
#include "vzkmon/alert_event_handlers_property_page.h"
#include "vzkmon/alerter_pages.h"
#include "vzkmon/tarn_agent.h"
#include "vzkmon/tree_item_list.h"
#include "vzkmon/typed_agent_nodes.h"

namespace {

using testkit::OnScreen;

bool Shows(const QImage& img, const QRect& r) {
  return testkit::ModeShade(img, r) > 32 && !testkit::InkBounds(img, r, 40).isNull();
}

class AlerterPagesScreenshot : public alertadmin::AlerterAdmin {};

TEST_F(AlerterPagesScreenshot, TheEventHandlersPageShowsAHandlerSelectedWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  CommandOk("create eventhandler QORT.DB1.TABLESPACE_FULL;priority=5;log=true;openincident=true;"
            "newincondups=false;closeafterlastaction=true;displaytime=30 Minutes;");
  CommandOk("create eventhandler QORT.*.CPU_HIGH;priority=2;log=false;openincident=true;newincondups=true;"
            "closeafterlastaction=false;displaytime=5 Minutes;");
  TarnRegisterAlerterPages();
  CTarnAgentFields f;
  f.name = "QORT";
  f.type = "OS";
  f.session = console_.get();
  std::unique_ptr<CTarnCAgent> qor = TarnMakeAgentNode(f, nullptr, host_.tree);
  f.name = "ALERTER";
  f.type = "ALERTER";
  f.sessionTag = 1000;
  f.timeout = 20000;
  f.qorName = "QORT";
  f.parent = qor.get();
  std::unique_ptr<CTarnCAgent> alerter = TarnMakeAgentNode(f, nullptr, host_.tree);
  host_.hide();
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_alerter_event_handlers_page.png";
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Sheet("Agent Properties")
      .Page(1)
      .Choose(9198, "QORT.DB1.TABLESPACE_FULL")
      .Do([&](vzk::ui::PropertySheet& s) {
        s.move(40, 40);
        auto* page = dynamic_cast<CTarnAlertEventHandlersPropertyPage*>(s.Page(1));
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->GetList()->GetCount(), 2);
        ASSERT_EQ(page->ItemText(9215), "30 Minutes");
        vzk::tctree::TcTree* tree = page->GetTreeWindow();
        std::vector<QRect> lines;
        for (CTarnCTreeItem* item : *page->GetList()) {
          const QRect r = tree->visualItemRect(vzk::tctree::TcTree::ItemOf(item->GetNode()));
          lines.emplace_back(tree->viewport()->mapToGlobal(r.topLeft()), r.size());
        }
        std::vector<QWidget*> inked;
        for (QLabel* l : page->findChildren<QLabel*>())
          if (l->isVisible() && !l->text().isEmpty()) inked.push_back(l);
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
          if (b->isVisible() && !b->text().isEmpty()) inked.push_back(b);
        for (QLineEdit* e : page->findChildren<QLineEdit*>())
          if (e->isVisible() && !e->text().isEmpty()) inked.push_back(e);
        QImage img;
        const bool drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
          for (QWidget* w : inked)
            if (!Shows(i, OnScreen(w))) return false;
          for (const QRect& r : lines)
            if (!testkit::ShowsInk(i, r)) return false;
          return true;
        });
        std::string blank;
        for (QWidget* w : inked)
          if (!Shows(img, OnScreen(w))) blank += " " + w->objectName().toStdString() + "/" + w->metaObject()->className();
        ASSERT_TRUE(drawn) << "see " << shot << ";" << blank;
        for (QLabel* l : page->findChildren<QLabel*>()) {
          if (!l->isVisible() || l->text().isEmpty()) continue;
          std::string why;
          EXPECT_TRUE(testkit::LabelTextWhole(img, l, &why)) << l->text().toStdString() << ": " << why;
        }
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
          if (!b->isVisible()) continue;
          const int indicator = qobject_cast<QPushButton*>(b) != nullptr
                                    ? 8
                                    : b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) + 6;
          EXPECT_LT(QFontMetrics(b->font()).horizontalAdvance(b->text()) + indicator, b->width())
              << b->text().toStdString();
        }
        for (QLineEdit* e : page->findChildren<QLineEdit*>()) {
          if (!e->isVisible() || e->text().isEmpty()) continue;
          EXPECT_LT(QFontMetrics(e->font()).horizontalAdvance(e->text()) + 6, e->width()) << e->text().toStdString();
        }
        EXPECT_FALSE(tree->verticalScrollBar()->isVisible());
        EXPECT_FALSE(tree->horizontalScrollBar()->isVisible());
      })
      .PressSheet(vzk::ui::kIdCancel);
  EXPECT_EQ(alerter->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
}

}  // namespace
