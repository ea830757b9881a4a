// The list pages of an alerter's sheet against the real server and alerter: the four pages
// in the sheet's order, what each lists and shows of the selected object (passwords masked),
// the controls that only show, the buttons and the context menu handing the work to the
// items, the version asked for once before the pages are made, the page that takes no
// context, and Apply on a new alerter agent adding the pages.
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "alerter_admin_fixture.h"
#include "vzk/ui/ids.h"
#include "vzk/ui/message.h"
#include "vzkmon/agent_svr_property_page.h"
#include "vzkmon/alert_action_def.h"
#include "vzkmon/alert_action_defs_property_page.h"
#include "vzkmon/alert_action_types_property_page.h"
#include "vzkmon/alert_event_handler.h"
#include "vzkmon/alert_event_handlers_property_page.h"
#include "vzkmon/alert_parameter_def.h"
#include "vzkmon/alert_parm_defs_property_page.h"
#include "vzkmon/alerter_pages.h"
#include "vzkmon/event_handler_dlg.h"
#include "vzkmon/parameter_def_dlg.h"
#include "vzkmon/tarn_agent.h"
#include "vzkmon/tree_item_list.h"
#include "vzkmon/typed_agent_nodes.h"

namespace {

using alertadmin::Row;
using vzk::tctree::TcTree;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;
using vzk::ui::kIdYes;

// The controls of the pages, by their template ids.
enum : int {
  kParmTree = 9129, kParmDelete = 9132, kParmValue = 9136,
  kTypeTree = 9137, kTypeInterface = 9145, kTypeIpc = 9149, kTypeCmdLine = 9152, kTypePipe = 9162,
  kDefTree = 9169, kDefKind = 9176, kDefData = 9178, kDefFormat = 9180, kDefDelay = 9182, kDefRepeatInt = 9184,
  kDefRepeatCount = 9186, kDefRetryInt = 9188, kDefRetryCount = 9190, kDefRepeatOnDups = 9196,
  kEhTree = 9198, kEhInsert = 9199, kEhLogYes = 9203, kEhLogNo = 9204, kEhOpenYes = 9206, kEhOpenNo = 9207,
  kEhDupsYes = 9209, kEhDupsNo = 9210, kEhCloseYes = 9212, kEhCloseNo = 9213, kEhDisplay = 9215, kEhCount = 9218,
};

template <class P>
P* PageAt(vzk::ui::PropertySheet& s, int i) {
  // The cast gives null when the page is of another class, so the tests use it both to check the
  // order of the pages and to reach a page's own methods.
  return dynamic_cast<P*>(s.Page(i));
}
// The shown page as a dialog, for reading its controls. It follows the sheet, so a step has to
// select the page first.
vzk::ui::Dialog* Active(vzk::ui::PropertySheet& s) { return dynamic_cast<vzk::ui::Dialog*>(s.ActivePage()); }

class AlerterPages : public alertadmin::AlerterAdmin {
 protected:
  // An ASSERT that fails in the base SetUp only returns from that function. Without the check
  // below it, this one would go on with a half-made fixture.
  void SetUp() override {
    AlerterAdmin::SetUp();
    if (HasFatalFailure()) return;
    TarnRegisterAlerterPages();
  }

