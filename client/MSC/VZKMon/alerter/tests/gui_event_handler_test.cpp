// Event handlers and the Event Handlers dialog against the real server and alerter: the
// commands as the alerter stores them (read back with "list eventhandlers"), Edit's
// alter-or-nothing, the failures that keep the dialog open or put the values back, the
// three lists and their Refresh buttons over a second real server, the action tree with
// Insert, Edit and Delete (a recording editor stands in for the kind editors), and the
// users' capabilities.
#include "action_records.h"
#include "vzkmon/action_data.h"
#include <QComboBox>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>

#include "event_handler_fixture.h"
#include "vzkmon/event_handler_dlg.h"
#include "vzkmon/new_action_dlg.h"

namespace {

using handlertest::g_rec;
using handlertest::Options;
using handlertest::Values;
using vzk::ui::kIdCancel;
using vzk::ui::kIdNo;
using vzk::ui::kIdOk;
using vzk::ui::kIdYes;

// Reads the items by index, in list order, and leaves the box's own text out; a test that cares
// what the field shows asks ItemText for it.
std::vector<std::string> Entries(vzk::ui::Dialog& d, int id) {
  std::vector<std::string> out;
  auto* box = d.ItemAs<QComboBox>(id);
  for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
  return out;
}
// Opens the combo box's list as a click on its arrow does, then closes it again.
std::vector<std::string> Dropped(vzk::ui::Dialog& d, int id) {
  auto* box = d.ItemAs<QComboBox>(id);
  // Opening the list is what makes the dialog build it, so this may also raise a message box. The
  // items stay in the box after it closes, which lets Entries read them afterwards.
  box->showPopup();
  box->hidePopup();
  return Entries(d, id);
}
// The name boxes refuse Ctrl+A as they refuse any character outside their set, so a typed
// text does not replace the old one: the test empties the field first.
std::function<void(vzk::ui::Dialog&)> Cleared(int id) {
  // The id is captured by value because the returned function runs later, when the dialog's script
  // reaches it, long after this call has returned.
  return [id](vzk::ui::Dialog& d) { d.SetItemText(id, ""); };
}
// Text to add to a failed check: the first box usually tells why a command did not go through.
// With no box recorded it gives an empty string, so it can be called on a clean run too.
std::string First(const testkit::UiRecorder& ui) { return ui.boxes.empty() ? "" : ui.boxes[0].text; }

// The node texts of the dialog's action tree, in order.
std::vector<std::string> Lines(CTarnEventHandlerDlg& d) {
  std::vector<std::string> out;
  vzk::tctree::TcTree* t = d.GetTreeWindow();
  // Follows the siblings of the first node and does not go down to children. A dialog without a
  // tree window yields an empty list, as an empty tree does.
  for (vzk::tctree::TcNode* n = t != nullptr ? t->FirstNode() : nullptr; n != nullptr; n = t->NextSibling(n))
    out.push_back(vzk::tctree::TcTree::NodeText(n));
  return out;
}

// A suite name of its own over the shared servers; the action tests further down derive from the
// same base and add a helper for storing actions.
class EventHandlers : public handlertest::EventHandlerServers {};

// The values run priority, log, open incident, new incident on duplicates, close after last
// action, display time, unit. This set reads back from the store as "5|1|1|0|1|5 Minutes".
const CTarnEventHandlerValues kNewDefaults = Values(5, 1, 1, 0, 1, "5", "Minutes");

TEST_F(EventHandlers, TheExampleAndAWildEntityAreStoredAsSent) {
  CTarnAlertEventHandler* example = Handler(console_, "QOR1.DB1", "CPU_HIGH", Values(5, 1, 1, 0, 0, "5", "Minutes"));
  // The option text is compared before anything is sent, so a wrong command text is told apart
  // from a server that stores it wrongly. The last flag is 0 here, hence
  // closeafterlastaction=false, where kNewDefaults has 1.
  EXPECT_EQ("create eventhandler " + example->GetName() + example->OptionsText(),
            "create eventhandler QOR1.DB1.CPU_HIGH;priority=5;log=true;openincident=true;newincondups=false;"
            "closeafterlastaction=false;displaytime=5 Minutes;");
  testkit::UiRecorder ui;
  ASSERT_EQ(example->CreateOnServer(), 1) << First(ui);
  EXPECT_EQ(StoredLine("QOR1.DB1.CPU_HIGH"), "5|1|1|0|0|5 Minutes");

  // A new handler from the dialog, with its defaults.
  CTarnAlertEventHandler* seed = Handler(console_, "QORT.*", "SEED", kNewDefaults);
  // The script has to be queued before OnCommand: the command runs the dialog to its end and
  // returns after that, so there is no later moment to press anything.
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnEventHandlerDialogId)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.ItemText(kIdcEhPriority), "5");
        EXPECT_EQ(d.ItemText(kIdcEhDisplayTime), "5");
        EXPECT_EQ(d.ItemText(kIdcEhDisplayUnit), "Minutes");
        EXPECT_EQ(Entries(d, kIdcEhDisplayUnit), (std::vector<std::string>{"Seconds", "Minutes", "Hours", "Days"}));
        // The four checked buttons spell out the flags 1, 1, 0, 1 of kNewDefaults: log yes,
        // incident yes, duplicates no, close yes.
        for (int id : {kIdcEhLogYes, kIdcEhIncidentYes, kIdcEhDupsNo, kIdcEhCloseYes})
          EXPECT_EQ(d.IsButtonChecked(id), 1) << id;
        EXPECT_EQ(d.ItemText(kIdCancel), "Cancel");
        EXPECT_TRUE(d.Item(kIdcEhServer)->isEnabled());
        EXPECT_TRUE(static_cast<CTarnEventHandlerDlg&>(d).GetActionList()->IsEmpty());
      })
      .Type(kIdcEhServer, "QOR1")
      .Type(kIdcEhEntity, "*")
      .Type(kIdcEhEventId, "CPU_HIGH")
      .Press(kIdOk);
  // Insert is a command of an existing item, so the seed lends it a place to run. The seed itself
  // is not stored on the alerter by this test.
  EXPECT_EQ(seed->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty()) << First(ui);
  CTarnAlertEventHandler* made = Find("QOR1.*.CPU_HIGH");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetObjectMask(), "QOR1.*");
  EXPECT_EQ(made->GetEventID(), "CPU_HIGH");
  // The mask names QOR1, yet the new item still belongs to the alerter on QORT: what is typed as
  // server goes into the name and does not move the handler to another alerter.
  EXPECT_EQ(made->GetAQorName(), "QORT");
  // The new item carries on the address of the list cache, so a dialog opened from it later finds
  // the same cached lists.
  EXPECT_EQ(made->GetUserData(), reinterpret_cast<intptr_t>(&lists_));
  EXPECT_NE(made->GetNode(), nullptr);
  EXPECT_EQ(StoredLine("QOR1.*.CPU_HIGH"), "5|1|1|0|1|5 Minutes");
}

