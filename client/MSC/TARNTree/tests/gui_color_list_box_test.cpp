// The colour list box: which selections tell its parent (the user's while it has the focus)
// and which do not (the program's), and what a selected item looks like.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "color_list_box.h"
#include "testkit/screenshot.h"
#include "vzk/ui/message.h"
#include "vzkmon/color.h"

namespace {

class ColorList : public ::testing::Test {
 protected:
  void SetUp() override {
    vzk::ui::SetMessageHandler(&parent, CTarnColorListBox::kMsgColorChosen, [this](intptr_t w, intptr_t l) -> intptr_t {
      told.emplace_back(w, l);
      return 0;
    });
    box = new CTarnColorListBox(&parent);
    box->setGeometry(10, 10, 160, 22);
    for (int code = 0; code < 16; ++code) box->AddItem(code, "c" + std::to_string(code), CTarnCColor::CodeToRGB(code));
    other = new QWidget(&parent);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(10, 50, 20, 20);
    parent.resize(200, 100);
    parent.show();
    parent.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
  }

  QWidget parent;
  CTarnColorListBox* box = nullptr;
  QWidget* other = nullptr;
  std::vector<std::pair<intptr_t, intptr_t>> told;
};

TEST_F(ColorList, OnlyTheUsersChoiceWithTheFocusIsTold) {
  other->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
  box->setCurrentIndex(3);  // the program's, without the focus
  EXPECT_FALSE(box->HasFocusFlag());
  box->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return box->HasFocusFlag(); }));
  box->setCurrentIndex(5);  // the program's, with the focus
  EXPECT_TRUE(told.empty());
  QTest::keyClick(box, Qt::Key_Down);  // the user's
  EXPECT_EQ(box->currentIndex(), 6);
  EXPECT_EQ(told, (std::vector<std::pair<intptr_t, intptr_t>>{{1, 6}}));
  other->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !box->HasFocusFlag(); }));
}

TEST_F(ColorList, ASelectedItemShowsItsSwatchAndItsNameWhiteOnDarkBlue) {
  QImage img(160, 15, QImage::Format_RGB32);
  img.fill(Qt::gray);
  {
    QPainter p(&img);
    QFont f("Liberation Sans");
    f.setPixelSize(11);
    p.setFont(f);
    CTarnColorListBox::DrawItem(&p, img.rect(), QStringLiteral("Red"), CTarnCColor::CodeToRGB(5), true);
  }
  const QColor red(255, 0, 0);
  ASSERT_EQ(CTarnCColor::CodeToRGB(5), 0x0000FFu);
  // The swatch: as wide as the item is high, one pixel in, outlined in black.
  EXPECT_EQ(testkit::PixelsNear(img, QRect(2, 2, 11, 11), red, 0), 11 * 11);
  EXPECT_EQ(testkit::PixelsNear(img, QRect(1, 1, 13, 1), Qt::black, 0), 13);
  EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::white));
  // The name: white ink on dark blue right of the swatch.
  const QRect name(16, 1, 143, 13);
  EXPECT_GT(testkit::PixelsNear(img, name, QColor(0, 0, 128), 0), 143 * 13 / 2);
  EXPECT_GT(testkit::PixelsNear(img, name, Qt::white, 40), 10);

  // Unselected, the name is dark ink on white.
  img.fill(Qt::gray);
  {
    QPainter p(&img);
    CTarnColorListBox::DrawItem(&p, img.rect(), QStringLiteral("Red"), CTarnCColor::CodeToRGB(5), false);
  }
  EXPECT_EQ(testkit::PixelsNear(img, name, QColor(0, 0, 128), 0), 0);
  EXPECT_GT(testkit::DarkPixels(img, name), 10);

  // The closed list with the focus shows its item so.
  box->setCurrentIndex(5);
  box->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }));
  const QImage grab = box->grab().toImage();
  EXPECT_GT(testkit::PixelsNear(grab, QRect(2, 2, 16, 16), red, 0), 50);
  EXPECT_GT(testkit::PixelsNear(grab, QRect(22, 3, 100, 14), QColor(0, 0, 128), 0), 100);
}

}  // namespace