  // The QOR node and its alerter agent on session s, the version unknown.
  CTarnCAgent* Alerter(HTSESS s) {
    // One set of fields serves both nodes: it is filled for the QOR, then changed for the alerter,
    // and the session stays the same. The QOR node has to be made first because the alerter takes
    // it as its parent.
    CTarnAgentFields f;
    f.name = "QORT";
    f.type = "OS";
    f.session = s;
    qor_ = TarnMakeAgentNode(f, nullptr, host_.tree);
    f.name = "ALERTER";
    f.type = "ALERTER";
    f.sessionTag = 1000;
    f.timeout = 20000;
    f.qorName = "QORT";
    f.parent = qor_.get();
    agent_ = TarnMakeAgentNode(f, nullptr, host_.tree);
    // The agent stays owned by agent_, so a test only borrows the pointer. Each test calls this
    // once.
    return agent_.get();
  }
  // The texts alone, so that a test can compare them as a list and print the first one when it
  // expected none.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& b : ui_.boxes) out.push_back(b.text);
    return out;
  }
  // The objects that the big sheet test reads page by page. Its counts depend on them: one
  // handler, three definitions and two parameters. Adding one here means changing the counts
  // there.
  void Objects() {
    CommandOk("create parameter LUNCH_START;value={12:00}");
    CommandOk("create parameter SMTPPASSWORD;value={hush1}");
    // The outer braces only enclose a value: {x} and {pipe1} are shown later as x and pipe1.
    CommandOk("create actiontype NOFILES;interface=3;cmdline={x};IPC=3;PipeName={pipe1};");
    // The data has braces of its own inside the enclosing pair, so its semicolon does not end the
    // value. Every field differs from the others, so a value shown in the wrong control is
    // noticed.
    CommandOk("create actiondef PG1;type=PAGE;data={{PAGERID=77;PAGERPW=s3cret}};format={f1};timedelay=5 Minutes;"
              "repeatinterval=10 Seconds;repeatcount=3;retryinterval=2 Minutes;retrycount=4;repeatondups=true;"
              "RunWhen=NEVER;");
    // The delay is 7 without a unit, for the case of a delay that has no blank to split at.
    CommandOk("create actiondef PLAIN;type=STANDARD;data={{OBJECT=QORT.ADMIN}};format={};timedelay=7;");
    // The password holds a semicolon inside its braces. Hiding the text only up to the first
    // semicolon would leave w1 readable, so the braces have to be followed to their end.
    CommandOk("create actiondef PW_MAIL;type=MAIL;data={{TO={a@b};SmtpPassword={p;w1};X=1}};format={};");
    // The four flags go true, false, true, false, so two neighbouring pairs of buttons that were
    // mixed up would show the wrong state.
    CommandOk("create eventhandler QORT.*.EV1;priority=5;log=true;openincident=false;newincondups=true;"
              "closeafterlastaction=false;displaytime=5 Minutes;");
  }

  testkit::UiRecorder ui_;
  // Members are destroyed in reverse order: the alerter's node goes first and its parent, the QOR
  // node, after it.
  std::unique_ptr<CTarnCAgent> qor_, agent_;
};

