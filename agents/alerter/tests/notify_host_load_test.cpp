// The mail and trap actions over the host's own figures: the real server starts the real
// vzknuv, vzkanlz and vzkalert; the analyzer's rule over the agent's CPU busy share
// (@GLOBALSTATS, CPU %) is raised by stress-ng on every processor, its incident mails
// through Debian's aiosmtpd at once, and when stress-ng ends the reset sends a trap to a
// real snmptrapd.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// The host's processor time so far as the kernel counts it, over all processors: the busy part
// as the agent counts it (all but idle time) and the whole.
struct HostTimes {
  double busy = 0, all = 0;
};

HostTimes ReadHostTimes() {
  HostTimes t;
  const auto lines = testkit::SplitLines(testkit::ReadWholeFile("/proc/stat"));
  const auto w = lines.empty() ? std::vector<std::string>{} : testkit::SplitWords(lines[0]);
  if (w.empty() || w[0] != "cpu") return t;
  // user nice system idle iowait irq softirq steal; guest time is inside user time.
  for (size_t i = 1; i < w.size() && i <= 8; ++i) {
    const double v = std::stod(w[i]);
    t.all += v;
    if (i != 4) t.busy += v;
  }
  return t;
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
  // The reset needs two of the agent's readings at or below 95 %, so the whole host quiet,
  // which other work on a shared machine may keep it from being long after stress-ng ends.
  // The trap is due once the kernel's own counts have shown the host at 85 % or less for 4 s
  // in a row; until then the test waits, noting the host's busy share at every second.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::seconds(100);
  std::optional<Clock::time_point> quietSince, due;
  std::string shares;
  HostTimes before = ReadHostTimes();
  Clock::time_point sampled = Clock::now();
  bool trapped = false;
  while (!(trapped = trapd.WaitForTraps(1, 1000))) {
    const Clock::time_point now = Clock::now();
    if (due ? now >= *due + std::chrono::seconds(30) : now >= end) break;
    if (now - sampled < std::chrono::seconds(1)) continue;
    const HostTimes after = ReadHostTimes();
    const double share = after.all > before.all ? (after.busy - before.busy) / (after.all - before.all) * 100 : 100;
    shares += " " + std::to_string(std::lround(share));
    if (share > 85) {
      quietSince.reset();
    } else if (!quietSince) {
      quietSince = sampled;
    }
    if (!due && quietSince && now - *quietSince >= std::chrono::seconds(4)) due = now;
    before = after;
    sampled = now;
  }
  ASSERT_TRUE(trapped || due) << "the host stayed busy for 100 s after stress-ng ended (other work on the machine); "
                                 "its busy share in % at every second:"
                              << shares;
  ASSERT_TRUE(trapped) << "no trap within 30 s of the host being quiet for 4 s; its busy share in % at every second:"
                       << shares << "\n"
                       << t.tree.Log("ALERTER") << t.tree.Log("ANALYZER") << t.tree.Log("NUV");
  const std::string trap = trapd.Traps()[0];
  notify_path::ExpectResetTrap(trap);
  EXPECT_EQ(sink.Messages().size(), 1u);
}

}  // namespace
