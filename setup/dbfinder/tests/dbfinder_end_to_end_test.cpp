// The real program end to end on a real X server: the real server with the database-agent
// stand-ins and the real repository agent, and a person who sees the windows (through the
// accessibility bus) and drives them with xdotool. Each run is checked by the command texts
// the stand-in received and by its entity list afterwards, through the library and through
// the console tool. Each page's screenshot is kept in the test folder to be looked at.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "person.h"
#include "testkit/run_program.h"
#include "vzk/os/process.h"
#include "wizard_fixture.h"

namespace {

using namespace dbfinder_test;
namespace fs = std::filesystem;

constexpr const char* kStartTitle = "Zelko Varnosk Database Connection Setup";
// The database login's password: only in braces of the commands to the agent.
constexpr const char* kDbPassword = "Mon-Pw-7";

// What the console tool prints for LIST ENTITIES sent to the type's agent, read until every
// name and the end of the listing showed (or a minute passed). The password goes in on its
// standard input, as a person types it.
std::string ConsoleList(const std::string& address, const std::string& type, const std::vector<std::string>& names) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return "no pipe";
  TempDir dir;  // the console's settings file goes there
  vzk::os::SpawnSpec spec;
  spec.argv = {testkit::RootProgram("console"), address, "ADMIN"};
  spec.stdinFd = in[0];
  spec.stdoutFd = out[1];
  spec.stderrFd = out[1];
  spec.workingDir = dir.path();
  vzk::os::Process p;
  const bool started = vzk::os::Spawn(spec, p) == 0;
  close(in[0]);
  close(out[1]);
  signal(SIGPIPE, SIG_IGN);
  auto say = [&](const std::string& line) { return write(in[1], line.data(), line.size()) == static_cast<ssize_t>(line.size()); };
  std::string text;
  auto complete = [&] {
    const size_t list = text.find("Result with");
    if (list == std::string::npos) return false;
    for (const std::string& n : names)
      if (text.find(n, list) == std::string::npos) return false;
    return true;
  };
  if (started) say(std::string(testkit::kAdminPassword) + "\nTARGET QOR1." + type + "\nLIST ENTITIES\n");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (started && !complete() && std::chrono::steady_clock::now() < deadline) {
    pollfd f{out[0], POLLIN, 0};
    if (poll(&f, 1, 200) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  say("TARGETOFF\nEXIT\n");
  close(in[1]);
  if (started && p.Wait(30000) != 0) {
    p.Signal(SIGKILL);
    p.Wait(-1);
  }
  close(out[0]);
  return text;
}

class DbfinderEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The accessibility bus, as a screen reader starts it: the programs' windows then show on it.
    const testkit::ProgramResult bus = testkit::RunProgram(
        {"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"});
    ASSERT_EQ(bus.status, 0) << bus.out << bus.err;
    qor_ = new StandinQor(true);
    qor_->Start();
  }
  static void TearDownTestSuite() {
    delete qor_;
    qor_ = nullptr;
  }

  void SetUp() override {
    out_ = std::string(VZK_TEST_BIN_DIR) + "/dbfinder_screens";
    fs::create_directories(out_);
  }

