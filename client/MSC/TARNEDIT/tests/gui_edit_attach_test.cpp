// The data path of a display control, through the edit control hosted as a monitor window
// hosts it: the attach of its first data object when its window is made (path, path kind and
// options as the agent gets them), every refusal of the attach with its beep, a second window
// on the same data object, notices for another handle, Shutdown and the print lock.
#include <QSignalSpy>

#include "edit_fixture.h"
#include "tsl/cfg.h"
#include "vzk/ui/message.h"

namespace {

using edit_test::EditTree;

const std::vector<std::string> kEditOfPs = {"Controls/E1,Type,STRING,EDIT",
                                            "Controls/E1/DataObjects/PS,Type,STRING,TABLE",
                                            "Controls/E1/Metrics/M1,Metric,STRING,NAME",
                                            "Controls/E1/Metrics/M1,Type,STRING,STRING"};

std::vector<std::string> With(std::vector<std::string> lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// The texts of the commands the agent got for one attached object.
std::vector<std::string> CommandsFor(const std::vector<std::string>& lines, const std::string& object) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.rfind(object + "|", 0) == 0) out.push_back(l.substr(object.size() + 1));
  return out;
}

// The session's own data-object definition puts the option values into the attach as the
// agent sees it: the mapped Parms, the entity type and the persist flag, and the refresh.
TEST_F(EditTree, TheAttachAsTheAgentGetsIt) {
  t.Script("PS", "columns NAME:STRING:16\nround\nr1\nround\nr2\n");
  t.Script("EVENTS", "columns NAME:STRING:16\nround\nev1\n");
  Start();
  SessionDefinitions({"/DATAOBJECTS/PS/COLLPARMS/P1,PARM,STRING,ROWS=@ROWS@",
                      "/DATAOBJECTS/PS/COLLPARMS/P2,PARM,STRING,ETYPE=@ENTITY_TYPE@"});

  const std::string cfg = Definitions(With(kEditOfPs, {"Controls/E1/DataObjects/PS,Parms,STRING,ROWS=@ROWS@"}));
  auto host = Host(cfg);
  host->context.runtimeParms = "CFGWND_ID_WINDOW=W1;ROWS=7;";
  host->context.interval = 60;
  host->Start(t.client.get());
  ASSERT_NE(host->Show(), nullptr);
  ASSERT_TRUE(Shows(*host, "r1")) << Text(*host);
  ASSERT_TRUE(WaitRecord(".attach", 2));
  const std::vector<std::string> attach = Record(".attach");
  EXPECT_EQ(attach.back(), "attach SRV1.DB1.PS ; ROWS + 7 ; ETYPE + ORACLE ; REFRESH = 60") << attach.back();

  // An alerter's data object is named by QOR, agent and object alone.
  const std::string alerter = Definitions({"/Windows/ALERTER/A1/Versions/1.0/Controls/E1,Type,STRING,EDIT",
                                           "/Windows/ALERTER/A1/Versions/1.0/Controls/E1/DataObjects/EVENTS,Type,STRING,TABLE"},
                                          "alerter.cfg");
  auto events = std::make_unique<testkit::ControlHost>();
  events->context.cfgFile = alerter;
  events->context.entity = CTarnCEntity("QORT", "TA", "ALRT1", "ALRT1", "ALERTER", "1.0", "", "", "");
  events->context.window = "A1";
  events->context.control = "E1";
  std::string error;
  ASSERT_TRUE(events->Create(edit_test::EditClassId(), &error)) << error;
  events->Start(t.client.get());
  ASSERT_NE(events->Show(), nullptr);
  ASSERT_TRUE(Shows(*events, "ev1")) << Text(*events);
  EXPECT_EQ(Record(".attach").back(), "attach EVENTS");
  EXPECT_TRUE(ui.beeps.empty());
}

