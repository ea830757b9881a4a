// The page template and action editors on the frame, against the real server and alerter:
// the page-type buttons and what they enable, the three checks, a numeric page without pager
// id and password, the texts of an alphanumeric page, the message read back from the format,
// and end to end the page that the alerter then sends through the paging stand-in.
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <filesystem>

#include "editor_fixture.h"
#include "testkit/eventually.h"
#include "tmsg/session.h"
#include "tsl/cfg.h"
#include "tsl/log.h"
#include "vzkmon/new_action_dlg.h"
#include "vzkmon/new_template_dlg.h"
#include "vzkmon/page_action_dlg.h"
#include "vzkmon/page_template_dlg.h"

namespace {

using editortest::Definition;
using editortest::kEvent;
using editortest::kMask;
using editortest::Row;
using vzk::ui::kIdCancel;
using vzk::ui::kIdOk;

// Dialog 931's ids.
constexpr int kName = 9404, kTab = 9405, kNumeric = 9407, kAlpha = 9408, kPhone = 9410, kPagerId = 9412,
              kPassword = 9414, kMessage = 9416, kConnect = 9418, kComplete = 9420;
// Dialog 924's.
constexpr int kANumeric = 9372, kAAlpha = 9373, kAPhone = 9375, kAPagerId = 9377, kAPassword = 9379,
              kAMessage = 9381, kAConnect = 9383, kAComplete = 9385;

// Splits text whose words each end in NUL and keeps empty words: "a", NUL, NUL, "b", NUL gives
// "a", "" and "b". The final NUL adds no extra word, because the position then equals the size. A
// last word without NUL is taken up to the end, and the break is needed there since npos + 1 would
// wrap to 0 and start over.
std::vector<std::string> Words(const std::string& nulSeparated) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < nulSeparated.size()) {
    const size_t end = nulSeparated.find('\0', at);
    out.push_back(nulSeparated.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// The buttons' checks and the pager id and password edits as the page type sets them.
std::function<void(vzk::ui::Dialog&)> Shows(int numeric, bool alpha) {
  // The fields are found by their distance from the numeric button, which is the same in both
  // dialogs: 9407 leads to 9408, 9412 and 9414, and 9372 to 9373, 9377 and 9379. The values are
  // captured by copy because the step runs later, when the driver reaches it.
  return [numeric, alpha](vzk::ui::Dialog& d) {
    EXPECT_EQ(d.IsButtonChecked(numeric), alpha ? 0 : 1);
    EXPECT_EQ(d.IsButtonChecked(numeric + 1), alpha ? 1 : 0);
    EXPECT_EQ(d.Item(numeric + 5)->isEnabled(), alpha);  // pager id
    EXPECT_EQ(d.Item(numeric + 7)->isEnabled(), alpha);  // password
  };
}

// The numeric edits keep their value while typed over; a whole text is set at once.
std::function<void(vzk::ui::Dialog&)> SetText(int id, const char* text) {
  // The pointer is captured, not the characters, so the text must still exist when the step runs;
  // the callers pass literals.
  return [id, text](vzk::ui::Dialog& d) { d.ItemAs<QLineEdit>(id)->setText(QString::fromLatin1(text)); };
}

class PageTemplate : public editortest::TemplateEditors {
 protected:
  void SetUp() override {
    TemplateEditors::SetUp();
    if (HasFatalFailure()) return;
    CommandOk("create actiontype PAGE;interface=1;");
  }
};

// Five OKs are pressed. The first finds no phone, the second no message, the third no pager id on
// what is by then an alphanumeric page, and the fourth an empty connect time-out; the fifth
// stores. The message is missing at the first OK as well, but the phone is judged before it.
TEST_F(PageTemplate, TheButtonsEnableThePagerFieldsTheChecksComeInOrderAndANumericPageDropsThem) {
  CTarnAlertActionDef* parent = AddDef("PARENT", Definition("PAGE", "{PAGETYPE=NUMERIC;PHONE={1}}", ""));
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnNewTemplateDialogId).Choose(kIdcNewTemplateType, "PAGE").Press(kIdOk);
  driver.Dialog(kPageTemplateDlgId)
      .Do([](vzk::ui::Dialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Page Template");
        EXPECT_EQ(d.ItemText(kConnect), "0");
        EXPECT_EQ(d.ItemText(kComplete), "0");
        // The password must not be readable on the screen while it is typed.
        EXPECT_EQ(d.ItemAs<QLineEdit>(kPassword)->echoMode(), QLineEdit::Password);
      })
      .Do(Shows(kNumeric, false))
      .Type(kName, "pg1")
      .Choose(kTab, "Condition")
      .Press(kIdOk)
      .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemAs<QTabBar>(kTab)->currentIndex(), 0); })
      .Type(kPhone, "555-0100")
      .Press(kIdOk)
      .Type(kMessage, "db down")
      .Press(kAlpha)
      .Do(Shows(kNumeric, true))
      .Press(kIdOk)
      .Type(kPagerId, "77")
      .Type(kPassword, "s3cret")
      .Press(kNumeric)
      .Do(Shows(kNumeric, false))
      .Do([](vzk::ui::Dialog& d) {
        // Switching to numeric disables the two edits but leaves their text, so a switch back
        // would not lose it. It is the save that drops them.
        EXPECT_EQ(d.ItemText(kPagerId), "77");
        EXPECT_EQ(d.ItemText(kPassword), "s3cret");
      })
      .Do(SetText(kConnect, ""))
      .Press(kIdOk)  // an emptied time-out is refused by the exchange
      .Do(SetText(kConnect, "30"))
      .Press(kIdOk);
  // The boxes are queued apart from the dialog's steps and are met in this order, one for each
  // refused OK.
  driver.Box(kTextPagePhone, kIdOk);
  driver.Box(kTextPageMessage, kIdOk);
  driver.Box(kTextPagePagerId, kIdOk);
  driver.Box("", kIdOk);
  EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
  EXPECT_TRUE(driver.Finished());
  const Row r = StoredDefs()["PG1"];
  // Neither 77 nor the password reaches the data, although both edits still held them.
  // COMPTIMEOUT=0 is the value the editor opened with.
  EXPECT_EQ(r.at("Data"), "{PAGETYPE=NUMERIC;PHONE={555-0100};CONNTIMEOUT=30;COMPTIMEOUT=0}");
  // The message is kept here and not in the data. On a numeric page the fourth and fifth fields,
  // pager id and password, are left empty, so that the message stays the sixth.
  EXPECT_EQ(r.at("Format"), "{@ACTION_ID@,@PAGETYPE@,@PHONE@,,,{db down},@CONNTIMEOUT@,@COMPTIMEOUT@}");
}

