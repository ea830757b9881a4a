// The database's change counter: it moves with every change, made through the handle or by
// another process, and stays while the database is only read.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "tsl/cfg.h"
#include "tsl/status.h"

namespace fs = std::filesystem;

namespace {

TEST(CfgChangeCounter, MovesWithEveryChangeAndOnlyThen) {
  // A writable array, because mkdtemp puts the final name in place of the X's.
  char templ[] = "/tmp/vzk_cfgcounter_XXXXXX";
  const std::string dir = mkdtemp(templ);
  const std::string file = dir + "/db.cfg";
  HCFG h = TSL_CfgOpen(file.c_str(), TSL_CFG_READWRITE);
  ASSERT_FALSE(TSL_CfgBadHandle(h));
  const int32_t one = 1;
  // Gives the reads below an entry to find and creates the database content before the first
  // counter value is taken.
  ASSERT_GE(TSL_CfgWrite(h, "A/B", "X", T_LONG, 4, &one), 0);
  uint32_t before = 0;
  ASSERT_EQ(TSL_CfgChangeCounter(h, &before), 0);

  // Another process: a child with a handle of its own.
  const auto inChild = [&](const std::function<bool(HCFG)>& change) {
    const pid_t pid = fork();
    if (pid == 0) {
      HCFG other = TSL_CfgOpen(file.c_str(), TSL_CFG_READWRITE);
      const bool ok = !TSL_CfgBadHandle(other) && change(other);
      TSL_CfgClose(other);
      // _exit ends the child at once, so it neither goes on with the test nor runs the exit
      // handlers inherited from the parent. The exit code carries the result of the change to the
      // parent.
      _exit(ok ? 0 : 1);
    }
    // Only a normal exit with code 0 passes, so a child that crashed fails the test as well.
    int status = -1;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  };
  // The order matters: the deletes at the end remove the entries Y and Z that the writes before
  // them made, since deleting an absent entry would be no change to count.
  const struct {
    const char* what;
    std::function<void()> step;
    bool moves;
  } steps[] = {
      {"a read", [&] { int32_t v = 0; TSL_CfgRead(h, "A/B", "X", T_LONG, 4, nullptr, &v, nullptr); }, false},
      {"a name list", [&] { char names[64]; TSL_CfgBldNameList(h, "A", T_ANY, sizeof names, names); }, false},
      {"a read of an absent entry", [&] { int32_t v = 0; TSL_CfgRead(h, "A/B", "NONE", T_LONG, 4, &one, &v, nullptr); },
       false},
      {"a write through the handle", [&] { TSL_CfgWrite(h, "A/B", "Y", T_LONG, 4, &one); }, true},
      {"a write by another process",
       [&] { inChild([&](HCFG o) { return TSL_CfgWrite(o, "A/B", "Z", T_LONG, 4, &one) >= 0; }); }, true},
      {"a delete by another process", [&] { inChild([&](HCFG o) { return TSL_CfgDeleteEntry(o, "A/B", "Z") == 1; }); },
       true},
      {"a delete through the handle", [&] { TSL_CfgDeleteEntry(h, "A/B", "Y"); }, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.step();
    uint32_t after = 0;
    ASSERT_EQ(TSL_CfgChangeCounter(h, &after), 0);
    // Only a difference is asked for, not by how much the counter moved.
    EXPECT_EQ(after != before, s.moves) << before << " " << after;
    // Each step is measured against the value after the one before it, so a change is not counted
    // twice.
    before = after;
  }
  EXPECT_EQ(TSL_CfgChangeCounter(nullptr, &before), -1);
  TSL_CfgClose(h);
  TSL_ResetStatus(0);
  fs::remove_all(dir);
}

}  // namespace
