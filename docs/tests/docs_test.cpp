// Runs every command line that README.md and the pages of docs/ show, in a private
// installation tree per page, by the convention that docs/README.md states: `sh` blocks
// are run, `input` blocks are typed into them, `output` blocks must appear, `build` blocks
// are checked.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "doc_pages.h"
#include "testkit/free_ports.h"
#include "testkit/smtp_sink.h"
#include "tsl/cfg.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> Pages() {
  std::vector<std::string> out = {"README.md"};
  std::vector<std::string> docs;
  for (const auto& e : fs::directory_iterator(std::string(VZK_SOURCE_DIR) + "/docs")) {
    if (e.path().extension() == ".md") docs.push_back("docs/" + e.path().filename().string());
  }
  std::sort(docs.begin(), docs.end());
  out.insert(out.end(), docs.begin(), docs.end());
  return out;
}

// A bash script run in its own process group with its input on a pipe and its output
// (standard output and error) on another.
class Script {
 public:
  bool Start(const std::string& script, const std::string& dir, const std::vector<std::string>& env) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return false;
    std::vector<std::string> args = {"/bin/bash", script};
    std::vector<char*> av;
    for (auto& a : args) av.push_back(a.data());
    av.push_back(nullptr);
    std::vector<std::string> envs = env;
    std::vector<char*> ev;
    for (auto& e : envs) ev.push_back(e.data());
    ev.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, out[1], 2);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    const int rc = posix_spawn(&pid_, "/bin/bash", &fa, &attr, av.data(), ev.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    // The reading end stays open here too: it tells how much of the typed text is unread.
    unread_ = in[0];
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
    return rc == 0;
  }
  ~Script() {
    CloseInput();
    if (unread_ >= 0) close(unread_);
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  void Type(const std::string& line) {
    const std::string l = line + "\n";
    if (in_ >= 0 && write(in_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) CloseInput();
  }
  void CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  // Reads what is there for up to ms.
  void Read(int ms) {
    if (out_ < 0) return;
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char buf[8192];
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) {
      close(out_);
      out_ = -1;
      return;
    }
    output_.append(buf, static_cast<size_t>(n));
  }
  // Waits until the output shows the lines; or, when what it shows comes after the next
  // line is typed, until the program has read all it was given and fallen silent.
  void WaitBeforeTyping(const std::vector<std::string>& lines, long ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    auto lastGrowth = Clock::now();
    size_t seen = output_.size();
    while (Clock::now() < end && out_ >= 0) {
      if (docs::Shows(output_, lines, nullptr)) return;
      Read(50);
      if (output_.size() != seen) {
        seen = output_.size();
        lastGrowth = Clock::now();
      }
      int pending = 0;
      if (ioctl(unread_, FIONREAD, &pending) == 0 && pending == 0 &&
          Clock::now() - lastGrowth > std::chrono::seconds(5))
        return;
    }
  }
  // The exit status once the script ended, -1 when it had to be killed after ms.
  int Finish(long ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      Read(20);
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = -1;
        // A daemon that the script started may keep the pipe open: what is there is read,
        // up to a quiet second.
        for (size_t before = output_.size() + 1; out_ >= 0 && before != output_.size();) {
          before = output_.size();
          Read(1000);
        }
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      }
    }
    return -1;
  }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int unread_ = -1;
  int out_ = -1;
  std::string output_;
};

