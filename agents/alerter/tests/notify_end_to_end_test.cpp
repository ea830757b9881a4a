// The mail and trap actions in the real vzkalert under a real server: the analyzer's rule
// over a scripted processor-load collection raises a set event whose incident mails
// through Debian's aiosmtpd at once, and its reset sends a trap to a real snmptrapd.
#include <gtest/gtest.h>

#include <string>

#include "notify_path.h"
#include "testkit/analyzer_tree.h"
#include "testkit/smtp_sink.h"
#include "testkit/snmptrapd.h"

namespace {

TEST(NotifyEndToEnd, AHighLoadIncidentMailsAtOnceAndItsResetSendsATrap) {
  testkit::SmtpSink sink;
  ASSERT_TRUE(sink.Start()) << sink.error();
  testkit::Snmptrapd trapd;
  ASSERT_TRUE(trapd.Start()) << trapd.error();

  testkit::AnalyzerTree t;
  t.Rule("CPU", {{"COLLECTION", "LOAD"}, {"WHERE", "'TOTAL'.BUSY > 90"}, {"CONDITION", "SET TRUE 1 OF 1"},
                 {"EVENTID", "CPUHIGH"}, {"MESSAGE", "CPU busy @TOTAL.BUSY@%"}});
  t.Apply("E1", "CPU");
  notify_path::DefineAlerter(t, sink.port(), trapd.port());
  t.Script("LOAD", "columns NAME:STRING:16 BUSY:LONG\nkeys NAME\npace 300\nround\nTOTAL 97\nround\nTOTAL 98\n"
                   "round\nTOTAL 97\nround\nTOTAL 12\nround\nTOTAL 10\nround\nTOTAL 11\n");
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR") << t.tree.Log("ALERTER");

  ASSERT_TRUE(sink.WaitForMessages(1, 60000)) << t.tree.Log("ALERTER") << t.tree.Log("ANALYZER");
  const std::string mail = testkit::ReadFile(sink.Messages()[0]);
  notify_path::ExpectMail(mail, "QORT.E1");
  EXPECT_NE(mail.find("CPU busy 97%"), std::string::npos) << mail;
  // No trap before the reset.
  EXPECT_TRUE(trapd.Traps().empty());

  ASSERT_TRUE(trapd.WaitForTraps(1, 60000)) << t.tree.Log("ALERTER") << t.tree.Log("ANALYZER");
  const std::string trap = trapd.Traps()[0];
  notify_path::ExpectResetTrap(trap);
  EXPECT_EQ(sink.Messages().size(), 1u);
}

}  // namespace
