// The form module's registration with ctlreg, as the installer runs it: its control and its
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
  Registration() : ControlRegistration("tarnform_reg_", CTLREG_BIN) {}
};

// Takes the module through one full cycle: register, find both class records, create the control,
// unregister, find neither record. The steps build on each other, so those the rest depends on are
// ASSERTs.
TEST_F(Registration, TarnformRegistersItsControlAndPageAndUnregisters) {
  const tarnctl::CtlIdentity& ctl = tarnctl::CtlIdentityOf(tarnctl::CtlKind::kForm);
  std::string error;
  vzk::ole::ClassRecord r;
  ASSERT_EQ(Ctlreg({"-s", TARNFORM_MODULE}), 0);
  ASSERT_TRUE(vzk::ole::FindClassRecord("{E56BA090-0FB2-11CF-B1CB-0000C054780E}", &r, &error)) << error;
  // The record must hold the canonical path, with symbolic links resolved.
  EXPECT_EQ(r.modulePath, fs::canonical(TARNFORM_MODULE).string());
  EXPECT_EQ(r.progId, "TARNFORM.TARNFormCtrl.1");
  EXPECT_EQ(r.typeName, "TARN Form Control");
  EXPECT_EQ(r.kind, kVzkOleControl);
  // The id is written out, so a changed identity table fails here instead of agreeing with itself.
  EXPECT_EQ(ctl.classId, std::string("{E56BA090-0FB2-11CF-B1CB-0000C054780E}"));
  ASSERT_TRUE(vzk::ole::FindClassRecord("{E56BA094-0FB2-11CF-B1CB-0000C054780E}", &r, &error)) << error;
  EXPECT_EQ(r.progId, "TARNFORM.TARNFormPropPage.1");
  EXPECT_EQ(r.typeName, "TARN Form Property Page");
  EXPECT_EQ(r.kind, kVzkOlePropertyPage);
  // Creating by class id shows that the record leads to a working module, not just that it exists.
  auto control = vzk::ole::CreateControl("{E56BA090-0FB2-11CF-B1CB-0000C054780E}", &error);
  EXPECT_NE(control, nullptr) << error;
  // The control is released before its class is unregistered.
  control.reset();
  ASSERT_EQ(Ctlreg({"-u", "-s", TARNFORM_MODULE}), 0);
  EXPECT_FALSE(vzk::ole::FindClassRecord("{E56BA090-0FB2-11CF-B1CB-0000C054780E}", &r, &error));
  EXPECT_FALSE(vzk::ole::FindClassRecord("{E56BA094-0FB2-11CF-B1CB-0000C054780E}", &r, &error));
}

}  // namespace