TEST_F(EventHandlers, AnUnchangedEditSendsNothingAndAChangedUnitSendsEveryOption) {
  // What the console believes the handler holds. The store is then set to other values, so the two
  // sides can be told apart: priority 3 here, 9 there.
  const CTarnEventHandlerValues v = Values(3, 1, 0, 1, 0, "10", "Seconds");
  CommandOk("create eventhandler QORT.DB1.EV2" + Options(v));
  CTarnAlertEventHandler* h = Handler(console_, "QORT.DB1", "EV2", v);
  // Changed behind the console's back: what an alter would send shows in the store.
  CommandOk("alter eventhandler QORT.DB1.EV2" + Options(Values(9, 0, 0, 0, 0, "10", "Seconds")));
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  // Two scripts for two openings of the dialog: the first presses OK with nothing changed, the
  // second changes the unit alone.
  driver.Dialog(kTarnEventHandlerDialogId)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.ItemText(kIdcEhServer), "QORT");
        EXPECT_EQ(d.ItemText(kIdcEhEntity), "DB1");
        EXPECT_EQ(d.ItemText(kIdcEhEventId), "EV2");
        EXPECT_EQ(d.ItemText(kIdcEhPriority), "3");
        for (int id : {kIdcEhLogYes, kIdcEhIncidentNo, kIdcEhDupsYes, kIdcEhCloseNo}) EXPECT_EQ(d.IsButtonChecked(id), 1);
        // The loop relies on the ids from the server box to the last refresh button being
        // consecutive. They belong to the handler's name, which an edit may not change; a new
        // control with an id in this range would be tested along with them.
        for (int id = kIdcEhServer; id <= kIdcEhRefreshEventIds; ++id) EXPECT_FALSE(d.Item(id)->isEnabled()) << id;
        EXPECT_EQ(static_cast<CTarnEventHandlerDlg&>(d).IsModified(), 0);
      })
      .Press(kIdOk);
  driver.Dialog(kTarnEventHandlerDialogId).Choose(kIdcEhDisplayUnit, "Hours").Press(kIdOk);
  EXPECT_EQ(h->OnCommand(kTarnCmdEditProperties), 1);
  // Still the values written behind the console's back. Had OK sent an alter, the row would now
  // begin with the console's priority 3.
  EXPECT_EQ(StoredLine("QORT.DB1.EV2"), "9|0|0|0|0|10 Seconds");
  EXPECT_EQ(h->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty()) << First(ui);
  // Changing the unit alone brought back the other options too: priority goes from 9 to 3, log
  // from 0 to 1, duplicates from 0 to 1. An alter therefore carries the console's whole set and
  // overwrites what the store held.
  EXPECT_EQ(StoredLine("QORT.DB1.EV2"), "3|1|0|1|0|10 Hours");
  EXPECT_EQ(h->GetDisplayTimeUnit(), "Hours");
}

TEST_F(EventHandlers, TheConfigUserCreatesAndTheUserWithoutCapabilityIsRefusedWithTheReason) {
  // The heading is the console's own text and can be compared exactly. The reason after it comes
  // from the refusal, so the test asks just that something follows the heading.
  const std::string head = "Error creating Event / Action on server\n";
  CTarnAlertEventHandler* byNone = Handler(none_, "QORT.*", "SEED", kNewDefaults);
  CTarnAlertEventHandler* byConfig = Handler(config_, "QORT.*", "SEED2", kNewDefaults);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  // Both users go through the same typing, so the difference in outcome comes from the session
  // each seed was built with.
  driver.Dialog(kTarnEventHandlerDialogId)
      .Type(kIdcEhServer, "QORT")
      .Type(kIdcEhEntity, "DB1")
      .Type(kIdcEhEventId, "EV3")
      .Press(kIdOk)
      .Do([&](vzk::ui::Dialog& d) {
        // The failed create left the dialog open with what was typed.
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.ItemText(kIdcEhEventId), "EV3");
        // An ASSERT inside a lambda leaves the lambda and not the test; here it keeps the next
        // line from reading a box that is not there.
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text.rfind(head, 0), 0u) << ui.boxes[0].text;
        EXPECT_GT(ui.boxes[0].text.size(), head.size());
      })
      .End(kIdCancel);
  // Answers the error box that comes up while the first script is still in its dialog; the second
  // script belongs to the config user's opening.
  driver.Box("", kIdOk);
  driver.Dialog(kTarnEventHandlerDialogId)
      .Type(kIdcEhServer, "QORT")
      .Type(kIdcEhEntity, "DB1")
      .Type(kIdcEhEventId, "EV3")
      .Press(kIdOk);
  // The command returns 1 although the dialog ended in Cancel: the value does not tell whether a
  // handler was made. The next two checks do, one on the console's items and one on the store.
  EXPECT_EQ(byNone->OnCommand(kTarnCmdInsert), 1);
  EXPECT_EQ(Find("QORT.DB1.EV3"), nullptr);
  EXPECT_EQ(StoredLine("QORT.DB1.EV3"), "");
  EXPECT_EQ(byConfig->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_NE(Find("QORT.DB1.EV3"), nullptr);
  EXPECT_EQ(StoredLine("QORT.DB1.EV3"), "5|1|1|0|1|5 Minutes");
}

