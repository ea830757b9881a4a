// The range edit driven as a person would: keys typed into it and clicks on its arrows, the
// beeps and message boxes taken from the notifier.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/dialog.h"
#include "vzkmon/range_edit.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;
// kBeep comes together with a message box when a typed value breaks a limit. kError sounds alone,
// for a key that is refused or an arrow that cannot step further.
constexpr uint32_t kBeep = vzk::ui::kBeepDefault;
constexpr uint32_t kError = vzk::ui::kBeepSimple;

// Edits 100 and 101 have the vertical scroll style, which gives them their arrows. Edit 102 lacks
// it, for the check that Arrows() is then null.
vzk::ui::DialogDef PairDialog() {
  vzk::ui::DialogDef def;
  def.id = 900;
  def.caption = "Range";
  def.cx = 160;
  def.cy = 60;
  def.controls = {
      ControlDef(100, ControlKind::kEdit, "", 10, 10, 50, 14, vzk::ui::kStyleVScroll),
      ControlDef(101, ControlKind::kEdit, "", 80, 10, 50, 14, vzk::ui::kStyleVScroll),
      ControlDef(102, ControlKind::kEdit, "", 10, 30, 50, 14),
  };
  return def;
}

// Clicks the up or down arrow of the edit's scroll bar.
void ClickArrow(CTarnRangeEdit& e, bool up) {
  // Where an arrow lies depends on the widget style, so the style is asked for its rectangle with
  // the bar's present state, and the click goes to the middle of it. In a vertical bar the up
  // arrow is the "sub line" part and the down arrow the "add line" part. An empty rectangle means
  // a style that draws no such arrow.
  QScrollBar* bar = e.Arrows();
  ASSERT_NE(bar, nullptr);
  QStyleOptionSlider opt;
  opt.initFrom(bar);
  opt.orientation = Qt::Vertical;
  opt.minimum = bar->minimum();
  opt.maximum = bar->maximum();
  opt.sliderPosition = bar->sliderPosition();
  opt.sliderValue = bar->value();
  opt.singleStep = bar->singleStep();
  opt.pageStep = bar->pageStep();
  const QRect r = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt,
                                               up ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine, bar);
  ASSERT_FALSE(r.isEmpty());
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, r.center());
}

void Type(CTarnRangeEdit& e, const std::string& keys) {
  // Each key is handled to the end before the next is sent, so the limits are checked after every
  // single one. Backspace and Tab go out as key codes, the rest as characters.
  for (char c : keys) {
    if (c == '\b') {
      QTest::keyClick(e.Edit(), Qt::Key_Backspace);
    } else if (c == '\t') {
      QTest::keyClick(e.Edit(), Qt::Key_Tab);
    } else {
      QTest::keyClick(e.Edit(), c);
    }
  }
}

struct Fields {
  // Declared before the edits, so it is destroyed after them: they are attached to its controls.
  vzk::ui::Dialog dialog{PairDialog()};
  CTarnRangeEdit low, high;  // 100 and 101
  Fields() {
    // The controls have to exist before Attach looks them up by number; for a number that is not
    // there Attach returns false.
    dialog.Create();
    low.Attach(100, &dialog, true);
    high.Attach(101, &dialog, true);
  }
  void Pair() {
    // The second argument gives the field's place in the pair, 0 for the low one and 1 for the
    // high one. Both calls are needed, since each field checks itself against the other's text:
    // low may reach at most high - 1, and high must be at least low + 1.
    low.SetPartner(&high, 0);
    high.SetPartner(&low, 1);
  }
  // Puts the caret at the end of a field's text.
  void Start(CTarnRangeEdit& e, const std::string& text) {
    // Text set this way passes no limit check, so a case can start from a value outside the range.
    e.Edit()->setText(QString::fromStdString(text));
    e.Edit()->setFocus();
    // Moves the caret without selecting, so the keys that follow add to the text and do not
    // replace it.
    e.Edit()->end(false);
  }
};

struct Case {
  const char* name;
  std::function<void(Fields&)> act;
  std::string lowText, highText;   // afterwards
  std::vector<uint32_t> beeps;
  std::vector<std::string> boxes;  // in order, each answered OK
  bool selectedAll;                // the acting field's whole text is selected afterwards
};