  // Starts the program with these arguments.
  void Run(const std::vector<std::string>& args) {
    vzk::os::SpawnSpec spec;
    spec.argv = {tree_.program()};
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.env = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"};
    ASSERT_EQ(vzk::os::Spawn(spec, program_), 0);
  }
  // Waits for the program's end (ends it at once after a failed run); true when it ended by
  // itself with 0.
  bool Ended(bool driven) {
    int status = -1;
    if (program_.Wait(driven ? 60000 : 0, &status) != 0) {
      program_.Signal(SIGKILL);
      program_.Wait(-1);
      return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // A step of the person: recorded in the trace, false stops the run.
  bool Step(bool ok, const std::string& what) {
    trace_ += what + (ok ? " ok; " : " FAILED; ");
    if (!ok) trace_ += "\nshowing then:\n" + Describe(ShowingNow(program_.pid()));
    return ok;
  }
  // Waits for the page whose text (a label's, a button's) holds the text, and keeps its
  // screenshot as file.
  bool Page(const std::string& label, const std::string& file) {
    shown_ = WaitShown(program_.pid(), "", label);
    const Shown* l = Find(shown_, "", label);
    return Step(l != nullptr && CaptureLabel(out_ + "/" + file, *l), "page " + file);
  }
  // Waits until the sheet's button holds the text and takes input, then clicks it.
  bool Press(const std::string& button) {
    const Shown* b = nullptr;
    const bool there = testkit::Eventually([&] {
      shown_ = ShowingNow(program_.pid());
      b = Find(shown_, "push button", button);
      return b != nullptr && b->enabled;
    }, 60000, 200);
    return Step(there && ClickOnScreen(b->rect), "press " + button);
  }
  // Clicks the object of the role shown now whose name holds the text.
  bool ClickOn(const std::string& role, const std::string& name) {
    const Shown* s = Find(shown_, role, name);
    return Step(s != nullptr && ClickOnScreen(s->rect), "click " + name);
  }
  // Clicks into the edit and replaces what it holds with the text.
  bool Fill(const Shown& edit, const std::string& text) {
    return ClickOnScreen(edit.rect) && Keys(WaitWindow(kWizard), {"ctrl+a", "BackSpace"}) && Type(WaitWindow(kWizard), text);
  }
  // The first login of a run: the QOR user and its password, twice.
  bool Login() {
    const std::string login = WaitWindow("Login");
    return Step(Type(login, "ADMIN") && Keys(login, {"Tab"}) && Type(login, testkit::kAdminPassword) &&
                    Keys(login, {"Tab"}) && Type(login, testkit::kAdminPassword) && Keys(login, {"Return"}),
                "login");
  }
  // The message box of the program with that text, answered with its default button.
  bool Message(const std::string& text) {
    const std::string box = WaitWindow("Entity Setup");
    const std::vector<Shown> all = WaitShown(program_.pid(), "label", text);
    return Step(!box.empty() && Find(all, "label", text) != nullptr && Keys(box, {"Return"}), "message " + text);
  }
  // The confirmation: its summary holds the lines, a screenshot, then OK.
  bool Confirm(const std::vector<std::string>& lines, const std::string& file) {
    const std::string window = WaitWindow("Confirmation");
    Shown summary;
    const bool there = testkit::Eventually([&] {
      const std::vector<Shown> edits = Edits(ShowingNow(program_.pid()));
      if (edits.empty()) return false;
      summary = edits.front();
      for (const std::string& l : lines)
        if (summary.text.find(l) == std::string::npos) return false;
      return true;
    }, 60000, 200);
    QImage img;
    return Step(there &&
                    testkit::CaptureWhenDrawn(out_ + "/" + file, &img, [&](const QImage& i) {
                      return !testkit::InkBounds(i, summary.rect.adjusted(4, 4, -20, -4)).isNull();
                    }, 30000) &&
                    Keys(window, {"Return"}),
                "confirmation " + file + " (" + summary.text + ")");
  }
  // Chooses the entry of the drop-down list box (role "combo box") that the keys reach in its
  // open list; true once the list closed and the box shows that entry.
  bool Choose(const Shown& combo, const std::vector<std::string>& keys, const std::string& entry) {
    auto listOpen = [&] {
      for (const Shown& s : ShowingNow(program_.pid()))
        if (s.role == "list item") return true;
      return false;
    };
    if (!ClickOnScreen(QRect(combo.rect.right() - 10, combo.rect.top(), 8, combo.rect.height())) ||
        !testkit::Eventually(listOpen, 30000, 200) || !Keys(WaitWindow(kWizard), keys))
      return false;
    return testkit::Eventually([&] {
      shown_ = ShowingNow(program_.pid());
      bool open = false;
      for (const Shown& s : shown_) open = open || s.role == "list item";
      return !open && Find(shown_, "combo box", entry) != nullptr;
    }, 30000, 200);
  }

  // The monitor interval page's number (typed into its box) and unit (the keys that reach it
  // in the list, then its name as the list shows it).
  bool Interval(const std::string& number, const std::vector<std::string>& unitKeys, const std::string& unit) {
    std::vector<Shown> combos;
    for (const Shown& s : shown_)
      if (s.role == "combo box") combos.push_back(s);
    std::sort(combos.begin(), combos.end(), [](const Shown& a, const Shown& b) { return a.rect.x() < b.rect.x(); });
    if (!Step(combos.size() == 2, "the interval's two boxes")) return false;
    const QRect box(combos[0].rect.left() + 2, combos[0].rect.top(), 10, combos[0].rect.height());
    if (!Step(ClickOnScreen(box) && Keys(WaitWindow(kWizard), {"ctrl+a", "BackSpace"}) && Type(WaitWindow(kWizard), number),
              "interval " + number))
      return false;
    if (!unitKeys.empty()) return Step(Choose(combos[1], unitKeys, unit), "unit " + unit);
    return Step(!WaitShown(program_.pid(), "combo box", unit).empty(), unit + " shown");
  }

  static constexpr const char* kWizard = "Entity Wizard";
  inline static StandinQor* qor_ = nullptr;
  ProgramTree tree_;
  vzk::os::Process program_;
  std::string out_, trace_;
  std::vector<Shown> shown_;
};

// The first ORACLE entity of the QOR, through all eight pages from the server selection: the
// QOR by its address and port, the type, the connection name, the location, the proposed
// entity name, the database login, the interval and the Recovery Manager's logs. The insert
// installs the type's objects; the next pass starts, and Cancel ends the program.
TEST_F(DbfinderEndToEnd, AnOracleInsertThroughAllEightPages) {
  qor_->Scenario(
      "DISCOVER ENTITIES|list|DBNameID:S:64|ORCL.WORLD/TEST\n"
      "PING DBNAMES;LIST=ORCL.WORLD;|list|DBNameID:S:64|ORCL.WORLD G\n"
      "PING DBNAMES;LIST=TEST;|list|DBNameID:S:64|TEST R\n"
      "CONNECT DATABASE|list|Version#:S:16,Security:S:8|8.1.7,Yes\n");
  const size_t before = qor_->Commands().size();
  const std::string port = qor_->address().substr(10);
  Run({});
  const bool driven = [&] {
    if (!Step(Keys(WaitWindow(kStartTitle), {"Return"}), "start")) return false;
    if (!Page("Enter an IP address and a port of a Zelko Varnosk server", "e2e_1_server.png")) return false;
    if (!ClickOn("radio button", "Enter an IP address and a port")) return false;
    std::vector<Shown> edits = Edits(ShowingNow(program_.pid()));
    if (!Step(edits.size() == 5 && edits[4].text == "12203", "the address's fields")) return false;
    if (!Step(ClickOnScreen(edits[0].rect) && Type(WaitWindow(kWizard), "127.0.0.1") && Fill(edits[4], port),
              "address"))
      return false;
    if (!Press("Next")) return false;
    if (!Login()) return false;
    if (!Page("Please select a database type from the list:", "e2e_2_discover.png")) return false;
    const Shown* types = Find(shown_, "combo box", "");
    if (!Step(types != nullptr && Choose(*types, {"Home", "Down", "Return"}, "ORACLE"), "choose ORACLE")) return false;
    if (!Press("Next")) return false;
    // The colours' legend shows once every name was pinged.
    if (!Page("Green: Names are pinged successfully", "e2e_3_connection_name.png")) return false;
    const Shown* names = Find(shown_, "combo box", "");
    if (!Step(names != nullptr && Choose(*names, {"Home", "Return"}, "ORCL.WORLD"), "choose ORCL.WORLD")) return false;
    if (!Press("Next")) return false;
    if (!Page("Is this database service located on the QOR1 machine or another computer on the network?",
              "e2e_4_location.png"))
      return false;
    if (!Press("Next")) return false;
    if (!Page("Enter an entity name:", "e2e_5_entity_name.png")) return false;
    edits = Edits(shown_);
    if (!Step(edits.size() == 1 && edits[0].text == "ORCL", "proposed ORCL")) return false;
    if (!Press("Next")) return false;
    if (!Page("Enter database connection login id and password.", "e2e_6_db_login.png")) return false;
    edits = Edits(shown_);
    if (!Step(edits.size() == 3 && Fill(edits[0], "mon") && Fill(edits[1], kDbPassword) && Fill(edits[2], kDbPassword),
              "database login"))
      return false;
    if (!Press("Next")) return false;
    if (!Page("Monitor Status Every", "e2e_7_interval.png")) return false;
    if (!Interval("5", {"Home", "Down", "Return"}, "Minutes")) return false;
    if (!Press("Next")) return false;
    if (!Page("Backup Log file on the QOR1 machine:", "e2e_8_backup_log.png")) return false;
    if (!ClickOn("radio button", "Use the Recovery Manager")) return false;
    // The radio enables the two paths' edits.
    const bool enabled = testkit::Eventually([&] {
      edits = Edits(ShowingNow(program_.pid()));
      return edits.size() == 2 && edits[0].enabled && edits[1].enabled;
    }, 30000, 200);
    if (!Step(enabled, "the logs' edits enabled")) return false;
    if (!Step(Fill(edits[0], "/u01/rman/online.log") && Fill(edits[1], "/u01/rman/offline.log"), "logs")) return false;
    if (!Press("Finish")) return false;
    if (!Confirm({"Insert An Entity", "Entity Name: ORCL", "RMAN Online Log File: /u01/rman/online.log",
                  "Monitor Interval: 300"},
                 "e2e_oracle_confirmation.png"))
      return false;
    if (!Message("An entity was successfully inserted.")) return false;
    // The next pass starts at the server selection; Cancel ends the program.
    if (!Page("Enter an IP address and a port of a Zelko Varnosk server", "e2e_oracle_next_pass.png")) return false;
    return Press("Cancel");
  }();
  EXPECT_TRUE(driven) << trace_ << "\n" << tree_.log();
  EXPECT_TRUE(Ended(driven)) << tree_.log();
  const std::vector<std::string> all = qor_->Commands();
  const std::vector<std::string> got(all.begin() + static_cast<long>(before), all.end());
  // The passwords only in braces of the commands to the agent.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "DISCOVER ENTITIES",
                     "PING DBNAMES;LIST=ORCL.WORLD;",
                     "PING DBNAMES;LIST=TEST;",
                     "CONNECT DATABASE;Entity=ORCL.WORLD;UserId={mon};Password={Mon-Pw-7}",
                     "create entity QOR1.ORCL;type=ORACLE;version={8.1.7};connect=\"ORCL.WORLD\";public={mon/Mon-Pw-7};"
                     "attr={LOCAL;RMANLOG=/u01/rman/online.log;RMANLOG2=/u01/rman/offline.log};keepalive=300;local;",
                     "LIST ENTITIES",
                     "install objects ;QOR1.ORCL",
                 }));
  EXPECT_EQ(qor_->Entities("ORACLE"), std::vector<std::string>{"QOR1.ORCL"});
  const std::string console = ConsoleList(qor_->address(), "ORACLE", {"QOR1.ORCL"});
  EXPECT_NE(console.find("QOR1.ORCL"), std::string::npos) << console;
  EXPECT_EQ(tree_.log().find(testkit::kAdminPassword), std::string::npos);
  EXPECT_EQ(tree_.log().find(kDbPassword), std::string::npos) << tree_.log();
}

