// External actions inside one alerter state made from a real database: real programs (shell
// scripts and socat) started from the action type's command line, fed through files,
// anonymous pipes and a named pipe, their output judged by real output scripts; exit codes,
// time-outs that kill whole process groups, templates, the clean-up file, and event texts
// that must reach a program as plain argument bytes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "alerter/alerter.h"
#include "alerter/cleanup_file.h"
#include "alerter/config_store.h"
#include "alerter/events.h"
#include "alerter/external_actions.h"
#include "alerter/main_loop.h"
#include "alerter_state_fixture.h"
#include "testkit/install_tree.h"
#include "tsl/clock.h"
#include "tsl/log.h"
#include "tsl/status.h"
#include "vzk/os/process.h"

namespace fs = std::filesystem;

namespace {

using alerter_state::Set;
using alerter_state::StatusTexts;
using alerter_state::TypeSpec;

bool PidGone(pid_t pid) {
  if (kill(pid, 0) != 0) return true;
  // A zombie waiting for its reaper has ended too.
  const std::string stat = testkit::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// The output script of the tests' programs: records "<action id> <status> <text>"; status
// 0 is success, and the text must hold "ok".
constexpr const char* kJudge =
    "GET ActionID FOR ' '; GET Status FOR ' ';"
    "IF ([SEARCH FOR 'ok'] == 0) { GET ErrorText; ERROR; }"
    "GET ErrorText; IF (Status != 0) ERROR; SUCCESS;";

class ExternalActions : public alerter_state::AlerterFixture {
 protected:
  ExternalActions() : AlerterFixture("EXT") {}
  // A program of the tests: a shell script in bin/ (it runs under /bin/sh by its extension).
  std::string Program(const std::string& name, const std::string& body) {
    std::ofstream(root_ + "/bin/" + name) << body;
    return "./" + name;
  }
  void Judge(const std::string& name = "JUDGE", const std::string& delimiter = "\\n") {
    Template("output", name, 3, kJudge, delimiter);
  }
  // The action with its format before its data, as most of these tests give it.
  void Action(const std::string& seq, const std::string& type, const std::string& format, int32_t retries = 0,
              const std::string& data = "") {
    AlerterFixture::Action(seq, type, data, format, retries);
  }
  int32_t StatusOf(int32_t actionId) {
    for (const auto& e : Queue())
      if (e.actionId == actionId) return e.status;
    return 0;
  }
  // Until every queued action has ended (or the queue is empty).
  bool DispatchUntilEnded(int seconds = 60) {
    return DispatchUntil([this] {
      for (const auto& e : Queue())
        if (e.status != TALERTER_COMPLETE && e.status != TALERTER_CANCELLED) return false;
      return true;
    }, seconds);
  }
  bool WaitFile(const std::string& path, int seconds = 30) {
    return testkit::Eventually([&] { return fs::exists(path); }, seconds * 1000L, 10);
  }
  void Advance(int64_t seconds) { TSL_ClockSetOffset(TSL_ClockOffset() + seconds); }
};

TEST_F(ExternalActions, WithoutAnOutputTemplateTheExitCodeDecides) {
  const std::string prog = Program("exitwith.sh", "cat > /dev/null; exit \"$1\"\n");
  Type({.name = "EXIT0", .cmdLine = prog + " 0"});
  Type({.name = "EXIT3", .cmdLine = prog + " 3"});
  Action("1", "EXIT0", "input");
  Action("2", "EXIT3", "input", 2);
  ASSERT_EQ(Event(), 0) << StatusTexts();
  auto q = Queue();
  ASSERT_EQ(q.size(), 2u);
  const int32_t ok = q[0].actionId, bad = q[1].actionId;
  ASSERT_TRUE(DispatchUntil([&] { return StatusOf(ok) == TALERTER_COMPLETE && StatusOf(bad) == TALERTER_PENDINGRETRY; }))
      << StatusTexts();
  // The failing one goes through its retries: three runs in all, then cancelled.
  for (int run = 0; run < 2; ++run) {
    Advance(61);
    ASSERT_TRUE(DispatchUntil([&] {
      const int32_t s = StatusOf(bad);
      return s == TALERTER_PENDINGRETRY || s == TALERTER_CANCELLED;
    })) << run;
    const auto now = Queue();
    for (const auto& e : now)
      if (e.actionId == bad) {
        EXPECT_EQ(e.attempts, run + 2);
      }
  }
  EXPECT_EQ(StatusOf(bad), TALERTER_CANCELLED);
  EXPECT_EQ(TALERTER_ExternalEntriesInUse(alert_), 0);
  // The log names the program, not its bound arguments.
  EXPECT_NE(Log().find("(/bin/sh ./exitwith.sh) returned 3, indicating an error occurred."), std::string::npos);
}

TEST_F(ExternalActions, EventTextsReachTheProgramAsPlainArguments) {
  const std::string argvFile = root_ + "/work/argv";
  const std::string prog = Program("argv.sh", "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + argvFile +
                                                  "'\ncat > /dev/null\n");
  std::ofstream(root_ + "/bin/y") << "keep";
  Type({.name = "ARGS", .cmdLine = prog + " \"text: @EVENT_TEXT@\" @K@ @EVENT_OBJECT@ @NOSUCH@ plain"});
  Action("1", "ARGS", "input");
  const std::string text = "$(touch x); rm -f y `touch x` \"q\" 'q' {b} \\ * \n end";
  const std::string key = "a b;$(touch x)|rm -f y";
  ASSERT_EQ(Event("K={" + key + "}", text), 0) << StatusTexts();
  ASSERT_TRUE(DispatchUntilEnded()) << StatusTexts();
  EXPECT_EQ(Queue()[0].status, TALERTER_COMPLETE);
  const std::string got = testkit::ReadFile(argvFile);
  const std::string expected = "text: " + text + '\0' + key + '\0' + "S1.DB1.X" + '\0' + "@NOSUCH@" + '\0' + "plain" + '\0';
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(fs::exists(root_ + "/bin/x"));
  EXPECT_TRUE(fs::exists(root_ + "/bin/y"));
}

TEST_F(ExternalActions, FilesCarryInputAndOutputRecords) {
  // The program answers each input line "ACT <id>" with a record and waits until its output
  // file has been taken in.
  const std::string prog = Program("files.sh",
                                   "in=\"$1\"; out=\"$2\"\n"
                                   "while read -r w id; do printf '%s 0 ok\\n' \"$id\" >> \"$out.tmp\"; done < \"$in\"\n"
                                   "mv \"$out.tmp\" \"$out\"\n"
                                   "while [ -e \"$out\" ]; do sleep 0.05; done\n");
  Template("input", "ACTLINE", 3, "{ACT @ACTION_ID@}", "\\n");
  Judge();
  Type({.name = "FILES",
        .cmdLine = prog + " @INPATH@ @OUTPATH@",
        .inPath = root_ + "/work/in.dat",
        .outPath = root_ + "/work/out.dat",
        .inTempl = "ACTLINE",
        .outTempl = "JUDGE",
        .ipc = TALERTER_IPC_FILE,
        .multiple = 1});
  Action("1", "FILES", "");
  ASSERT_EQ(Event(), 0) << StatusTexts();
  ASSERT_TRUE(DispatchUntilEnded()) << StatusTexts() << Log();
  const auto q = Queue();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].status, TALERTER_COMPLETE) << Log();
  // Unique names in the configured folder, made 0600, gone once the entry ended.
  ASSERT_TRUE(DispatchUntil([&] { return TALERTER_ExternalEntriesInUse(alert_) == 0; }));
  std::vector<std::string> left;
  for (const auto& f : fs::directory_iterator(root_ + "/work")) left.push_back(f.path().filename().string());
  EXPECT_TRUE(left.empty()) << left[0];
  EXPECT_NE(Log().find("Varnosk Action " + std::to_string(q[0].actionId) + ", Incident 1 - ./files.sh"),
            std::string::npos);
}