// Stored pages open with the message from the format's sixth field; ALPHA in any case is an
// alphanumeric page, anything else numeric, and a numeric page shows no pager id.
TEST_F(PageTemplate, StoredPagesOpenWithTheirMessageAndType) {
  // The first case stores a pager id that a numeric page must not show, and its message has a
  // comma that the braces keep inside one field. The second has a lower-case key and Alpha in
  // mixed case. The third has no PAGETYPE, which means numeric, and a sixth field without braces:
  // after a, b, c, d and e comes Disk full.
  const struct {
    const char* data;
    const char* format;
    bool alpha;
    const char* pagerId;
  } cases[] = {
      {"{PAGETYPE=NUMERIC;PHONE={555};PAGERID=9;CONNTIMEOUT=5;COMPTIMEOUT=6}",
       "{@ACTION_ID@,@PAGETYPE@,@PHONE@,,,{Disk, full},@CONNTIMEOUT@,@COMPTIMEOUT@}", false, ""},
      {"{pagetype=Alpha;PAGERID=X7;PAGERPW={pw};PHONE={555};CONNTIMEOUT=5;COMPTIMEOUT=6}",
       "{@ACTION_ID@,@PAGETYPE@,@PHONE@,@PAGERID@,@PAGERPW@,{Disk, full},@CONNTIMEOUT@,@COMPTIMEOUT@}", true, "X7"},
      {"{PHONE={555};CONNTIMEOUT=5;COMPTIMEOUT=6}", "{a,b,c,d,e,Disk full,g,h}", false, ""},
  };
  // Counts the cases from 1: it gives each definition its own name, ST1 to ST3, and picks the one
  // message without a comma, that of the third.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    const std::string name = "ST" + std::to_string(++n);
    // The same data and format go to the server by command and into the console's node by AddDef,
    // so the editor opens on a definition that both sides know.
    CommandOk("create actiondef " + name + ";type=PAGE;data={" + c.data + "};format={" + c.format + "};RunWhen=ALWAYS;");
    CTarnAlertActionDef* def = AddDef(name, Definition("PAGE", c.data, c.format));
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kPageTemplateDlgId)
        .Do(Shows(kNumeric, c.alpha))
        .Do([&](vzk::ui::Dialog& d) {
          EXPECT_EQ(d.ItemText(kMessage), n == 3 ? "Disk full" : "Disk, full");
          EXPECT_EQ(d.ItemText(kPhone), "555");
          EXPECT_EQ(d.ItemText(kPagerId), c.pagerId);
          EXPECT_EQ(d.ItemText(kPassword), c.alpha ? "pw" : "");
          EXPECT_EQ(d.ItemText(kConnect), "5");
          EXPECT_EQ(d.ItemText(kComplete), "6");
        })
        .End(kIdCancel);
    // The editor is cancelled, so this covers the reading alone; the check on the boxes shows that
    // it opened without a complaint.
    EXPECT_EQ(def->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
    EXPECT_TRUE(ui.boxes.empty()) << First(ui);
  }
}

