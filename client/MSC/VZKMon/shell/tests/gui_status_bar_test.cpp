// The animated status bar: a text revealed one character per step of its timer, the timer
// stopped after the last, a second animation restarting it, the colours of each pane as the
// pane is drawn, and the colours reset when the system's change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QTest>
#include <memory>

#include "vzk/ui/colors.h"
#include "vzk/ui/frame.h"
#include "vzk/ui/message.h"
#include "vzkmon/animated_status_bar.h"

namespace {

using vzk::ui::ColorFromRef;

constexpr uint32_t kGreen = 0x00A000, kBlue = 0xC00000, kYellow = 0x00FFFF;

class ConsoleStatusBar : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = std::make_unique<vzk::ui::FrameWindow>();
    bar_ = new CTarnAnimatedStatusBar(frame_.get());
    bar_->SetIndicators({{0, 120, false}, {0, 120, true}, {0, 120, false}});
    frame_->resize(500, 200);
  }
  // One step of the timer, as its posted message delivers it.
  void Step() { vzk::ui::SendMessage(bar_, CTarnAnimatedStatusBar::kAnimateMessage); }
  std::string Text(int pane) const { return frame_->PaneText(pane); }

  std::unique_ptr<vzk::ui::FrameWindow> frame_;
  CTarnAnimatedStatusBar* bar_ = nullptr;
};

TEST_F(ConsoleStatusBar, ReadyIsRevealedOneCharacterPerStepAndTheTimerStops) {
  // A step long enough that only the test's own steps count.
  ASSERT_EQ(bar_->StartAnimation(1, "Ready", kGreen, 600000), 1);
  EXPECT_NE(bar_->TimerId(), 0u);
  std::vector<std::string> shown;
  for (int i = 0; i < 6; ++i) {
    Step();
    shown.push_back(Text(1));
    EXPECT_NE(bar_->TimerId(), 0u) << i;
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"R", "Re", "Rea", "Read", "Ready", "Ready"}));
  Step();
  EXPECT_EQ(bar_->AnimationPosition(1), -1);
  EXPECT_EQ(bar_->TimerId(), 0u);
  EXPECT_EQ(Text(1), "Ready");
  EXPECT_EQ(bar_->PaneTextColor(1), kGreen);

  // On its own timer, at 8 ms a step.
  ASSERT_EQ(bar_->StartAnimation(2, "Connected", kBlue, 8), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar_->TimerId() == 0; }, 10000));
  EXPECT_EQ(Text(2), "Connected");
  EXPECT_EQ(bar_->AnimationPosition(2), -1);
}

TEST_F(ConsoleStatusBar, ASecondAnimationRestartsTheTimerAndTheFirstGoesOn) {
  ASSERT_EQ(bar_->StartAnimation(1, "Ready", kGreen, 600000), 1);
  const uint32_t first = bar_->TimerId();
  Step();
  Step();
  EXPECT_EQ(Text(1), "Re");
  ASSERT_EQ(bar_->StartAnimation(2, "Go", kBlue, 600000), 1);
  EXPECT_NE(bar_->TimerId(), 0u);
  EXPECT_NE(bar_->TimerId(), first);
  EXPECT_EQ(bar_->AnimationPosition(1), 2);
  Step();
  EXPECT_EQ(Text(1), "Rea");
  EXPECT_EQ(Text(2), "G");
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(bar_->AnimationPosition(2), -1);  // "Go" is done
  EXPECT_NE(bar_->TimerId(), 0u);             // "Ready" is not
  Step();
  Step();
  EXPECT_EQ(bar_->TimerId(), 0u);
  EXPECT_EQ(Text(1), "Ready");
  EXPECT_EQ(Text(2), "Go");

  // An empty text shows empty at every step and stays animated.
  ASSERT_EQ(bar_->StartAnimation(1, "", kGreen, 600000), 1);
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_EQ(Text(1), "");
  EXPECT_EQ(bar_->AnimationPosition(1), 0);
  EXPECT_NE(bar_->TimerId(), 0u);
}

TEST_F(ConsoleStatusBar, PanesOutsideTheBarAndPaneZeroAreRefused) {
  const int panes = bar_->PaneCount();
  ASSERT_EQ(panes, 3);
  for (int index : {-1, panes, 32, 40}) {
    EXPECT_EQ(bar_->SetPaneText(index, "x", kGreen), 0) << index;
    EXPECT_EQ(bar_->StartAnimation(index, "x", kGreen, 10), 0) << index;
    EXPECT_EQ(bar_->SetPaneBkColor(index, kGreen), 0) << index;
  }
  EXPECT_EQ(bar_->TimerId(), 0u);
  // Pane 0 keeps the system colours, but takes texts.
  const uint32_t face = vzk::ui::RefFromColor(vzk::ui::SystemColor(vzk::ui::SysColor::kButtonFace));
  EXPECT_EQ(bar_->SetPaneBkColor(0, kGreen), 0);
  EXPECT_EQ(bar_->SetPaneTextColor(0, kGreen), 0);
  EXPECT_EQ(bar_->SetPaneText(0, "Idle", kGreen), 1);
  EXPECT_EQ(Text(0), "Idle");
  EXPECT_EQ(bar_->PaneBkColor(0), face);
  EXPECT_NE(bar_->PaneTextColor(0), kGreen);
}

// What each pane shows: its own background, its text in its own colour.
TEST_F(ConsoleStatusBar, EachPaneIsDrawnInItsOwnColoursUntilTheSystemColoursChange) {
  ASSERT_EQ(bar_->SetPaneBkColor(1, kYellow), 1);
  ASSERT_EQ(bar_->SetPaneText(1, "WWWW", kBlue), 1);
  ASSERT_EQ(bar_->SetPaneBkColor(2, kBlue), 1);
  ASSERT_EQ(bar_->SetPaneText(2, "MMMM", kYellow), 1);
  frame_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  // Pixels of c, and (for text, which is smoothed) pixels nearer to c than to the other.
  auto count = [](const QImage& img, const QColor& c, const QColor& other = QColor()) {
    auto distance = [](const QColor& a, const QColor& b) {
      return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor p = img.pixelColor(x, y);
        if (other.isValid() ? distance(p, c) < distance(p, other) : p.rgb() == c.rgb()) ++n;
      }
    return n;
  };
  for (int pane : {1, 2}) {
    const QImage img = frame_->Pane(pane)->grab().toImage();
    const QColor back = ColorFromRef(bar_->PaneBkColor(pane)), ink = ColorFromRef(bar_->PaneTextColor(pane));
    EXPECT_GT(count(img, back), img.width() * img.height() / 2) << pane;
    EXPECT_GT(count(img, ink, back), 20) << pane;
  }
  EXPECT_TRUE(frame_->Pane(1)->alignment() & Qt::AlignBottom);

  QPalette changed = QApplication::palette();
  const QPalette saved = changed;
  changed.setColor(QPalette::Button, QColor(90, 30, 30));
  QApplication::setPalette(changed);
  QCoreApplication::processEvents();
  const uint32_t face = vzk::ui::RefFromColor(vzk::ui::SystemColor(vzk::ui::SysColor::kButtonFace));
  QApplication::setPalette(saved);
  EXPECT_EQ(bar_->PaneBkColor(1), face);
  EXPECT_EQ(bar_->PaneBkColor(2), face);
  EXPECT_EQ(bar_->PaneTextColor(1), kBlue);  // texts keep theirs
}

}  // namespace
