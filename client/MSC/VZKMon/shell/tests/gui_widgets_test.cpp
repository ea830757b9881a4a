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

// The toolbar tests make small pictures, in memory or with the convert program, and check single
// pixels of what the toolbar cuts from them. Pictures come either from the toolbar's own strip or
// from a well that Compile builds out of a database, and one button index serves both. IconPixel
// drops the alpha byte and returns 0xDEAD for a missing icon, a value no test expects as a colour.
// The last test is separate and fills a combo box from a QOR list.
uint32_t IconPixel(const QAction* a, int x, int y) {
  const QImage img = a->icon().pixmap(QSize(16, 15)).toImage();
  return img.isNull() ? 0xDEADu : img.pixel(x, y) & 0xFFFFFF;
}

class ConsoleToolbar : public TempFolder {
 protected:
  testkit::UiRecorder ui_;
};

TEST_F(ConsoleToolbar, ButtonsShowTheWellOrTheirOwnStrip) {
  // With +adjoin and scene 0 each picture gets a file of its own: b0.bmp is blue and b1.bmp is
  // yellow.
  const testkit::ProgramResult made = testkit::RunProgram(
      {"/usr/bin/convert", "(", "-size", "16x15", "xc:#0000FF", ")", "(", "-size", "16x15", "xc:#FFFF00", ")",
       "-scene", "0", "+adjoin", "BMP3:" + Path("b%d.bmp")});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string db = BuildCfg("vzkccom.cfg", "toolbars/bitmaps,BLUE.BMP,BLOB," + Path("b0.bmp") +
                                                     "\ntoolbars/bitmaps,YELLOW.BMP,BLOB," + Path("b1.bmp") + "\n");
  CTarnImageWellToolBar bar;
  // Two pictures of 16x15 side by side: picture 0 is red, picture 1 green. Index 1 starts at x 16,
  // so the icon's point (4, 4) is the strip's (20, 4).
  QImage strip(32, 15, QImage::Format_RGB32);
  strip.fill(QColor(255, 0, 0));
  for (int y = 0; y < 15; ++y)
    for (int x = 16; x < 32; ++x) strip.setPixel(x, y, qRgb(0, 128, 0));
  bar.SetResourceImage(strip);
  QAction* a = bar.addAction("a");
  bar.SetButtonImage(a, 1);
  EXPECT_EQ(IconPixel(a, 4, 4), 0x008000u);

  // From here on a button index counts pictures of the well, no longer those of the strip.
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
  // No SetButtonImage comes in between: the failed compile itself redraws the button from the
  // strip.
  EXPECT_EQ(IconPixel(a, 4, 4), 0x008000u);
  EXPECT_TRUE(ui_.boxes.empty());
}

// The pictures' light grey background is left out; every other colour, however near, stays.
TEST(ConsoleToolbarPicture, OnlyTheLightGreyFaceBecomesTransparent) {
  // The near misses differ from 192,192,192 by as little as one step in one channel, so a match
  // with any tolerance would fail here.
  const struct {
    QRgb in;
    bool transparent;
  } cases[] = {{qRgb(192, 192, 192), true},  {qRgb(193, 192, 192), false}, {qRgb(192, 192, 191), false},
               {qRgb(191, 191, 191), false}, {qRgb(224, 224, 224), false}, {qRgb(128, 128, 128), false},
               {qRgb(255, 255, 255), false}, {qRgb(0, 0, 0), false},       {qRgb(0, 0, 192), false}};
  // RGB32 and RGB888 carry no alpha, so the picture cut from them has to gain it.
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888}) {
    // Two pictures: the cases along the first row of picture 1, picture 0 black.
    QImage strip(32, 15, format);
    strip.fill(Qt::black);
    // Case i lies at x 16 + i in the strip and is read back at x i; the nine cases fit within the
    // picture's 16 columns.
    for (size_t i = 0; i < std::size(cases); ++i) strip.setPixel(16 + static_cast<int>(i), 0, cases[i].in);
    const QImage picture = CTarnImageWellToolBar::ButtonPicture(strip, 1);
    ASSERT_EQ(picture.size(), QSize(16, 15));
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(testing::Message() << "format " << format << " colour " << std::hex << cases[i].in);
      const QRgb out = picture.pixel(static_cast<int>(i), 0);
      EXPECT_EQ(qAlpha(out), cases[i].transparent ? 0 : 255);
      // For a transparent point only the alpha counts; its colour is left open.
      if (!cases[i].transparent) {
        EXPECT_EQ(out, cases[i].in);
      }
    }
    EXPECT_EQ(picture.pixel(5, 5), qRgb(0, 0, 0));
    // The strip holds pictures 0 and 1, so these are the nearest indexes outside it on either
    // side.
    for (const int index : {-1, 2}) EXPECT_TRUE(CTarnImageWellToolBar::ButtonPicture(strip, index).isNull()) << index;
  }
  EXPECT_TRUE(CTarnImageWellToolBar::ButtonPicture(QImage(), 0).isNull());
}

// A picture of the well, as a BMP file of another program: its background goes, its own
// near-grey point stays.
TEST_F(ConsoleToolbar, AWellPicturesBackgroundIsLeftOut) {
  // The ground is 192,192,192 and the point 193,192,192, one step of red apart.
  const testkit::ProgramResult made =
      testkit::RunProgram({"/usr/bin/convert", "-size", "16x15", "xc:#C0C0C0", "-fill", "#C1C0C0", "-draw",
                           "point 5,5", "-type", "TrueColor", "BMP3:" + Path("grey.bmp")});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string db = BuildCfg("vzkccom.cfg", "toolbars/bitmaps,GREY.BMP,BLOB," + Path("grey.bmp") + "\n");
  CTarnImageWellToolBar bar;
  // Twice: compiled from the picture, then from the stored well.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_TRUE(bar.Compile(db, "toolbars/bitmaps"));
    QAction* a = bar.addAction("a");
    bar.SetButtonImage(a, bar.FindBitmap("GREY.BMP"));
    // A fixed format with alpha makes the checks independent of the format the pixmap hands back.
    const QImage img = a->icon().pixmap(QSize(16, 15)).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(img.size(), QSize(16, 15));
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(img.pixel(15, 14)), 0);
    // qRgb sets alpha to 255, so this also proves that the point is opaque.
    EXPECT_EQ(img.pixel(5, 5), qRgb(193, 192, 192));
  }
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
  // Two and not four: the new names replace the old items, and they appear in capitals.
  ASSERT_EQ(box.count(), 2);
  EXPECT_EQ(box.itemText(0).toStdString(), "QORA");
  EXPECT_EQ(box.itemText(1).toStdString(), "QORB");
  // Qt selects the first item added to an empty combo box and shows it in the edit field, so the
  // selection has to be cleared after filling.
  EXPECT_EQ(box.currentIndex(), -1);
  EXPECT_EQ(box.lineEdit()->text().toStdString(), "");
}

}  // namespace