TEST_F(AlerterPages, ThePlainUsersSheetShowsTheFourListsAfterAskingTheVersionOnce) {
  Objects();
  CTarnCAgent* alerter = Alerter(none_.get());
  // The starting point of the test: the version is not known yet. If it were, the check inside the
  // sheet would prove nothing.
  ASSERT_LE(alerter->CompareVersion(0, 0, 0), 0);
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Agent Properties")
        .Do([&](vzk::ui::PropertySheet& s) {
          // The version is known before the pages are made.
          EXPECT_GT(alerter->CompareVersion(0, 0, 0), 0);
          // The agent's own page comes first, followed by the four lists. A user without any
          // capability gets all of them.
          ASSERT_EQ(s.PageCount(), 5);
          EXPECT_NE(PageAt<CTarnAgentSvrPropertyPage>(s, 0), nullptr);
          EXPECT_NE(PageAt<CTarnAlertEventHandlersPropertyPage>(s, 1), nullptr);
          EXPECT_NE(PageAt<CTarnAlertActionDefsPropertyPage>(s, 2), nullptr);
          EXPECT_NE(PageAt<CTarnAlertActionTypesPropertyPage>(s, 3), nullptr);
          EXPECT_NE(PageAt<CTarnAlertParmDefsPropertyPage>(s, 4), nullptr);
          EXPECT_EQ(PageAt<CTarnAlertParmDefsPropertyPage>(s, 4)->GetHelpKey(), "Alerter Parameter Defs");
          EXPECT_EQ(PageAt<CTarnAlertEventHandlersPropertyPage>(s, 1)->GetHelpKey(), "Alerter Event Handlers");
        })
        .Page(1)
        .Do([&](vzk::ui::PropertySheet& s) {
          auto* page = PageAt<CTarnAlertEventHandlersPropertyPage>(s, 1);
          // ASSERT here and on the cast, because the lines after them use the item. They leave
          // only this lambda; the steps that follow still run.
          ASSERT_EQ(page->GetList()->GetCount(), 1);
          auto* h = dynamic_cast<CTarnAlertEventHandler*>(page->GetList()->GetAt(0));
          ASSERT_NE(h, nullptr);
          EXPECT_EQ(h->GetName(), "QORT.*.EV1");
          EXPECT_EQ(h->GetBitmapIdA(), kTarnAlertEventHandlerBitmapA);
          // The node's picture is compared through the tree's own index for the kind, not through
          // a fixed number, because the tree hands the indexes out.
          EXPECT_EQ(TcTree::BitmapSetOf(h->GetNode()), h->GetTCTree()->GetBitmapIndex(3, 0));
          EXPECT_EQ(h->GetMenuId(), kTarnAlertEventHandlerMenu);
          // The item answers with a known version although only the agent was asked for it: the
          // page passes the version on to its items.
          EXPECT_EQ(h->CompareVersion(0, 0, 0), 1);
          // The first node is selected and shown.
          const std::pair<int, int> want[] = {{kEhLogYes, 1}, {kEhLogNo, 0},   {kEhOpenYes, 0}, {kEhOpenNo, 1},
                                              {kEhDupsYes, 1}, {kEhDupsNo, 0},  {kEhCloseYes, 0}, {kEhCloseNo, 1}};
          // The id is printed with a failure, since all eight checks share this one line.
          for (const auto& [id, state] : want) EXPECT_EQ(page->IsButtonChecked(id), state) << id;
          EXPECT_EQ(page->ItemText(kEhDisplay), "5 Minutes");
          EXPECT_EQ(page->ItemText(kEhCount), "0");
        })
        // The buttons only show: a click leaves the pair as it was.
        .Press(kEhLogNo)
        .Press(kEhOpenYes)
        .Do([](vzk::ui::PropertySheet& s) {
          // The clicks were on the opposite button of each pair, so a pair that reacted would now
          // read 0 and 1 the other way round.
          EXPECT_EQ(Active(s)->IsButtonChecked(kEhLogYes), 1);
          EXPECT_EQ(Active(s)->IsButtonChecked(kEhLogNo), 0);
          EXPECT_EQ(Active(s)->IsButtonChecked(kEhOpenYes), 0);
          EXPECT_EQ(Active(s)->IsButtonChecked(kEhOpenNo), 1);
        })
        .Page(2)
        .Do([](vzk::ui::PropertySheet& s) {
          auto* page = PageAt<CTarnAlertActionDefsPropertyPage>(s, 2);
          ASSERT_EQ(page->GetList()->GetCount(), 3);
          auto* pg = dynamic_cast<CTarnAlertActionDef*>(page->GetList()->FindByName("PG1"));
          auto* plain = dynamic_cast<CTarnAlertActionDef*>(page->GetList()->FindByName("PLAIN"));
          ASSERT_NE(pg, nullptr);
          ASSERT_NE(plain, nullptr);
          // NEVER draws the second pair.
          EXPECT_EQ(pg->GetRunWhen(), 1);
          // PG1 runs NEVER and has picture 832, PLAIN has 831. The tree indexes of the two differ
          // in the same way, by their second argument, 1 and 0.
          EXPECT_EQ(pg->GetBitmapIdA(), 832);
          EXPECT_EQ(TcTree::BitmapSetOf(pg->GetNode()), pg->GetTCTree()->GetBitmapIndex(5, 1));
          EXPECT_EQ(plain->GetBitmapIdA(), 831);
          EXPECT_EQ(TcTree::BitmapSetOf(plain->GetNode()), plain->GetTCTree()->GetBitmapIndex(5, 0));
          // The columns are parted by tabs: the name, the type, and a third one that holds just a
          // blank.
          EXPECT_EQ(pg->GetDisplayText(), "PG1\tPAGE\t ");
          EXPECT_EQ(pg->CompareVersion(0, 0, 0), 1);
          // PG1 comes first by name and is shown, its pager password hidden.
          EXPECT_EQ(page->ItemText(kDefKind), "PAGE");
          // Three checks on the masking: an ordinary value stays readable, the password's key
          // stays too, and only the password itself is gone.
          const std::string data = page->ItemText(kDefData);
          EXPECT_NE(data.find("PAGERID=77"), std::string::npos) << data;
          EXPECT_NE(data.find("PAGERPW="), std::string::npos) << data;
          EXPECT_EQ(data.find("s3cret"), std::string::npos) << data;
          EXPECT_EQ(page->ItemText(kDefFormat), "f1");
          EXPECT_EQ(page->ItemText(kDefDelay), "5 Minutes");
          EXPECT_EQ(page->ItemText(kDefRepeatInt), "10 Seconds");
          EXPECT_EQ(page->ItemText(kDefRepeatCount), "3");
          EXPECT_EQ(page->ItemText(kDefRetryInt), "2 Minutes");
          EXPECT_EQ(page->ItemText(kDefRetryCount), "4");
          EXPECT_EQ(page->IsButtonChecked(kDefRepeatOnDups), 1);
        })
        .Press(kDefRepeatOnDups)
        .Do([](vzk::ui::PropertySheet& s) { EXPECT_EQ(Active(s)->IsButtonChecked(kDefRepeatOnDups), 1); })
        .Choose(kDefTree, "PLAIN")
        .Do([](vzk::ui::PropertySheet& s) {
          // A delay without a blank shows only the blank.
          EXPECT_EQ(Active(s)->ItemText(kDefDelay), " ");
          // PLAIN was created without repeatondups. PG1, shown just before, had it on, so this
          // also shows that the control is cleared when the selection moves.
          EXPECT_EQ(Active(s)->IsButtonChecked(kDefRepeatOnDups), 0);
        })
        // A mail password in braces, its key in mixed case, is hidden too.
        .Choose(kDefTree, "PW_MAIL")
        .Do([](vzk::ui::PropertySheet& s) {
          // The value after the password has to survive, which shows that the masking ends where
          // the password ends and does not swallow the rest of the data.
          const std::string data = Active(s)->ItemText(kDefData);
          EXPECT_EQ(data.find("p;w1"), std::string::npos) << data;
          EXPECT_NE(data.find("X=1"), std::string::npos) << data;
        })
        .Page(3)
        .Do([](vzk::ui::PropertySheet& s) {
          auto* page = PageAt<CTarnAlertActionTypesPropertyPage>(s, 3);
          ASSERT_NE(page->GetList()->FindByName("NOFILES"), nullptr);
        })
        .Choose(kTypeTree, "NOFILES")
        .Do([](vzk::ui::PropertySheet& s) {
          EXPECT_EQ(Active(s)->ItemText(kTypeInterface), "External Command");
          // This type has no files either, but with IPC 3 the text is still "Named Pipes".
          EXPECT_EQ(Active(s)->ItemText(kTypeIpc), "Named Pipes");
          EXPECT_EQ(Active(s)->ItemText(kTypeCmdLine), "x");
          EXPECT_EQ(Active(s)->ItemText(kTypePipe), "pipe1");
        })
        .Page(4)
        .Do([](vzk::ui::PropertySheet& s) {
          auto* page = PageAt<CTarnAlertParmDefsPropertyPage>(s, 4);
          ASSERT_EQ(page->GetList()->GetCount(), 2);
          // LUNCH_START comes first by name, so its value is on show before anything is chosen.
          EXPECT_EQ(page->ItemText(kParmValue), "12:00");
        })
        .Choose(kParmTree, "SMTPPASSWORD")
        .Do([](vzk::ui::PropertySheet& s) { EXPECT_EQ(Active(s)->ItemText(kParmValue), "*"); })
        .PressSheet(kIdCancel);
    // The command runs the sheet and comes back only when it is closed, so the whole script above
    // is played during this call. It returns 1 although the sheet was cancelled.
    EXPECT_EQ(alerter->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // The streamed part is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
}

TEST_F(AlerterPages, ButtonsAndTheMenuHandTheWorkToTheItems) {
  CommandOk("create parameter P1;value={one}");
  CommandOk("create parameter P2;value={two}");
  // Both variables are captured by reference and used by later steps, so they are declared outside
  // the block in which the sheet runs.
  CTarnAlertParameterDef* menuItem = nullptr;
  std::vector<uint32_t> forwarded;
  CTarnCAgent* alerter = Alerter(console_.get());
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Agent Properties")
        // No handler: Insert opens the new-handler dialog through a stand-in.
        .Page(1)
        .Do([](vzk::ui::PropertySheet& s) {
          EXPECT_EQ(PageAt<CTarnAlertEventHandlersPropertyPage>(s, 1)->GetList()->GetCount(), 0);
        })
        .Press(kEhInsert)
        .Do([](vzk::ui::PropertySheet& s) {
          // The dialog was cancelled, so the list must still be empty.
          EXPECT_EQ(PageAt<CTarnAlertEventHandlersPropertyPage>(s, 1)->GetList()->GetCount(), 0);
        })
        .Page(4)
        // Edit opens the current node's dialog: P1, the first.
        .Press(9131)
        // A right click on P2 moves the selection there before its menu opens; Edit goes to P2.
        .Do([&](vzk::ui::PropertySheet& s) {
          // The menu's command goes on to the sheet once the item had it.
          vzk::ui::SetMessageHandler(&s, vzk::ui::kWmCommand, [&](intptr_t w, intptr_t) {
            // Keeps every command the sheet receives, so that a later step can check both which
            // one came and how often.
            forwarded.push_back(static_cast<uint32_t>(w));
            return 0;
          });
          auto* page = PageAt<CTarnAlertParmDefsPropertyPage>(s, 4);
          auto* p2 = dynamic_cast<CTarnAlertParameterDef*>(page->GetList()->FindByName("P2"));
          ASSERT_NE(p2, nullptr);
          menuItem = p2;
          TcTree* tree = page->GetTreeWindow();
          // The answer has to be waiting before the click: the menu opens while the click is being
          // handled, and the recorder picks the entry from this list.
          ui_.menuAnswers.push_back(kTarnCmdEditProperties);
          // The click goes to the viewport because visualItemRect gives its rectangle in the
          // viewport's coordinates.
          QTest::mouseClick(tree->viewport(), Qt::RightButton, {},
                            tree->visualItemRect(TcTree::ItemOf(p2->GetNode())).center());
        })
        .Do([&](vzk::ui::PropertySheet& s) {
          auto* page = PageAt<CTarnAlertParmDefsPropertyPage>(s, 4);
          // P1 was the current node until the right click. Without the move, Edit and the Delete
          // that follows would hit the wrong parameter.
          EXPECT_EQ(page->CurrentItem(), menuItem);
          EXPECT_EQ(page->GetTreeWindow()->MarkedNode(), menuItem->GetNode());
          // Exactly one entry: the command reached the sheet once and was not sent a second time.
          EXPECT_EQ(forwarded, (std::vector<uint32_t>{kTarnCmdEditProperties}));
        })
        // Delete of the current node (P2) clears what is shown.
        .Press(kParmDelete)
        .Do([](vzk::ui::PropertySheet& s) {
          // menuItem must not be used any more, since its item has been deleted. The checks go
          // through the page and the list.
          auto* page = PageAt<CTarnAlertParmDefsPropertyPage>(s, 4);
          EXPECT_EQ(page->ItemText(kParmValue), "");
          EXPECT_EQ(page->GetList()->GetCount(), 1);
          // The deleted item waits for the page to free it on 1927 (0x787).
          QObject* host = page->GetTreeWindow()->parentWidget();
          EXPECT_EQ(host, page);
          // The item is freed later, by a message to the page, and not during the click. qWaitFor
          // lets the events run until nothing is pending, for ten seconds at most.
          EXPECT_TRUE(QTest::qWaitFor([host] { return CTarnItemsToFree::PendingCount(host) == 0; }, 10000));
        })
        .PressSheet(kIdCancel);
    // The dialogs in the order in which they open: Insert on the handler page, Edit of P1 and Edit
    // of P2. The values "one" and "two" prove which parameter each one belongs to.
    driver.Dialog(kTarnEventHandlerDialogId).End(kIdCancel);
    driver.Dialog(kTarnParameterDefDialogId)
        .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemText(kIdcParameterValue), "one"); })
        .End(kIdCancel);
    driver.Dialog(kTarnParameterDefDialogId)
        .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemText(kIdcParameterValue), "two"); })
        .End(kIdCancel);
    driver.Box("", kIdYes);
    EXPECT_EQ(alerter->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // Read back from the alerter, so the deletion is shown to have happened there and not just on
  // the page.
  const std::vector<Row> left = Rows("list parameters", {{"Parameter", kTarnColumnText}, {"Value", kTarnColumnText}});
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].at("Parameter"), "P1");
}

