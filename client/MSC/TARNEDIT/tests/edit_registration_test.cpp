// The edit module's registration with ctlreg, as the installer runs it, and its descriptor
// against the identity table; a class id that is not registered is refused with its reason.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "tarnctl/ctl_ids.h"
#include "vzk/ole/registration.h"
#include "vzk/os/process.h"

namespace {

namespace fs = std::filesystem;

class EditRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tarnedit_reg_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("VZK_REGISTRY_SYSTEM", (dir_ / "system.cfg").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VZK_REGISTRY_SYSTEM");
    fs::remove_all(dir_);
  }
  // ctlreg with the arguments; its exit code.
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

TEST_F(EditRegistration, CtlregRegistersAndUnregistersTheModule) {
  const tarnctl::CtlIdentity& edit = tarnctl::CtlIdentityOf(tarnctl::CtlKind::kEdit);
  const std::string page = tarnctl::CtlListedPages(tarnctl::CtlKind::kEdit).at(0);
  std::string error;
  vzk::ole::ClassRecord r;
  EXPECT_FALSE(vzk::ole::FindClassRecord(edit.classId, &r, &error));
  EXPECT_EQ(error, std::string("class ") + edit.classId + " is not registered");
  EXPECT_EQ(vzk::ole::CreateControl(edit.classId, &error), nullptr);
  EXPECT_EQ(error, std::string("class ") + edit.classId + " is not registered");

  ASSERT_EQ(Ctlreg({"-s", TARNEDIT_MODULE}), 0);
  ASSERT_TRUE(vzk::ole::FindClassRecord(edit.classId, &r, &error)) << error;
  EXPECT_EQ(r.modulePath, fs::canonical(TARNEDIT_MODULE).string());
  EXPECT_EQ(r.progId, edit.progId);
  EXPECT_EQ(r.typeName, "Tarnedit Control");
  EXPECT_EQ(r.kind, kVzkOleControl);
  EXPECT_EQ(vzk::ole::ClassIdOfProgId("TARNEDIT.TarneditCtrl.1"), edit.classId);
  ASSERT_TRUE(vzk::ole::FindClassRecord(page, &r, &error)) << error;
  EXPECT_EQ(r.progId, "TARNEDIT.TarneditPropPage.1");
  EXPECT_EQ(r.typeName, "Tarnedit Property Page");
  EXPECT_EQ(r.kind, kVzkOlePropertyPage);

  // The descriptor names exactly the table's classes.
  const VzkOleModule* m = vzk::ole::LoadModule(fs::canonical(TARNEDIT_MODULE).string(), &error);
  ASSERT_NE(m, nullptr) << error;
  EXPECT_EQ(m->abiVersion, kVzkOleAbiVersion);
  ASSERT_EQ(m->classCount, 2u);
  EXPECT_STREQ(m->classes[0].classId, "{2427E5A0-E965-11CF-B325-0000C054780E}");
  EXPECT_STREQ(m->classes[0].progId, "TARNEDIT.TarneditCtrl.1");
  EXPECT_STREQ(m->classes[1].classId, "{2427E5A4-E965-11CF-B325-0000C054780E}");
  EXPECT_NE(m->classes[0].createControl, nullptr);
  EXPECT_NE(m->classes[1].createPage, nullptr);

  ASSERT_EQ(Ctlreg({"-u", "-s", TARNEDIT_MODULE}), 0);
  EXPECT_FALSE(vzk::ole::FindClassRecord(edit.classId, &r, &error));
  EXPECT_FALSE(vzk::ole::FindClassRecord(page, &r, &error));
  EXPECT_EQ(vzk::ole::ClassIdOfProgId("TARNEDIT.TarneditCtrl.1"), "");
}

}  // namespace