class DocPage : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/vzk_docs_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    // The installation tree the pages name, build/root, as a copy of the build's own. The
    // programs are hard links where the file system allows (no program writes its own file):
    // every page running at once would otherwise copy half a gigabyte each.
    const fs::path root = fs::path(dir_) / "build/root";
    for (const char* d : {"bin", "cfg", "log", "data"}) fs::create_directories(root / d);
    for (const auto& e : fs::directory_iterator(std::string(VZK_ROOT_DIR) + "/bin")) {
      const std::string name = e.path().filename().string();
      if (!e.is_regular_file() || name.rfind("QorSec", 0) == 0) continue;
      std::error_code linked;
      fs::create_hard_link(e.path(), root / "bin" / name, linked);
      if (linked) fs::copy_file(e.path(), root / "bin" / name);
    }
    for (const auto& e : fs::directory_iterator(std::string(VZK_ROOT_DIR) + "/cfg")) {
      if (e.path().extension() == ".cfg" && e.path().filename() != "ipaddr.txt")
        fs::copy_file(e.path(), root / "cfg" / e.path().filename());
    }
    // The client port, the enumeration port and the heartbeat port after it, claimed for this
    // process below the ephemeral range, so that no other test's server takes one meanwhile.
    port_ = testkit::FreePortRun(3);
    ASSERT_GT(port_, 0);
    HCFG h = TSL_CfgOpen((root / "cfg/vzkscom.cfg").c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(h));
    const std::string conn = "SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(port_);
    const std::string enm = "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(port_ + 1) + ",CONN01";
    TSL_CfgWrite(h, "LISTENERS/CONN01", "ConnectString", T_STRING, static_cast<long>(conn.size() + 1), conn.c_str());
    TSL_CfgWrite(h, "LISTENERS/ENUM01", "ConnectString", T_STRING, static_cast<long>(enm.size() + 1), enm.c_str());
    TSL_CfgClose(h);
    for (const char* d : {"home", "reg", "units"}) fs::create_directories(fs::path(dir_) / d);
    // The environment of a user on a machine of its own: nothing leaves the private tree.
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string v = *e;
      const std::string name = v.substr(0, v.find('='));
      if (name.rfind("VZK_", 0) == 0 || name == "HOME" || name == "XDG_CONFIG_HOME" || name == "msgtimeout" ||
          name == "enumtimeout" || name == "PrintDictionary")
        continue;
      env_.push_back(v);
    }
    env_.push_back("HOME=" + dir_ + "/home");
    env_.push_back("VZK_REGISTRY_SYSTEM=" + dir_ + "/reg/system.cfg");
    env_.push_back("VZK_REGISTRY_USER=" + dir_ + "/reg/user.cfg");
    env_.push_back("VZK_SYSTEMD_UNIT_DIR=" + dir_ + "/units");
    env_.push_back("VZK_EVENTLOG_FILE=" + dir_ + "/events.txt");
  }
  void TearDown() override {
    // A server the page left running ends with the page.
    const std::string root = dir_ + "/build/root";
    Script stop;
    const std::string s = dir_ + "/stop.sh";
    std::ofstream(s) << "build/root/bin/vzkqornt -stop >/dev/null 2>&1\nbuild/root/bin/vzkqornt -remove >/dev/null 2>&1\n";
    if (stop.Start(s, dir_, env_)) stop.Finish(60000);
    // Only while the lock is held does the pid in it name this page's server.
    const int fd = open((root + "/log/QOR.lock").c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      struct flock probe {};
      probe.l_type = F_WRLCK;
      probe.l_whence = SEEK_SET;
      if (fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) {
        const pid_t held = std::atoi(docs::ReadFile(root + "/log/QOR.lock").c_str());
        if (held > 0) kill(held, SIGKILL);
      }
      close(fd);
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::vector<std::pair<std::string, std::string>> Ports() const {
    std::vector<std::pair<std::string, std::string>> p = {
        {"12203", std::to_string(port_)}, {"12204", std::to_string(port_ + 1)}, {"12205", std::to_string(port_ + 2)}};
    if (smtp_ != nullptr) p.emplace_back("2525", std::to_string(smtp_->port()));
    return p;
  }
  // A page that names port 2525 gets an SMTP server there, delivering into ~/Maildir.
  void StartSmtp() {
    smtp_ = std::make_unique<testkit::SmtpSink>();
    ASSERT_TRUE(smtp_->Start()) << smtp_->error();
    std::filesystem::create_directories(smtp_->dir() + "/mail");
    std::filesystem::create_directory_symlink(smtp_->dir() + "/mail", dir_ + "/home/Maildir");
  }

  // Runs one command block; the failures name the page's lines.
  void Run(const std::string& page, const docs::Step& step, int index) {
    const std::string script = dir_ + "/step" + std::to_string(index) + ".sh";
    std::ofstream(script) << docs::Script(page, *step.sh, Ports());
    std::vector<std::string> expected;
    if (step.output != nullptr) {
      for (const std::string& l : step.output->lines) expected.push_back(docs::Substitute(l, Ports()));
    }
    // A block that loads the ODBC driver into isql or python3 runs them with the sanitizer
    // runtimes the driver needs (none in a build without sanitizers).
    std::vector<std::string> env = env_;
    std::string text;
    for (const std::string& l : step.sh->lines) text += l + "\n";
    if (text.find("libtarnodbc.so") != std::string::npos && std::string(VZK_DOCS_PRELOAD).size() > 0) {
      std::erase_if(env, [](const std::string& e) { return e.rfind("ASAN_OPTIONS=", 0) == 0; });
      env.push_back("LD_PRELOAD=" VZK_DOCS_PRELOAD);
      env.push_back("ASAN_OPTIONS=detect_leaks=0");
    }
    Script run;
    ASSERT_TRUE(run.Start(script, dir_, env));
    std::vector<std::string> typed;
    if (step.input != nullptr) {
      for (const std::string& l : step.input->lines) typed.push_back(docs::Substitute(l, Ports()));
    }
    // What is typed goes in as a person would type it: the last line only once the output
    // that comes before it has shown.
    for (size_t i = 0; i + 1 < typed.size(); ++i) run.Type(typed[i]);
    if (!typed.empty()) {
      if (!expected.empty()) run.WaitBeforeTyping(expected, 60000);
      run.Type(typed.back());
    }
    run.CloseInput();
    const int rc = run.Finish(120000);
    EXPECT_EQ(rc, 0) << page << " block at line " << step.sh->line << "\n" << run.output();
    std::string missing;
    EXPECT_TRUE(docs::Shows(run.output(), expected, &missing))
        << page << " block at line " << step.sh->line << " does not show: " << missing << "\n" << run.output();
  }

  std::string dir_;
  int port_ = 0;
  std::vector<std::string> env_;
  std::unique_ptr<testkit::SmtpSink> smtp_;
};

// A build block holds the commands that set up and build a tree; they are what the test
// script runs itself, so here they are checked: each script exists and parses, and each
// option a cmake line sets is one the build knows.
void CheckBuildBlock(const std::string& page, const docs::Block& b) {
  const std::string top = VZK_SOURCE_DIR;
  std::string known = docs::ReadFile(top + "/CMakeLists.txt");
  for (const auto& e : fs::directory_iterator(top + "/cmake")) known += docs::ReadFile(e.path().string());
  for (const docs::Command& c : docs::Commands(b)) {
    std::istringstream words(c.text.substr(0, c.text.find('#')));
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    ASSERT_FALSE(w.empty());
    if (w[0] == "bash") {
      ASSERT_GE(w.size(), 2u) << page << " line " << c.line;
      ASSERT_TRUE(fs::exists(top + "/" + w[1])) << page << " line " << c.line << ": no " << w[1];
      EXPECT_EQ(std::system(("bash -n " + top + "/" + w[1]).c_str()), 0) << page << " line " << c.line;
    } else if (w[0] == "cmake") {
      for (const std::string& x : w) {
        if (x.rfind("-D", 0) != 0) continue;
        const std::string name = x.substr(2, x.find('=') - 2);
        EXPECT_TRUE(name.rfind("CMAKE_", 0) == 0 || known.find("option(" + name + " ") != std::string::npos ||
                    known.find("set(" + name + " \"\" CACHE ") != std::string::npos)
            << page << " line " << c.line << ": the build knows no option " << name;
      }
    } else {
      ADD_FAILURE() << page << " line " << c.line << ": a build block holds bash and cmake lines only";
    }
  }
}

TEST_P(DocPage, EveryCommandLineItShowsRuns) {
  const std::string page = GetParam();
  const docs::Page parsed = docs::Parse(docs::ReadFile(std::string(VZK_SOURCE_DIR) + "/" + page));
  std::vector<std::string> problems = parsed.problems;
  const std::vector<docs::Step> steps = docs::Steps(parsed, &problems);
  for (const std::string& p : problems) ADD_FAILURE() << page << ": " << p;
  for (const docs::Block& b : parsed.blocks) {
    if (b.kind == docs::Kind::Build) CheckBuildBlock(page, b);
  }
  // A page whose command lines a test of its own runs (with its own server and files) names
  // that test; the test must exist and read the page.
  const std::string text = docs::ReadFile(std::string(VZK_SOURCE_DIR) + "/" + page);
  const std::string mark = "<!-- docs-test: run by ";
  const size_t m = text.rfind(mark, 0) == 0 ? 0 : text.find("\n" + mark);
  if (m != std::string::npos) {
    const size_t at = text[m] == '\n' ? m + 1 : m;
    const size_t e = text.find(" -->", at);
    ASSERT_NE(e, std::string::npos) << page;
    const std::string runner = text.substr(at + mark.size(), e - at - mark.size());
    const std::string code = docs::ReadFile(std::string(VZK_SOURCE_DIR) + "/" + runner);
    EXPECT_NE(code.find(page), std::string::npos) << page << ": " << runner << " does not read the page";
    return;
  }
  if (text.find("2525") != std::string::npos) {
    StartSmtp();
    if (HasFailure()) return;
  }
  int i = 0;
  for (const docs::Step& s : steps) {
    Run(page, s, i++);
    if (HasFailure()) break;  // later blocks build on this one
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, DocPage, ::testing::ValuesIn(Pages()), [](const auto& info) {
  std::string n = info.param;
  for (char& c : n) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return n;
});

// The convention itself, on a small page.
TEST(DocConvention, BlocksStepsPlaceholdersAndOutputs) {
  const std::string text =
      "Intro `build/root/bin/cfgtool x` in text.\n"
      "    build/root/bin/console x\n"
      "```sh\nbuild/root/bin/vzkqorsetup\nfalse  # exit code 1\n```\n"
      "```input\n<password>\n```\n"
      "```output\nAdded ADMIN ... VZK_ADMIN_PASSWORD.\n```\n"
      "```text\nnot run\n```\n"
      "```output\norphan\n```\n";
  const docs::Page p = docs::Parse(text);
  ASSERT_EQ(p.blocks.size(), 5u);
  EXPECT_EQ(p.problems.size(), 2u);
  std::vector<std::string> problems;
  const auto steps = docs::Steps(p, &problems);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_NE(steps[0].input, nullptr);
  EXPECT_NE(steps[0].output, nullptr);
  EXPECT_EQ(problems.size(), 1u);  // the second output block
  const auto cmds = docs::Commands(*steps[0].sh);
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[1].code, 1);
  EXPECT_EQ(docs::Substitute("pw <password> at 127.0.0.1,12203", {{"12203", "40000"}}), "pw Docs-password-1 at 127.0.0.1,40000");
  std::string missing;
  EXPECT_TRUE(docs::Shows("x\nAdded ADMIN to /t/QorSec with the password from VZK_ADMIN_PASSWORD.\n",
                          {"Added ADMIN ... VZK_ADMIN_PASSWORD."}, &missing));
  EXPECT_FALSE(docs::Shows("b\na\n", {"a", "b"}, &missing));
  EXPECT_EQ(missing, "b");
}

}  // namespace
