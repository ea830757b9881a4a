// Every command line of docs/alertsend.md, run by a shell as a user types it, against the
// real server of an installation tree: the page's port 12203 and home /opt/varnosk stand for
// the tree's, and a session named ALERTER takes the events.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "testkit/doc_commands.h"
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
  const std::string bin = std::filesystem::path(ALERTSEND_BIN).parent_path().string();

  const auto commands = testkit::DocCommands(std::string(VZK_SOURCE_DIR) + "/docs/alertsend.md");
  ASSERT_EQ(commands.size(), 4u);
  std::vector<std::string> texts;
  for (std::string c : commands) {
    c = testkit::ReplaceAll(c, "-port 12203", "-port " + std::to_string(port));
    c = testkit::ReplaceAll(c, "/opt/varnosk", tree.root());
    const auto r = testkit::RunProgram({"/bin/sh", "-c", "PATH=" + bin + ":$PATH; " + c});
    EXPECT_EQ(r.status, 0) << c << "\n" << r.out << r.err;
    if (c.find("-text") == std::string::npos) {
      EXPECT_EQ(r.out, "\nThe version of alertsend: 02.00.08:21\n");
      continue;
    }
    // The event's text is at the end of the 340's data.
    for (;;) {
      const testkit::Reply e = alerter.Next(20000);
      ASSERT_NE(e.type, -1) << "no event for: " << c;
      if (e.type != TMSG_TYPE_EVENT) continue;
      int32_t at = 0;
      std::memcpy(&at, e.data.data() + 28, 4);
      texts.push_back(e.data.substr(static_cast<size_t>(at), strnlen(e.data.data() + at, e.data.size() - at)));
      break;
    }
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Database down", "Database up", "Nightly backup failed"}));
}

}  // namespace
