// What a person sees of the external-command template editor on a real X server, with None
// checked (the files, templates and Templates... greyed) and with File checked: every label
// whole in its box, each button, check and radio button with room for its text, the group
// titles, each field's text inside it, and no scroll bar. The pictures stay in the test
// folder to be looked at.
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
#include <string>

#include "testkit/dialog_driver.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/alert_action_def.h"
#include "vzkmon/entity.h"
#include "vzkmon/external_template_dlg.h"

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

TEST(ExternalEditorScreenshot, NoneAndFileShowEveryTextWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  CTarnActionSettings s;
  s.type = "EXTERNAL";
  s.data = "{CMDLINE={/opt/vzk/bin/notify --input @INPATH@ --output @OUTPATH@};INPATH={/var/tmp/notify.in};"
           "OUTPATH={/var/tmp/notify.out};INTEMPL={NOTIFY_IN};OUTTEMPL={NOTIFY_OUT};IPC=1;PIPENAME={};TIMEOUT=60;"
           "MULTIPLE=0;MINIMIZED=1}";
  s.format = "{}";
  s.retryInterval = "1";
  s.retryIntervalUnit = "Minutes";
  s.retryCount = 3;
  CTarnAlertActionDef def;
  def.SetName("NOTIFY", 1);
  def.SetVersion(2, 0, 8, 0);
  CTarnExternalTemplateDlg dlg;
  CTarnActionHandOver h;
  h.command = kTarnCmdEditProperties;
  h.templateName = "NOTIFY";
  h.settings = s;
  h.timing = true;
  h.actionDef = &def;
  h.parentDef = &def;
  dlg.HandOver(h);

  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  const std::string bin = VZK_TEST_BIN_DIR;
  constexpr int kFirst = 9569;
  driver.Dialog(kExternalTemplateDlgId)
      .Do([&](vzk::ui::Dialog& d) {
        d.move(40, 40);
        EXPECT_EQ(d.IsButtonChecked(kFirst + kExtIpcFile), 1);
        EXPECT_TRUE(d.Item(kFirst + kExtInputFile)->isEnabled());
        Judge(d, bin + "/vzkmon_alerter_external_file.png");
      })
      .Press(kFirst + kExtIpcNone)
      .Do([&](vzk::ui::Dialog& d) {
        EXPECT_FALSE(d.Item(kFirst + kExtInputFile)->isEnabled());
        EXPECT_FALSE(d.Item(kFirst + kExtTemplates)->isEnabled());
        Judge(d, bin + "/vzkmon_alerter_external_none.png");
      })
      .End(vzk::ui::kIdCancel);
  EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdCancel);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
}

}  // namespace
