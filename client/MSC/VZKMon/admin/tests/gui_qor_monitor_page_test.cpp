// The Server Monitoring sheet of a QOR node against real servers that beat to each other:
// its editable and read-only pages with the heartbeat list, what Apply and OK send as the
// partner servers see it, the states of Apply and "&Add Server", a server found by the
// server dialog joining the candidates, and the refusal of the config user and the plain
// user.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "default_server_fixture.h"
#include "heartbeat_servers.h"
#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/ids.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/default_server_dlg.h"
#include "vzkmon/heartbeat_list.h"
#include "vzkmon/qor_monitor_page.h"

namespace {

using heartbeat_test::HeartbeatServers;
using heartbeat_test::Server;

constexpr const char* kRefusal = "Insufficient user capability for this command";

// Gives null when the sheet has no active page or one of another type, so the first test asserts
// the result on each page before using it.
CTarnQorMonitorPage* Active(vzk::ui::PropertySheet& s) { return dynamic_cast<CTarnQorMonitorPage*>(s.ActivePage()); }

// Finds the row by its first column, which holds the server name, and gives -1 when no row has it.
// Rows are looked up anew for each use because a refresh may change what the list holds.
int RowOf(const CTarnHeartbeatList* l, const std::string& name) {
  for (int i = 0; i < l->topLevelItemCount(); ++i)
    if (l->topLevelItem(i)->text(0).toStdString() == name) return i;
  return -1;
}

// The names are sorted, so a comparison does not depend on the order of the rows on screen.
// Duplicates are kept: a server listed twice makes the comparison fail.
std::vector<std::string> Names(const CTarnHeartbeatList* l) {
  std::vector<std::string> out;
  for (int i = 0; i < l->topLevelItemCount(); ++i) out.push_back(l->topLevelItem(i)->text(0).toStdString());
  std::sort(out.begin(), out.end());
  return out;
}

// Whether the row of name shows a partner the QOR beats to (its box checked).
bool Checked(const CTarnHeartbeatList* l, const std::string& name) {
  // A missing row counts as unchecked, so a false result alone does not prove that the server is
  // listed. The tests compare the names as well where that matters.
  const int row = RowOf(l, name);
  return row >= 0 && l->BeatRecordOf(row) != nullptr;
}

// Clicks the middle of the row's check box as a user would, which turns the mark over rather than
// setting it. The caller must know the state before the click. A missing row is a fatal failure,
// but it ends this helper and not the test that called it.
void ClickBox(CTarnHeartbeatList* l, const std::string& name) {
  const int row = RowOf(l, name);
  ASSERT_GE(row, 0) << name;
  QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->CheckRect(row).center());
}

// The page shows rows once the QOR's answers came: its own load, or "&Refresh" where a busy
// machine made that load miss its wait.
bool Shows(CTarnQorMonitorPage* p, const std::vector<std::string>& names, const std::function<bool()>& also = {}) {
  // The extra condition is run once the names match, so it may take for granted that the expected
  // rows exist.
  const auto holds = [&] { return Names(p->GetList()) == names && (!also || also()); };
  // The rows are looked at before the refresh button is pressed, so a page that loaded in time is
  // left as it is. After a press they are looked at again at once, and then in the next round.
  return testkit::Eventually([&] {
    if (holds()) return true;
    QTest::mouseClick(p->ItemAs<QPushButton>(kIdcQorMonitorRefresh), Qt::LeftButton);
    return holds();
  }, 60000, 100);
}

bool ApplyOn(vzk::ui::PropertySheet& s) { return s.Button(vzk::ui::kCmdApply)->isEnabled(); }
bool AddOn(CTarnQorMonitorPage* p) { return p->Item(kIdcQorMonitorAddServer)->isEnabled(); }

// The partner row of name in a LISTBEATQORS or LISTMONITORQORS answer.
std::vector<std::string> PartnerRow(testkit::Session& s, const char* list, const std::string& name) {
  // Rows with fewer than ten columns are passed over, since callers index into the period columns.
  // An empty result means that the server has no row for that partner, which is how the tests
  // assert a missing subscription.
  for (const auto& row : testkit::Rows(s.Command(list)))
    if (row.size() >= 10 && row[1] == name) return row;
  return {};
}

