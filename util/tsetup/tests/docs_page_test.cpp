// docs/tsetup.md, run block by block as the docs test runs a page: the page's build/root is a
// copy of the build's tree (its programs linked, its server database copied), and its port
// 12203 stands for a free one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "testkit/doc_page.h"
#include "testkit/free_ports.h"
#include "tsetup_fixture.h"

namespace {

using namespace tsetup_test;

TEST(TsetupDocs, EveryCommandOfThePageRuns) {
  TempDir dir;
  const fs::path built = fs::path(TSETUP_LIBRARY).parent_path().parent_path();
  fs::create_directories(dir / "build/root/cfg");
  fs::create_directory_symlink(built / "bin", dir / "build/root/bin");
  fs::copy_file(built / "cfg/vzkscom.cfg", dir / "build/root/cfg/vzkscom.cfg");
  const int port = testkit::FreePortTriple();
  ASSERT_GT(port, 0);
  // An interpreter outside the sanitizer build loads the sanitizer runtimes first.
  const std::string preload = TSETUP_TEST_PRELOAD;
  if (!preload.empty()) {
    setenv("LD_PRELOAD", preload.c_str(), 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  }
  const auto steps = testkit::RunDocPage("docs/tsetup.md", dir.path(),
                                         {{"12203", std::to_string(port)}, {"12204", std::to_string(port + 1)}});
  unsetenv("LD_PRELOAD");
  ASSERT_EQ(steps.size(), 2u);
  for (const auto& s : steps) EXPECT_TRUE(s.ok()) << s.report();
  EXPECT_TRUE(Has(Unload(dir / "build/root/cfg/vzkscom.cfg", "QOR_INFO"), "QOR_INFO,QORNAME,STRING,QOR7\n"));
}

}  // namespace