TEST_F(EditTree, EveryRefusedAttachBeepsAndMakesNoWindow) {
  t.Script("PS", "columns NAME:STRING:16\nround\nr1\n");
  Start();
  const struct {
    const char* what;
    std::vector<std::string> defs;
    std::string control = "E1";
    std::string runtimeParms = "";
    bool session = true;
    bool showFirst = false;  // the window made before Startup
    size_t beeps;            // Startup's and the window's
  } cases[] = {
      {"no such control", kEditOfPs, "NOSUCH", "", true, false, 2},
      {"no data-object definition", {"Controls/E1,Type,STRING,EDIT", "Controls/E1/Metrics/M1,Metric,STRING,NAME",
                                     "Controls/E1/Metrics/M1,Type,STRING,STRING"}, "E1", "", true, false, 2},
      {"a placeholder the run-time parameters lack",
       With(kEditOfPs, {"Controls/E1/DataObjects/PS,Parms,STRING,ROWS=@ROWS@"}), "E1", "CFGWND_ID_WINDOW=W1;", true,
       false, 1},
      {"no session", kEditOfPs, "E1", "", false, false, 1},
      {"the window before Startup", kEditOfPs, "E1", "", true, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui.beeps.clear();
    auto host = Host(Definitions(c.defs), c.control);
    host->context.runtimeParms = c.runtimeParms;
    if (c.showFirst) {
      EXPECT_EQ(host->Show(), nullptr);
      host->Start(t.client.get());
    } else {
      host->Start(c.session ? t.client.get() : nullptr);
      EXPECT_EQ(host->Show(), nullptr);
    }
    EXPECT_EQ(ui.beeps, std::vector<uint32_t>(c.beeps, vzk::ui::kBeepSimple));
    EXPECT_TRUE(ui.boxes.empty());
  }
  // None of them attached anything.
  EXPECT_TRUE(Record(".attach").size() <= 1u);
}

// A second window on a data object that already has its dictionary learns of it from its own
// notice; the first one's notices for its handle do not reach it, nor do other handles'.
TEST_F(EditTree, ASecondWindowOnTheSameDataObjectAndOtherHandles) {
  t.Script("PS", "columns NAME:STRING:16\nround\nr1\nround\nr2\nround\nr3\n");
  Start();
  const std::string cfg = Definitions(kEditOfPs);
  auto first = Host(cfg);
  first->Start(t.client.get());
  ASSERT_NE(first->Show(), nullptr);
  ASSERT_TRUE(Shows(*first, "r1"));

  auto second = Host(cfg);
  second->Start(t.client.get());
  ASSERT_NE(second->Show(), nullptr);
  // Its data source comes from its own notice: the right button offers its menu.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        ui.menus.clear();
        QTest::mouseClick(Edit(*second)->viewport(), Qt::RightButton, {}, QPoint(10, 10));
        return !ui.menus.empty();
      },
      10000));
  EXPECT_EQ(Text(*second), "Waiting...");
  EXPECT_EQ(Record(".attach").size(), 2u);  // the session's and one for the object

  // Notices for a handle that is not the control's change nothing.
  TDATA_TARGET none;
  HTDATA other = TDATA_Open(t.client.get(), "QORT.TA.SRV1.DB1.PS", 0, "ENTITY_TYPE=ORACLE;PERSIST;", none, 0);
  ASSERT_FALSE(TIPC_IsBadPointer(other));
  for (long code : {1L, 2L})
    EXPECT_EQ(vzk::ui::SendMessage(Edit(*second), 1324, reinterpret_cast<intptr_t>(other), code), 1);
  EXPECT_EQ(Text(*second), "Waiting...");
  EXPECT_TRUE(ui.beeps.empty());

  ASSERT_TRUE(second->Instruction("TDATA_NOW;"));
  EXPECT_TRUE(Shows(*first, "r2"));
  EXPECT_TRUE(Shows(*second, "r2"));
  TDATA_Close(other);
  EXPECT_TRUE(ui.beeps.empty());
}

TEST_F(EditTree, ShutdownTwiceClosesOnce) {
  t.Script("PS", "columns NAME:STRING:16\nround\nr1\n");
  Start();
  auto host = Host(Definitions(kEditOfPs));
  host->Start(t.client.get());
  ASSERT_NE(host->Show(), nullptr);
  ASSERT_TRUE(Shows(*host, "r1"));
  for (int i = 0; i < 2; ++i) {
    vzk::ole::Variant r;
    EXPECT_EQ(host->Call(tarnctl::CtlMember::Shutdown, {vzk::ole::Variant::Int32(0)}, &r), vzk::ole::kOleOk);
    EXPECT_EQ(r, vzk::ole::Variant::Bool(true));
  }
  // A later attach of the same object reaches the agent after anything the two Shutdowns sent.
  TDATA_TARGET none;
  HTDATA again = TDATA_Open(t.client.get(), "QORT.TA.SRV1.DB1.PS", 0, "ENTITY_TYPE=ORACLE;PERSIST;", none, 0);
  ASSERT_FALSE(TIPC_IsBadPointer(again));
  ASSERT_TRUE(WaitRecord(".attach", 3));
  EXPECT_EQ(CommandsFor(Record(".attachcmds"), "SRV1.DB1.PS"), (std::vector<std::string>{"release"}));
  TDATA_Close(again);
  // Notices that come later for the closed handle find nothing.
  EXPECT_EQ(Text(*host), "r1");
}

// While the print lock is held the control keeps only the latest result notice and handles
// it once the lock is let go.
TEST_F(EditTree, PrintLockHoldsTheLatestResultNotice) {
  t.Script("PS", "columns NAME:STRING:16\nround\nr1\nround\nr2\nround\nr3\nround\nr4\n");
  Start();
  auto host = Host(Definitions(kEditOfPs));
  host->Start(t.client.get());
  ASSERT_NE(host->Show(), nullptr);
  ASSERT_TRUE(Shows(*host, "r1"));
  QSignalSpy refreshes(Edit(*host), &QPlainTextEdit::textChanged);

  // The test's own handle on the same object counts the results that arrive.
  static int results = 0;
  results = 0;
  TDATA_TARGET counter;
  counter.callback = [](HTDATA, long event) {
    if (event == TDATA_EVENT_DATA) ++results;
  };
  HTDATA mine = TDATA_Open(t.client.get(), "QORT.TA.SRV1.DB1.PS", 0, "ENTITY_TYPE=ORACLE;PERSIST;", counter, 0);
  ASSERT_FALSE(TIPC_IsBadPointer(mine));

  host->Call(tarnctl::CtlMember::PrintLock, {vzk::ole::Variant::Int32(1)});
  for (int n = 1; n <= 2; ++n) {
    ASSERT_TRUE(host->Instruction("TDATA_NOW;"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return results >= n; }, 30000)) << n;
  }
  // Both notices were taken from the event loop and held.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(refreshes.count(), 0);
  EXPECT_EQ(Text(*host), "r1");
  host->Call(tarnctl::CtlMember::PrintLock, {vzk::ole::Variant::Int32(0)});
  EXPECT_TRUE(Shows(*host, "r3"));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(refreshes.count(), 1);
  TDATA_Close(mine);
}

}  // namespace
