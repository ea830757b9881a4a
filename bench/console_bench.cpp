// The console's own cost with the host windows open: the real vzkmon on a display of its own
// (Xvfb), logged in with -A, -U and -P to the real vzkqornt whose real NUV agent collects this
// machine's figures, opens a workspace of the shipped host windows (processes, process tree,
// processor and memory use, memory, host figures, disks, file systems, QOR log) refreshing
// every 5 seconds. The figures are
// the CPU time of the console's process and of the server's over a minute, in percent of one
// core, read from /proc/<pid>/stat. No reference: the figures are watched across runs.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "testkit/console_program.h"
#include "testkit/control_modules.h"
#include "testkit/free_ports.h"
#include "testkit/install_tree.h"
#include "testkit/run_program.h"
#include "tsl/cfg.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const kWindows[] = {"PROCESSES",   "PROCESSTREE", "CPU",         "MEMORY",
                                "HOSTFIGURES", "DISKS",       "FILESYSTEMS", "QORLOG"};

// A failure unwinds to main, so that every child started is ended and reaped on the way.
struct Failure {
  std::string why;
};
[[noreturn]] void Fail(const std::string& why) { throw Failure{why}; }

// A child started from an argument vector, its output into a file; killed and reaped at the end.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::string& folder, const std::string& out, int passFd = -1) {
    std::vector<std::string> words = args;
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&fa, folder.c_str());
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    if (passFd >= 0) posix_spawn_file_actions_adddup2(&fa, passFd, 3);
    if (posix_spawnp(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t pid() const { return pid_; }
  bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

// Clock ticks of user and system time of a process (fields 14 and 15 of its stat line).
long CpuTicks(pid_t pid) {
  const std::string stat = testkit::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream in(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  return utime + stime;
}

// The workspace of the host windows, each in a place of its own, refreshing every 5 seconds.
std::string Workspace(const std::string& moduleCfg) {
  std::vector<testkit::WorkspaceWindow> windows;
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kWindows)); ++i) {
    const int32_t left = 10 + 150 * (i % 3), top = 10 + 300 * (i / 3);
    windows.push_back({kWindows[i], left, top, left + 560, top + 380});
  }
  return testkit::HostWorkspace(windows, 5, moduleCfg);
}

bool WaitFor(double seconds, const std::function<bool()>& ready) {
  const auto start = bench::Clock::now();
  while (bench::Since(start) < seconds) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

}  // namespace

