// The SNMP trap template and action editors on the frame, against the real server and
// alerter: the lists and special edits, the destination buttons, the checks, stored codes
// mapped back, a field that would not read back, a user without the capability, and end to
// end the trap that the alerter then sends to Debian's snmptrapd for each variable type.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "editor_fixture.h"
#include "testkit/eventually.h"
#include "testkit/snmptrapd.h"
#include "vzkmon/new_action_dlg.h"
#include "vzkmon/new_template_dlg.h"
#include "vzkmon/snmp_trap_action_dlg.h"
#include "vzkmon/snmp_trap_template_dlg.h"

namespace {

using editortest::CurrentTab;
using editortest::Definition;
using editortest::kEvent;
using editortest::kMask;
using editortest::Row;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;

// Dialog 933's ids.
constexpr int kName = 9482, kTab = 9483, kBroadcast = 9485, kIpAddress = 9486, kAddress = 9487, kCommunity = 9489,
              kObjectId = 9491, kTrapType = 9493, kSpecific = 9495, kVarObjectId = 9498, kVarType = 9500,
              kValue = 9502;
// Dialog 932's.
constexpr int kABroadcast = 9446, kAIpAddress = 9447, kAAddress = 9448, kACommunity = 9450, kAVarType = 9461,
              kAValue = 9463;

// The data of a template whose fields were left alone. The empty DEST_IPADDR means Broadcast,
// TRAPTYPE=6 is the zero-based place of Enterprise Specific in its list, and VARTYPE=4 is the code
// shown as String.
constexpr const char* kDefault =
    "{VARCOUNT=1;DEST_IPADDR={};COMMUNITY={public};OBJECTID={};TRAPTYPE=6;TRAPSPECIFIC=0;VAROBJECTID={};VARTYPE=4;"
    "VARVALUE={}}";

// Returns the entries in list order, which matters because the trap type is stored by position. A
// missing combo box gives an empty list, so the comparison fails without a crash.
std::vector<std::string> Items(vzk::ui::Dialog& d, int id) {
  std::vector<std::string> out;
  auto* box = d.ItemAs<QComboBox>(id);
  for (int i = 0; box != nullptr && i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
  return out;
}

// Has no null check, so the id must be that of a combo box in the open dialog. With no entry
// selected the text is empty.
std::string Combo(vzk::ui::Dialog& d, int id) { return d.ItemAs<QComboBox>(id)->currentText().toStdString(); }

// Typed key by key into an empty field: the refused characters beep and are dropped.
std::function<void(vzk::ui::Dialog&)> Keys(int id, const char* typed, const char* kept) {
  // The step runs later, when the dialog is open, so everything is captured by value. The two
  // texts are captured as pointers and must outlive the script, as string literals do.
  return [=](vzk::ui::Dialog& d) {
    auto* e = d.ItemAs<QLineEdit>(id);
    e->setFocus();
    e->clear();
    QTest::keyClicks(e, typed);
    EXPECT_EQ(e->text().toStdString(), kept) << id;
  };
}

// SNMPTRAP is one of the alerter's own action types.
class SnmpTemplate : public editortest::TemplateEditors {};

TEST_F(SnmpTemplate, ANewTemplateShowsTheListsAndBroadcastAndWritesTheDefaultText) {
  // The parent receives the Insert command and opens the editor. AddDef puts it in the console
  // alone; it takes CreateOnServer to make a definition in the alerter.
  CTarnAlertActionDef* parent = AddDef("PARENT", Definition("SNMPTRAP", kDefault));
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  // One Insert opens two dialogs in turn: the type is chosen here, and OK leads on to that kind's
  // editor, so both scripts are queued before the command.
  driver.Dialog(kTarnNewTemplateDialogId).Choose(kIdcNewTemplateType, "SNMPTRAP").Press(kIdOk);
  driver.Dialog(kSnmpTrapTemplateDlgId)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "SNMP Trap Template");
        EXPECT_EQ(Items(d, kTrapType), (std::vector<std::string>{"Cold Start", "Warm Start", "Link Down", "Link Up",
                                                                 "Authorization Failure", "Neighbor Loss",
                                                                 "Enterprise Specific"}));
        EXPECT_EQ(Items(d, kVarType),
                  (std::vector<std::string>{"Boolean", "Integer", "String", "NULL", "Object Identifier", "IP Address",
                                            "Time Ticks", "Unsigned Integer", "Counter", "Guage"}));
        EXPECT_EQ(d.IsButtonChecked(kBroadcast), 1);
        EXPECT_EQ(d.IsButtonChecked(kIpAddress), 0);
        EXPECT_FALSE(d.Item(kAddress)->isVisible());
        EXPECT_FALSE(d.Item(kAddress)->isEnabled());
        EXPECT_EQ(d.ItemText(kCommunity), "public");
        EXPECT_EQ(Combo(d, kTrapType), "Enterprise Specific");
        EXPECT_EQ(Combo(d, kVarType), "String");
        // The specific number is shown empty in a new template but is written as TRAPSPECIFIC=0,
        // as the stored data below shows.
        for (int id : {kObjectId, kSpecific, kVarObjectId, kValue}) EXPECT_EQ(d.ItemText(id), "") << id;
      })
      .Type(kName, "trap1")
      .Press(kIdOk);
  EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(ui.boxes.empty()) << First(ui);
  // The name was typed as trap1 and is stored in upper case. Were it missing, the row would be
  // empty and the at calls would throw, which fails the test.
  const Row r = StoredDefs()["TRAP1"];
  EXPECT_EQ(r.at("Type"), "SNMPTRAP");
  EXPECT_EQ(r.at("Data"), kDefault);
  EXPECT_EQ(r.at("Format"), "");
}

