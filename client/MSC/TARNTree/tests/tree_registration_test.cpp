// The tree module's registration with ctlreg, as the installer runs it: its control and its
// page class by class id and program id, and gone again after unregistering.
#include <gtest/gtest.h>

#include <filesystem>

#include "tarnctl/ctl_ids.h"
#include "testkit/control_registration.h"
#include "vzk/ole/registration.h"

namespace {

namespace fs = std::filesystem;

class Registration : public testkit::ControlRegistration {
 protected:
  Registration() : ControlRegistration("tarntree_reg_", CTLREG_BIN) {}
};

// The steps depend on each other: the records are looked up after registering, the control is
// created from them, and only then is the module unregistered and both lookups repeated.
TEST_F(Registration, TarntreeRegistersItsControlAndPageAndUnregisters) {
  const tarnctl::CtlIdentity& ctl = tarnctl::CtlIdentityOf(tarnctl::CtlKind::kTree);
  std::string error;
  vzk::ole::ClassRecord r;
  ASSERT_EQ(Ctlreg({"-s", TARNTREE_MODULE}), 0);
  ASSERT_TRUE(vzk::ole::FindClassRecord("{2F983FD0-D999-11CE-9476-0000C054780E}", &r, &error)) << error;
  // The module path is compared in canonical form, so a relative or linked path given to the test
  // still matches.
  EXPECT_EQ(r.modulePath, fs::canonical(TARNTREE_MODULE).string());
  EXPECT_EQ(r.progId, "TARNTREE.TARNTreeCtrl.1");
  EXPECT_EQ(r.typeName, "TARN Tree Control");
  EXPECT_EQ(r.kind, kVzkOleControl);
  // Ties the id that the hosts use to the literal one registered here. The string makes this a
  // comparison of text, not of pointers.
  EXPECT_EQ(ctl.classId, std::string("{2F983FD0-D999-11CE-9476-0000C054780E}"));
  ASSERT_TRUE(vzk::ole::FindClassRecord("{2F983FD4-D999-11CE-9476-0000C054780E}", &r, &error)) << error;
  EXPECT_EQ(r.progId, "TARNTREE.TARNTreePropPage.1");
  EXPECT_EQ(r.typeName, "TARN Tree Property Page");
  EXPECT_EQ(r.kind, kVzkOlePropertyPage);
  // Creating the control shows that the record leads to a working class, which the text fields
  // alone cannot.
  auto control = vzk::ole::CreateControl("{2F983FD0-D999-11CE-9476-0000C054780E}", &error);
  EXPECT_NE(control, nullptr) << error;
  // Lets go of the control before its module is unregistered.
  control.reset();
  ASSERT_EQ(Ctlreg({"-u", "-s", TARNTREE_MODULE}), 0);
  EXPECT_FALSE(vzk::ole::FindClassRecord("{2F983FD0-D999-11CE-9476-0000C054780E}", &r, &error));
  EXPECT_FALSE(vzk::ole::FindClassRecord("{2F983FD4-D999-11CE-9476-0000C054780E}", &r, &error));
}

}  // namespace
