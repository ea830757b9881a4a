// Secrets at rest and in the environment with the real server: stored passwords become
// salted slow hashes at their first check, the administrator's set-up password does not
// reach the agents, and the server's files are not for the world.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "server_session_fixture.h"

namespace {

TSEC_USER StoredUser(const ServerTree& tree, const char* name) {
  TSEC_CONTEXT* sec = TSEC_Begin((tree.root() + "/bin/QorSec").c_str());
  TSEC_USER u{};
  std::snprintf(u.name, sizeof u.name, "%s", name);
  EXPECT_EQ(TSEC_Get(sec, TSEC_KIND_USER, &u), 0) << name;
  TSEC_End(sec);
  return u;
}

TEST(Secrets, StoredPasswordsBecomeSaltedHashesAtTheirFirstCheck) {
  QorServer server;
  server.tree().Long("QOR_INFO", "PasswordHashIterations", 3000);
  server.Start();
  // The users of the fixture were stored scrambled, as an old store holds them.
  EXPECT_FALSE(TSEC_IsHashedPassword(StoredUser(server.tree(), "ops1").password));
  {
    Client c;
    ASSERT_EQ(c.Login(server, "ops1", "ops-secret"), 0);
  }
  ASSERT_TRUE(server.tree().WaitForLog("The password of ops1 is now stored as a salted hash")) << server.tree().log();
  const TSEC_USER ops1 = StoredUser(server.tree(), "ops1");
  ASSERT_TRUE(TSEC_IsHashedPassword(ops1.password));
  EXPECT_EQ(TSEC_CheckPassword("ops-secret", ops1.password, nullptr), 1);
  // The iterations of the setting follow the mark: 3 thousands, two digits of the form's
  // alphabet ("./0123...").
  EXPECT_EQ(std::string(ops1.password, 3), "$.1");
  EXPECT_FALSE(TSEC_IsHashedPassword(StoredUser(server.tree(), "alerter").password));
  // The hashed password still logs in, and a wrong one does not.
  Client again, wrong;
  EXPECT_EQ(again.Login(server, "ops1", "ops-secret"), 0);
  EXPECT_NE(wrong.Login(server, "ops1", "ops-Secret"), 0);
  // A password set through the language is stored hashed, each with its own salt.
  Client admin;
  ASSERT_EQ(admin.Login(server, "ADMIN", kAdminPassword), 0);
  const TSEC_USER boss = StoredUser(server.tree(), "admin");
  EXPECT_TRUE(TSEC_IsHashedPassword(boss.password));
  char other[TSEC_NAME_SIZE];
  ASSERT_TRUE(TSEC_HashPassword(kAdminPassword, other));
  EXPECT_NE(std::string(other, 31), std::string(boss.password, 31));
  EXPECT_EQ(server.Stop(), 0);
}

TEST(Secrets, TheAdministratorsSetUpPasswordReachesNoAgent) {
  QorServer server;
  ServerTree& t = server.tree();
  const std::string program = t.root() + "/bin/test_agent";
  std::filesystem::copy_file(std::string(VZK_TEST_BIN_DIR) + "/test_agent", program);
  t.Long("AGENTS/TA1", "AutoStart", 1);
  t.String("AGENTS/TA1", "PGMFile", program);
  t.String("AGENTS/TA1", "ConnectString", "SOCKET,STREAM,SERVER,127.0.0.1,0");
  setenv("VZK_TEST_AGENT_DIR", t.root().c_str(), 1);
  // The fixture put VZK_ADMIN_PASSWORD into the environment the server starts with.
  ASSERT_NE(std::getenv("VZK_ADMIN_PASSWORD"), nullptr);
  server.Start();
  std::string pid;
  for (int i = 0; i < 400 && pid.empty(); ++i) {
    pid = ReadAll(t.root() + "/TA1.pid");
    if (pid.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(pid.empty()) << t.log();
  const std::string environ = ReadAll("/proc/" + std::to_string(std::atoi(pid.c_str())) + "/environ");
  EXPECT_NE(environ.find("VZK_TEST_AGENT_DIR="), std::string::npos);
  EXPECT_EQ(environ.find("VZK_ADMIN_PASSWORD="), std::string::npos);
  EXPECT_EQ(environ.find(kAdminPassword), std::string::npos);
  unsetenv("VZK_TEST_AGENT_DIR");
  EXPECT_EQ(server.Stop(), 0);
  kill(std::atoi(pid.c_str()), SIGKILL);
}

TEST(Secrets, TheServersFilesAreNotForTheWorld) {
  QorServer server;
  server.Start();
  ASSERT_TRUE(server.tree().WaitForLog("started successfully!"));
  for (const char* file : {"log/QOR.log", "cfg/qordata.txt", "cfg/qormonitor.txt", "cfg/ipaddr.txt"}) {
    struct stat st {};
    ASSERT_EQ(::stat((server.tree().root() + "/" + file).c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 027, 0u) << file << " has mode " << std::oct << (st.st_mode & 0777);
  }
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
