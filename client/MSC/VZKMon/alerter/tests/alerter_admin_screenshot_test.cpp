// What a person sees of the Action Types dialog, the Input / Output Templates dialog and the
// Input / Output Template dialog on a real X server: every label whole in its box, each
// choice and title with room for its text, every filled field's text inside it, the lists'
// names shown. The pictures stay in the test folder to be looked at.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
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
#include "vzkmon/action_type_dlg.h"
#include "vzkmon/template_dlg.h"
#include "vzkmon/templates_dlg.h"

namespace {

using testkit::OnScreen;

// The widgets whose ink must be on the picture before it is judged: labels, buttons and
// filled one-line edits (a disabled one's grey text is no dark ink).
std::vector<QWidget*> Inked(vzk::ui::Dialog& d) {
  std::vector<QWidget*> out;
  for (QLabel* l : d.findChildren<QLabel*>())
    if (l->isVisible() && !l->text().isEmpty()) out.push_back(l);
  for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
    if (b->isVisible() && b->isEnabled() && !b->text().isEmpty()) out.push_back(b);
  for (QLineEdit* e : d.findChildren<QLineEdit*>())
    if (e->isVisible() && e->isEnabled() && !e->text().isEmpty()) out.push_back(e);
  return out;
}

void Judge(vzk::ui::Dialog& d, const std::string& shot) {
  d.move(40, 40);
  QImage img;
  const std::vector<QWidget*> inked = Inked(d);
  const bool drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    for (QWidget* w : inked)
      if (!testkit::ShowsInk(i, OnScreen(w))) return false;
    // Each name of the visible list, on a highlight or not.
    for (QListWidget* l : d.findChildren<QListWidget*>())
      for (int r = 0; l->isVisible() && r < l->count(); ++r)
        if (testkit::ContrastPixels(i, l->visualItemRect(l->item(r)).translated(OnScreen(l->viewport()).topLeft())) == 0)
          return false;
    return true;
  });
  ASSERT_TRUE(drawn) << "see " << shot;
  for (QLabel* l : d.findChildren<QLabel*>()) {
    if (!l->isVisible() || l->text().isEmpty()) continue;
    std::string why;
    EXPECT_TRUE(testkit::LabelTextWhole(img, l, &why)) << l->text().toStdString() << ": " << why;
  }
  for (QGroupBox* g : d.findChildren<QGroupBox*>())
    EXPECT_LT(QFontMetrics(g->font()).horizontalAdvance(g->title()) + 16, g->width()) << g->title().toStdString();
  for (QAbstractButton* b : d.findChildren<QAbstractButton*>()) {
    if (!b->isVisible()) continue;
    const int indicator = qobject_cast<QPushButton*>(b) != nullptr ? 8
                          : b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) + 6;
    EXPECT_LT(QFontMetrics(b->font()).horizontalAdvance(b->text()) + indicator, b->width()) << b->text().toStdString();
  }
  for (QLineEdit* e : d.findChildren<QLineEdit*>()) {
    if (!e->isVisible() || e->text().isEmpty()) continue;
    EXPECT_LT(QFontMetrics(e->font()).horizontalAdvance(e->text()), e->width()) << e->text().toStdString();
    if (!e->isEnabled()) continue;  // grey text: no ink to find
    const QRect ink = testkit::InkBounds(img, OnScreen(e));
    EXPECT_TRUE(OnScreen(e).contains(ink)) << e->text().toStdString() << ": " << testkit::RectText(ink);
  }
}

TEST(AlerterAdminScreenshot, ActionTypesShowsEveryTextWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnActionTypeDialogId)
      .Do([](vzk::ui::Dialog& d) { Judge(d, std::string(VZK_TEST_BIN_DIR) + "/vzkmon_alerter_action_types.png"); })
      .End(vzk::ui::kIdCancel);
  CTarnActionTypeDlg dlg;
  dlg.SetCommand(40010);
  dlg.m_strName = "RUNNER_1";
  dlg.m_nInterface = 3;
  dlg.m_strCmdLine = "/opt/run/runner --all @EVENT_TEXT@";
  dlg.m_strInPath = "/var/run/in.dat";
  dlg.m_strOutPath = "/var/run/out.dat";
  dlg.m_strInTempl = "SHAPE";
  dlg.m_strOutTempl = "JUDGE";
  dlg.m_nIPC = 2;
  dlg.m_strPipeName = "runner.pipe";
  dlg.m_nTimeout = 45;
  dlg.m_bMultiple = 1;
  EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdCancel);
  EXPECT_TRUE(driver.Finished());
}

TEST(AlerterAdminScreenshot, TheTemplatesDialogsShowEveryTextWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  char tmpl[] = "/tmp/alerter_shot_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string answers = dir + "/qor.answers";
  using admin_test::Col;
  const std::vector<Col> cols = {{"Name", 11, 32, 0}, {"SourceType", 3, 4, 32}, {"SourceData", 11, 64, 36},
                                 {"Delimiter", 11, 16, 100}};
  std::ofstream(answers) << "LIST INPUTTEMPLATES 310 "
                         << admin_test::Hex(admin_test::Listing(
                                cols, {{1, cols, {{"SHAPE", 3, "OBJ=@EVENT_OBJECT@", ""}, {"FILED", 1, "f.tpl", "|"}}}}))
                         << "\nLIST OUTPUTTEMPLATES 310 "
                         << admin_test::Hex(admin_test::Listing(cols, {{1, cols, {{"JUDGE", 3, "SUCCESS;", ""}}}})) << "\n";
  testkit::FakeQorProcess qor;
  ASSERT_TRUE(qor.Start(testkit::TestProgram("fake_qor"),
                        {"--name", "QORF", "--id", "7", "--object", "QORF.ALERTER=7.50.0", "--answers", answers}));
  HTSESS s = TSESS_Allocate();
  TSESS_LOGIN l{};
  std::snprintf(l.loginId, sizeof l.loginId, "%s", "ADMIN");
  std::snprintf(l.password, sizeof l.password, "%s", "pw");
  ASSERT_EQ(TSESS_Login(s, qor.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, 10000), 0);
  {
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTarnTemplatesDialogId)
        .Do([](vzk::ui::Dialog& d) { Judge(d, std::string(VZK_TEST_BIN_DIR) + "/vzkmon_alerter_templates.png"); })
        .Choose(kIdcTemplatesInputList, "SHAPE")
        .Press(kIdcTemplatesEdit)
        .End(vzk::ui::kIdCancel);
    driver.Dialog(kTarnTemplateDialogId)
        .Do([](vzk::ui::Dialog& d) { Judge(d, std::string(VZK_TEST_BIN_DIR) + "/vzkmon_alerter_template.png"); })
        .End(vzk::ui::kIdCancel);
    CTarnTemplatesDlg dlg;
    dlg.m_InputTemplate = "SHAPE";
    dlg.m_OutputTemplate = "JUDGE";
    dlg.SetContext(s, 1000, 10000, "QORF", "ALERTER", 0);
    EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdCancel);
    EXPECT_TRUE(driver.Finished());
  }
  TSESS_Free(s);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
