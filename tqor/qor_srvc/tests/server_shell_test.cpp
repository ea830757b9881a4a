// The server program's command line and its life as a service.
#include <gtest/gtest.h>

#include "testkit/server_agent_client.h"
#include "testkit/server_tree.h"
#include "vzk/registry/registry.h"
#include "tqor/service_shell.h"
#include "vzk/service/service.h"

namespace {

constexpr const char* kService = "Zelko Varnosk Module 2.00.08";

TEST(ServerShell, VersionIsPrintedWithoutTouchingTheServiceTable) {
  ServerTree tree;
  for (const char* opt : {"-v", "/V"}) {
    EXPECT_EQ(tree.Run({opt}), 0);
    EXPECT_EQ(tree.output(), "\nThe version of Varnosk Server: 02.00.08:29\n");
  }
  EXPECT_FALSE(fs::exists(tree.root() + "/reg/system.cfg"));
}

TEST(ServerShell, UnknownOptionPrintsUsageAndTheDispatcherFailsOutsideTheManager) {
  ServerTree tree;
  unsetenv("VZK_SERVICE_NAME");
  EXPECT_NE(tree.Run({"-x"}), 0);
  const std::string out = tree.output();
  EXPECT_EQ(out.find("VZKQORNT -install [-auto] to install the service. -auto for auto startup\n"), 0u) << out;
  EXPECT_NE(out.find("VZKQORNT -debug <params>  to run as a console app for debugging\n"), std::string::npos);
  EXPECT_NE(out.find("\nStartServiceCtrlDispatcher being called.\nThis may take several seconds.  Please wait.\n"),
            std::string::npos);
  EXPECT_NE(tree.events().find(std::string(kService) + "|1|0|0|" + kService + " error: "), std::string::npos)
      << tree.events();
  EXPECT_NE(tree.events().find("|StartServiceCtrlDispatcher failed."), std::string::npos);
  // -h only prints the usage, -v among the options.
  EXPECT_EQ(tree.Run({"-h"}), 0);
  EXPECT_EQ(tree.output().find("Dispatcher"), std::string::npos);
  EXPECT_NE(tree.output().find("VZKQORNT -v               to print the version\n"), std::string::npos) << tree.output();
}

TEST(ServerShell, InstallRecordsTheStartTypeAndWritesAUnitFile) {
  struct Case {
    std::vector<std::string> args;
    long start;
    bool wanted;
  };
  for (const Case& c : {Case{{"/INSTALL", "/AUTO"}, VZKSVC_AUTO_START, true},
                        Case{{"-install", "-manual"}, VZKSVC_DEMAND_START, false}}) {
    ServerTree tree;
    ASSERT_EQ(tree.Run(c.args), 0) << tree.output();
    // The two files written are named.
    EXPECT_EQ(tree.output(), std::string(kService) + " installed.\nService entry written to " + tree.root() +
                                 "/reg/system.cfg\nUnit file written to " + tree.root() +
                                 "/units/Zelko-Varnosk-Module-2.00.08.service\n" +
                                 (c.wanted ? "Unit enabled by " + tree.root() +
                                                 "/units/default.target.wants/Zelko-Varnosk-Module-2.00.08.service\n"
                                           : std::string()));
    std::error_code ec;
    EXPECT_EQ(fs::is_symlink(tree.root() + "/units/default.target.wants/Zelko-Varnosk-Module-2.00.08.service", ec),
              c.wanted);
    long start = 0;
    EXPECT_EQ(VZKREG_GetDword(VZKREG_HKEY_LOCAL_MACHINE, VZKSVC_ServiceKey(kService).c_str(), "Start", &start), 0);
    EXPECT_EQ(start, c.start);
    std::string image;
    EXPECT_EQ(VZKREG_GetString(VZKREG_HKEY_LOCAL_MACHINE, VZKSVC_ServiceKey(kService).c_str(), "ImagePath", &image),
              0);
    EXPECT_EQ(fs::canonical(image), fs::canonical(ServerProgram()));
    const std::string unit = ReadAll(tree.root() + "/units/Zelko-Varnosk-Module-2.00.08.service");
    EXPECT_NE(unit.find("ExecStart=\"" + image + "\""), std::string::npos) << unit;
    EXPECT_EQ(unit.find("WantedBy=") != std::string::npos, c.wanted);
    // A second install is refused and says why.
    EXPECT_NE(tree.Run({"-install"}), 0);
    EXPECT_EQ(tree.output().rfind("CreateService failed - ", 0), 0u) << tree.output();
  }
}

// The installed image runs from its own folder: build a tree around a copy of the program.
TEST(ServerShell, StartRunsTheDaemonAndStopEndsIt) {
  ServerTree tree;
  const std::string program = tree.root() + "/bin/vzkqornt";
  fs::copy_file(ServerProgram(), program);
  fs::copy_file(fs::path(ServerProgram()).parent_path() / "errors.txt", tree.root() + "/bin/errors.txt");
  tree.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1,0");
  tree.String("QOR_INFO", "QorName", "QORS");
  auto install = tree.Start({"-install"}, program);
  ASSERT_EQ(ServerTree::Finish(install, 30000), 0) << tree.output();

  // Not running: nothing was stopped, which is said and fails.
  EXPECT_EQ(tree.Run({"-stop"}), 1);
  EXPECT_EQ(tree.output(), "\n" + std::string(kService) + " is not running!\n");
  auto start = tree.Start({"-start"}, program);
  ASSERT_EQ(ServerTree::Finish(start, 60000), 0) << tree.output() << tree.log();
  EXPECT_NE(tree.output().find("Starting " + std::string(kService) + "."), std::string::npos);
  EXPECT_NE(tree.output().find("\n" + std::string(kService) + " started.\n"), std::string::npos) << tree.output();
  EXPECT_TRUE(fs::exists(tree.root() + "/cfg/ipaddr.txt"));
  VZKSVC_STATUS st;
  ASSERT_EQ(VZKSVC_QueryServiceStatus(kService, &st), 0);
  EXPECT_EQ(st.state, VZKSVC_RUNNING);
  EXPECT_GT(st.pid, 0);

  EXPECT_EQ(tree.Run({"-start"}), 0);
  EXPECT_NE(tree.output().find("is already running!"), std::string::npos);

  ASSERT_EQ(tree.Run({"-stop"}), 0) << tree.output();
  EXPECT_NE(tree.output().find("\n" + std::string(kService) + " stopped.\n"), std::string::npos) << tree.output();
  ASSERT_EQ(VZKSVC_QueryServiceStatus(kService, &st), 0);
  EXPECT_EQ(st.state, VZKSVC_STOPPED);
  EXPECT_NE(tree.log().find("VZK Qor Service Stop Requested!"), std::string::npos) << tree.log();
  EXPECT_FALSE(fs::exists(VZKSVC_PidFilePath(kService)));

  ASSERT_EQ(tree.Run({"-remove"}), 0) << tree.output();
  EXPECT_NE(tree.output().find(std::string(kService) + " removed.\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(tree.root() + "/units/Zelko-Varnosk-Module-2.00.08.service"));
  EXPECT_NE(tree.Run({"-remove"}), 0);
  EXPECT_EQ(tree.output().rfind("OpenService failed - ", 0), 0u) << tree.output();
}

TEST(ServerShell, DebugReadsTheConfigurationOfTheInstalledImage) {
  ServerTree tree;
  // The service is recorded for an image in another tree, whose cfg/ holds a bad database.
  fs::create_directories(tree.root() + "/other/bin");
  fs::create_directories(tree.root() + "/other/cfg/vzkscom.cfg");  // a folder: cannot be opened
  ASSERT_EQ(VZKSVC_CreateService(kService, kService, (tree.root() + "/other/bin/vzkqornt").c_str(),
                                 VZKSVC_DEMAND_START),
            0);
  EXPECT_NE(tree.Run({"-debug"}), 0);
  EXPECT_NE(tree.output().find("TQOR_Alloc: Error opening " + tree.root() + "/other/cfg/vzkscom.cfg"),
            std::string::npos)
      << tree.output();
}

TEST(ServerShell, ImagePathsGiveTheWorkingDirectoryAndConfiguration) {
  // Declared in the shell's header; checked against the program's own rule.
  struct Case {
    const char* image;
    const char* dir;
    const char* cfg;
  };
  for (const Case& c : {Case{"/base/bin/vzkqornt", "/base/bin", "/base/cfg/vzkscom.cfg"},
                        Case{"C:\\Base\\bin\\VZKQORNT.EXE", "C:\\Base\\bin", "C:\\Base/cfg/vzkscom.cfg"}}) {
    std::string dir, cfg;
    ASSERT_TRUE(TQOR_PathsFromImage(c.image, &dir, &cfg));
    EXPECT_EQ(dir, c.dir);
    EXPECT_EQ(cfg, c.cfg);
  }
  std::string dir, cfg;
  EXPECT_FALSE(TQOR_PathsFromImage("vzkqornt", &dir, &cfg));
}

std::string SetupProgram() { return std::string(VZK_TEST_BIN_DIR) + "/../root/bin/vzkqorsetup"; }

// vzkqorsetup runs from a copy in the tree's bin/, where its default store is.
int RunSetup(ServerTree& tree, std::vector<std::string> args) {
  const std::string program = tree.root() + "/bin/vzkqorsetup";
  if (!fs::exists(program)) fs::copy_file(SetupProgram(), program);
  auto p = tree.Start(std::move(args), program);
  return ServerTree::Finish(p, 30000);
}

TEST(QorSetup, HelpAndUnknownOptionsPrintTheUsageAndCreateNothing) {
  ServerTree tree;
  unsetenv("VZK_ADMIN_PASSWORD");
  struct Case {
    const char* arg;
    int code;
  } const cases[] = {{"--help", 0}, {"-h", 0}, {"-x", 2}, {"--store=QorSec", 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(RunSetup(tree, {c.arg}), c.code) << c.arg;
    if (c.code == 0) {
      EXPECT_EQ(tree.output().rfind("Usage: vzkqorsetup [--reset-admin] [store]\n", 0), 0u) << tree.output();
    }
    EXPECT_EQ(tree.output().find("Generated password"), std::string::npos) << c.arg;
    EXPECT_FALSE(fs::exists(tree.root() + "/bin/QorSec")) << c.arg;
    EXPECT_FALSE(fs::exists(tree.root() + "/bin/" + c.arg)) << c.arg;
  }
}

TEST(QorSetup, ResetAdminSetsALostPasswordFromTheEnvironment) {
  ServerTree tree;
  tree.String("QOR_INFO", "QorName", "QORS");
  tree.Long("QOR_INFO", "QorID", 3);
  tree.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1,0");
  auto loginWorks = [&](const char* password) {
    fs::remove(tree.root() + "/log/QOR.log");  // the wait below is for this start's line
    auto server = tree.Start({"-debug"});
    EXPECT_TRUE(tree.WaitForLog("started successfully!")) << tree.log();
    Client c;
    const bool ok = c.Login(ClientPort(tree), "ADMIN", password, 3);
    server.Signal(SIGTERM);
    EXPECT_EQ(ServerTree::Finish(server, 20000), 0);
    return ok;
  };
  setenv("VZK_ADMIN_PASSWORD", "First-pw1", 1);
  ASSERT_EQ(RunSetup(tree, {}), 0) << tree.output();
  EXPECT_EQ(tree.output(), "Added ADMIN to " + tree.root() + "/bin/QorSec with the password from VZK_ADMIN_PASSWORD.\n");
  // The plain run keeps the ADMIN that is there.
  setenv("VZK_ADMIN_PASSWORD", "Other-pw2", 1);
  ASSERT_EQ(RunSetup(tree, {}), 0);
  EXPECT_NE(tree.output().find("ADMIN already exists"), std::string::npos) << tree.output();
  EXPECT_TRUE(loginWorks("First-pw1"));
  // The reset needs the new password in the environment.
  unsetenv("VZK_ADMIN_PASSWORD");
  EXPECT_EQ(RunSetup(tree, {"--reset-admin"}), 1);
  setenv("VZK_ADMIN_PASSWORD", "New-pw3", 1);
  ASSERT_EQ(RunSetup(tree, {"--reset-admin"}), 0) << tree.output();
  EXPECT_EQ(tree.output(), "Set the password of ADMIN in " + tree.root() + "/bin/QorSec from VZK_ADMIN_PASSWORD.\n");
  EXPECT_FALSE(loginWorks("First-pw1"));
  EXPECT_TRUE(loginWorks("New-pw3"));
  unsetenv("VZK_ADMIN_PASSWORD");
}

}  // namespace