TEST_F(EventHandlers, AFailedAlterPutsTheSevenValuesBack) {
  const CTarnEventHandlerValues v = Values(4, 1, 1, 0, 1, "2", "Hours");
  CommandOk("create eventhandler QORT.HOST1.EV4" + Options(v));
  CTarnAlertEventHandler* h = Handler(none_, "QORT.HOST1", "EV4", v);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  // Each of the seven values is moved away from v: 4 to 7, log and incident from yes to no,
  // duplicates from no to yes, close from yes to no, "2" to "30", Hours to Days. A value left out
  // of the restore would show in the comparison below.
  driver.Dialog(kTarnEventHandlerDialogId)
      // The numeric edit takes no select-all: the old value is rubbed out.
      .Key(kIdcEhPriority, Qt::Key_End)
      .Key(kIdcEhPriority, Qt::Key_Backspace)
      .Type(kIdcEhPriority, "7")
      .Check(kIdcEhLogNo, 1)
      .Check(kIdcEhIncidentNo, 1)
      .Check(kIdcEhDupsYes, 1)
      .Check(kIdcEhCloseNo, 1)
      .Key(kIdcEhDisplayTime, Qt::Key_End)
      .Key(kIdcEhDisplayTime, Qt::Key_Backspace)
      .Type(kIdcEhDisplayTime, "30")
      .Choose(kIdcEhDisplayUnit, "Days")
      .Press(kIdOk);
  driver.Box("", kIdOk);
  // No Cancel is scripted here, unlike for a failed create: after the error box the dialog closes
  // on OK, and the command returns 1 although the alter was refused.
  EXPECT_EQ(h->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  const std::string head = "Error altering Event / Action on server\n";
  ASSERT_FALSE(ui.boxes.empty());
  EXPECT_EQ(ui.boxes.back().text.rfind(head, 0), 0u) << ui.boxes.back().text;
  // The item has to agree with the store again; otherwise the next edit would start from values
  // the alerter has not accepted.
  EXPECT_TRUE(h->Values() == v);
  EXPECT_EQ(StoredLine("QORT.HOST1.EV4"), "4|1|1|0|1|2 Hours");
}

TEST_F(EventHandlers, EditSplitsTheMaskAtItsFirstPoint) {
  // An empty or absent part becomes "*", on either side of the point. Later points stay in the
  // entity, so "QOR1.DB1.X" gives the server QOR1 and the entity DB1.X.
  const struct {
    const char* mask;
    const char* server;
    const char* entity;
  } cases[] = {{"QOR1", "QOR1", "*"}, {".DB1", "*", "DB1"}, {"QOR1.", "QOR1", "*"}, {"QOR1.DB1.X", "QOR1", "DB1.X"}};
  for (const auto& c : cases) {
    // Adds the mask to the message of a failing check, since the lines below are the same for each
    // case.
    SCOPED_TRACE(c.mask);
    std::string server, entity;
    CTarnAlertEventHandler::SplitMask(c.mask, &server, &entity);
    EXPECT_EQ(server, c.server);
    EXPECT_EQ(entity, c.entity);
  }
  // As the dialog shows it, for a handler the alerter holds.
  CommandOk("create eventhandler QORT.*.EV5" + Options(kNewDefaults));
  CTarnAlertEventHandler* h = Handler(console_, ".*", "EV5", kNewDefaults);
  // The mask now ends in its point: the split finds nothing after it and the dialog shows "*" as
  // the entity, which is also how the stored handler is named.
  h->SetObjectMask("QORT.");
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnEventHandlerDialogId)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.ItemText(kIdcEhServer), "QORT");
        EXPECT_EQ(d.ItemText(kIdcEhEntity), "*");
      })
      .End(kIdCancel);
  EXPECT_EQ(h->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
}

// Names put together from the boxes go out only as the boxes would have let them be typed,
// with their two points; a handler without a name sends nothing.
TEST_F(EventHandlers, ANameThatFailsTheCheckIsNotSent) {
  CTarnAlertEventHandler* seed = Handler(console_, "QORT.*", "SEED", kNewDefaults);
  testkit::UiRecorder ui;
  {
    // The driver lives in its own block, so it is gone before the direct calls below; their boxes
    // are read from the recorder.
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTarnEventHandlerDialogId)
        .Do([](vzk::ui::Dialog& d) {
          // What a server list could hold; the box's filter acts on typing only.
          d.SetItemText(kIdcEhServer, "QO R;priority=1");
        })
        .Type(kIdcEhEntity, "DB1")
        .Type(kIdcEhEventId, "EV6")
        .Press(kIdOk)
        .End(kIdCancel);
    driver.Box("", kIdOk);
    // The name is put together from the box texts on OK, which is where a server text with a blank
    // and a semicolon has to be stopped: sent as it is, the semicolon would start an option within
    // the command. The dialog stays open and is left by Cancel.
    EXPECT_EQ(seed->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
  }
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Error creating Event / Action on server\nThe handler name is not valid: server, entity "
                              "and event id may hold only letters, digits, '-', '_', '*' and '?'.");
  // Mask and event id give "QORT.EV7", a name with one point where two are needed. Its characters
  // are all allowed, so it reaches the check on the number of parts.
  CTarnAlertEventHandler* twoParts = Handler(console_, "QORT", "EV7", kNewDefaults);
  CTarnAlertEventHandler unnamed;
  EXPECT_EQ(twoParts->AlterOnServer(), 0);
  EXPECT_EQ(twoParts->DeleteOnServer(), 0);
  EXPECT_EQ(unnamed.CreateOnServer(), 0);
  EXPECT_EQ(unnamed.AlterOnServer(), 0);
  EXPECT_EQ(unnamed.DeleteOnServer(), 0);
  // One box from the dialog, two from the handler with two parts and three from the unnamed one
  // make six. Index 1 is the alter, 2 the delete, 3 to 5 the calls without a name.
  ASSERT_EQ(ui.boxes.size(), 6u);
  EXPECT_EQ(ui.boxes[1].text, "Error altering Event / Action on server\nThe handler name is not valid: it must be a "
                              "server, an entity and an event id joined by '.'.");
  EXPECT_EQ(ui.boxes[2].text.rfind("Error deleting Event / Action on server\n", 0), 0u);
  for (size_t i = 3; i < 6; ++i) EXPECT_EQ(ui.boxes[i].text, kTextEventHandlerNoName);
  // Searches the whole store instead of asking for EV6 and EV7, so a name stored in some mangled
  // form would be seen as well. It needs a store without the EV handlers that other tests create.
  for (const auto& [name, row] : StoredHandlers()) EXPECT_EQ(name.find("EV"), std::string::npos) << name;
}

