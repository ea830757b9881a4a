// Processes: the kernel's stat and cmdline forms, odd processes of a captured tree, and
// processes this test starts read back against ps.
#include "vzk/sysinfo/processes.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "testkit/host_tools.h"
#include "testkit/proc_tree.h"
#include "vzk/sysinfo/cpu.h"
#include "vzk/sysinfo/memory.h"
#include "vzk/sysinfo/users.h"

namespace {

using vzk::sysinfo::ProcessInfo;
using vzk::sysinfo::ProcessReader;

TEST(ProcessParse, StatLinesWithAnyCommandName) {
  struct Case {
    const char* name;
    std::string line;
    bool ok;
    int32_t pid, ppid;
    uint64_t ticks;
  };
  const std::string tail = " 0 -1 4194560 120 0 0 0 25 17 0 0 20 0 1 0 1000 10000 55 0\n";
  const Case cases[] = {
      {"plain", "812 (bash) S 1 812 812" + tail, true, 812, 1, 42},
      {"blanks and parentheses in the name", "77 (my (odd) prog) ) R 12 77 77" + tail, true, 77, 12, 42},
      {"a name of one open parenthesis", "5 (() S 2 0 0" + tail, true, 5, 2, 42},
      {"the init process has parent 0", "1 (init) S 0 1 1" + tail, true, 1, 0, 42},
      {"cut after the name", "9 (x) S 1 2", false, 0, 0, 0},
      {"no closing parenthesis", "9 (x S 1 2" + tail, false, 0, 0, 0},
      {"a pid that is no number", "x9 (x) S 1 2 3" + tail, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessInfo p;
    ASSERT_EQ(vzk::sysinfo::ParseProcessStat(c.line, p), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(p.pid, c.pid);
    EXPECT_EQ(p.ppid, c.ppid);
    EXPECT_EQ(p.cpuTicks, c.ticks);
  }
}

TEST(ProcessParse, CommandLineBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string want;
  };
  const Case cases[] = {
      {"arguments joined by blanks", std::string("sleep\0" "300\0", 10), "sleep 300"},
      {"a rewritten title padded with NULs", std::string("postgres: writer\0\0\0\0", 20), "postgres: writer"},
      {"a kernel thread has none", "", ""},
      {"cut at 63 characters", std::string(40, 'a') + std::string("\0", 1) + std::string(40, 'b'),
       std::string(40, 'a') + " " + std::string(22, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char out[vzk::sysinfo::kCommandMax + 1];
    vzk::sysinfo::CommandFromCmdline(c.bytes, out);
    EXPECT_EQ(std::string(out), c.want);
  }
}

TEST(ProcessTree, OddProcessesOfACapturedTree) {
  testkit::ProcTree tree;
  tree.AddProcess(1, "systemd", 0, 100, 50, 3000, std::string("/sbin/init\0splash\0", 18));
  tree.AddProcess(2, "kthreadd", 0, 0, 3, 0, "");
  tree.AddProcess(4242, "tricky ) (name", 1, 7, 8, 120, std::string("./tricky\0a b\0", 13));
  // Files of a process that may not be dumped belong to root; its status tells its user.
  tree.AddProcess(4300, "daemon", 1, 0, 0, 10, "daemon");
  tree.Write("proc/4300/status", "Name:\tdaemon\nUmask:\t0022\nState:\tS\nPPid:\t1\nUid:\t1000\t1001\t1001\t1001\n");
  // A process that ended between its stat and its statm.
  tree.AddProcess(5000, "gone", 1, 1, 1, 1, "gone");
  tree.Remove("proc/5000/statm");
  // One that ended before its stat could be read.
  tree.MakeDir("proc/5001");
  // Folders that are not processes.
  tree.Write("proc/stat", "cpu0 1 1 1 1\n");
  tree.MakeDir("proc/sys/kernel");
  tree.MakeDir("proc/12abc");

  ProcessReader reader(tree.root());
  ASSERT_EQ(reader.error(), 0);
  std::vector<ProcessInfo> got;
  ASSERT_EQ(reader.Read(got), 0);
  std::map<int, ProcessInfo> byPid;
  for (const ProcessInfo& p : got) byPid[p.pid] = p;
  ASSERT_EQ(byPid.size(), 4u);
  EXPECT_EQ(byPid[4300].uid, 1001u) << "the effective user";
  EXPECT_EQ(std::string(byPid[1].command), "/sbin/init splash");
  EXPECT_EQ(byPid[1].cpuTicks, 150u);
  EXPECT_EQ(byPid[1].residentPages, 3000u);
  EXPECT_EQ(std::string(byPid[2].command), "");
  EXPECT_EQ(byPid[2].ppid, 0);
  EXPECT_EQ(byPid[4242].ppid, 1);
  EXPECT_EQ(byPid[4242].cpuTicks, 15u);
  EXPECT_EQ(std::string(byPid[4242].command), "./tricky a b");
  EXPECT_EQ(byPid[4242].uid, getuid()) << "the owner of the files the test wrote";
}

TEST(ProcessTree, MissingProcFolderIsItsErrno) {
  ProcessReader reader("/nonexistent-root");
  EXPECT_EQ(reader.error(), ENOENT);
  std::vector<ProcessInfo> got;
  EXPECT_EQ(reader.Read(got), ENOENT);
}

TEST(UserNames, NamesFromTheNameServiceOrTheNumber) {
  vzk::sysinfo::UserNames names;
  EXPECT_EQ(names.Name(0), "root");
  EXPECT_EQ(names.Name(65534), "nobody");
  EXPECT_EQ(names.Name(54321), "54321");
  EXPECT_EQ(&names.Name(0), &names.Name(0)) << "looked up once per round";
}

// One ps line: pid ppid user rss times args.
struct PsRow {
  int ppid = 0;
  std::string user;
  long rssK = 0;
  long seconds = 0;
  std::string args;
};

std::map<int, PsRow> RunPs() {
  const testkit::ToolRun run = testkit::RunTool({"ps", "-e", "-o", "pid,ppid,user:32,rss,times,args"});
  EXPECT_EQ(run.exitCode, 0);
  std::map<int, PsRow> rows;
  const auto lines = testkit::SplitLines(run.out);
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    size_t pos = 0;
    std::string w[5];
    for (auto& word : w) {
      while (pos < line.size() && line[pos] == ' ') ++pos;
      const size_t b = pos;
      while (pos < line.size() && line[pos] != ' ') ++pos;
      word = line.substr(b, pos - b);
    }
    while (pos < line.size() && line[pos] == ' ') ++pos;
    rows[std::atoi(w[0].c_str())] = PsRow{std::atoi(w[1].c_str()), w[2], std::atol(w[3].c_str()),
                                          std::atol(w[4].c_str()), line.substr(pos)};
  }
  return rows;
}

TEST(ProcessLive, StartedProcessesAgreeWithPs) {
  const std::string longZeros(80, '0');
  const std::vector<std::vector<std::string>> wanted = {
      {"sleep", "301.125"},
      {"sleep", "302.25", "0." + longZeros},
      {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "sleep", "303.5"},
      // a user id that the name service does not know
      {"setpriv", "--reuid=54321", "--regid=54321", "--clear-groups", "sleep", "304.75"},
      // one that may not be dumped: the kernel gives its /proc files to root
      {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "/usr/bin/python3", "-c",
       "import ctypes,time; ctypes.CDLL(None).prctl(4,0,0,0,0); time.sleep(306)"},
      {"stress-ng", "--cpu", "1", "--timeout", "60s", "--quiet"},
      {"stress-ng", "--vm", "1", "--vm-bytes", "48M", "--vm-keep", "--timeout", "60s", "--quiet"},
  };
  ASSERT_EQ(getuid(), 0u) << "the tests run as root, so that they can start processes as other users";
  std::vector<testkit::Child> children;
  children.reserve(wanted.size());
  for (const auto& argv : wanted) {
    children.emplace_back();
    ASSERT_TRUE(children.back().Start(argv)) << argv[0];
  }
  // setpriv replaces itself with sleep; stress-ng starts a worker of its own. Wait until
  // both setpriv commands run as their users and the CPU worker has used a second.
  std::set<int> started;
  for (const testkit::Child& c : children) started.insert(c.pid());
  // The started processes and their descendants in a ps table.
  std::set<int> family;
  auto grow = [&](const std::map<int, PsRow>& rows) {
    family = started;
    for (size_t n = 0; n != family.size();) {
      n = family.size();
      for (const auto& [pid, row] : rows)
        if (family.count(row.ppid) > 0) family.insert(pid);
    }
  };
  auto ours = [&](int pid, const PsRow&) { return family.count(pid) > 0; };
  std::map<int, PsRow> ps;
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        ps = RunPs();
        grow(ps);
        int asUsers = 0, busy = 0, holding = 0;
        for (const auto& [pid, row] : ps) {
          if (!ours(pid, row)) continue;
          struct stat st {};
          if (row.args.rfind("/usr/bin/python3", 0) == 0 && row.user == "nobody" &&
              ::stat(("/proc/" + std::to_string(pid) + "/stat").c_str(), &st) == 0 && st.st_uid == 0)
            asUsers++;
          if (row.args.rfind("sleep 303.5", 0) == 0 || row.args.rfind("sleep 304.75", 0) == 0) asUsers++;
          if (row.args.rfind("stress-ng-cpu", 0) == 0 && row.seconds >= 1) busy++;
          if (row.args.rfind("stress-ng-vm", 0) == 0 && row.rssK > 40 * 1024) holding++;
        }
        return asUsers == 3 && busy == 1 && holding > 0;
      },
      60000));

