// The domain node and the Server Properties page against real servers on loopback that know
// each other from one QOR data file: the domain's QORs as the server lists them, a QOR
// inserted, altered and moved between domains as the data file and the server's list show
// it, the resolve test, and who may define QORs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <algorithm>
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qorfiles/qordata.h"
#include "test_tree_items.h"
#include "testkit/dialog_driver.h"
#include "testkit/free_ports.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/ids.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/items_to_free.h"
#include "vzkmon/logged_in_qor.h"
#include "vzkmon/qor_svr_property_page.h"
#include "vzkmon/tarn_a_qor.h"
#include "vzkmon/tarn_domain.h"
#include "vzkmon/tree_item_list.h"

namespace {

namespace fs = std::filesystem;

// Milliseconds, so 20 seconds: the wait handed to each domain node that Domain() makes.
constexpr int32_t kWaitMs = 20000;
// The second line of a refusal's message box. It starts with the line break, so a test puts it
// straight after the page's own first line.
const std::string kReason = "\nInsufficient user capability for this command";

std::string ClientCs(int port) { return "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(port); }

// One QOR server with its install tree and an administrator's session. The constructor only picks
// the port and writes the configuration; SetUp starts the server later, because the shared data
// file needs the ports of both servers first.
struct Server {
  Server(const std::string& name, int32_t id, const std::string& qorData) : tree(name, id) {
    port = testkit::FreePortTriple();
    tree.String("QOR_INFO", "DomainName", "DEFAULT");
    tree.String("QOR_INFO", "QorDataPath", qorData);
    // The servers log in to each other to resolve each other's names.
    tree.String("QOR_INFO", "Qor2QorSecret", "page-test-secret-4711");
    // The stream listener takes the port itself and the datagram listener the next one, so 40000
    // uses 40000 and 40001. The datagram entry ends with CONN01, the name of the stream listener
    // above it, so the two names must agree.
    tree.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(port));
    tree.Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(port + 1) + ",CONN01");
  }
  std::string cs() const { return ClientCs(port); }

  // The order of these members counts. They are destroyed from the last to the first: the admin
  // session goes before the server it is logged in to, and the server before the tree it was
  // started from.
  int port = 0;
  testkit::InstallTree tree;
  std::unique_ptr<testkit::QorServer> server;
  testkit::Session admin;
};

// Null when the active page is not a Dialog; Clear and the version test use the result without
// checking it.
vzk::ui::Dialog* PageOf(vzk::ui::PropertySheet& s) { return dynamic_cast<vzk::ui::Dialog*>(s.ActivePage()); }
// The name and number fields take no Ctrl+A, as typed keys: the field is emptied as a person
// would before typing anew.
std::function<void(vzk::ui::PropertySheet&)> Clear(int id) {
  // The lambda keeps its own copy of id, since it runs only later, when the driver plays the step
  // on the open sheet.
  return [id](vzk::ui::PropertySheet& s) { PageOf(s)->SetItemText(id, ""); };
}
CTarnQorSvrPropertyPage* QorPage(vzk::ui::PropertySheet& s) {
  return dynamic_cast<CTarnQorSvrPropertyPage*>(s.ActivePage());
}

