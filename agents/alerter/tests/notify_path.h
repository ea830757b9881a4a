#pragma once
// The notification path both end-to-end tests set up: the real vzkalert under the analyzer
// tree's server, whose CPUHIGH incidents mail through the sink when set and send a trap to
// snmptrapd when reset; and the checks of what arrives.
#include <gtest/gtest.h>

#include <string>

#include "testkit/analyzer_tree.h"

namespace notify_path {

inline void DefineAlerter(testkit::AnalyzerTree& t, int smtpPort, int trapPort) {
  t.tree.DefineAgent("ALERTER", testkit::RootProgram("vzkalert"), 1, "ALERTER");
  t.tree.Long("Agents/ALERTER", "SleepIntervalMS", 50);
  t.tree.Long("Agents/ALERTER", "MaxWaitNoDispatchCheck", 1);
  t.tree.Long("Agents/ALERTER", "SnmpTrapPort", trapPort);
  const std::string h = "ALERTER/EVENTACTIONS/QORT.*.CPUHIGH";
  t.tree.Long(h, "PRIORITY", 3);
  t.tree.String(h, "REMOVETIME", "5 minutes");
  t.tree.String(h + "/ACTIONS/1", "TYPE", "EMAIL_USING_SMTP");
  t.tree.String(h + "/ACTIONS/1", "DATA",
                "{FROM={Varnosk Alerts <alerts@example.org>};TO={ops@example.org};SUBJECT={@EVENT_ID@ on "
                "@EVENT_OBJECT@};MESSAGE={@EVENT_TEXT@};SERVER={127.0.0.1};PORT=" +
                    std::to_string(smtpPort) + "}");
  t.tree.Long(h + "/ACTIONS/1", "RUNWHEN", 2);
  t.tree.String(h + "/ACTIONS/1", "INCLUDE", "[state]{string}=[\"set\"]");
  t.tree.String(h + "/ACTIONS/2", "TYPE", "SNMPTRAP");
  t.tree.String(h + "/ACTIONS/2", "DATA",
                "{VARCOUNT=1;DEST_IPADDR={127.0.0.1};COMMUNITY={ops};OBJECTID={1.3.6.1.4.1.4242};TRAPTYPE=6;"
                "TRAPSPECIFIC=2;VAROBJECTID={1.3.6.1.4.1.4242.1};VARTYPE=4;VARVALUE={@EVENT_ID@}}");
  t.tree.Long(h + "/ACTIONS/2", "RUNWHEN", 2);
  t.tree.String(h + "/ACTIONS/2", "INCLUDE", "[state]{string}=[\"reset\"]");
}

// The incident's mail, for the entity's object name.
inline void ExpectMail(const std::string& mail, const std::string& object) {
  EXPECT_NE(mail.find("X-RcptTo: ops@example.org"), std::string::npos) << mail;
  EXPECT_NE(mail.find("Subject: CPUHIGH on " + object), std::string::npos) << mail;
}

// The reset's trap: enterprise, specific type, community, and the set event's id "CPUHIGH".
inline void ExpectResetTrap(const std::string& trap) {
  EXPECT_NE(trap.find("e=.1.3.6.1.4.1.4242 g=6 s=.2 "), std::string::npos) << trap;
  EXPECT_NE(trap.find("community ops"), std::string::npos) << trap;
  EXPECT_NE(trap.find("Hex-STRING: 43 50 55 48 49 47 48"), std::string::npos) << trap;
}

}  // namespace notify_path
