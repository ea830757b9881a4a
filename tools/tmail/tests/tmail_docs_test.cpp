// Every command line of docs/tmail.md, run by a shell as a user types it, with the page's
// ports standing for two exim4 servers of the test (plain on 2525, STARTTLS with an account
// on 2587) and its certificate file for the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "testkit/doc_commands.h"
#include "testkit/exim_sink.h"
#include "testkit/run_program.h"

namespace {

TEST(TmailDocs, EveryCommandOfThePageRuns) {
  testkit::EximSink plain;
  ASSERT_TRUE(plain.Start()) << plain.error();
  testkit::EximSink::Options o;
  o.tls = true;
  o.account = "mailer";
  o.password = "Docs-pw-1";
  testkit::EximSink secure(o);
  ASSERT_TRUE(secure.Start()) << secure.error();
  char templ[] = "/tmp/tmail_docs_XXXXXX";
  const std::string dir = mkdtemp(templ);
  setenv("VZK_REGISTRY_USER", (dir + "/user.cfg").c_str(), 1);
  setenv("SMTP_PASSWORD", "Docs-pw-1", 1);
  const std::string bin = std::filesystem::path(TMAIL_BIN).parent_path().string();

  const auto commands = testkit::DocCommands(std::string(VZK_SOURCE_DIR) + "/docs/tmail.md");
  ASSERT_EQ(commands.size(), 7u);
  for (std::string c : commands) {
    c = testkit::ReplaceAll(c, "-port 2525", "-port " + std::to_string(plain.port()));
    c = testkit::ReplaceAll(c, "-port 2587", "-port " + std::to_string(secure.port()));
    c = testkit::ReplaceAll(c, "/etc/varnosk/smtp-ca.pem", secure.caFile());
    const auto r = testkit::RunProgram({"/bin/sh", "-c", "PATH=" + bin + ":$PATH; " + c});
    EXPECT_EQ(r.status, 0) << c << "\n" << r.out << r.err;
    if (c.find("-server") != std::string::npos)
      EXPECT_EQ(r.out, "7,Mail successfully sent.\n7,Mail successfully sent.\n");
    else if (c.find("| tmail") != std::string::npos)
      EXPECT_EQ(r.out, "Mail successfully sent.\n") << c;
  }
  // What the page says arrives: two plain messages, two of the server mode, one over TLS.
  ASSERT_TRUE(plain.WaitForMessages(4));
  ASSERT_TRUE(secure.WaitForMessages(1));
  auto f = testkit::MailFields(plain.Messages()[0]);
  EXPECT_EQ(f["subject"], "Disk C is full");
  EXPECT_EQ(f["body"], "Disk C is 95% full.\n");
  EXPECT_EQ(f["from"], "Varnosk Alerts <alerts@example.org>");
  f = testkit::MailFields(plain.Messages()[1]);
  EXPECT_EQ(f["subject"], "Nightly backup");
  EXPECT_EQ(f["envelope-to"], "ops@example.org,oncall@example.org,dba@example.org");
  EXPECT_NE(secure.MainLog().find("A=plain:mailer"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
