// What a person sees: a toolbar whose buttons show the pictures of a compiled image well, on
// a real X server, captured from the root window with ImageMagick's import. Each button must
// show its own picture's colour. The picture stays in the test folder to be looked at.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>

#include <filesystem>

#include "shell_fixture.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/imagewell_toolbar.h"

namespace {

using vzkmon_test::TempFolder;

// Levels a channel may differ by for a pixel of a picture's colour.
constexpr int kNear = 7;

class ToolbarScreenshot : public TempFolder {
 protected:
  // A window on the screen whose toolbar holds the image well compiled from db's
  // toolbars/bitmaps and a button for each bitmap named, showing its picture.
  void ShowToolbar(const std::string& db, const std::vector<std::string>& bitmaps) {
    bar_ = new CTarnImageWellToolBar(&win_);
    win_.addToolBar(bar_);
    ASSERT_TRUE(bar_->Compile(db, "toolbars/bitmaps"));
    for (const std::string& name : bitmaps) {
      QAction* a = bar_->addAction(QString::fromStdString(name));
      ASSERT_GE(bar_->FindBitmap(name), 0) << name;
      bar_->SetButtonImage(a, bar_->FindBitmap(name));
      actions_.push_back(a);
    }
    win_.resize(320, 120);
    win_.move(40, 40);
    win_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win_, 30000));
  }
  // Where the n-th button is on the screen.
  QRect Button(size_t n) const { return testkit::OnScreen(bar_->widgetForAction(actions_[n])); }

  testkit::UiRecorder ui_;
  QMainWindow win_;
  CTarnImageWellToolBar* bar_ = nullptr;
  std::vector<QAction*> actions_;
};

TEST_F(ToolbarScreenshot, ButtonsShowTheirPicturesOnARealDisplay) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  const struct {
    const char* name;
    QRgb colour;
  } pictures[] = {{"RED", qRgb(220, 30, 30)}, {"GREEN", qRgb(30, 180, 60)}, {"BLUE", qRgb(40, 70, 220)},
                  {"GOLD", qRgb(230, 190, 20)}};
  std::string load;
  std::vector<std::string> bitmaps;
  for (const auto& p : pictures) {
    char colour[16];
    std::snprintf(colour, sizeof colour, "#%06X", p.colour & 0xFFFFFF);
    const std::string file = Path(std::string(p.name) + ".bmp");
    // A filled square with a dark frame and a diagonal, so a person sees each picture whole.
    const testkit::ProgramResult r = testkit::RunProgram(
        {"/usr/bin/convert", "-size", "16x15", std::string("xc:") + colour, "-fill", "none", "-stroke", "#202020",
         "-draw", "rectangle 0,0 15,14", "-draw", "line 0,0 15,14", "BMP3:" + file});
    ASSERT_EQ(r.status, 0) << r.err;
    load += std::string("toolbars/bitmaps,") + p.name + ".BMP,BLOB," + file + "\n";
    bitmaps.push_back(std::string(p.name) + ".BMP");
  }
  ASSERT_NO_FATAL_FAILURE(ShowToolbar(BuildCfg("vzkccom.cfg", load), bitmaps));

  // Most of a 16 by 15 picture inside its frame shows its colour, and no other picture's.
  auto own = [&](const QImage& img, size_t i) { return testkit::PixelsNear(img, Button(i), pictures[i].colour, kNear); };
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_imagewell_toolbar.png";
  QImage img;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    for (size_t n = 0; n < actions_.size(); ++n)
      if (own(i, n) <= 100) return false;
    return true;
  })) << "the toolbar did not appear within the deadline";
  for (size_t i = 0; i < actions_.size(); ++i) {
    SCOPED_TRACE(pictures[i].name);
    EXPECT_GT(own(img, i), 100);
    for (size_t j = 0; j < actions_.size(); ++j) {
      if (j == i) continue;
      EXPECT_EQ(testkit::PixelsNear(img, Button(i), pictures[j].colour, kNear), 0) << pictures[j].name;
    }
  }
  EXPECT_TRUE(ui_.boxes.empty());
}

// The Windows toolbar's pictures of the default configuration, as the build makes it: each
// button shows its picture whole, pixel for pixel, on the toolbar's own face, and the pixels
// of one of its colours are as many as draw_pictures.py draws of it there.
TEST_F(ToolbarScreenshot, TheDefaultConfigurationsButtonsShowTheirOwnPictures) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  const struct {
    const char* name;
    QRgb colour;
    int pixels;
  } pictures[] = {{"PROCESSES.BMP", qRgb(16, 80, 192), 12},   {"CPU.BMP", qRgb(208, 32, 32), 11},
                  {"MEMORY.BMP", qRgb(32, 112, 32), 57},      {"DISKS.BMP", qRgb(224, 224, 224), 10},
                  {"FILESYSTEMS.BMP", qRgb(240, 200, 32), 44}, {"DEFAULT.BMP", qRgb(0, 48, 128), 12}};
  std::vector<std::string> bitmaps;
  for (const auto& p : pictures) bitmaps.push_back(p.name);
  // A copy: the compiled well is stored back into the database.
  const std::string db = Path("vzkccom.cfg");
  std::filesystem::copy_file(std::string(VZK_ROOT_DIR) + "/cfg/vzkccom.cfg", db);
  ASSERT_NO_FATAL_FAILURE(ShowToolbar(db, bitmaps));

  auto whole = [&](const QImage& img, size_t i) {
    const QImage picture =
        bar_->Image().copy(bar_->FindBitmap(pictures[i].name) * 16, 0, 16, 15).convertToFormat(QImage::Format_RGB32);
    return testkit::ShowsPicture(img, Button(i), picture);
  };
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_default_toolbar.png";
  QImage img;
  ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    for (size_t n = 0; n < actions_.size(); ++n)
      if (!whole(i, n)) return false;
    return true;
  })) << "the toolbar did not appear within the deadline";
  for (size_t i = 0; i < actions_.size(); ++i) {
    SCOPED_TRACE(pictures[i].name);
    EXPECT_TRUE(whole(img, i));
    EXPECT_EQ(testkit::PixelsNear(img, Button(i), pictures[i].colour, kNear), pictures[i].pixels);
    // No square of the pictures' light grey is left on the lighter toolbar.
    EXPECT_EQ(testkit::PixelsNear(img, Button(i), qRgb(192, 192, 192), kNear), 0);
  }
  EXPECT_TRUE(ui_.boxes.empty());
}

}  // namespace