// The plain radio buttons only notify: the dialog sets both checks, and the address edit
// follows them, hidden and disabled under Broadcast at every tab switch, its text kept.
TEST_F(SnmpTemplate, TheDestinationButtonsHideTheAddressKeepingItsTextAndTheChecksComeInOrder) {
  CTarnAlertActionDef* parent = AddDef("PARENT", Definition("SNMPTRAP", kDefault));
  // Builds a step that checks both buttons and the address edit together. The flag is captured by
  // value because the step runs long after this call has returned.
  const auto shows = [](bool ip) {
    return [ip](vzk::ui::Dialog& d) {
      EXPECT_EQ(d.IsButtonChecked(kBroadcast), ip ? 0 : 1);
      EXPECT_EQ(d.IsButtonChecked(kIpAddress), ip ? 1 : 0);
      EXPECT_EQ(d.Item(kAddress)->isVisible(), ip);
      EXPECT_EQ(d.Item(kAddress)->isEnabled(), ip);
    };
  };
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnNewTemplateDialogId).Choose(kIdcNewTemplateType, "SNMPTRAP").Press(kIdOk);
  // Each OK is made to fail at the next check in line: first the address is empty, then the trap
  // type is cleared, and last no condition type is set. The dialog stays open after each box, so
  // one run covers the whole order.
  driver.Dialog(kSnmpTrapTemplateDlgId)
      .Type(kName, "trap2")
      .Press(kIpAddress)
      .Do(shows(true))
      .Choose(kTab, "Condition")
      .Press(kIdOk)  // no address: the General tab, before the trap type
      .Do([](vzk::ui::Dialog& d) {
        // Index 0 is the General tab, to which the refused OK has switched back from Condition.
        // Clearing the trap type now prepares the next refusal.
        EXPECT_EQ(CurrentTab(d, kTab), 0);
        d.ItemAs<QComboBox>(kTrapType)->setCurrentIndex(-1);
      })
      .Do(shows(true))
      .Do(Keys(kAddress, "host-1_a.b :x", "host-1_a.bx"))
      .Choose(kTab, "Delay / Repeat / Retry")
      .Press(kIdOk)  // no trap type
      .Do(shows(true))
      .Choose(kTrapType, "Link Up")
      .Type(kCommunity, "c;{d}")  // a ";" and braces that balance read back
      .Do(Keys(kObjectId, "1.3a b.6", "1.3.6"))
      .Do(Keys(kVarObjectId, "1.x3.6.1 ", "1.3.6.1"))
      .Do(Keys(kSpecific, "12a3", "123"))
      .Press(kBroadcast)
      .Do(shows(false))
      .Choose(kTab, "Delay / Repeat / Retry")
      .Choose(kTab, "General")
      .Do(shows(false))
      .Press(kIpAddress)
      .Do(shows(true))
      .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemText(kAddress), "host-1_a.bx"); })
      .Press(kBroadcast)
      .Choose(kTab, "Condition")
      .Check(kIdcCondStandard, 0)
      .Check(kIdcCondSet, 0)
      .Check(kIdcCondReset, 0)
      .Press(kIdOk)  // the condition check comes last
      .Check(kIdcCondStandard, 1)
      .Press(kIdOk);
  // The boxes are queued in the order of the checks, so a changed order of checks makes the test
  // fail.
  driver.Box(kTextSnmpTrapAddress, kIdOk);
  driver.Box(kTextSnmpTrapTrapType, kIdOk);
  driver.Box(kTextConditionTypes, kIdOk);
  EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  // Link Up is the fourth entry, hence TRAPTYPE=3. The community c;{d} gains one outer pair of
  // braces. The hidden address still holds its text, but Broadcast is chosen at OK, so DEST_IPADDR
  // is written empty.
  EXPECT_EQ(StoredDefs()["TRAP2"].at("Data"),
            "{VARCOUNT=1;DEST_IPADDR={};COMMUNITY={c;{d}};OBJECTID={1.3.6};TRAPTYPE=3;TRAPSPECIFIC=123;"
            "VAROBJECTID={1.3.6.1};VARTYPE=4;VARVALUE={}}");
}

