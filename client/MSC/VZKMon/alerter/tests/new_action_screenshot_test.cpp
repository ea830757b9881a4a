// What a person sees of the New Action and New Template dialogs on a real X server: every
// label whole in its box, each button and radio button with room for its text, the group's
// title, the suggested sequence and the combo box's chosen name inside their fields. The
// pictures stay in the test folder to be looked at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "listing_bytes.h"
#include "testkit/dialog_driver.h"
#include "testkit/fake_qor_process.h"
#include "testkit/install_tree.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/new_action_dlg.h"
#include "vzkmon/new_template_dlg.h"

namespace {

using admin_test::Col;
using testkit::OnScreen;

// The widgets whose ink must be on the picture before it is judged.
std::vector<QWidget*> Inked(vzk::ui::Dialog& d) {
  // Empty texts are left out because they would never show ink, and waiting for them could not
  // succeed. Buttons and line edits must also be enabled, while labels and combo boxes count even
  // when disabled.
  std::vector<QWidget*> out;
  for (QLabel* l : d.findChildren<QLabel*>())
    if (l->isVisible() && !l->text().isEmpty()) out.push_back(l);
  for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
    if (b->isVisible() && b->isEnabled() && !b->text().isEmpty()) out.push_back(b);
  for (QLineEdit* e : d.findChildren<QLineEdit*>())
    if (e->isVisible() && e->isEnabled() && !e->text().isEmpty()) out.push_back(e);
  for (QComboBox* c : d.findChildren<QComboBox*>())
    if (c->isVisible() && !c->currentText().isEmpty()) out.push_back(c);
  return out;
}

// Moves the dialog, waits until its texts are drawn, then measures each kind of widget. The
// widgets are collected once, so the dialog must not change while the capture is under way.
void Judge(vzk::ui::Dialog& d, const std::string& shot) {
  d.move(40, 40);
  QImage img;
  const std::vector<QWidget*> inked = Inked(d);
  // Waits for what is judged below: each label's text whole in its box, and ink in the rest.
  const bool drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    for (QWidget* w : inked) {
      auto* l = qobject_cast<QLabel*>(w);
      std::string why;
      // A label has to show its whole text; for the other widgets a single dark pixel is enough,
      // as their fit is measured further down.
      if (l != nullptr ? !testkit::LabelTextWhole(i, l, &why) : testkit::DarkPixels(i, OnScreen(w)) == 0) return false;
    }
    return true;
  });
  // This leaves only Judge, not the test, so the script still goes on to close the dialog.
  ASSERT_TRUE(drawn) << "see " << shot;
  for (QLabel* l : d.findChildren<QLabel*>()) {
    if (!l->isVisible() || l->text().isEmpty()) continue;
    std::string why;
    EXPECT_TRUE(testkit::LabelTextWhole(img, l, &why)) << l->text().toStdString() << ": " << why;
  }
  // 16 pixels are kept beside the title: one 100 pixels wide needs a group at least 117 wide.
  for (QGroupBox* g : d.findChildren<QGroupBox*>())
    EXPECT_LT(QFontMetrics(g->font()).horizontalAdvance(g->title()) + 16, g->width()) << g->title().toStdString();
  for (QAbstractButton* b : d.findChildren<QAbstractButton*>()) {
    if (!b->isVisible()) continue;
    // A push button needs only a fixed margin of 8. Radio buttons and check boxes also draw an
    // indicator, whose width comes from the style: with one of 13, a text 60 wide needs 60 + 19
    // and so a button at least 80 wide.
    const int indicator = qobject_cast<QPushButton*>(b) != nullptr ? 8
                          : b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) + 6;
    EXPECT_LT(QFontMetrics(b->font()).horizontalAdvance(b->text()) + indicator, b->width()) << b->text().toStdString();
  }
  for (QLineEdit* e : d.findChildren<QLineEdit*>()) {
    if (!e->isVisible() || e->text().isEmpty()) continue;
    const QRect ink = testkit::InkBounds(img, OnScreen(e));
    EXPECT_TRUE(OnScreen(e).contains(ink)) << e->text().toStdString() << ": " << testkit::RectText(ink);
  }
  for (QComboBox* c : d.findChildren<QComboBox*>()) {
    if (!c->isVisible() || c->currentText().isEmpty()) continue;
    // The name and the arrow button both fit.
    EXPECT_LT(QFontMetrics(c->font()).horizontalAdvance(c->currentText()) + 24, c->width())
        << c->currentText().toStdString();
  }
}

