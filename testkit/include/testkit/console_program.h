#pragma once
// The real console program (vzkmon) on the X server of the test (under xvfb-run), the way a
// person runs it: a console tree of its own (the program, the databases the build makes, a
// working folder) beside the server's tree, whose registry it inherits; logged in with -A, -U
// and -P through the enumeration of a listener of the server; a workspace of the host entity's
// monitor windows, written as the console saves one, opened with File, Open Workspace through
// the X server's own input (xdotool). The program is ended and reaped with the helper.
//
//   const int enumPort = testkit::ConsoleEnumerationListener(tree);   // before server.Start()
//   ... server.Start(), a user made ...
//   testkit::ConsoleProgram console(tree);
//   ASSERT_TRUE(console.Start(enumPort, "user", "password")) << console.why();
//   ASSERT_TRUE(console.OpenWorkspace(testkit::HostWorkspace({{"PROCESSES", 0, 0, 900, 700}})));
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testkit/free_ports.h"
#include "testkit/install_tree.h"
#include "testkit/run_program.h"
#include "tsl/cfg.h"
#include "vzk/os/process.h"

namespace testkit {

// The enumeration listener the console's -A finds the server by, on a port of a free run;
// the port, or 0 when none was free. Set before the server starts.
inline int ConsoleEnumerationListener(InstallTree& tree) {
  const int run = FreePortRun(20);
  if (run == 0) return 0;
  const int port = run + 10;
  tree.Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(port) + ",CONN01");
  return port;
}

// One monitor window of a workspace: its definition's id and its frame's rectangle in the
// frame's client area (left, top, right, bottom).
struct WorkspaceWindow {
  std::string name;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A version 3 workspace file of windows of the agent's own host entity (QORT.NUV.QORT.LINUX,
// version 1.0) from the module database moduleCfg, each shown normally in its rectangle,
// with the session refreshing every refreshSeconds; written byte by byte as the console
// writes one.
inline std::string HostWorkspace(const std::vector<WorkspaceWindow>& windows, int32_t refreshSeconds = 5,
                                 const std::string& moduleCfg = "../cfg/vzkcnuv.cfg") {
  std::string b;
  auto i32 = [&](int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
  };
  auto str = [&](const std::string& s) {
    b.push_back(static_cast<char>(s.size()));  // every text here is shorter than 255
    b += s;
  };
  str("QXW Workspace File");
  i32(3);
  i32(refreshSeconds);
  str("Seconds");
  i32(static_cast<int32_t>(windows.size()));
  for (const WorkspaceWindow& w : windows) {
    str(moduleCfg);
    str(w.name);
    i32(-1), i32(-1), i32(-1);
    str("STANDARD");
    i32(0), i32(0);
    str(""), str("");
    i32(w.left), i32(w.top), i32(w.right), i32(w.bottom), i32(0);  // normal rectangle, shown normally
    i32(0), i32(0), i32(0), i32(0), i32(0);                        // no small rectangle, not small
    str("");                                                       // the controls' settings as defined
    str("QORT"), i32(0), str(""), str(""), str("");                // the QOR
    for (const char* s : {"QORT", "NUV", "QORT", "LINUX", "NUV", "1.0", "", ""}) str(s);
    i32(refreshSeconds * 1000);
    str("");
  }
  return b;
}

inline ProgramResult Xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  return RunProgram(args, 10000);
}

// Holds ready() every 200 ms until it holds or ms passed.
inline bool WaitUntil(long ms, const std::function<bool()>& ready) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

class ConsoleProgram {
 public:
  explicit ConsoleProgram(InstallTree& tree) : root_(tree.root() + "/console") {}
  ~ConsoleProgram() {
    if (!process_.started() || process_.reaped()) return;
    process_.Signal(SIGTERM);
    if (process_.Wait(10000) != 0) {
      process_.Signal(SIGKILL);
      process_.Wait(-1);
    }
  }
  ConsoleProgram(const ConsoleProgram&) = delete;
  ConsoleProgram& operator=(const ConsoleProgram&) = delete;

  const std::string& root() const { return root_; }
  std::string work() const { return root_ + "/work"; }
  // The console's own databases: the common one and the host windows' module.
  std::string commonCfg() const { return root_ + "/cfg/vzkccom.cfg"; }
  std::string moduleCfg() const { return root_ + "/cfg/vzkcnuv.cfg"; }
  pid_t pid() const { return process_.pid(); }
  // The frame's X window.
  const std::string& window() const { return window_; }
  // What went wrong, with what the program printed.
  std::string why() const { return why_ + "\n" + ReadFile(root_ + "/vzkmon.out"); }
  bool Running() { return process_.started() && !process_.reaped() && process_.Wait(0) != 0; }