TEST_F(PageTemplate, TextsThatWouldNotReadBackAreRefusedByField) {
  CTarnAlertActionDef* parent = AddDef("PARENT", Definition("PAGE", "{PAGETYPE=NUMERIC;PHONE={1}}", ""));
  // Each value would break the stored text. The pager id is written without braces, so 7;PHONE={1}
  // would add a second PHONE key; the brace in 555} would close the phone's value early; and the
  // one in a}b would do so to the message in the format.
  const struct {
    int id;
    const char* value;
    const char* message;
  } cases[] = {
      {kPagerId, "7;PHONE={1}", "Pager ID must not hold any of ; , { } \""},
      {kPhone, "555}", "Phone # must have its braces balanced and its double quotes paired"},
      {kMessage, "a}b", "Message must not hold a brace"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    testkit::UiRecorder ui;
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTarnNewTemplateDialogId).Choose(kIdcNewTemplateType, "PAGE").Press(kIdOk);
    // The fields first get valid values and then one of them is overwritten, so the box can be
    // traced to that field. Alphanumeric is chosen before typing because a numeric page has the
    // pager id disabled.
    driver.Dialog(kPageTemplateDlgId)
        .Type(kName, "BAD")
        .Press(kAlpha)
        .Type(kPhone, "555")
        .Type(kPagerId, "7")
        .Type(kMessage, "m")
        .Type(c.id, c.value)
        .Press(kIdOk)
        .End(kIdCancel);
    driver.Box(c.message, kIdOk);
    EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // Every attempt used the name BAD, so one look after the loop covers all three.
  EXPECT_EQ(StoredDefs().count("BAD"), 0u);
}

// The action editor stands on the action frame; the paging stand-in of testkit/ is the
// paging program of the PAGE action type, which binds the phone, pager id and password; one
// program for each page, so that its input ends.
class PageAction : public editortest::ActionEditors {
 protected:
  void SetUp() override {
    ActionEditors::SetUp();
    if (HasFatalFailure()) return;
    work_ = srv_.tree.root() + "/page";
    std::filesystem::create_directories(work_);
    // The words after the script's path are what the test later reads back: the work directory is
    // word 0, the action id 1, a fixed 0 is 2, and the page type, phone, pager id, password and
    // two time-outs are 3 to 8.
    CommandOk("create actiontype PAGE;interface=3;cmdline={" + std::string(VZK_SOURCE_DIR) +
              "/testkit/pager_standin.sh " + work_ +
              " @ACTION_ID@ 0 @PAGETYPE@ @PHONE@ @PAGERID@ @PAGERPW@ @CONNTIMEOUT@ @COMPTIMEOUT@};IPC=2;timeout=60;"
              "multiple=true;");
  }
  std::string work_;
};

// Follows one action through its whole life: made in the editor, stored, fired by an event, then
// edited to numeric and opened again. The drivers share one recorder, and the blocks end each
// driver before the next is made.
TEST_F(PageAction, AnAlphanumericPageMadeInTheEditorReachesThePagingProgram) {
  CTarnAlertEventAction* parent = AddAction("001", Definition("PAGE", "{PAGETYPE=NUMERIC;PHONE={1}}", ""));
  testkit::UiRecorder ui;
  {
    testkit::DialogDriver driver(ui);
    driver.Dialog(kTarnNewActionDialogId)
        .Press(kIdcNewActionFromType)
        .Choose(kIdcNewActionTypes, "PAGE")
        .Type(kIdcNewActionSequence, "5")
        .Press(kIdOk);
    driver.Dialog(kPageActionDlgId)
        .Do([](vzk::ui::Dialog& d) {
          EXPECT_EQ(d.windowTitle().toStdString(), "Page Action");
          EXPECT_EQ(d.ItemAs<QLineEdit>(kAPassword)->echoMode(), QLineEdit::Password);
          // Opening the editor must not count as a change; pressing the other type button does.
          // The cast to a reference throws if the dialog is not on the action frame.
          EXPECT_EQ(dynamic_cast<CTarnActionEditorFrame&>(d).GetChanged(), 0);
        })
        .Do(Shows(kANumeric, false))
        .Press(kAAlpha)
        .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(dynamic_cast<CTarnActionEditorFrame&>(d).GetChanged(), 1); })
        .Do(Shows(kANumeric, true))
        .Type(kAPagerId, "X")
        .Type(kAPhone, "555")
        .Type(kAMessage, "Disk full")
        .Do(SetText(kAConnect, "30"))
        .Do(SetText(kAComplete, "60"))
        .Press(kIdOk);
    EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
    ASSERT_TRUE(driver.Finished());
    ASSERT_TRUE(ui.boxes.empty()) << First(ui);
  }
  const Row r = StoredActions()["005"];
  // An alphanumeric page without a password is accepted and still writes the key, as PAGERPW={}.
  EXPECT_EQ(r.at("Data"), "{PAGETYPE=ALPHA;PAGERID=X;PAGERPW={};PHONE={555};CONNTIMEOUT=30;COMPTIMEOUT=60}");
  EXPECT_EQ(r.at("Format"), "{@ACTION_ID@,@PAGETYPE@,@PHONE@,@PAGERID@,@PAGERPW@,{Disk full},@CONNTIMEOUT@,@COMPTIMEOUT@}");
  // The node's name is made of mask, event and sequence, and the 5 that was typed appears there as
  // 005.
  auto* action = dynamic_cast<CTarnAlertEventAction*>(host_.roots.FindByName(std::string(kMask) + "." + kEvent + ".005"));
  ASSERT_NE(action, nullptr);
  // The password is masked in the action's line.
  EXPECT_EQ(action->NodeText().find("PAGERPW={}"), std::string::npos) << action->NodeText();

  // The stand-in puts its input in place first, then its words.
  srv_.SendEvent("QORT.DB1", kEvent, "db down");
  ASSERT_TRUE(testkit::Eventually([&] { return std::filesystem::exists(work_ + "/page.argv"); }, 30000))
      << srv_.Log();
  const std::vector<std::string> argv = Words(testkit::ReadFile(work_ + "/page.argv"));
  // Nine words are needed before the indexes below may be used, so this one is fatal.
  ASSERT_EQ(argv.size(), 9u) << testkit::ReadFile(work_ + "/page.argv");
  EXPECT_EQ(argv[3], "ALPHA");
  EXPECT_EQ(argv[4], "555");
  EXPECT_EQ(argv[5], "X");
  // The empty password still arrives as a word of its own; if it were dropped, the time-outs would
  // move to 6 and 7.
  EXPECT_EQ(argv[6], "");
  EXPECT_EQ(argv[7], "30");
  EXPECT_EQ(argv[8], "60");
  // The input is searched and not compared whole, because the action id comes before this part.
  // The password's field is empty between its commas, and the message keeps its braces.
  EXPECT_NE(testkit::ReadFile(work_ + "/page.input").find(",ALPHA,555,X,,{Disk full},30,60"), std::string::npos)
      << testkit::ReadFile(work_ + "/page.input");

  // Numeric again: the pager id and password leave the data; the message reads back.
  {
    // A password is typed before the switch to numeric, so that a filled field and not just an
    // empty one is shown to leave the data.
    testkit::DialogDriver driver(ui);
    driver.Dialog(kPageActionDlgId)
        .Do(Shows(kANumeric, true))
        .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemText(kAMessage), "Disk full"); })
        .Type(kAPassword, "pw")
        .Press(kANumeric)
        .Press(kIdOk);
    EXPECT_EQ(action->OnCommand(kTarnCmdEditProperties), 1);
    ASSERT_TRUE(driver.Finished());
    ASSERT_TRUE(ui.boxes.empty()) << First(ui);
  }
  EXPECT_EQ(StoredActions()["005"].at("Data"), "{PAGETYPE=NUMERIC;PHONE={555};CONNTIMEOUT=30;COMPTIMEOUT=60}");
  // A third opening shows that the saved numeric action reads back: the data holds no message, so
  // the text shown must come from the format.
  testkit::DialogDriver driver(ui);
  driver.Dialog(kPageActionDlgId)
      .Do(Shows(kANumeric, false))
      .Do([](vzk::ui::Dialog& d) { EXPECT_EQ(d.ItemText(kAMessage), "Disk full"); })
      .End(kIdCancel);
  EXPECT_EQ(action->OnCommand(kTarnCmdEditProperties), 1);
  EXPECT_TRUE(driver.Finished());
}