TEST(NewActionScreenshot, NewActionAndNewTemplateShowEveryTextWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  // mkdtemp replaces the six X characters in place, so this must be a writable array and not a
  // string constant.
  char tmpl[] = "/tmp/new_action_shot_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string answers = dir + "/qor.answers";
  // The last two numbers of a column are its length and its offset, and the columns follow each
  // other without gaps: CmdLine starts at 36 and takes 32, so InPath starts at 68. A changed
  // length moves every offset after it.
  const std::vector<Col> types = {
      {"ActionType", 11, 32, 0}, {"Interface", 3, 4, 32},  {"CmdLine", 11, 32, 36}, {"InPath", 11, 16, 68},
      {"OutPath", 11, 16, 84},   {"InTempl", 11, 16, 100}, {"OutTempl", 11, 16, 116}, {"IPC", 3, 4, 132},
      {"PipeName", 11, 16, 136}, {"Timeout", 3, 4, 152},   {"Multiple", 3, 4, 156}, {"Minimized", 3, 4, 160}};
  // Packed in the same way: RepeatInt at 176 with 16 puts RepeatCount at 192. The values in a row
  // must follow the order of these columns.
  const std::vector<Col> defs = {
      {"Action", 11, 32, 0},      {"Type", 11, 32, 32},      {"Data", 11, 64, 64},       {"Format", 11, 32, 128},
      {"TimeDelay", 11, 16, 160}, {"RepeatInt", 11, 16, 176}, {"RepeatCount", 3, 4, 192}, {"RetryInt", 11, 16, 196},
      {"RetryCount", 3, 4, 212},  {"RepeatFlag", 3, 4, 216}};
  // The stream is a temporary, so the file is written out and closed at the end of this statement,
  // before the fake process is given its path. Each line pairs a command with the listing that
  // answers it, in hex.
  std::ofstream(answers)
      << "LIST ACTIONTYPES 310 "
      << admin_test::Hex(admin_test::Listing(
             types, {{1, types,
                      {{"EMAIL_USING_SMTP", 1, "", "", "", "", "", 0, "", 0, 0, 0},
                       {"STANDARD", 1, "", "", "", "", "", 0, "", 0, 0, 0}}}}))
      << "\nLIST ACTIONDEFS 310 "
      << admin_test::Hex(admin_test::Listing(
             defs, {{1, defs, {{"NOTIFY_OPERATORS", "STANDARD", "", "", "0 Seconds", "0 Seconds", 0, "1 Minutes", 9, 0}}}}))
      << "\n";
  testkit::FakeQorProcess qor;
  ASSERT_TRUE(qor.Start(testkit::TestProgram("fake_qor"),
                        {"--name", "QORF", "--id", "7", "--object", "QORF.ALERTER=7.50.0", "--answers", answers}));
  // The session is allocated, logged in, lent to both dialogs and freed only after they are gone.
  HTSESS s = TSESS_Allocate();
  // The braces zero the whole structure, and snprintf keeps both texts within their fields and
  // terminated.
  TSESS_LOGIN l{};
  std::snprintf(l.loginId, sizeof l.loginId, "%s", "ADMIN");
  std::snprintf(l.password, sizeof l.password, "%s", "pw");
  ASSERT_EQ(TSESS_Login(s, qor.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, 10000), 0);
  {
    // This block destroys the dialogs, which were given the session, before TSESS_Free runs.
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    // Both dialogs are scripted up front, in the order in which they are opened below.
    driver.Dialog(kTarnNewActionDialogId)
        .Do([](vzk::ui::Dialog& d) {
          // The only definition in the answers file, so the name also shows that the listing was
          // fetched and read.
          EXPECT_EQ(d.ItemAs<QComboBox>(kIdcNewActionTemplates)->currentText().toStdString(), "NOTIFY_OPERATORS");
          Judge(d, std::string(VZK_TEST_BIN_DIR) + "/vzkmon_alerter_new_action.png");
        })
        .Press(kIdcNewActionFromType)
        .Do([](vzk::ui::Dialog& d) {
          // Pressing the button for types changes the label and brings up the other combo box, so
          // the same dialog is judged a second time under its own picture name.
          EXPECT_EQ(d.ItemText(kIdcNewActionListLabel), "Types:");
          // The first of the two types in the answer is the one chosen.
          EXPECT_EQ(d.ItemAs<QComboBox>(kIdcNewActionTypes)->currentText().toStdString(), "EMAIL_USING_SMTP");
          Judge(d, std::string(VZK_TEST_BIN_DIR) + "/vzkmon_alerter_new_action_types.png");
        })
        .End(vzk::ui::kIdCancel);
    driver.Dialog(kTarnNewTemplateDialogId)
        .Do([](vzk::ui::Dialog& d) { Judge(d, std::string(VZK_TEST_BIN_DIR) + "/vzkmon_alerter_new_template.png"); })
        .End(vzk::ui::kIdCancel);
    CTarnNewActionDlg action;
    action.SetContext(s, 1000, 10000, "QORF", "ALERTER", nullptr);
    EXPECT_EQ(action.DoModal(), vzk::ui::kIdCancel);
    CTarnNewTemplateDlg templ;
    templ.SetContext(s, 1000, 10000, "QORF", "ALERTER");
    EXPECT_EQ(templ.DoModal(), vzk::ui::kIdCancel);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty());
  }
  TSESS_Free(s);
  // With an error code remove_all reports a failure instead of throwing, so a leftover folder does
  // not fail the test.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