  // The whole table is bracketed by a ps reading before and one after ours: other tests
  // start and end processes meanwhile.
  const size_t psBeforeSize = RunPs().size();
  ProcessReader reader("");
  std::vector<ProcessInfo> read;
  ASSERT_EQ(reader.Read(read), 0);
  const std::map<int, PsRow> psAfter = RunPs();
  grow(psAfter);
  std::map<int, ProcessInfo> byPid;
  for (const ProcessInfo& p : read) byPid[p.pid] = p;

  vzk::sysinfo::UserNames names;
  const double pageK = static_cast<double>(vzk::sysinfo::PageSize()) / 1024.0;
  const double hz = static_cast<double>(vzk::sysinfo::ClockTicksPerSecond());
  std::set<std::string> users;
  long vmRss = 0;
  int compared = 0;
  for (const auto& [pid, row] : psAfter) {
    if (!ours(pid, row)) continue;
    SCOPED_TRACE(row.args + " pid " + std::to_string(pid));
    ASSERT_EQ(byPid.count(pid), 1u);
    const ProcessInfo& p = byPid[pid];
    EXPECT_EQ(p.ppid, row.ppid);
    EXPECT_EQ(names.Name(p.uid), row.user);
    users.insert(row.user);
    // ps shows "[name]" where a kernel thread or a zombie has no command line.
    EXPECT_EQ(std::string(p.command), row.args[0] == '[' ? "" : row.args.substr(0, 63));
    const double rssK = static_cast<double>(p.residentPages) * pageK;
    const auto before = ps.find(pid);
    const double rss0 = before != ps.end() ? static_cast<double>(before->second.rssK) : rssK;
    EXPECT_GE(rssK, std::min(rss0, static_cast<double>(row.rssK)) * 0.9 - 64);
    EXPECT_LE(rssK, std::max(rss0, static_cast<double>(row.rssK)) * 1.1 + 64);
    const double secs = static_cast<double>(p.cpuTicks) / hz;
    const double secs0 = before != ps.end() ? static_cast<double>(before->second.seconds) : 0;
    EXPECT_GE(secs + 0.01, secs0);
    EXPECT_LE(secs, static_cast<double>(row.seconds) + 1.0);
    if (row.args.rfind("stress-ng-vm", 0) == 0) vmRss = std::max(vmRss, row.rssK);
    ++compared;
  }
  // Seven commands, the two stressors with their workers.
  EXPECT_GE(compared, 10);
  EXPECT_EQ(users, (std::set<std::string>{"root", "nobody", "54321"}));
  EXPECT_GT(vmRss, 40 * 1024) << "the memory worker holds its 48 MB";

