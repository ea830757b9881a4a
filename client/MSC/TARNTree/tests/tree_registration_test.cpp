// The tree module's registration with ctlreg, as the installer runs it: its control and its
// page class by class id and program id, and gone again after unregistering.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>

#include "tarnctl/ctl_ids.h"
#include "vzk/ole/registration.h"
#include "vzk/os/process.h"

namespace {

namespace fs = std::filesystem;

class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tarntree_reg_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("VZK_REGISTRY_SYSTEM", (dir_ / "system.cfg").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VZK_REGISTRY_SYSTEM");
    fs::remove_all(dir_);
  }
  int Ctlreg(std::vector<std::string> args) {
    vzk::os::SpawnSpec spec;
    spec.argv = {CTLREG_BIN};
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.stdoutPath = (dir_ / "ctlreg.out").string();
    vzk::os::Process p;
    if (vzk::os::Spawn(spec, p) != 0) return -1;
    int status = 0;
    if (p.Wait(120000, &status) != 0) {
      p.Signal(SIGKILL);
      p.Wait(-1);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  }
  fs::path dir_;
};

TEST_F(Registration, TarntreeRegistersItsControlAndPageAndUnregisters) {
  const tarnctl::CtlIdentity& ctl = tarnctl::CtlIdentityOf(tarnctl::CtlKind::kTree);
  std::string error;
  vzk::ole::ClassRecord r;
  ASSERT_EQ(Ctlreg({"-s", TARNTREE_MODULE}), 0);
  ASSERT_TRUE(vzk::ole::FindClassRecord("{2F983FD0-D999-11CE-9476-0000C054780E}", &r, &error)) << error;
  EXPECT_EQ(r.modulePath, fs::canonical(TARNTREE_MODULE).string());
  EXPECT_EQ(r.progId, "TARNTREE.TARNTreeCtrl.1");
  EXPECT_EQ(r.typeName, "TARN Tree Control");
  EXPECT_EQ(r.kind, kVzkOleControl);
  EXPECT_EQ(ctl.classId, std::string("{2F983FD0-D999-11CE-9476-0000C054780E}"));
  ASSERT_TRUE(vzk::ole::FindClassRecord("{2F983FD4-D999-11CE-9476-0000C054780E}", &r, &error)) << error;
  EXPECT_EQ(r.progId, "TARNTREE.TARNTreePropPage.1");
  EXPECT_EQ(r.typeName, "TARN Tree Property Page");
  EXPECT_EQ(r.kind, kVzkOlePropertyPage);
  auto control = vzk::ole::CreateControl("{2F983FD0-D999-11CE-9476-0000C054780E}", &error);
  EXPECT_NE(control, nullptr) << error;
  control.reset();
  ASSERT_EQ(Ctlreg({"-u", "-s", TARNTREE_MODULE}), 0);
  EXPECT_FALSE(vzk::ole::FindClassRecord("{2F983FD0-D999-11CE-9476-0000C054780E}", &r, &error));
  EXPECT_FALSE(vzk::ole::FindClassRecord("{2F983FD4-D999-11CE-9476-0000C054780E}", &r, &error));
}

}  // namespace
