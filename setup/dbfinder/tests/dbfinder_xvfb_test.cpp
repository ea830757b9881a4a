// The real program on a real X server: docs/dbfinder.md run block by block while xdotool
// presses its buttons and types into its dialogs as a person would, a few command lines as
// processes of their own, and screenshots of the start window and a page.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "dbfinder/backup_log.h"
#include "dbfinder/id_password.h"
#include "dbfinder/monitor_interval.h"
#include "dbfinder/qor_data_file.h"
#include "dbfinder/page_label.h"
#include "dbfinder/start_dlg.h"
#include "dbfinder/wizard_dlg.h"
#include "testkit/dialog_driver.h"
#include "testkit/doc_page.h"
#include "testkit/run_program.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "vzk/os/process.h"
#include "person.h"
#include "wizard_fixture.h"

namespace {

using namespace dbfinder_test;
namespace fs = std::filesystem;

// The base fixture gives the tests qor_, a QOR that can be handed entities and scripted answers
// and that keeps the commands it receives. The two screenshot tests below leave it alone and work
// on dialogs in this process.
class DbfinderXvfb : public WithStandinQor {};

// The program stops at each of its dialogs until someone answers, while RunDocPage waits for the
// program. The answers therefore come from a second thread, started first.
TEST_F(DbfinderXvfb, ThePagesDeleteRunsWithAPersonAtTheKeyboard) {
  qor_->Insert("ORA1");
  ASSERT_EQ(qor_->Entities(), std::vector<std::string>{"QOR1.ORA1"});
  ProgramTree tree;
  std::atomic<bool> driven{false};
  std::string trace;
  // The thread writes trace through a reference without a lock, so the test may read it only after
  // the join. Each early return leaves driven false, and trace then ends at the last window waited
  // for.
  std::thread person([&] {
    const std::string start = WaitWindow("Zelko Varnosk Database Connection Setup");
    trace += "start " + start + ";";
    if (!Keys(start, {"Return"})) return;  // Start, the default button
    const std::string confirm = WaitWindow("Confirmation");
    trace += "confirmation " + confirm + ";";
    if (!Keys(confirm, {"Return"})) return;  // OK
    const std::string login = WaitWindow("Login");
    trace += "login " + login + ";";
    // Tab moves from the user to the password and on to its repetition; Return then submits the
    // login.
    if (!Type(login, "ADMIN") || !Keys(login, {"Tab"}) || !Type(login, kAdminPassword) || !Keys(login, {"Tab"}) ||
        !Type(login, kAdminPassword) || !Keys(login, {"Return"}))
      return;
    const std::string box = WaitWindow("Entity Setup");
    trace += "box " + box + ";";
    driven = Keys(box, {"Return"});
  });
  // The port must begin at the eleventh character of the address: a host part of nine characters
  // and a comma make the ten that are cut off.
  const int port = std::stoi(qor_->address().substr(10));
  // The page is written for port 12203; the pair puts the port of qor_ in its place.
  const auto steps = testkit::RunDocPage("docs/dbfinder.md", tree.dir(), {{"12203", std::to_string(port)}});
  // The join stands before the first check that can leave the test: a std::thread destroyed while
  // still joinable ends the whole process. It also makes trace complete for the message below.
  person.join();
  EXPECT_TRUE(driven) << trace;
  // Without this count a page that ran no step would pass, as the loop below would check nothing.
  ASSERT_EQ(steps.size(), 1u);
  for (const auto& s : steps) EXPECT_TRUE(s.ok()) << s.report() << tree.log();
  EXPECT_EQ(qor_->Commands().back(), "delete entity QOR1.ORA1");
  EXPECT_EQ(qor_->Entities(), std::vector<std::string>{});
  const std::string log = tree.log();
  EXPECT_NE(log.find("Message: An entity was successfully deleted."), std::string::npos) << log;
  EXPECT_EQ(log.find(kAdminPassword), std::string::npos) << log;  // no password in the log
}

// Where the controls of the first three pages are in the sheet's window: the same code on
// the same screen lays the program's sheet out alike.
struct PagePoints {
  // Points relative to the sheet's top left corner. The first, second and fourth are the middles
  // of their controls; nameArrow lies near the right edge of the name list.
  QPoint serverList, typeList, nameArrow, namePing;
};
// The controls of a program in another process can't be asked for their places, so a sheet of the
// same class is opened here, measured and cancelled. The points then serve for clicks in the
// program's own sheet.
PagePoints LayOut(testkit::DialogDriver& driver) {
  PagePoints p;
  dbfinder::CWizardData data;
  data.type = dbfinder::kTypeOracle;
  dbfinder::CWizardDlg sheet(data);
  // Takes the middle of a control into the sheet's coordinates: for one 100 wide and 20 high, its
  // own point (50, 10) is mapped.
  auto at = [&](vzk::ui::PropertySheet& s, vzk::ui::Dialog& page, int id) {
    QWidget* w = page.Item(id);
    return w->mapTo(&s, QPoint(w->width() / 2, w->height() / 2));
  };
  // This only lays down what is to be done; it runs while DoModal below shows the sheet, so p is
  // filled only once DoModal has returned.
  driver.Sheet(dbfinder::kWizardTitle).Do([&](vzk::ui::PropertySheet& s) {
    // Pending layout events have to be handled before a position is read, here and after each
    // change of page; otherwise the geometry may be that of a page not yet laid out.
    QCoreApplication::processEvents();
    p.serverList = at(s, sheet.broadcast, dbfinder::kIdcServerList);
    s.SetActivePage(&sheet.discover);
    QCoreApplication::processEvents();
    p.typeList = at(s, sheet.discover, dbfinder::kIdcTypeList);
    s.SetActivePage(&sheet.selectName);
    QCoreApplication::processEvents();
    QWidget* names = sheet.selectName.Item(dbfinder::kIdcNameList);
    // Eight pixels in from the right edge hits the drop-down arrow: in a box 200 wide, x is 192.
    p.nameArrow = names->mapTo(&s, QPoint(names->width() - 8, names->height() / 2));
    p.namePing = at(s, sheet.selectName, dbfinder::kIdcNamePing);
  }).End(vzk::ui::kIdCancel);
  sheet.DoModal();
  return p;
}

// The first three pages of the real program with a person at the keyboard and the mouse:
// a server from the list, the ORACLE discovery with its ping task, a connection name and
// its ping. Each page's screenshot is kept in the test folder to be looked at.
TEST_F(DbfinderXvfb, TheFirstThreePagesWithAPersonAtTheKeyboard) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  // Measured before the program starts, so the test's own sheet is closed by the time a window of
  // the wizard is looked for.
  const PagePoints at = LayOut(driver);
  ASSERT_TRUE(driver.Finished());
  const std::string out = std::string(VZK_TEST_BIN_DIR) + "/dbfinder_screens";
  fs::create_directories(out);
  // Each line gives a command and its answer, with slashes between the rows. The discovery finds
  // two names, the ping of ORCL is held until Release, and the marks G and R later show as a green
  // and a red name.
  qor_->Scenario(
      "DISCOVER ENTITIES|list|DBNameID:S:64|orcl/test\n"
      "PING DBNAMES;LIST=ORCL;|held|list|DBNameID:S:64|ORCL G\n"
      "PING DBNAMES;LIST=TEST;|list|DBNameID:S:64|TEST R\n");
  ProgramTree tree;
  // The folder must exist before the record is added to the file in it.
  fs::create_directories(fs::path(tree.qorData()).parent_path());
  // Named to sort last in the list, whoever else answers on this machine.
  ASSERT_TRUE(dbfinder::AddQorRecordIfAbsent(tree.qorData(), {31, "ZZDB", "DOMZ", qor_->connect()}));
  vzk::os::SpawnSpec spec;
  spec.argv = {tree.program()};
  vzk::os::Process program;
  ASSERT_EQ(vzk::os::Spawn(spec, program), 0);
  // Polls the log until the text is there or the time is up. It searches the log from its
  // beginning, so a text that was already logged earlier is found at once.
  auto logHas = [&](const std::string& text, long ms = 60000) {
    return testkit::Eventually([&] { return tree.log().find(text) != std::string::npos; }, ms);
  };
  std::string trace;
  // Notes each step with its outcome and passes the outcome on, so a failure shows how far the
  // person came.
  auto step = [&](bool ok, const std::string& what) {
    trace += what + (ok ? " ok; " : " FAILED; ");
    return ok;
  };
  // The steps run in a lambda so that a failed one leaves only the lambda; the code after it still
  // waits for the program or kills it.
  const bool driven = [&] {
    if (!step(Keys(WaitWindow("Zelko Varnosk Database Connection Setup"), {"Return"}), "start")) return false;
    const std::string sheet = WaitWindow("Entity Wizard");
    if (!step(!sheet.empty() && logHas("Server list:"), "server list")) return false;
    // The click opens the list, End goes to its last entry, which is ZZDB because of its name, and
    // Return takes it.
    if (!step(Click(sheet, at.serverList) && Keys(sheet, {"End", "Return"}), "choose ZZDB")) return false;
    testkit::CaptureScreen(out + "/broadcast.png");
    if (!step(Keys(sheet, {"Return"}) && logHas("Server chosen: \"ZZDB\""), "next")) return false;
    // Home and Down reach the second entry of the list, which has to be ORACLE; a new type sorted
    // before it would break this step.
    if (!step(Click(sheet, at.typeList) && Keys(sheet, {"Home", "Down", "Return"}), "choose ORACLE")) return false;
    if (!step(Keys(sheet, {"Return"}), "next")) return false;
    const std::string login = WaitWindow("Login");
    if (!step(Type(login, "ADMIN") && Keys(login, {"Tab"}) && Type(login, kAdminPassword) && Keys(login, {"Tab"}) &&
                  Type(login, kAdminPassword) && Keys(login, {"Return"}),
              "login"))
      return false;
    // The first ping waits for its answer: the page shows its tasks meanwhile.
    if (!step(logHas("Ping task: 2 name(s)") &&
                  testkit::Eventually([&] { return qor_->Commands().back() == "PING DBNAMES;LIST=ORCL;"; }),
              "ping held"))
      return false;
    // Taken between the held ping and its release, the only time at which the page is sure to be
    // still at its tasks.
    testkit::CaptureScreen(out + "/discover.png");
    // The same answers without the hold, set before the release: ORCL is pinged a second time from
    // the name page, and that ping should be answered at once.
    qor_->Scenario(
        "PING DBNAMES;LIST=ORCL;|list|DBNameID:S:64|ORCL G\n"
        "PING DBNAMES;LIST=TEST;|list|DBNameID:S:64|TEST R\n");
    qor_->Release();
    if (!step(logHas("Ping task went through 2 name(s)"), "pinged")) return false;
    // The list open: its names in the colours of their pings.
    if (!step(Click(sheet, at.nameArrow), "open the names")) return false;
    QImage list;
    // The picture is taken again until it has more than 10 pixels close to green and more than 10
    // close to red, for at most 20 seconds. This needs the list open, as both names must be
    // visible.
    if (!step(testkit::CaptureWhenDrawn(out + "/select_name_list.png", &list, [](const QImage& i) {
          return testkit::PixelsNear(i, i.rect(), QColor(0, 128, 0), 30) > 10 &&
                 testkit::PixelsNear(i, i.rect(), QColor(255, 0, 0), 30) > 10;
        }, 20000), "green and red names"))
      return false;
    // Home goes to the first name, ORCL, whose ping is scripted to succeed.
    if (!step(Keys(sheet, {"Home", "Return"}), "choose ORCL")) return false;
    testkit::CaptureScreen(out + "/select_name.png");
    if (!step(Click(sheet, at.namePing), "ping ORCL")) return false;
    const std::string box = WaitWindow("Entity Setup");
    if (!step(logHas("Message: Ping succeeded!") && Keys(box, {"Return"}), "ping answered")) return false;
    // Escape cancels the wizard, after which the program has to end by itself with exit code 0.
    return step(Keys(sheet, {"Escape"}), "cancel");
  }();
  int status = -1;
  const bool ended = program.Wait(60000, &status) == 0;
  if (!ended) {
    // A program still running after a minute is killed, and the second Wait collects it, so that
    // it doesn't stay on the screen for the next test.
    program.Signal(SIGKILL);
    program.Wait(-1);
  }
  EXPECT_TRUE(driven) << trace << "\n" << tree.log();
  EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::vector<std::string> pings;
  // Keeps the commands that begin with PING or DISCOVER; others, sent around them, don't matter
  // for the order checked below.
  for (const std::string& c : qor_->Commands())
    if (c.rfind("PING", 0) == 0 || c.rfind("DISCOVER", 0) == 0) pings.push_back(c);
  // Guards the subtraction below: with fewer than four commands, end() - 4 would point before the
  // beginning.
  ASSERT_GE(pings.size(), 4u);
  // The discovery, the task's two pings in the order of the names, then the ping from the button.
  EXPECT_EQ(std::vector<std::string>(pings.end() - 4, pings.end()),
            (std::vector<std::string>{"DISCOVER ENTITIES", "PING DBNAMES;LIST=ORCL;", "PING DBNAMES;LIST=TEST;",
                                      "PING DBNAMES;LIST=ORCL;"}));
  EXPECT_EQ(tree.log().find(kAdminPassword), std::string::npos);
}