  // The whole table, between the two ps readings, give or take what started or ended
  // between them and ours.
  const double n = static_cast<double>(read.size());
  const double low = static_cast<double>(std::min(psBeforeSize, psAfter.size()));
  const double high = static_cast<double>(std::max(psBeforeSize, psAfter.size()));
  EXPECT_GE(n, low * 0.9 - 10);
  EXPECT_LE(n, high * 1.1 + 10);
}


// This process's descriptors of files under /proc, or of one process's folder there (the
// listing's own left out).
size_t OpenDescriptors(int pid = 0) {
  size_t n = 0;
  const std::string own = "/proc/" + std::to_string(getpid()) + "/fd";
  const std::string folder = pid > 0 ? "/proc/" + std::to_string(pid) : "/proc";
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
    if (target != own && (target == folder || target.rfind(folder + "/", 0) == 0)) ++n;
  }
  return n;
}

const ProcessInfo* Find(const std::vector<ProcessInfo>& v, int pid) {
  for (const ProcessInfo& p : v)
    if (p.pid == pid) return &p;
  return nullptr;
}

// The reader keeps the files of the processes open between reads: a later read must show a
// command line that an exec replaced, leave out a process that ended and let go of its
// files, and stay within its share of the descriptors.
TEST(ProcessLive, RereadsShowThePresentAndLetGoOfEndedProcesses) {
  const testkit::TempDir dir;
  const std::string go = dir.path() + "/go";
  const size_t before = OpenDescriptors();
  testkit::Child execs({"sh", "-c", "while [ ! -e " + go + " ]; do sleep 0.05; done; exec sleep 307.5"});
  testkit::Child ends({"sleep", "308.25"});
  std::vector<ProcessInfo> got;
  {
    ProcessReader reader("");
    ASSERT_TRUE(testkit::WaitFor(
        [&] {
          reader.Read(got);
          const ProcessInfo* e = Find(got, execs.pid());
          const ProcessInfo* s = Find(got, ends.pid());
          return e != nullptr && std::string(e->command).rfind("sh -c while", 0) == 0 && s != nullptr &&
                 std::string(s->command) == "sleep 308.25";
        },
        30000));
    EXPECT_LE(OpenDescriptors(), before + 4 * got.size() + 1);

    std::ofstream(go) << "";
    ASSERT_TRUE(testkit::WaitFor(
        [&] {
          std::ifstream in("/proc/" + std::to_string(execs.pid()) + "/cmdline");
          std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
          return text == std::string("sleep\0" "307.5\0", 12);
        },
        30000));
    const pid_t ended = ends.pid();
    EXPECT_GT(OpenDescriptors(ended), 0u) << "its files are kept";
    ends.Stop();
    ASSERT_EQ(reader.Read(got), 0);
    ASSERT_NE(Find(got, execs.pid()), nullptr);
    EXPECT_EQ(std::string(Find(got, execs.pid())->command), "sleep 307.5");
    EXPECT_EQ(Find(got, ended), nullptr);
    EXPECT_EQ(OpenDescriptors(ended), 0u) << "the files of the process that ended are closed";
  }
  EXPECT_EQ(OpenDescriptors(), before) << "the reader's files are closed with it";

  // With few descriptors to spare, the reader keeps fewer files but still reads every process.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit low = old;
  low.rlim_cur = std::min<rlim_t>(old.rlim_cur, before + 64);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  {
    ProcessReader reader("");
    ASSERT_EQ(reader.Read(got), 0);
    const size_t open = OpenDescriptors();
    const std::map<int, PsRow> ps = RunPs();
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_LE(open, before + 1 + 4 * (low.rlim_cur / 4 / 4));
    const double n = static_cast<double>(got.size());
    EXPECT_NEAR(n, static_cast<double>(ps.size()), 0.1 * n + 10);
    EXPECT_NE(Find(got, execs.pid()), nullptr);
  }
  setrlimit(RLIMIT_NOFILE, &old);
}


