// The ports the kit hands out are claimed: another test process is never given one of them
// while the process that found them runs, nor is this process given one twice.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testkit/free_ports.h"

namespace {

// Whether a child process, which knows nothing of this process's claims, could claim count
// ports from first.
bool AnotherProcessClaims(int first, int count) {
  const pid_t pid = fork();
  if (pid == 0) {
    // A new description of the lock file, as another test program has: the child's own
    // claims are those of another owner.
    const int fd = open(testkit::PortClaimFile(), O_RDWR | O_CLOEXEC);
    _exit(fd >= 0 && testkit::LockPortBytes(fd, F_WRLCK, first, count) ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FreePorts, AWindowHandedOutIsNeitherGivenAgainNorClaimedByAnotherProcess) {
  const int run = testkit::FreePortRun(20);
  ASSERT_NE(run, 0);
  const int triple = testkit::FreePortTriple();
  ASSERT_NE(triple, 0);
  EXPECT_TRUE(triple + 2 < run || triple > run + 19) << triple << " in " << run;
  for (const int port : {run, run + 10, run + 19, triple, triple + 2}) {
    SCOPED_TRACE(port);
    EXPECT_FALSE(testkit::ClaimPorts(port, 1));
    EXPECT_FALSE(AnotherProcessClaims(port, 1));
  }
}

TEST(FreePorts, AProgramOfManyCasesGivesItsOldestClaimsBack) {
  const int first = testkit::FreePortRun(20);
  ASSERT_NE(first, 0);
  // Far more windows than any one case uses: the oldest claim goes back, the newest stays.
  int last = 0;
  for (int i = 0; i < 40; ++i) ASSERT_NE(last = testkit::FreePortRun(20), 0);
  EXPECT_TRUE(AnotherProcessClaims(first, 20));
  EXPECT_FALSE(AnotherProcessClaims(last, 20));
}

}  // namespace