TEST_F(AlerterPages, AKnownVersionAsksNothingAndAGoneSessionCannotInitialiseThePages) {
  // Logged in and then logged off: the handle still exists, but the server no longer knows the
  // session.
  testkit::Session gone;
  ASSERT_TRUE(gone.Login(srv_.server, "ADMIN", testkit::kAdminPassword));
  ASSERT_EQ(TSESS_Logoff(gone.get(), 5000), 0);
  CTarnCAgent* alerter = Alerter(gone.get());
  // With a version set, the edit skips its query and goes straight on to making the pages, which
  // is the step that is to fail here.
  alerter->SetVersion(2, 0, 8, 0);
  // A version query on the gone session would end the edit without a word.
  EXPECT_EQ(alerter->OnCommand(kTarnCmdEditProperties), 0);
  // There is one box, and it names the parameter page, although that page stands last in the
  // sheet.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Initialize Parameter Definitions Page failed!"}));
}

TEST_F(AlerterPages, AnAlerterThatDoesNotAnswerOpensNoSheetAndAPageThatCannotListSaysWhy) {
  CTarnCAgent* alerter = Alerter(console_.get());
  // A short wait, so that the calls left without an answer do not hold the test up for the usual
  // 20000.
  alerter->SetTimeout(alertadmin::kStoppedWaitMs);
  StopAlerter();
  // The version asked for gets no answer: nothing opens.
  EXPECT_EQ(alerter->OnCommand(kTarnCmdEditProperties), 0);
  // The failed query must leave the version unknown, so that the next edit asks again.
  EXPECT_LE(alerter->CompareVersion(0, 0, 0), 0);
  // With the version known the sheet opens; the page finds no answer to its list.
  alerter->SetVersion(2, 0, 8, 0);
  {
    testkit::DialogDriver driver(ui_);
    // The page's list has to run into its time-out while the sheet is open, so the script gets a
    // longer deadline.
    driver.SetDeadline(60000);
    driver.Sheet("Agent Properties").Page(4).PressSheet(kIdCancel);
    // The list's failure, followed by the time-out hint.
    driver.Box(std::string("Error listing parameters!") + kTarnConsoleString96, kIdOk);
    // This time it returns 1: a page that cannot list its objects does not keep the sheet from
    // opening.
    EXPECT_EQ(alerter->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // Only the parameter page was selected. The other three would have failed in the same way, so a
  // single box shows that a page asks for its list only when it is shown.
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(AlerterPages, ApplyOnANewAlerterAgentAddsTheFourPagesAsOwnedPages) {
  // This test creates an agent on the server itself, so it uses the server administrator's session
  // and not that of the console user.
  CTarnCAgent* alerter = Alerter(srv_.admin.get());
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet("Agent Properties")
        .Type(kIdcAgentName, "alert2")
        .Choose(kIdcAgentType, "ALERTER")
        .Type(kIdcAgentPgmFile, testkit::TestProgram("test_agent"))
        .Type(kIdcAgentCfgFile, "alert2.cfg")
        .Choose(kIdcAgentAutoStart, "No")
        .PressSheet(vzk::ui::kCmdApply)
        .Do([](vzk::ui::PropertySheet& s) {
          // The pages are there right after Apply, while the sheet stays open; it need not be
          // closed and opened again.
          ASSERT_EQ(s.PageCount(), 5);
          EXPECT_NE(PageAt<CTarnAlertEventHandlersPropertyPage>(s, 1), nullptr);
          EXPECT_NE(PageAt<CTarnAlertActionDefsPropertyPage>(s, 2), nullptr);
          EXPECT_NE(PageAt<CTarnAlertActionTypesPropertyPage>(s, 3), nullptr);
          EXPECT_NE(PageAt<CTarnAlertParmDefsPropertyPage>(s, 4), nullptr);
          // Four and not five: the agent's own page is not counted among the owned ones, only
          // those that Apply added.
          EXPECT_EQ(dynamic_cast<CTarnPropertySheet&>(s).OwnedPageCount(), 4);
        })
        .PressSheet(kIdCancel);
    // The sheet ends with Cancel, yet the command returns 1.
    EXPECT_EQ(alerter->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
}

}  // namespace
