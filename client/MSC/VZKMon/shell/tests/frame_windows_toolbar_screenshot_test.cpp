// What a person sees of the main frame's Windows toolbar with the default configuration as
// the build makes it, on a real X server (under xvfb-run): once a host is selected, each of
// its buttons shows its picture pixel for pixel on the toolbar's own face, with no square of
// the pictures' light grey background. The picture stays in the test folder to be looked at.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QToolBar>
#include <filesystem>

#include "console_frame_fixture.h"
#include "testkit/screenshot.h"
#include "tsl/cfg.h"
#include "vzk/ui/message.h"
#include "vzkmon/console_ids.h"
#include "vzkmon/main_frame.h"

namespace {

using vzkmon_test::ConsoleFrameTest;

class FrameWindowsToolbarScreenshot : public ConsoleFrameTest {};

TEST_F(FrameWindowsToolbarScreenshot, TheDefaultConfigurationsHostButtonsShowTheirPicturesWhole) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  // A copy (the compiled well is stored back), its modules named by their full path.
  db_ = Path("vzkccom.cfg");
  std::filesystem::copy_file(std::string(VZK_ROOT_DIR) + "/cfg/vzkccom.cfg", db_);
  {
    HCFG h = TSL_CfgOpen(db_.c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(h));
    const std::string hosts = std::string(VZK_ROOT_DIR) + "/cfg/vzkcnuv.cfg";
    EXPECT_GE(TSL_CfgWrite(h, "Modules/NUV", "ConfigurationFile", T_STRING, static_cast<long>(hosts.size() + 1),
                           hosts.c_str()),
              0);
    TSL_CfgClose(h);
  }
  ASSERT_TRUE(Load());
  ASSERT_TRUE(StartedUp());
  ASSERT_TRUE(frame_->WindowsToolBar()->ImageWell().HasWell());
  vzk::ui::SendMessage(frame_.get(), vzkmon::WM_TARN_SELECTENTITY, 0,
                       reinterpret_cast<intptr_t>(new CTarnCEntity("QORT", "NUV", "HOST1", "HOST1", "NUV", "6.1.0",
                                                                   "", "", "")));
  CTarnImageWellToolBar* bar = frame_->WindowsToolBar();
  ASSERT_FALSE(bar->isHidden());
  const CTarnCCmdArray& commands = frame_->WindowsCommands();
  ASSERT_EQ(commands.GetCount(), 8);
  frame_->resize(640, 300);
  frame_->move(20, 20);
  frame_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get(), 30000));

  std::vector<QImage> pictures;
  for (int i = 0; i < commands.GetCount(); ++i) {
    const int index = commands.GetAt(i)->GetImageIndex();
    ASSERT_GE(index, 0) << commands.GetAt(i)->GetBitmap();
    pictures.push_back(bar->Image().copy(index * 16, 0, 16, 15).convertToFormat(QImage::Format_RGB32));
  }
  const QList<QAction*> actions = bar->actions();
  ASSERT_EQ(actions.size(), commands.GetCount());
  auto rectOf = [&](int i) { return testkit::OnScreen(bar->widgetForAction(actions.at(i))); };
  auto all = [&](const QImage& img) {
    for (int i = 0; i < commands.GetCount(); ++i)
      if (!testkit::ShowsPicture(img, rectOf(i), pictures[static_cast<size_t>(i)])) return false;
    return true;
  };
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_frame_windows_toolbar.png";
  QImage img;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, all)) << "the buttons' pictures were not drawn whole";
  for (int i = 0; i < commands.GetCount(); ++i) {
    SCOPED_TRACE(commands.GetAt(i)->GetBitmap());
    EXPECT_EQ(testkit::PixelsNear(img, rectOf(i), QColor(192, 192, 192), 0), 0);
  }
}

}  // namespace
