// The edit control's action menu and the procedures its actions run: the actions offered
// (shown in the menu and matching the entity's attributes, then the built-in ones), their
// command numbers from 56300, and each kind of procedure as the host, the agent, a started
// program, the help engine and the active window see it.
#include <signal.h>
#include <stdlib.h>

#include <filesystem>

#include "edit_fixture.h"
#include "testkit/argv_record.h"
#include "testkit/dialog_driver.h"

namespace {

using edit_test::EditTree;
using vzk::ole::Variant;

std::vector<std::string> Defs() {
  const std::string c = "Controls/E1";
  auto action = [&](const std::string& name, const std::string& text, const std::vector<std::string>& procedures,
                    const std::vector<std::string>& more = {}) {
    std::vector<std::string> out = {c + "/Actions/" + name + ",MenuText,STRING," + text};
    for (const std::string& p : procedures) out.push_back(c + "/Actions/" + name + "/Procedures," + p + ",KEY,");
    for (const std::string& m : more) out.push_back(c + "/Actions/" + name + "," + m);
    return out;
  };
  std::vector<std::string> lines = {
      c + ",Type,STRING,EDIT",
      c + "/DataObjects/PS,Type,STRING,TABLE",
      c + "/Help,File,STRING,vzkora.hlp",
      c + "/Help,ID,STRING,Sessions",
      ",SmallModeAvailable,LONG,1",
      c + "/Procedures/P_OPEN,Type,STRING,CREATEWINDOW",
      c + "/Procedures/P_OPEN,Parms,STRING,CFGWND_ID_WINDOW=CPU;ROW=@ROW@;",
      c + "/Procedures/P_RUN,Type,STRING,EXTERNAL",
      c + "/Procedures/P_RUN,Parms,STRING," + std::string(ARGV_RECORDER) + " \"two  words\" plain @ROW@ \"\"",
      c + "/Procedures/P_CMD,Type,STRING,TSESS_CMD",
      c + "/Procedures/P_CMD,Parms,STRING,CMD={probe @ENTITYID@}",
      c + "/Procedures/P_PAUSE,Type,STRING,TDATA_SUSPEND",
      c + "/Procedures/P_EMPTY,Type,STRING,CREATEWINDOW",
  };
  for (const auto& a : {action("A1", "Open CPU", {"P_OPEN"}), action("A2", "Hidden", {"P_OPEN"}, {"ShowInMenu,LONG,0"}),
                        action("A3", "Test only", {"P_OPEN"}, {"Attributes,STRING,MODE=TEST;"}),
                        action("A4", "Production", {"P_RUN"}, {"Attributes,STRING,MODE=PROD;"}),
                        action("A5", "Send probe", {"P_CMD"}), action("A6", "Pause and open", {"P_PAUSE", "P_OPEN"}),
                        action("A7", "Nothing", {"P_EMPTY"})})
    lines.insert(lines.end(), a.begin(), a.end());
  return lines;
}

class Actions : public EditTree {
 protected:
  void SetUp() override {
    EditTree::SetUp();
    record_ = t.tree.root() + "/argv.txt";
    setenv("VZK_RECORD_FILE", record_.c_str(), 1);
  }
  void TearDown() override { unsetenv("VZK_RECORD_FILE"); }

  // Chooses the menu item with that command (the menu is answered by the recorder).
  void Choose(testkit::ControlHost& host, uint32_t id) {
    ui.menuAnswers.push_back(id);
    QTest::mouseClick(Edit(host)->viewport(), Qt::RightButton, {}, QPoint(20, 10));
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : ui.boxes) out.push_back(b.text);
    ui.boxes.clear();
    return out;
  }

  std::string record_;
};

