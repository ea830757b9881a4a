// The driver's registration through unixODBC's installer in the private unixODBC folder of
// the driver's tests, against the real server and query agent: what odbcinst then lists,
// and isql connecting through the data source.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "odbc_fixture.h"
#include "tsetup.h"

namespace {

namespace fs = std::filesystem;

// The driver's entry as odbcinst lists it.
std::string Listed(const std::string& name) {
  const testkit::ProgramResult r = testkit::RunProgram({"odbcinst", "-q", "-d", "-n", name});
  return r.out;
}

class TsetupOdbc : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    q_ = new odbctest::QueryInstallation();
    q_->Start();
  }
  static void TearDownTestSuite() {
    delete q_;
    q_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(q_->server, nullptr); }
  static odbctest::QueryInstallation* q_;
};
odbctest::QueryInstallation* TsetupOdbc::q_ = nullptr;

TEST_F(TsetupOdbc, InstallsTheDriverAndItsDataSourcesConnect) {
  // The fixture registered the driver with odbcinst, with a description; installing it
  // again removes that entry first.
  ASSERT_NE(Listed(odbctest::kDriverName).find("Description="), std::string::npos);
  const fs::path driver = odbctest::DriverPath();
  const std::string folder = driver.parent_path().string() + "/";
  char path[512] = {};
  std::strcpy(path, driver.c_str());
  EXPECT_EQ(T_InstallODBCDriver("tarnodbc", path), 1);  // the same name in another case
  EXPECT_STREQ(path, folder.c_str());  // the caller's text is now the folder
  const std::string listed = Listed("tarnodbc");
  EXPECT_NE(listed.find("[tarnodbc]"), std::string::npos) << listed;
  EXPECT_NE(listed.find("Driver=" + driver.string() + "\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("Setup=" + driver.string() + "\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("UsageCount=1\n"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("Description="), std::string::npos) << listed;
  const std::string ini = testkit::ReadFile(q_->odbc->dir + "/odbcinst.ini");
  EXPECT_EQ(ini.find("[TARNODBC]"), std::string::npos) << ini;
  // Nothing written beside the driver.
  EXPECT_FALSE(fs::exists(driver.parent_path() / "odbcinst.ini"));

  // The data source names the driver by the new entry's name.
  q_->odbc->AddDataSource("QV2", {{"Connect", q_->address}});
  SQLWritePrivateProfileString("QV2", "Driver", "tarnodbc", (q_->odbc->dir + "/odbc.ini").c_str());
  const testkit::ProgramResult r =
      odbctest::RunOutside({"isql", "-v", "QV2", odbctest::kUser, odbctest::kPassword}, "quit\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("| Connected!"), std::string::npos) << r.out << r.err;
}

TEST_F(TsetupOdbc, APathWithoutAFolder) {
  char path[32] = "xdrv.so";
  EXPECT_EQ(T_InstallODBCDriver("X Driver", path), 1);
  EXPECT_STREQ(path, "");
  const std::string listed = Listed("X Driver");
  EXPECT_NE(listed.find("[X Driver]"), std::string::npos) << listed;
  EXPECT_NE(listed.find("Driver=xdrv.so\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("Setup=xdrv.so\n"), std::string::npos) << listed;
  EXPECT_NE(testkit::ReadFile(q_->odbc->dir + "/odbcinst.ini").find("[X Driver]"), std::string::npos);
  EXPECT_EQ(T_InstallODBCDriver(nullptr, path), -1);
  EXPECT_EQ(T_InstallODBCDriver("X Driver", nullptr), -1);
}

}  // namespace
