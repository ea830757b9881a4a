// A plain user of the real server tries to smuggle administrator's commands past the
// capability check (odd quotes, line ends, control characters), directly and through a
// virtual login from a second server; and what the log shows of passwords in commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server_session_fixture.h"

namespace {


// The texts of the attack: each holds an administrator's command behind or inside
// something a plain user may send.
const char* const kSmuggled[] = {
    "DESCRIBE USERS \"; ALTER USER admin PASSWORD = x;",
    "ALTER USER\nadmin\nPASSWORD\n=\n x",
    "ALTER USER\radmin\rPASSWORD\r=\rx",
    "DESCRIBE USERS\f; ALTER USER admin PASSWORD = x;",
    "DESCRIBE USERS \"; DELETE USER ops2;",
    "describe user \"ops1; CREATE USER evil PASSWORD = e CAP = \"admin\";",
    "describe caps;\vcreate cap sneaky bit = 9;",
    "alter user ops1 password = n cap = \"admin\"",
};

constexpr const char* kRefused = "Insufficient user capability for this command";

TEST(HostileCommands, APlainUserRunsNoAdministratorsCommandWhateverTheText) {
  QorServer server;
  server.Start();
  const TMSG_TRIPLE qor{{kQorId, 0, 0}};
  Client ops;
  ASSERT_EQ(ops.Login(server, "ops1", "ops-secret"), 0);
  for (const char* text : kSmuggled) {
    const CommandAnswer r = CommandTo(ops.get(), text, qor);
    EXPECT_EQ(r.rc, -1) << text;
    EXPECT_EQ(r.text, kRefused) << text;
  }
  // What a plain user may do still works: a listing, and his own password.
  EXPECT_EQ(CommandTo(ops.get(), "DESCRIBE USERS", qor).type, TMSG_TYPE_RESULTDICT);
  EXPECT_EQ(CommandTo(ops.get(), "alter user ops1 password = Renewed1", qor).text, "User ops1 updated\n");

  // Nothing changed: ADMIN logs in with its password, no user or capability was added.
  Client admin;
  ASSERT_EQ(admin.Login(server, "ADMIN", kAdminPassword), 0) << server.tree().log();
  for (const char* check : {"describe user evil", "describe cap sneaky"})
    EXPECT_EQ(CommandTo(admin.get(), check, qor).rc, -1) << check;
  Client renewed;
  EXPECT_EQ(renewed.Login(server, "ops1", "Renewed1"), 0);
  EXPECT_TRUE(server.tree().WaitForLog("Command of Client ops1 refused")) << server.tree().log();
  EXPECT_EQ(server.Stop(), 0);
}

TEST(HostileCommands, ThroughAVirtualLoginFromAnotherServerTheSameRulesHold) {
  constexpr const char* kSecret = "SiteSecret7";
  QorServer b;
  b.tree().String("QOR_INFO", "QorName", "QORB");
  b.tree().Long("QOR_INFO", "QorID", 8);
  b.tree().String("QOR_INFO", "Qor2QorSecret", kSecret);
  b.Start();
  QorServer a;
  a.tree().String("QOR_INFO", "Qor2QorSecret", kSecret);
  a.tree().Long("QORS/QORB", "AutoLogin", 1);
  a.tree().Long("QORS/QORB", "QorID", 8);
  a.tree().String("QORS/QORB", "ConnectString", b.connect());
  a.Start();
  ASSERT_TRUE(b.tree().WaitForLog("Login for qor QORT!")) << a.tree().log() << b.tree().log();

  Client ops;
  ASSERT_EQ(ops.Login(a, "ops1", "ops-secret"), 0);
  TMSG_CMDID id{0, 0};
  const std::string vlogin = "VLOGINTO QORB ops1 ops-secret";
  const TMSG_TRIPLE qorA{{kQorId, 0, 0}}, qorB{{8, 0, 0}};
  ASSERT_GT(TSESS_SendMessage(ops.get(), TMSG_TYPE_COMMAND, &id, nullptr, 1, &qorA,
                              static_cast<long>(vlogin.size() + 1), vlogin.c_str(), 2000),
            0);
  // The other server's answer comes without the request's command id: the first status.
  TIPC_MSG* m = ops.Next(15000);
  ASSERT_NE(m, nullptr);
  const TSL_STATUS st = StatusOf(m);
  TSESS_FreeMessage(m);
  ASSERT_EQ(st.rc, 0) << st.text << a.tree().log();

  // The commands reach the second server as ops1's, and are checked there as his.
  EXPECT_EQ(CommandTo(ops.get(), "DESCRIBE USERS", qorB, 15000).type, TMSG_TYPE_RESULTDICT);
  for (const char* text : kSmuggled) {
    const CommandAnswer r = CommandTo(ops.get(), text, qorB, 15000);
    EXPECT_EQ(r.text, kRefused) << text;
  }
  Client admin;
  EXPECT_EQ(admin.Login(b, "ADMIN", kAdminPassword), 0) << b.tree().log();
}

TEST(HostileCommands, PasswordsInUnknownCommandsAreMaskedInTheLogAndTheAnswer) {
  QorServer server;
  server.Start();
  Client ops;
  ASSERT_EQ(ops.Login(server, "ops1", "ops-secret"), 0);
  const TMSG_TRIPLE qor{{kQorId, 0, 0}};
  const CommandAnswer r = CommandTo(ops.get(), "frobnicate pw=Hidden1 passwd = Hidden2 password = \"Hidden 3\" + Hidden4", qor);
  EXPECT_EQ(r.text, "*** Unknown Command Entered: frobnicate pw=******** passwd = ******** password = ******** + ********");
  ASSERT_TRUE(server.tree().WaitForLog("Unknown Command frobnicate pw=********")) << server.tree().log();
  const std::string log = server.tree().log();
  for (const char* secret : {"Hidden1", "Hidden2", "Hidden", "Hidden4"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
