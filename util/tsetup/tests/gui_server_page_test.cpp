// The server identity page, driven by control id: where it opens, its buttons, its checks
// with their beep, message and focus, what reaches the caller and the database, the values
// kept between calls, and its defaults on hosts of other names and domains.
#include <unistd.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <cstring>
#include <ctime>
#include <string>

#include "server_page_fixture.h"

namespace {

using namespace tsetup_test;
using vzk::ui::Dialog;

const char* kIdentity =
    "QOR_INFO,QORNAME,STRING,QORA\nQOR_INFO,QORID,LONG,7\nQOR_INFO,DOMAINNAME,STRING,SALES\n"
    "LISTENERS/CONN01,CONNECTSTRING,STRING,SOCKET,STREAM,SERVER,0,2500\n";

TEST(TsetupServerPage, ItOpensCentredAndBackOrCancelLeaveTheCallersValues) {
  TempDir dir;
  const std::string db = MakeDb(dir, "vzkscom.cfg", kIdentity);
  QWidget owner;
  owner.setGeometry(60, 80, 900, 640);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  Outs o;
  const auto centredOn = [](const QRect& area) {
    return [area](Dialog& d) {
      const QPoint off = d.frameGeometry().center() - area.center();
      EXPECT_LE(off.manhattanLength(), 1) << off.x() << "," << off.y();
    };
  };

  driver.Dialog(kPage)
      .Do(centredOn(owner.frameGeometry()))
      .Do([](Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Zelko Varnosk Server Setup");
        EXPECT_EQ(Fields(d), "QORA|7|SALES|2500");
        EXPECT_EQ(d.focusWidget(), d.Item(tsetup::kFieldName));
        EXPECT_EQ(d.ItemText(tsetup::kMessageLine), "");
        // The whole command value counts: a notification code above the button's id is
        // no command of the page.
        for (uintptr_t command : {uintptr_t{0x10001}, uintptr_t{0x10002}, uintptr_t{0x10003}, uintptr_t{4}})
          EXPECT_EQ(GetServerSetupDlgProc(&d, TSETUP_WM_COMMAND, command, 0), 0) << command;
        EXPECT_EQ(GetServerSetupDlgProc(&d, 0x0200, 1, 0), 0);
        EXPECT_TRUE(d.isVisible());
      })
      .Type(tsetup::kFieldName, "CHANGED")
      .Press(tsetup::kCmdBack);
  EXPECT_EQ(ShowPage(&owner, db, o), TSETUP_PAGE_BACK);
  EXPECT_EQ(o.Text(), "unchanged|unchanged|unchanged|unchanged");

  driver.Dialog(kPage).Type(tsetup::kFieldPort, "3000").Press(tsetup::kCmdCancel);
  EXPECT_EQ(ShowPage(&owner, db, o), TSETUP_PAGE_CANCEL);
  driver.Dialog(kPage).Key(0, Qt::Key_Escape);
  EXPECT_EQ(ShowPage(&owner, db, o), TSETUP_PAGE_CANCEL);
  EXPECT_EQ(o.Text(), "unchanged|unchanged|unchanged|unchanged");

  // Without an owner, over the screen.
  driver.Dialog(kPage).Do(centredOn(QGuiApplication::primaryScreen()->availableGeometry())).Press(tsetup::kCmdCancel);
  EXPECT_EQ(ShowPage(nullptr, db, o), TSETUP_PAGE_CANCEL);

  // Missing arguments: no page (the driver fails on any window it does not expect).
  EXPECT_EQ(T_GetQorInfo(&owner, nullptr, o.name.text, o.serial.text, o.domain.text, o.port.text, 1), -1);
  EXPECT_EQ(T_GetQorInfo(&owner, "", o.name.text, o.serial.text, o.domain.text, o.port.text, 1), -1);
  EXPECT_EQ(T_GetQorInfo(&owner, db.c_str(), nullptr, o.serial.text, o.domain.text, o.port.text, 1), -1);
  EXPECT_EQ(T_GetQorInfo(&owner, db.c_str(), o.name.text, o.serial.text, nullptr, o.port.text, 1), -1);
  EXPECT_EQ(T_GetQorInfo(&owner, db.c_str(), o.name.text, o.serial.text, o.domain.text, nullptr, 1), -1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(o.Intact());
}

TEST(TsetupServerPage, EachFailingCheckBeepsSaysWhyAndFocusesItsField) {
  TempDir dir;
  const std::string db = MakeDb(dir, "vzkscom.cfg", kIdentity);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  struct Case {
    const char* name;
    const char* serial;
    const char* domain;
    const char* port;
    const char* message;
    int field;
  };
  const Case cases[] = {
      {"", "7", "SALES", "2500", "Server Name cannot be blank!", tsetup::kFieldName},
      {"   ", "7", "SALES", "2500", "Server Name cannot be blank!", tsetup::kFieldName},
      {"my server", "7", "SALES", "2500", "Illegal character ' ' in Server Name!", tsetup::kFieldName},
      {"QORA ", "7", "SALES", "2500", "Illegal character ' ' in Server Name!", tsetup::kFieldName},
      {"QORA", "0", "SALES", "2500", "Serial Number must be numeric!", tsetup::kFieldSerial},
      {"QORA", "-3", "SALES", "2500", "Serial Number must be numeric!", tsetup::kFieldSerial},
      {"QORA", "abc", "SALES", "2500", "Serial Number must be numeric!", tsetup::kFieldSerial},
      {"QORA", "7", "", "2500", "Domain Name cannot be blank!", tsetup::kFieldDomain},
      {"QORA", "7", "corp.example", "2500", "Illegal character '.' in Domain!", tsetup::kFieldDomain},
      {"QORA", "7", "SALES", "1999", "Listener Port must be in range 2000-32767 !", tsetup::kFieldPort},
      {"QORA", "7", "SALES", "-5", "Listener Port must be in range 2000-32767 !", tsetup::kFieldPort},
      {"QORA", "7", "SALES", "32768", "Listener Port must be in range 2000-32767 !", tsetup::kFieldPort},
      {"QORA", "7", "SALES", "port", "Listener Port must be numeric!", tsetup::kFieldPort},
      {"QORA", "7", "SALES", "", "Listener Port must be numeric!", tsetup::kFieldPort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "|" + c.serial + "|" + c.domain + "|" + c.port);
    Outs o;
    const size_t beeps = ui.beeps.size();
    auto step = driver.Dialog(kPage);
    Fill(step, c.name, c.serial, c.domain, c.port)
        .Press(tsetup::kCmdNext)
        .Do([&](Dialog& d) {
          EXPECT_TRUE(d.isVisible());
          EXPECT_EQ(d.ItemText(tsetup::kMessageLine), c.message);
          EXPECT_EQ(d.focusWidget(), d.Item(c.field));
          ASSERT_EQ(ui.beeps.size(), beeps + 1);
          EXPECT_EQ(ui.beeps.back(), vzk::ui::kMbIconInformation);
          // An empty domain is offered as WORLD; the other fields keep what was typed.
          EXPECT_EQ(d.ItemText(tsetup::kFieldDomain), *c.domain == '\0' ? "WORLD" : c.domain);
          EXPECT_EQ(d.ItemText(tsetup::kFieldPort), c.port);
        })
        .Press(tsetup::kCmdCancel);
    EXPECT_EQ(ShowPage(nullptr, db, o), TSETUP_PAGE_CANCEL);
    EXPECT_EQ(o.Text(), "unchanged|unchanged|unchanged|unchanged");
  }
  // A character beyond ASCII is named whole (set by program: the test's keys are ASCII).
  driver.Dialog(kPage)
      .Do([](Dialog& d) { d.SetItemText(tsetup::kFieldName, "caf\xc3\xa9"); })
      .Press(tsetup::kCmdNext)
      .Do([](Dialog& d) {
        EXPECT_EQ(d.ItemText(tsetup::kMessageLine), "Illegal character '\xc3\xa9' in Server Name!");
      })
      .Press(tsetup::kCmdCancel);
  Outs refused;
  EXPECT_EQ(ShowPage(nullptr, db, refused), TSETUP_PAGE_CANCEL);
  // A refused page is put right and accepted: the message line had said why.
  driver.Dialog(kPage)
      .Type(tsetup::kFieldPort, "1999")
      .Press(tsetup::kCmdNext)
      .Type(tsetup::kFieldPort, "2000")
      .Press(tsetup::kCmdNext);
  Outs o;
  EXPECT_EQ(ShowPage(nullptr, db, o), TSETUP_PAGE_NEXT);
  EXPECT_EQ(o.Text(), "QORA|7|SALES|2000");
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty());
}

TEST(TsetupServerPage, AcceptedValuesReachTheCallerBoundedAndThenTheDatabase) {
  TempDir dir;
  const std::string db = MakeDb(dir, "vzkscom.cfg", kIdentity);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  const std::string longName(40, 'n');
  const std::string longDomain(40, 'd');
  struct Case {
    std::string name, serial, domain, port;
    std::string outs;
  };
  const Case cases[] = {
      // The port is stored as its number; name, serial and domain as typed.
      {"Srv-1_a", "12abc", "SALES", " 2500x", "Srv-1_a|12abc|SALES|2500"},
      {"  lead", "1", "  dom", "32767", "  lead|1|  dom|32767"},
      // Longer than the page's 32-byte buffers: cut to 31 characters.
      {longName, "5", longDomain, "3000", std::string(31, 'n') + "|5|" + std::string(31, 'd') + "|3000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outs);
    auto step = driver.Dialog(kPage);
    Fill(step, c.name, c.serial, c.domain, c.port).Press(tsetup::kCmdNext);
    Outs o;
    const size_t beeps = ui.beeps.size();
    EXPECT_EQ(ShowPage(nullptr, db, o), TSETUP_PAGE_NEXT);
    EXPECT_EQ(o.Text(), c.outs);
    EXPECT_TRUE(o.Intact());
    EXPECT_EQ(ui.beeps.size(), beeps);
  }
  // What the page gave, written: the serial's number and the port with the next one.
  Outs o;
  driver.Dialog(kPage)
      .Type(tsetup::kFieldName, "Srv-1_a")
      .Type(tsetup::kFieldSerial, "12abc")
      .Type(tsetup::kFieldPort, " 2500x")
      .Press(tsetup::kCmdNext);
  ASSERT_EQ(ShowPage(nullptr, db, o), TSETUP_PAGE_NEXT);
  ASSERT_EQ(T_SetQorInfo(db.c_str(), o.name.text, o.serial.text, o.domain.text, o.port.text), 0);
  const std::string text = Unload(db);
  for (const char* line :
       {"QOR_INFO,QORNAME,STRING,Srv-1_a\n", "QOR_INFO,QORID,LONG,12\n", "QOR_INFO,DOMAINNAME,STRING,SALES\n",
        "LISTENERS/CONN01,CONNECTSTRING,STRING,SOCKET,STREAM,SERVER,0,2500\n",
        "LISTENERS/ENUM01,CONNECTSTRING,STRING,SOCKET,DGRAM,ENUM,0,2501,CONN01\n"})
    EXPECT_TRUE(Has(text, line)) << line << text;
  EXPECT_TRUE(driver.Finished());
}

TEST(TsetupServerPage, ShownAgainWithoutLoadingItShowsThePreviousValuesTrimmed) {
  TempDir dir;
  const std::string db = MakeDb(dir, "vzkscom.cfg", kIdentity);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  Outs o;
  driver.Dialog(kPage)
      .Type(tsetup::kFieldName, "  lead")
      .Type(tsetup::kFieldDomain, " SALES")
      .Type(tsetup::kFieldPort, "4000")
      .Press(tsetup::kCmdNext);
  ASSERT_EQ(ShowPage(nullptr, db, o), TSETUP_PAGE_NEXT);
  driver.Dialog(kPage).Do([](Dialog& d) { EXPECT_EQ(Fields(d), "lead|7|SALES|4000"); }).Press(tsetup::kCmdCancel);
  EXPECT_EQ(ShowPage(nullptr, db, o, 0), TSETUP_PAGE_CANCEL);

  // A refused empty domain leaves the page's domain empty; setting the identity then
  // remembers WORLD for it (what is written is the domain given).
  driver.Dialog(kPage).Type(tsetup::kFieldDomain, "").Press(tsetup::kCmdNext).Press(tsetup::kCmdCancel);
  EXPECT_EQ(ShowPage(nullptr, db, o, 0), TSETUP_PAGE_CANCEL);
  ASSERT_EQ(T_SetQorInfo(db.c_str(), "QORA", "7", "OPS", "2500"), 0);
  EXPECT_TRUE(Has(Unload(db), "QOR_INFO,DOMAINNAME,STRING,OPS\n"));
  driver.Dialog(kPage)
      .Do([](Dialog& d) { EXPECT_EQ(d.ItemText(tsetup::kFieldDomain), "WORLD"); })
      .Press(tsetup::kCmdCancel);
  EXPECT_EQ(ShowPage(nullptr, db, o, 0), TSETUP_PAGE_CANCEL);
  EXPECT_TRUE(driver.Finished());
}

TEST(TsetupServerPage, TheDialogProcedureRunsACallersOwnDialogOfThePagesControls) {
  TempDir dir;
  const std::string db = MakeDb(dir, "vzkscom.cfg", kIdentity);
  Outs o;
  // Load the page's values from the database once (Back keeps them).
  testkit::UiRecorder ui;
  {
    testkit::DialogDriver driver(ui);
    driver.Dialog(kPage).Press(tsetup::kCmdBack);
    ASSERT_EQ(ShowPage(nullptr, db, o), TSETUP_PAGE_BACK);
  }
  using vzk::ui::ControlDef;
  using vzk::ui::ControlKind;
  vzk::ui::DialogDef def;
  def.id = 900;
  def.cx = 200;
  def.cy = 100;
  for (int id : {tsetup::kFieldName, tsetup::kFieldSerial, tsetup::kFieldDomain, tsetup::kFieldPort})
    def.controls.emplace_back(id, ControlKind::kEdit, "", 10, 10 + (id - 1000) * 14, 120, 12);
  def.controls.emplace_back(tsetup::kMessageLine, ControlKind::kStatic, "", 10, 70, 180, 10);
  Dialog mine(def);
  ASSERT_EQ(GetServerSetupDlgProc(&mine, TSETUP_WM_INITDIALOG, 0, 0), 1);
  EXPECT_EQ(Fields(mine), "QORA|7|SALES|2500");
  mine.SetItemText(tsetup::kFieldPort, "80");
  EXPECT_EQ(GetServerSetupDlgProc(&mine, TSETUP_WM_COMMAND, tsetup::kCmdNext, 0), 1);
  EXPECT_EQ(mine.ItemText(tsetup::kMessageLine), "Listener Port must be in range 2000-32767 !");
  mine.SetItemText(tsetup::kFieldPort, "8080");
  EXPECT_EQ(GetServerSetupDlgProc(&mine, TSETUP_WM_COMMAND, tsetup::kCmdNext, 0), 1);
  EXPECT_EQ(mine.Result(), TSETUP_PAGE_NEXT);
  // Windows that are no dialogs of the layer are left alone.
  QWidget plain;
  EXPECT_EQ(GetServerSetupDlgProc(&plain, TSETUP_WM_INITDIALOG, 0, 0), 0);
  EXPECT_EQ(GetServerSetupDlgProc(nullptr, TSETUP_WM_COMMAND, tsetup::kCmdNext, 0), 0);
}

// Defaults on hosts of other names: each case runs the helper's test (helpers/
// host_defaults_child.cpp) in a process of its own UTS namespace, with the host and NIS
// domain names set there.

TEST(TsetupHostDefaults, TheHostsNameAndDomainAreTheDefaults) {
  struct Case {
    std::string host, nis;
    std::string name, domain, found;
  };
  const Case cases[] = {
      {"srv7.corp.example", "", "srv7", "corp_example", "corp.example"},
      {"srv7", "sales dept", "srv7", "sales_dept", "sales dept"},
      {"srv7", "", "srv7", "World", ""},
      // Longer than the name field's 32 bytes: no default name.
      {std::string(40, 'h'), "", "", "World", ""},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host + " / " + c.nis);
    setenv("TSETUP_CHILD_DB", (dir / (c.host + ".cfg")).c_str(), 1);
    setenv("TSETUP_CHILD_NAME", c.name.c_str(), 1);
    setenv("TSETUP_CHILD_DOMAIN", c.domain.c_str(), 1);
    setenv("TSETUP_CHILD_FOUND", c.found.c_str(), 1);
    const testkit::ProgramResult r =
        testkit::RunProgram({"unshare", "--uts", "/bin/sh", "-c", "hostname \"$1\" && domainname \"$2\" && exec \"$0\"",
                             std::string(VZK_TEST_BIN_DIR) + "/tsetup_host_defaults_child", c.host, c.nis});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "[  PASSED  ] 1 test.")) << r.out << r.err;
  }
  for (const char* v : {"TSETUP_CHILD_DB", "TSETUP_CHILD_NAME", "TSETUP_CHILD_DOMAIN", "TSETUP_CHILD_FOUND"})
    unsetenv(v);
}

}  // namespace
