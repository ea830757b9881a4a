// What a person sees: a toolbar whose buttons show the pictures of a compiled image well, on
// a real X server, captured from the root window with ImageMagick's import. Each button must
// show its own picture's colour. The picture stays in the test folder to be looked at.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QAction>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>

#include <filesystem>

#include "shell_fixture.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/imagewell_toolbar.h"

namespace {

using vzkmon_test::TempFolder;

// Pixels of rgb (within a small tolerance) inside r.
int PixelsOf(const QImage& img, const QRect& r, QRgb rgb) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      if (!img.rect().contains(x, y)) continue;
      const QRgb p = img.pixel(x, y);
      if (std::abs(qRed(p) - qRed(rgb)) < 8 && std::abs(qGreen(p) - qGreen(rgb)) < 8 && std::abs(qBlue(p) - qBlue(rgb)) < 8)
        ++n;
    }
  return n;
}

// True when picture (16 by 15) shows somewhere inside r of img: its own pixels exactly, and
// its light grey background as the button's face rather than a square. The face may shade
// from top to bottom: a background pixel is the one at r's left edge on the same row.
bool ShowsPicture(const QImage& img, const QRect& r, const QImage& picture) {
  for (int oy = r.top(); oy + picture.height() - 1 <= r.bottom(); ++oy)
    for (int ox = r.left(); ox + picture.width() - 1 <= r.right(); ++ox) {
      bool all = true;
      for (int y = 0; all && y < picture.height(); ++y)
        for (int x = 0; all && x < picture.width(); ++x) {
          const QRgb own = picture.pixel(x, y) & 0xFFFFFF;
          const QRgb want = own == 0xC0C0C0 ? img.pixel(r.left(), oy + y) & 0xFFFFFF : own;
          all = img.rect().contains(ox + x, oy + y) && (img.pixel(ox + x, oy + y) & 0xFFFFFF) == want;
        }
      if (all) return true;
    }
  return false;
}

class ToolbarScreenshot : public TempFolder {
 protected:
  testkit::UiRecorder ui_;
};

TEST_F(ToolbarScreenshot, ButtonsShowTheirPicturesOnARealDisplay) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  const struct {
    const char* name;
    QRgb colour;
  } pictures[] = {{"RED", qRgb(220, 30, 30)}, {"GREEN", qRgb(30, 180, 60)}, {"BLUE", qRgb(40, 70, 220)},
                  {"GOLD", qRgb(230, 190, 20)}};
  std::string load;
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
  }
  const std::string db = BuildCfg("vzkccom.cfg", load);

  QMainWindow win;
  auto* bar = new CTarnImageWellToolBar(&win);
  win.addToolBar(bar);
  ASSERT_TRUE(bar->Compile(db, "toolbars/bitmaps"));
  std::vector<QAction*> actions;
  for (const auto& p : pictures) {
    QAction* a = bar->addAction(p.name);
    bar->SetButtonImage(a, bar->FindBitmap(std::string(p.name) + ".BMP"));
    actions.push_back(a);
  }
  win.resize(320, 120);
  win.move(40, 40);
  win.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&win, 30000));

  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_imagewell_toolbar.png";
  auto rectOf = [&](QAction* a) {
    QWidget* w = bar->widgetForAction(a);
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
  };
  QImage img;
  QElapsedTimer clock;
  clock.start();
  bool drawn = false;
  while (!drawn && clock.elapsed() < 60000) {
    QCoreApplication::processEvents();
    const testkit::ProgramResult cap = testkit::RunProgram({"import", "-window", "root", shot});
    ASSERT_EQ(cap.status, 0) << cap.err;
    ASSERT_TRUE(img.load(QString::fromStdString(shot)));
    drawn = PixelsOf(img, rectOf(actions.back()), pictures[3].colour) > 0;
  }
  ASSERT_TRUE(drawn) << "the toolbar did not appear within the deadline";
  for (size_t i = 0; i < actions.size(); ++i) {
    SCOPED_TRACE(pictures[i].name);
    const QRect r = rectOf(actions[i]);
    // Most of a 16 by 15 picture inside its frame shows its colour, and no other picture's.
    EXPECT_GT(PixelsOf(img, r, pictures[i].colour), 100);
    for (size_t j = 0; j < actions.size(); ++j) {
      if (j == i) continue;
      EXPECT_EQ(PixelsOf(img, r, pictures[j].colour), 0) << pictures[j].name;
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
  // A copy: the compiled well is stored back into the database.
  const std::string db = Path("vzkccom.cfg");
  std::filesystem::copy_file(std::string(VZK_ROOT_DIR) + "/cfg/vzkccom.cfg", db);
  QMainWindow win;
  auto* bar = new CTarnImageWellToolBar(&win);
  win.addToolBar(bar);
  ASSERT_TRUE(bar->Compile(db, "toolbars/bitmaps"));
  std::vector<QAction*> actions;
  for (const auto& p : pictures) {
    QAction* a = bar->addAction(p.name);
    ASSERT_GE(bar->FindBitmap(p.name), 0) << p.name;
    bar->SetButtonImage(a, bar->FindBitmap(p.name));
    actions.push_back(a);
  }
  win.resize(320, 120);
  win.move(40, 40);
  win.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&win, 30000));
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_default_toolbar.png";
  auto wellPicture = [&](const std::string& name) {
    return bar->Image().copy(bar->FindBitmap(name) * 16, 0, 16, 15).convertToFormat(QImage::Format_RGB32);
  };
  auto rectOf = [&](QAction* a) {
    QWidget* w = bar->widgetForAction(a);
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
  };
  QImage img;
  QElapsedTimer clock;
  clock.start();
  bool drawn = false;
  while (!drawn && clock.elapsed() < 60000) {
    QCoreApplication::processEvents();
    const testkit::ProgramResult cap = testkit::RunProgram({"import", "-window", "root", shot});
    ASSERT_EQ(cap.status, 0) << cap.err;
    ASSERT_TRUE(img.load(QString::fromStdString(shot)));
    drawn = true;
    for (size_t i = 0; i < actions.size(); ++i)
      drawn = drawn && ShowsPicture(img, rectOf(actions[i]), wellPicture(pictures[i].name));
  }
  ASSERT_TRUE(drawn) << "the toolbar did not appear within the deadline";
  for (size_t i = 0; i < actions.size(); ++i) {
    SCOPED_TRACE(pictures[i].name);
    EXPECT_TRUE(ShowsPicture(img, rectOf(actions[i]), wellPicture(pictures[i].name)));
    EXPECT_EQ(PixelsOf(img, rectOf(actions[i]), pictures[i].colour), pictures[i].pixels);
    // No square of the pictures' light grey is left on the lighter toolbar.
    EXPECT_EQ(PixelsOf(img, rectOf(actions[i]), qRgb(192, 192, 192)), 0);
  }
  EXPECT_TRUE(ui_.boxes.empty());
}

}  // namespace
