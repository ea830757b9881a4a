// The configuration commands of the real alerter under the real server: what each command
// text stores (read back from the database file) and answers, and who may give them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "alert_servers.h"
#include "tsl/cfg.h"

namespace {

using testkit::Reply;
using testkit::Session;

std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& t : v) s += t + "\n";
  return s;
}

class AlerterAdmin : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(srv_.Start()) << srv_.tree.Log("QOR") << srv_.Log();
    alerter_ = srv_.alerter();
  }
  Reply Command(Session& s, const std::string& text) { return s.Command(text, &alerter_); }
  // The entries under key as "KEY,NAME,TYPE,VALUE" lines, read from the database file the
  // server and the alerter have open (cfgtool's unload leaves out the fixed-width, NUL-padded
  // texts the alerter's records keep).
  std::string Stored(const std::string& key) {
    HCFG cfg = TSL_CfgOpen(srv_.tree.cfgPath().c_str(), TSL_CFG_READWRITE);
    EXPECT_FALSE(TSL_CfgBadHandle(cfg));
    std::string out;
    Dump(cfg, key, &out);
    TSL_CfgClose(cfg);
    return out;
  }
  static void Dump(HCFG cfg, const std::string& key, std::string* out) {
    std::vector<char> names(1 << 20, '\0');
    if (TSL_CfgBldNameList(cfg, key.c_str(), T_ANY, static_cast<long>(names.size()) - 2, names.data()) <= 0) return;
    for (const char* n = names.data(); *n != '\0'; n += std::strlen(n) + 1) {
      std::vector<char> value(20000, '\0');
      long type = 0;
      if (TSL_CfgRead(cfg, key.c_str(), n, T_ANY, static_cast<long>(value.size()) - 1, nullptr, value.data(), &type) < 0)
        continue;
      if (type == T_KEY) {
        Dump(cfg, key + "/" + n, out);
      } else if (type == T_LONG) {
        int32_t v = 0;
        std::memcpy(&v, value.data(), 4);
        *out += key + "," + n + ",LONG," + std::to_string(v) + "\n";
      } else {
        *out += key + "," + n + ",STRING," + std::string(value.data()) + "\n";
      }
    }
  }

  alerttest::AlertServer srv_{"QORT", 7, false};
  TMSG_TRIPLE alerter_{};
};

const std::string kLong128(128, 'v');
const std::string kLong32(32, 't');

