// TQEL_EnumActiveQor against real servers: two answering around a port the test names,
// none answering, a buffer too small for every line, and the default port in a private
// network namespace.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "qelif_fixture.h"
#include "testkit/free_ports.h"
#include "testkit/run_program.h"

namespace {

using namespace qelif_test;

// A port p whose whole request range p - 10 .. p + 9 is free, and claimed for this test.
int FreeRequestRange() {
  const int first = testkit::FreePortRun(20);
  return first != 0 ? first + 10 : 0;
}

// The lines of an answer, as the caller walks them by the count.
std::vector<std::string> Walk(const char* buffer, int32_t count) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < count; ++i, buffer += std::strlen(buffer) + 1) out.emplace_back(buffer);
  return out;
}

class QelifEnumActiveQor : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = FreeRequestRange();
    ASSERT_GT(port_, 0);
    // Two servers within the range: below and above the port the test passes.
    Configure(first_, "DOMA", port_ - 3);
    Configure(second_, "DOMB", port_ + 5);
    first_.Start();
    second_.Start();
  }
  static void Configure(TestServer& s, const char* domain, int enumPort) {
    s.tree().String("QOR_INFO", "DomainName", domain);
    s.tree().Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(enumPort) + ",CONN01");
  }
  std::set<std::string> Expected() const {
    return {"QORE1 DOMA 11 " + first_.connect(), "QORE2 DOMB 12 " + second_.connect()};
  }
  std::string host() const { return "127.0.0.1," + std::to_string(port_); }

  int port_ = 0;
  TestServer first_{"QORE1", 11}, second_{"QORE2", 12};
};

TEST_F(QelifEnumActiveQor, OneLinePerServerInTheRange) {
  fs::path dir = first_.root();
  TraceFile trace((dir / "enum.log").string());
  std::vector<char> buffer(1024, 'x');
  char errorText[303] = "untouched";
  const int32_t n = TQEL_EnumActiveQor(buffer.data(), static_cast<int32_t>(buffer.size()), host().c_str(), errorText);
  ASSERT_EQ(n, 2) << errorText;
  const std::vector<std::string> lines = Walk(buffer.data(), n);
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), Expected());
  EXPECT_STREQ(errorText, "untouched");
  EXPECT_EQ(LastStatus(), std::make_pair(int32_t{0}, std::string()));
  EXPECT_TRUE(trace.Has("TQEL_EnumActiveQor In -- TimeoutSec 2000"));
  EXPECT_TRUE(trace.Has("TQEL_EnumActiveQor - Enumerated!"));
  EXPECT_TRUE(trace.Has("TQEL_EnumActiveQor Out (2)"));
}

TEST_F(QelifEnumActiveQor, ALineThatDoesNotFitIsLeftOut) {
  const std::set<std::string> want = Expected();
  size_t longest = 0;
  for (const std::string& l : want) longest = std::max(longest, l.size());
  // Room for the longer line and its NUL only: one line and nothing written past the end
  // (the sanitizer watches the bytes behind the buffer).
  std::vector<char> buffer(longest + 1, 'x');
  const int32_t n = TQEL_EnumActiveQor(buffer.data(), static_cast<int32_t>(buffer.size()), host().c_str(), nullptr);
  EXPECT_EQ(n, 2);  // the number of QORs that answered
  const std::string line(buffer.data());
  EXPECT_EQ(want.count(line), 1u) << line;
  // Room for both and one more byte: both, then an empty line.
  size_t total = 0;
  for (const std::string& l : want) total += l.size() + 1;
  std::vector<char> both(total + 1, 'x');
  ASSERT_EQ(TQEL_EnumActiveQor(both.data(), static_cast<int32_t>(both.size()), host().c_str(), nullptr), 2);
  const std::vector<std::string> lines = Walk(both.data(), 3);
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.begin() + 2), want);
  EXPECT_EQ(lines[2], "");
}

TEST_F(QelifEnumActiveQor, NoAnswerGivesZeroAfterTwoSecondsAndLeavesTheBuffer) {
  const int quiet = FreeRequestRange();
  ASSERT_GT(quiet, 0);
  std::vector<char> buffer(256, 'x');
  const auto start = std::chrono::steady_clock::now();
  const std::string h = "127.0.0.1," + std::to_string(quiet);
  EXPECT_EQ(TQEL_EnumActiveQor(buffer.data(), static_cast<int32_t>(buffer.size()), h.c_str(), nullptr), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(256, 'x'));
  EXPECT_EQ(LastStatus(), std::make_pair(int32_t{0}, std::string()));
  char errorText[303] = {};
  EXPECT_EQ(TQEL_EnumActiveQor(nullptr, 10, h.c_str(), errorText), -1);
  EXPECT_STREQ(errorText, "Invalid QOR list buffer");
}

std::string Unshare() {
  for (const char* p : {"/usr/bin/unshare", "/bin/unshare"}) {
    if (access(p, X_OK) == 0) return p;
  }
  return "unshare";
}

TEST(QelifEnumActiveQorNetns, TheDefaultPortInAPrivateNetworkNamespace) {
  // Port 12203 of the namespace is the test's own. Without root, a user namespace maps us.
  std::vector<std::string> argv = {Unshare(), geteuid() == 0 ? "-n" : "-rn",
                                   std::string(VZK_TEST_BIN_DIR) + "/qelif_netns_enum"};
  const testkit::ProgramResult r = testkit::RunProgram(argv, 120000);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0], "rc=1") << r.out;
  const std::string address = lines.back().substr(std::strlen("address="));
  ASSERT_EQ(address.rfind("127.0.0.1,", 0), 0u) << r.out;
  EXPECT_EQ(lines[1], "line=QORNS DOMNS 21 SOCKET,STREAM,CLIENT," + std::string(address.c_str())) << r.out;
}

}  // namespace