// Stored codes outside the lists open as the kind's defaults and are written back as theirs;
// keys in any case and VARCOUNT are written as the format has them.
TEST_F(SnmpTemplate, StoredCodesAreMappedBackAndWrittenAsTheFormatHasThem) {
  // Each row gives the stored text, what the editor must show for it and what OK must write.
  // TRAPTYPE=7 is past the last position 6 and becomes 6, while VARTYPE=3 has no entry and becomes
  // 4. In the last row 71 selects Unsigned Integer, the eighth entry, so variable types are stored
  // as codes and not as positions.
  const struct {
    const char* stored;
    const char* trapType;
    const char* varType;
    bool ip;
    const char* written;
  } cases[] = {
      {"{VARCOUNT=0;DEST_IPADDR={192.0.2.7};COMMUNITY={c};OBJECTID={1.3};TRAPTYPE=7;TRAPSPECIFIC=0;VAROBJECTID={1.4};"
       "VARTYPE=3;VARVALUE={v}}",
       "Enterprise Specific", "String", true,
       "{VARCOUNT=1;DEST_IPADDR={192.0.2.7};COMMUNITY={c};OBJECTID={1.3};TRAPTYPE=6;TRAPSPECIFIC=0;VAROBJECTID={1.4};"
       "VARTYPE=4;VARVALUE={v}}"},
      {"{varcount=5;community={c};traptype=-1;trapspecific=9;vartype=68;varvalue={v}}", "Enterprise Specific", "String",
       false, "{VARCOUNT=1;DEST_IPADDR={};COMMUNITY={c};OBJECTID={};TRAPTYPE=6;TRAPSPECIFIC=9;VAROBJECTID={};VARTYPE=4;"
              "VARVALUE={v}}"},
      {"{VARCOUNT=2;TRAPTYPE=4;VARTYPE=71;VARVALUE={3000000000}}", "Authorization Failure", "Unsigned Integer", false,
       "{VARCOUNT=1;DEST_IPADDR={};COMMUNITY={};OBJECTID={};TRAPTYPE=4;TRAPSPECIFIC=0;VAROBJECTID={};VARTYPE=71;"
       "VARVALUE={3000000000}}"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const std::string name = "MAP" + std::to_string(++n);
    // The definition is made by a direct command because the editor would not write such codes.
    // The format text old is there so that its disappearance after OK can be seen.
    CommandOk("create actiondef " + name + ";type=SNMPTRAP;data={" + c.stored + "};format={old};RunWhen=ALWAYS;");
    // The console's item gets the same text as the alerter, since the editor fills its fields from
    // the item.
    CTarnAlertActionDef* def = AddDef(name, Definition("SNMPTRAP", c.stored));
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kSnmpTrapTemplateDlgId)
        .Do([&](vzk::ui::Dialog& d) {
          EXPECT_EQ(Combo(d, kTrapType), c.trapType);
          EXPECT_EQ(Combo(d, kVarType), c.varType);
          EXPECT_EQ(d.IsButtonChecked(kIpAddress), c.ip ? 1 : 0);
          EXPECT_EQ(d.Item(kAddress)->isVisible(), c.ip);
          // The last row has no TRAPSPECIFIC at all, and still the field of an existing template
          // is not empty.
          EXPECT_EQ(d.ItemText(kSpecific).empty(), false);
        })
        .Press(kIdOk);
    EXPECT_EQ(def->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty()) << First(ui);
    const Row r = StoredDefs()[name];
    EXPECT_EQ(r.at("Data"), c.written);
    EXPECT_EQ(r.at("Format"), "");
  }
}

