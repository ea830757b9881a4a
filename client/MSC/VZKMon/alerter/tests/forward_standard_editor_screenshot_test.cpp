// What a person sees of the Standard and Forward editors on a real X server, on their General
// pages: every label whole in its box, the check boxes with room for their text, each field's
// text inside it, and no scroll bar where the text fits. The pictures stay in the test folder
// to be looked at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <string>

#include "testkit/dialog_driver.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/alert_action_def.h"
#include "vzkmon/alert_event_action.h"
#include "vzkmon/forward_action_dlg.h"
#include "vzkmon/standard_template_dlg.h"

namespace {

using testkit::OnScreen;

// The widgets whose text must be on the picture before it is judged (dark, or for a disabled
// field its light grey).
std::vector<QWidget*> Inked(vzk::ui::Dialog& d) {
  std::vector<QWidget*> out;
  for (QLabel* l : d.findChildren<QLabel*>())
    if (l->isVisible() && !l->text().isEmpty()) out.push_back(l);
  for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
    if (b->isVisible() && b->isEnabled() && !b->text().isEmpty()) out.push_back(b);
  for (QLineEdit* e : d.findChildren<QLineEdit*>())
    if (e->isVisible() && !e->text().isEmpty() && e->parentWidget() == &d) out.push_back(e);
  for (QComboBox* c : d.findChildren<QComboBox*>())
    if (c->isVisible() && !c->currentText().isEmpty()) out.push_back(c);
  for (QPlainTextEdit* p : d.findChildren<QPlainTextEdit*>())
    if (p->isVisible() && !p->toPlainText().isEmpty()) out.push_back(p->viewport());
  for (QListWidget* l : d.findChildren<QListWidget*>())
    if (l->isVisible())
      for (int i = 0; i < l->count(); ++i) out.push_back(l->viewport());
  return out;
}

void Judge(vzk::ui::Dialog& d, const std::string& shot) {
  QImage img;
  const std::vector<QWidget*> inked = Inked(d);
  const bool drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    for (QWidget* w : inked)
      if (w->isEnabled() ? testkit::DarkPixels(i, OnScreen(w)) == 0 : testkit::ContrastPixels(i, OnScreen(w), 40) == 0) return false;
    return true;
  });
  ASSERT_TRUE(drawn) << "see " << shot;
  for (QLabel* l : d.findChildren<QLabel*>()) {
    if (!l->isVisible() || l->text().isEmpty()) continue;
    std::string why;
    EXPECT_TRUE(testkit::LabelTextWhole(img, l, &why)) << l->text().toStdString() << ": " << why;
  }
  for (QGroupBox* g : d.findChildren<QGroupBox*>()) {
    if (!g->isVisible()) continue;
    EXPECT_LT(QFontMetrics(g->font()).horizontalAdvance(g->title()) + 16, g->width()) << g->title().toStdString();
  }
  for (QAbstractButton* b : d.findChildren<QAbstractButton*>()) {
    if (!b->isVisible() || b->text().isEmpty()) continue;
    const int indicator = qobject_cast<QPushButton*>(b) != nullptr ? 8
                          : b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) + 6;
    EXPECT_LT(QFontMetrics(b->font()).horizontalAdvance(b->text()) + indicator, b->width()) << b->text().toStdString();
  }
  for (QLineEdit* e : d.findChildren<QLineEdit*>()) {
    if (!e->isVisible() || e->text().isEmpty() || e->parentWidget() != &d) continue;
    EXPECT_LT(QFontMetrics(e->font()).horizontalAdvance(e->text()), e->width()) << e->text().toStdString();
    const QRect ink = testkit::InkBounds(img, OnScreen(e), e->isEnabled() ? 80 : 40);
    EXPECT_FALSE(ink.isNull()) << e->text().toStdString();
    EXPECT_TRUE(OnScreen(e).contains(ink)) << e->text().toStdString() << ": " << testkit::RectText(ink);
  }
  for (QComboBox* c : d.findChildren<QComboBox*>()) {
    if (!c->isVisible() || c->currentText().isEmpty()) continue;
    EXPECT_LT(QFontMetrics(c->font()).horizontalAdvance(c->currentText()) + 24, c->width())
        << c->currentText().toStdString();
  }
  for (QPlainTextEdit* p : d.findChildren<QPlainTextEdit*>()) {
    if (!p->isVisible()) continue;
    EXPECT_FALSE(p->verticalScrollBar()->isVisible());
  }
  for (QListWidget* l : d.findChildren<QListWidget*>()) {
    if (!l->isVisible()) continue;
    EXPECT_FALSE(l->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(l->verticalScrollBar()->isVisible());
    for (int i = 0; i < l->count(); ++i) {
      const QRect line = l->visualItemRect(l->item(i)).translated(l->viewport()->mapToGlobal(QPoint(0, 0)));
      EXPECT_TRUE(testkit::ShowsInk(img, line)) << i;
    }
  }
}

CTarnActionSettings Settings(const std::string& type, const std::string& data, const std::string& format) {
  CTarnActionSettings s;
  s.type = type;
  s.data = data;
  s.format = format;
  s.retryInterval = "1";
  s.retryIntervalUnit = "Minutes";
  s.retryCount = 3;
  return s;
}

TEST(ForwardStandardEditorScreenshot, TheGeneralPagesShowEveryTextWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  const std::string bin = VZK_TEST_BIN_DIR;
  {
    CTarnAlertActionDef def;
    def.SetName("TOOPER", 1);
    def.SetVersion(2, 0, 8, 0);
    CTarnStandardTemplateDlg dlg;
    CTarnActionHandOver h;
    h.command = kTarnCmdEditProperties;
    h.templateName = "TOOPER";
    h.settings = Settings("STANDARD", "OBJECTNAME=EAST1.OPER", "Alert: @EVENT_TEXT@\non @EVENT_OBJECT@");
    h.actionDef = &def;
    h.parentDef = &def;
    dlg.HandOver(h);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kStandardTemplateDlgId)
        .Do([&](vzk::ui::Dialog& d) {
          d.move(40, 40);
          EXPECT_EQ(d.ItemText(9296), "EAST1.OPER");
          Judge(d, bin + "/vzkmon_alerter_standard_general.png");
        })
        .End(vzk::ui::kIdCancel);
    EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdCancel);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
  }
  {
    // An agent of 2.0.1: the UDP check shows, disabled, keeping its value.
    CTarnAlertEventAction action;
    action.SetVersion(2, 0, 1, 0);
    CTarnForwardActionDlg dlg;
    CTarnActionHandOver h;
    h.command = kTarnCmdEditProperties;
    h.settings = Settings("FORWARD", "{OBJECTNAME=WEST.alerter;USEUDP=1}", "");
    h.objectMask = "QORT.*";
    h.eventId = "DBDOWN";
    h.sequence = "010";
    h.useData = 1;
    h.eventAction = &action;
    h.parentAction = &action;
    dlg.HandOver(h);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kForwardActionDlgId)
        .Do([&](vzk::ui::Dialog& d) {
          d.move(40, 40);
          EXPECT_EQ(d.IsButtonChecked(kForwardActionUdp), 1);
          EXPECT_FALSE(d.Item(kForwardActionUdp)->isEnabled());
          Judge(d, bin + "/vzkmon_alerter_forward_general.png");
        })
        .End(vzk::ui::kIdCancel);
    EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdCancel);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
  }
}

}  // namespace
