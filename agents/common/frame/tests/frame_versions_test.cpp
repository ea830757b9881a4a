// The server's version list over the default installation: the real server starts the
// analyzer, NUV, alerter, query and repository agents of the generated configuration, and
// GETVERSIONS, which asks each agent with the text "GETVERSIONS", lists every agent with the
// numbers it gives to its own GETVERSION; the query agent is left out of the list.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testkit/install_tree.h"

namespace {

namespace fs = std::filesystem;
using testkit::Reply;

std::vector<int32_t> Words(const std::string& d) {
  std::vector<int32_t> out;
  for (size_t at = 0; at + 4 <= d.size() && out.size() < 4; at += 4) {
    int32_t v = 0;
    std::memcpy(&v, d.data() + at, 4);
    out.push_back(v);
  }
  return out;
}

TEST(FrameVersions, GetVersionsListsEveryAgentWithTheVersionItGivesItself) {
  testkit::InstallTree tree;
  tree.UseGeneratedConfiguration();
  for (const char* p : {"vzkanlz", "vzknuv", "vzkalert", "vzkqry", "vzkrepos"}) tree.Install(testkit::RootProgram(p));
  fs::copy_file(testkit::RootProgram("../cfg/vzknuv.cfg"), tree.root() + "/cfg/vzknuv.cfg");
  testkit::QorServer server(tree);
  ASSERT_TRUE(server.Start(120000)) << tree.Log("QOR");
  testkit::Session admin;
  ASSERT_TRUE(admin.Login(server, "ADMIN", testkit::kAdminPassword));
  const std::vector<std::string> agents = {"ANALYZER", "NUV", "ALERTER", "REPOS"};
  // Each agent's own answer, once it serves.
  std::map<std::string, std::vector<int32_t>> own;
  for (const std::string& a : agents) {
    TMSG_TRIPLE at{};
    ASSERT_TRUE(testkit::Eventually([&] {
      at = admin.Resolve("QORT." + a, 2000);
      return at.w[1] != 0;
    }, 60000)) << a << tree.Log("QOR");
    const Reply r = admin.Command("GETVERSION", &at);
    ASSERT_EQ(r.type, TMSG_TYPE_VERSION) << a;
    own[a] = Words(r.data);
  }

  const Reply list = admin.Command("GETVERSIONS");
  ASSERT_EQ(list.type, TMSG_TYPE_RESULTDICT) << list.text << tree.Log("QOR");
  std::vector<std::vector<std::string>> want = {{"QORT", "2", "0", "8", "29"}};
  for (const std::string& a : agents) {
    std::vector<std::string> row = {a};
    for (int32_t w : own[a]) row.push_back(std::to_string(w));
    EXPECT_NE(row[1], "0") << a;
    want.push_back(row);
  }
  EXPECT_EQ(testkit::Rows(list), want);
}

}  // namespace