// The console session's message trace into log/CONSOLE.log; it outlives the session, which
// traces its logoff.
struct Trace {
  HCFG cfg = nullptr;
  TSL_LOG* log = nullptr;
  // Returns void because the fatal assertions used in it need that. The settings are written
  // before the log is opened on them, and the session gets its configuration before the trace log.
  void Bind(const std::string& root, HTSESS s) {
    cfg = TSL_CfgOpen((root + "/console.cfg").c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(cfg));
    const std::string dir = root + "/log";
    const int32_t on = 1, all = -1;
    // The length given counts the terminating NUL, hence the + 1.
    TSL_CfgWrite(cfg, "LOGFILE/CONSOLE", "PATH", T_STRING, static_cast<long>(dir.size() + 1), dir.c_str());
    TSL_CfgWrite(cfg, "LOGFILE/CONSOLE", "MSGTRACE", T_LONG, 4, &on);
    TSL_CfgWrite(cfg, "LOGFILE/CONSOLE", "MSGTRACEBYTES", T_LONG, 4, &all);
    log = TSL_LogOpenEx(cfg, "CONSOLE", 0, 1);
    ASSERT_FALSE(TIPC_IsBadPointer(log));
    ASSERT_EQ(TSESS_SetConfig(s, cfg), 0);
    ASSERT_EQ(TSESS_SetTraceLog(s, log), 0);
  }
  // Closes in reverse order of opening: the log was opened on the configuration and goes first.
  // The null checks cover a Bind that was not called or stopped before the log was opened.
  ~Trace() {
    if (log != nullptr) TSL_LogClose(log);
    if (cfg != nullptr) TSL_CfgClose(cfg);
  }
};

