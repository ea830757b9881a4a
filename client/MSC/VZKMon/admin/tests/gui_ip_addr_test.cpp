// The IP address control in a dialog table: moving between fields as the user types, the
// range tone, reading with its messages, no-check, read-only, the data exchange, and Escape
// in a page of a sheet.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/property_sheet.h"
#include "vzkmon/ip_addr.h"
#include "vzkmon/tarn_property_sheet.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

// Hosts the address control between two plain edits in a dialog and drives it by keys, window
// messages and data exchange. Most tests call Open first, which builds the dialog and leaves the
// focus in field 1; typing then follows the focus as the control moves it from field to field.
// Sounds and message boxes go to the recorder, so a test can tell a range tone from a plain beep
// and count the boxes. The last test puts the same control on a page of a modal sheet, where a
// driver queued beforehand does the typing.
constexpr int kIp = 10078;

// The control class is registered before a table that names "IPAddr" is used; this runs for each
// table, so a repeated registration must also return true. The edits 100 and 200 stand on either
// side of the control, which gives Tab and Shift+Tab somewhere to leave to.
vzk::ui::DialogDef Table(uint32_t ipStyle = 0) {
  EXPECT_TRUE(RegisterIPAddrClass());
  vzk::ui::DialogDef d;
  d.id = 950;
  d.caption = "Address";
  d.cx = 200;
  d.cy = 80;
  d.controls = {{100, ControlKind::kEdit, "", 10, 5, 60, 12},
                ControlDef::Custom(kIp, "IPAddr", 10, 22, 88, 13, ipStyle, vzk::ui::kStyleTabStop),
                {200, ControlKind::kEdit, "", 10, 40, 60, 12},
                {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 140, 5, 50, 14},
                {vzk::ui::kIdCancel, ControlKind::kPushButton, "Cancel", 140, 22, 50, 14}};
  return d;
}

class AddressDialog : public vzk::ui::Dialog {
 public:
  explicit AddressDialog(uint32_t ipStyle = 0) : Dialog(Table(ipStyle)) {}
  void DoDataExchange(vzk::ui::DataExchange& dx) override { DDX_IPAddr(dx, kIp, address); }
  std::string address;
};

class IPAddrTest : public ::testing::Test {
 protected:
  // Focusing the control as a whole must end in field 1, and the wait covers a window activation
  // that arrives late. The ASSERTs return only from Open itself, not from the test that called it.
  void Open(uint32_t style = 0) {
    dlg_ = std::make_unique<AddressDialog>(style);
    ASSERT_TRUE(dlg_->IsBuilt()) << dlg_->BuildError();
    ASSERT_TRUE(dlg_->Create());
    dlg_->activateWindow();
    ctl_ = dynamic_cast<CIPAddrCtl*>(dlg_->Item(kIp));
    ASSERT_NE(ctl_, nullptr);
    dlg_->FocusItem(kIp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == ctl_->GetField(1); }, 5000));
  }
  // Types into whichever widget has the focus, key by key.
  void Type(const std::string& keys) {
    // The focus is looked up again for each key, since one string can cross fields: "10.20" puts
    // 10 in field 1 and 20 in field 2.
    for (char c : keys) QTest::keyClick(QApplication::focusWidget(), c);
  }
  QWidget* Focus() const { return QApplication::focusWidget(); }
  std::vector<std::string> Fields() const {
    std::vector<std::string> v;
    for (int i = 1; i <= 4; ++i) v.push_back(ctl_->GetField(i)->text().toStdString());
    return v;
  }
  testkit::UiRecorder ui_;
  std::unique_ptr<AddressDialog> dlg_;
  CIPAddrCtl* ctl_ = nullptr;
};

TEST_F(IPAddrTest, AFullFieldMovesOnOrTonesWhenOutOfRange) {
  Open();
  // The third digit fills the field, so the focus moves on without a point. 300 fills field 2 as
  // well but is above 255, so the focus stays there with the text selected for retyping.
  Type("192");
  EXPECT_EQ(Focus(), ctl_->GetField(2));
  Type("300");
  EXPECT_EQ(Focus(), ctl_->GetField(2));
  EXPECT_TRUE(ctl_->GetField(2)->hasSelectedText());
  EXPECT_EQ(ctl_->GetField(2)->selectedText(), QStringLiteral("300"));
  EXPECT_EQ(ui_.tones, (std::vector<std::pair<uint32_t, uint32_t>>{{4500, 100}}));
  EXPECT_TRUE(ui_.beeps.empty()) << "the tone is no plain beep";
  // Retyping over the selection replaces it.
  Type("25");
  EXPECT_EQ(ctl_->GetField(2)->text(), QStringLiteral("25"));
}

