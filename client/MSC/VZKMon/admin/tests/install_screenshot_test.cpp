// What a person sees, on a real X server: the progress dialog of an installation with the
// statuses the installer reported listed, against the real server with the test agent as
// its installer, and the Admin and archive dialogs before it. The pictures stay in the test
// folder to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "test_tree_items.h"
#include "testkit/dialog_driver.h"
#include "testkit/install_tree.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/ids.h"
#include "vzkmon/install_dlg.h"
#include "vzkmon/install_file_dlg.h"
#include "vzkmon/unix_install_dlg.h"

namespace {

// Writes two lower-case digits for each byte, high half first, so the letter O (79, or 0x4f)
// becomes "4f". The loop variable is unsigned so that a byte above 127 shifts to an index from 8
// to 15 and never to a negative one.
std::string Hex(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// The record starts out all zero and has a fixed size, with three 32-bit words in the machine's
// own byte order and then the text from byte 12. The text is copied without a terminator and
// relies on the zero fill after it, so it has to be shorter than TMSG_STATUS_BYTES - 12.
std::string StatusRecord(int32_t rc, const std::string& text) {
  std::string r(TMSG_STATUS_BYTES, '\0');
  const int32_t words[3] = {1, rc, 0};
  std::memcpy(r.data(), words, sizeof words);
  std::memcpy(r.data() + 12, text.data(), text.size());
  return r;
}

// Ink on a painted background, the faint grey of a disabled button's text too.
bool FaintInk(const QImage& img, const QRect& r) {
  // The shade test comes first so that ink counts only where the background is lighter than 32; a
  // dark, still unpainted area is turned down.
  return testkit::ModeShade(img, r) > 32 && !testkit::InkBounds(img, r, 30).isNull();
}

TEST(InstallScreenshot, TheProgressDialogListsTheInstallersStatuses) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  testkit::InstallTree tree("QORA", 11);
  // Set before the server starts, because a process gets its environment at the moment it is
  // started.
  setenv("VZK_TEST_AGENT_DIR", tree.root().c_str(), 1);
  tree.DefineAgent("installer", testkit::TestProgram("test_agent"), 0, "OS");
  const std::vector<std::string> statuses = {"Connecting to 10.1.2.3 as root", "Copying vzkhp11.taz (2 MB)",
                                             "Unpacking into /usr/local/kestravon"};
  {
    // The inner block closes the stream, so the answers are flushed to disk before the server
    // starts.
    std::ofstream answers(tree.root() + "/INSTALLER.answers");
    // The records hold zero bytes, so they are written as hex to keep each answer on one text
    // line.
    for (const std::string& s : statuses) answers << "@704 120 " << Hex(StatusRecord(5, s)) << "\n";
    answers << "@702 703 " << Hex(StatusRecord(0, "Installation cancelled")) << "\n";
  }
  testkit::QorServer server(tree);
  ASSERT_TRUE(server.Start()) << tree.Log("QOR");
  testkit::Session admin;
  ASSERT_TRUE(admin.Login(server, "ADMIN", testkit::kAdminPassword));

  testkit::UiRecorder ui;
  admin_test::TreeHost host;
  host.show();
  CTarnInstallDlg progress(&host);
  progress.SetConsoleSession(admin.get());
  progress.SetTimeout(20000);
  progress.SetQorName("QORA");
  progress.SetDomain("DEFAULT");
  progress.SetSerial("11");
  progress.SetAddress("10.1.2.3");
  progress.SetPort("12203");
  progress.SetPlatformType(kTarnTypeHp11);
  progress.SetUser("root");
  progress.SetPassword("Remote-Pw9");
  progress.SetHomeDirectory(kTarnDefaultUnixHome);
  progress.SetArchiveFile(kTarnArchiveHp11);
  progress.SetResponseTimeout("10");
  progress.SetStartServer("No");

  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_install_progress.png";
  // These outlive the dialog: the script fills them in by reference while DoModal runs, and they
  // are checked after it returns.
  bool drawn = false;
  // Collects every layout complaint instead of stopping at the first; an empty string means that
  // none was found.
  std::string why;
  testkit::DialogDriver driver(ui);
  // The steps are laid down before DoModal, which does not return until the dialog is closed.
  driver.Dialog(kTarnInstallTemplate)
      .Do([&](vzk::ui::Dialog& d) {
        auto* list = d.ItemAs<QListWidget>(kIdcInstallStatus);
        ASSERT_NE(list, nullptr);
        // qWaitFor keeps handling events, so the dialog can go on filling its list meanwhile. A
        // failed ASSERT leaves only this lambda: drawn then stays false and the checks after
        // DoModal still run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == static_cast<int>(statuses.size()); }, 20000));
        // visualItemRect is relative to the viewport, while the picture is measured in screen
        // coordinates. The place is worked out anew at each call.
        const auto line = [&](int i) {
          const QRect r = list->visualItemRect(list->item(i));
          return QRect(list->viewport()->mapToGlobal(r.topLeft()), r.size());
        };
        auto* label = d.ItemAs<QLabel>(kIdcInstallStatusLabel);
        QImage img;
        drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
          for (int n = 0; n < list->count(); ++n)
            if (!testkit::ShowsInk(i, line(n))) return false;
          // The inset of 3 pixels keeps the button's frame from being taken for its text.
          for (int id : {vzk::ui::kIdOk, vzk::ui::kIdCancel})
            if (!FaintInk(i, testkit::OnScreen(d.Item(id)).adjusted(3, 3, -3, -3))) return false;
          return testkit::ShowsInk(i, testkit::OnScreen(label));
        });
        // Each status's ink lies inside the list, the label is drawn whole, and the list
        // needs no scroll bar for these lines.
        const QRect inside = testkit::OnScreen(list->viewport());
        for (int n = 0; n < list->count(); ++n) {
          const QRect ink = testkit::InkBounds(img, line(n), 30);
          if (ink.isNull() || !inside.contains(ink))
            why += "line " + std::to_string(n) + ": ink " + testkit::RectText(ink) + " outside " +
                   testkit::RectText(inside) + "; ";
        }
        std::string labelWhy;
        if (!testkit::LabelTextWhole(img, label, &labelWhy)) why += labelWhy + "; ";
        if (list->horizontalScrollBar()->isVisible()) why += "a horizontal scroll bar; ";
        if (list->verticalScrollBar()->isVisible()) why += "a vertical scroll bar; ";
        // Cancel has not been pressed yet, and OK must still be disabled; its grey text is why the
        // capture uses FaintInk for the buttons.
        EXPECT_FALSE(d.Item(vzk::ui::kIdOk)->isEnabled());
      })
      .Press(vzk::ui::kIdCancel);
  EXPECT_EQ(progress.DoModal(), vzk::ui::kIdCancel);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(drawn) << "see " << shot;
  EXPECT_EQ(why, "") << shot;
  unsetenv("VZK_TEST_AGENT_DIR");
}

