// Dialogs from tables: placement by dialog units of the chosen font, the mapped faces, the
// buttons and keys that end a dialog, controls of registered window classes.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "alerts_table.h"
#include "vzk/ui/dialog.h"
#include "vzk/ui/ids.h"
#include "vzk/ui/notifier.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;
using vzk::ui::Dialog;
using vzk::ui::DialogDef;


// The base units computed here from the font itself, apart from the layer's own code.
struct Units {
  // cx is the average letter width and cy the font height, in pixels. Four horizontal dialog units
  // make one cx, eight vertical ones make one cy.
  int cx, cy;
};
Units UnitsOf(const QFont& f) {
  QFontMetrics fm(f);
  // The 52 letters' width over 26 is twice the average; adding 1 before halving rounds it. A width
  // of 390 gives 15, then 16 / 2 = 8, where the exact average is 7.5.
  const int avg = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
  return {avg, fm.height()};
}
// Multiplies before dividing and rounds halves up: 10 units at cx 7 give (70 + 2) / 4 = 18 for an
// exact 17.5. Meant for values that are not negative.
int Scale(int v, int unit, int div) { return (v * unit + div / 2) / div; }

TEST(UiDialog, ControlsSitWhereTheirDialogUnitsPutThemForTheChosenFont) {
  struct FontCase {
    const char* face;
    const char* installed;
  };
  // Both installed families must be present on the machine that runs the test, otherwise the
  // family check below fails.
  const FontCase faces[] = {{"MS Sans Serif", "DejaVu Sans"}, {"Arial", "Liberation Sans"}};
  int previousWidth = 0;
  for (const FontCase& fc : faces) {
    SCOPED_TRACE(fc.face);
    Dialog dlg(AlertsTable(fc.face));
    ASSERT_TRUE(dlg.IsBuilt()) << dlg.BuildError();
    // The table's face maps to an installed font, not to a fallback.
    EXPECT_EQ(QFontInfo(dlg.font()).family(), QString::fromLatin1(fc.installed));
    const Units u = UnitsOf(dlg.font());
    // Guards the comparisons that follow: with units near zero every rectangle would shrink to
    // almost nothing and prove little.
    ASSERT_GT(u.cx, 3);
    ASSERT_GT(u.cy, 8);
    // 352 by 201 is the size in the alerts table. With cx 7 the width is (2464 + 2) / 4 = 616
    // pixels.
    EXPECT_EQ(dlg.width(), Scale(352, u.cx, 4));
    EXPECT_EQ(dlg.height(), Scale(201, u.cy, 8));
    for (const ControlDef& c : dlg.Template().controls) {
      SCOPED_TRACE(c.id);
      QWidget* w = dlg.Item(c.id);
      ASSERT_NE(w, nullptr);
      // Position and size are each rounded on their own; a right edge computed from rounded sums
      // could differ by a pixel.
      EXPECT_EQ(w->geometry(), QRect(Scale(c.x, u.cx, 4), Scale(c.y, u.cy, 8), Scale(c.cx, u.cx, 4),
                                     Scale(c.cy, u.cy, 8)));
    }
    // The first turn compares with 0 and cannot fail; the second one is the real check.
    EXPECT_NE(dlg.width(), previousWidth);  // the two fonts give different layouts
    previousWidth = dlg.width();
  }
}