TEST_F(EventHandlers, DeleteAsksAndNoOrAFailureLeavesTheHandler) {
  CommandOk("create eventhandler QORT.DB1.EV8" + Options(kNewDefaults));
  CTarnAlertEventHandler* refused = Handler(none_, "QORT.DB1", "EV8", kNewDefaults);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  // The first Delete is answered No and ends there. The second is answered Yes, is refused by the
  // server for this user, and brings the error box answered by the third entry.
  driver.Box("OK to delete QORT.DB1.EV8?", kIdNo);
  driver.Box("OK to delete QORT.DB1.EV8?", kIdYes);
  driver.Box("", kIdOk);
  EXPECT_EQ(refused->OnCommand(kTarnCmdDelete), 0);
  EXPECT_EQ(refused->OnCommand(kTarnCmdDelete), 0);
  // Compares the pointer and not just the name: the item has to be the same one, still on its
  // node, and not one removed and built again.
  EXPECT_EQ(Find("QORT.DB1.EV8"), refused);
  EXPECT_NE(refused->GetNode(), nullptr);
  EXPECT_NE(StoredLine("QORT.DB1.EV8"), "");
  // Takes the refused item out of the console and destroys it, leaving the stored row alone.
  // Without this two items would share the name, and the lookup after the real delete would still
  // find this one.
  host_.roots.RemoveItem(refused, 1).reset();
  CTarnAlertEventHandler* h = Handler(console_, "QORT.DB1", "EV8", kNewDefaults);
  driver.Box("OK to delete QORT.DB1.EV8?", kIdYes);
  // After a delete that returns 1 the item is given up for freeing, so h must not be used any
  // more; the checks below go by name.
  EXPECT_EQ(h->OnCommand(kTarnCmdDelete), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(Find("QORT.DB1.EV8"), nullptr);
  EXPECT_TRUE(ItemsFreed());
  EXPECT_EQ(StoredLine("QORT.DB1.EV8"), "");
}


using Strings = std::vector<std::string>;

TEST_F(EventHandlers, TheBoxesOfferWhatTheServerAndTheAlerterKnow) {
  CTarnAlertEventHandler* seed = Handler(console_, "QORT.*", "SEED", kNewDefaults);
  testkit::UiRecorder ui;
  {
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTarnEventHandlerDialogId)
        // Without a server (or entity) there is no list, not even "*".
        .Do([](vzk::ui::Dialog& d) {
          // Opening a list whose condition is not met gives no entries and one message box. The
          // boxes expected for this script are queued after it, in the order in which the lists
          // are opened.
          EXPECT_EQ(Dropped(d, kIdcEhEntity), Strings{});
          EXPECT_EQ(Dropped(d, kIdcEhEventId), Strings{});
        })
        // Blanks alone are no server; the filter keeps them from being typed, a program may set them.
        .Do([](vzk::ui::Dialog& d) {
          d.SetItemText(kIdcEhServer, " \t");
          EXPECT_EQ(Dropped(d, kIdcEhEventId), Strings{});
        })
        .Do(Cleared(kIdcEhServer))
        .Type(kIdcEhServer, "qort")
        .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(Dropped(d, kIdcEhEventId), Strings{}); })
        .Do([](vzk::ui::Dialog& d) {
          EXPECT_EQ(Dropped(d, kIdcEhServer), (Strings{"*", "QORT", "QORU"}));
          // The text was typed as "qort" and reads QORT by now, the form in which the server list
          // holds it.
          EXPECT_EQ(d.ItemText(kIdcEhServer), "QORT");
          EXPECT_EQ(Dropped(d, kIdcEhEntity), (Strings{"*", "DB1", "HOST1"}));
          // Filling the list must not pick an entry by itself; an entity the user did not choose
          // would otherwise end up in the handler's name.
          EXPECT_EQ(d.ItemText(kIdcEhEntity), "");
        })
        .Type(kIdcEhEntity, "HOST1")
        .Do([](vzk::ui::Dialog& d) {
          // HOST1 is of type NUV, whose event ids the alerter always holds.
          EXPECT_EQ(Dropped(d, kIdcEhEventId), (Strings{"*", "SERVER_DOWN", "ZELKO_DOWN"}));
        })
        .Do(Cleared(kIdcEhEntity))
        .Type(kIdcEhEntity, "DB1")
        .Type(kIdcEhEventId, "MY_EVENT")
        .Do([](vzk::ui::Dialog& d) {
          // DB1 is an ORACLE entity: none of those, but what was typed.
          const Strings ids = Dropped(d, kIdcEhEventId);
          // Counts single entries instead of comparing the whole list, since an alerter may hold
          // further event ids. A count of 1 also shows that the typed text was not added twice.
          EXPECT_EQ(std::count(ids.begin(), ids.end(), "ZELKO_DOWN"), 0);
          EXPECT_EQ(std::count(ids.begin(), ids.end(), "MY_EVENT"), 1);
          EXPECT_EQ(std::count(ids.begin(), ids.end(), "*"), 1);
          EXPECT_EQ(d.ItemText(kIdcEhEventId), "MY_EVENT");
        })
        .Do(Cleared(kIdcEhEntity))
        .Type(kIdcEhEntity, "D*")
        .Do([](vzk::ui::Dialog& d) {
          // HOST1 does not match "D*", yet the ids of its type are offered: an entity with a
          // wildcard does not narrow the event ids by type.
          const Strings ids = Dropped(d, kIdcEhEventId);
          EXPECT_EQ(std::count(ids.begin(), ids.end(), "ZELKO_DOWN"), 1);
          EXPECT_EQ(std::count(ids.begin(), ids.end(), "SERVER_DOWN"), 1);
        })
        // "Q*" stands for every server: the entities of the alerters of all of them.
        .Do(Cleared(kIdcEhServer))
        .Type(kIdcEhServer, "Q*")
        .Do(Cleared(kIdcEhEntity))
        .Do([](vzk::ui::Dialog& d) {
          const Strings ents = Dropped(d, kIdcEhEntity);
          EXPECT_EQ(std::count(ents.begin(), ents.end(), "DB1"), 1);
          EXPECT_EQ(std::count(ents.begin(), ents.end(), "*"), 1);
          EXPECT_EQ(d.ItemText(kIdcEhServer), "Q*");
        })
        .End(kIdCancel);
    // In order: the entity list without a server, the event ids without a server, the event ids
    // with a server of blanks, and the event ids once "qort" is there but the entity is still
    // empty.
    driver.Box("Server must be selected first for list of entities to be built!", kIdOk);
    driver.Box("Server must be selected first for list of event ids to be built!", kIdOk);
    driver.Box("Server must be selected first for list of event ids to be built!", kIdOk);
    driver.Box("Entity must be selected first for list of event ids to be built!", kIdOk);
    EXPECT_EQ(seed->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
    EXPECT_EQ(ui.boxes.size(), 4u);
    // The lists outlive the dialog because the cache belongs to the fixture and not to the dialog.
    // The entities asked for with "Q*" are kept under the key "*".
    ASSERT_NE(lists_.FindEntityList("*", "ALERTER"), nullptr);
    ASSERT_NE(lists_.FindEntityList("QORT", "ALERTER"), nullptr);
  }

  // A second opening takes the cached lists: with the alerter stopped they still show, and
  // nothing waits for it.
  StopAlerter();
  // The same recorder is used again, so the boxes of the first opening stay counted.
  testkit::DialogDriver again(ui);
  again.Dialog(kTarnEventHandlerDialogId)
      .Type(kIdcEhServer, "QORT")
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(Dropped(d, kIdcEhServer), (Strings{"*", "QORT", "QORU"}));
        EXPECT_EQ(Dropped(d, kIdcEhEntity), (Strings{"*", "DB1", "HOST1"}));
      })
      .Type(kIdcEhEntity, "HOST1")
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(Dropped(d, kIdcEhEventId), (Strings{"*", "SERVER_DOWN", "ZELKO_DOWN"}));
      })
      .End(kIdCancel);
  EXPECT_EQ(seed->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(again.Finished());
  // Still the four boxes of the first opening: the second one raised no message, not even an error
  // from the stopped alerter.
  EXPECT_EQ(ui.boxes.size(), 4u);
}

