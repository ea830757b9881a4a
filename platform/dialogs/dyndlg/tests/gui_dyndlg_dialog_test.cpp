// The dynamic dialog on screen (offscreen): where its controls are in pixels for the dialog
// font, what the operator's typing, clicks and keys give, required fields, the time-out.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzk/dialogs/dyndlg.h"
#include "vzk/dialogs/dyndlg_dialog.h"
#include "vzk/ui/fonts.h"
#include "vzk/ui/message.h"
#include "vzk/ui/notifier.h"

namespace {

using dyndlg_test::Click;
using dyndlg_test::Type;
using dyndlg_test::WhenDialogRuns;
using tdyndlg::DynDialog;

constexpr const char* kLogin = "DLGTITLE=Login;USER=;PASSWORD={,STYLE=PAS};DLGRESULT=OKCANCEL;";

struct Outcome {
  int result = 0;
  bool hasAnswer = false;
  std::string answer;
};

Outcome Show(const char* templ) {
  Outcome o;
  char* answer = nullptr;
  o.result = TDYNDLG_DoCustomDlg(qApp, nullptr, templ, &answer);
  if (answer != nullptr) {
    o.hasAnswer = true;
    o.answer = answer;
    std::free(answer);
  }
  return o;
}

tdyndlg::Template Parsed(const char* text) {
  tdyndlg::Template t;
  EXPECT_TRUE(tdyndlg::ParseTemplate(text, &t));
  return t;
}

QTimer* TimeoutTimer(DynDialog* dlg) {
  for (QTimer* t : dlg->findChildren<QTimer*>())
    if (t->isActive()) return t;
  return nullptr;
}

// Rounded half away from zero, as dialog units are mapped.
int Scale(int v, int unit, int div) { return (v * unit + div / 2) / div; }

TEST(DynDlgDialog, ControlsSitAtThePixelsTheirDialogUnitsGiveForTheDialogFont) {
  const char* templ = "DLGTITLE=Backup;DLGDESC=Pick the database,LINES=2;DB=master,STYLE=REQ;NOTE=;"
                      "DLGERR=ready;DLGRESULT=YESNOCANCEL,NO";
  const tdyndlg::Template t = Parsed(templ);
  const tdyndlg::Layout l = tdyndlg::LayOut(t);
  DynDialog dlg(t, nullptr);
  ASSERT_TRUE(dlg.IsBuilt()) << dlg.BuildError();
  // The base units from the font itself: the 52 letters' average width and the height.
  const QFontMetrics fm(vzk::ui::MakeFont("MS Sans Serif", 8));
  const int ux = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
  const int uy = fm.height();
  ASSERT_GT(ux, 3);
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Backup"));
  EXPECT_EQ(dlg.size(), QSize(Scale(200, ux, 4), Scale(l.cy, uy, 8)));
  for (const tdyndlg::LaidControl& c : l.controls) {
    SCOPED_TRACE(c.id);
    QWidget* w = dlg.Item(c.id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), QRect(Scale(c.x, ux, 4), Scale(c.y, uy, 8), Scale(c.cx, ux, 4), Scale(c.cy, uy, 8)));
  }
  EXPECT_EQ(dlg.ItemText(200), "Pick the database");
  EXPECT_EQ(dlg.ItemText(1001), "DB");
  EXPECT_EQ(dlg.ItemText(1002), "master");
  EXPECT_EQ(dlg.ItemText(210), "ready");
  EXPECT_EQ(dlg.ItemAs<QLabel>(1001)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(dlg.ItemAs<QLabel>(200)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  // A field with a style takes part in the tab order, a plain one does not.
  EXPECT_EQ(dlg.Item(1002)->focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(dlg.Item(1004)->focusPolicy(), Qt::ClickFocus);
  EXPECT_TRUE(dlg.ItemAs<QPushButton>(7)->isDefault());
  EXPECT_FALSE(dlg.ItemAs<QPushButton>(6)->isDefault());
  EXPECT_EQ(dlg.ItemText(6), "Yes");
}

TEST(DynDlgDialog, FieldKindsFromStyles) {
  DynDialog dlg(Parsed("PW=x,STYLE=PAS;RO=fixed,STYLE=REA;DLGDESC=<b>not bold</b>"), nullptr);
  EXPECT_EQ(dlg.ItemAs<QLineEdit>(1002)->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(dlg.ItemAs<QLineEdit>(1004)->isReadOnly());
  EXPECT_EQ(dlg.Item(1004)->focusPolicy(), Qt::ClickFocus);
  // Texts of other programs are shown as they are, never as markup.
  auto* desc = dlg.ItemAs<QLabel>(200);
  EXPECT_EQ(desc->textFormat(), Qt::PlainText);
  EXPECT_EQ(desc->text(), QStringLiteral("<b>not bold</b>"));
}

TEST(DynDlgDialog, LoginAnsweredByTheOperator) {
  const struct {
    const char* name;
    std::function<void(DynDialog*)> act;
    int result;
    const char* answer;  // nullptr: none
  } cases[] = {
      {"typed and OK",
       [](DynDialog* d) {
         Type(d, 1002, "bob");
         Type(d, 1004, "s3 cr,et;");
         Click(d, 1);
       },
       1, "USER = bob ; PASSWORD = s3 cr,et; ; "},
      {"Cancel", [](DynDialog* d) { Type(d, 1002, "bob"); Click(d, 2); }, 2, nullptr},
      // Enter presses the default button, which is Cancel here.
      {"Enter", [](DynDialog* d) { QTest::keyClick(d->Item(1002), Qt::Key_Return); }, 2, nullptr},
      {"Escape", [](DynDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, 2, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WhenDialogRuns([&](DynDialog* d) {
      EXPECT_EQ(d->windowTitle(), QStringLiteral("Login"));
      c.act(d);
      return true;
    });
    const Outcome o = Show(kLogin);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.hasAnswer, c.answer != nullptr);
    if (c.answer != nullptr) {
      EXPECT_EQ(o.answer, c.answer);
    }
  }
}

TEST(DynDlgDialog, YesAndNoEndWithTheirIdsAndGiveTheAnswer) {
  for (int id : {6, 7}) {
    WhenDialogRuns([id](DynDialog* d) {
      Click(d, id);
      return true;
    });
    const Outcome o = Show("DLGRESULT=YESNOCANCEL;HOST=db1");
    EXPECT_EQ(o.result, id);
    EXPECT_EQ(o.answer, "HOST = db1 ; ");
  }
}

TEST(DynDlgDialog, ARequiredFieldLeftBlankKeepsTheDialogOpen) {
  for (const bool statusLine : {true, false}) {
    SCOPED_TRACE(statusLine);
    testkit::UiRecorder ui;
    int pass = 0;
    WhenDialogRuns([&](DynDialog* d) {
      if (pass++ == 0) {
        Click(d, 1);  // NAME is blank
        return false;
      }
      // Still open, the focus on the blank field, the warning sound, the reason when there is
      // a status line to write it in.
      EXPECT_TRUE(d->isVisible());
      EXPECT_EQ(d->focusWidget(), d->Item(1002));
      EXPECT_EQ(ui.beeps, std::vector<uint32_t>{vzk::ui::kMbIconExclamation});
      if (statusLine) {
        EXPECT_EQ(d->ItemText(210), "Required field 'NAME' is blank");
      } else {
        EXPECT_EQ(d->Item(210), nullptr);
      }
      Type(d, 1002, "alice");
      Click(d, 1);
      return true;
    });
    const std::string templ = std::string("NAME=,STYLE=REQ;OTHER=x") + (statusLine ? ";DLGERR=Enter a name" : "");
    const Outcome o = Show(templ.c_str());
    EXPECT_EQ(pass, 2);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.answer, "NAME = alice ; OTHER = x ; ");
  }
}

TEST(DynDlgDialog, TheTimeOutEndsWithTheDefaultButtonAndTheInitialValues) {
  const struct {
    const char* templ;
    int result;
    const char* answer;
  } cases[] = {
      {"DLGTIMEOUT=10;USER=init;DLGRESULT=OK", 1, "USER = init ; "},
      {"DLGTIMEOUT=10;USER=init;DLGRESULT=YESNOCANCEL,NO", 7, "USER = init ; "},
      {"DLGTIMEOUT=10;USER=init;DLGRESULT=OKCANCEL", 2, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.templ);
    WhenDialogRuns([](DynDialog* d) {
      QTimer* t = TimeoutTimer(d);
      if (t == nullptr) return false;  // started from the posted message
      EXPECT_EQ(t->interval(), 10000);
      Type(d, 1002, "typed but never read");
      vzk::ui::SendMessage(d, vzk::ui::kWmTimer, tdyndlg::kTimeoutTimer);
      return true;
    });
    const Outcome o = Show(c.templ);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.hasAnswer, c.answer != nullptr);
    if (c.answer != nullptr) {
      EXPECT_EQ(o.answer, c.answer);
    }
  }
}

TEST(DynDlgDialog, PressingOkRestartsTheTimeAndTheTimerEndsTheDialogByItself) {
  testkit::UiRecorder ui;
  int pass = 0;
  WhenDialogRuns([&](DynDialog* d) {
    QTimer* t = TimeoutTimer(d);
    if (t == nullptr) return false;
    if (pass == 0) {
      if (t->remainingTime() > 9500) return false;  // wait until some time has gone
      ++pass;
      Click(d, 1);  // blank required field: stays open, the time starts again
      EXPECT_TRUE(d->isVisible());
      EXPECT_GT(TimeoutTimer(d)->remainingTime(), 9500);
      vzk::ui::SendMessage(d, vzk::ui::kWmTimer, tdyndlg::kTimeoutTimer);
    }
    return true;
  });
  Outcome o = Show("DLGTIMEOUT=10;NEED=,STYLE=REQ;DLGERR");
  EXPECT_EQ(pass, 1);
  EXPECT_EQ(o.result, 1);  // the time-out passes the required check by
  EXPECT_EQ(o.answer, "NEED =  ; ");

  // A real one-second time-out, with no one there.
  o = Show("DLGTIMEOUT=1;DLGRESULT=YESNO,YES;A=1");
  EXPECT_EQ(o.result, 6);
  EXPECT_EQ(o.answer, "A = 1 ; ");
}

TEST(DynDlgDialog, ATemplateWithoutParametersOffersCancelOnly) {
  WhenDialogRuns([](DynDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("No Dialog Template Provided"));
    EXPECT_EQ(d->findChildren<QPushButton*>().size(), 1);
    EXPECT_EQ(d->ItemText(2), "Cancel");
    Click(d, 2);
    return true;
  });
  char* answer = reinterpret_cast<char*>(1);
  EXPECT_EQ(TDYNDLG_DoCustomDlg(qApp, nullptr, nullptr, &answer), 2);
  EXPECT_EQ(answer, nullptr);
}

TEST(DynDlgDialog, BeepWhenAskedAndCentredOverTheOwner) {
  testkit::UiRecorder ui;
  QWidget owner;
  owner.setGeometry(100, 120, 600, 400);
  owner.show();
  WhenDialogRuns([&](DynDialog* d) {
    EXPECT_EQ(ui.beeps, std::vector<uint32_t>{vzk::ui::kBeepDefault});
    // Within the few pixels a window frame added after the placing may take.
    EXPECT_LE((d->geometry().center() - owner.geometry().center()).manhattanLength(), 12);
    Click(d, 1);
    return true;
  });
  EXPECT_EQ(TDYNDLG_DoCustomDlg(qApp, &owner, "DLGBEEP;X=1", nullptr), 1);

  // Kept inside the screen when the owner hangs over its corner.
  const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
  owner.move(avail.right() - 100, avail.bottom() - 100);
  QWidget w;
  w.resize(300, 200);
  TDYNDLG_CenterWindow(&w, &owner);
  EXPECT_TRUE(avail.contains(w.frameGeometry())) << w.frameGeometry().x() << "," << w.frameGeometry().y();
  TDYNDLG_CenterWindow(&w, nullptr);
  EXPECT_LE((w.frameGeometry().center() - avail.center()).manhattanLength(), 12);
}

}  // namespace