// Each test gets two fresh servers, QORA and QORB, over one new data file, with carol and bob
// logged in to QORA only. The sessions, the recorder of message boxes and the tree host are shared
// by the helpers and the test body.
class QorServerPage : public ::testing::Test {
 protected:
  // The order is fixed: ports, then the data file that names them, then the servers that read it,
  // then the users and their logins. A failed ASSERT here skips the test body, but TearDown still
  // runs, so TearDown must cope with members not yet set.
  void SetUp() override {
    char tmpl[] = "/tmp/qor_page_XXXXXX";
    // mkdtemp writes the final name over the X's, so the template has to be a writable array and
    // not a string literal.
    dir_ = mkdtemp(tmpl);
    qorData_ = dir_ + "/qordata.txt";
    a_ = std::make_unique<Server>("QORA", 11, qorData_);
    b_ = std::make_unique<Server>("QORB", 12, qorData_);
    ASSERT_TRUE(a_->port && b_->port);
    TQORDATA* d = TQORDATA_create(qorData_.c_str());
    ASSERT_NE(d, nullptr);
    // B before A, and one of another domain.
    for (const auto& [id, name, domain, cs] : std::vector<std::tuple<long, std::string, std::string, std::string>>{
             {12, "QORB", "DEFAULT", b_->cs()}, {11, "QORA", "DEFAULT", a_->cs()}, {15, "QORS", "SALES", ClientCs(1)}}) {
      // The serials 11 and 12 repeat the ids given to the two Server objects above. QORS is only
      // an entry in the file: this fixture starts no server for it.
      TQORINFO* i = TQORINFO_create(id, name.c_str(), domain.c_str(), cs.c_str());
      EXPECT_EQ(TQORDATA_putQorInfo(d, i), 0);
      TQORINFO_destroy(i);
    }
    // The data handle is released before the first server starts on the same path.
    TQORDATA_destroy(d);
    // Both servers must be up before any test, since the resolve test needs QORA and QORB to have
    // logged in to each other.
    for (Server* s : {a_.get(), b_.get()}) {
      s->server = std::make_unique<testkit::QorServer>(s->tree);
      ASSERT_TRUE(s->server->Start()) << s->tree.Log("QOR");
      ASSERT_TRUE(s->admin.Login(*s->server, "ADMIN", testkit::kAdminPassword)) << s->tree.Log("QOR");
    }
    // The last argument sets the rights: carol gets config, bob gets user. Neither is an
    // administrator, which the refusal test relies on. The users must exist before the logins
    // below.
    ASSERT_TRUE(testkit::CreateUser(a_->admin, "carol", "Carol-Pw12", "config"));
    ASSERT_TRUE(testkit::CreateUser(a_->admin, "bob", "Bob-Pw1234", "user"));
    ASSERT_TRUE(carol_.Login(*a_->server, "carol", "Carol-Pw12"));
    ASSERT_TRUE(bob_.Login(*a_->server, "bob", "Bob-Pw1234"));
    // This name outlives the fixture. A QOR node that bears it gets the connected style, so it
    // must be set before a domain is expanded, and TearDown clears it so that the next test does
    // not inherit it.
    LoggedInQorName() = "QORA";
    host_.show();
  }
  void TearDown() override {
    LoggedInQorName().clear();
    // The servers go before their directory is deleted, so that neither still works on the data
    // file. The error code overload keeps a failed removal from throwing out of TearDown.
    a_.reset();
    b_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Makes a domain node that talks through the given session, so the rights of that session's user
  // apply to all it does. No list is loaded yet: GetChildList() stays null until the node is
  // expanded or a QOR is inserted.
  CTarnCDomain* Domain(testkit::Session& s, const std::string& name) {
    auto d = std::make_unique<CTarnCDomain>(name, kTarnDomainBitmapA, kTarnDomainBitmapB, kTarnDomainMenuId, s.get(), 0,
                                            kWaitMs, host_.tree, nullptr, 0, -1);
    // The raw pointer is taken before the move, which leaves d empty. From then on host_.roots
    // owns the node, and the caller must not delete it.
    CTarnCDomain* raw = d.get();
    host_.roots.AddItem(std::move(d), 1, 0);
    return raw;
  }
  // A list that was never loaded and an empty one both give an empty vector, so a test that must
  // tell them apart asks GetChildList() itself.
  static std::vector<std::string> Names(const CTarnCTreeItem* item) {
    std::vector<std::string> names;
    if (item->GetChildList() != nullptr)
      for (CTarnCTreeItem* i : *item->GetChildList()) names.push_back(i->GetName());
    return names;
  }
  // The row of name in the server's LIST QORS: Serial#, QorName, DomainName, Connect ...
  std::vector<std::string> Listed(const std::string& name) {
    // The size check makes columns 0 to 3 safe to index. The question always goes to QORA as
    // administrator, so it shows the server's view whatever user the test acts as.
    for (const auto& row : testkit::Rows(a_->admin.Command("LIST QORS")))
      if (row.size() >= 4 && row[1] == name) return row;
    // An unknown name gives an empty row. Callers either assert the size first or use at(), whose
    // exception gtest reports as a failure.
    return {};
  }
  std::string dir_, qorData_;
  std::unique_ptr<Server> a_, b_;
  testkit::Session carol_, bob_;
  testkit::UiRecorder ui_;
  admin_test::TreeHost host_;
};

// The data file holds QORB before QORA, so finding QORA first shows that the list is sorted. QORS
// in SALES shows that only the domain's own QORs are taken.
TEST_F(QorServerPage, ADomainListsItsQorsInNameOrderWithTheConnectedOneSetApart) {
  CTarnCDomain* domain = Domain(a_->admin, "DEFAULT");
  // Expand returns 1 when the list was loaded; the overlong name further down gives 0.
  ASSERT_EQ(domain->Expand(domain->GetName(), domain->GetNode()), 1) << a_->tree.Log("QOR");
  EXPECT_EQ(Names(domain), (std::vector<std::string>{"QORA", "QORB"}));
  auto* qa = dynamic_cast<CTarnCAQor*>(domain->GetChildList()->FindByName("QORA"));
  auto* qb = dynamic_cast<CTarnCAQor*>(domain->GetChildList()->FindByName("QORB"));
  ASSERT_TRUE(qa != nullptr && qb != nullptr);
  // The serial is the server's long, written in decimal.
  EXPECT_EQ(qa->GetSerial(), "11");
  EXPECT_EQ(qb->GetSerial(), "12");
  EXPECT_EQ(qb->GetConnect(), b_->cs());
  EXPECT_EQ(qb->GetDomainName(), "DEFAULT");
  EXPECT_EQ(qb->GetParentItem(), domain);
  // QORA is the name SetUp put in LoggedInQorName(), and so the only one of the two with the
  // connected style.
  EXPECT_EQ(qa->GetNodeStyle(), kTarnConnectedQorStyle);
  EXPECT_NE(qb->GetNodeStyle(), kTarnConnectedQorStyle);
  EXPECT_NE(qb->GetNode(), nullptr);

  CTarnCDomain* sales = Domain(a_->admin, "SALES");
  ASSERT_EQ(sales->Expand(sales->GetName(), sales->GetNode()), 1);
  EXPECT_EQ(Names(sales), (std::vector<std::string>{"QORS"}));

  // A key longer than a domain name is refused whole, not cut to another domain's name.
  EXPECT_EQ(CTarnCDomain::ListText(std::string(31, 'D')), "List QORS Domain=" + std::string(31, 'D'));
  // The limit is 31 characters: 31 give a command, 32 and 300 give an empty text. A blank or a
  // semicolon is refused as well, since either would change the command that the name is pasted
  // into.
  for (const std::string& key : {std::string(32, 'D'), std::string(300, 'D'), std::string("A B"), std::string("A;B")})
    EXPECT_EQ(CTarnCDomain::ListText(key), "") << key;
  // The same refusal seen from the node: Expand fails, no list is made and no message box appears.
  CTarnCDomain* longer = Domain(a_->admin, std::string(32, 'D'));
  EXPECT_EQ(longer->Expand(longer->GetName(), longer->GetNode()), 0);
  EXPECT_EQ(longer->GetChildList(), nullptr);
  // The text after << is evaluated only when the check fails, so boxes[0] is never read from an
  // empty list.
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
}

TEST_F(QorServerPage, InsertChecksEachFieldCreatesTheQorAndApplyTurnsThePageIntoItsEditor) {
  CTarnCDomain* domain = Domain(a_->admin, "DEFAULT");
  ASSERT_EQ(domain->Expand(domain->GetName(), domain->GetNode()), 1);
  const std::string before = testkit::ReadFile(qorData_);
  // Set by the first step and used by the later ones, so it is declared outside the lambdas. It is
  // good only while the sheet is open.
  CTarnQorSvrPropertyPage* page = nullptr;
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet(kTarnServerPropertiesCaption)
        .Do([&](vzk::ui::PropertySheet& s) {
          page = QorPage(s);
          ASSERT_NE(page, nullptr);
          EXPECT_EQ(page->ItemText(kIdcQorPort), "12203");
          EXPECT_EQ(page->ItemText(kIdcQorName), "");
          EXPECT_FALSE(page->Item(kIdcQorVersion)->isVisible());
          EXPECT_FALSE(page->Item(kIdcQorType)->isVisible());
          // No installation for a server not defined yet.
          EXPECT_FALSE(page->Item(kIdcQorAdmin)->isVisible());
        })
        .Type(kIdcQorName, "qorn")
        .Do(Clear(kIdcQorName))
        // Each missing field keeps the sheet open with its message box.
        .PressSheet(vzk::ui::kIdOk)
        .Type(kIdcQorName, "qorn")
        .PressSheet(vzk::ui::kIdOk)
        .Type(kIdcQorDomain, "default")
        .PressSheet(vzk::ui::kIdOk)
        .Type(kIdcQorAddress, "10.1.2.3")
        .Do(Clear(kIdcQorPort))
        .PressSheet(vzk::ui::kIdOk)
        .Do([&](vzk::ui::PropertySheet&) {
          // Nothing was sent while a field was missing.
          EXPECT_EQ(testkit::ReadFile(qorData_), before);
        })
        .Type(kIdcQorPort, "12203")
        .PressSheet(vzk::ui::kCmdApply)
        .Do([&](vzk::ui::PropertySheet& s) {
          // Apply has created the QOR, so the page now edits it: the command has changed, the name
          // is locked and Cancel reads Close.
          EXPECT_EQ(s.Button(vzk::ui::kIdCancel)->text().toStdString(), "Close");
          EXPECT_EQ(page->GetCommand(), kTarnCmdEditProperties);
          ASSERT_NE(page->GetQor(), nullptr);
          EXPECT_EQ(page->GetQor()->GetName(), "QORN");
          EXPECT_EQ(page->GetQor()->GetConnect(), "SOCKET,STREAM,CLIENT,10.1.2.3,12203");
          EXPECT_EQ(page->GetQor()->GetDomainName(), "DEFAULT");
          EXPECT_FALSE(page->Item(kIdcQorName)->isEnabled());
          const std::vector<std::string> row = Listed("QORN");
          // A failed ASSERT inside a step leaves only that lambda; the driver's remaining steps
          // and the test go on.
          ASSERT_GE(row.size(), 4u);
          EXPECT_EQ(row[2], "DEFAULT");
          EXPECT_EQ(row[3], "SOCKET,STREAM,CLIENT,10.1.2.3,12203");
        })
        // A second Apply alters the QOR made.
        .Do(Clear(kIdcQorAddress))
        .Type(kIdcQorAddress, "10.1.2.4")
        .PressSheet(vzk::ui::kCmdApply)
        .PressSheet(vzk::ui::kIdCancel);
    // The boxes are awaited in the order of the checks: name, domain, address, port. Each OK press
    // above has one more field filled than the last, so each brings up the next message.
    for (const char* text : {"Server name is required!", "Domain is required!", "IP address is required!",
                             "Port is required!"})
      driver.Box(text, vzk::ui::kIdOk);
    // The steps above are only queued; they run inside this call, which returns when the sheet
    // closes. Finished() then tells whether every step and box was used up.
    EXPECT_EQ(domain->OnCommand(kTarnCmdInsertServer), 1);
    EXPECT_TRUE(driver.Finished());
  }
  const std::string data = testkit::ReadFile(qorData_);
  EXPECT_NE(data.find("QORN"), std::string::npos) << data;
  // The data file keeps the replaced line, marked deleted.
  EXPECT_NE(data.find("\"P\",\"QORN\",\"DEFAULT\",\"0\",\"SOCKET,STREAM,CLIENT,10.1.2.4,12203\""), std::string::npos)
      << data;
  EXPECT_EQ(data.find("\"P\",\"QORN\",\"DEFAULT\",\"0\",\"SOCKET,STREAM,CLIENT,10.1.2.3"), std::string::npos) << data;
  const std::vector<std::string> row = Listed("QORN");
  ASSERT_GE(row.size(), 4u);
  EXPECT_EQ(row[3], "SOCKET,STREAM,CLIENT,10.1.2.4,12203");
  // The node was placed into the loaded list, in name order, and shown.
  EXPECT_EQ(Names(domain), (std::vector<std::string>{"QORA", "QORB", "QORN"}));
  CTarnCTreeItem* n = domain->GetChildList()->FindByName("QORN");
  EXPECT_NE(n->GetNode(), nullptr);
  EXPECT_EQ(n->GetParentItem(), domain);
  // Four boxes for the four missing fields, so neither Apply raised one.
  EXPECT_EQ(ui_.boxes.size(), 4u);
}

