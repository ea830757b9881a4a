// The widget side of the client objects: the image-well toolbar's button pictures and the
// QOR list in a combo box.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

#include "shell_fixture.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/imagewell_toolbar.h"
#include "vzkmon/qor.h"

namespace {

using vzkmon_test::TempFolder;

uint32_t IconPixel(const QAction* a, int x, int y) {
  const QImage img = a->icon().pixmap(QSize(16, 15)).toImage();
  return img.isNull() ? 0xDEADu : img.pixel(x, y) & 0xFFFFFF;
}

class ConsoleToolbar : public TempFolder {
 protected:
  testkit::UiRecorder ui_;
};

TEST_F(ConsoleToolbar, ButtonsShowTheWellOrTheirOwnStrip) {
  const testkit::ProgramResult made = testkit::RunProgram(
      {"/usr/bin/convert", "(", "-size", "16x15", "xc:#0000FF", ")", "(", "-size", "16x15", "xc:#FFFF00", ")",
       "-scene", "0", "+adjoin", "BMP3:" + Path("b%d.bmp")});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string db = BuildCfg("vzkccom.cfg", "toolbars/bitmaps,BLUE.BMP,BLOB," + Path("b0.bmp") +
                                                     "\ntoolbars/bitmaps,YELLOW.BMP,BLOB," + Path("b1.bmp") + "\n");
  CTarnImageWellToolBar bar;
  QImage strip(32, 15, QImage::Format_RGB32);
  strip.fill(QColor(255, 0, 0));
  for (int y = 0; y < 15; ++y)
    for (int x = 16; x < 32; ++x) strip.setPixel(x, y, qRgb(0, 128, 0));
  bar.SetResourceImage(strip);
  QAction* a = bar.addAction("a");
  bar.SetButtonImage(a, 1);
  EXPECT_EQ(IconPixel(a, 4, 4), 0x008000u);

  ASSERT_TRUE(bar.Compile(db, "toolbars/bitmaps"));
  const int yellow = bar.FindBitmap("YELLOW.BMP");
  ASSERT_GE(yellow, 0);
  bar.SetButtonImage(a, yellow);
  EXPECT_EQ(IconPixel(a, 4, 4), 0xFFFF00u);
  QAction* b = bar.addAction("b");
  bar.SetButtonImage(b, bar.FindBitmap("BLUE.BMP"));
  EXPECT_EQ(IconPixel(b, 4, 4), 0x0000FFu);
  bar.SetButtonImage(b, 7);  // beyond the pictures: no picture
  EXPECT_TRUE(b->icon().isNull());

  // A compile that finds no pictures gives the toolbar its own strip back.
  EXPECT_FALSE(bar.Compile(db, "toolbars/none"));
  EXPECT_EQ(bar.Image().width(), 32);
  EXPECT_EQ(IconPixel(a, 4, 4), 0x008000u);
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST(ConsoleQorCombo, NamesFillTheComboBoxWithAnEmptyEditField) {
  QComboBox box;
  box.setEditable(true);
  box.addItems({"old1", "old2"});
  box.setEditText("typed");
  CTarnCQORList l;
  EXPECT_EQ(l.FillComboBox(&box), 0);  // an empty list changes nothing
  EXPECT_EQ(box.count(), 2);
  l.AddTail(std::make_unique<CTarnCQOR>("qora", 0, "1", "", ""));
  l.AddTail(std::make_unique<CTarnCQOR>("qorb", 1, "2", "", ""));
  ASSERT_EQ(l.FillComboBox(&box), 2);
  ASSERT_EQ(box.count(), 2);
  EXPECT_EQ(box.itemText(0).toStdString(), "QORA");
  EXPECT_EQ(box.itemText(1).toStdString(), "QORB");
  EXPECT_EQ(box.currentIndex(), -1);
  EXPECT_EQ(box.lineEdit()->text().toStdString(), "");
}

}  // namespace