TEST_F(Actions, TheMenuOffersWhatTheEntityMayUseAndEachProcedureRuns) {
  t.Script("PS", "columns NAME:STRING:16\nround\nr1\nround\nr2\n");
  t.Script("EMPTY", "columns NAME:STRING:16\n");
  Start();

  // Before the first dictionary the right button does nothing.
  std::vector<std::string> waiting = Defs();
  waiting[1] = "Controls/E1/DataObjects/EMPTY,Type,STRING,TABLE";
  auto idle = Host(Definitions(waiting, "idle.cfg"));
  idle->Start(t.client.get());
  ASSERT_NE(idle->Show(), nullptr);
  ASSERT_TRUE(WaitRecord(".attach", 2));
  QTest::mouseClick(Edit(*idle)->viewport(), Qt::RightButton, {}, QPoint(20, 10));
  EXPECT_TRUE(ui.menus.empty());
  idle.reset();

  auto host = Host(Definitions(Defs()));
  host->Start(t.client.get());
  ASSERT_NE(host->Show(), nullptr);
  host->window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host->window()));
  ASSERT_TRUE(Shows(*host, "r1"));

  Choose(*host, 56300);
  ASSERT_EQ(ui.menus.size(), 1u);
  std::vector<std::pair<uint32_t, std::string>> items;
  for (const auto& i : ui.menus[0].items) items.emplace_back(i.id, i.text);
  EXPECT_EQ(items, (std::vector<std::pair<uint32_t, std::string>>{{56300, "Open CPU"},
                                                                   {56301, "Production"},
                                                                   {56302, "Send probe"},
                                                                   {56303, "Pause and open"},
                                                                   {56304, "Nothing"},
                                                                   {56305, "Save Settings"},
                                                                   {56306, "Small Window Toggle"},
                                                                   {56307, "Help..."},
                                                                   {56308, "Properties..."}}));
  for (const auto& i : ui.menus[0].items) EXPECT_TRUE(i.enabled) << i.text;
  // CREATEWINDOW asks the host to open the window its text names, the text as stored.
  ASSERT_EQ(host->events.size(), 1u);
  EXPECT_EQ(host->events[0].dispid, tarnctl::kEventCreateWnd);
  EXPECT_EQ(host->events[0].args, std::vector<Variant>{Variant::String("CFGWND_ID_WINDOW=CPU;ROW=@ROW@;")});

  // EXTERNAL starts its program with the arguments its text gives, detached, reading nothing.
  Choose(*host, 56301);
  testkit::ArgvRecord run;
  ASSERT_TRUE(QTest::qWaitFor([&] { return testkit::ReadArgvRecord(record_, &run); }, 30000));
  EXPECT_EQ(run.argv, (std::vector<std::string>{ARGV_RECORDER, "two  words", "plain", "@ROW@", ""}));
  EXPECT_TRUE(run.sessionLeader);
  EXPECT_TRUE(run.stdinNull);
  // It is reaped when it ends: no zombie stays.
  EXPECT_TRUE(QTest::qWaitFor([&] { return kill(run.pid, 0) != 0; }, 30000));

  // TSESS_CMD runs the command on the entity's agent; the outcome is shown.
  {
    testkit::DialogDriver driver(ui);
    driver.Box("Command completed successfully!", vzk::ui::kIdOk);
    Choose(*host, 56302);
    EXPECT_TRUE(driver.Finished());
  }
  ui.boxes.clear();
  EXPECT_EQ(Record(".commands").back(), "EXECUTECMD SRV1.DB1;CMD={probe SRV1.DB1};USER=@USER@;PASSWORD=@PASSWORD@;");

  // Pause, then open.
  host->events.clear();
  Choose(*host, 56303);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Record(".attachcmds").empty(); }, 30000));
  EXPECT_EQ(Record(".attachcmds"), std::vector<std::string>{"SRV1.DB1.PS|suspend"});
  ASSERT_EQ(host->events.size(), 1u);
  EXPECT_EQ(host->events[0].dispid, tarnctl::kEventCreateWnd);

  // A CREATEWINDOW without text asks for nothing; the built-in actions.
  host->events.clear();
  Choose(*host, 56304);
  EXPECT_TRUE(host->events.empty());
  Choose(*host, 56305);
  ASSERT_EQ(host->events.size(), 1u);
  EXPECT_EQ(host->events[0].dispid, tarnctl::kEventSaveWindowSettings);
  // The edit control has no small mode.
  Choose(*host, 56306);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Invalid Procedure type (TOGGLESMALLMODE)."});
  EXPECT_EQ(host->events.size(), 1u);
  Choose(*host, 56307);
  ASSERT_EQ(ui.help.size(), 1u);
  EXPECT_EQ(ui.help[0].file, "vzkora.hlp");
  EXPECT_EQ(ui.help[0].command, vzk::ui::HelpCommand::kKeyword);
  EXPECT_EQ(ui.help[0].keyword, "Sessions");
  Choose(*host, 56308);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !host->commands.empty(); }, 10000));
  EXPECT_EQ(host->commands, std::vector<uint32_t>{57872});

  // A dismissed menu runs nothing.
  Choose(*host, 0);
  EXPECT_EQ(host->events.size(), 1u);
  // A left click is the stock Click event (the window selects the control on it).
  host->events.clear();
  QTest::mouseClick(Edit(*host)->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
  ASSERT_EQ(host->events.size(), 1u);
  EXPECT_EQ(host->events[0].dispid, tarnctl::kEventClick);
  EXPECT_TRUE(host->events[0].args.empty());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(ui.beeps.empty());
}

// A program that cannot be started and a text that is no command line are reported.
TEST_F(Actions, AProgramThatCannotStart) {
  // Each control attaches anew and takes the next round.
  t.Script("PS", "columns NAME:STRING:16\nround\nr1\nround\nr2\nround\nr3\n");
  Start();
  const struct {
    const char* parms;
  } cases[] = {{"/nonexistent/program -x"}, {"\"unclosed quote"}, {"\"\" empty program"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parms);
    ui.boxes.clear();
    auto host = Host(Definitions({"Controls/E1,Type,STRING,EDIT", "Controls/E1/DataObjects/PS,Type,STRING,TABLE",
                                  "Controls/E1/Procedures/P,Type,STRING,EXTERNAL",
                                  std::string("Controls/E1/Procedures/P,Parms,STRING,") + c.parms,
                                  "Controls/E1/Actions/A,MenuText,STRING,Run", "Controls/E1/Actions/A/Procedures,P,KEY,"}));
    host->Start(t.client.get());
    ASSERT_NE(host->Show(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          Choose(*host, 56300);
          return !ui.boxes.empty();
        },
        30000));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Create process failed!"});
  }
}

}  // namespace
