// QOR lists against real servers: two vzkqornt processes in installation trees on loopback,
// found by enumeration, and the QOR list of a logged-in server compared with its own answer
// to the same commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "testkit/free_ports.h"
#include "testkit/install_tree.h"
#include "qor_lines.h"
#include "vzkmon/qor.h"

namespace {

constexpr const char* kSecret = "Shared-Secret-9";

// A base port b whose whole enumeration window is free: the two servers answer enumeration
// at b + 1 and b + 4, and a request to b + 2 reaches both. Requests go to p - 10 .. p + 9,
// so b - 8 .. b + 11 must hold no other test's server, or it answers too.
int FreeEnumerationBase() {
  const int first = testkit::FreePortRun(20);
  return first != 0 ? first + 8 : 0;
}

using vzkmon_test::QorLines;

class ConsoleTwoServers : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = FreeEnumerationBase();
    ASSERT_NE(base_, 0);
    // The second server first: the first logs in to it at its start and so knows it.
    Make(second_, secondServer_, "QORE2", 22, "OPS", base_ + 4);
    ASSERT_TRUE(secondServer_->Start()) << second_->Log("QOR");
    Make(first_, firstServer_, "QORE1", 21, "SALES", base_ + 1);
    const std::string key = "QORS/QORE2";
    first_->Long(key, "AutoLogin", 1);
    first_->Long(key, "QorID", 22);
    first_->String(key, "ConnectString", secondServer_->connect());
    ASSERT_TRUE(firstServer_->Start()) << first_->Log("QOR");
  }
  void Make(std::unique_ptr<testkit::InstallTree>& tree, std::unique_ptr<testkit::QorServer>& server,
            const std::string& name, int32_t id, const std::string& domain, int enumPort) {
    tree = std::make_unique<testkit::InstallTree>(name, id);
    tree->String("QOR_INFO", "DomainName", domain);
    tree->String("QOR_INFO", "Qor2QorSecret", kSecret);
    tree->Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(enumPort) + ",CONN01");
    server = std::make_unique<testkit::QorServer>(*tree);
  }

  int base_ = 0;
  std::unique_ptr<testkit::InstallTree> second_, first_;
  std::unique_ptr<testkit::QorServer> secondServer_, firstServer_;
};

TEST_F(ConsoleTwoServers, EnumerationFindsBoth) {
  CTarnCQORList l;
  ASSERT_EQ(l.FillFromEnumeration("127.0.0.1", base_ + 2, 1000), 1);
  std::vector<std::string> found = QorLines(l);
  std::sort(found.begin(), found.end());
  // Both run on this computer: the local flag is set.
  EXPECT_EQ(found, (std::vector<std::string>{"QORE1|1|21|" + firstServer_->connect() + "|SALES",
                                             "QORE2|1|22|" + secondServer_->connect() + "|OPS"}));
  std::string local;
  EXPECT_EQ(l.GetLocalQorName(&local), 1);
  EXPECT_TRUE(local == "QORE1" || local == "QORE2") << local;
  const CTarnCQOR* two = l.FindByHostPort("127.0.0.1", std::to_string(secondServer_->port()));
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->GetName(), "QORE2");

  // With both stopped nobody answers: success and nothing added.
  firstServer_->Stop();
  secondServer_->Stop();
  CTarnCQORList none;
  EXPECT_EQ(none.FillFromEnumeration("127.0.0.1", base_ + 2, 500), 1);
  EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(ConsoleTwoServers, ServerListHasOneQorPerRowOfTheServersAnswer) {
  testkit::Session admin;
  ASSERT_TRUE(admin.Login(*firstServer_, "ADMIN", testkit::kAdminPassword));
  // The first server learns the second from its login; wait until its list shows it.
  ASSERT_TRUE(testkit::Eventually([&] { return testkit::Rows(admin.Command("List QORS")).size() >= 2; }));
  // The server does not know "List QORS;Domain=...": its second word would be the whole
  // "QORS;Domain=...".
  EXPECT_EQ(admin.Command("List QORS;Domain=OPS").text, "Unrecognized list command");
  for (const char* domain : {static_cast<const char*>(nullptr), "OPS"}) {
    const std::string text = domain == nullptr ? "List QORS" : std::string("List QORS Domain=") + domain;
    SCOPED_TRACE(text);
    const testkit::Reply r = admin.Command(text);
    ASSERT_EQ(r.type, TMSG_TYPE_RESULTDICT) << r.rc << " " << r.text;
    // The server's columns: Serial#, QorName, DomainName, Connect, ...
    std::vector<std::string> expected;
    for (const auto& row : testkit::Rows(r)) {
      ASSERT_GE(row.size(), 4u);
      std::string name = row[1];
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
      expected.push_back(name + "|0|" + row[0] + "|" + row[3] + "|" + row[2]);
    }
    ASSERT_FALSE(expected.empty());
    CTarnCQORList l;
    ASSERT_EQ(l.FillFromServer(admin.get(), 10000, domain), 1);
    EXPECT_EQ(QorLines(l), expected);
    if (domain != nullptr) {
      EXPECT_EQ(QorLines(l), (std::vector<std::string>{"QORE2|0|22|" + secondServer_->connect() + "|OPS"}));
    }
  }
  // The QOR object loads its known QORs the same way.
  CTarnCQOR qor("QORE1", 1, "21", firstServer_->connect(), "SALES");
  ASSERT_EQ(qor.LoadServerList(admin.get(), 10000), 1);
  ASSERT_NE(qor.GetServerList(), nullptr);
  EXPECT_NE(qor.GetServerList()->FindByName("QORE2"), nullptr);
}

}  // namespace