TEST_F(EventHandlers, EachRefreshHasItsThreeOutcomes) {
  // This seed gets the wait kStoppedWaitMs because its dialog is opened again further down while
  // the alerter is stopped, and the refreshes then have to run into their timeout.
  CTarnAlertEventHandler* seed = Handler(console_, "QORT.*", "SEED", kNewDefaults, alertadmin::kStoppedWaitMs);
  // A handler whose user word is no cache: no list can be made.
  CTarnAlertEventHandler* noCache = Handler(console_, "QORT.*", "SEED2", kNewDefaults);
  noCache->SetUserData(0);
  testkit::UiRecorder ui;
  // Held by pointer so that it can be destroyed before another driver is set up on the same
  // recorder near the end of the test.
  auto driver = std::make_unique<testkit::DialogDriver>(ui);
  // Queues one dialog script together with the three boxes for a missing server or entity, which
  // are the same in each round. The caller then adds the three boxes that tell how the real
  // refreshes ended.
  auto refreshAll = [](testkit::DialogDriver& d) {
    d.Dialog(kTarnEventHandlerDialogId)
        .Press(kIdcEhRefreshEntities)
        .Press(kIdcEhRefreshEventIds)
        .Type(kIdcEhServer, "QORT")
        .Press(kIdcEhRefreshEventIds)
        .Type(kIdcEhEntity, "DB1")
        .Press(kIdcEhRefreshServers)
        .Press(kIdcEhRefreshEntities)
        .Press(kIdcEhRefreshEventIds)
        .Do([](vzk::ui::Dialog& d) {
          EXPECT_EQ(d.ItemText(kIdcEhServer), "QORT");
          EXPECT_EQ(d.ItemText(kIdcEhEntity), "DB1");
          // A refresh loads the cached list but puts nothing into the combo box; the entries come
          // when its list is opened. The typed server and entity survive the refreshes.
          EXPECT_EQ(Entries(d, kIdcEhServer), Strings{});
        })
        .End(kIdCancel);
    d.Box("Server must be selected first for list of entities to be refreshed!", kIdOk);
    d.Box("Server must be selected first for list of event ids to be refreshed!", kIdOk);
    d.Box("Entity must be selected first for list of event ids to be refreshed!", kIdOk);
  };
  refreshAll(*driver);
  driver->Box("Servers have been refreshed!", kIdOk);
  driver->Box("Entities have been refreshed!", kIdOk);
  driver->Box("Event ids have been refreshed!", kIdOk);
  EXPECT_EQ(seed->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver->Finished());
  refreshAll(*driver);
  // Wording of the case without a cache: "Error refreshing list of ..." means that there was
  // nothing to load into. A load that fails on the alerter reads "Error refreshing ..." without
  // "list of", as in the round below.
  driver->Box("Error refreshing list of servers!", kIdOk);
  driver->Box("Error refreshing list of entities!", kIdOk);
  driver->Box("Error refreshing list of event ids!", kIdOk);
  EXPECT_EQ(noCache->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver->Finished());
  // The alerter does not answer: its two lists fail; the server's own list still loads.
  StopAlerter();
  refreshAll(*driver);
  driver->Box("Servers have been refreshed!", kIdOk);
  driver->Box("Error refreshing entities!", kIdOk);
  driver->Box("Error refreshing event ids!", kIdOk);
  EXPECT_EQ(seed->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver->Finished());
  // The alerter answers again from here on, so the error expected below can come only from the
  // cached result of the failed load.
  ResumeAlerter();
  // Ends the first driver before the next one takes over the recorder.
  driver.reset();
  // A failed load stays cached and says so when the list is opened.
  testkit::DialogDriver open(ui);
  // The entity list offers "*" alone: the dialog adds it itself, and the failed list has nothing
  // to contribute. Opening the list does not try the load again.
  open.Dialog(kTarnEventHandlerDialogId)
      .Type(kIdcEhServer, "QORT")
      .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(Dropped(d, kIdcEhEntity), Strings{"*"}); })
      .End(kIdCancel);
  open.Box("Error retrieving entities!", kIdOk);
  EXPECT_EQ(seed->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(open.Finished());
}


TEST_F(EventHandlers, TheCacheKeysItsListsUpperCasedKeepsAFailedLoadAndFreesAll) {
  CTarnCLists cache;
  testkit::UiRecorder ui;
  EXPECT_EQ(cache.FindServerList("qort"), nullptr);
  // Refreshing works on a list that is already cached; for an unknown key it returns 0 and does
  // not create one. The first load has to come from GetServerList.
  EXPECT_EQ(cache.RefreshServerList("qort"), 0);
  EXPECT_EQ(cache.GetServerList(console_.get(), 20000, "qort"), 1);
  CTarnCLQORList* servers = cache.FindServerList("QORT");
  ASSERT_NE(servers, nullptr);
  // The same pointer is expected for another spelling, so the key ignores case and no second list
  // is made.
  EXPECT_EQ(cache.FindServerList("qOrT"), servers);
  // Two servers, QORT and QORU; the "*" seen in the dialog's box is added there and is not part of
  // the cached list.
  EXPECT_EQ(servers->GetCount(), 2u);
  EXPECT_EQ(cache.RefreshServerList("Qort"), 1);
  // The second part of the key, the alerter's name, is upper-cased as well: stored with "alerter",
  // found with "ALERTER".
  EXPECT_EQ(cache.GetEntityList(console_.get(), 20000, "qort", "alerter"), 1);
  ASSERT_NE(cache.FindEntityList("QORT", "ALERTER"), nullptr);
  EXPECT_NE(cache.FindEntityList("QORT", "ALERTER")->FindByName("HOST1"), nullptr);
  EXPECT_EQ(cache.GetEventIDList(console_.get(), 20000, "qort"), 1);
  ASSERT_NE(cache.FindEventIDList("QORT"), nullptr);
  EXPECT_NE(cache.FindEventIDList("QORT")->FindByName("ZELKO_DOWN"), nullptr);
  // A server nobody knows: the list stays, empty, with its failed load.
  EXPECT_EQ(cache.GetServerList(console_.get(), 20000, "nosuch"), 0);
  // Keeping the empty list lets a later reader see that the load was tried and failed; a null
  // pointer would mean that nobody has asked yet.
  ASSERT_NE(cache.FindServerList("NOSUCH"), nullptr);
  EXPECT_EQ(cache.FindServerList("NOSUCH")->GetLoadResult(), 0);
  EXPECT_EQ(cache.FindServerList("NOSUCH")->GetCount(), 0u);
  // Destroys the lists, so the pointer taken above is no longer valid; the checks that follow look
  // the lists up by key.
  cache.FreeAll();
  EXPECT_EQ(cache.FindServerList("QORT"), nullptr);
  EXPECT_EQ(cache.FindServerList("NOSUCH"), nullptr);
  EXPECT_EQ(cache.FindEntityList("QORT", "ALERTER"), nullptr);
  EXPECT_EQ(cache.FindEventIDList("QORT"), nullptr);
  // The cache reports through its return values alone, even for the failed load; showing a message
  // is left to the dialog.
  EXPECT_TRUE(ui.boxes.empty()) << First(ui);
}