TEST(UiDialog, ItemsAreReachableByIdWithTheirTextsAndStyles) {
  Dialog dlg(AlertsTable("MS Sans Serif"));
  EXPECT_EQ(dlg.ItemText(8001), "Event Object");
  EXPECT_NE(dlg.ItemAs<QLabel>(8000), nullptr);
  EXPECT_TRUE(dlg.ItemAs<QLineEdit>(8011)->isReadOnly());
  EXPECT_EQ(dlg.ItemAs<QPushButton>(8016)->text(), QStringLiteral("&Dismiss"));
  dlg.SetItemText(8005, "17");
  EXPECT_EQ(dlg.ItemText(8005), "17");
  // ItemText gives the text as shown, so the doubled ampersand comes back single.
  dlg.SetItemText(8004, "A && B");  // a label shows one ampersand
  EXPECT_EQ(dlg.ItemText(8004), "A & B");
  EXPECT_EQ(dlg.Item(9999), nullptr);
  EXPECT_EQ(dlg.IdOf(dlg.Item(8017)), 8017);
  // Static texts are no tab stops, buttons and edits are.
  EXPECT_EQ(dlg.Item(8011)->focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(dlg.Item(8016)->focusPolicy(), Qt::StrongFocus);
}

// A dialog whose buttons end it and whose other command counts its presses.
class CountingDialog : public Dialog {
 public:
  explicit CountingDialog(const DialogDef& d) : Dialog(d) {
    OnCommand(8016, [this]() { ++dismissed; });
  }
  // The base class still does its work and decides the result; the override only counts.
  bool OnInitDialog() override {
    ++initialised;
    return Dialog::OnInitDialog();
  }
  int dismissed = 0;
  int initialised = 0;
};

DialogDef OkCancelTable() {
  DialogDef d = AlertsTable("MS Sans Serif");
  // The alerts table has its own button with id 2, but Enter needs a default button. The new one
  // ends at 330 by 194 units, inside the 352 by 201 of the dialog.
  d.controls.push_back({1, ControlKind::kDefPushButton, "OK", 280, 180, 50, 14});
  return d;
}

TEST(UiDialog, ButtonsAndKeysEndTheModalRunWithTheirIds) {
  struct Case {
    const char* what;
    std::function<void(Dialog&)> act;
    int result;
  };
  // Enter goes to the read-only edit 8011, not to the button, so the dialog itself has to pass it
  // on to the default one. 42 is no button's id and shows that EndDialog's value comes back
  // unchanged.
  const Case cases[] = {
      {"OK button", [](Dialog& d) { QTest::mouseClick(d.Item(1), Qt::LeftButton); }, vzk::ui::kIdOk},
      {"Close button (id 2)", [](Dialog& d) { QTest::mouseClick(d.Item(2), Qt::LeftButton); }, vzk::ui::kIdCancel},
      {"Escape", [](Dialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, vzk::ui::kIdCancel},
      {"Enter presses the default button", [](Dialog& d) { QTest::keyClick(d.Item(8011), Qt::Key_Return); },
       vzk::ui::kIdOk},
      {"EndDialog", [](Dialog& d) { d.EndDialog(42); }, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    CountingDialog dlg(OkCancelTable());
    // The script is queued first because DoModal does not return until the dialog has ended.
    driver.Dialog(dlg.Template().id).Press(8016).Do(c.act);  // a command that does not end it, then the case's
    EXPECT_EQ(dlg.DoModal(), c.result);
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(dlg.dismissed, 1);
    EXPECT_EQ(dlg.initialised, 1);
    EXPECT_FALSE(dlg.isVisible());
  }
}

TEST(UiDialog, ControlsOfRegisteredClassesAreMadeAndUnknownClassesFailTheBuild) {
  DialogDef d;
  d.cx = 100;
  d.cy = 60;
  d.controls = {ControlDef::Custom(9020, "TESTCLASS", 4, 3, 80, 40, 0x2400)};
  Dialog unknown(d);
  EXPECT_FALSE(unknown.IsBuilt());
  EXPECT_NE(unknown.BuildError().find("TESTCLASS"), std::string::npos);
  // A dialog that failed to build returns -1 without running, so no driver is needed here.
  EXPECT_EQ(unknown.DoModal(), -1);

  uint32_t seenStyle = 0;
  // Registration must come before the dialog is constructed, since the constructor makes the
  // controls. The table says "TESTCLASS" and this "TestClass": the lookup ignores case.
  vzk::ui::RegisterControlClass("TestClass", [&](QWidget* parent, const ControlDef& c) -> QWidget* {
    seenStyle = c.classStyle;
    return new QLabel(QStringLiteral("custom"), parent);
  });
  Dialog known(d);
  ASSERT_TRUE(known.IsBuilt()) << known.BuildError();
  EXPECT_EQ(seenStyle, 0x2400u);
  // The factory sets no geometry; the dialog places the widget it gets back.
  EXPECT_EQ(known.Item(9020)->geometry(), known.MapDialogRect(4, 3, 80, 40));
}

TEST(UiDialog, CenteredOnTheScreenItStaysInside) {
  Dialog dlg(AlertsTable("MS Sans Serif"));
  dlg.show();
  // With no window to centre on, the screen is used. The dialog is shown first because Qt knows
  // the window frame only after that.
  dlg.CenterWindow(nullptr);
  const QRect screen = dlg.screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(dlg.frameGeometry())) << dlg.frameGeometry().x() << "," << dlg.frameGeometry().y();
  // One pixel of play for the rounding of odd and even widths.
  EXPECT_LE(std::abs(dlg.frameGeometry().center().x() - screen.center().x()), 1);
}

}  // namespace
