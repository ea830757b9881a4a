// The splash: ticks of its timer blend the first picture toward the second and the 62nd
// ends it; Escape and clicks end it, other keys do not; a missing bitmap beeps and gives 0;
// its window has the bitmap's size and is centred; the bitmap utilities check their data.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/message.h"
#include "vzk/ui/timer.h"
#include "vzkmon/bitmap_resource.h"
#include "vzkmon/dib.h"
#include "vzkmon/splash_dlg.h"

namespace {

// A picture of w × h whose colours vary by place, rows top first.
CTarnBitmap Picture(int w, int h, int seed) {
  // The masks keep each colour within its byte. The seed shifts all three, so the two pictures
  // differ at every pixel: with seed 1 the top left pixel is red 40, green 90, blue 13, that is
  // 0x285A0D.
  CTarnBitmap bm;
  bm.width = w;
  bm.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bm.pixels.push_back((static_cast<uint32_t>((x * 7 + seed * 40) & 0xFF) << 16) |
                          (static_cast<uint32_t>((y * 9 + seed * 90) & 0xFF) << 8) |
                          static_cast<uint32_t>((x * y + seed * 13) & 0xFF));
  return bm;
}

// Registers two pictures as resources 135 and 235 for the dialog and keeps copies of them, from
// which the tests work out for themselves what the splash should show.
class SplashTest : public ::testing::Test {
 protected:
  void SetUp() override { Use(40, 30); }
  void TearDown() override { ClearBitmapResources(); }
  void Use(int w, int h) {
    first_ = Picture(w, h, 1);
    second_ = Picture(w, h, 2);
    SetBitmapResource(135, BitmapToDib(first_, 24));
    SetBitmapResource(235, BitmapToDib(second_, 24));
  }
  // The picture after `ticks` blends (factors 0, 1, 1, 2, 2 ...), rows from the bottom.
  std::vector<uint32_t> After(int ticks) const {
    std::vector<uint32_t> shown, target;
    // Goes from the last row to the first, because the surface has row 0 at the bottom and Shown
    // reads it from there.
    for (int y = first_.height - 1; y >= 0; --y)
      for (int x = 0; x < first_.width; ++x) {
        shown.push_back(first_.At(x, y));
        target.push_back(second_.At(x, y));
      }
    for (int n = 0; n < ticks; ++n) {
      const int f = (n + 1) / 2;
      for (size_t i = 0; i < shown.size(); ++i) {
        uint32_t out = 0;
        for (int b = 0; b < 3; ++b) {
          const int c = static_cast<int>((shown[i] >> (8 * b)) & 0xFF);
          const int t = static_cast<int>((target[i] >> (8 * b)) & 0xFF);
          // Each channel moves f/256 of the way to its target, rounded down. From 100 toward 180
          // with f = 1 it stays at 100, since (25600 + 80) >> 8 is 100, while from 180 toward 100
          // it drops to 179. With f at most 30 here, the result stays between the two values and
          // so within a byte.
          out |= static_cast<uint32_t>((256 * c + f * (t - c)) >> 8) << (8 * b);
        }
        // The result is the start of the next blend, so the rounding adds up; a single blend from
        // the first picture would give other colours.
        shown[i] = out;
      }
    }
    return shown;
  }
  static std::vector<uint32_t> Shown(const CTarnSplashDlg& d) {
    std::vector<uint32_t> v;
    const CTarnDibSurface& s = d.Shown();
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x) v.push_back(s.ColorAt(x, y));
    return v;
  }

  testkit::UiRecorder ui_;
  CTarnBitmap first_, second_;
};

TEST_F(SplashTest, EachTickAccumulatesItsBlendAndThe62ndEndsIt) {
  testkit::DialogDriver driver(ui_);
  CTarnSplashDlg d;
  d.SetBitmapIds(135, 235);
  int checked = 0;
  driver.Dialog(kSplashDialogId).Do([&](vzk::ui::Dialog&) {
    // From here on only the test's ticks count.
    ASSERT_TRUE(vzk::ui::KillTimer(&d, kSplashTimerId));
    // The timer may have ticked before it was stopped, so the test goes on from the count it
    // finds. That count must be below 61, or the loop would have nothing to check.
    const int before = d.Ticks();
    ASSERT_LT(before, 61);
    ASSERT_EQ(Shown(d), After(before));
    // Sends the ticks up to and including the 61st, all of which must leave the splash open.
    for (int n = before; n <= 60; ++n) {
      vzk::ui::SendMessage(&d, vzk::ui::kWmTimer, kSplashTimerId, 0);
      ASSERT_EQ(Shown(d), After(n + 1)) << "after tick " << n + 1;
      ASSERT_TRUE(d.isVisible());
      ++checked;
    }
    vzk::ui::SendMessage(&d, vzk::ui::kWmTimer, kSplashTimerId, 0);  // the 62nd
  });
  EXPECT_EQ(d.DoModal(), vzk::ui::kIdOk);
  EXPECT_GT(checked, 0);
  EXPECT_EQ(d.Ticks(), 62);
  EXPECT_TRUE(d.Shown().IsEmpty()) << "the surfaces are released at the end";
  EXPECT_TRUE(driver.Finished());
}