// The names of the whole listing, sorted, so that a test can show that no partner was added or
// lost besides the one it changed.
std::vector<std::string> Partners(testkit::Session& s, const char* list) {
  std::vector<std::string> out;
  for (const auto& row : testkit::Rows(s.Command(list)))
    if (row.size() >= 10) out.push_back(row[1]);
  std::sort(out.begin(), out.end());
  return out;
}

// Counts the places where the text occurs. Callers pass the name with its quotes, as in "QORA"
// with both marks, so a longer name that begins alike is not counted.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Each test gets its own running set of servers, because the tests change subscriptions and the
// next test expects the starting ones. The recorder is declared before the servers and is
// therefore destroyed after them.
class QorMonitorPage : public ::testing::Test {
 protected:
  void SetUp() override { servers_.Start(true); }
  void TearDown() override { servers_.Stop(); }

  CTarnCAQor* qor() const { return servers_.qor; }
  Server& a() { return *servers_.a; }
  Server& b() { return *servers_.b; }

  testkit::UiRecorder ui_;
  HeartbeatServers servers_;
};

TEST_F(QorMonitorPage, TheEditablePageListsTheCandidatesAndTheReadOnlyPageTheMonitors) {
  // The driver's steps are only laid down here. They run while the OnCommand call near the end of
  // the test has the sheet open, so everything they capture by reference must live until that call
  // returns.
  testkit::DialogDriver driver(ui_);
  driver.Sheet(kTarnServerMonitoringCaption)
      .Do([&](vzk::ui::PropertySheet& s) {
        ASSERT_EQ(s.PageCount(), 2);
        auto* tabs = s.findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->tabText(0).toStdString(), "Servers monitored by QORA");
        EXPECT_EQ(tabs->tabText(1).toStdString(), "Servers Monitoring QORA");
        CTarnQorMonitorPage* p = Active(s);
        ASSERT_NE(p, nullptr);
        // Mode 1 is the editable page and mode 0 the read-only one. The list's GetActive follows
        // the same two values.
        EXPECT_EQ(p->GetMode(), 1);
        ASSERT_NE(p->GetList(), nullptr);
        EXPECT_EQ(p->GetList()->parentWidget(), p);
        // The dialog's place item is a hidden frame that only gives the list its rectangle, so the
        // two geometries must agree while the item itself stays invisible.
        EXPECT_EQ(p->GetList()->geometry(), p->Item(kIdcQorMonitorPlace)->geometry());
        EXPECT_FALSE(p->Item(kIdcQorMonitorPlace)->isVisible());
        EXPECT_EQ(p->GetList()->GetActive(), 1);
        // The QORs QORA knows but QORC, which monitors it: QORB and QORD checked.
        const CTarnHeartbeatList* l = p->GetList();
        EXPECT_TRUE(Shows(p, {"QORB", "QORD", "QORE"},
                          [&] { return Checked(l, "QORB") && Checked(l, "QORD") && !Checked(l, "QORE"); }));
        // Both buttons are on although nothing has been marked yet: their state follows the kind
        // of page and not whether there are changes to send.
        EXPECT_TRUE(ApplyOn(s));
        EXPECT_TRUE(AddOn(p));
      })
      .Page(1)
      .Do([&](vzk::ui::PropertySheet& s) {
        CTarnQorMonitorPage* p = Active(s);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetMode(), 0);
        EXPECT_TRUE(Shows(p, {"QORC"}));
        EXPECT_EQ(p->GetList()->GetActive(), 0);
        // Row 0 is QORC, the one monitor this page is expected to show.
        EXPECT_EQ(p->GetList()->RecordOf(0)->beatRate, 2);
        EXPECT_FALSE(ApplyOn(s));
        EXPECT_FALSE(AddOn(p));
      })
      .Press(kIdcQorMonitorRefresh)
      .Do([&](vzk::ui::PropertySheet& s) {
        // The reload behind the refresh button must not turn the two buttons on again for a page
        // that cannot be edited.
        EXPECT_FALSE(ApplyOn(s)) << "after a refresh";
        EXPECT_FALSE(AddOn(Active(s)));
        EXPECT_EQ(Names(Active(s)->GetList()), std::vector<std::string>{"QORC"});
      })
      .Page(0)
      .Do([&](vzk::ui::PropertySheet& s) {
        // Going back to the editable page turns both buttons on again, so their state is set at
        // each change of page and not once when the sheet is made.
        EXPECT_TRUE(ApplyOn(s));
        EXPECT_TRUE(AddOn(Active(s)));
        EXPECT_EQ(Names(Active(s)->GetList()), (std::vector<std::string>{"QORB", "QORD", "QORE"}));
      })
      .PressSheet(vzk::ui::kIdCancel);
  EXPECT_EQ(qor()->OnCommand(kTarnCmdServerMonitoring), 1);
  // Expectations inside steps that never ran would go unnoticed. This check makes a script that
  // stopped early fail the test.
  EXPECT_TRUE(driver.Finished());
  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty vector.
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes.front().text;
}