TEST_F(SnmpTemplate, ATextThatWouldNotReadBackIsRefusedByFieldAndAUserWithoutTheCapabilityCannotSave) {
  CTarnAlertActionDef* parent = AddDef("PARENT", Definition("SNMPTRAP", kDefault));
  // One row has a closing brace without its opening one, the other a single double quote. Either
  // would upset the reading of the braced values in the stored data.
  const struct {
    int id;
    const char* value;
    const char* message;
  } cases[] = {
      {kCommunity, "pub}lic", "Community must have its braces balanced and its double quotes paired"},
      {kValue, "say \"hi", "Value must have its braces balanced and its double quotes paired"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The helper runs a complete refused attempt: it is told the type, the dialog with its name
    // and tab ids, the step that spoils one field, and the message to expect.
    RefusedNewTemplate(parent, {"SNMPTRAP", kSnmpTrapTemplateDlgId, kName, kTab},
                       [&](testkit::DialogStep& s) { s.Type(c.id, c.value); }, c.message);
  }
  // The alerter refuses a user without the capability, and its reason is shown.
  CTarnAlertActionDef* noCap = AddDef("NOCAP", Definition("SNMPTRAP", kDefault), none_.get());
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnNewTemplateDialogId).Choose(kIdcNewTemplateType, "SNMPTRAP").Press(kIdOk);
  // The community {a;b} is balanced and passes the editor's own checks, so the request does reach
  // the alerter and the refusal shown is the alerter's.
  driver.Dialog(kSnmpTrapTemplateDlgId).Type(kName, "NOPE").Type(kCommunity, "{a;b}").Press(kIdOk);
  driver.Box("", kIdOk);
  EXPECT_EQ(noCap->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  ASSERT_EQ(ui.boxes.size(), 1u);
  // Only a fragment of the reason is compared, so the rest of the alerter's wording may change.
  EXPECT_NE(ui.boxes[0].text.find("lacks the"), std::string::npos) << ui.boxes[0].text;
  EXPECT_EQ(StoredDefs().count("BAD"), 0u);
  EXPECT_EQ(StoredDefs().count("NOPE"), 0u);
}

class SnmpAction : public editortest::ActionEditors {
 protected:
  // Makes a first action, 001, both in the console and in the alerter, for Insert to run on. The
  // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
  CTarnAlertEventAction* Parent() {
    CTarnAlertEventAction* p = AddAction("001", Tivoli());
    testkit::UiRecorder ui;
    EXPECT_EQ(p->CreateOnServer(), 1) << First(ui);
    return p;
  }
  // The data is put between braces as it is, so the caller must pass text whose braces balance.
  void MakeTemplate(const std::string& name, const std::string& data) {
    CommandOk("create actiondef " + name + ";type=SNMPTRAP;data={" + data + "};format={};RunWhen=ALWAYS;");
  }
  // Only queues the steps, so it has to be called before the command that opens the dialog. The
  // template name must be spelled as the list shows it, in upper case.
  static void FromTemplate(testkit::DialogDriver& driver, const char* name, const char* sequence) {
    driver.Dialog(kTarnNewActionDialogId)
        .Choose(kIdcNewActionTemplates, name)
        .Type(kIdcNewActionSequence, sequence)
        .Press(kIdOk);
  }
};

// A click on either destination button is a change: the action is created in full.
TEST_F(SnmpAction, EachDestinationClickSetsTheChangeFlag) {
  const std::string data =
      "{VARCOUNT=1;DEST_IPADDR={192.0.2.9};COMMUNITY={ops};OBJECTID={1.3.6};TRAPTYPE=6;TRAPSPECIFIC=4;"
      "VAROBJECTID={1.3.6.1};VARTYPE=2;VARVALUE={7}}";
  MakeTemplate("SNT", data);
  CTarnAlertEventAction* parent = Parent();
  // The IP address button is already on when the editor opens, so the first row changes no value,
  // and still its click must count as a change. The second row really switches to Broadcast.
  const struct {
    int button;
    const char* sequence;
    const char* dest;
  } cases[] = {{kAIpAddress, "10", "192.0.2.9"}, {kABroadcast, "11", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sequence);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    FromTemplate(driver, "SNT", c.sequence);
    driver.Dialog(kSnmpTrapActionDlgId)
        .Do([](vzk::ui::Dialog& d) {
          EXPECT_EQ(d.windowTitle().toStdString(), "SNMP Trap");
          EXPECT_EQ(d.IsButtonChecked(kAIpAddress), 1);
          EXPECT_EQ(d.ItemText(kAAddress), "192.0.2.9");
          EXPECT_EQ(d.ItemText(kACommunity), "ops");
          EXPECT_EQ(Combo(d, kAVarType), "Integer");
          // Filling the fields from the template must not set the flag, or an untouched action
          // would be stored in full instead of by reference to its template.
          EXPECT_EQ(dynamic_cast<CTarnActionEditorFrame&>(d).GetChanged(), 0);
        })
        .Press(c.button)
        .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(dynamic_cast<CTarnActionEditorFrame&>(d).GetChanged(), 1); })
        .Press(kIdOk);
    EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty()) << First(ui);
    // Sequences are stored with three digits, so a typed 10 is found under 010.
    const Row r = StoredActions()[std::string("0") + c.sequence];
    // A value of 0 says that the action carries its own data. Accepted without a change, it would
    // be stored with 1, as the end to end test expects.
    EXPECT_EQ(r.at("UseTemplate"), "0");
    EXPECT_NE(r.at("Data").find(std::string("DEST_IPADDR={") + c.dest + "}"), std::string::npos) << r.at("Data");
  }
}

