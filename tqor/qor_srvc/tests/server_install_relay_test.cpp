// The relay of an installation request (700) and its cancel (702) to the installer agent,
// with the real server and the test agent as the installer: only an administrator's reach
// it; anyone else gets the server's refusal, and the installer is not even started.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <filesystem>
#include <string>

#include "testkit/eventually.h"
#include "testkit/install_tree.h"

namespace {

namespace fs = std::filesystem;

const std::string kRefusal = "Insufficient user capability for this command";

std::string Hex(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// A 504-byte request with a recognisable byte at every offset.
std::string Request() {
  std::string r(504, '\0');
  for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<char>('A' + i % 26);
  return r;
}

// The text of a status record (a 120, or a 703 built the same way).
std::string StatusText(const testkit::Reply& r) {
  if (r.data.size() < TMSG_STATUS_BYTES) return "";
  return std::string(r.data.data() + 12, strnlen(r.data.data() + 12, 128));
}
int32_t StatusCode(const testkit::Reply& r) {
  int32_t rc = 0;
  if (r.data.size() >= 8) std::memcpy(&rc, r.data.data() + 4, 4);
  return rc;
}

class InstallRelay : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VZK_TEST_AGENT_DIR", tree_.root().c_str(), 1);
    tree_.DefineAgent("installer", testkit::TestProgram("test_agent"), 0, "OS");
    server_ = std::make_unique<testkit::QorServer>(tree_);
    ASSERT_TRUE(server_->Start()) << tree_.Log("QOR");
    ASSERT_TRUE(admin_.Login(*server_, "ADMIN", testkit::kAdminPassword)) << tree_.Log("QOR");
    ASSERT_TRUE(testkit::CreateUser(admin_, "carol", "Carol-Pw12", "config"));
    ASSERT_TRUE(testkit::CreateUser(admin_, "bob", "Bob-Pw1234", "user"));
    ASSERT_TRUE(carol_.Login(*server_, "carol", "Carol-Pw12"));
    ASSERT_TRUE(bob_.Login(*server_, "bob", "Bob-Pw1234"));
  }
  void TearDown() override { unsetenv("VZK_TEST_AGENT_DIR"); }
  std::string Files() const {
    std::string out;
    for (const auto& e : fs::recursive_directory_iterator(tree_.root())) out += e.path().string() + "\n";
    for (const auto& e : fs::recursive_directory_iterator(tree_.root()))
      if (e.path().extension() == ".log") out += testkit::ReadFile(e.path().string());
    return out;
  }
  std::string Record(const char* type) const { return testkit::ReadFile(tree_.root() + "/INSTALLER." + type); }

  testkit::InstallTree tree_{"QORT", 7};
  std::unique_ptr<testkit::QorServer> server_;
  testkit::Session admin_, carol_, bob_;
};

TEST_F(InstallRelay, OnlyAnAdministratorsRequestAndCancelReachTheInstaller) {
  for (testkit::Session* s : {&carol_, &bob_}) {
    const testkit::Reply r = s->Wait(s->Send(TMSG_TYPE_INSTALLSERVER, server_->triple(), Request()));
    EXPECT_EQ(r.type, TMSG_TYPE_STATUS);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.text, kRefusal);
    const testkit::Reply c = s->Wait(s->Send(TMSG_TYPE_INSTALLCANCEL, server_->triple(), std::string("1\0", 2)));
    EXPECT_EQ(c.type, TMSG_TYPE_INSTALLCANCEL_RTN);
    EXPECT_EQ(StatusCode(c), -1);
    EXPECT_EQ(StatusText(c), kRefusal);
  }
  // The installer was not started for them.
  EXPECT_FALSE(fs::exists(tree_.root() + "/INSTALLER.pid"));
  EXPECT_EQ(tree_.Log("QOR").find("Installer agent started"), std::string::npos) << tree_.Log("QOR");

  // The administrator's request starts the installer and reaches it whole, with the install id.
  const testkit::Reply r = admin_.Wait(admin_.Send(TMSG_TYPE_INSTALLSERVER, server_->triple(), Request()));
  ASSERT_EQ(r.type, TMSG_TYPE_INSTALLSERVER_RTN) << r.text << tree_.Log("QOR");
  const std::string id(r.data.c_str());
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(testkit::Eventually([&] { return !Record("704").empty(); })) << Files();
  std::string expected = Request() + id;
  expected.resize(520, '\0');
  EXPECT_EQ(Record("704"), Hex(expected) + "\n");
  admin_.Send(TMSG_TYPE_INSTALLCANCEL, server_->triple(), id + std::string(1, '\0'));
  ASSERT_TRUE(testkit::Eventually([&] { return !Record("702").empty(); })) << tree_.Log("QOR");
  EXPECT_EQ(Record("702"), Hex(id + std::string(1, '\0')) + "\n");
}

}  // namespace