// A few command lines as the program reads them: its wizard state in its log, then Exit.
TEST_F(DbfinderXvfb, CommandLinesOfRealProcesses) {
  // The arguments after the program's name, and the start of the log text they must lead to.
  struct Case {
    std::vector<std::string> args;
    std::string state;
  };
  const std::string at = qor_->address();
  // Between them the cases show that switches and values are taken in either case, that the
  // unknown /XYZ is passed over with its value, that mssql7 becomes MSSQLSERVER and Informix no
  // type, and that a connection name is put in capitals without a type but kept as typed for
  // SYBASE.
  const Case cases[] = {
      {{"/ip", at, "/acttype", "insert", "/dbtype", "sybase"},
       "Wizard state: type SYBASE, action insert, entity \"\", QOR \"QOR1\" at \"" + at +
           "\", connection name \"\", user \"admin\""},
      {{"/ENT", "abc", "/XYZ", "q", "/DBTYPE", "mssql7"},
       "Wizard state: type MSSQLSERVER, action none, entity \"ABC\", QOR \"\" at \"\", connection name \"\""},
      {{"/DBTYPE", "Informix", "/CONNSTR", "orcl.world"},
       "Wizard state: type none, action none, entity \"\", QOR \"\" at \"\", connection name \"ORCL.WORLD\""},
      {{"/DBTYPE", "SYBASE", "/CONNSTR", "Sql1/Ms1"},
       "Wizard state: type SYBASE, action none, entity \"\", QOR \"\" at \"\", connection name \"Sql1/Ms1\""},
  };
  ProgramTree tree;
  // The count before the first process; the same count after the last one proves that none of them
  // sent a command.
  const size_t commands = qor_->Commands().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    vzk::os::SpawnSpec spec;
    spec.argv = {tree.program()};
    spec.argv.insert(spec.argv.end(), c.args.begin(), c.args.end());
    vzk::os::Process p;
    ASSERT_EQ(vzk::os::Spawn(spec, p), 0);
    // All the processes write to the log of one tree. The process id in front of the text tells
    // them apart: process 4711 is found by "(4711),".
    const std::string mine = "(" + std::to_string(p.pid()) + "),";
    // Waits only for the start of the line, whatever the state in it, so a wrong state fails at
    // the comparison below and not after a full timeout.
    EXPECT_TRUE(testkit::Eventually([&] {
      const std::string log = tree.log();
      return log.find(mine + "Wizard state:") != std::string::npos;
    }, 30000)) << tree.log();
    EXPECT_NE(tree.log().find(mine + c.state), std::string::npos) << tree.log();
    // Exit before Start: nothing logged in, nothing sent.
    EXPECT_TRUE(Keys(WaitWindow("Zelko Varnosk Database Connection Setup"), {"Escape"}));
    int status = -1;
    // The process must be gone before its last log lines are checked, and before the next round
    // looks for a start window with the same title.
    ASSERT_EQ(p.Wait(30000, &status), 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(tree.log().find(mine + "Login"), std::string::npos);
    EXPECT_NE(tree.log().find(mine + "Ended"), std::string::npos);
  }
  EXPECT_EQ(qor_->Commands().size(), commands);
}