// The settings of a sample of the codec as its kind's editor writes them.
CTarnActionSettings Sampled(const char* name, int32_t runWhen = 0) {
  CTarnActionSettings s;
  for (const actiontest::Sample& x : actiontest::Samples()) {
    // A name that is not among the samples matches nothing, and the settings come back without
    // type and data.
    if (x.name != name) continue;
    s.type = x.kind;
    // FormatActionData fills the data and the format and returns 0 on success. EXPECT is used
    // because ASSERT cannot leave a function that returns a value.
    EXPECT_EQ(FormatActionData(x.kind.c_str(), x.external.get(), x.record.get(), &s.data, &s.format), 0) << name;
  }
  // The retry settings are the same for each sample; run-when is the one the caller can vary.
  s.retryInterval = "1";
  s.retryIntervalUnit = "Minutes";
  s.retryCount = 9;
  s.runWhen = runWhen;
  return s;
}

// Adds to the shared servers a way to put actions into the store without going through a dialog.
class EventHandlerActions : public handlertest::EventHandlerServers {
 protected:
  // An action of the handler made on the alerter by the console's own item.
  void StoreAction(const std::string& mask, const std::string& event, const std::string& seq,
                   const CTarnActionSettings& s) {
    // Mask, event and sequence identify the action, and its full name joins them with points:
    // "QORT.*", "EVA" and "010" give "QORT.*.EVA.010".
    CTarnAlertEventAction::Key k{mask, event, seq, 0, ""};
    // Built without a tree and dropped at the end of this helper: what remains is the row on the
    // alerter, which the dialog later has to load by itself.
    CTarnAlertEventAction a(mask + "." + event + "." + seq, 0, 0, kTarnAlertEventActionMenu, console_.get(), 1000,
                            20000, static_cast<vzk::tctree::TcTree*>(nullptr), nullptr, "QORT", "ALERTER", k, s, 0);
    a.SetVersion(2, 0, 8, 0);
    testkit::UiRecorder ui;
    // A failed ASSERT ends this helper but not the test that called it; the test then goes on
    // without the action.
    ASSERT_EQ(a.CreateOnServer(), 1) << First(ui);
  }
};

TEST_F(EventHandlerActions, TheTreeShowsEachActionOnItsLineWithSecretsMaskedAndDisabledOnesApart) {
  const CTarnEventHandlerValues v = Values(2, 1, 1, 0, 1, "1", "Hours");
  CommandOk("create eventhandler QORT.*.EVA" + Options(v));
  StoreAction("QORT.*", "EVA", "010", Sampled("standard"));
  // The one action stored with run-when 1; this is what later gives it the second bitmap of the
  // pair.
  StoreAction("QORT.*", "EVA", "020", Sampled("alphanumeric page", 1));
  StoreAction("QORT.*", "EVA", "030", Sampled("forward"));
  CTarnAlertEventHandler* h = Handler(console_, "QORT.*", "EVA", v);
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnEventHandlerDialogId)
      .Do([&](vzk::ui::Dialog& dlg) {
        auto& d = static_cast<CTarnEventHandlerDlg&>(dlg);
        const Strings lines = Lines(d);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "010\tSTANDARD\tOBJECTNAME=QORT.WATCHER\t ");
        EXPECT_EQ(lines[1].rfind("020\tPAGE\t{PAGETYPE=ALPHA;PAGERID=77123;PAGERPW=*;PHONE=", 0), 0u) << lines[1];
        // Looks for the password in the whole line and not just behind PAGERPW, so a copy of it in
        // another field would be found too.
        EXPECT_EQ(lines[1].find("s3cr"), std::string::npos) << lines[1];
        EXPECT_EQ(lines[2], "030\tFORWARD\t{OBJECTNAME=QORB.ALERTER;USEUDP=1}\t ");
        // The control counts from its left edge, the lines from where their text begins.
        const int lead = d.TextStart();
        EXPECT_GT(lead, 23);
        // The tree's tab stops are the action's own stops of 30, 120 and 1200, each moved right by
        // the text's start. A start of 25, for instance, would give 55, 145 and 1225.
        EXPECT_EQ(d.GetTreeWindow()->TabStops(), (std::vector<int>{lead + 30, lead + 120, lead + 1200}));
        // Bitmap indexes are looked up through the first action's tree wrapper and compared for
        // the three actions.
        const CTarnTCTree& wrapper = *static_cast<CTarnAlertEventAction*>(d.GetActionList()->GetAt(0))->GetTCTree();
        for (int i = 0; i < 3; ++i) {
          auto* a = static_cast<CTarnAlertEventAction*>(d.GetActionList()->GetAt(i));
          // Index 1 is action 020, stored with run-when 1, and expects the second bitmap; the
          // other two expect the first.
          const int pair = i == 1 ? 1 : 0;
          EXPECT_EQ(a->GetBitmapIndex(), wrapper.GetBitmapIndex(kTarnAlertEventActionTreeKind, pair)) << i;
          EXPECT_EQ(a->GetBitmapIdA(), pair == 1 ? kTarnAlertEventActionBitmapB : kTarnAlertEventActionBitmapA);
          EXPECT_EQ(a->GetMenuId(), kTarnAlertEventActionMenu);
          EXPECT_EQ(a->GetTabStops(), (std::vector<int32_t>{30, 120, 1200}));
          EXPECT_EQ(a->GetTabStopUnit(), 9);
        }
        // Without this the comparisons above would also hold if both bitmaps had the same index.
        EXPECT_NE(wrapper.GetBitmapIndex(kTarnAlertEventActionTreeKind, 0),
                  wrapper.GetBitmapIndex(kTarnAlertEventActionTreeKind, 1));
        // The first node is current and selected.
        EXPECT_EQ(d.GetTreeWindow()->CurrentNode(), d.GetActionList()->GetAt(0)->GetNode());
      })
      .End(kIdCancel);
  EXPECT_EQ(h->OnCommand(kTarnCmdEditProperties), 1);
  // Closing releases every node; the actions go with the dialog.
  driver.Dialog(kTarnEventHandlerDialogId).Press(kIdCancel);
  // The test builds this dialog itself because the one behind OnCommand is gone when the command
  // returns. Command, handler, owner and session have to be set before DoModal, which loads the
  // actions with them.
  CTarnEventHandlerDlg dlg;
  dlg.SetCommand(kTarnCmdEditProperties);
  dlg.SetEventHandler(h);
  dlg.SetOwnerItem(h);
  dlg.SetSession(console_.get(), 1000, 20000);
  EXPECT_EQ(dlg.DoModal(), kIdCancel);
  EXPECT_EQ(dlg.GetTreeWindow()->FirstNode(), nullptr);
  ASSERT_EQ(dlg.GetActionList()->GetCount(), 3);
  // The actions outlive the tree's nodes here, so each has to forget its node; a pointer left
  // behind would refer to a node already released.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dlg.GetActionList()->GetAt(i)->GetNode(), nullptr) << i;
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty()) << First(ui);
}

