// Two independent callers against the real server: the C example of docs/qelif.md, built
// and run as the page shows, and a Python program that declares the functions itself.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "qelif_fixture.h"
#include "testkit/run_program.h"

namespace {

using namespace qelif_test;

// The blocks of a fenced kind ("c", "sh") and the indented blocks, in page order.
struct Page {
  std::vector<std::string> fenced[2];  // c, sh
  std::vector<std::string> indented;
};

Page ReadPage(const std::string& path) {
  Page page;
  std::string* block = nullptr;
  bool inIndented = false;
  for (const std::string& line : Lines(Slurp(path))) {
    if (block != nullptr) {
      if (line == "```") {
        block = nullptr;
      } else {
        *block += line + "\n";
      }
      continue;
    }
    if (line == "```c" || line == "```sh") {
      page.fenced[line == "```c" ? 0 : 1].emplace_back();
      block = &page.fenced[line == "```c" ? 0 : 1].back();
      inIndented = false;
      continue;
    }
    if (line.rfind("    ", 0) == 0) {
      if (!inIndented) page.indented.emplace_back();
      page.indented.back() += line.substr(4) + "\n";
      inIndented = true;
    } else {
      inIndented = false;
    }
  }
  return page;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Sets an environment variable for the programs a test starts, and restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

class QelifCallers : public ::testing::Test {
 protected:
  void SetUp() override { server_.Start(); }
  // The page's connect string (port 12203) stands for the test server's.
  std::string cs() { return "socket,stream,client,127.0.0.1," + std::to_string(server_.port()); }
  TestServer server_;
};

TEST_F(QelifCallers, TheDocumentedCExample) {
  const Page page = ReadPage(std::string(VZK_SOURCE_DIR) + "/docs/qelif.md");
  ASSERT_EQ(page.fenced[0].size(), 1u);
  ASSERT_EQ(page.fenced[1].size(), 2u);
  const std::string dir = server_.root();
  { std::ofstream(dir + "/qelif_example.c") << page.fenced[0][0]; }

  // The page's build command, with this build's folders (and its sanitizer).
  const std::string root = fs::path(LibraryPath()).parent_path().string();
  std::vector<std::string> build;
  for (const std::string& w : Words(page.fenced[1][0])) {
    std::string a = w;
    if (a == "cc") a = QELIF_TEST_CC;
    if (a == "qelif/include") a = std::string(VZK_SOURCE_DIR) + "/qelif/include";
    if (a == "build/root/bin") a = root;
    if (a == "-Wl,-rpath,build/root/bin") a = "-Wl,-rpath," + root;
    if (a == "qelif_example.c" || a == "qelif_example") a = dir + "/" + a;
    build.push_back(a);
  }
  ASSERT_EQ(build.size(), 12u) << page.fenced[1][0];
  build.insert(build.begin() + 1, "-Wextra");
  build.insert(build.begin() + 1, "-Werror");
  if (std::string(QELIF_TEST_CFLAGS).size() > 0) build.insert(build.begin() + 1, QELIF_TEST_CFLAGS);
  const testkit::ProgramResult cc = testkit::RunProgram(build, 120000);
  ASSERT_EQ(cc.status, 0) << cc.out << cc.err;

  // The page's run command: its password and port stand for the test user's and server's.
  const std::vector<std::string> run = Words(page.fenced[1][1]);
  ASSERT_EQ(run.size(), 4u);
  ASSERT_EQ(run[0], "QELIF_PASSWORD=secret");
  ASSERT_EQ(run[2], "socket,stream,client,127.0.0.1,12203");
  ASSERT_EQ(run[3], "ops1");
  ASSERT_EQ(page.indented.size(), 3u);  // the trace line form, then the two outputs
  {
    ScopedEnv pw("QELIF_PASSWORD", kUserPassword);
    const testkit::ProgramResult r = testkit::RunProgram({dir + "/qelif_example", cs(), run[3]}, 60000);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, page.indented[1]) << r.err;
  }
  {
    ScopedEnv pw("QELIF_PASSWORD", "wrong-password");
    const testkit::ProgramResult r = testkit::RunProgram({dir + "/qelif_example", cs(), run[3]}, 60000);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, page.indented[2]) << r.err;
  }
}

TEST_F(QelifCallers, APythonCtypesCaller) {
  ScopedEnv pw("QELIF_PASSWORD", kUserPassword);
  // An interpreter outside the sanitizer build loads its runtimes first.
  ScopedEnv preload("LD_PRELOAD", QELIF_TEST_PRELOAD);
  ScopedEnv asan("ASAN_OPTIONS", "detect_leaks=0");
  const testkit::ProgramResult r = testkit::RunProgram(
      {"/usr/bin/python3", std::string(VZK_SOURCE_DIR) + "/qelif/tests/ctypes_caller.py", LibraryPath(), cs(), kUser},
      60000);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out,
            "rejected: -10|-10|Login was rejected!|Login was rejected!\n"
            "connected: 0|0||100001\n"
            "disconnected: 0|0||0\n"
            "again: -1|-1|Connect handle: Handle 100001 not found in the Handle Table!\n")
      << r.err;
}

}  // namespace
