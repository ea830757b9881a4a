// Administrator's commands smuggled in what a plain user types into the console in target
// mode: the real server runs none of them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "console_driver.h"
#include "server_fixture.h"

namespace {

using consoletest::Console;

class ConsoleCommandCheck : public consoletest::ServerFixture {
 protected:
  std::string Server() const { return "127.0.0.1," + std::to_string(port_); }
};

TEST_F(ConsoleCommandCheck, APlainUsersSmuggledCommandsAreRefusedInTargetMode) {
  ASSERT_TRUE(AddUser(tree_, "plain", "plainpw", 1u << TSEC_CAP_USER));
  char dir[] = "/tmp/console_check_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  {
    Console con;
    ASSERT_TRUE(con.Start(dir, {Server(), "plain/plainpw"}));
    ASSERT_TRUE(con.WaitFor("Connected to QORT!\n")) << con.output() << tree_.log();
    con.Line("TARGET QORT");
    ASSERT_TRUE(con.WaitFor("QORT>[QORT]:")) << con.output();
    const std::string smuggled[] = {
        "DESCRIBE USERS \"; ALTER USER ops PASSWORD = x;",
        "ALTER USER\rops\rPASSWORD\r=\rx",
        "DESCRIBE USERS\f; DELETE USER ops;",
        "describe user \"plain; create user evil password = e cap = \"admin\";",
    };
    for (const std::string& text : smuggled) {
      const size_t mark = con.size();
      con.Line(text);
      EXPECT_TRUE(con.WaitFor("\nResult(-1):Insufficient user capability for this command\n", 10000, mark))
          << text << "\n" << con.output().substr(mark);
    }
    con.Line("TARGETOFF");
    con.Line("exit");
    EXPECT_EQ(con.Exit(), 0);
  }
  // The administrator's password and the users are as they were.
  {
    Console con;
    ASSERT_TRUE(con.Start(dir, {Server(), std::string(consoletest::kUser) + "/" + consoletest::kPassword}));
    EXPECT_TRUE(con.WaitFor("Connected to QORT!\n")) << con.output();
    con.Line("TARGET QORT");
    ASSERT_TRUE(con.WaitFor("QORT>[QORT]:")) << con.output();
    const size_t mark = con.size();
    con.Line("describe user evil");
    EXPECT_TRUE(con.WaitFor("\nResult(-1):User evil not found\n", 10000, mark)) << con.output().substr(mark);
    con.Line("TARGETOFF");
    con.Line("exit");
    EXPECT_EQ(con.Exit(), 0);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