// Insert in a new handler creates it first; Insert, Edit (button, double click, menu) and
// Delete then work on the actions in the tree.
TEST_F(EventHandlerActions, InsertCreatesTheHandlerFirstAndTheTreeCarriesTheActions) {
  CTarnAlertEventHandler* seed = Handler(console_, "QORT.*", "SEED", kNewDefaults);
  const std::string name = "QORT.DB1.EVB";
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  // Queues the answers to one new-action dialog. The suggested text is copied into the inner
  // lambda, because the script runs after this call has returned. The field shows "10" where the
  // stored sequence is "010".
  auto newStandard = [&](const char* suggested) {
    driver.Dialog(kTarnNewActionDialogId)
        .Do([suggested](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemText(kIdcNewActionSequence), suggested); })
        .Press(kIdcNewActionFromType)
        .Choose(kIdcNewActionTypes, "STANDARD")
        .Press(kIdOk);
  };
  // Looks the node up by index at the moment it is needed: once 010 is deleted, index 0 stands for
  // 020.
  auto node = [](CTarnEventHandlerDlg& d, int i) { return d.GetActionList()->GetAt(i)->GetNode(); };
  // The rectangle is in the coordinates of the tree's viewport, so the click below has to go to
  // the viewport too.
  auto centre = [](CTarnEventHandlerDlg& d, vzk::tctree::TcNode* n) {
    return d.GetTreeWindow()->visualItemRect(vzk::tctree::TcTree::ItemOf(n)).center();
  };
  // Insert is pressed three times before the first action exists: answered No, answered Yes
  // without an entity, and answered Yes with the name complete. The first two must leave the
  // dialog in insert mode with its name boxes open.
  driver.Dialog(kTarnEventHandlerDialogId)
      .Press(kIdcEhInsert)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(static_cast<CTarnEventHandlerDlg&>(d).GetCommand(), kTarnCmdInsert);
        EXPECT_EQ(d.ItemText(kIdCancel), "Cancel");
      })
      .Type(kIdcEhServer, "QORT")
      .Type(kIdcEhEventId, "EVB")
      .Press(kIdcEhInsert)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(static_cast<CTarnEventHandlerDlg&>(d).GetCommand(), kTarnCmdInsert);
        EXPECT_TRUE(d.Item(kIdcEhEntity)->isEnabled());
      })
      .Type(kIdcEhEntity, "DB1")
      .Press(kIdcEhInsert)
      .Do([&](vzk::ui::Dialog& dlg) {
        auto& d = static_cast<CTarnEventHandlerDlg&>(dlg);
        // Once the handler is created the same dialog goes on as an edit: the name is locked and
        // Cancel reads Close, since closing no longer takes the handler back.
        EXPECT_EQ(d.GetCommand(), kTarnCmdEditProperties);
        EXPECT_EQ(d.ItemText(kIdCancel), "Close");
        for (int id = kIdcEhServer; id <= kIdcEhRefreshEventIds; ++id) EXPECT_FALSE(d.Item(id)->isEnabled()) << id;
        // The dialog now works on the created item and not on the seed it was opened from, so
        // later actions and the owner belong to the new handler.
        EXPECT_EQ(d.GetEventHandler(), Find(name));
        EXPECT_EQ(d.GetOwnerItem(), Find(name));
        EXPECT_EQ(Lines(d), Strings{"010\tSTANDARD\t{OBJECTNAME=QORT.ADMIN}\t "});
      })
      // With an action selected, Insert works through it.
      .Press(kIdcEhInsert)
      .Do([&](vzk::ui::Dialog& dlg) {
        auto& d = static_cast<CTarnEventHandlerDlg&>(dlg);
        EXPECT_EQ(Lines(d).size(), 2u);
        // The second insert leaves the first action current, so the Edit button pressed next
        // reaches 010.
        EXPECT_EQ(d.GetTreeWindow()->CurrentNode(), node(d, 0));
      })
      .Press(kIdcEhEdit)
      .Do([&](vzk::ui::Dialog& dlg) {
        auto& d = static_cast<CTarnEventHandlerDlg&>(dlg);
        // Set just before the editor is reached, so the format stored at the end tells which way
        // of opening it came last.
        g_rec.newFormat = "by double click";
        // The double click as the tree control reports it (its own tests take it from the mouse).
        emit d.GetTreeWindow()->itemDoubleClicked(vzk::tctree::TcTree::ItemOf(node(d, 1)), 0);
      })
      .Do([&](vzk::ui::Dialog& dlg) {
        auto& d = static_cast<CTarnEventHandlerDlg&>(dlg);
        // A right click selects its node first; the menu's Edit reaches that action.
        d.GetTreeWindow()->MakeCurrent(node(d, 0));
        g_rec.newFormat = "by menu";
        // The answer has to be there before the click, as the menu is opened and answered while
        // the click is handled.
        ui.menuAnswers = {kTarnCmdEditProperties};
        QTest::mouseClick(d.GetTreeWindow()->viewport(), Qt::RightButton, {}, centre(d, node(d, 1)));
        EXPECT_EQ(d.GetTreeWindow()->CurrentNode(), node(d, 1));
        // Back to the first action, so that the Delete button pressed next removes 010 and leaves
        // 020.
        d.GetTreeWindow()->MakeCurrent(node(d, 0));
      })
      .Press(kIdcEhDelete)
      .Do([&](vzk::ui::Dialog& dlg) {
        auto& d = static_cast<CTarnEventHandlerDlg&>(dlg);
        // A deleted action is freed later, not within the command. The wait runs the event loop
        // until nothing is pending for this dialog, and fails after ten seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return CTarnItemsToFree::PendingCount(&d) == 0; }, 10000));
        EXPECT_EQ(Lines(d), Strings{"020\tSTANDARD\t{OBJECTNAME=QORT.ADMIN}\t "});
        EXPECT_EQ(d.GetTreeWindow()->CurrentNode(), node(d, 0));
      })
      .Press(kIdCancel);
  // No leaves everything as it was; the first Yes runs into the message about the missing entity;
  // the second Yes creates the handler and goes on to the new-action dialog.
  driver.Box(kTextEhInsertFirst, kIdNo);
  driver.Box(kTextEhInsertFirst, kIdYes);
  driver.Box(kTextEhNoEntity, kIdOk);
  driver.Box(kTextEhInsertFirst, kIdYes);
  newStandard("10");
  newStandard("20");
  driver.Box("OK to delete QORT.DB1.EVB.010?", kIdYes);
  g_rec.newFormat = "by button";
  EXPECT_EQ(seed->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  // Three questions about inserting first, one message about the entity and one question before
  // the delete. The second action raised no question because the handler existed by then.
  EXPECT_EQ(ui.boxes.size(), 5u);
  ASSERT_EQ(ui.menus.size(), 1u);

  // The handler stays created after Close.
  EXPECT_NE(Find(name), nullptr);
  EXPECT_EQ(StoredLine(name), "5|1|1|0|1|5 Minutes");
  // Two inserts and three edits reached the recording editor, in the order of the script.
  ASSERT_EQ(g_rec.handed.size(), 5u);
  EXPECT_EQ(g_rec.handed[0].command, kTarnCmdInsert);
  EXPECT_EQ(g_rec.handed[0].objectMask, "QORT.DB1");
  EXPECT_EQ(g_rec.handed[0].eventId, "EVB");
  EXPECT_EQ(g_rec.handed[0].sequence, "010");
  EXPECT_EQ(g_rec.handed[1].sequence, "020");
  // The button edited 010, the double click 020 and the menu 020 again.
  const std::string edited[] = {"010", "020", "020"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(g_rec.handed[2 + i].command, kTarnCmdEditProperties) << i;
    ASSERT_NE(g_rec.handed[2 + i].eventAction, nullptr);
    EXPECT_EQ(g_rec.handed[2 + i].sequence, edited[i]) << i;
  }
  // Read from the alerter and not from the tree: 010 is gone there as well, and 020 holds the
  // format of its last edit, the one through the menu.
  const auto stored = StoredActions(name);
  EXPECT_EQ(stored.count("010"), 0u);
  ASSERT_EQ(stored.count("020"), 1u);
  EXPECT_EQ(stored.at("020").at("Format"), "by menu");
}