TEST_F(ExternalActions, OneRunningProgramServesEveryActionOfItsType) {
  // Lines "<id>" in, records out; the last record comes in two pieces.
  const std::string prog = Program("serve.sh",
                                   "while read -r id; do printf '%s 0 o' \"$id\"; sleep 0.3; printf 'k\\n'; done\n");
  Judge();
  Type({.name = "SERVE", .cmdLine = prog, .outTempl = "JUDGE", .multiple = 0});
  Action("1", "SERVE", "@ACTION_ID@");
  Action("2", "SERVE", "@ACTION_ID@");
  ASSERT_EQ(Event(), 0) << StatusTexts();
  TALERTER_DispatchActions(alert_, 10);
  EXPECT_EQ(TALERTER_ExternalEntriesInUse(alert_), 1);
  ASSERT_TRUE(DispatchUntilEnded()) << StatusTexts() << Log();
  for (const auto& e : Queue()) EXPECT_EQ(e.status, TALERTER_COMPLETE) << e.actionId << Log();
  // A record is judged once, when its delimiter has come: no failures were logged.
  EXPECT_EQ(Log().find("TScript indicated an error"), std::string::npos);
  // The program still serves: a third action goes to it.
  ASSERT_EQ(Event("K=2"), 0) << StatusTexts();
  ASSERT_TRUE(DispatchUntilEnded()) << Log();
  EXPECT_EQ(TALERTER_ExternalEntriesInUse(alert_), 1);
  for (const auto& e : Queue()) EXPECT_EQ(e.status, TALERTER_COMPLETE) << e.actionId;
}