// An MSSQLSERVER insert as the console starts one, ending with Finish on the monitor interval
// page, then the next pass from the same connection name: the repository agent lists the first
// entity among those of the server's database, so the proposal is PROD1.
TEST_F(DbfinderEndToEnd, AnMssqlInsertAndASecondOneFromTheSameConnectionName) {
  qor_->Scenario(
      "DISCOVER ENTITIES|list|DBNameID:S:64|PROD/TEST\n"
      "PING DBNAMES;LIST=PROD;|list|DBNameID:S:64|PROD G\n"
      "PING DBNAMES;LIST=TEST;|list|DBNameID:S:64|TEST G\n"
      "CONNECT DATABASE|list|Version#:S:16,Security:S:8|8.0,Yes\n",
      "MSSQLSERVER");
  const size_t before = qor_->Commands("MSSQLSERVER").size();
  std::vector<std::string> repository = qor_->Entities("REPOS");  // the ORACLE entities of the QOR
  Run({"/DBTYPE", "MSSQLSERVER", "/IP", qor_->address(), "/ACTTYPE", "insert"});
  struct Pass {
    bool remote;
    std::string proposal, number;
    std::vector<std::string> unitKeys;
    std::string unit, seconds;
  };
  const Pass passes[] = {
      {true, "PROD", "2", {"Home", "Down", "Down", "Return"}, "Hours", "7200"},
      // The page keeps its values from the pass before: Hours, until Seconds is chosen.
      {false, "PROD1", "0", {"Home", "Return"}, "Seconds", "0"},
  };
  const bool driven = [&] {
    if (!Step(Keys(WaitWindow(kStartTitle), {"Return"}), "start")) return false;
    for (const Pass& p : passes) {
      const std::string n = p.proposal;
      if (!Page("Please select a database type from the list:", "e2e_mssql_" + n + "_2_discover.png")) return false;
      if (!Step(!WaitShown(program_.pid(), "combo box", "MSSQLSERVER").empty(), "MSSQLSERVER the only type"))
        return false;
      if (!Press("Next")) return false;
      if (&p == &passes[0] && !Login()) return false;  // the first login of the run only
      if (!Page("Green: Names are pinged successfully", "e2e_mssql_" + n + "_3_connection_name.png")) return false;
      const Shown* names = Find(shown_, "combo box", "");
      if (!Step(names != nullptr && Choose(*names, {"Home", "Return"}, "PROD"), "choose PROD")) return false;
      if (!Press("Next")) return false;
      if (!Page("located on the QOR1 machine", "e2e_mssql_" + n + "_4_location.png")) return false;
      // The radios keep the choice of the pass before.
      if (!ClickOn("radio button", p.remote ? "Another computer on the network" : "This computer")) return false;
      if (!Press("Next")) return false;
      if (!Page("Enter an entity name:", "e2e_mssql_" + n + "_5_entity_name.png")) return false;
      std::vector<Shown> edits = Edits(shown_);
      if (!Step(edits.size() == 1 && edits[0].text == p.proposal, "proposed " + p.proposal)) return false;
      if (!Press("Next")) return false;
      if (!Page("Enter database connection login id and password.", "e2e_mssql_" + n + "_6_db_login.png")) return false;
      edits = Edits(shown_);
      if (!Step(edits.size() == 3 && Fill(edits[0], "mon") && Fill(edits[1], kDbPassword) && Fill(edits[2], kDbPassword),
                "database login"))
        return false;
      if (!Press("Next")) return false;
      if (!Page("Monitor Status Every", "e2e_mssql_" + n + "_7_interval.png")) return false;
      if (!Step(Find(shown_, "push button", "Next") == nullptr || !Find(shown_, "push button", "Next")->enabled,
                "no Next for MSSQLSERVER"))
        return false;
      if (!Interval(p.number, p.unitKeys, p.unit)) return false;
      if (!Press("Finish")) return false;
      if (!Confirm({"Insert An Entity", "Entity Name: " + p.proposal, "DB Type: MSSQL", "Monitor Interval: " + p.seconds,
                    p.remote ? "a remote machine" : "the local machine"},
                   "e2e_mssql_" + n + "_confirmation.png"))
        return false;
      if (!Message("An entity was successfully inserted.")) return false;
    }
    if (!Page("Please select a database type from the list:", "e2e_mssql_next_pass.png")) return false;
    return Press("Cancel");
  }();
  EXPECT_TRUE(driven) << trace_ << "\n" << tree_.log();
  EXPECT_TRUE(Ended(driven)) << tree_.log();
  const std::vector<std::string> all = qor_->Commands("MSSQLSERVER");
  const std::vector<std::string> got(all.begin() + static_cast<long>(before), all.end());
  const std::vector<std::string> pass = {"DISCOVER ENTITIES", "PING DBNAMES;LIST=PROD;", "PING DBNAMES;LIST=TEST;",
                                         "CONNECT DATABASE;Entity=PROD;UserId={mon};Password={Mon-Pw-7}"};
  std::vector<std::string> want = pass;
  want.insert(want.end(), {"create entity QOR1.PROD;type=MSSQLSERVER;version={8.0};connect=\"PROD\";public={mon/Mon-Pw-7};"
                           "attr={REMOTE};keepalive=7200;remote;",
                           "LIST ENTITIES", "install objects ;QOR1.PROD"});
  want.insert(want.end(), pass.begin(), pass.end());
  // The second entity of the type: no objects to install.
  want.insert(want.end(), {"create entity QOR1.PROD1;type=MSSQLSERVER;version={8.0};connect=\"PROD\";public={mon/Mon-Pw-7};"
                           "attr={LOCAL};keepalive=0;local;",
                           "LIST ENTITIES"});
  EXPECT_EQ(got, want);
  EXPECT_EQ(qor_->Entities("MSSQLSERVER"), (std::vector<std::string>{"QOR1.PROD", "QOR1.PROD1"}));
  const std::string console = ConsoleList(qor_->address(), "MSSQLSERVER", {"QOR1.PROD", "QOR1.PROD1"});
  EXPECT_NE(console.find("QOR1.PROD1"), std::string::npos) << console;
  // What the entity name page is told exists: every entity of the server's database, those
  // of the other types too.
  repository.insert(repository.end(), {"PROD", "PROD1"});
  std::sort(repository.begin(), repository.end());
  std::vector<std::string> listed = qor_->Entities("REPOS");
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, repository);
  EXPECT_EQ(tree_.log().find(kDbPassword), std::string::npos) << tree_.log();
}

