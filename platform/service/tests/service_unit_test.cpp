// Unit files as systemd reads them: both forms pass systemd-analyze verify, and the record
// that a package's service gets from the service table.
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testkit/run_program.h"
#include "tsl/locks.h"
#include "vzk/registry/registry.h"
#include "vzk/service/service.h"

namespace {

class ServiceUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    char templ[] = "/tmp/vzkunit_XXXXXX";
    dir_ = mkdtemp(templ);
    setenv("VZK_REGISTRY_SYSTEM", (dir_ + "/sys.cfg").c_str(), 1);
    setenv("VZK_SYSTEMD_UNIT_DIR", (dir_ + "/units").c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // systemd-analyze's verdict on the text as a unit file of that name.
  testkit::ProgramResult Verify(const std::string& text) {
    const std::string path = dir_ + "/demo-unit.service";
    std::ofstream(path) << text;
    return testkit::RunProgram({"systemd-analyze", "verify", path});
  }
  std::string dir_;
};

TEST_F(ServiceUnit, BothFormsAreUnitsThatSystemdAccepts) {
  const passwd* me = getpwuid(getuid());
  ASSERT_NE(me, nullptr);
  VZKSVC_SYSTEM_UNIT sys;
  sys.user = me->pw_name;
  sys.wantedBy = "multi-user.target";
  sys.environment = {"VZK_REGISTRY_SYSTEM=/var/lib/demo dir/registry-system.cfg"};
  sys.readWritePaths = {"/var/lib/demo", "/var/log/demo"};
  struct Case {
    const char* what;
    const VZKSVC_SYSTEM_UNIT* sys;
    long start;
    std::vector<std::string> lines;
  } cases[] = {
      {"user, on demand", nullptr, VZKSVC_DEMAND_START, {"WorkingDirectory=/usr/bin\n", "ExecStart=\"/usr/bin/true\"\n"}},
      {"user, automatic", nullptr, VZKSVC_AUTO_START, {"WorkingDirectory=/usr/bin\n", "WantedBy=default.target\n"}},
      {"system",
       &sys,
       VZKSVC_AUTO_START,
       {"User=" + sys.user + "\n", "NoNewPrivileges=yes\n", "ProtectSystem=strict\n", "PrivateTmp=yes\n",
        "ReadWritePaths=/var/lib/demo /var/log/demo\n", "WantedBy=multi-user.target\n",
        "Environment=\"VZK_REGISTRY_SYSTEM=/var/lib/demo dir/registry-system.cfg\"\n",
        "Environment=\"VZK_SERVICE_NAME=Demo 1.0\"\n"}},
  };
  for (const Case& c : cases) {
    const std::string text = VZKSVC_UnitText("Demo 1.0", "Demo 1.0", "/usr/bin/true", c.start, c.sys);
    for (const std::string& l : c.lines) EXPECT_NE(text.find(l), std::string::npos) << c.what << ": " << l << text;
    const auto v = Verify(text);
    EXPECT_EQ(v.status, 0) << c.what << "\n" << text << v.out << v.err;
  }
  EXPECT_EQ(VZKSVC_UnitText("Demo 1.0", "Demo 1.0", "/usr/bin/true", VZKSVC_DEMAND_START, nullptr).find("[Install]"),
            std::string::npos);
}

TEST_F(ServiceUnit, WhatCannotStandInAUnitGivesNoText) {
  VZKSVC_SYSTEM_UNIT lineEnd;
  lineEnd.environment = {"A=b\nExecStartPre=/bin/evil"};
  VZKSVC_SYSTEM_UNIT relative;
  relative.readWritePaths = {"var/lib/demo"};
  VZKSVC_SYSTEM_UNIT blank;
  blank.readWritePaths = {"/var/lib/demo /etc"};
  VZKSVC_SYSTEM_UNIT noValue;
  noValue.environment = {"JUSTANAME"};
  for (const VZKSVC_SYSTEM_UNIT* s : {&lineEnd, &relative, &blank, &noValue})
    EXPECT_EQ(VZKSVC_UnitText("Demo", "Demo", "/usr/bin/true", VZKSVC_AUTO_START, s), "");
  EXPECT_EQ(VZKSVC_UnitText("Demo", "Demo\nExecStartPre=/bin/evil", "/usr/bin/true", VZKSVC_AUTO_START, nullptr), "");
  EXPECT_EQ(VZKSVC_UnitText("Demo", "Demo", "bin/true", VZKSVC_AUTO_START, nullptr), "");
}

TEST_F(ServiceUnit, RecordingAPackagesServiceWritesTheTableOnlyAndReplacesAnEarlierRecord) {
  ASSERT_EQ(VZKSVC_RecordService("Demo 1.0", "Demo 1.0", "/usr/lib/demo/bin/demo", VZKSVC_AUTO_START), VZKSVC_OK);
  long start = 0;
  ASSERT_EQ(VZKSVC_QueryServiceConfig("Demo 1.0", &start), VZKSVC_OK);
  EXPECT_EQ(start, VZKSVC_AUTO_START);
  EXPECT_FALSE(std::filesystem::exists(VZKSVC_UnitPath("Demo 1.0")));
  ASSERT_EQ(VZKSVC_RecordService("Demo 1.0", "Demo 1.0", "/usr/lib/demo/bin/demo", VZKSVC_DEMAND_START), VZKSVC_OK);
  ASSERT_EQ(VZKSVC_QueryServiceConfig("Demo 1.0", &start), VZKSVC_OK);
  EXPECT_EQ(start, VZKSVC_DEMAND_START);
  // Creating it the user's way now finds it recorded.
  EXPECT_EQ(VZKSVC_CreateService("Demo 1.0", "Demo 1.0", "/usr/lib/demo/bin/demo", VZKSVC_AUTO_START), VZKSVC_EXISTS);
  EXPECT_EQ(VZKSVC_RecordService("Demo 1.0", "Demo 1.0", "relative/demo", VZKSVC_AUTO_START), VZKSVC_ERROR);
}

}  // namespace