TEST_F(ExternalActions, ScriptVerdictsAndRecordsWithoutAnActionId) {
  struct Case {
    const char* name;
    const char* body;
    int32_t multiple;
    int32_t expected;
    const char* logged;
  } cases[] = {
      {"one", "cat > /dev/null; printf '0 0 ok\\n'", 1, TALERTER_COMPLETE, nullptr},
      {"two", "cat > /dev/null; printf '0 0 ok\\n0 0 ok\\n'", 1, TALERTER_COMPLETE,
       "Received more than one output record; check output delimiter in template config (./two.sh)."},
      {"bad", "cat > /dev/null; printf '0 7 disk full\\n'", 1, TALERTER_CANCELLED,
       "TScript indicated an error in external process (./bad.sh); error code 7: disk full"},
      // Serving all actions of its type, a record without an id ends none of them; the
      // program's end does.
      {"noid", "read -r line; printf 'garbage\\n'", 0, TALERTER_CANCELLED, "Process (./noid.sh) did not complete action"},
  };
  Judge();
  int seq = 1;
  for (const Case& c : cases) {
    const std::string prog = Program(std::string(c.name) + ".sh", std::string(c.body) + "\n");
    Type({.name = c.name, .cmdLine = prog, .outTempl = "JUDGE", .multiple = c.multiple});
    Action(std::to_string(seq++), c.name, "input");
  }
  ASSERT_EQ(Event(), 0) << StatusTexts();
  ASSERT_TRUE(DispatchUntilEnded()) << StatusTexts() << Log();
  const auto q = Queue();
  ASSERT_EQ(q.size(), 4u);
  const std::string log = Log();
  for (size_t i = 0; i < q.size(); ++i) {
    EXPECT_EQ(q[i].status, cases[i].expected) << cases[i].name << log;
    if (cases[i].logged != nullptr) {
      EXPECT_NE(log.find(cases[i].logged), std::string::npos) << cases[i].name;
    }
  }
}