// An action list that cannot be read leaves the tree empty, and the rest of the dialog as
// it always is: OK then alters nothing it should not.
TEST_F(EventHandlerActions, AFailedActionLoadStillSetsUpTheFields) {
  const CTarnEventHandlerValues v = Values(6, 0, 1, 0, 1, "15", "Seconds");
  CommandOk("create eventhandler QORT.HOST1.EVC" + Options(v));
  CTarnAlertEventHandler* h = Handler(console_, "QORT.HOST1", "EVC", v, alertadmin::kStoppedWaitMs);
  // Stopped only after the handler is stored, as the create command needs the alerter. The item's
  // short wait lets the load of the actions time out.
  StopAlerter();
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  // The failure shows while the dialog sets itself up, before it is on the screen.
  driver.Box("", kIdOk);
  driver.Dialog(kTarnEventHandlerDialogId)
      .Do([](vzk::ui::Dialog& dlg) {
        auto& d = static_cast<CTarnEventHandlerDlg&>(dlg);
        EXPECT_TRUE(Lines(d).empty());
        EXPECT_EQ(Entries(d, kIdcEhDisplayUnit), (Strings{"Seconds", "Minutes", "Hours", "Days"}));
        EXPECT_EQ(d.ItemText(kIdcEhDisplayUnit), "Seconds");
        for (int id = kIdcEhServer; id <= kIdcEhRefreshEventIds; ++id) EXPECT_FALSE(d.Item(id)->isEnabled()) << id;
        // The length limits belong to the setup that has to happen even though the load before it
        // failed; without them the fields would take longer texts than in a normal opening.
        EXPECT_EQ(d.ItemAs<QLineEdit>(kIdcEhPriority)->maxLength(), 10);
        EXPECT_EQ(d.ItemAs<QLineEdit>(kIdcEhDisplayTime)->maxLength(), 8);
        EXPECT_EQ(d.ItemAs<QComboBox>(kIdcEhServer)->lineEdit()->maxLength(), 127);
        // Filling the fields must not count as a change, or the OK below would send an alter to an
        // alerter that does not answer.
        EXPECT_EQ(d.IsModified(), 0);
      })
      // The numeric edit takes digits only.
      .Key(kIdcEhPriority, Qt::Key_End)
      .Key(kIdcEhPriority, Qt::Key_X)
      .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemText(kIdcEhPriority), "6"); })
      .Press(kIdOk);
  EXPECT_EQ(h->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  // The alerter has to run again before the store is read, since StoredLine gets its row from the
  // alerter.
  ResumeAlerter();
  ASSERT_FALSE(ui.boxes.empty());
  EXPECT_EQ(ui.boxes[0].text.rfind(std::string(kTextEhListActions) + "\nTimeout encountered", 0), 0u)
      << ui.boxes[0].text;
  // The row is as it was created: OK after the failed load sent no alter, and the rejected X did
  // not change the priority.
  EXPECT_EQ(StoredLine("QORT.HOST1.EVC"), "6|0|1|0|1|15 Seconds");
}

}  // namespace
