// The relay of an installation request (700) and its cancel (702) to the installer agent,
// with the real server and the test agent as the installer: only an administrator's reach
// it; anyone else gets the server's refusal, and the installer is not even started. The
// installer's answers find their way back to the client by the install id.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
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

// A status record (120) of the installation's progress, as the installer sends it.
std::string StatusRecord(int32_t rc, const std::string& text) {
  std::string r(TMSG_STATUS_BYTES, '\0');
  const int32_t words[3] = {4711, rc, 0};
  std::memcpy(r.data(), words, sizeof words);
  std::memcpy(r.data() + 12, text.data(), text.size());
  return r;
}

// The next message of that type; what comes before it (the release notices of sessions that
// ended) is passed over.
testkit::Reply NextOf(testkit::Session& s, long type, long timeoutMs = 30000) {
  for (;;) {
    testkit::Reply r = s.Next(timeoutMs);
    if (r.type == type || r.type == -1) return r;
  }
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

TEST_F(InstallRelay, TheInstallersStatusesAndResultReachTheClientOfTheInstallId) {
  // Progress goes straight to the client session; a failed result (705) makes the server tell
  // the client itself, and send the installer away.
  std::ofstream(tree_.root() + "/INSTALLER.answers")
      << "@704 120 " << Hex(StatusRecord(5, "Copying files")) << "\n"
      << "@704 705 " << Hex(std::string(16, '\0') + "-3" + std::string(1, '\0')) << "\n";
  const TMSG_CMDID sent = admin_.Send(TMSG_TYPE_INSTALLSERVER, server_->triple(), Request());
  const testkit::Reply r = admin_.Wait(sent);
  ASSERT_EQ(r.type, TMSG_TYPE_INSTALLSERVER_RTN) << r.text << tree_.Log("QOR");
  const testkit::Reply progress = NextOf(admin_, TMSG_TYPE_STATUS);
  EXPECT_EQ(progress.type, TMSG_TYPE_STATUS);
  EXPECT_EQ(progress.rc, 5);
  EXPECT_EQ(progress.text, "Copying files");
  const testkit::Reply failed = NextOf(admin_, TMSG_TYPE_STATUS);
  EXPECT_EQ(failed.type, TMSG_TYPE_STATUS);
  EXPECT_EQ(failed.rc, -1);
  EXPECT_EQ(failed.text, "Error in server installation") << tree_.Log("QOR");
  EXPECT_NE(tree_.Log("QOR").find("Received REQUESTINSTALL_RTN msg: status = -3"), std::string::npos);
  ASSERT_TRUE(testkit::Eventually([&] { return tree_.Log("QOR").find("Disconnect message sent to") != std::string::npos; }))
      << tree_.Log("QOR");
  // None of it went to another session.
  EXPECT_EQ(NextOf(carol_, TMSG_TYPE_STATUS, 200).type, -1);

  // A second request starts the installer anew; its cancel answer (703) reaches the client.
  std::ofstream(tree_.root() + "/INSTALLER.answers")
      << "@704 120 " << Hex(StatusRecord(5, "Copying files")) << "\n"
      << "@702 703 " << Hex(StatusRecord(0, "Installation cancelled")) << "\n";
  const testkit::Reply again = admin_.Wait(admin_.Send(TMSG_TYPE_INSTALLSERVER, server_->triple(), Request()));
  ASSERT_EQ(again.type, TMSG_TYPE_INSTALLSERVER_RTN) << again.text << tree_.Log("QOR");
  EXPECT_EQ(NextOf(admin_, TMSG_TYPE_STATUS).text, "Copying files");
  const TMSG_CMDID cancel = admin_.Send(TMSG_TYPE_INSTALLCANCEL, server_->triple(), std::string(again.data.c_str()) + '\0');
  const testkit::Reply cancelled = admin_.Wait(cancel);
  EXPECT_EQ(cancelled.type, TMSG_TYPE_INSTALLCANCEL_RTN) << tree_.Log("QOR");
  // The installer's own answer, not the server's refusal.
  EXPECT_EQ(StatusCode(cancelled), 0);
  EXPECT_EQ(StatusText(cancelled), "Installation cancelled");
}

}  // namespace