TEST_F(QorMonitorPage, ApplyAndOkMakeTheSubscriptionsWhatThePageShowsAsThePartnersSeeIt) {
  // QORB must have written QORA into its monitor file before the sheet opens. Without this wait,
  // the later count of 0 could hold simply because the file had not been written yet.
  ASSERT_TRUE(testkit::Eventually([&] { return Count(b().monitorFile(), "\"QORA\"") == 1; })) << b().monitorFile();
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet(kTarnServerMonitoringCaption)
        .Do([&](vzk::ui::PropertySheet& s) {
          CTarnHeartbeatList* l = Active(s)->GetList();
          ASSERT_TRUE(Shows(Active(s), {"QORB", "QORD", "QORE"}, [&] { return Checked(l, "QORB"); }));
          // One mark is taken away and one is set, so a single Apply has to send both an
          // unsubscribe and a subscribe. QORD is left alone to show that an unchanged partner
          // keeps its subscription.
          ClickBox(l, "QORB");
          ClickBox(l, "QORE");
          EXPECT_FALSE(Checked(l, "QORB"));
          EXPECT_TRUE(Checked(l, "QORE"));
        })
        // The read-only page, made now, asks only for its monitors: the marks stay.
        .Page(1)
        .Do([&](vzk::ui::PropertySheet& s) { EXPECT_TRUE(Shows(Active(s), {"QORC"})); })
        .Page(0)
        .Do([&](vzk::ui::PropertySheet& s) {
          const CTarnHeartbeatList* l = Active(s)->GetList();
          EXPECT_FALSE(Checked(l, "QORB"));
          EXPECT_TRUE(Checked(l, "QORE"));
        })
        .PressSheet(vzk::ui::kCmdApply)
        .Do([&](vzk::ui::PropertySheet& s) {
          // The editable page stays, ready for another apply.
          EXPECT_EQ(Active(s)->GetMode(), 1);
          EXPECT_TRUE(ApplyOn(s));
          EXPECT_TRUE(AddOn(Active(s)));
        })
        .Press(kIdcQorMonitorRefresh)
        .Do([&](vzk::ui::PropertySheet& s) {
          // What the QOR now reports.
          const CTarnHeartbeatList* l = Active(s)->GetList();
          EXPECT_TRUE(Shows(Active(s), {"QORB", "QORD", "QORE"},
                            [&] { return !Checked(l, "QORB") && Checked(l, "QORD") && Checked(l, "QORE"); }));
        })
        .PressSheet(vzk::ui::kIdCancel);
    // The sheet is closed with Cancel after Apply. The checks below show that this does not take
    // back what Apply already sent.
    EXPECT_EQ(qor()->OnCommand(kTarnCmdServerMonitoring), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // This asks QORB itself, not QORA. The news travels from server to server, so the partner's view
  // is polled until it agrees.
  EXPECT_TRUE(testkit::Eventually([&] { return PartnerRow(b().admin, "LISTMONITORQORS", "QORA").empty(); }))
      << b().tree.Log("QOR");
  EXPECT_TRUE(testkit::Eventually([&] { return Count(b().monitorFile(), "\"QORA\"") == 0; })) << b().monitorFile();
  // QORA's own list needs no polling here, because the sheet already showed QORE checked from a
  // fresh answer.
  const std::vector<std::string> e = PartnerRow(a().admin, "LISTBEATQORS", "QORE");
  // The slice below reaches up to column 6, so a missing or short row must end the test here.
  ASSERT_GE(e.size(), 7u);
  // Columns 4 to 6 are the beat rate, the overdue time and the expiration in seconds. QORE was
  // never subscribed before, so 60, 120 and 3600 are what a newly marked server is given.
  EXPECT_EQ(std::vector<std::string>(e.begin() + 4, e.begin() + 7), (std::vector<std::string>{"60", "120", "3600"}));
  EXPECT_EQ(Partners(a().admin, "LISTBEATQORS"), (std::vector<std::string>{"QORD", "QORE"}));

  // OK on the read-only page sends what the editable page shows: QORB again.
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet(kTarnServerMonitoringCaption)
        .Do([&](vzk::ui::PropertySheet& s) {
          CTarnHeartbeatList* l = Active(s)->GetList();
          // Waiting for QORE to be checked makes sure that this second sheet starts from the
          // result of the first one. A single click then adds QORB and leaves the other two
          // marked.
          ASSERT_TRUE(Shows(Active(s), {"QORB", "QORD", "QORE"}, [&] { return Checked(l, "QORE"); }));
          ClickBox(l, "QORB");
        })
        .Page(1)
        .PressSheet(vzk::ui::kIdOk);
    EXPECT_EQ(qor()->OnCommand(kTarnCmdServerMonitoring), 1);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_TRUE(testkit::Eventually([&] { return !PartnerRow(b().admin, "LISTMONITORQORS", "QORA").empty(); }))
      << b().tree.Log("QOR");
  EXPECT_TRUE(testkit::Eventually([&] { return Count(b().monitorFile(), "\"QORA\"") == 1; })) << b().monitorFile();
  // All three partners are back: sending from the read-only page neither lost QORE nor touched
  // QORD.
  EXPECT_EQ(Partners(a().admin, "LISTBEATQORS"), (std::vector<std::string>{"QORB", "QORD", "QORE"}));
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes.front().text;
}

TEST_F(QorMonitorPage, AsTheConfigUserAndThePlainUserApplyIsRefusedWithItsReason) {
  ASSERT_TRUE(testkit::Eventually([&] { return Count(b().monitorFile(), "\"QORA\"") == 1; })) << b().monitorFile();
  // The whole file is kept, so the comparison at the end of each round catches any change at all
  // and not just a missing QORA.
  const std::string bBefore = b().monitorFile();
  // Both users start from the same marks. This works because a refused round leaves the servers
  // unchanged, so the second user again finds QORB checked and QORE unchecked.
  for (const auto& [user, session] : std::vector<std::pair<std::string, testkit::Session*>>{
           {"carol", servers_.carol.get()}, {"bob", servers_.bob.get()}}) {
    SCOPED_TRACE(user);
    const std::string lacking = "Capability lacking for user " + user + " to use command";
    // The log grows over the whole test, so the refusals are counted as a difference from this
    // starting value, taken before the sheet is opened.
    const size_t refusedBefore = Count(a().tree.Log("QOR"), lacking);
    // The node is built on the user's own session, so its commands run with that user's rights and
    // not with those of the administrator.
    CTarnCAQor* node = servers_.Node(*session);
    testkit::DialogDriver driver(ui_);
    driver.Sheet(kTarnServerMonitoringCaption)
        .Do([&](vzk::ui::PropertySheet& s) {
          CTarnHeartbeatList* l = Active(s)->GetList();
          // The lists load for these users too: reading the heartbeat partners is allowed to them,
          // and it is the change that is refused.
          ASSERT_TRUE(Shows(Active(s), {"QORB", "QORD", "QORE"}, [&] { return Checked(l, "QORB"); }));
          ClickBox(l, "QORB");
          ClickBox(l, "QORE");
        })
        .PressSheet(vzk::ui::kCmdApply)
        .PressSheet(vzk::ui::kIdCancel);
    EXPECT_EQ(node->OnCommand(kTarnCmdServerMonitoring), 1);
    EXPECT_TRUE(driver.Finished());
    // The server refused the UNSUBSCRIBE of QORB and the SUBSCRIBE of QORE.
    EXPECT_TRUE(testkit::Eventually([&] { return Count(a().tree.Log("QOR"), lacking) == refusedBefore + 2; }))
        << a().tree.Log("QOR");
    // Its answers that came after the one look of the reconciliation wait in the session for
    // the console's message pump: each is the refusal with its reason.
    int taken = 0;
    // The result of the wait is deliberately not checked. A status that the reconciliation already
    // took is no longer in the session, so fewer than two may be left to find.
    testkit::Eventually([&] {
      const CTarnReply r(TSESS_GetMessageOfType(session->get(), TMSG_TYPE_STATUS, 1, 1));
      // With nothing queued the poll goes on, unless both refusals have been taken.
      if (!r.ok() || r.get() == nullptr) return taken == 2;
      ++taken;
      TMSG_HEADER h{};
      EXPECT_EQ(TSESS_ConvertMessage(r.get(), nullptr, 0), 0);
      EXPECT_EQ(TMSG_ReadHeader(TSESS_GetMessageHeader(r.get()), &h), 0);
      EXPECT_GE(h.dataLength, TMSG_STATUS_BYTES);
      const unsigned char* d = TSESS_GetMessageData(r.get());
      int32_t rc = 0;
      // The return code lies at offset 4 of the status data and the text at offset 12. The code is
      // copied out byte by byte, so the buffer's alignment does not matter, and the text is read
      // up to 128 bytes in case it has no terminating zero.
      std::memcpy(&rc, d + 4, 4);
      EXPECT_EQ(rc, -1);
      const auto* text = reinterpret_cast<const char*>(d + 12);
      EXPECT_EQ(std::string(text, strnlen(text, 128)), kRefusal);
      return taken == 2;
    }, 3000);
    EXPECT_LE(taken, 2);
    EXPECT_EQ(b().monitorFile(), bBefore);
    // QORE was not added and QORB not removed, although the page showed both changes when Apply
    // was pressed.
    EXPECT_EQ(Partners(a().admin, "LISTBEATQORS"), (std::vector<std::string>{"QORB", "QORD"}));
    EXPECT_FALSE(PartnerRow(b().admin, "LISTMONITORQORS", "QORA").empty());
  }
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes.front().text;
}

TEST_F(QorMonitorPage, AServerFoundByTheServerDialogIsACandidateAndIsSubscribedOnlyWhenMarked) {
  // QORF runs with a QOR data file of its own: it knows QORA, which does not know it.
  const std::string fData = servers_.dir + "/qordata_f.txt";
  Server f("QORF", 16, fData);
  ASSERT_TRUE(f.port);
  TQORDATA* data = TQORDATA_create(fData.c_str());
  ASSERT_NE(data, nullptr);
  for (const auto& [id, name, cs] : std::vector<std::tuple<long, std::string, std::string>>{
           {11, "QORA", a().cs()}, {16, "QORF", f.cs()}}) {
    TQORINFO* i = TQORINFO_create(id, name.c_str(), "DEFAULT", cs.c_str());
    EXPECT_EQ(TQORDATA_putQorInfo(data, i), 0);
    TQORINFO_destroy(i);
  }
  TQORDATA_destroy(data);
  // The data file is filled and closed before the server starts, so that QORF already knows QORA
  // when it comes up.
  f.server = std::make_unique<testkit::QorServer>(f.tree);
  ASSERT_TRUE(f.server->Start()) << f.tree.Log("QOR");
  // A session on QORF itself lets the test see whether QORF considers QORA as a server it
  // monitors.
  ASSERT_TRUE(f.admin.Login(*f.server, "ADMIN", testkit::kAdminPassword));
  // Asks QORA for its list of servers on each call and looks for QORF in the name column, so it
  // can be used for polling as well as for the check beforehand.
  const auto known = [&] {
    std::vector<std::string> names;
    for (const auto& row : testkit::Rows(a().admin.Command("List QORS")))
      if (row.size() > 1) names.push_back(row[1]);
    return std::find(names.begin(), names.end(), "QORF") != names.end();
  };
  // QORF must be unknown at first, otherwise its later appearance among the candidates would say
  // nothing about the server dialog.
  ASSERT_FALSE(known());

  // The dialog is gone by the time the checks run, so its steps copy what they saw into these
  // strings.
  std::string title, presetPort, shownName;
  testkit::DialogDriver driver(ui_);
  driver.Sheet(kTarnServerMonitoringCaption)
      .Do([&](vzk::ui::PropertySheet& s) {
        ASSERT_TRUE(Shows(Active(s), {"QORB", "QORD", "QORE"}));
      })
      .Press(kIdcQorMonitorAddServer)
      .Do([&](vzk::ui::PropertySheet& s) {
        // Cancelled: nothing changed.
        EXPECT_EQ(Names(Active(s)->GetList()), (std::vector<std::string>{"QORB", "QORD", "QORE"}));
      })
      .Press(kIdcQorMonitorAddServer)
      .Do([&](vzk::ui::PropertySheet& s) {
        CTarnHeartbeatList* l = Active(s)->GetList();
        // Listed at once, not subscribed.
        EXPECT_EQ(Names(l), (std::vector<std::string>{"QORB", "QORD", "QORE", "QORF"}));
        EXPECT_FALSE(Checked(l, "QORF"));
        // The entry holds what QORF reported about itself. The test types in just an address and a
        // port, so the serial 16, the connect string and the domain can only have come through the
        // search.
        const QorMonitorEntry* e = qor()->FindListedServer("QORF");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->serial, 16);
        EXPECT_EQ(e->connect, f.cs());
        EXPECT_EQ(e->domain, "DEFAULT");
        EXPECT_TRUE(testkit::Eventually(known)) << "QORA was told of QORF";
        // Known is not the same as subscribed: neither QORA's beat list, nor QORF's monitor list,
        // nor QORF's file may show the other server until the box is marked and Apply pressed.
        EXPECT_TRUE(PartnerRow(a().admin, "LISTBEATQORS", "QORF").empty());
        EXPECT_TRUE(PartnerRow(f.admin, "LISTMONITORQORS", "QORA").empty());
        EXPECT_EQ(Count(f.monitorFile(), "\"QORA\""), 0u);
        ClickBox(l, "QORF");
        EXPECT_TRUE(Checked(l, "QORF"));
      })
      .PressSheet(vzk::ui::kCmdApply)
      .PressSheet(vzk::ui::kIdCancel);
  // The two scripts are for the two presses of the add button, in this order: the first dialog is
  // cancelled, the second one is filled in.
  driver.Dialog(kDefaultServerDialogId).End(vzk::ui::kIdCancel);
  driver.Dialog(kDefaultServerDialogId)
      .Do([&](vzk::ui::Dialog& d) {
        title = d.windowTitle().toStdString();
        presetPort = d.ItemText(kIdcPort);
        admin_test::SetAddress(d, kIdcIPAddress, "127.0.0.1");
      })
      .Type(kIdcPort, std::to_string(f.port))
      .Press(kIdcFind)
      .Do([&](vzk::ui::Dialog& d) { shownName = d.ItemText(kIdcServerName); })
      .Press(vzk::ui::kIdOk);
  EXPECT_EQ(qor()->OnCommand(kTarnCmdServerMonitoring), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(title, kTarnAddServerTitle);
  // The dialog comes up with the port of the server that the node belongs to, not with an empty
  // field.
  EXPECT_EQ(presetPort, std::to_string(a().port));
  EXPECT_EQ(shownName, "QORF");
  // Both logs are printed on failure, since the subscription may have been stopped at either end.
  EXPECT_TRUE(testkit::Eventually([&] { return !PartnerRow(f.admin, "LISTMONITORQORS", "QORA").empty(); }))
      << f.tree.Log("QOR") << a().tree.Log("QOR");
  EXPECT_TRUE(testkit::Eventually([&] { return Count(f.monitorFile(), "\"QORA\"") == 1; })) << f.monitorFile();
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes.front().text;
}

}  // namespace
