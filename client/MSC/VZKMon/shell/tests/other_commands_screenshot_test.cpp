// The About dialog and the message that Client Scripts is not available, on a real X server
// (under xvfb-run), in screenshots: each module's line is drawn whole in the list with no
// scroll bar, and the message's text is shown whole in its box.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>

#include "shell_fixture.h"
#include "testkit/dialog_driver.h"
#include "testkit/screenshot.h"
#include "vzk/ui/message.h"
#include "vzkmon/about_dlg.h"
#include "vzkmon/console_app.h"
#include "vzkmon/console_bitmaps.h"
#include "vzkmon/console_ids.h"

namespace {

using namespace vzkmon;

// The console without its first Connect (the frame's start-up posts one): these commands need
// no session.
class NoConnectApp : public ConsoleApp {
 public:
  using ConsoleApp::ConsoleApp;
  void OnConnect() override {}
};

// The recorder, but an information box is put on the screen as the console shows it and
// pictured before it is answered.
class ShownBoxes : public testkit::UiRecorder {
 public:
  // Called while the box is on the screen. The box is a local of MessageBox, so the reference must
  // not be kept after the call. Left empty, boxes are only recorded.
  std::function<void(QMessageBox&)> onShown;
  int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, uint32_t flags) override {
    // The recorder runs first, so the box is in its list and its answer is fixed before anything
    // is drawn. Nothing done in the shown box changes what the caller gets.
    const int answer = UiRecorder::MessageBox(owner, text, caption, flags);
    if (!onShown) return answer;
    QMessageBox box(owner);
    box.setText(QString::fromStdString(text));
    box.setWindowTitle(QString::fromStdString(caption));
    box.setIcon(QMessageBox::Information);
    box.addButton(QMessageBox::Ok);
    // show() returns at once, where exec() would wait for a button that nobody presses; the
    // callback then runs with the box still open.
    box.show();
    onShown(box);
    box.close();
    return answer;
  }
};