// Here the domain has no list to put the new node into, so Apply loads it from the server. That
// load makes its own QORM node, and the page has to change over to it.
TEST_F(QorServerPage, ANewQorOfADomainNeverOpenedIsTheNodeTheServerLists) {
  CTarnCDomain* domain = Domain(a_->admin, "DEFAULT");
  ASSERT_EQ(domain->GetChildList(), nullptr);
  CTarnQorSvrPropertyPage* page = nullptr;
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet(kTarnServerPropertiesCaption)
        .Do([&](vzk::ui::PropertySheet& s) { page = QorPage(s); })
        .Type(kIdcQorName, "QORM")
        .Type(kIdcQorDomain, "DEFAULT")
        .Type(kIdcQorAddress, "10.9.9.9")
        .PressSheet(vzk::ui::kCmdApply)
        .Do([&](vzk::ui::PropertySheet&) {
          // The domain was opened from the server: the listed node is the page's.
          ASSERT_NE(domain->GetChildList(), nullptr);
          EXPECT_EQ(Names(domain), (std::vector<std::string>{"QORA", "QORB", "QORM"}));
          // The page now works on the listed node and no longer on the one it made itself. The
          // latter is still waiting to be freed, hence the count of 1 while the command is
          // running.
          EXPECT_EQ(page->GetQor(), domain->GetChildList()->FindByName("QORM"));
          EXPECT_EQ(page->GetOwnerItem(), page->GetQor());
          EXPECT_EQ(CTarnItemsToFree::PendingCount(&host_), 1);
        })
        .Do(Clear(kIdcQorPort))
        .Type(kIdcQorPort, "12204")
        .PressSheet(vzk::ui::kCmdApply)
        .PressSheet(vzk::ui::kIdCancel);
    EXPECT_EQ(domain->OnCommand(kTarnCmdInsertServer), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // The second Apply reached the node in the tree: it carries port 12204, as does the server's
  // row.
  EXPECT_EQ(dynamic_cast<CTarnCAQor*>(domain->GetChildList()->FindByName("QORM"))->GetConnect(),
            "SOCKET,STREAM,CLIENT,10.9.9.9,12204");
  EXPECT_EQ(Listed("QORM").at(3), "SOCKET,STREAM,CLIENT,10.9.9.9,12204");
  // The page's own node goes once the command has returned.
  EXPECT_TRUE(testkit::Eventually([&] {
    // No event loop runs between the polls, so pending Qt events are handled here by hand.
    QApplication::processEvents();
    return CTarnItemsToFree::PendingCount(&host_) == 0;
  }));
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
}

TEST_F(QorServerPage, EditShowsTheVersionAltersAndMovesTheNodeBetweenDomains) {
  const testkit::Reply own = a_->admin.Command("GETQORVERSION");
  ASSERT_EQ(own.type, TMSG_TYPE_VERSION361);
  // Four 32-bit numbers make 16 bytes. They are copied as they come, without a change of byte
  // order, and 1, 2, 3, 4 would print as " 1.2.3 : 4" with the leading blank the page shows.
  ASSERT_EQ(own.data.size(), 16u);
  int32_t v[4] = {};
  std::memcpy(v, own.data.data(), 16);
  char expected[64];
  std::snprintf(expected, sizeof expected, " %d.%d.%d : %d", v[0], v[1], v[2], v[3]);

  CTarnCDomain* domain = Domain(a_->admin, "DEFAULT");
  ASSERT_EQ(domain->Expand(domain->GetName(), domain->GetNode()), 1);
  auto* qa = dynamic_cast<CTarnCAQor*>(domain->GetChildList()->FindByName("QORA"));
  auto* qb = dynamic_cast<CTarnCAQor*>(domain->GetChildList()->FindByName("QORB"));
  ASSERT_TRUE(qa != nullptr && qb != nullptr);
  // The page asks once with the console's one-second waits: the server has answered before.
  int32_t probe[4] = {};
  ASSERT_TRUE(testkit::Eventually([&] { return qa->GetQorVersion(probe) == 1; }));
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet(kTarnServerPropertiesCaption)
        .Do([&](vzk::ui::PropertySheet& s) {
          vzk::ui::Dialog* page = PageOf(s);
          EXPECT_EQ(page->ItemText(kIdcQorVersion), expected);
          EXPECT_TRUE(page->Item(kIdcQorVersion)->isVisible());
          EXPECT_TRUE(page->Item(kIdcQorVersionLabel)->isVisible());
          EXPECT_FALSE(page->Item(kIdcQorName)->isEnabled());
          EXPECT_EQ(page->ItemText(kIdcQorName), "QORA");
          EXPECT_EQ(page->ItemText(kIdcQorSerial), "11");
          EXPECT_EQ(page->ItemText(kIdcQorAddress), "127.0.0.1");
          EXPECT_EQ(page->ItemText(kIdcQorPort), std::to_string(a_->port));
        })
        .Do(Clear(kIdcQorDomain))
        .Type(kIdcQorDomain, "sales")
        .PressSheet(vzk::ui::kIdOk);
    // The sheet is opened from the QOR node this time, so the page starts as an editor with the
    // name locked.
    EXPECT_EQ(qa->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  // A new domain node took it; the old one keeps its other QOR.
  EXPECT_EQ(Names(domain), (std::vector<std::string>{"QORB"}));
  // The test made no SALES node, so finding one among the roots shows that the move created it.
  // The typed sales became SALES here too.
  auto* sales = dynamic_cast<CTarnCDomain*>(host_.roots.FindByName("SALES"));
  ASSERT_NE(sales, nullptr);
  EXPECT_EQ(Names(sales), (std::vector<std::string>{"QORA"}));
  // The node was moved and not made anew: the pointer taken before the edit is still the one in
  // the tree.
  EXPECT_EQ(qa->GetParentItem(), sales);
  EXPECT_EQ(qa->GetDomainName(), "SALES");
  EXPECT_EQ(Listed("QORA").at(2), "SALES");
  EXPECT_NE(testkit::ReadFile(qorData_).find("\"QORA\",\"SALES\""), std::string::npos) << testkit::ReadFile(qorData_);

  // QORB joins the existing domain; the emptied one loses its list.
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet(kTarnServerPropertiesCaption).Do(Clear(kIdcQorDomain)).Type(kIdcQorDomain, "SALES").PressSheet(vzk::ui::kIdOk);
    EXPECT_EQ(qb->OnCommand(kTarnCmdEditProperties), 1);
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(domain->GetChildList(), nullptr);
  // The tree view must agree with the list: no child node may stay under the emptied domain.
  EXPECT_EQ(host_.tree->ChildCount(domain->GetNode()), 0);
  EXPECT_EQ(Names(sales), (std::vector<std::string>{"QORA", "QORB"}));
  EXPECT_EQ(qb->GetParentItem(), sales);
  EXPECT_EQ(Listed("QORB").at(2), "SALES");
  EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
}

TEST_F(QorServerPage, TheTestButtonAsksTheServerToResolveTheName) {
  CTarnCDomain* domain = Domain(a_->admin, "DEFAULT");
  // QORA answers for QORB once it has logged in to it.
  ASSERT_TRUE(testkit::Eventually([&] {
    // Each try waits up to 2000 ms for an answer, and Eventually repeats it until the two servers
    // have found each other. Without this the first press below could fail merely for being early.
    return TarnResolve(a_->admin.get(), "QORB", 2000).end == CTarnResolveEnd::kResolved;
  })) << a_->tree.Log("QOR");
  {
    testkit::DialogDriver driver(ui_);
    driver.Sheet(kTarnServerPropertiesCaption)
        .Type(kIdcQorName, "QORB")
        .Press(kIdcQorTest)
        .Do(Clear(kIdcQorName))
        .Type(kIdcQorName, "NOSUCH")
        .Press(kIdcQorTest)
        .Do(Clear(kIdcQorName))
        .Press(kIdcQorTest)
        .PressSheet(vzk::ui::kIdCancel);
    // One answer for each press, in order: QORB resolves, NOSUCH does not, and an empty name fails
    // like an unknown one.
    driver.Box(kTarnQorTestOk, vzk::ui::kIdOk);
    driver.Box(kTarnQorTestFailed, vzk::ui::kIdOk);
    driver.Box(kTarnQorTestFailed, vzk::ui::kIdOk);
    EXPECT_EQ(domain->OnCommand(kTarnCmdInsertServer), 1);
    EXPECT_TRUE(driver.Finished());
  }
}

TEST_F(QorServerPage, OnlyAnAdministratorCreatesOrAltersAQorAndARefusedAlterRestoresTheValues) {
  const std::string before = testkit::ReadFile(qorData_);
  // Both users go through the same steps and must meet the same refusals: config rights do not
  // suffice either. Each pass makes its own DEFAULT node on that user's session.
  for (testkit::Session* s : {&carol_, &bob_}) {
    CTarnCDomain* domain = Domain(*s, "DEFAULT");
    ASSERT_EQ(domain->Expand(domain->GetName(), domain->GetNode()), 1);
    {
      testkit::DialogDriver driver(ui_);
      driver.Sheet(kTarnServerPropertiesCaption)
          .Type(kIdcQorName, "QORX")
          .Type(kIdcQorDomain, "DEFAULT")
          .Type(kIdcQorAddress, "10.1.2.3")
          .PressSheet(vzk::ui::kIdOk);
      // All fields are filled, the port by its default, so the page's own checks pass and the
      // refusal comes from the server. OnCommand still returns 1: it says the command was handled,
      // not that a QOR was made.
      driver.Box("Error creating QOR on server" + kReason, vzk::ui::kIdOk);
      EXPECT_EQ(domain->OnCommand(kTarnCmdInsertServer), 1);
      EXPECT_TRUE(driver.Finished()) << a_->tree.Log("QOR");
    }
    EXPECT_EQ(domain->GetChildList()->FindByName("QORX"), nullptr);
    // The QOR logged in to: its version is asked of it alone.
    auto* qb = dynamic_cast<CTarnCAQor*>(domain->GetChildList()->FindByName("QORA"));
    // qb is the node of QORA in this test, the server both users are logged in to.
    ASSERT_NE(qb, nullptr);
    // OK without a change sends nothing: no refusal comes.
    {
      testkit::DialogDriver driver(ui_);
      driver.Sheet(kTarnServerPropertiesCaption).PressSheet(vzk::ui::kIdOk);
      EXPECT_EQ(qb->OnCommand(kTarnCmdEditProperties), 1);
      EXPECT_TRUE(driver.Finished()) << a_->tree.Log("QOR");
    }
    {
      testkit::DialogDriver driver(ui_);
      driver.Sheet(kTarnServerPropertiesCaption)
          .Do(Clear(kIdcQorDomain))
          .Type(kIdcQorDomain, "SALES")
          .Do(Clear(kIdcQorAddress))
          .Type(kIdcQorAddress, "10.7.7.7")
          .PressSheet(vzk::ui::kIdOk);
      // Domain and address are changed together, so the checks below show that both are put back
      // after the refusal, not just one.
      driver.Box("Error altering QOR on server" + kReason, vzk::ui::kIdOk);
      EXPECT_EQ(qb->OnCommand(kTarnCmdEditProperties), 1);
      EXPECT_TRUE(driver.Finished()) << a_->tree.Log("QOR");
    }
    EXPECT_EQ(qb->GetConnect(), a_->cs());
    EXPECT_EQ(qb->GetDomainName(), "DEFAULT");
    EXPECT_EQ(qb->GetSerial(), "11");
    EXPECT_EQ(qb->GetType(), "");
    // The node stays under its old domain: it may move only after the server has accepted the
    // change.
    EXPECT_EQ(qb->GetParentItem(), domain);
  }
  // Compared as a whole, so a line added, altered or marked deleted by either user would show.
  EXPECT_EQ(testkit::ReadFile(qorData_), before);
}

}  // namespace