TEST_F(AlerterAdmin, CommandTextsStoreWhatTheySayAndAnswerTheirMessages) {
  const struct {
    std::string command;
    std::string answer;                 // "OK", or a text the answer holds
    std::vector<std::string> stored;    // lines of the unload of "ALERTER" or "USERPARMS"
    std::vector<std::string> absent;    // texts it must not hold afterwards
  } cases[] = {
      {"create actiondef A1;type=STANDARD;data={OBJECTNAME=QORT.NUV.PAGER}",
       "OK",
       {"ALERTER/ACTIONS/A1,TYPE,STRING,STANDARD", "ALERTER/ACTIONS/A1,DATA,STRING,OBJECTNAME=QORT.NUV.PAGER",
        "ALERTER/ACTIONS/A1,RETRYINTERVAL,STRING,1 minute", "ALERTER/ACTIONS/A1,RETRYCOUNT,LONG,9"},
       {}},
      {"create actiond A2;type=FORWARD", "OK", {"ALERTER/ACTIONS/A2,TYPE,STRING,FORWARD"}, {}},
      {"create action A3;type=STANDARD", "Invalid object type action", {}, {"ALERTER/ACTIONS/A3"}},
      {"alter actiondef A1;repeat=true", "OK", {"ALERTER/ACTIONS/A1,REPEATONDUPS,LONG,1"}, {}},
      {"alter actiondef A1;repeat=false", "OK", {"ALERTER/ACTIONS/A1,REPEATONDUPS,LONG,0"}, {}},
      {"alter actiondef A1;repeat=7;retryco=2;runwhen=conditional;include={[state]{string}=[\"set\"]}",
       "OK",
       {"ALERTER/ACTIONS/A1,REPEATONDUPS,LONG,7", "ALERTER/ACTIONS/A1,RETRYCOUNT,LONG,2",
        "ALERTER/ACTIONS/A1,RUNWHEN,LONG,2", "ALERTER/ACTIONS/A1,INCLUDE,STRING,[state]{string}=[\"set\"]"},
       {}},
      {"alter actiondef A1;retry=3", "Invalid parameter specified retry", {"ALERTER/ACTIONS/A1,RETRYCOUNT,LONG,2"}, {}},
      {"alter actiondef A1;runwhen=sometimes", "Invalid value for RUNWHEN specified sometimes",
       {"ALERTER/ACTIONS/A1,RUNWHEN,LONG,2"}, {}},
      {"alter actiondef A1;exclude={[state}", "Invalid EXCLUDE argument [state", {}, {}},
      {"create actiondef A1;type=FORWARD", "Duplicate action name A1", {"ALERTER/ACTIONS/A1,TYPE,STRING,STANDARD"}, {}},
      {"alter actiondef NOPE;type=FORWARD", "Action name NOPE does not exist", {}, {"ALERTER/ACTIONS/NOPE"}},
      {"create actiondef A/B;type=FORWARD", "Invalid action name A/B", {}, {"ALERTER/ACTIONS/A/"}},
      {"create actiondef A5;type=" + kLong32, "Value of TYPE is longer than 31 characters", {}, {"ALERTER/ACTIONS/A5"}},
      // A password of an action definition is stored scrambled, as one of an event action is.
      {"create actiondef A4;type=EMAIL_USING_SMTP;data={TO={a@b.c};!PASSWORD={Sec-ret9}}",
       "OK",
       {"ALERTER/ACTIONS/A4,DATA,STRING,TO={a@b.c};~PASSWORD={"},
       {"Sec-ret9"}},
      {"create eventhandler S1.DB1.CPU",
       "OK",
       {"ALERTER/EVENTACTIONS/S1.DB1.CPU,PRIORITY,LONG,5", "ALERTER/EVENTACTIONS/S1.DB1.CPU,CREATEEVENTLOG,LONG,1",
        "ALERTER/EVENTACTIONS/S1.DB1.CPU,CREATEINCIDENT,LONG,1", "ALERTER/EVENTACTIONS/S1.DB1.CPU,NEWINCONDUPS,LONG,0",
        "ALERTER/EVENTACTIONS/S1.DB1.CPU,CLOSEAFTERLASSTACTION,LONG,1",
        "ALERTER/EVENTACTIONS/S1.DB1.CPU,REMOVETIME,STRING,5 minutes"},
       {}},
      {"alter eventh S1.DB1.CPU;pri=2;log=false;openi=FALSE;newi=true;close=0;displayt=1 minute",
       "OK",
       {"ALERTER/EVENTACTIONS/S1.DB1.CPU,PRIORITY,LONG,2", "ALERTER/EVENTACTIONS/S1.DB1.CPU,CREATEEVENTLOG,LONG,0",
        "ALERTER/EVENTACTIONS/S1.DB1.CPU,CREATEINCIDENT,LONG,0", "ALERTER/EVENTACTIONS/S1.DB1.CPU,NEWINCONDUPS,LONG,1",
        "ALERTER/EVENTACTIONS/S1.DB1.CPU,CLOSEAFTERLASSTACTION,LONG,0",
        "ALERTER/EVENTACTIONS/S1.DB1.CPU,REMOVETIME,STRING,1 minute"},
       {}},
      {"create eventhandler NODOT", "Invalid event handler name NODOT", {}, {"ALERTER/EVENTACTIONS/NODOT"}},
      {"create eventhandler S1.DB1.CPU", "Duplicate Event Handler S1.DB1.CPU", {}, {}},
      {"create eventaction S1.DB1.CPU.1 template=A1;type=FORWARD",
       "OK",
       {"ALERTER/EVENTACTIONS/S1.DB1.CPU/ACTIONS/1,USETEMPLATE,LONG,1",
        "ALERTER/EVENTACTIONS/S1.DB1.CPU/ACTIONS/1,TEMPLATE,STRING,A1"},
       {"ALERTER/EVENTACTIONS/S1.DB1.CPU/ACTIONS/1,TYPE"}},
      {"create eventaction S1.DB1.CPU.2 type=EMAIL_USING_SMTP;data={TO={x@y.z};!PASSWORD={Pass-w0rd}}",
       "OK",
       {"ALERTER/EVENTACTIONS/S1.DB1.CPU/ACTIONS/2,TYPE,STRING,EMAIL_USING_SMTP",
        "ALERTER/EVENTACTIONS/S1.DB1.CPU/ACTIONS/2,DATA,STRING,TO={x@y.z};~PASSWORD={",
        "ALERTER/EVENTACTIONS/S1.DB1.CPU/ACTIONS/2,USETEMPLATE,LONG,0"},
       {"Pass-w0rd", "ALERTER/EVENTACTIONS/S1.DB1.CPU/ACTIONS/2,RETRYCOUNT,LONG,9"}},
      {"create eventaction S1.DB1.CPU.2 type=STANDARD", "Duplicate event action name S1.DB1, CPU, 2", {}, {}},
      {"alter eventaction S1.DB1.CPU.7 type=STANDARD", "Event Action name S1.DB1, CPU, 7 does not exist", {}, {}},
      {"create eventaction EV.3 type=STANDARD", "Invalid eventaction key EV.3", {}, {}},
      {"create eventaction A.B.EV.3 type=STANDARD", "Unable to update action A.B.EV.3 on disk", {},
       {"ALERTER/EVENTACTIONS/A.B.EV"}},
      {"create eventhandler A.B.EV", "OK", {}, {}},
      {"create eventaction A.B.EV.3 type=STANDARD;runw=never",
       "OK",
       {"ALERTER/EVENTACTIONS/A.B.EV/ACTIONS/3,TYPE,STRING,STANDARD",
        "ALERTER/EVENTACTIONS/A.B.EV/ACTIONS/3,RUNWHEN,LONG,1"},
       {}},
      {"create eventaction A.B.EV.4 type=STANDARD;runwhen=sometimes", "Invalid value for RUNWHEN specified sometimes", {},
       {"A.B.EV/ACTIONS/4"}},
      {"delete eventhandler A.B.EV", "OK", {}, {"ALERTER/EVENTACTIONS/A.B.EV"}},
      {"create actiontype STANDARD;interface=2", "Duplicate action type name STANDARD", {}, {"ACTIONTYPES/STANDARD"}},
      {"delete actiontype standard", "Action Type standard cannot be altered", {}, {}},
      {"alter actiontype FORWARD;cmdline=prog", "Unable to update action type FORWARD on disk", {},
       {"ACTIONTYPES/FORWARD"}},
      {"create actiontype T1;int=2;intem=in1;out=/tmp/o1;outt=out1;cmd={prog -x};ipc=1;mult=true;time=30",
       "OK",
       {"ALERTER/ACTIONTYPES/T1,INTERFACE,LONG,2", "ALERTER/ACTIONTYPES/T1,INTEMPL,STRING,in1",
        "ALERTER/ACTIONTYPES/T1,OUTPATH,STRING,/tmp/o1", "ALERTER/ACTIONTYPES/T1,OUTTEMPL,STRING,out1",
        "ALERTER/ACTIONTYPES/T1,CMDLINE,STRING,prog -x", "ALERTER/ACTIONTYPES/T1,IPC,LONG,1",
        "ALERTER/ACTIONTYPES/T1,MULTIPLE,LONG,1", "ALERTER/ACTIONTYPES/T1,TIMEOUT,LONG,30"},
       {}},
      {"create inputtemplate IT1;sourcetype=3;sourcedata={ID=@INC_ID@};delimiter=|",
       "OK",
       {"ALERTER/TEMPLATES/INPUT/IT1,SOURCEDATA,STRING,ID=@INC_ID@", "ALERTER/TEMPLATES/INPUT/IT1,DELIMITER,STRING,|"}, {}},
      {"create inputtemplat IT2", "Invalid object type inputtemplat", {}, {"IT2"}},
      {"create outputtemplate OT1;sourcetype=1;sourcedata=../secret.txt", "Invalid template file name ../secret.txt", {},
       {"OT1"}},
      {"create outputtemplate OT2", "OK", {"ALERTER/TEMPLATES/OUTPUT/OT2,SOURCETYPE,LONG,1"}, {}},
      {"delete outputtemplate OT2", "OK", {}, {"OT2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const Reply r = Command(srv_.admin, c.command);
    if (c.answer == "OK") {
      EXPECT_EQ(r.type, TMSG_TYPE_STATUS);
      EXPECT_EQ(r.rc, 0) << Joined(alerttest::StatusTexts(r));
      EXPECT_EQ(r.text, "OK");
    } else {
      EXPECT_EQ(r.type, TMSG_TYPE_STATUSARRAY);
      EXPECT_NE(Joined(alerttest::StatusTexts(r)).find(c.answer), std::string::npos)
          << Joined(alerttest::StatusTexts(r));
    }
    const std::string stored = Stored("ALERTER");
    for (const auto& s : c.stored) EXPECT_NE(stored.find(s), std::string::npos) << s << "\n" << stored;
    for (const auto& s : c.absent) EXPECT_EQ(stored.find(s), std::string::npos) << s << "\n" << stored;
  }
  // User parameters live outside ALERTER.
  const struct {
    std::string command, answer;
  } parms[] = {
      {"create parm P1;value=hello", "OK"},
      {"create parameter P1;value=again", "Duplicate parameter P1"},
      {"alter par P1;value={a;b}", "OK"},
      {"create par P2;value=" + kLong128, "Value of VALUE is longer than 127 characters"},
      {"alter parm P3;value=x", "Parameter P3 does not exist"},
  };
  for (const auto& p : parms) {
    SCOPED_TRACE(p.command);
    const Reply r = Command(srv_.admin, p.command);
    EXPECT_NE(Joined(alerttest::StatusTexts(r)).find(p.answer), std::string::npos) << Joined(alerttest::StatusTexts(r));
  }
  const std::string userParms = Stored("USERPARMS");
  EXPECT_NE(userParms.find("USERPARMS/P1,VALUE,STRING,a;b"), std::string::npos) << userParms;
  EXPECT_EQ(userParms.find("P2"), std::string::npos) << userParms;
  // Deleting a handler takes its event actions with it.
  EXPECT_EQ(Command(srv_.admin, "delete eventhandler S1.DB1.CPU").rc, 0);
  EXPECT_EQ(Stored("ALERTER").find("S1.DB1.CPU"), std::string::npos);
  EXPECT_NE(srv_.Log().find("actiondef A1 created by QORT.admin"), std::string::npos) << srv_.Log();
}

TEST_F(AlerterAdmin, ChangesNeedTheCapabilityOfTheirObject) {
  ASSERT_TRUE(testkit::CreateUser(srv_.admin, "cfg1", "Cfg-Pw1", "config"));
  ASSERT_TRUE(testkit::CreateUser(srv_.admin, "ops1", "Ops-Pw1", "user"));
  Session cfg1, ops1;
  ASSERT_TRUE(cfg1.Login(srv_.server, "cfg1", "Cfg-Pw1"));
  ASSERT_TRUE(ops1.Login(srv_.server, "ops1", "Ops-Pw1"));
  const struct {
    Session* who;
    std::string command;
    std::string answer;  // "OK" or the refusal
    std::string key;
    bool present;  // whether key is stored afterwards
  } cases[] = {
      {&ops1, "create eventhandler S2.DB.CPU", "Command refused: user QORT.ops1 lacks the config capability",
       "ALERTER/EVENTACTIONS/S2.DB.CPU", false},
      {&ops1, "create parm P9;value=1", "Command refused: user QORT.ops1 lacks the config capability", "USERPARMS/P9",
       false},
      {&cfg1, "create eventhandler S2.DB.CPU", "OK", "ALERTER/EVENTACTIONS/S2.DB.CPU", true},
      {&cfg1, "create actiondef D1;type=STANDARD", "OK", "ALERTER/ACTIONS/D1", true},
      {&cfg1, "create actiontype T9;interface=2;cmdline=/bin/true", "Command refused: user QORT.cfg1 lacks the admin capability",
       "ALERTER/ACTIONTYPES/T9", false},
      {&cfg1, "create outputtemplate O9", "Command refused: user QORT.cfg1 lacks the admin capability",
       "ALERTER/TEMPLATES/OUTPUT/O9", false},
      {&ops1, "delete actiondef D1", "Command refused: user QORT.ops1 lacks the config capability", "ALERTER/ACTIONS/D1",
       true},
      {&srv_.admin, "create actiontype T9;interface=2;cmdline=/bin/true", "OK", "ALERTER/ACTIONTYPES/T9", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const Reply r = Command(*c.who, c.command);
    EXPECT_EQ(r.type, TMSG_TYPE_STATUS);
    EXPECT_EQ(r.text, c.answer);
    const std::string stored = Stored("ALERTER") + Stored("USERPARMS");
    EXPECT_EQ(stored.find(c.key) != std::string::npos, c.present) << c.key << "\n" << stored;
  }
}

}  // namespace