// The trap port is the alerter's own setting; the editors make the template and the action.
class SnmpEndToEnd : public SnmpAction {
 protected:
  // The order matters: the trap receiver must be listening before its port is known, and the port
  // must be in the settings before the base class brings up the server whose alerter reads it.
  void SetUp() override {
    ASSERT_TRUE(trapd_.Start()) << trapd_.error();
    srv_.tree.Long("Agents/ALERTER", "SnmpTrapPort", trapd_.port());
    SnmpAction::SetUp();
  }
  testkit::Snmptrapd trapd_;
};

TEST_F(SnmpEndToEnd, TheTrapThatArrivesIsTheOneTheEditorsDescribedForEachVariableType) {
  CTarnAlertActionDef* defParent = AddDef("PARENT", Definition("SNMPTRAP", kDefault));
  // One recorder serves all the dialogs of this test, so each check for no boxes also covers the
  // steps before it.
  testkit::UiRecorder ui;
  {
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTarnNewTemplateDialogId).Choose(kIdcNewTemplateType, "SNMPTRAP").Press(kIdOk);
    driver.Dialog(kSnmpTrapTemplateDlgId)
        .Type(kName, "wire")
        .Press(kIpAddress)
        .Type(kAddress, "127.0.0.1")
        .Type(kCommunity, "ops")
        .Type(kObjectId, "1.3.6.1.4.1.4242")
        .Type(kSpecific, "42")
        .Type(kVarObjectId, "1.3.6.1.4.1.4242.7")
        .Choose(kVarType, "Integer")
        .Type(kValue, "-7")
        .Press(kIdOk);
    EXPECT_EQ(defParent->OnCommand(kTarnCmdInsert), 1);
    ASSERT_TRUE(driver.Finished());
    ASSERT_TRUE(ui.boxes.empty()) << First(ui);
  }
  // The parent item only opens the editor: the handler holds no other action.
  CTarnAlertEventAction* parent = AddAction("001", Definition("SNMPTRAP", kDefault));
  {
    testkit::DialogDriver driver(ui);
    FromTemplate(driver, "WIRE", "20");
    // OK without a change leaves the action as a reference to its template, which the UseTemplate
    // check below confirms. The first trap therefore carries the template's own values.
    driver.Dialog(kSnmpTrapActionDlgId).Press(kIdOk);
    EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
    ASSERT_TRUE(driver.Finished());
    ASSERT_TRUE(ui.boxes.empty()) << First(ui);
  }
  ASSERT_EQ(StoredActions()["020"].at("UseTemplate"), "1");
  // The item's name is made of the mask, the event and the three-digit sequence. This new action
  // is the one edited from here on, not the parent that opened the editor.
  auto* action =
      dynamic_cast<CTarnAlertEventAction*>(host_.roots.FindByName(std::string(kMask) + "." + kEvent + ".020"));
  ASSERT_NE(action, nullptr);

  // Time Ticks count hundredths of a second: 1d 2:3:4 is 93784 seconds, or 9378400, and the .5
  // adds 5 to give 9378405. The large numbers lie beyond the signed 32-bit range, with 4294967295
  // the highest unsigned value, so a signed conversion on the way would show.
  const struct {
    const char* type;
    const char* value;
    const char* shown;  // empty: the alerter cannot encode the type
  } cases[] = {
      {"Integer", "-7", "INTEGER: -7"},  // the template's, by reference
      {"Boolean", "1", ""},
      {"String", "disk full", "Hex-STRING: 64 69 73 6B 20 66 75 6C 6C"},
      {"NULL", "x", "NULL"},
      {"Object Identifier", "1.3.6.1.2.1.1.5.0", "OID: .1.3.6.1.2.1.1.5.0"},
      {"IP Address", "10.1.2.3", "IpAddress: 10.1.2.3"},
      {"Time Ticks", "1d 2:3:4.5", "Timeticks: (9378405)"},
      {"Unsigned Integer", "3000000000", "3000000000"},
      {"Counter", "4294967295", "Counter32: 4294967295"},
      {"Guage", "2147483648", "Gauge32: 2147483648"},
  };
  // The two counters part company at Boolean, which has a round but no trap: ten rounds give nine
  // traps. The number of traps picks the newest one, the number of rounds names the event's
  // object.
  size_t seen = 0;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // The first round leaves the action alone so that the template's values are sent. Later rounds
    // edit the same action, and each edit has to be stored before its event goes out.
    if (n > 0) {
      testkit::DialogDriver driver(ui);
      driver.Dialog(kSnmpTrapActionDlgId).Choose(kAVarType, c.type).Type(kAValue, c.value).Press(kIdOk);
      EXPECT_EQ(action->OnCommand(kTarnCmdEditProperties), 1);
      ASSERT_TRUE(driver.Finished());
      ASSERT_TRUE(ui.boxes.empty()) << First(ui);
    }
    // An object of its own each time: a duplicate event would not run the action again.
    srv_.SendEvent("QORT.DB" + std::to_string(++n), kEvent, "event");
    if (*c.shown == '\0') {
      // No trap can be waited for here, so the alerter's complaint in the log is the sign that the
      // event was handled. Without this wait the next edit could overtake it.
      ASSERT_TRUE(testkit::Eventually([&] { return srv_.Count("Unknown variable type!") > 0; }, 30000)) << srv_.Log();
      continue;
    }
    ASSERT_TRUE(trapd_.WaitForTraps(++seen, 30000)) << srv_.Log();
    const std::string trap = trapd_.Traps()[seen - 1];
    // The blank after 42 is part of the pattern, so that a specific number such as 420 would not
    // match.
    EXPECT_NE(trap.find("e=.1.3.6.1.4.1.4242 g=6 s=.42 "), std::string::npos) << trap;
    EXPECT_NE(trap.find("c=TRAP, SNMP v1, community ops"), std::string::npos) << trap;
    EXPECT_NE(trap.find(".1.3.6.1.4.1.4242.7 = " + std::string(c.shown)), std::string::npos) << trap;
  }
  // Shows that nothing was sent beyond the expected traps, above all none for the type that could
  // not be encoded.
  EXPECT_EQ(trapd_.Traps().size(), seen);

  // Broadcast is the stored data's empty address.
  testkit::DialogDriver driver(ui);
  driver.Dialog(kSnmpTrapActionDlgId).Press(kABroadcast).Press(kIdOk);
  EXPECT_EQ(action->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_NE(StoredActions()["020"].at("Data").find("DEST_IPADDR={};"), std::string::npos);
}

}  // namespace
