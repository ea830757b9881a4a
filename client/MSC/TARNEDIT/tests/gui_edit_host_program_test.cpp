// The edit control in a host process of its own: control_host logs in, hosts the control,
// passes it an instruction and prints its settings string; a class that is not registered
// is refused with its reason.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "edit_fixture.h"
#include "testkit/install_tree.h"
#include "vzk/os/process.h"

namespace {

using edit_test::EditTree;
using edit_test::FileLines;

// Run comes first, since it fills in_, out_ and p_; Say and Printed then talk to the child through
// its standard input and its output file, and End closes the talk and yields the exit status.
class HostProgram : public EditTree {
 protected:
  // Starts control_host with args; its standard input is the write end kept in in_.
  void Run(std::vector<std::string> args) {
    int fds[2];
    // Close-on-exec keeps the child from inheriting the write end; holding it, the child would
    // never see end of input after End closes in_.
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    in_ = fds[1];
    vzk::os::SpawnSpec spec;
    spec.argv = {std::string(VZK_TEST_BIN_DIR) + "/control_host"};
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.stdinFd = fds[0];
    spec.stdoutPath = out_ = t.tree.root() + "/control_host.out";
    spec.env = {std::string("VZK_CONTROL_HOST_PASSWORD=") + testkit::kAdminPassword};
    ASSERT_EQ(vzk::os::Spawn(spec, p_), 0);
    close(fds[0]);
  }
  void Say(const std::string& line) { ASSERT_EQ(write(in_, (line + "\n").data(), line.size() + 1), static_cast<ssize_t>(line.size() + 1)); }
  // Rereads the whole output file on each poll, so a line printed before the call counts too; only
  // a full line matches.
  bool Printed(const std::string& line, int ms = 30000) {
    return QTest::qWaitFor([&] {
      for (const std::string& l : FileLines(out_))
        if (l == line) return true;
      return false;
    }, ms);
  }
  // Closing the pipe gives the child end of input. Returns its exit code, -1 if the wait fails and
  // it has to be killed, or -2 if it did not exit normally.
  int End() {
    if (in_ >= 0) close(in_);
    in_ = -1;
    int status = 0;
    if (p_.Wait(60000, &status) != 0) {
      p_.Signal(SIGKILL);
      p_.Wait(-1);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  }
  // Ends a child left behind when a failed assertion leaves the test before its own End.
  void TearDown() override {
    if (p_.started() && !p_.reaped()) End();
  }

  vzk::os::Process p_;
  int in_ = -1;
  std::string out_;
};

TEST_F(HostProgram, HostsTheControlInAProcessOfItsOwn) {
  t.Script("PS", "columns NAME:STRING:16\nround\nr1\nround\nr2\n");
  Start();
  const std::string cfg = Definitions({"Controls/E1,Type,STRING,EDIT", "Controls/E1/DataObjects/PS,Type,STRING,TABLE"});
  Run({"--class", edit_test::EditClassId(), "--cfg", cfg, "--entity", "QORT,TA,SRV1,DB1,ORACLE,1.0", "--window", "W1",
       "--control", "E1", "--connect", t.server.connect(), "--user", "ADMIN"});
  ASSERT_TRUE(Printed("window")) << t.tree.Log("QOR");
  // The first result has reached the control.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // Each request is answered with the text of that moment, so it is asked again until r1 has
    // arrived.
    Say("text");
    return Printed("text r1", 200);
  }, 30000));
  Say("instruction TDATA_NOW;");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Record(".attachcmds").empty(); }, 30000));
  EXPECT_EQ(Record(".attachcmds").front(), "SRV1.DB1.PS|now");
  Say("quit");
  EXPECT_EQ(End(), 0);
  std::vector<std::string> out = FileLines(out_);
  // The number of text answers depends on timing, so they are dropped before the exact comparison.
  out.erase(std::remove_if(out.begin(), out.end(), [](const std::string& l) { return l.rfind("text", 0) == 0; }),
            out.end());
  EXPECT_EQ(out, (std::vector<std::string>{"created", "window",
                                           "settings CFGCTL_EDIT_STRUCT={CFGCTL_ID_CONTROL=E1;CFGCTL_ID_CTLTYPE=EDIT}"}));
}

TEST_F(HostProgram, AClassThatIsNotRegisteredIsRefused) {
  Run({"--class", "{00000000-0000-0000-0000-000000000001}", "--cfg", "x", "--entity", "Q,A,S,N,ORACLE,1.0", "--window",
       "W", "--control", "C"});
  EXPECT_EQ(End(), 3);
  EXPECT_EQ(FileLines(out_),
            std::vector<std::string>{"error class {00000000-0000-0000-0000-000000000001} is not registered"});
}

}  // namespace