// The pager password goes to the alerter as typed, but the console's trace of the command
// masks it.
TEST_F(PageAction, ThePagerPasswordStaysOutOfTheConsolesTrace) {
  // Locals are destroyed in reverse order, so the trace has to be declared before the session to
  // be still open at its logoff.
  Trace trace;
  testkit::Session traced;
  ASSERT_TRUE(traced.Login(srv_.server, "ADMIN", testkit::kAdminPassword));
  trace.Bind(srv_.tree.root(), traced.get());
  // The parent is given the traced session, so that the command the insert sends passes through
  // the trace.
  CTarnAlertEventAction* parent =
      AddAction("001", Definition("PAGE", "{PAGETYPE=NUMERIC;PHONE={1}}", ""), traced.get());
  testkit::UiRecorder ui;
  testkit::DialogDriver driver(ui);
  driver.Dialog(kTarnNewActionDialogId)
      .Press(kIdcNewActionFromType)
      .Choose(kIdcNewActionTypes, "PAGE")
      .Type(kIdcNewActionSequence, "6")
      .Press(kIdOk);
  driver.Dialog(kPageActionDlgId)
      .Press(kAAlpha)
      .Type(kAPagerId, "X")
      .Type(kAPassword, "Zq-pw42")
      .Type(kAPhone, "555")
      .Type(kAMessage, "Disk full")
      .Press(kIdOk);
  EXPECT_EQ(parent->OnCommand(kTarnCmdInsert), 1);
  ASSERT_TRUE(driver.Finished());
  ASSERT_TRUE(ui.boxes.empty()) << First(ui);
  // The store must hold the password as typed; masking it in the command itself would break the
  // page.
  EXPECT_NE(StoredActions()["006"].at("Data").find("PAGERPW={Zq-pw42}"), std::string::npos);
  std::string traceText;
  // Reads every file of the log folder, so the password would be found whichever log it went to.
  for (const auto& f : std::filesystem::directory_iterator(srv_.tree.root() + "/log"))
    traceText += testkit::ReadFile(f.path().string());
  // Shows that the command was traced at all; without it, an empty trace would satisfy the next
  // expectation.
  EXPECT_NE(traceText.find("PAGERPW"), std::string::npos) << traceText;
  EXPECT_EQ(traceText.find("Zq-pw42"), std::string::npos) << traceText;
}

}  // namespace