// Every visible label of d drawn whole, and each edit's text inside its field, in a picture
// taken once all of them show ink; the reasons of what is not, or "" when all is well.
std::string CaptureDialog(vzk::ui::Dialog& d, const std::vector<int>& edits, const std::string& shot, bool* drawn) {
  // Hidden and empty labels are left out: they have no ink to show, so the capture would wait for
  // them in vain.
  std::vector<QLabel*> labels;
  for (QLabel* l : d.findChildren<QLabel*>())
    if (l->isVisible() && !l->text().isEmpty()) labels.push_back(l);
  QImage img;
  *drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    for (QLabel* l : labels)
      if (!testkit::ShowsInk(i, testkit::OnScreen(l))) return false;
    // The inset of 2 pixels leaves out the field's border, which would pass for text in an empty
    // edit.
    for (int id : edits)
      if (!testkit::ShowsInk(i, testkit::OnScreen(d.Item(id)).adjusted(2, 2, -2, -2))) return false;
    return true;
  });
  std::string why;
  for (QLabel* l : labels) {
    std::string w;
    if (!testkit::LabelTextWhole(img, l, &w)) why += w + "; ";
  }
  for (int id : edits) {
    const QRect r = testkit::OnScreen(d.Item(id));
    const QRect ink = testkit::InkBounds(img, r.adjusted(2, 2, -2, -2), 30);
    // An edit without ink gives a null rectangle and is reported too.
    if (ink.isNull() || !r.adjusted(1, 1, -1, -1).contains(ink))
      why += std::to_string(id) + ": ink " + testkit::RectText(ink) + " outside " + testkit::RectText(r) + "; ";
  }
  return why;
}

// Needs no server: both dialogs are cancelled, so no installation is begun.
TEST(InstallScreenshot, TheAdminAndArchiveDialogsShowTheirLabelsAndValuesWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  testkit::UiRecorder ui;
  admin_test::TreeHost host;
  host.show();
  CTarnUnixInstallDlg admin(&host);
  admin.SetPlatformType(kTarnTypeHp11);
  admin.SetSerial("0");
  // The script types only user and password; the home edit gets its text from here, and
  // CaptureDialog needs ink in it.
  admin.homeDirectory = kTarnDefaultUnixHome;
  const std::string adminShot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_install_admin.png";
  const std::string fileShot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_install_archive.png";
  bool adminDrawn = false, fileDrawn = false;
  std::string adminWhy, fileWhy;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnUnixInstallTemplate)
      .Type(kIdcUnixInstallUser, "root")
      .Type(kIdcUnixInstallPassword, "Remote-Pw9")
      .Do([&](vzk::ui::Dialog& d) {
        adminWhy = CaptureDialog(d, {kIdcUnixInstallUser, kIdcUnixInstallPassword, kIdcUnixInstallHome}, adminShot,
                                 &adminDrawn);
      })
      .Press(kIdcUnixInstallInstall)
      .Press(vzk::ui::kIdCancel);
  // Pressing Install in the first dialog brings up this one. Its Cancel leads back to the first
  // dialog, whose own last step is Cancel.
  driver.Dialog(kTarnInstallFileTemplate)
      .Do([&](vzk::ui::Dialog& d) {
        // Nothing is typed here, so the ink in both edits must come from values the dialog fills
        // in itself.
        fileWhy = CaptureDialog(d, {kIdcInstallFileArchive, kIdcInstallFileSerial}, fileShot, &fileDrawn);
      })
      .Press(vzk::ui::kIdCancel);
  // This single call plays both scripts, as the archive dialog opens and closes while the Admin
  // dialog is still up.
  EXPECT_EQ(admin.DoModal(), vzk::ui::kIdCancel);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(adminDrawn) << "see " << adminShot;
  EXPECT_EQ(adminWhy, "") << adminShot;
  EXPECT_TRUE(fileDrawn) << "see " << fileShot;
  EXPECT_EQ(fileWhy, "") << fileShot;
}

}  // namespace