  // Makes the tree, starts the console logged in as user through the enumeration port (a "-"
  // inside an option's value is written twice on the console's command line) and
  // waits for its frame and its connection to the server; the frame is then moved to the
  // screen's top left corner and sized width x height.
  bool Start(int enumPort, const std::string& user, const std::string& password, int width = 1280,
             int height = 1024) {
    namespace fs = std::filesystem;
    for (const char* d : {"bin", "cfg", "log", "work"}) fs::create_directories(root_ + "/" + d);
    std::error_code ec;
    fs::copy_file(RootProgram("vzkmon"), root_ + "/bin/vzkmon", fs::copy_options::overwrite_existing, ec);
    if (ec) return Fail("cannot copy vzkmon: " + ec.message());
    for (const char* name : {"vzkccom.cfg", "vzkcnuv.cfg"}) {
      fs::copy_file(RootProgram(std::string("../cfg/") + name), root_ + "/cfg/" + name,
                    fs::copy_options::overwrite_existing, ec);
      if (ec) return Fail(std::string("cannot copy ") + name + ": " + ec.message());
    }
    HCFG h = TSL_CfgOpen(commonCfg().c_str(), TSL_CFG_READWRITE);
    if (TSL_CfgBadHandle(h)) return Fail("cannot open " + commonCfg());
    const int32_t port = enumPort, banner = 0, enumTimeout = 500;
    const bool written = TSL_CfgWrite(h, "Options/Communications", "Port", T_LONG, 4, &port) >= 0 &&
                         TSL_CfgWrite(h, "Options/Communications", "EnumTimeout", T_LONG, 4, &enumTimeout) >= 0 &&
                         TSL_CfgWrite(h, "Options/Startup", "Banner", T_LONG, 4, &banner) >= 0;
    TSL_CfgClose(h);
    if (!written) return Fail("cannot write the options of " + commonCfg());

    vzk::os::SpawnSpec spec;
    spec.argv = {root_ + "/bin/vzkmon", "-AQORT," + std::to_string(enumPort), "-U", user, "-P", password};
    spec.stdinPath = "/dev/null";
    spec.stdoutPath = root_ + "/vzkmon.out";
    spec.workingDir = work();
    const int err = open(spec.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    spec.stderrFd = err;
    const int rc = vzk::os::Spawn(spec, process_);
    if (err >= 0) close(err);
    if (rc != 0) return Fail("vzkmon did not start");
    // The logged-in frame's title names the QOR.
    if (!WaitUntil(60000, [&] {
          const ProgramResult r = Xdotool({"search", "--name", "^Zelko Varnosk.*QORT"});
          if (r.status != 0 || r.out.empty()) return false;
          window_ = r.out.substr(0, r.out.find('\n'));
          return true;
        }))
      return Fail("no console window");
    const std::string mark = "pid=" + std::to_string(process_.pid()) + ",";
    if (!WaitUntil(60000, [&] {
          return RunProgram({"ss", "-tnpH", "state", "established"}, 10000).out.find(mark) != std::string::npos;
        }))
      return Fail("the console did not connect to the server");
    Xdotool({"windowmove", "--sync", window_, "0", "0"});
    Xdotool({"windowsize", "--sync", window_, std::to_string(width), std::to_string(height)});
    return true;
  }

  // Writes the workspace into the working folder and opens it with File, Open Workspace...
  // and its name typed into the file dialog; true once the dialog closed.
  bool OpenWorkspace(const std::string& bytes, const std::string& name = "host.qxw") {
    const std::string path = work() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    auto dialogShown = [] {
      const ProgramResult r = Xdotool({"search", "--onlyvisible", "--name", "^Open Workspace"});
      return r.status == 0 && !r.out.empty();
    };
    // The menu takes the keys once the frame has the focus and its commands are enabled:
    // asked again until the dialog shows.
    if (!WaitUntil(60000, [&] {
          Xdotool({"windowfocus", "--sync", window_});
          Xdotool({"key", "--window", window_, "Escape"});
          Xdotool({"key", "--window", window_, "alt+f"});
          Xdotool({"key", "Return"});
          return WaitUntil(3000, dialogShown);
        }))
      return Fail("no Open Workspace dialog");
    Xdotool({"type", "--delay", "20", path});
    Xdotool({"key", "Return"});
    if (!WaitUntil(30000, [&] { return !dialogShown(); })) return Fail("the Open Workspace dialog did not close");
    return true;
  }

 private:
  bool Fail(const std::string& why) {
    why_ = why;
    return false;
  }

  std::string root_;
  vzk::os::Process process_;
  std::string window_;
  std::string why_;
};

}  // namespace testkit