TEST(RangeEdit, TypingAndArrows) {
  const std::vector<Case> cases = {
      {"digits within the limits",
       [](Fields& f) { f.low.SetRange(10, 500); f.Start(f.low, "5"); Type(f.low, "00"); },
       "500", "", {}, {}, false},
      {"digit beyond the high limit, no partner",
       [](Fields& f) { f.low.SetRange(10, 500); f.Start(f.low, "50"); Type(f.low, "00"); },
       "500", "", {kBeep}, {"Value must be in range 10 to 500"}, true},
      {"backspace to empty is 0, below the low limit",
       [](Fields& f) { f.low.SetRange(10, 500); f.Start(f.low, "1"); Type(f.low, "\b"); },
       "10", "", {kBeep}, {"Value must be in range 10 to 500"}, true},
      {"backspace to empty within the limits",
       [](Fields& f) { f.low.SetRange(0, 5); f.Start(f.low, "3"); Type(f.low, "\b"); },
       "", "", {}, {}, false},
      {"minus, letter and blank beep and change nothing, tab is silent",
       [](Fields& f) { f.low.SetRange(-10, 10); f.Start(f.low, "4"); Type(f.low, "-a \t"); },
       "4", "", {kError, kError, kError}, {}, false},
      {"high field above its high limit",
       [](Fields& f) { f.Pair(); f.low.SetRange(0, 100); f.high.SetRange(0, 100);
                       // 50 becomes 500, above 100, and the field is set to the limit it broke. In
                       // a pair the message names that one limit, not the whole range.
                       f.low.Edit()->setText("5"); f.Start(f.high, "50"); Type(f.high, "0"); },
       "5", "100", {kBeep}, {"Value cannot exceed 100"}, true},
      {"high field below the low value plus 1",
       [](Fields& f) { f.Pair(); f.low.SetRange(0, 100); f.high.SetRange(0, 100);
                       // 60 becomes 6. The lowest value allowed is 50 + 1, so the field gets 51,
                       // while the message names the low value 50.
                       f.low.Edit()->setText("50"); f.Start(f.high, "60"); Type(f.high, "\b"); },
       "50", "51", {kBeep}, {"Value cannot be less than low value 50"}, true},
      {"high field below its low limit, above the low value",
       [](Fields& f) { f.Pair(); f.low.SetRange(0, 100); f.high.SetRange(20, 100);
                       // 120 becomes 12. That is above the low value 5, but the field's own limit
                       // of 20 is the stricter one and decides.
                       f.low.Edit()->setText("5"); f.Start(f.high, "120"); Type(f.high, "\b"); },
       "5", "20", {kBeep}, {"Value cannot be less than 20"}, true},
      {"low field above its high limit",
       [](Fields& f) { f.Pair(); f.low.SetRange(0, 40); f.high.SetRange(0, 100);
                       // 45 is below the partner's 500 - 1, so the field's own limit of 40
                       // decides. The 500 lies outside the high field's range and stays, as only
                       // the field typed into is checked.
                       f.high.Edit()->setText("500"); f.Start(f.low, "4"); Type(f.low, "5"); },
       "40", "500", {kBeep}, {"Value cannot exceed 40"}, true},
      {"low field above the high value minus 1",
       [](Fields& f) { f.Pair(); f.low.SetRange(0, 100); f.high.SetRange(0, 100);
                       // 70 is within 0 to 100 but above 50 - 1, so the field gets 49.
                       f.high.Edit()->setText("50"); f.Start(f.low, "7"); Type(f.low, "0"); },
       "49", "50", {kBeep}, {"Value cannot exceed high value 50"}, true},
      {"low field below its low limit",
       [](Fields& f) { f.Pair(); f.low.SetRange(10, 100); f.high.SetRange(0, 100);
                       // 15 becomes 1, below the field's own 10.
                       f.high.Edit()->setText("50"); f.Start(f.low, "15"); Type(f.low, "\b"); },
       "10", "50", {kBeep}, {"Value cannot be less than 10"}, true},
      {"pair 5 and 6: the low field's up arrow beeps",
       [](Fields& f) { f.Pair(); f.low.SetRange(0, 100); f.high.SetRange(0, 100);
                       // A step up would make 6, and the partner allows at most 6 - 1 = 5. An
                       // arrow that is refused beeps without a box and leaves the value as it is.
                       f.low.Edit()->setText("5"); f.high.Edit()->setText("6"); ClickArrow(f.low, true); },
       "5", "6", {kError}, {}, true},
      {"pair 5 and 6: the high field's down arrow beeps",
       [](Fields& f) { f.Pair(); f.low.SetRange(0, 100); f.high.SetRange(0, 100);
                       f.low.Edit()->setText("5"); f.high.Edit()->setText("6"); ClickArrow(f.high, false); },
       "5", "6", {kError}, {}, false},
      {"pair: the arrows step away from each other",
       [](Fields& f) { f.Pair(); f.low.SetRange(0, 100); f.high.SetRange(0, 100);
                       f.low.Edit()->setText("5"); f.high.Edit()->setText("6");
                       // Low goes from 5 to 4 and high from 6 over 7 to 8. Each step widens the
                       // gap, so none is refused.
                       ClickArrow(f.low, false); ClickArrow(f.high, true); ClickArrow(f.high, true); },
       "4", "8", {}, {}, false},
      {"arrows stop at the limits",
       [](Fields& f) { f.low.SetRange(0, 2); f.low.Edit()->setText("1");
                       // 1 goes to 2, the second click is refused at the limit with a beep, and
                       // the last one goes back to 1.
                       ClickArrow(f.low, true); ClickArrow(f.low, true); ClickArrow(f.low, false); },
       "1", "", {kError}, {}, true},
      {"disabled arrows do nothing",
       [](Fields& f) { f.low.SetRange(0, 9); f.low.Edit()->setText("3"); f.low.EnableArrows(false);
                       ClickArrow(f.low, true); },
       "3", "", {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Recorder and fields are new for each case, so beeps, ranges and partners do not carry over.
    testkit::UiRecorder ui;
    Fields f;
    {
      testkit::DialogDriver driver(ui);
      // The boxes are announced before the case acts, because a box is modal and has to be
      // answered while the key is still being handled.
      for (const auto& b : c.boxes) driver.Box(b, vzk::ui::kIdOk);
      c.act(f);
      EXPECT_TRUE(driver.Finished());
    }
    EXPECT_EQ(f.low.Edit()->text().toStdString(), c.lowText);
    EXPECT_EQ(f.high.Edit()->text().toStdString(), c.highText);
    EXPECT_EQ(ui.beeps, c.beeps);
    // Only true is checked; false says nothing about the selection. The caret has to be at the end
    // of the selected text.
    if (c.selectedAll) {
      QLineEdit* acted = f.low.Edit()->hasSelectedText() ? f.low.Edit() : f.high.Edit();
      EXPECT_EQ(acted->selectedText(), acted->text());
      EXPECT_EQ(acted->cursorPosition(), acted->text().size());
    }
  }
}

TEST(RangeEdit, SetValueAndItsNotice) {
  testkit::UiRecorder ui;
  Fields f;
  int notices = 0;
  f.dialog.OnNotify(100, vzk::ui::ControlNotify::kChanged, [&] { ++notices; });
  f.Pair();
  f.low.SetRange(-5, 100);
  f.high.SetRange(0, 100);
  f.high.Edit()->setText("20");
  // Setting the ranges and the partner's text may already have raised notices; the count starts
  // with the calls below.
  notices = 0;
  struct Set {
    int32_t value;
    int result;
  };
  // The range is -5 to 100 and the partner holds 20, so -5 to 19 is allowed. -6 and 101 break the
  // field's own limits and 20 meets the partner. A refused value returns 0 and leaves the text
  // alone, with no beep and no box, unlike typing.
  for (const Set& s : std::vector<Set>{{-6, 0}, {101, 0}, {20, 0}, {19, 1}, {-5, 1}}) {
    SCOPED_TRACE(s.value);
    const std::string before = f.low.Edit()->text().toStdString();
    EXPECT_EQ(f.low.SetValue(s.value), s.result);
    EXPECT_EQ(f.low.Edit()->text().toStdString(), s.result != 0 ? std::to_string(s.value) : before);
  }
  EXPECT_EQ(f.low.GetValue(), -5);
  // Each value set is noticed by the dialog as if typed, on top of the edit's own notice of
  // its change, once the event loop runs.
  const int own = notices;
  // Two of the five values were taken, and each changed the text and gave one notice at once. The
  // two further notices are still waiting for the event loop, which qWaitFor runs, making four in
  // all.
  EXPECT_EQ(own, 2);
  EXPECT_TRUE(QTest::qWaitFor([&] { return notices == own + 2; }, 5000));
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(ui.beeps.empty());

  // A field without a scroll bar has no arrows; values of the text as a number.
  CTarnRangeEdit plain;
  ASSERT_TRUE(plain.Attach(102, &f.dialog, true));
  EXPECT_EQ(plain.Arrows(), nullptr);
  EXPECT_FALSE(plain.Attach(555, &f.dialog, true));
  // Reading stops at the first character that is not a digit, and a number too large ends at
  // INT32_MAX. Only the first 39 characters count: 38 zeros and "12" are read as 38 zeros and "1",
  // which gives 1. A minus is understood here although it cannot be typed.
  for (const auto& [text, value] : std::vector<std::pair<std::string, int32_t>>{
           {"", 0}, {"42x7", 42}, {"-17", -17}, {"99999999999", INT32_MAX},
           {std::string(38, '0') + "12", 1}}) {
    SCOPED_TRACE(text);
    plain.Edit()->setText(QString::fromStdString(text));
    EXPECT_EQ(plain.GetValue(), value);
  }
  int32_t lo = 0, hi = 0;
  // Without a SetRange the limits are those of the type itself.
  plain.GetRange(&lo, &hi);
  EXPECT_EQ(lo, INT32_MIN);
  EXPECT_EQ(hi, INT32_MAX);

  // SelectAll with the caret at either end.
  plain.Edit()->setText("1234");
  plain.SelectAll(false);
  EXPECT_EQ(plain.Edit()->selectedText(), "1234");
  EXPECT_EQ(plain.Edit()->cursorPosition(), 0);
  plain.SelectAll(true);
  EXPECT_EQ(plain.Edit()->cursorPosition(), 4);
}

TEST(RangeEdit, ExpandLineBreaks) {
  // Each line feed comes out as a carriage return and line feed, and carriage returns in the input
  // are dropped. Text that already has both is therefore not doubled, and a lone carriage return
  // disappears.
  EXPECT_EQ(ExpandLineBreaks("a\nb\n"), "a\r\nb\r\n");
  EXPECT_EQ(ExpandLineBreaks("a\r\nb\r\n"), "a\r\nb\r\n");
  EXPECT_EQ(ExpandLineBreaks("a\rb"), "ab");
  EXPECT_EQ(ExpandLineBreaks(""), "");
}

}  // namespace