TEST_F(ExternalActions, TimeOutsKillTheWholeGroupUnlessOutputWaits) {
  const std::string pidFile = root_ + "/work/child.pid";
  const std::string prog = Program("hang.sh", "sleep 300 & echo $! > '" + pidFile + "'.tmp; mv '" + pidFile +
                                                  "'.tmp '" + pidFile + "'\nwait\n");
  Judge();
  Type({.name = "HANG",
        .cmdLine = prog,
        .inPath = root_ + "/work/hang.in",
        .outPath = root_ + "/work/hang.out",
        .outTempl = "JUDGE",
        .ipc = TALERTER_IPC_FILE,
        .timeout = 30,
        .multiple = 0});
  Action("1", "HANG", "input");
  ASSERT_EQ(Event(), 0) << StatusTexts();
  TALERTER_DispatchActions(alert_, 10);
  ASSERT_EQ(TALERTER_ExternalEntriesInUse(alert_), 1) << StatusTexts() << Log();
  ASSERT_TRUE(WaitFile(pidFile));
  const pid_t child = std::stoi(testkit::ReadFile(pidFile));
  ASSERT_FALSE(PidGone(child));

  // An output file that waits to be taken in holds the time-out back: its record is still
  // incomplete, and taking it in restarts the time-out.
  std::ofstream(root_ + "/work/hang.out") << "partial record";
  Advance(31);
  TALERTER_DispatchActions(alert_, 10);
  EXPECT_EQ(TALERTER_ExternalEntriesInUse(alert_), 1);
  EXPECT_FALSE(fs::exists(root_ + "/work/hang.out"));
  EXPECT_EQ(Log().find("was killed because it timed out"), std::string::npos);

  Advance(31);
  TALERTER_DispatchActions(alert_, 10);
  EXPECT_EQ(TALERTER_ExternalEntriesInUse(alert_), 0);
  EXPECT_NE(Log().find("Process (./hang.sh) was killed because it timed out (30 seconds.)"), std::string::npos);
  EXPECT_EQ(Queue()[0].status, TALERTER_CANCELLED);
  EXPECT_TRUE(testkit::Eventually([&] { return PidGone(child); }, 30000, 20))
      << "the program's own child survived the kill";
  EXPECT_FALSE(fs::exists(root_ + "/work/hang.in"));

  // On a pipe that never answers, the same.
  const std::string silent = Program("silent.sh", "sleep 300\n");
  Type({.name = "SILENT", .cmdLine = silent, .outTempl = "JUDGE", .timeout = 5, .multiple = 1});
  Action("2", "SILENT", "input");
  ASSERT_EQ(TALERTER_DeleteEventAction(alert_, "S1.DB1", "EXT", "1"), 0) << StatusTexts();
  ASSERT_EQ(Event("K=2"), 0) << StatusTexts();
  TALERTER_DispatchActions(alert_, 10);
  EXPECT_EQ(TALERTER_ExternalEntriesInUse(alert_), 1);
  Advance(6);
  ASSERT_TRUE(DispatchUntil([&] { return TALERTER_ExternalEntriesInUse(alert_) == 0; }));
  EXPECT_NE(Log().find("Process (./silent.sh) was killed because it timed out (5 seconds.)"), std::string::npos);
}

TEST_F(ExternalActions, NamedPipePeerAnswersRecords) {
  const std::string sock = root_ + "/pipe/vzkpeer";
  String("Agents/ALERTER", "NamedPipeFolder", root_ + "/pipe");
  vzk::os::SpawnSpec spec;
  const std::string peerProgram = root_ + "/bin/peer.sh";
  std::ofstream(peerProgram) << "#!/bin/sh\nwhile read -r id; do printf '%s 0 ok\\n' \"$id\"; done\n";
  fs::permissions(peerProgram, fs::perms::owner_all);
  spec.argv = {"socat", "UNIX-LISTEN:" + sock + ",fork", "EXEC:" + peerProgram};
  spec.detach = true;
  vzk::os::Process peer;
  ASSERT_EQ(vzk::os::Spawn(spec, peer), 0);
  ASSERT_TRUE(WaitFile(sock));
  Judge();
  Type({.name = "PEER",
        .interface = TALERTER_INTERFACE_NAMEDPIPE,
        .outTempl = "JUDGE",
        .pipeName = "\\\\.\\pipe\\vzkpeer",
        .ipc = TALERTER_IPC_NAMED_PIPE,
        .timeout = 60,
        .multiple = 1});
  Action("1", "PEER", "@ACTION_ID@");
  ASSERT_EQ(Event(), 0) << StatusTexts();
  ASSERT_TRUE(DispatchUntilEnded()) << StatusTexts() << Log();
  EXPECT_EQ(Queue()[0].status, TALERTER_COMPLETE) << Log();
  // Its one action done, the entry is shut.
  EXPECT_TRUE(DispatchUntil([&] { return TALERTER_ExternalEntriesInUse(alert_) == 0; }));

  // No listener: the action fails with its text.
  Type({.name = "NOPEER",
        .interface = TALERTER_INTERFACE_NAMEDPIPE,
        .outTempl = "JUDGE",
        .pipeName = "\\\\.\\pipe\\nobody",
        .ipc = TALERTER_IPC_NAMED_PIPE,
        .multiple = 1});
  Action("2", "NOPEER", "@ACTION_ID@");
  ASSERT_EQ(Event("K=2"), 0) << StatusTexts();
  ASSERT_TRUE(DispatchUntilEnded()) << Log();
  EXPECT_NE(Log().find("Unable to create a named pipe (\\\\.\\pipe\\nobody)"), std::string::npos);
  peer.Signal(SIGKILL);
  peer.Wait(10000);
}

