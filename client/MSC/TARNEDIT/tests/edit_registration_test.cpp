// The edit module's registration with ctlreg, as the installer runs it, and its descriptor
// against the identity table; a class id that is not registered is refused with its reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tarnctl/ctl_ids.h"
#include "testkit/control_registration.h"
#include "vzk/ole/registration.h"

namespace {

namespace fs = std::filesystem;

class EditRegistration : public testkit::ControlRegistration {
 protected:
  EditRegistration() : ControlRegistration("tarnedit_reg_", CTLREG_BIN) {}
};

TEST_F(EditRegistration, CtlregRegistersAndUnregistersTheModule) {
  const tarnctl::CtlIdentity& edit = tarnctl::CtlIdentityOf(tarnctl::CtlKind::kEdit);
  const std::string page = tarnctl::CtlListedPages(tarnctl::CtlKind::kEdit).at(0);
  std::string error;
  vzk::ole::ClassRecord r;
  // The class must be unknown at first, so that the record found later can only come from the
  // ctlreg run.
  EXPECT_FALSE(vzk::ole::FindClassRecord(edit.classId, &r, &error));
  EXPECT_EQ(error, std::string("class ") + edit.classId + " is not registered");
  // Creating a control gives null and the same reason as the lookup.
  EXPECT_EQ(vzk::ole::CreateControl(edit.classId, &error), nullptr);
  EXPECT_EQ(error, std::string("class ") + edit.classId + " is not registered");

  // Everything up to the unregistration reads what this run leaves behind, so a failure ends the
  // test here.
  ASSERT_EQ(Ctlreg({"-s", TARNEDIT_MODULE}), 0);
  ASSERT_TRUE(vzk::ole::FindClassRecord(edit.classId, &r, &error)) << error;
  // The record holds the resolved path, so the build's path is made canonical before the two are
  // compared.
  EXPECT_EQ(r.modulePath, fs::canonical(TARNEDIT_MODULE).string());
  EXPECT_EQ(r.progId, edit.progId);
  EXPECT_EQ(r.typeName, "Tarnedit Control");
  EXPECT_EQ(r.kind, kVzkOleControl);
  EXPECT_EQ(vzk::ole::ClassIdOfProgId("TARNEDIT.TarneditCtrl.1"), edit.classId);
  // The page has a record of its own, found by its own class id; r is reused for it.
  ASSERT_TRUE(vzk::ole::FindClassRecord(page, &r, &error)) << error;
  EXPECT_EQ(r.progId, "TARNEDIT.TarneditPropPage.1");
  EXPECT_EQ(r.typeName, "Tarnedit Property Page");
  EXPECT_EQ(r.kind, kVzkOlePropertyPage);

  // The descriptor names exactly the table's classes.
  const VzkOleModule* m = vzk::ole::LoadModule(fs::canonical(TARNEDIT_MODULE).string(), &error);
  ASSERT_NE(m, nullptr) << error;
  EXPECT_EQ(m->abiVersion, kVzkOleAbiVersion);
  // A fatal check, because the lines below index entries 0 and 1.
  ASSERT_EQ(m->classCount, 2u);
  // Ids are spelled out because the module fills its descriptor from the identity table: comparing
  // with the table would still pass if an id there changed.
  EXPECT_STREQ(m->classes[0].classId, "{2427E5A0-E965-11CF-B325-0000C054780E}");
  EXPECT_STREQ(m->classes[0].progId, "TARNEDIT.TarneditCtrl.1");
  EXPECT_STREQ(m->classes[1].classId, "{2427E5A4-E965-11CF-B325-0000C054780E}");
  EXPECT_NE(m->classes[0].createControl, nullptr);
  EXPECT_NE(m->classes[1].createPage, nullptr);

  ASSERT_EQ(Ctlreg({"-u", "-s", TARNEDIT_MODULE}), 0);
  EXPECT_FALSE(vzk::ole::FindClassRecord(edit.classId, &r, &error));
  EXPECT_FALSE(vzk::ole::FindClassRecord(page, &r, &error));
  // The way back from program id to class id must go too; an unknown one gives an empty string.
  EXPECT_EQ(vzk::ole::ClassIdOfProgId("TARNEDIT.TarneditCtrl.1"), "");
}

}  // namespace