// An alter as the console starts it: the login, the location page with Next only, then the
// monitor interval page without the entity name and database login pages, the backup log page
// of ORACLE, and the end of the program after the edit.
TEST_F(DbfinderEndToEnd, AnOracleAlterAsTheConsoleStartsIt) {
  qor_->Insert("ORA1");
  const std::vector<std::string> entities = qor_->Entities("ORACLE");
  ASSERT_NE(std::find(entities.begin(), entities.end(), "QOR1.ORA1"), entities.end());
  const size_t before = qor_->Commands().size();
  Run({"/DBTYPE", "ORACLE", "/ACTTYPE", "alter", "/IP", qor_->address(), "/DBNAME", "ORA1"});
  const bool driven = [&] {
    if (!Step(Keys(WaitWindow(kStartTitle), {"Return"}), "start")) return false;
    if (!Login()) return false;
    if (!Page("located on the QOR1 machine", "e2e_alter_4_location.png")) return false;
    const bool nextOnly = testkit::Eventually([&] {
      shown_ = ShowingNow(program_.pid());
      const Shown* next = Find(shown_, "push button", "Next");
      const Shown* back = Find(shown_, "push button", "Back");
      return next != nullptr && next->enabled && back != nullptr && !back->enabled;
    }, 30000, 200);
    if (!Step(nextOnly, "Next only")) return false;
    if (!ClickOn("radio button", "Another computer on the network")) return false;
    if (!Press("Next")) return false;
    if (!Page("Monitor Status Every", "e2e_alter_7_interval.png")) return false;
    if (!Interval("30", {}, "Seconds")) return false;
    if (!Press("Next")) return false;
    if (!Page("Backup Log file on the QOR1 machine:", "e2e_alter_8_backup_log.png")) return false;
    if (!Press("Finish")) return false;
    if (!Confirm({"Alter An Entity", "Entity Name: ORA1", "Monitor Interval: 30", "a remote machine"},
                 "e2e_alter_confirmation.png"))
      return false;
    return Message("An entity was successfully edited.");
  }();
  EXPECT_TRUE(driven) << trace_ << "\n" << tree_.log();
  EXPECT_TRUE(Ended(driven)) << tree_.log();
  const std::vector<std::string> all = qor_->Commands();
  const std::vector<std::string> got(all.begin() + static_cast<long>(before), all.end());
  // The entity's name from the command line, the interval and the location; no database login
  // was tested, no entity name checked.
  EXPECT_EQ(got, std::vector<std::string>{"alter entity QOR1.ORA1;type=ORACLE;version={1.0};connect=\"\";public={/};"
                                          "attr={REMOTE};keepalive=30;remote;"});
  EXPECT_EQ(tree_.log().find("Entity name:"), std::string::npos) << tree_.log();
  EXPECT_EQ(qor_->Entities("ORACLE"), entities);  // the same entities, ORA1 among them
  const std::string console = ConsoleList(qor_->address(), "ORACLE", entities);
  EXPECT_NE(console.find("QOR1.ORA1"), std::string::npos) << console;
}

}  // namespace