// What a person sees: the start window and a page, each text whole in its box. The pictures
// are kept in the test folder to be looked at.
TEST_F(DbfinderXvfb, ScreenshotsOfTheStartWindowAndAPage) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  const std::string out = std::string(VZK_TEST_BIN_DIR) + "/dbfinder_screens";
  fs::create_directories(out);
  // Returns an empty string when the label's text is whole in the picture, otherwise the reason. A
  // missing label gives a reason too, so it can't pass unnoticed.
  auto whole = [](const QImage& img, QWidget* w, int id) {
    auto* l = qobject_cast<QLabel*>(static_cast<vzk::ui::Dialog*>(w)->Item(id));
    if (l == nullptr) return std::string("no label ") + std::to_string(id);
    std::string why;
    return testkit::LabelTextWhole(img, l, &why) ? std::string() : why;
  };
  dbfinder::CStartDlg start("");
  // An ASSERT that fails in here leaves only this lambda, not the test.
  driver.Dialog(dbfinder::kIddStart).Do([&](vzk::ui::Dialog& d) {
    QImage img;
    ASSERT_TRUE(testkit::CaptureWhenDrawn(out + "/start.png", &img, [&](const QImage& i) {
      return whole(i, &d, dbfinder::kIdcStartText).empty();
    })) << whole(img, &d, dbfinder::kIdcStartText);
    // The picture's magenta shows the window, nowhere on the screen is magenta.
    const QRect r = testkit::OnScreen(d.Item(dbfinder::kIdcStartBitmap));
    // Both ends are included, as QRect::bottom() and right() name the last row and column inside:
    // a rectangle from 5 with height 10 ends at 14.
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) ASSERT_NE(img.pixelColor(x, y), QColor(255, 0, 255));
  }).Press(vzk::ui::kIdCancel);
  EXPECT_EQ(start.DoModal(), vzk::ui::kIdCancel);

  dbfinder::CWizardData data;
  data.type = dbfinder::kTypeOracle;
  data.action = dbfinder::kActionInsert;
  dbfinder::CWizardDlg sheet(data);
  driver.Sheet(dbfinder::kWizardTitle).Do([&](vzk::ui::PropertySheet& s) {
    s.SetActivePage(&sheet.monitorInterval);
    // Exactly Back and Next must be on before the picture is taken; any other set of buttons runs
    // into the 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.WizardButtons() == (vzk::ui::kWizBack | vzk::ui::kWizNext); }, 5000));
    QImage img;
    auto texts = [&](const QImage& i) {
      std::string bad;
      for (int id : {dbfinder::kIdcIntervalText, dbfinder::kIdcIntervalLabel, dbfinder::kIdcNoteLabel,
                     dbfinder::kIdcNoteText})
        bad += whole(i, &sheet.monitorInterval, id);
      return bad;
    };
    ASSERT_TRUE(testkit::CaptureWhenDrawn(out + "/page.png", &img, [&](const QImage& i) { return texts(i).empty(); }))
        << texts(img);
  }).End(vzk::ui::kIdCancel);
  EXPECT_EQ(sheet.DoModal(), vzk::ui::kIdCancel);
  EXPECT_TRUE(driver.Finished());
}