TEST_F(SplashTest, EscapeAndClicksEndItOtherKeysDoNot) {
  const struct {
    const char* name;
    std::function<void(CTarnSplashDlg&)> act;
  } enders[] = {
      {"Escape", [](CTarnSplashDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
      {"click", [](CTarnSplashDlg& d) { QTest::mousePress(&d, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10)); }},
      {"double click",
       [](CTarnSplashDlg& d) {
         // The event is sent by hand because QTest's own double click begins with an ordinary
         // press, which would already end the splash.
         QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(10, 10), d.mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(&d, &e);
       }},
  };
  for (const auto& e : enders) {
    testkit::DialogDriver driver(ui_);
    CTarnSplashDlg d;
    d.SetBitmapIds(135, 235);
    driver.Dialog(kSplashDialogId).Do([&](vzk::ui::Dialog&) {
      // With the timer stopped, only the action under test can end the dialog.
      vzk::ui::KillTimer(&d, kSplashTimerId);
      // Return and Space would normally press a button in a dialog, and F1 would ask for help;
      // here they must do nothing, and the help record is checked at the end.
      for (Qt::Key k : {Qt::Key_A, Qt::Key_Return, Qt::Key_Space, Qt::Key_F1}) QTest::keyClick(&d, k);
      QTest::mousePress(&d, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
      EXPECT_TRUE(d.isVisible()) << "still open after other keys, before " << e.name;
      e.act(d);
    });
    EXPECT_EQ(d.DoModal(), vzk::ui::kIdOk) << e.name;
    EXPECT_TRUE(driver.Finished()) << e.name;
  }
  EXPECT_TRUE(ui_.help.empty());
}

TEST_F(SplashTest, AMissingFirstBitmapBeepsAndGivesZeroWithoutShowing) {
  // No picture is registered under 136, and 0 is tried as well. The second picture is present in
  // both cases, so the first one alone decides.
  for (uint32_t first : {136u, 0u}) {
    ui_.beeps.clear();
    CTarnSplashDlg d;
    d.SetBitmapIds(first, 235);
    EXPECT_EQ(d.DoModal(), 0);
    EXPECT_EQ(ui_.beeps, (std::vector<uint32_t>{vzk::ui::kBeepSimple}));
    EXPECT_FALSE(vzk::ui::HasTimer(&d, kSplashTimerId));
  }
  // A block whose header lies counts as missing.
  CTarnDib lying = BitmapToDib(first_, 24);
  // These are the two low bytes of the width: the header now claims 65535 pixels across, far more
  // than the 40 the block holds.
  lying[4] = 0xFF;
  lying[5] = 0xFF;
  SetBitmapResource(137, lying);
  ui_.beeps.clear();
  CTarnSplashDlg d;
  d.SetBitmapIds(137, 235);
  EXPECT_EQ(d.DoModal(), 0);
  EXPECT_EQ(ui_.beeps.size(), 1u);
}

TEST_F(SplashTest, TheWindowHasTheBitmapsSizeAndIsCentred) {
  // Replaces the small pictures under the same two ids.
  Use(400, 302);
  QWidget owner;
  owner.setGeometry(100, 80, 700, 500);
  owner.show();
  // The owner has to be on the screen first, so that its frame, which the centre is taken from, is
  // final.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  for (QWidget* parent : {static_cast<QWidget*>(&owner), static_cast<QWidget*>(nullptr)}) {
    testkit::DialogDriver driver(ui_);
    CTarnSplashDlg d(parent);
    d.SetBitmapIds(135, 235);
    QRect frame;
    driver.Dialog(kSplashDialogId).Do([&](vzk::ui::Dialog&) {
      vzk::ui::KillTimer(&d, kSplashTimerId);
      frame = d.frameGeometry();
      // The picture starts at the client area's corner, inside the border.
      const QImage shot = d.grab().toImage();
      EXPECT_EQ(shot.pixel(0, 0) & 0xFFFFFF, 0u) << "the border";
      // (The timer may have blended a little already: the shown surface, row 0 at the bottom.)
      EXPECT_EQ(shot.pixel(1, 1) & 0xFFFFFF, d.Shown().ColorAt(0, 301));
      // Window and picture are offset by the border of 1, and the surface counts rows from the
      // bottom: window point (200, 150) is picture point (199, 149), which is surface row 301 -
      // 149 = 152.
      EXPECT_EQ(shot.pixel(200, 150) & 0xFFFFFF, d.Shown().ColorAt(199, 301 - 149));
      // The stopped timer cannot end the splash any more, so the step does it.
      d.EndDialog(vzk::ui::kIdOk);
    });
    EXPECT_EQ(d.DoModal(), vzk::ui::kIdOk);
    EXPECT_EQ(frame.size(), QSize(400, 302));
    const QPoint centre = parent != nullptr ? owner.frameGeometry().center()
                                            : QGuiApplication::primaryScreen()->availableGeometry().center();
    // Allows for the rounding of the two centres.
    EXPECT_LE((frame.center() - centre).manhattanLength(), 2) << (parent ? "owner" : "screen");
  }
}

TEST_F(SplashTest, TheRealTimerEndsIt) {
  testkit::DialogDriver driver(ui_);
  driver.SetDeadline(30000);
  CTarnSplashDlg d;
  d.SetBitmapIds(135, 235);
  // No steps are given: the dialog must close by its own ticks before the driver's deadline.
  driver.Dialog(kSplashDialogId);
  EXPECT_EQ(d.DoModal(), vzk::ui::kIdOk);
  EXPECT_EQ(d.Ticks(), 62);
  EXPECT_TRUE(driver.Finished());
}

// A packed DIB of bits per pixel with `used` colours declared and `table` entries present.
std::vector<uint8_t> Header(int bits, uint32_t used, size_t table, size_t pixelBytes = 8) {
  // The declared count and the entries present are separate, so a header can promise more colours
  // than the data holds.
  std::vector<uint8_t> d(40 + table * 4 + pixelBytes, 0);
  d[0] = 40;
  d[4] = 2;
  d[8] = 2;
  d[12] = 1;
  d[14] = static_cast<uint8_t>(bits);
  // Stored low byte first: 300 becomes 0x2C, 0x01, 0, 0.
  for (int i = 0; i < 4; ++i) d[32 + static_cast<size_t>(i)] = static_cast<uint8_t>((used >> (8 * i)) & 0xFF);
  for (size_t e = 0; e < table; ++e) {
    d[40 + e * 4] = static_cast<uint8_t>(e);          // blue
    d[40 + e * 4 + 1] = static_cast<uint8_t>(e + 1);  // green
    d[40 + e * 4 + 2] = static_cast<uint8_t>(e + 2);  // red
  }
  return d;
}

TEST(BitmapUtilities, ColourTablesOnlyUpTo8BitsAndInsideTheData) {
  // The expected value is the offset of the pixels, or nothing for a block that must be refused. A
  // declared count of 0 means the full table, so 8 bits give 40 + 256 * 4 = 1064. The same rule
  // makes the block with 10 entries fail, as it would need 256.
  const struct {
    const char* name;
    std::vector<uint8_t> dib;
    std::optional<size_t> bits;
    size_t colours;
  } cases[] = {
      {"8 bits", Header(8, 0, 256), 40 + 1024, 256},
      {"8 bits, 16 used", Header(8, 16, 16), 40 + 64, 16},
      {"4 bits", Header(4, 0, 16), 40 + 64, 16},
      {"1 bit", Header(1, 0, 2), 48, 2},
      {"16 bits", Header(16, 0, 0), 40, 0},
      {"24 bits", Header(24, 0, 0), 40, 0},
      {"32 bits", Header(32, 0, 0), 40, 0},
      {"table past the data", Header(8, 0, 10, 0), std::nullopt, 0},
      {"more colours than 8 bits index", Header(8, 300, 300), std::nullopt, 0},
      {"short header", std::vector<uint8_t>(20, 0), std::nullopt, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindDIBBits(c.dib), c.bits) << c.name;
    const auto pal = CreateDIBPalette(c.dib);
    // A picture without a colour table has no palette even though its pixels are found, so the two
    // functions differ for 16, 24 and 32 bits.
    EXPECT_EQ(pal.has_value(), c.colours > 0) << c.name;
    if (!pal) continue;
    EXPECT_EQ(pal->version, 0x300);
    ASSERT_EQ(pal->entries.size(), c.colours) << c.name;
    // The data has blue first and the palette red first: entry 1 is stored as 1, 2, 3 and comes
    // out as 3, 2, 1.
    EXPECT_EQ(pal->entries[1], (PaletteEntry{3, 2, 1, 0})) << c.name;
  }
  // A header size that lies about the block.
  std::vector<uint8_t> lying = Header(8, 0, 256);
  // The header now claims to be 65535 bytes long in a block of 1072, so both functions must refuse
  // it and not look for a table beyond the end.
  lying[0] = 0xFF;
  lying[1] = 0xFF;
  EXPECT_EQ(FindDIBBits(lying), std::nullopt);
  EXPECT_EQ(CreateDIBPalette(lying), std::nullopt);
}

}  // namespace
