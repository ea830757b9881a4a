// The identifier edit: typed characters outside the identifier set beep and are dropped,
// pasted text is not filtered, and the field selects its whole text when tabbed into.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "testkit/ui_recorder.h"
#include "vzk/ui/dialog.h"
#include "vzkmon/ident_edit.h"

namespace {

// Puts two edits in a small dialog, ties the identifier edit to the second one and drives it with
// synthetic key presses, the clipboard and focus changes. The fixture waits until the dialog is
// active, because the focus checks depend on that. Beeps land in the shared recorder, where the
// tests count them.
constexpr int kIdFirst = 100, kIdAddress = 101;

vzk::ui::DialogDef Def() {
  vzk::ui::DialogDef d;
  d.id = 991;
  d.cx = 160;
  d.cy = 60;
  d.controls = {
      vzk::ui::ControlDef(kIdFirst, vzk::ui::ControlKind::kEdit, "", 4, 4, 150, 12),
      vzk::ui::ControlDef(kIdAddress, vzk::ui::ControlKind::kEdit, "", 4, 24, 150, 12),
  };
  return d;
}

class IdentEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ident_.SubclassDlgItem(kIdAddress, &dlg_));
    edit_ = dlg_.ItemAs<QLineEdit>(kIdAddress);
    dlg_.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg_));
  }
  void Type(const std::string& text) {
    edit_->setFocus();
    for (char c : text) QTest::keyClick(edit_, c);
  }
  // Destruction runs in reverse order, so ident_ goes before the dialog whose edit it is tied to,
  // and the recorder outlives both.
  testkit::UiRecorder ui_;
  vzk::ui::Dialog dlg_{Def()};
  CTarnIdentEdit ident_;
  QLineEdit* edit_ = nullptr;
};

TEST_F(IdentEditTest, TypedTextKeepsIdentifierCharactersAndBeepsForOthers) {
  const struct {
    std::string typed;
    std::string shown;
    size_t beeps;
  } cases[] = {
      {"10.1.2.3", "10.1.2.3", 0},
      {"host-1_a.b", "host-1_a.b", 0},
      {"my host", "myhost", 1},
      {"a:b/c@d", "abcd", 3},
      {"ZZ9-z", "ZZ9-z", 0},
  };
  for (const auto& c : cases) {
    // Text and beeps are reset for each case; the last one leaves "ZZ9-z" and no beeps, which the
    // erase check after the loop builds on.
    edit_->clear();
    ui_.beeps.clear();
    Type(c.typed);
    EXPECT_EQ(edit_->text().toStdString(), c.shown) << c.typed;
    EXPECT_EQ(ui_.beeps.size(), c.beeps) << c.typed;
    for (uint32_t b : ui_.beeps) EXPECT_EQ(b, vzk::ui::kBeepSimple);
  }
  // Erasing to the left passes.
  QTest::keyClick(edit_, Qt::Key_Backspace);
  EXPECT_EQ(edit_->text(), QStringLiteral("ZZ9-"));
  EXPECT_TRUE(ui_.beeps.empty());
}

TEST_F(IdentEditTest, PastedTextIsNotFiltered) {
  edit_->setText(QStringLiteral("a"));
  QApplication::clipboard()->setText(QStringLiteral(" b:c"));
  // The caret goes to the end with nothing selected, so the paste appends instead of replacing
  // "a".
  edit_->end(false);
  edit_->paste();
  EXPECT_EQ(edit_->text(), QStringLiteral("a b:c"));
  EXPECT_TRUE(ui_.beeps.empty());
}

TEST_F(IdentEditTest, TabbingIntoTheFieldSelectsItsWholeText) {
  edit_->setText(QStringLiteral("qor-host.example"));
  edit_->setCursorPosition(3);
  edit_->deselect();
  QWidget* first = dlg_.Item(kIdFirst);
  first->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasFocus(); }, 5000));
  QTest::keyClick(first, Qt::Key_Tab);
  ASSERT_TRUE(QTest::qWaitFor([&] { return edit_->hasFocus(); }, 5000));
  EXPECT_EQ(edit_->selectedText(), QStringLiteral("qor-host.example"));
  // And so does the focus given another way.
  first->setFocus();
  // QLineEdit by itself selects all on tab focus but not on mouse focus, so this selection has to
  // come from the identifier edit.
  edit_->deselect();
  edit_->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(edit_->selectedText(), QStringLiteral("qor-host.example"));
}

}  // namespace
