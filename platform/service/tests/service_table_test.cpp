#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testkit/run_program.h"
#include "tsl/locks.h"
#include "vzk/registry/registry.h"
#include "vzk/service/service.h"

namespace {

std::string ReadAll(const std::string& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ServiceTable : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    char templ[] = "/tmp/vzksvc_XXXXXX";
    dir_ = mkdtemp(templ);
    setenv("VZK_REGISTRY_SYSTEM", (dir_ + "/sys.cfg").c_str(), 1);
    setenv("VZK_SYSTEMD_UNIT_DIR", (dir_ + "/units").c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(ServiceTable, CreateRecordsTheServiceAndItsUnitAndDeleteRemovesBoth) {
  const char* name = "Demo Svc 1.0";
  ASSERT_EQ(VZKSVC_CreateService(name, "Demo display", "/opt/demo dir/bin/demo%d", VZKSVC_AUTO_START), 0);
  EXPECT_EQ(VZKSVC_CreateService(name, name, "/x", VZKSVC_AUTO_START), VZKSVC_EXISTS);
  std::string image;
  ASSERT_EQ(VZKREG_GetString(VZKREG_HKEY_LOCAL_MACHINE, VZKSVC_ServiceKey(name).c_str(), "ImagePath", &image), 0);
  EXPECT_EQ(image, "/opt/demo dir/bin/demo%d");
  EXPECT_EQ(VZKSVC_UnitPath(name), dir_ + "/units/Demo-Svc-1.0.service");
  const std::string unit = ReadAll(VZKSVC_UnitPath(name));
  // Blanks and "%" survive systemd's command-line rules.
  EXPECT_NE(unit.find("ExecStart=\"/opt/demo dir/bin/demo%%d\"\n"), std::string::npos) << unit;
  EXPECT_NE(unit.find("Environment=\"VZK_SERVICE_NAME=Demo Svc 1.0\"\n"), std::string::npos);
  EXPECT_NE(unit.find("WantedBy="), std::string::npos);

  VZKSVC_STATUS st;
  ASSERT_EQ(VZKSVC_QueryServiceStatus(name, &st), 0);
  EXPECT_EQ(st.state, VZKSVC_STOPPED);
  EXPECT_EQ(VZKSVC_ControlService(name, VZKSVC_CONTROL_STOP, &st), VZKSVC_NOT_ACTIVE);

  ASSERT_EQ(VZKSVC_DeleteService(name), 0);
  EXPECT_FALSE(std::filesystem::exists(VZKSVC_UnitPath(name)));
  EXPECT_EQ(VZKSVC_DeleteService(name), VZKSVC_NO_SERVICE);
  EXPECT_EQ(VZKSVC_StartService(name), VZKSVC_NO_SERVICE);
  // Relative images, line breaks and unknown start types are refused.
  EXPECT_EQ(VZKSVC_CreateService(name, name, "bin/demo", VZKSVC_AUTO_START), VZKSVC_ERROR);
  EXPECT_EQ(VZKSVC_CreateService(name, name, "/bin/a\nExecStartPre=/bin/b", VZKSVC_AUTO_START), VZKSVC_ERROR);
  EXPECT_EQ(VZKSVC_CreateService(name, name, "/bin/a", 7), VZKSVC_ERROR);
}

// Automatic start is the unit enabled as `systemctl enable` leaves it: a link in
// default.target.wants beside the unit. systemd's own checker takes the unit, blanks and "%"
// in the image's folder included.
TEST_F(ServiceTable, AutomaticStartEnablesTheUnitAndSystemdAcceptsIt) {
  const std::string folder = dir_ + "/a 100% dir";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file("/bin/true", folder + "/server");
  const std::string image = folder + "/server";
  for (long start : {VZKSVC_AUTO_START, VZKSVC_DEMAND_START}) {
    SCOPED_TRACE(start);
    const char* name = "Linked Svc";
    ASSERT_EQ(VZKSVC_CreateService(name, name, image.c_str(), start), 0);
    const std::string link = VZKSVC_UnitLinkPath(name);
    EXPECT_EQ(link, dir_ + "/units/default.target.wants/Linked-Svc.service");
    std::error_code ec;
    EXPECT_EQ(std::filesystem::is_symlink(link, ec), start == VZKSVC_AUTO_START);
    if (start == VZKSVC_AUTO_START) {
      EXPECT_EQ(std::filesystem::read_symlink(link), VZKSVC_UnitPath(name));
    }
    const std::string unit = ReadAll(VZKSVC_UnitPath(name));
    EXPECT_NE(unit.find("WorkingDirectory=" + dir_ + "/a 100%% dir\n"), std::string::npos) << unit;
    const testkit::ProgramResult verify = testkit::RunProgram({"systemd-analyze", "verify", VZKSVC_UnitPath(name)});
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err << unit;
    ASSERT_EQ(VZKSVC_DeleteService(name), 0);
    EXPECT_FALSE(std::filesystem::exists(link, ec) || std::filesystem::is_symlink(link, ec));
  }
}

TEST_F(ServiceTable, APidFileOfAProcessThatIsGoneCountsAsStopped) {
  const char* name = "Gone";
  ASSERT_EQ(VZKSVC_CreateService(name, name, "/bin/true", VZKSVC_DEMAND_START), 0);
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  {
    std::ofstream f(VZKSVC_PidFilePath(name));
    f << child << " 4 1 0 0 0\n";
  }
  VZKSVC_STATUS st;
  ASSERT_EQ(VZKSVC_QueryServiceStatus(name, &st), 0);
  EXPECT_EQ(st.state, VZKSVC_STOPPED);
  EXPECT_FALSE(std::filesystem::exists(VZKSVC_PidFilePath(name)));
  // This process stands in for a running daemon.
  {
    std::ofstream f(VZKSVC_PidFilePath(name));
    f << getpid() << " 4 1 0 0 0\n";
  }
  ASSERT_EQ(VZKSVC_QueryServiceStatus(name, &st), 0);
  EXPECT_EQ(st.state, VZKSVC_RUNNING);
  EXPECT_EQ(st.pid, getpid());
  EXPECT_EQ(VZKSVC_StartService(name), VZKSVC_ALREADY_RUNNING);
}

TEST_F(ServiceTable, TheDispatcherRunsOnlyInAProcessStartedAsTheService) {
  unsetenv("VZK_SERVICE_NAME");
  static int ran = 0;
  auto main = [](int, char**) { ++ran; };
  EXPECT_EQ(VZKSVC_StartServiceCtrlDispatcher("S", main, 0, nullptr), VZKSVC_NOT_DISPATCHED);
  setenv("VZK_SERVICE_NAME", "Other", 1);
  EXPECT_EQ(VZKSVC_StartServiceCtrlDispatcher("S", main, 0, nullptr), VZKSVC_NOT_DISPATCHED);
  setenv("VZK_SERVICE_NAME", "S", 1);
  EXPECT_EQ(VZKSVC_StartServiceCtrlDispatcher("S", main, 0, nullptr), VZKSVC_OK);
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(std::filesystem::exists(VZKSVC_PidFilePath("S")));
  unsetenv("VZK_SERVICE_NAME");
}

}  // namespace