// The entity name, database login and backup log pages as a person sees them: their texts
// whole in their boxes, kept in the test folder to be looked at.
TEST_F(DbfinderXvfb, ScreenshotsOfTheLaterPages) {
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  const std::string out = std::string(VZK_TEST_BIN_DIR) + "/dbfinder_screens";
  fs::create_directories(out);
  dbfinder::CWizardData data;
  data.type = dbfinder::kTypeOracle;
  data.action = dbfinder::kActionInsert;
  dbfinder::SetField(data.qorName, "QOR1");
  dbfinder::SetField(data.connectionName, "ORCL.WORLD");
  dbfinder::CWizardDlg sheet(data);
  // Checks several labels of a page and joins the complaints with their ids, so one failure names
  // every bad label; empty means all are whole.
  auto whole = [](const QImage& img, vzk::ui::Dialog& page, std::initializer_list<int> ids) {
    std::string bad;
    for (int id : ids) {
      auto* l = qobject_cast<QLabel*>(page.Item(id));
      std::string why;
      if (l == nullptr) bad += "no label " + std::to_string(id) + "; ";
      else if (!testkit::LabelTextWhole(img, l, &why)) bad += std::to_string(id) + ": " + why + "; ";
    }
    return bad;
  };
  driver.Sheet(dbfinder::kWizardTitle).Do([&](vzk::ui::PropertySheet& s) {
    struct Shot {
      vzk::ui::Dialog* page;
      std::string file;
      std::initializer_list<int> labels;
    };
    // The entity name page has no labels to check, so its first picture is accepted as it is.
    const Shot shots[] = {
        {&sheet.entityName, "entity_name.png", {}},
        {&sheet.idPassword, "db_login.png", {dbfinder::kIdcLoginHint, dbfinder::kIdcServerText, dbfinder::kIdcConnectText}},
        {&sheet.backupLog, "backup_log.png",
         {dbfinder::kIdcBackupText, dbfinder::kIdcBackupNote, dbfinder::kIdcOnlineKind, dbfinder::kIdcOfflineKind}},
    };
    for (const Shot& shot : shots) {
      SCOPED_TRACE(shot.file);
      // The backup log page is added only while the sheet has fewer than eight pages; it has to be
      // in the sheet before it can be made active.
      if (shot.page == &sheet.backupLog && s.PageCount() < 8) s.AddPage(&sheet.backupLog);
      ASSERT_TRUE(s.SetActivePage(static_cast<vzk::ui::PropertyPage*>(shot.page)));
      QImage img;
      // An EXPECT, so that a bad page doesn't keep the later ones from being pictured.
      EXPECT_TRUE(testkit::CaptureWhenDrawn(out + "/" + shot.file, &img, [&](const QImage& i) {
        return whole(i, *shot.page, shot.labels).empty();
      })) << whole(img, *shot.page, shot.labels);
    }
  }).End(vzk::ui::kIdCancel);
  driver.Box("Error to get existing entity names", vzk::ui::kIdOk);  // no server to list them
  EXPECT_EQ(sheet.DoModal(), vzk::ui::kIdCancel);
  EXPECT_TRUE(driver.Finished());
}

}  // namespace
