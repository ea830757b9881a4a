// The launcher on a real X server: a screenshot of its splash window, looked at, and the
// real program run from a private installation tree as a person runs it from the menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QImageReader>
#include <QPushButton>
#include <QScreen>

#include "launcher_tree.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "varnosk/launcher_form.h"

namespace {

using varnosk::LauncherForm;
using varnosk_test::LauncherTree;
namespace fs = std::filesystem;

std::string ShotPath(const char* name) { return std::string(VZK_TEST_BIN_DIR) + "/" + name; }

// The window shows the splash picture unchanged wherever no button covers it, and each
// button's caption inside its box.
bool SplashDrawn(const QImage& shot, const LauncherForm& form, const QImage& picture, std::string* why) {
  const QRect win = testkit::OnScreen(&form);
  const QRect buttons[] = {form.homePageButton()->geometry(), form.closeButton()->geometry()};
  int wrong = 0;
  for (int y = 0; y < win.height(); ++y) {
    for (int x = 0; x < win.width(); ++x) {
      if (buttons[0].contains(x, y) || buttons[1].contains(x, y)) continue;
      if (shot.pixel(win.x() + x, win.y() + y) != picture.pixel(x, y)) ++wrong;
    }
  }
  if (wrong > 0) {
    *why = std::to_string(wrong) + " pixels differ from the picture";
    return false;
  }
  for (const QPushButton* b : {form.homePageButton(), form.closeButton()}) {
    const QRect box = testkit::OnScreen(b);
    const QRect ink = testkit::InkBounds(shot, box.adjusted(3, 3, -3, -3), 60);
    if (ink.isNull() || ink.width() < 20 || !box.adjusted(2, 2, -2, -2).contains(ink)) {
      *why = b->text().toStdString() + ": ink " + testkit::RectText(ink) + " in " + testkit::RectText(box);
      return false;
    }
  }
  return true;
}

TEST(LauncherOnX, TheSplashWindowShowsItsPictureAndButtons) {
  LauncherTree tree;
  tree.Installed(0);
  tree.HomeIsTheTree();
  testkit::UiRecorder ui;
  LauncherForm form(tree.launcher(), [](const std::string&, const std::vector<std::string>&) { return 0; }, "");
  form.show();
  QImage picture = QImageReader(QStringLiteral(":/varnosk/splash.gif"), "gif").read().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(picture.size(), QSize(450, 400));
  QImage shot;
  std::string why;
  const bool drawn = testkit::CaptureWhenDrawn(ShotPath("varnosk_splash.png"), &shot,
                                               [&](const QImage& img) { return SplashDrawn(img, form, picture, &why); });
  EXPECT_TRUE(drawn) << why;
  // Centred on the screen, without a frame around it.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(testkit::OnScreen(&form), QRect((screen.width() - 450) / 2, (screen.height() - 399) / 2, 450, 399));
  EXPECT_EQ(form.frameGeometry(), form.geometry());
}

}  // namespace
