// The name edit: typed characters outside its set beep and are dropped, character 8 always
// passes, a refused set replaces the allowed one, and pasted text is not filtered.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "testkit/ui_recorder.h"
#include "vzkmon/name_edit.h"

namespace {

class NameEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(name_.Attach(&edit_));
    edit_.show();
    edit_.setFocus();
  }
  // Sends one key press of character c (as the keyboard would type it) and its release.
  void TypeChar(char c) {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    QString text(QChar(static_cast<char16_t>(static_cast<unsigned char>(c))));
    if (c == 8) key = Qt::Key_Backspace;
    else if (c >= 1 && c <= 26) {
      key = static_cast<Qt::Key>(Qt::Key_A + c - 1);
      mods = Qt::ControlModifier;
    } else if (c >= 'a' && c <= 'z') key = static_cast<Qt::Key>(Qt::Key_A + (c - 'a'));
    else key = static_cast<Qt::Key>(QChar(c).toUpper().unicode());
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(&edit_, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(&edit_, &release);
  }
  testkit::UiRecorder ui_;
  QLineEdit edit_;
  CTarnNameEdit name_;
};

TEST_F(NameEditTest, TypedCharactersPassOrBeep) {
  const struct {
    const char* sets;  // "allowed" for the initial sets, else the refused set
    std::string typed;
    std::string shown;
    size_t beeps;
  } cases[] = {
      {"allowed", "Srv-01_b", "Srv-01_b", 0},
      {"allowed", "a b.c#d", "abcd", 3},
      {"allowed", std::string("ab\x03"), "ab", 1},  // Ctrl+C
      {"allowed", std::string("abc\x08"), "ab", 0},  // character 8 erases
      {" ;", "a b;c.d#", "abc.d#", 2},
      {"", "a b.c", "abc", 2},  // an empty refused set: the allowed set again
  };
  for (const auto& c : cases) {
    edit_.clear();
    ui_.beeps.clear();
    name_.SetExcludedChars(std::string(c.sets) == "allowed" ? "" : c.sets);
    for (char ch : c.typed) TypeChar(ch);
    EXPECT_EQ(edit_.text().toStdString(), c.shown) << c.sets << " / " << c.typed;
    EXPECT_EQ(ui_.beeps.size(), c.beeps) << c.sets << " / " << c.typed;
    for (uint32_t b : ui_.beeps) EXPECT_EQ(b, vzk::ui::kBeepSimple);
  }
}

TEST_F(NameEditTest, AllowedSetCanBeReplacedAndIsIgnoredWhileARefusedSetIsGiven) {
  name_.SetAllowedChars("xyz");
  for (char ch : std::string("xay")) TypeChar(ch);
  EXPECT_EQ(edit_.text(), QStringLiteral("xy"));
  name_.SetExcludedChars("x");
  for (char ch : std::string("ax")) TypeChar(ch);
  EXPECT_EQ(edit_.text(), QStringLiteral("xya"));
  EXPECT_EQ(ui_.beeps.size(), 2u);
}

TEST_F(NameEditTest, ProgramTextAndPasteAreNotFiltered) {
  edit_.setText(QStringLiteral("a b"));
  QApplication::clipboard()->setText(QStringLiteral(" #."));
  edit_.end(false);
  edit_.paste();
  EXPECT_EQ(edit_.text(), QStringLiteral("a b #."));
  EXPECT_TRUE(ui_.beeps.empty());
}

}  // namespace