// A test sets up ui_ as it needs, calls Load to get a visible frame, then sends the frame a
// command and looks at what came up.
class OtherCommandsScreenshot : public vzkmon_test::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    RegisterConsoleBitmaps();
  }
  // Undoes Load in reverse: the frame goes before the application that was given its pointer, and
  // the folder with their database goes last.
  void TearDown() override {
    frame_.reset();
    app_.reset();
    TempFolder::TearDown();
  }
  void Load(const std::string& text) {
    db_ = BuildCfg("vzkccom.cfg", "Options/Startup,Banner,LONG,0\n" + text);
    app_ = std::make_unique<NoConnectApp>(db_);
    frame_ = std::make_unique<CMainFrame>(db_);
    app_->SetMainFrame(frame_.get());
    ASSERT_TRUE(frame_->LoadFrame("Zelko Varnosk"));
    frame_->setGeometry(40, 40, 900, 650);
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  }

  ShownBoxes ui_;
  std::string db_;
  std::unique_ptr<ConsoleApp> app_;
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(OtherCommandsScreenshot, AboutShowsOneWholeLinePerModule) {
  // The module databases come before Load because its text carries their paths.
  const std::string nuv = BuildCfg("vzknuv.cfg",
                                   "Version_Info,Product,STRING,NUV Module\n\t,Version,STRING,2.00.07\n"
                                   "\t,Company,STRING,Kestravon\n\t,Description,STRING,Host windows\n");
  const std::string ora = BuildCfg("vzkora.cfg",
                                   "Version_Info,Product,STRING,Oracle Module\n\t,Version,STRING,2.00.08\n"
                                   "\t,Company,STRING,Kestravon\n\t,Description,STRING,Oracle windows\n");
  Load("Version_Info,Product,STRING,Zelko Varnosk Console Configuration\n\t,Version,STRING,2.00.08\n"
       "\t,Company,STRING,Kestravon\n\t,Description,STRING,Console settings\n"
       "Modules/NUV,ConfigurationFile,STRING," + nuv + "\nModules/ORACLE,ConfigurationFile,STRING," + ora + "\n");
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_about_screenshot.png";
  // The steps are laid down before the command is sent, since they have to run while SendMessage
  // is still handling it.
  testkit::DialogDriver driver(ui_);
  driver.Dialog(kAboutDialogId)
      .Do([&](vzk::ui::Dialog& d) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        auto* list = d.ItemAs<QListWidget>(CTarnAboutDlg::kIdcVersions);
        ASSERT_NE(list, nullptr);
        // The three databases built here are expected to give four rows, with the ORACLE module in
        // the last one, index 3.
        ASSERT_EQ(list->count(), 4);
        // visualItemRect answers in viewport coordinates, while the picture is measured in screen
        // coordinates. Only the corner moves and the size stays: an item at (0, 36) in a viewport
        // at (300, 200) becomes (300, 236).
        auto row = [&](int i) {
          QRect r = list->visualItemRect(list->item(i));
          r.moveTopLeft(list->viewport()->mapToGlobal(r.topLeft()));
          return r;
        };
        std::vector<QLabel*> labels;
        for (int id : {CTarnAboutDlg::kIdcProduct, CTarnAboutDlg::kIdcProductText, CTarnAboutDlg::kIdcCopyright})
          labels.push_back(d.ItemAs<QLabel>(id));
        QImage img;
        std::string why;
        // Drawn when every line of the list and every text shows its ink.
        ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
          for (int r = 0; r < list->count(); ++r)
            if (testkit::InkBounds(i, row(r)).isNull()) return false;
          // A label that was not found counts as not drawn, so it fails the capture instead of
          // being dereferenced.
          for (QLabel* l : labels)
            if (l == nullptr || !testkit::LabelTextWhole(i, l, &why)) return false;
          return true;
        })) << shot << " " << why;
        // The viewport leaves out the list's border and scroll bars, so ink inside this area is
        // ink a person can see.
        const QRect area(list->viewport()->mapToGlobal(QPoint(0, 0)), list->viewport()->size());
        for (int r = 0; r < list->count(); ++r) {
          const QRect ink = testkit::InkBounds(img, row(r));
          EXPECT_TRUE(area.contains(ink)) << r << " " << testkit::RectText(ink);
          // The line's text ends well inside the list: nothing is cut at its right edge.
          EXPECT_LT(ink.right(), area.right() - 4) << r;
        }
        EXPECT_FALSE(list->verticalScrollBar()->isVisible());
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        EXPECT_EQ(d.windowTitle().toStdString(), "About Zelko Varnosk");
        EXPECT_EQ(list->item(3)->text().toStdString(), "Oracle Module (2.00.08), Kestravon [Oracle windows]");
      })
      .Press(vzk::ui::kIdOk);
  vzk::ui::SendMessage(frame_.get(), vzk::ui::kWmCommand, kIdAppAbout);
  EXPECT_TRUE(driver.Finished());
}

TEST_F(OtherCommandsScreenshot, ClientScriptsSaysItIsNotAvailable) {
  Load("");
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_client_scripts_missing_screenshot.png";
  // Stays false if the box never appears or an assertion leaves the callback early, so the check
  // after the command catches both.
  bool shown = false;
  ui_.onShown = [&](QMessageBox& box) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QLabel* label = nullptr;
    // The box may hold other labels, such as its icon's, so the message is picked by how its text
    // begins.
    for (QLabel* l : box.findChildren<QLabel*>())
      if (l->text().startsWith("Client Scripts is not available")) label = l;
    ASSERT_NE(label, nullptr);
    QImage img;
    std::string why;
    shown = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) { return testkit::LabelTextWhole(i, label, &why); });
    EXPECT_TRUE(shown) << shot << " " << why;
    EXPECT_EQ(box.windowTitle().toStdString(), "Client Scripts");
  };
  vzk::ui::SendMessage(frame_.get(), vzk::ui::kWmCommand, kIdClientScripts);
  EXPECT_TRUE(shown);
  // Exactly one box must be recorded; stopping here otherwise also keeps the index below within
  // the list.
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text,
            "Client Scripts is not available: the client scripts library libvzkclisc.so is not installed.");
}

}  // namespace
