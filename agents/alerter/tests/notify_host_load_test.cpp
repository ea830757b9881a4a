// The mail and trap actions over the host's own figures: the real server starts the real
// vzknuv, vzkanlz and vzkalert; the analyzer's rule over the agent's CPU busy share
// (@GLOBALSTATS, CPU %) is raised by stress-ng on every processor, its incident mails
// through Debian's aiosmtpd at once, and when stress-ng ends the reset sends a trap to a
// real snmptrapd.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "notify_path.h"
#include "testkit/analyzer_tree.h"
#include "testkit/host_tools.h"
#include "testkit/smtp_sink.h"
#include "testkit/snmptrapd.h"

namespace {

namespace fs = std::filesystem;

// stress-ng runs in a process group of its own: the whole group goes whatever the test did.
struct StressGuard {
  testkit::Child child;
  ~StressGuard() {
    if (child.pid() > 0) kill(-child.pid(), SIGKILL);
  }
};

// A field of stress-ng's /proc/<pid>/status (taskset sets the processors, then becomes
// stress-ng), or empty.
std::string StressStatusField(pid_t pid, const std::string& name) {
  const std::string proc = "/proc/" + std::to_string(pid);
  if (!testkit::WaitFor([&] { return testkit::ReadWholeFile(proc + "/comm") == "stress-ng\n"; }, 10000)) return "";
  for (const std::string& l : testkit::SplitLines(testkit::ReadWholeFile(proc + "/status"))) {
    if (l.rfind(name + ":", 0) != 0) continue;
    const auto w = testkit::SplitWords(l.substr(name.size() + 1));
    return w.empty() ? "" : w[0];
  }
  return "";
}

TEST(NotifyHostLoad, StressOnEveryProcessorMailsAtOnceAndItsEndSendsATrap) {
  testkit::SmtpSink sink;
  ASSERT_TRUE(sink.Start()) << sink.error();
  testkit::Snmptrapd trapd;
  ASSERT_TRUE(trapd.Start()) << trapd.error();

  testkit::AnalyzerTree t{std::map<std::string, std::string>{{"SYNCHINTERVAL", "1 sec"}}};
  t.tree.DefineAgent("NUV", testkit::RootProgram("vzknuv"), 1, "OS");
  fs::copy_file(testkit::RootProgram("../cfg/vzknuv.cfg"), t.NuvDb(), fs::copy_options::overwrite_existing);
  t.tree.String("AGENTS/NUV", "CFGFILE", t.NuvDb());
  t.tree.Long("AGENTS/NUV", "DefaultLoginTimeout", 30);
  // The host entity the agent would register at its start, here beforehand with the rule.
  t.tree.String("ENTITIES/QORT.LINUX", "ConnectString", "local");

  // With every processor running a worker the host is all but fully busy, however loaded the
  // shared machine is besides; without them two samples at or below 95 % come soon enough.
  // Two samples each way keep a single jittery interval from deciding.
  t.Rule("CPU", {{"COLLECTION", "GLOBALSTATS"},
                 {"WHERE", "'10'.CURRENTVALUE > 95"},
                 {"CONDITION", "SET TRUE 2 OF 2 RESET FALSE 2 OF 2"},
                 {"EVENTID", "CPUHIGH"},
                 {"MESSAGE", "CPU busy @10.CURRENTVALUE@%"}});
  t.Apply("LINUX", "CPU");
  notify_path::DefineAlerter(t, sink.port(), trapd.port());
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR") << t.tree.Log("NUV") << t.tree.Log("ALERTER");
  ASSERT_TRUE(t.tree.WaitForLog("ANALYZER", "Starting collection for QORT.NUV.QORT.LINUX.GLOBALSTATS"))
      << t.tree.Log("ANALYZER");

  // The agent's figure is over every online processor of the host, whatever processors this
  // test may use: a worker on each of them, there.
  const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  ASSERT_GT(cpus, 0);
  std::string online = testkit::ReadWholeFile("/sys/devices/system/cpu/online");
  online.erase(online.find_last_not_of(" \n") + 1);
  ASSERT_FALSE(online.empty());
  StressGuard stress;
  ASSERT_TRUE(stress.child.Start({"taskset", "--cpu-list", online, "stress-ng", "--cpu", std::to_string(cpus),
                                  "--timeout", "120", "--quiet"}));
  ASSERT_EQ(StressStatusField(stress.child.pid(), "Cpus_allowed_list"), online)
      << "stress-ng may not run on every online processor, so the host's figure cannot pass 95 %";
  ASSERT_TRUE(sink.WaitForMessages(1, 60000)) << t.tree.Log("ALERTER") << t.tree.Log("ANALYZER");
  const std::string mail = testkit::ReadFile(sink.Messages()[0]);
  notify_path::ExpectMail(mail, "QORT.LINUX");
  // The figure the rule saw, as the agent computed it.
  const size_t at = mail.find("CPU busy ");
  ASSERT_NE(at, std::string::npos) << mail;
  EXPECT_GT(std::stod(mail.substr(at + 9)), 95.0) << mail;
  // No trap while the load stands.
  EXPECT_TRUE(trapd.Traps().empty());

  ASSERT_EQ(kill(-stress.child.pid(), SIGINT), 0);
  EXPECT_NE(stress.child.Wait(30000), -1);
  ASSERT_TRUE(trapd.WaitForTraps(1, 60000)) << t.tree.Log("ALERTER") << t.tree.Log("ANALYZER");
  const std::string trap = trapd.Traps()[0];
  notify_path::ExpectResetTrap(trap);
  EXPECT_EQ(sink.Messages().size(), 1u);
}

}  // namespace
