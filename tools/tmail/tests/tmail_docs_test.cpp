// docs/tmail.md, run block by block as the docs test runs a page, with the page's ports
// standing for two SMTP servers of the test (plain on 2525, STARTTLS with an account on 2587)
// and its certificate file for the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "testkit/doc_page.h"
#include "testkit/smtp_sink.h"
#include "testkit/run_program.h"

namespace {

TEST(TmailDocs, EveryCommandOfThePageRuns) {
  testkit::SmtpSink plain;
  ASSERT_TRUE(plain.Start()) << plain.error();
  testkit::SmtpSink::Options o;
  o.tls = true;
  o.account = "mailer";
  o.password = "Docs-smtp-password-1";  // the page's <smtp password>
  testkit::SmtpSink secure(o);
  ASSERT_TRUE(secure.Start()) << secure.error();
  // The page's build/root is the build's tree of programs, seen from a folder of the test.
  char templ[] = "/tmp/tmail_docs_XXXXXX";
  const std::string dir = mkdtemp(templ);
  std::filesystem::create_directories(dir + "/build");
  std::filesystem::create_directory_symlink(std::filesystem::path(TMAIL_BIN).parent_path().parent_path(),
                                            dir + "/build/root");
  setenv("VZK_REGISTRY_USER", (dir + "/user.cfg").c_str(), 1);

  const auto steps = testkit::RunDocPage("docs/tmail.md", dir,
                                         {{"2525", std::to_string(plain.port())},
                                          {"2587", std::to_string(secure.port())},
                                          {"/etc/varnosk/smtp-ca.pem", secure.caFile()}});
  ASSERT_EQ(steps.size(), 3u);
  for (const auto& s : steps) EXPECT_TRUE(s.ok()) << s.report();
  // What the page says arrives: two plain messages, two of the server mode, one over TLS.
  ASSERT_TRUE(plain.WaitForMessages(4));
  ASSERT_TRUE(secure.WaitForMessages(1));
  auto f = testkit::MailFields(plain.Messages()[0]);
  EXPECT_EQ(f["subject"], "Disk C is full");
  EXPECT_EQ(f["body"], "Disk C is 95% full.\n");
  EXPECT_EQ(f["from"], "Varnosk Alerts <alerts@example.org>");
  f = testkit::MailFields(plain.Messages()[1]);
  EXPECT_EQ(f["subject"], "Nightly backup");
  EXPECT_EQ(f["rcpt-to"], "ops@example.org,oncall@example.org,dba@example.org");
  EXPECT_NE(secure.Log().find("AUTH PLAIN mailer accepted tls=yes"), std::string::npos) << secure.Log();
  std::filesystem::remove_all(dir);
}

}  // namespace