TEST_F(IPAddrTest, PointsBlanksAndLettersWhileTyping) {
  Open();
  Type("1.2.3.4");
  EXPECT_EQ(Fields(), (std::vector<std::string>{"1", "2", "3", "4"}));
  Type("x");
  EXPECT_EQ(ctl_->GetField(4)->text(), QStringLiteral("4"));
  EXPECT_EQ(ui_.beeps, (std::vector<uint32_t>{vzk::ui::kBeepSimple}));
  // A point in the last field goes nowhere; a blank in field 1 moves on and selects.
  Type(".");
  EXPECT_EQ(Focus(), ctl_->GetField(4));
  ctl_->GetField(1)->setFocus();
  Type(" ");
  EXPECT_EQ(Focus(), ctl_->GetField(2));
  EXPECT_EQ(ctl_->GetField(2)->selectedText(), QStringLiteral("2"));
}

TEST_F(IPAddrTest, ArrowsAtFieldEdgesTabAndReturn) {
  Open();
  Type("10.20");
  auto* f2 = ctl_->GetField(2);
  // Field 2 holds "20" with the caret between the digits, so the first Left has one character to
  // cross and only the second one leaves the field.
  f2->setCursorPosition(1);
  QTest::keyClick(Focus(), Qt::Key_Left);  // inside the text: the caret moves
  EXPECT_EQ(Focus(), f2);
  QTest::keyClick(Focus(), Qt::Key_Left);  // before the first character: field 1
  EXPECT_EQ(Focus(), ctl_->GetField(1));
  QTest::keyClick(Focus(), Qt::Key_Left);  // field 1 has no field before it
  EXPECT_EQ(Focus(), ctl_->GetField(1));
  ctl_->GetField(1)->end(false);
  QTest::keyClick(Focus(), Qt::Key_Right);  // after the last character: field 2
  EXPECT_EQ(Focus(), f2);
  // Arriving by an arrow key leaves the text unselected, unlike arriving by a blank or by Tab.
  EXPECT_FALSE(f2->hasSelectedText());
  // Tab leaves the whole control from field 2 instead of stepping to field 3.
  QTest::keyClick(Focus(), Qt::Key_Tab);
  EXPECT_EQ(Focus(), dlg_->Item(200));
  QTest::keyClick(Focus(), Qt::Key_Backtab);  // into the control: field 1, selected
  EXPECT_EQ(Focus(), ctl_->GetField(1));
  EXPECT_EQ(ctl_->GetField(1)->selectedText(), QStringLiteral("10"));
  QTest::keyClick(Focus(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(Focus(), dlg_->Item(100));
  QTest::keyClick(Focus(), Qt::Key_Tab);
  EXPECT_EQ(Focus(), ctl_->GetField(1));
  // Return presses the default button (OK), which reads the address and ends the dialog.
  Type("1.2.3.4");
  QTest::keyClick(Focus(), Qt::Key_Return);
  EXPECT_EQ(dlg_->Result(), vzk::ui::kIdOk);
  EXPECT_EQ(dlg_->address, "1.2.3.4") << "each field was selected as the typing reached it";
}

// Fields are checked from the left, and failed holds the number of the bad field counted from 1,
// or 0 when all four are good. With 10, 256, 3, 4 the answer is 0, failed is 2 and the focus goes
// to field 2.
TEST_F(IPAddrTest, ReadingReportsTheFirstBadField) {
  Open();
  const struct {
    std::vector<std::string> fields;
    int result, failed;
    std::string box;
  } cases[] = {
      {{"10", "1", "", "4"}, 0, 3, "Missing value in IP address"},
      {{"10", "256", "3", "4"}, 0, 2,
       "256 is not a valid entry.  Please specify a value between 0 and 255 for this field."},
      {{"0", "255", "7", "99"}, 1, 0, ""},
  };
  for (const auto& c : cases) {
    ui_.boxes.clear();
    for (int i = 0; i < 4; ++i) ctl_->GetField(i + 1)->setText(QString::fromStdString(c.fields[static_cast<size_t>(i)]));
    IPAddrRecord r;
    // 9 is no possible field number, so the good case passes only if the control itself writes the
    // 0.
    r.failed = 9;
    EXPECT_EQ(vzk::ui::SendMessage(ctl_, kWmIPAddrGet, 1, reinterpret_cast<intptr_t>(&r)), c.result);
    EXPECT_EQ(r.failed, c.failed);
    if (c.box.empty()) {
      EXPECT_TRUE(ui_.boxes.empty());
      EXPECT_EQ(r.bytes, (std::array<uint8_t, 4>{0, 255, 7, 99}));
      continue;
    }
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text, c.box);
    EXPECT_EQ(ui_.boxes[0].caption, "Error");
    EXPECT_EQ(ui_.boxes[0].flags & vzk::ui::kMbIconMask, vzk::ui::kMbIconExclamation);
    EXPECT_EQ(Focus(), ctl_->GetField(c.failed));
    // Without the report flag: the same answer, no box.
    EXPECT_EQ(vzk::ui::SendMessage(ctl_, kWmIPAddrGet, 0, reinterpret_cast<intptr_t>(&r)), 0);
    // Still the one box from the reporting call before.
    EXPECT_EQ(ui_.boxes.size(), 1u);
  }
}

TEST_F(IPAddrTest, NoCheckLetsAFullFieldMoveOn) {
  Open(kIPAddrNoCheck);
  EXPECT_TRUE(ctl_->NoCheck());
  Type("300");
  EXPECT_EQ(Focus(), ctl_->GetField(2));
  EXPECT_TRUE(ui_.tones.empty());
}

TEST_F(IPAddrTest, ReadOnlyShowsButtonFaceAndRefusesInput) {
  Open();
  Type("1.2");
  const QColor window = ctl_->palette().color(QPalette::Base);
  const QColor face = ctl_->palette().color(QPalette::Button);
  // The pixel checks below could not tell the two states apart if both colours were the same.
  ASSERT_NE(window, face);
  const QPoint inside = ctl_->GetField(1)->geometry().center() + QPoint(ctl_->GetField(1)->width() / 3, 0);
  EXPECT_EQ(ctl_->grab().toImage().pixelColor(inside), window);
  EXPECT_EQ(vzk::ui::SendMessage(ctl_, kWmIPAddrReadOnly, 1), 1);
  EXPECT_EQ(ctl_->grab().toImage().pixelColor(inside), face);
  ctl_->GetField(3)->setFocus();
  Type("77");
  EXPECT_EQ(Fields(), (std::vector<std::string>{"1", "2", "0", "0"})) << "the fields start at 0.0.0.0";
  EXPECT_EQ(vzk::ui::SendMessage(ctl_, kWmIPAddrReadOnly, 0), 1);
  EXPECT_EQ(ctl_->grab().toImage().pixelColor(inside), window);
}

// Missing or empty parts load as 0, so "10..5" gives 10, 0, 5, 0. One bad part, a fifth part or a
// stray character blanks all four fields, not just the one concerned.
TEST_F(IPAddrTest, DataExchangeLoadsDigitsOnlyAndSavesDottedText) {
  Open();
  const struct {
    const char* text;
    std::vector<std::string> fields;
  } loads[] = {
      {"10.0.0", {"10", "0", "0", "0"}},
      {"", {"0", "0", "0", "0"}},
      {"192.168.1.20", {"192", "168", "1", "20"}},
      {"10..5", {"10", "0", "5", "0"}},
      {"1a.2", {"", "", "", ""}},
      {"1.2.3.4.5", {"", "", "", ""}},
      {"1000.1.1.1", {"", "", "", ""}},
      {"300.1.1.1", {"", "", "", ""}},
      {"1.2.3.4x", {"", "", "", ""}},
      {"-1.2.3.4", {"", "", "", ""}},
  };
  for (const auto& l : loads) {
    // Every field starts at 9, so a field that the load left untouched would show up in the
    // comparison.
    for (int i = 1; i <= 4; ++i) ctl_->GetField(i)->setText(QStringLiteral("9"));
    dlg_->address = l.text;
    EXPECT_TRUE(dlg_->UpdateData(false));
    EXPECT_EQ(Fields(), l.fields) << l.text;
  }
  for (int i = 1; i <= 4; ++i) ctl_->GetField(i)->setText(QString::number(i * 11));
  EXPECT_TRUE(dlg_->UpdateData(true));
  EXPECT_EQ(dlg_->address, "11.22.33.44");
  // 999 makes the save fail, and the address must then keep its earlier value instead of taking a
  // partly read one.
  ctl_->GetField(2)->setText(QStringLiteral("999"));
  dlg_->address = "kept";
  EXPECT_FALSE(dlg_->UpdateData(true));
  EXPECT_EQ(dlg_->address, "kept");
  ASSERT_EQ(ui_.boxes.size(), 1u) << "only the control's own message";
  EXPECT_EQ(Focus(), ctl_->GetField(2));
}

vzk::ui::DialogDef PageTable() {
  vzk::ui::DialogDef d = Table();
  d.caption = "Communications";
  // Keeps the two edits and the address control and drops OK and Cancel, so the page has no Cancel
  // button of its own to answer Escape.
  d.controls.resize(3);
  return d;
}

TEST(IPAddrInSheet, EscapeInAFieldCancelsTheSheet) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  CTarnPropertyPage page(PageTable());
  CTarnPropertySheet sheet("Options");
  sheet.AddPage(&page);
  // The step is queued before DoModal, which blocks, and runs while the sheet is open. Escape is
  // sent to an inner field, so it has to get from there through the control and the page to the
  // sheet.
  driver.Sheet("Options").Do([](vzk::ui::PropertySheet& s) {
    auto* ctl = dynamic_cast<CIPAddrCtl*>(s.ActivePage()->Item(kIp));
    ASSERT_NE(ctl, nullptr);
    ctl->GetField(2)->setFocus();
    QTest::keyClick(ctl->GetField(2), Qt::Key_Escape);
  });
  EXPECT_EQ(sheet.DoModal(), vzk::ui::kIdCancel);
  // Shows that the queued script ran to its end.
  EXPECT_TRUE(driver.Finished());
}

}  // namespace
