// The graph module's registration with ctlreg, as the installer runs it, and its descriptor
// against the identity table; a class id that is not registered is refused with its reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tarnctl/ctl_ids.h"
#include "testkit/control_registration.h"
#include "vzk/ole/registration.h"

namespace {

namespace fs = std::filesystem;

class GraphRegistration : public testkit::ControlRegistration {
 protected:
  GraphRegistration() : ControlRegistration("tarngrph_reg_", CTLREG_BIN) {}
};

TEST_F(GraphRegistration, CtlregRegistersAndUnregistersTheModule) {
  // The identity table gives the expected class id, so the test compares the module and the
  // registry with the same source that other code looks ids up in.
  const tarnctl::CtlIdentity& graph = tarnctl::CtlIdentityOf(tarnctl::CtlKind::kGraph);
  std::string error;
  vzk::ole::ClassRecord r;
  // Nothing is registered yet, so the lookup has to fail here; otherwise the successful lookup
  // after the registration would prove nothing.
  EXPECT_FALSE(vzk::ole::FindClassRecord(graph.classId, &r, &error));
  EXPECT_EQ(vzk::ole::CreateControl(graph.classId, &error), nullptr);
  // The text compared is the one CreateControl left, as it was the last call to be given the error
  // string.
  EXPECT_EQ(error, std::string("class ") + graph.classId + " is not registered");

  ASSERT_EQ(Ctlreg({"-s", TARNGRPH_MODULE}), 0);
  ASSERT_TRUE(vzk::ole::FindClassRecord(graph.classId, &r, &error)) << error;
  // The record holds the resolved path, so the build's path is made canonical before the two are
  // compared.
  EXPECT_EQ(r.modulePath, fs::canonical(TARNGRPH_MODULE).string());
  EXPECT_EQ(r.progId, "TARNGRPH.TARNGrphCtrl.1");
  EXPECT_EQ(r.typeName, "Graph Control");
  EXPECT_EQ(r.kind, kVzkOleControl);
  EXPECT_EQ(vzk::ole::ClassIdOfProgId("TARNGRPH.TARNGrphCtrl.1"), graph.classId);

  const VzkOleModule* m = vzk::ole::LoadModule(fs::canonical(TARNGRPH_MODULE).string(), &error);
  ASSERT_NE(m, nullptr) << error;
  EXPECT_EQ(m->abiVersion, kVzkOleAbiVersion);
  // An assertion that stops the test, because the loop below indexes the descriptor up to entry 3:
  // the control is entry 0 and its pages are 1 to 3.
  ASSERT_EQ(m->classCount, 4u);
  EXPECT_STREQ(m->classes[0].classId, "{E61323D0-9C1B-11CE-983F-0000C0D66F0E}");
  ASSERT_NE(m->classes[0].createControl, nullptr);
  // The three pages of its own, registered under the names of their pages.
  const struct {
    const char* classId;
    const char* typeName;
  } pages[] = {{"{E61323D4-9C1B-11CE-983F-0000C0D66F0E}", "Property Page (General)"},
               {"{86E028D0-9F49-11CE-9848-0000C0D66F0E}", "Property Page (Color / Style)"},
               {"{F1E7A7A0-CB42-11CE-9878-0000C0D66F0E}", "Property Page (Interval)"}};
  for (size_t i = 0; i < std::size(pages); ++i) {
    // Page i is class i + 1, so the order of the table above must follow the descriptor's: the
    // General page, i = 0, is class 1.
    const VzkOleClass& k = m->classes[i + 1];
    EXPECT_STREQ(k.classId, pages[i].classId);
    EXPECT_EQ(k.kind, kVzkOlePropertyPage);
    ASSERT_NE(k.createPage, nullptr);
    ASSERT_TRUE(vzk::ole::FindClassRecord(pages[i].classId, &r, &error)) << error;
    EXPECT_EQ(r.typeName, pages[i].typeName);
  }

  // Made by its class id, it answers by the graph's own numbers.
  auto c = vzk::ole::CreateControl(graph.classId, &error);
  ASSERT_NE(c, nullptr) << error;
  vzk::ole::Variant v;
  // A graph just made, with no property set by the test, reports 200 intervals.
  ASSERT_EQ(vzk::ole::GetProperty(*c, tarnctl::CtlDispid(tarnctl::CtlKind::kGraph, tarnctl::CtlMember::MaxNumIntervals), &v),
            vzk::ole::kOleOk);
  EXPECT_EQ(v, vzk::ole::Variant::Int32(200));
  EXPECT_EQ(c->PropertyPageIds(), tarnctl::CtlListedPages(tarnctl::CtlKind::kGraph));
  // The control is released while its class is still registered, so none is alive when the module
  // is unregistered.
  c.reset();

  ASSERT_EQ(Ctlreg({"-u", "-s", TARNGRPH_MODULE}), 0);
  // Both ways in must be gone, the class id and the program id, since each was found after the
  // registration.
  EXPECT_FALSE(vzk::ole::FindClassRecord(graph.classId, &r, &error));
  EXPECT_EQ(vzk::ole::ClassIdOfProgId("TARNGRPH.TARNGrphCtrl.1"), "");
}

}  // namespace
