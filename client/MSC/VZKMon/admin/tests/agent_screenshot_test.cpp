// What a person sees, on a real X server: the sheet of a running analyzer under the real
// server, with its version shown in its colour and Stop enabled. The picture stays in the
// test folder to be looked at.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "agent_test_items.h"
#include "test_tree_items.h"
#include "testkit/dialog_driver.h"
#include "testkit/install_tree.h"
#include "testkit/screenshot.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/colors.h"
#include "vzk/ui/ids.h"
#include "vzkmon/agent_svr_property_page.h"

namespace {

TEST(AgentScreenshot, TheSheetOfARunningAnalyzer) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  testkit::InstallTree tree("QORT", 7);
  // The analyzer and its settings are entered before Start, so they are in place when the server
  // comes up.
  tree.DefineAgent("ANALYZER", testkit::RootProgram("vzkanlz"), 1, "ANALYZER");
  tree.String("/", "HostAddr", "127.0.0.1");
  tree.String("AGENTS/ANALYZER", "CFGFile", "../cfg/vzkscom.cfg");
  testkit::QorServer server(tree);
  ASSERT_TRUE(server.Start()) << tree.Log("QOR");
  testkit::Session admin;
  ASSERT_TRUE(admin.Login(server, "ADMIN", testkit::kAdminPassword));
  // A started server may not have its analyzer up yet, so the name is resolved again until w[1] is
  // nonzero.
  ASSERT_TRUE(testkit::Eventually([&] { return admin.Resolve("QORT.ANALYZER", 2000).w[1] != 0; })) << tree.Log("QOR");

  testkit::UiRecorder ui;
  admin_test::TreeHost host;
  host.show();
  auto q = std::make_unique<admin_test::TestQor>("QORT", admin.get(), 20000, host.tree);
  // The raw pointer is taken before the item is moved into host.roots, since q is empty
  // afterwards.
  admin_test::TestQor* qor = q.get();
  host.roots.AddItem(std::move(q), 1, 0);
  ASSERT_EQ(qor->Expand(qor->GetName(), qor->GetNode()), 1);
  // Null both when no child has this name and when the child is not a CTarnCAgent.
  auto* analyzer = dynamic_cast<CTarnCAgent*>(qor->GetChildList()->FindByName("ANALYZER"));
  ASSERT_NE(analyzer, nullptr);
  // IsRunning is asked only after a successful ListFromServer, so each try judges a fresh answer.
  ASSERT_TRUE(testkit::Eventually([&] { return analyzer->ListFromServer() == 1 && analyzer->IsRunning() == 1; }));

  testkit::DialogDriver driver(ui);
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_agent_sheet.png";
  bool drawn = false;
  std::string why;
  // The steps are set up first and run when EditAgent below opens the sheet, which End then closes
  // with Cancel.
  driver.Sheet("Agent Properties").Do([&](vzk::ui::PropertySheet& s) {
    auto* page = dynamic_cast<vzk::ui::Dialog*>(s.ActivePage());
    ASSERT_EQ(page->ItemText(kIdcAgentVersion), "2.0.8 : 21");
    ASSERT_TRUE(page->Item(kIdcAgentStop)->isEnabled());
    const QRect version = testkit::OnScreen(page->Item(kIdcAgentVersion));
    const std::vector<int> fields = {kIdcAgentName, kIdcAgentType, kIdcAgentPgmFile, kIdcAgentConnect,
                                     kIdcAgentStatus, kIdcAgentTerminate};
    QImage img;
    drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
      // At least 6 pixels must come within 60 of kTarnAgentVersionColor, so ink of a clearly
      // different colour is not enough.
      if (testkit::PixelsNear(i, version.adjusted(2, 2, -2, -2), vzk::ui::ColorFromRef(kTarnAgentVersionColor), 60) < 6)
        return false;
      for (int id : fields)
        if (testkit::InkBounds(i, testkit::OnScreen(page->Item(id)).adjusted(2, 2, -2, -2), 30).isNull()) return false;
      return true;
    });
    // Each text's ink lies inside its field.
    for (int id : fields) {
      const QRect r = testkit::OnScreen(page->Item(id));
      const QRect ink = testkit::InkBounds(img, r.adjusted(2, 2, -2, -2), 30);
      // Blank and badly placed text are both noted in why rather than asserted, so one run reports
      // every field and the sheet still closes.
      if (ink.isNull() || !r.adjusted(1, 1, -1, -1).contains(ink))
        why += std::to_string(id) + ": ink " + testkit::RectText(ink) + " outside " + testkit::RectText(r) + "; ";
    }
  }).End(vzk::ui::kIdCancel);
  EXPECT_EQ(analyzer->EditAgent(), 1);
  EXPECT_TRUE(driver.Finished());
  EXPECT_TRUE(drawn) << "see " << shot;
  EXPECT_EQ(why, "") << shot;
}

}  // namespace
