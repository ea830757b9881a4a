// What a person sees, on a real X server: the three pages of the Options sheet and the login
// prompt, each label's text whole in its box. The pictures stay in the test folder to be
// looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <filesystem>

#include "frame_stand_in.h"
#include "testkit/dialog_driver.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/logon_prompt_dlg.h"
#include "vzkmon/options_comm_page.h"
#include "vzkmon/options_sheet.h"
#include "vzkmon/options_startup_page.h"

namespace {

// Captures the window once every label shows ink; what is wrong with the labels, or "".
std::string Shoot(QWidget* window, const std::string& shot) {
  QImage img;
  const QList<QLabel*> labels = window->findChildren<QLabel*>();
  const bool drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    for (const QLabel* l : labels)
      if (l->isVisible() && !l->text().isEmpty() && testkit::InkBounds(i, testkit::OnScreen(l)).isNull()) return false;
    return true;
  });
  if (!drawn) return "not drawn: see " + shot;
  std::string why;
  for (const QLabel* l : labels) {
    std::string one;
    if (l->isVisible() && !l->text().isEmpty() && !testkit::LabelTextWhole(img, l, &one)) why += one + "; ";
  }
  return why;
}

TEST(OptionsScreenshot, EachPageAndTheLoginPrompt) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  options_test::FrameStandIn host;
  char templ[] = "/tmp/vzkmon_shot_XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  host.cfg = std::string(templ) + "/vzkccom.cfg";
  const std::string dir = VZK_TEST_BIN_DIR;
  std::vector<std::string> problems(3);
  driver.Sheet("Options")
      .Do([&](vzk::ui::PropertySheet& s) {
        // As an administrator sees it.
        s.ActivePage()->ShowItem(kIdcEmptyPasswordCache, true);
        s.ActivePage()->EnableItem(kIdcEmptyPasswordCache, true);
        problems[0] = Shoot(&s, dir + "/vzkmon_options_startup.png");
      })
      .Page(1)
      .Do([&](vzk::ui::PropertySheet& s) { problems[1] = Shoot(&s, dir + "/vzkmon_options_communications.png"); })
      .Page(2)
      .Do([&](vzk::ui::PropertySheet& s) { problems[2] = Shoot(&s, dir + "/vzkmon_options_log.png"); })
      .PressSheet(vzk::ui::kIdCancel);
  EXPECT_EQ(RunOptionsSheet(host, nullptr), vzk::ui::kIdCancel);
  EXPECT_EQ(problems, std::vector<std::string>(3));

  CTarnLogonPromptDlg prompt;
  prompt.user = "ops3";
  std::string promptProblems = "not shown";
  driver.Dialog(kLogonPromptDialogId)
      .Type(kIdcLogonPromptPassword, "secret")
      .Do([&](vzk::ui::Dialog& d) { promptProblems = Shoot(&d, dir + "/vzkmon_logon_prompt.png"); })
      .Press(vzk::ui::kIdCancel);
  EXPECT_EQ(prompt.DoModal(), vzk::ui::kIdCancel);
  EXPECT_EQ(promptProblems, "");
  EXPECT_TRUE(driver.Finished());
  std::filesystem::remove_all(templ);
}

}  // namespace
