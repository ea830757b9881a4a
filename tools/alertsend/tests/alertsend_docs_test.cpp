// docs/alertsend.md, run block by block as the docs test runs a page, against the real server
// of an installation tree: the page's port 12203 and home /opt/varnosk stand for the tree's,
// and a session named ALERTER takes the events.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/doc_page.h"
#include "testkit/free_ports.h"
#include "testkit/install_tree.h"
#include "testkit/run_program.h"

namespace {

TEST(AlertsendDocs, EveryCommandOfThePageRuns) {
  testkit::InstallTree tree("QORA", 12);
  const int port = testkit::FreePortTriple();
  tree.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(port));
  tree.Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(port + 1) + ",CONN01");
  testkit::QorServer server(tree);
  ASSERT_TRUE(server.Start()) << tree.Log("QOR");
  testkit::Session admin, alerter;
  ASSERT_TRUE(admin.Login(server, "ADMIN", testkit::kAdminPassword));
  ASSERT_TRUE(testkit::CreateUser(admin, "alerter", "Al3rt-pw", "user"));
  ASSERT_TRUE(alerter.Login(server, "ALERTER", "Al3rt-pw"));
  // The page's build/root is the build's tree of programs, seen from a folder of the test.
  char templ[] = "/tmp/alertsend_docs_XXXXXX";
  const std::string dir = mkdtemp(templ);
  std::filesystem::create_directories(dir + "/build");
  std::filesystem::create_directory_symlink(
      std::filesystem::path(ALERTSEND_BIN).parent_path().parent_path(), dir + "/build/root");

  const auto steps = testkit::RunDocPage("docs/alertsend.md", dir, {{"12203", std::to_string(port)}, {"/opt/varnosk", tree.root()}});
  ASSERT_EQ(steps.size(), 3u);  // by host, by QOR name, the version and the usage
  for (const auto& s : steps) EXPECT_TRUE(s.ok()) << s.report();
  // Each event's text is at the end of the 340's data.
  std::vector<std::string> texts;
  while (texts.size() < 3) {
    const testkit::Reply e = alerter.Next(20000);
    ASSERT_NE(e.type, -1) << "events so far: " << texts.size();
    if (e.type != TMSG_TYPE_EVENT) continue;
    int32_t at = 0;
    std::memcpy(&at, e.data.data() + 28, 4);
    texts.push_back(e.data.substr(static_cast<size_t>(at), strnlen(e.data.data() + at, e.data.size() - at)));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Database down", "Database up", "Nightly backup failed"}));
  std::filesystem::remove_all(dir);
}

}  // namespace