TEST_F(ExternalActions, InputTemplatesOfTheThreeSourceTypes) {
  std::ofstream(root_ + "/template/input/bound.txt") << "to @K@ from @EVENT_OBJECT@";
  std::ofstream(root_ + "/template/input/raw.txt") << "to @K@ raw";
  Template("input", "BOUND", 1, "bound.txt", "\\n");
  Template("input", "RAW", 2, "{raw.txt}", "");
  Template("input", "TEXT", 3, "{id @ACTION_ID@, \"@K@\"}", "\\t|");
  Template("input", "ESCAPE", 1, "../../cfg/vzkscom.cfg", "");
  const std::string prog = Program("keep.sh", "cat > \"$1\"\n");
  struct Case {
    const char* templ;
    std::string expected;  // empty: the template is refused
  } cases[] = {
      {"BOUND", "to v1 from S1.DB1.X\n"},
      {"RAW", "to @K@ raw"},
      {"TEXT", "id %ID%, \"v1\"\t|"},
      {"ESCAPE", ""},
  };
  int seq = 1;
  for (const Case& c : cases) {
    Type({.name = c.templ, .cmdLine = prog + " " + root_ + "/work/" + c.templ, .inTempl = c.templ});
    Action(std::to_string(seq++), c.templ, "");
  }
  ASSERT_EQ(Event("K=v1"), 0) << StatusTexts();
  ASSERT_TRUE(DispatchUntilEnded()) << StatusTexts() << Log();
  const auto q = Queue();
  ASSERT_EQ(q.size(), 4u);
  for (size_t i = 0; i < q.size(); ++i) {
    std::string expected = cases[i].expected;
    const size_t id = expected.find("%ID%");
    if (id != std::string::npos) expected.replace(id, 4, std::to_string(q[i].actionId));
    if (expected.empty()) {
      EXPECT_EQ(q[i].status, TALERTER_CANCELLED) << cases[i].templ;
      EXPECT_FALSE(fs::exists(root_ + "/work/" + cases[i].templ));
    } else {
      EXPECT_EQ(q[i].status, TALERTER_COMPLETE) << cases[i].templ;
      EXPECT_EQ(testkit::ReadFile(root_ + "/work/" + cases[i].templ), expected) << cases[i].templ;
    }
  }
  EXPECT_NE(Log().find("Error opening ../template/input/../../cfg/vzkscom.cfg for input."), std::string::npos);
  EXPECT_NE(Log().find("Error reading input template ESCAPE for external process"), std::string::npos);

  // The store functions.
  TALERTER_TEMPLATE t{};
  ASSERT_EQ(TALERTER_GetTemplateConfig(alert_, "TEXT", "input", &t), 0) << StatusTexts();
  EXPECT_STREQ(t.data, "{id @ACTION_ID@, \"@K@\"}");
  EXPECT_EQ(t.sourceType, 3);
  EXPECT_STREQ(t.delimiter, "\\t|");
  std::free(t.data);
  EXPECT_EQ(TALERTER_DeleteTemplateConfig(alert_, "TEXT", "input"), 0);
  EXPECT_EQ(TALERTER_GetTemplateConfig(alert_, "TEXT", "input", &t), -3);
  EXPECT_EQ(TALERTER_GetTemplateConfig(alert_, "a/b", "input", &t), -1);
  TSL_ResetStatus(0);
}

