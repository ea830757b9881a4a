// The domain node against the fake QOR: listings that no real QOR gives (a serial as text or
// as a double, a name as a number, a column missing, a refusal) and the exact text sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "listing_bytes.h"
#include "test_tree_items.h"
#include "testkit/fake_qor_process.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/logged_in_qor.h"
#include "vzkmon/tarn_a_qor.h"
#include "vzkmon/tarn_domain.h"
#include "vzkmon/tree_item_list.h"

namespace {

// Each mode gets its own fake QOR, session and domain item. The two listings the domain accepts
// give two children; the four other modes make Expand return 0 and leave the child list null. The
// command sent is the same in both cases, and no message box appears.
TEST(DomainNode, ListingsOfEveryShapeAsTheFakeQorGivesThem) {
  struct Case {
    const char* mode;
    bool listed;
    const char* serialB;
  };
  const std::vector<Case> cases = {{"long-serial", true, "12"},   {"text-serial", true, "12"},
                                   {"no-connect", false, ""},     {"double-serial", false, ""},
                                   {"long-name", false, ""},      {"status", false, ""}};
  // A reference to a name kept outside the test: it decides which child gets the connected style,
  // and it is cleared at the end so that later tests do not see it.
  LoggedInQorName() = "QORA";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    testkit::FakeQorProcess qor;
    ASSERT_TRUE(qor.Start(testkit::TestProgram("fake_qor"), {"--name", "QORF", "--id", "7", "--list-qors", c.mode}));
    HTSESS s = TSESS_Allocate();
    TSESS_LOGIN l{};
    std::snprintf(l.loginId, sizeof l.loginId, "%s", "ADMIN");
    std::snprintf(l.password, sizeof l.password, "%s", "pw");
    ASSERT_EQ(TSESS_Login(s, qor.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, 10000), 0);
    testkit::UiRecorder ui;
    {
      // The host's items were given the session, so they are destroyed at the end of this block,
      // before the logoff and free below.
      admin_test::TreeHost host;
      host.show();
      auto d = std::make_unique<CTarnCDomain>("SALES", kTarnDomainBitmapA, kTarnDomainBitmapB, kTarnDomainMenuId, s, 0,
                                              10000, host.tree, nullptr, 0, -1);
      // Taken before the move; host.roots owns the item from the next line on.
      CTarnCDomain* domain = d.get();
      host.roots.AddItem(std::move(d), 1, 0);
      EXPECT_EQ(domain->Expand(domain->GetName(), domain->GetNode()), c.listed ? 1 : 0);
      if (c.listed) {
        ASSERT_NE(domain->GetChildList(), nullptr);
        // "qorb" is kept upper-cased and sorts after QORA; only the QOR logged in to stands apart.
        std::vector<std::string> names;
        for (CTarnCTreeItem* i : *domain->GetChildList()) names.push_back(i->GetName());
        EXPECT_EQ(names, (std::vector<std::string>{"QORA", "QORB"}));
        auto* b = dynamic_cast<CTarnCAQor*>(domain->GetChildList()->FindByName("QORB"));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetSerial(), c.serialB);
        EXPECT_EQ(b->GetConnect(), "SOCKET,STREAM,CLIENT,hostb,12210");
        EXPECT_EQ(b->GetDomainName(), "OPS");
        EXPECT_EQ(b->GetNodeStyle(), 0u);
        EXPECT_EQ(domain->GetChildList()->FindByName("QORA")->GetNodeStyle(), kTarnConnectedQorStyle);
      } else {
        EXPECT_EQ(domain->GetChildList(), nullptr);
      }
    }
    // boxes[0] is evaluated only when the check fails, so an empty list is not indexed.
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].text;
    std::vector<std::string> sent;
    for (const std::string& line : qor.Received(TMSG_TYPE_COMMAND)) {
      const std::string t = admin_test::Unhex(line.substr(line.find("data=") + 5));
      sent.push_back(t);
    }
    // The text with its terminating zero.
    EXPECT_EQ(sent, (std::vector<std::string>{std::string("List QORS Domain=SALES") + '\0'}));
    TSESS_Logoff(s, 2000);
    TSESS_Free(s);
  }
  LoggedInQorName().clear();
}

}  // namespace
