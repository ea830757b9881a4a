// The mail and trap actions in the real vzkalert under a real server: the analyzer's rule
// over a scripted processor-load collection raises a set event whose incident mails
// through Debian's aiosmtpd at once, and its reset sends a trap to a real snmptrapd.
#include <gtest/gtest.h>

#include <string>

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
  t.tree.DefineAgent("ALERTER", testkit::RootProgram("vzkalert"), 1, "ALERTER");
  t.tree.Long("Agents/ALERTER", "SleepIntervalMS", 50);
  t.tree.Long("Agents/ALERTER", "MaxWaitNoDispatchCheck", 1);
  t.tree.Long("Agents/ALERTER", "SnmpTrapPort", trapd.port());
  t.Rule("CPU", {{"COLLECTION", "LOAD"}, {"WHERE", "'TOTAL'.BUSY > 90"}, {"CONDITION", "SET TRUE 1 OF 1"},
                 {"EVENTID", "CPUHIGH"}, {"MESSAGE", "CPU busy @TOTAL.BUSY@%"}});
  t.Apply("E1", "CPU");
  const std::string h = "ALERTER/EVENTACTIONS/QORT.*.CPUHIGH";
  t.tree.Long(h, "PRIORITY", 3);
  t.tree.String(h, "REMOVETIME", "5 minutes");
  t.tree.String(h + "/ACTIONS/1", "TYPE", "EMAIL_USING_SMTP");
  t.tree.String(h + "/ACTIONS/1", "DATA",
                "{FROM={Varnosk Alerts <alerts@example.org>};TO={ops@example.org};SUBJECT={@EVENT_ID@ on "
                "@EVENT_OBJECT@};MESSAGE={@EVENT_TEXT@};SERVER={127.0.0.1};PORT=" +
                    std::to_string(sink.port()) + "}");
  t.tree.Long(h + "/ACTIONS/1", "RUNWHEN", 2);
  t.tree.String(h + "/ACTIONS/1", "INCLUDE", "[state]{string}=[\"set\"]");
  t.tree.String(h + "/ACTIONS/2", "TYPE", "SNMPTRAP");
  t.tree.String(h + "/ACTIONS/2", "DATA",
                "{VARCOUNT=1;DEST_IPADDR={127.0.0.1};COMMUNITY={ops};OBJECTID={1.3.6.1.4.1.4242};TRAPTYPE=6;"
                "TRAPSPECIFIC=2;VAROBJECTID={1.3.6.1.4.1.4242.1};VARTYPE=4;VARVALUE={@EVENT_ID@}}");
  t.tree.Long(h + "/ACTIONS/2", "RUNWHEN", 2);
  t.tree.String(h + "/ACTIONS/2", "INCLUDE", "[state]{string}=[\"reset\"]");
  t.Script("LOAD", "columns NAME:STRING:16 BUSY:LONG\nkeys NAME\npace 300\nround\nTOTAL 97\nround\nTOTAL 98\n"
                   "round\nTOTAL 97\nround\nTOTAL 12\nround\nTOTAL 10\nround\nTOTAL 11\n");
  ASSERT_TRUE(t.Start()) << t.tree.Log("QOR") << t.tree.Log("ALERTER");

  ASSERT_TRUE(sink.WaitForMessages(1, 60000)) << t.tree.Log("ALERTER") << t.tree.Log("ANALYZER");
  const std::string mail = testkit::ReadFile(sink.Messages()[0]);
  EXPECT_NE(mail.find("X-RcptTo: ops@example.org"), std::string::npos) << mail;
  EXPECT_NE(mail.find("Subject: CPUHIGH on QORT.E1"), std::string::npos) << mail;
  EXPECT_NE(mail.find("CPU busy 97%"), std::string::npos) << mail;
  // No trap before the reset.
  EXPECT_TRUE(trapd.Traps().empty());

  ASSERT_TRUE(trapd.WaitForTraps(1, 60000)) << t.tree.Log("ALERTER") << t.tree.Log("ANALYZER");
  const std::string trap = trapd.Traps()[0];
  EXPECT_NE(trap.find("e=.1.3.6.1.4.1.4242 g=6 s=.2 "), std::string::npos) << trap;
  EXPECT_NE(trap.find("community ops"), std::string::npos) << trap;
  // The reset carries the event id of the set event: "CPUHIGH".
  EXPECT_NE(trap.find("Hex-STRING: 43 50 55 48 49 47 48"), std::string::npos) << trap;
  EXPECT_EQ(sink.Messages().size(), 1u);
}

}  // namespace