TEST_F(ExternalActions, TheCleanUpFileRemovesWhatARunLeftBehind) {
  // A leftover naming a file that is gone, and one that is there.
  ASSERT_EQ(TALERTER_AddCleanupEntry((root_ + "/work/gone.dat").c_str()), 0);
  ASSERT_EQ(TALERTER_AddCleanupEntry((root_ + "/work/there.dat").c_str()), 0);
  ASSERT_EQ(TALERTER_AddCleanupEntry((root_ + "/work/there.dat").c_str()), 0);
  std::ofstream(root_ + "/work/there.dat") << "x";
  struct stat st {};
  ASSERT_EQ(stat(TALERTER_CLEANUP_FILE, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 2 * TALERTER_CLEANUP_RECORD);
  EXPECT_EQ(TALERTER_RemoveCleanupEntry((root_ + "/work/gone.dat").c_str()), 0);
  EXPECT_EQ(TALERTER_RemoveCleanupEntry((root_ + "/work/gone.dat").c_str()), -1);
  ASSERT_EQ(TALERTER_AddCleanupEntry((root_ + "/work/gone.dat").c_str()), 0);
  EXPECT_EQ(fs::file_size(TALERTER_CLEANUP_FILE), 2u * TALERTER_CLEANUP_RECORD);  // the free record reused
  EXPECT_EQ(TALERTER_PurgeCleanupList(), 0) << StatusTexts();
  EXPECT_FALSE(fs::exists(TALERTER_CLEANUP_FILE));
  EXPECT_FALSE(fs::exists(root_ + "/work/there.dat"));

  // The files of an action killed at shutdown are gone after it.
  const std::string prog = Program("wait.sh", "sleep 300\n");
  Judge();
  Type({.name = "WAIT",
        .cmdLine = prog,
        .inPath = root_ + "/work/w.in",
        .outPath = root_ + "/work/w.out",
        .outTempl = "JUDGE",
        .ipc = TALERTER_IPC_FILE,
        .multiple = 1});
  Action("1", "WAIT", "input");
  ASSERT_EQ(Event(), 0) << StatusTexts();
  TALERTER_DispatchActions(alert_, 10);
  ASSERT_EQ(TALERTER_ExternalEntriesInUse(alert_), 1) << Log();
  std::vector<std::string> made;
  for (const auto& f : fs::directory_iterator(root_ + "/work")) made.push_back(f.path().string());
  ASSERT_EQ(made.size(), 1u);  // the unique input file; the output name is only reserved
  ASSERT_EQ(stat(made[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(testkit::ReadFile(TALERTER_CLEANUP_FILE).find(made[0]), std::string::npos);
  TALERTER_KillExternalProcesses(alert_);
  TALERTER_FreeExternalProcesses(alert_);
  TALERTER_PurgeCleanupList();
  EXPECT_EQ(TALERTER_ExternalEntriesInUse(alert_), 0);
  EXPECT_TRUE(fs::is_empty(root_ + "/work"));
  EXPECT_FALSE(fs::exists(TALERTER_CLEANUP_FILE));
  EXPECT_EQ(Queue()[0].status, TALERTER_CANCELLED);
}

TEST_F(ExternalActions, FailuresBeforeTheHandOverHaveTheirTexts) {
  Type({.name = "NOINPUT", .cmdLine = "./none.sh", .inPath = root_ + "/work/n.in", .ipc = TALERTER_IPC_FILE});
  Type({.name = "NOPROG", .cmdLine = "/no/such/program"});
  Type({.name = "NOTEMPL", .cmdLine = "./none.sh", .outTempl = "MISSING"});
  Action("1", "NOINPUT", "");
  Action("2", "NOPROG", "input");
  Action("3", "NOTEMPL", "input");
  ASSERT_EQ(Event(), 0) << StatusTexts();
  ASSERT_TRUE(DispatchUntilEnded()) << Log();
  for (const auto& e : Queue()) EXPECT_EQ(e.status, TALERTER_CANCELLED);
  const std::string log = Log();
  EXPECT_NE(log.find("No input template or action text specified for external process (./none.sh)"),
            std::string::npos);
  EXPECT_NE(log.find("Unable to create an external process (/no/such/program)"), std::string::npos);
  EXPECT_NE(log.find("Error reading output template MISSING for external process"), std::string::npos);
  EXPECT_EQ(TALERTER_ExternalEntriesInUse(alert_), 0);
}

}  // namespace