int Run(int argc, char** argv) {
  bench::Args args;
  args.numbers = {{"--seconds", -1}};
  args.Parse(argc, argv);
  const long seconds = args.Number("--seconds") > 0 ? args.Number("--seconds") : (args.quick ? 5 : 60);

  // A display of its own: Xvfb picks a free one and writes its number to fd 3.
  testkit::InstallTree tree("QORT", 1);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) Fail("no pipe");
  Child xvfb({"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"}, "",
             tree.root() + "/xvfb.out", pipeFds[1]);
  close(pipeFds[1]);
  if (xvfb.pid() <= 0) Fail("Xvfb did not start");
  std::string display;
  char c = 0;
  while (read(pipeFds[0], &c, 1) == 1 && c != '\n') display += c;
  close(pipeFds[0]);
  if (display.empty()) Fail("Xvfb gave no display");
  setenv("DISPLAY", (":" + display).c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);

  // The server with the NUV agent, answering enumeration on a port of a free run.
  const int run = testkit::FreePortRun(20);
  if (run == 0) Fail("no free ports");
  const int enumPort = run + 10;
  tree.Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(enumPort) + ",CONN01");
  tree.DefineAgent("NUV", testkit::RootProgram("vzknuv"), 1, "OS");
  fs::copy_file(testkit::RootProgram("../cfg/vzknuv.cfg"), tree.root() + "/cfg/vzknuv.cfg",
                fs::copy_options::overwrite_existing);
  tree.String("AGENTS/NUV", "CFGFILE", "../cfg/vzknuv.cfg");
  testkit::QorServer server(tree);
  if (!server.Start()) Fail("the server did not start:\n" + tree.Log("QOR"));
  if (!tree.WaitForLog("NUV", "MaxLogfileReadSize=")) Fail("the NUV agent did not start:\n" + tree.Log("NUV"));
  {
    testkit::Session admin;
    if (!admin.Login(server, "ADMIN", testkit::kAdminPassword) || !testkit::CreateUser(admin, "bench", "Benchpw17", "user"))
      Fail("no user for the console");
  }
  // The display controls, in the registry of the tree the console inherits.
  {
    std::string error;
    std::vector<std::string> modules;
    for (const char* m : {"tarngrid.so", "tarngrph.so", "tarnform.so", "tarntree.so", "tarnedit.so"})
      modules.push_back(testkit::RootProgram(m));
    if (!testkit::LoadAndRegisterModules(modules, &error)) Fail(error);
  }

  // The console's tree: its program, the shipped databases and a working folder.
  const std::string console = tree.root() + "/console";
  for (const char* d : {"bin", "cfg", "log", "work"}) fs::create_directories(console + "/" + d);
  fs::copy_file(testkit::RootProgram("vzkmon"), console + "/bin/vzkmon");
  fs::permissions(console + "/bin/vzkmon", fs::perms::owner_all);
  for (const char* name : {"vzkccom.cfg", "vzkcnuv.cfg"})
    fs::copy_file(testkit::RootProgram(std::string("../cfg/") + name), console + "/cfg/" + name);
  {
    const std::string db = console + "/cfg/vzkccom.cfg";
    HCFG h = TSL_CfgOpen(db.c_str(), TSL_CFG_READWRITE);
    if (TSL_CfgBadHandle(h)) Fail("cannot open " + db);
    const int32_t port = enumPort, banner = 0, enumTimeout = 500;
    TSL_CfgWrite(h, "Options/Communications", "Port", T_LONG, 4, &port);
    TSL_CfgWrite(h, "Options/Communications", "EnumTimeout", T_LONG, 4, &enumTimeout);
    TSL_CfgWrite(h, "Options/Startup", "Banner", T_LONG, 4, &banner);
    TSL_CfgClose(h);
  }
  const std::string workspace = console + "/work/host.qxw";
  std::ofstream(workspace, std::ios::binary) << Workspace("../cfg/vzkcnuv.cfg");

  Child vzkmon({console + "/bin/vzkmon", "-AQORT," + std::to_string(enumPort), "-U", "bench", "-P", "Benchpw17"},
               console + "/work", console + "/vzkmon.out");
  if (vzkmon.pid() <= 0) Fail("vzkmon did not start");
  // The logged-in frame's title names the QOR.
  std::string window;
  if (!WaitFor(60, [&] {
        const auto r = testkit::Xdotool({"search", "--name", "^Zelko Varnosk.*QORT"});
        if (r.status != 0 || r.out.empty()) return false;
        window = r.out.substr(0, r.out.find('\n'));
        return true;
      }))
    Fail("no console window:\n" + testkit::ReadFile(console + "/vzkmon.out"));
  // The console's connection to the server; its logon answer follows at once.
  const std::string pidMark = "pid=" + std::to_string(vzkmon.pid()) + ",";
  if (!WaitFor(60, [&] {
        const auto r = testkit::RunProgram({"ss", "-tnpH", "state", "established"}, 10000);
        return r.out.find(pidMark) != std::string::npos;
      }))
    Fail("the console did not connect to the server:\n" + testkit::ReadFile(console + "/vzkmon.out"));
  std::this_thread::sleep_for(std::chrono::seconds(2));

  // File, Open Workspace..., then the file's name in the file dialog.
  testkit::Xdotool({"windowfocus", "--sync", window});
  testkit::Xdotool({"key", "--window", window, "alt+f"});
  testkit::Xdotool({"key", "Return"});
  if (!WaitFor(30, [&] {
        const auto r = testkit::Xdotool({"search", "--name", "^Open Workspace"});
        return r.status == 0 && !r.out.empty();
      }))
    Fail("no Open Workspace dialog");
  testkit::Xdotool({"type", "--delay", "20", workspace});
  testkit::Xdotool({"key", "Return"});
  if (!WaitFor(30, [&] {
        const auto r = testkit::Xdotool({"search", "--name", "^Open Workspace"});
        return r.status != 0 || r.out.empty();
      }))
    Fail("the Open Workspace dialog did not close");

  // The windows' first rounds of data, then the measured minute.
  std::this_thread::sleep_for(std::chrono::seconds(args.quick ? 5 : 20));
  if (!vzkmon.Running()) Fail("vzkmon ended:\n" + testkit::ReadFile(console + "/vzkmon.out"));
  const long hz = sysconf(_SC_CLK_TCK);
  const long console0 = CpuTicks(vzkmon.pid()), qor0 = CpuTicks(server.pid());
  const auto start = bench::Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const long console1 = CpuTicks(vzkmon.pid()), qor1 = CpuTicks(server.pid());
  const double elapsed = bench::Since(start);
  if (console0 < 0 || console1 < 0 || qor0 < 0 || qor1 < 0) Fail("a process ended while it was measured");
  if (const char* keep = std::getenv("CONSOLE_BENCH_SCREENSHOT"); keep != nullptr && *keep != '\0')
    testkit::RunProgram({"import", "-window", "root", keep}, 30000);
  std::printf("figure: console_cpu_percent_host_windows %.2f %%\n",
              100.0 * static_cast<double>(console1 - console0) / static_cast<double>(hz) / elapsed);
  std::printf("figure: qor_cpu_percent_host_windows %.2f %%\n",
              100.0 * static_cast<double>(qor1 - qor0) / static_cast<double>(hz) / elapsed);
  return 0;
}

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const Failure& f) {
    std::fprintf(stderr, "console_bench: %s\n", f.why.c_str());
    return 1;
  }
}