// A table long enough to be read in slices by several threads: every process once, with its
// own fields, in the order of the folder, in a first read and in one through kept files.
TEST(ProcessLive, ALongTableIsReadWholeInFolderOrder) {
  std::vector<testkit::Child> sleepers(400);
  std::set<int> pids;
  for (testkit::Child& c : sleepers) {
    ASSERT_TRUE(c.Start({"sleep", "309.5"}));
    pids.insert(c.pid());
  }
  ProcessReader reader("");
  std::vector<ProcessInfo> got;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(testkit::WaitFor(
        [&] {
          reader.Read(got);
          size_t asSleep = 0;
          for (const ProcessInfo& p : got)
            asSleep += pids.count(p.pid) > 0 && std::string(p.command) == "sleep 309.5";
          return asSleep == pids.size();
        },
        30000));
    std::map<int, int> seen;
    for (const ProcessInfo& p : got) {
      ++seen[p.pid];
      if (pids.count(p.pid) == 0) continue;
      EXPECT_EQ(p.ppid, getpid());
      EXPECT_EQ(p.uid, getuid());
      EXPECT_GT(p.residentPages, 0u);
    }
    for (const auto& [pid, n] : seen) EXPECT_EQ(n, 1) << pid;
    // The folder lists processes by number.
    for (size_t i = 1; i < got.size(); ++i) EXPECT_LT(got[i - 1].pid, got[i].pid);
    const double n = static_cast<double>(got.size());
    EXPECT_NEAR(n, static_cast<double>(RunPs().size()), 0.1 * n + 10);
  }
}

}  // namespace
