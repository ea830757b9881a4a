// What a person sees of the Event Handlers dialog on a real X server, editing a handler of
// the real alerter with three actions, one of them disabled: every label whole, each button
// and radio button with room for its text, the fields' texts inside them, each action line
// in the tree with the disabled one's picture apart, and no scroll bar in the tree. The
// picture stays in the test folder to be looked at.
#include "action_records.h"
#include "vzkmon/action_data.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include "event_handler_fixture.h"
#include "testkit/screenshot.h"
#include "vzkmon/event_handler_dlg.h"

namespace {

using testkit::OnScreen;

CTarnActionSettings Sampled(const char* name, int32_t runWhen) {
  CTarnActionSettings s;
  for (const actiontest::Sample& x : actiontest::Samples()) {
    if (x.name != name) continue;
    s.type = x.kind;
    EXPECT_EQ(FormatActionData(x.kind.c_str(), x.external.get(), x.record.get(), &s.data, &s.format), 0) << name;
  }
  s.retryInterval = "1";
  s.retryIntervalUnit = "Minutes";
  s.retryCount = 9;
  s.runWhen = runWhen;
  return s;
}

// Ink on a painted background, the grey text of the disabled boxes included.
bool Shows(const QImage& img, const QRect& r) {
  return testkit::ModeShade(img, r) > 32 && !testkit::InkBounds(img, r, 40).isNull();
}

class EventHandlerScreenshot : public handlertest::EventHandlerServers {};

TEST_F(EventHandlerScreenshot, TheDialogShowsItsFieldsAndThreeActionLinesWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  const CTarnEventHandlerValues v = handlertest::Values(5, 1, 1, 0, 1, "30", "Minutes");
  CommandOk("create eventhandler QORT.DB1.TABLESPACE_FULL" + handlertest::Options(v));
  const struct {
    const char* seq;
    const char* sample;
    int32_t runWhen;
  } actions[] = {{"010", "standard", 0}, {"020", "alphanumeric page", 1}, {"030", "forward", 0}};
  for (const auto& a : actions) {
    CTarnAlertEventAction::Key k{"QORT.DB1", "TABLESPACE_FULL", a.seq, 0, ""};
    CTarnAlertEventAction item(std::string("QORT.DB1.TABLESPACE_FULL.") + a.seq, 0, 0, kTarnAlertEventActionMenu,
                               console_.get(), 1000, 20000, static_cast<vzk::tctree::TcTree*>(nullptr), nullptr,
                               "QORT", "ALERTER", k, Sampled(a.sample, a.runWhen), 0);
    item.SetVersion(2, 0, 8, 0);
    ASSERT_EQ(item.CreateOnServer(), 1);
  }
  CTarnAlertEventHandler* h = Handler(console_, "QORT.DB1", "TABLESPACE_FULL", v);
  // Only the dialog is on the screen: the fixture's tree window would cover it.
  host_.hide();
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_alerter_event_handler.png";
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnEventHandlerDialogId)
      .Do([&](vzk::ui::Dialog& dlg) {
        auto& d = static_cast<CTarnEventHandlerDlg&>(dlg);
        d.move(40, 40);
        vzk::tctree::TcTree* tree = d.GetTreeWindow();
        ASSERT_EQ(d.GetActionList()->GetCount(), 3);
        // Each line's sequence, kind and data cells, on the screen.
        std::vector<QRect> rows, cells;
        const int lead = d.TextStart();
        const int edges[4] = {lead, lead + 30, lead + 120, tree->viewport()->width()};
        for (int i = 0; i < 3; ++i) {
          const QRect r = tree->visualItemRect(vzk::tctree::TcTree::ItemOf(d.GetActionList()->GetAt(i)->GetNode()));
          rows.emplace_back(tree->viewport()->mapToGlobal(r.topLeft()), r.size());
          for (int c = 0; c < 3; ++c)
            cells.emplace_back(tree->viewport()->mapToGlobal(QPoint(edges[c] + 1, r.top() + 2)),
                               QSize(edges[c + 1] - edges[c] - 2, r.height() - 4));
        }
        std::vector<QWidget*> inked;
        for (QLabel* l : d.findChildren<QLabel*>())
          if (l->isVisible() && !l->text().isEmpty()) inked.push_back(l);
        for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
          if (b->isVisible() && !b->text().isEmpty()) inked.push_back(b);
        for (QLineEdit* e : d.findChildren<QLineEdit*>())
          if (e->isVisible() && !e->text().isEmpty()) inked.push_back(e);
        QImage img;
        const bool drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
          for (QWidget* w : inked)
            if (!Shows(i, OnScreen(w))) return false;
          for (const QRect& r : cells)
            if (!testkit::ShowsInk(i, r)) return false;
          return true;
        });
        std::string blank;
        for (QWidget* w : inked)
          if (!Shows(img, OnScreen(w))) blank += " " + w->objectName().toStdString() + "/" + w->metaObject()->className();
        ASSERT_TRUE(drawn) << "see " << shot << ";" << blank;
        for (QLabel* l : d.findChildren<QLabel*>()) {
          if (!l->isVisible() || l->text().isEmpty()) continue;
          std::string why;
          EXPECT_TRUE(testkit::LabelTextWhole(img, l, &why)) << l->text().toStdString() << ": " << why;
        }
        for (QGroupBox* g : d.findChildren<QGroupBox*>())
          EXPECT_LT(QFontMetrics(g->font()).horizontalAdvance(g->title()) + 16, g->width());
        for (QAbstractButton* b : d.findChildren<QAbstractButton*>()) {
          if (!b->isVisible()) continue;
          const int indicator = qobject_cast<QPushButton*>(b) != nullptr
                                    ? 8
                                    : b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) + 6;
          EXPECT_LT(QFontMetrics(b->font()).horizontalAdvance(b->text()) + indicator, b->width())
              << b->text().toStdString();
        }
        for (QComboBox* c : d.findChildren<QComboBox*>()) {
          if (!c->isVisible() || c->currentText().isEmpty()) continue;
          EXPECT_LT(QFontMetrics(c->font()).horizontalAdvance(c->currentText()) + 24, c->width())
              << c->currentText().toStdString();
        }
        // Three rows fit the tree: no vertical scroll bar.
        EXPECT_FALSE(tree->verticalScrollBar()->isVisible());
        // The three lines lie whole inside the tree, the sequence's cell holds its text whole.
        const QRect inside = OnScreen(tree->viewport());
        for (int i = 0; i < 3; ++i) {
          EXPECT_GE(rows[i].top(), inside.top()) << i;
          EXPECT_LE(rows[i].bottom(), inside.bottom()) << i;
          const QRect ink = testkit::InkBounds(img, cells[3 * i]);
          EXPECT_GT(cells[3 * i].right() - ink.right(), 0) << i << ": " << testkit::RectText(ink);
        }
        // The heads stand over their columns.
        const int heads[3] = {kIdcEhHeadId, kIdcEhHeadType, kIdcEhHeadData};
        for (int c = 0; c < 3; ++c) {
          const int x = OnScreen(d.Item(heads[c])).left();
          EXPECT_GE(x, cells[c].left() - 2) << c;
          EXPECT_LT(x, cells[c].left() + 8) << c;
        }
      })
      .End(vzk::ui::kIdCancel);
  EXPECT_EQ(h->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
}

}  // namespace
