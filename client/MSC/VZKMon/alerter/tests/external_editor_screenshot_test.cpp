// What a person sees of the external-command template editor on a real X server, with None
// checked (the files, templates and Templates... greyed) and with File checked: every label
// whole in its box, each button, check and radio button with room for its text, the group
// titles, each field's text inside it, and no scroll bar. The pictures stay in the test
// folder to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <string>

#include "editor_handover.h"
#include "editor_screenshot.h"
#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/alert_action_def.h"
#include "vzkmon/entity.h"
#include "vzkmon/external_template_dlg.h"

namespace {

TEST(ExternalEditorScreenshot, NoneAndFileShowEveryTextWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  const CTarnActionSettings s = editortest::Definition(
      "EXTERNAL",
      "{CMDLINE={/opt/vzk/bin/notify --input @INPATH@ --output @OUTPATH@};INPATH={/var/tmp/notify.in};"
      "OUTPATH={/var/tmp/notify.out};INTEMPL={NOTIFY_IN};OUTTEMPL={NOTIFY_OUT};IPC=1;PIPENAME={};TIMEOUT=60;"
      "MULTIPLE=0;MINIMIZED=1}",
      "{}", 3);
  editortest::StoredTemplate stored("NOTIFY");
  CTarnExternalTemplateDlg dlg;
  dlg.HandOver(stored.Edit(s, true));

  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  const std::string bin = VZK_TEST_BIN_DIR;
  constexpr int kFirst = 9569;
  driver.Dialog(kExternalTemplateDlgId)
      .Do([&](vzk::ui::Dialog& d) {
        d.move(40, 40);
        EXPECT_EQ(d.IsButtonChecked(kFirst + kExtIpcFile), 1);
        EXPECT_TRUE(d.Item(kFirst + kExtInputFile)->isEnabled());
        editorshot::Judge(d, bin + "/vzkmon_alerter_external_file.png");
      })
      .Press(kFirst + kExtIpcNone)
      .Do([&](vzk::ui::Dialog& d) {
        EXPECT_FALSE(d.Item(kFirst + kExtInputFile)->isEnabled());
        EXPECT_FALSE(d.Item(kFirst + kExtTemplates)->isEnabled());
        editorshot::Judge(d, bin + "/vzkmon_alerter_external_none.png");
      })
      .End(vzk::ui::kIdCancel);
  EXPECT_EQ(dlg.DoModal(), vzk::ui::kIdCancel);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes[0].text);
}

}  // namespace
