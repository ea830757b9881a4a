// Who chooses the program an external action runs and the files it touches, against the real
// alerter under the real server: a user with the config capability cannot make a definition
// whose data names another program, file, pipe or template than the administrator's action
// type (refused, no process, no file touched), the administrator can; a definition stored
// without an administrator's mark whose keys differ is not run and is logged once; one whose
// keys equal the type's (as the console's formatter writes them) runs the type's program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "alert_servers.h"
#include "alerter/action_data.h"
#include "testkit/run_program.h"

namespace fs = std::filesystem;

namespace {

using testkit::Reply;
using testkit::Session;

class ProgramKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = srv_.tree.root() + "/work";
    fs::create_directories(work_);
    ASSERT_TRUE(srv_.Start()) << srv_.tree.Log("QOR") << srv_.Log();
    alerter_ = srv_.alerter();
    ASSERT_TRUE(testkit::CreateUser(srv_.admin, "cfg1", "Cfg1-pw9", "config"));
    ASSERT_TRUE(cfg1_.Login(srv_.server, "cfg1", "Cfg1-pw9"));
    // The administrator's type: a program that leaves a file, and its files.
    for (const std::string& c : std::vector<std::string>{
             "create outputtemplate JUDGE;SOURCETYPE=3;SOURCEDATA={GET ActionID; SUCCESS;}",
          "create outputtemplate OTHER;SOURCETYPE=3;SOURCEDATA={GET ActionID; SUCCESS;}",
          "create actiontype FILEPROG;INTERFACE=3;CMDLINE={/usr/bin/touch " + work_ + "/legit};INPATH={" + work_ +
              "/legit.in};OUTPATH={" + work_ + "/legit.out};OUTTEMPL=JUDGE;IPC=1;MULTIPLE=0;TIMEOUT=60"}) {
      const Reply r = Admin(c);
      ASSERT_EQ(r.rc, 0) << c << ": " << r.text;
    }
    std::ofstream(work_ + "/victim") << "precious\n";
  }
  Reply Admin(const std::string& text) { return srv_.admin.Command(text, &alerter_); }
  Reply Cfg1(const std::string& text) { return cfg1_.Command(text, &alerter_); }
  // An event from the network, as anyone who reaches the alert port sends it.
  void Raise(const std::string& object, const std::string& id) {
    const auto sent = testkit::RunProgram({testkit::RootProgram("alertsend"), "-host", "127.0.0.1", "-port",
                                           std::to_string(srv_.port), "-text", "raised", "-obj", object, "-id", id,
                                           "-type", "SET"},
                                          60000);
    ASSERT_EQ(sent.status, 0) << sent.err;
  }
  std::string Victim() const { return alerttest::ReadAll(work_ + "/victim"); }

  alerttest::AlertServer srv_{"QORT", 7, false};
  TMSG_TRIPLE alerter_{};
  Session cfg1_;
  std::string work_;
};

TEST_F(ProgramKeys, OnlyTheAdministratorMayNameAnotherProgramFileOrTemplateThanTheType) {
  const struct {
    std::string key;
    std::string data;
    // What the administrator's definition does when its event comes ("" nothing to look at).
    std::string effect;
  } cases[] = {
      {"CMDLINE", "{CMDLINE={/usr/bin/touch " + work_ + "/pwned}}", "pwned"},
      {"INPATH", "{INPATH={" + work_ + "/victim}}", "victim appended and deleted"},
      {"OUTPATH", "{OUTPATH={" + work_ + "/victim}}", "victim deleted"},
      {"INTEMPL", "{INTEMPL={OTHER}}", ""},
      {"OUTTEMPL", "{OUTTEMPL={OTHER}}", ""},
      {"PIPENAME", "{PIPENAME={elsewhere}}", ""},
      {"IPC", "{IPC=2}", ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string i = std::to_string(++n);
    const std::string handler = "Q" + i + ".*.EV" + i;
    ASSERT_EQ(Cfg1("create eventhandler " + handler).rc, 0);
    // The config user: refused, naming the key, for a definition and for an event action.
    Reply r = Cfg1("create actiondef X" + i + ";type=FILEPROG;format={m};data=" + c.data);
    EXPECT_LT(r.rc, 0);
    EXPECT_TRUE(alerttest::Says(r, c.key + " of action X" + i +
                                       " differs from action type FILEPROG and may be set only by an administrator"))
        << r.text;
    r = Cfg1("create eventaction " + handler + ".1 type=FILEPROG;format={m};data=" + c.data);
    EXPECT_LT(r.rc, 0);
    EXPECT_TRUE(alerttest::Says(r, c.key + " of event action " + handler +
                                       ".1 differs from action type FILEPROG and may be set only by an administrator"))
        << r.text;
    Raise("Q" + i + ".DB1", "EV" + i);
    ASSERT_TRUE(srv_.tree.WaitForLog("ALERTER", "Incident " + i + " opened for Q" + i + ".DB1", 60000)) << srv_.Log();
    EXPECT_FALSE(fs::exists(work_ + "/pwned"));
    EXPECT_EQ(Victim(), "precious\n");
    EXPECT_EQ(srv_.Count(": process "), 0u) << srv_.Log();
  }
  // A config user cannot take an administrator's definition over either: changing anything
  // of it writes it as theirs, and its keys differ.
  ASSERT_EQ(Admin("create actiondef ADM;type=FILEPROG;format={m};data={CMDLINE={/usr/bin/touch " + work_ + "/adm}}").rc, 0);
  const Reply r = Cfg1("alter actiondef ADM;format={changed}");
  EXPECT_LT(r.rc, 0);
  EXPECT_TRUE(
      alerttest::Says(r, "CMDLINE of action ADM differs from action type FILEPROG and may be set only by an administrator"))
      << r.text;

  // The administrator may, and the definitions run as written.
  n = 0;
  int incidents = static_cast<int>(std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string i = std::to_string(++n);
    const std::string handler = "Q" + i + ".*.EV" + i;
    ASSERT_EQ(Admin("create actiondef X" + i + ";type=FILEPROG;format={m};data=" + c.data).rc, 0);
    ASSERT_EQ(Admin("create eventaction " + handler + ".1 template=X" + i).rc, 0);
    if (c.effect.empty()) continue;
    // A new incident: the one of the first event was closed once it had no action.
    Raise("Q" + i + ".DB2", "EV" + i);
    ASSERT_TRUE(srv_.tree.WaitForLog("ALERTER", "Incident " + std::to_string(++incidents) + " opened", 60000));
    if (c.effect == "pwned") {
      EXPECT_TRUE(testkit::Eventually([&] { return fs::exists(work_ + "/pwned"); }, 60000)) << srv_.Log();
    } else {
      EXPECT_TRUE(testkit::Eventually([&] { return !fs::exists(work_ + "/victim"); }, 60000)) << srv_.Log();
      std::ofstream(work_ + "/victim") << "precious\n";
    }
  }
  // Each is marked as the administrator's.
  HCFG cfg = TSL_CfgOpen(srv_.tree.cfgPath().c_str(), TSL_CFG_READWRITE);
  char by[80] = {};
  TSL_CfgRead(cfg, "ALERTER/ACTIONS/X1", "SETBYADMIN", T_STRING, sizeof by - 1, nullptr, by, nullptr);
  TSL_CfgClose(cfg);
  EXPECT_STRCASEEQ(by, "QORT.ADMIN");
}

TEST_F(ProgramKeys, ADefinitionWithTheTypesOwnKeysIsTheConfigUsersAndRunsTheTypesProgram) {
  // The data text that the console's editor writes for the type: every key filled from it.
  TALERTER_ACTIONTYPE type{};
  std::snprintf(type.cmdLine, sizeof type.cmdLine, "/usr/bin/touch %s/legit", work_.c_str());
  std::snprintf(type.inPath, sizeof type.inPath, "%s/legit.in", work_.c_str());
  std::snprintf(type.outPath, sizeof type.outPath, "%s/legit.out", work_.c_str());
  std::snprintf(type.outTempl, sizeof type.outTempl, "JUDGE");
  type.ipc = 1;
  type.timeout = 60;
  char data[TALERTER_ACTIONDATA_TEXT_SIZE] = {};
  ASSERT_EQ(TALERTER_FormatActionData("EXTERNAL", &type, nullptr, data, sizeof data, nullptr, 0), 0);
  ASSERT_EQ(Cfg1("create eventhandler S1.*.SAME").rc, 0);
  const Reply r = Cfg1("create eventaction S1.*.SAME.1 type=FILEPROG;format={m};data=" + std::string(data));
  ASSERT_EQ(r.rc, 0) << r.text;
  Raise("S1.DB1", "SAME");
  EXPECT_TRUE(testkit::Eventually([&] { return fs::exists(work_ + "/legit"); }, 60000)) << srv_.Log();
}

// Definitions stored before this rule, or written into the database by other means: the
// configuration does not show that an administrator made them.
class StoredPrograms : public ProgramKeys {
 protected:
  void SetUp() override {
    const std::string work = srv_.tree.root() + "/work";
    const std::string type = "ALERTER/ACTIONTYPES/STOREDPROG";
    srv_.tree.Long(type, "INTERFACE", 3);
    srv_.tree.String(type, "CMDLINE", "/usr/bin/touch " + work + "/legit");
    srv_.tree.Long(type, "IPC", 2);
    srv_.tree.Long(type, "MULTIPLE", 1);
    for (const char* h : {"Z1.*.EV", "Z2.*.EV"}) {
      srv_.tree.String(std::string("ALERTER/EVENTACTIONS/") + h + "/ACTIONS/1", "TYPE", "STOREDPROG");
      srv_.tree.String(std::string("ALERTER/EVENTACTIONS/") + h + "/ACTIONS/1", "FORMAT", "m");
    }
    srv_.tree.String("ALERTER/EVENTACTIONS/Z1.*.EV/ACTIONS/1", "DATA", "{CMDLINE={/usr/bin/touch " + work + "/pwned}}");
    srv_.tree.String("ALERTER/EVENTACTIONS/Z2.*.EV/ACTIONS/1", "DATA", "{CMDLINE={/usr/bin/touch " + work + "/chosen}}");
    srv_.tree.String("ALERTER/EVENTACTIONS/Z2.*.EV/ACTIONS/1", "SETBYADMIN", "QORT.ADMIN");
    ProgramKeys::SetUp();
  }
};

TEST_F(StoredPrograms, AStoredDefinitionThatNoAdministratorMadeIsNotRunAndLoggedOnce) {
  const std::string line = "Event action Z1.*.EV.1 is not run: its CMDLINE differs from action type STOREDPROG's";
  for (int i = 1; i <= 2; ++i) {
    Raise("Z1.DB" + std::to_string(i), "EV");
    ASSERT_TRUE(srv_.tree.WaitForLog("ALERTER", "Incident " + std::to_string(i) + " opened for Z1", 60000));
  }
  ASSERT_TRUE(srv_.tree.WaitForLog("ALERTER", "Incident 2 closed by SYSTEM", 60000)) << srv_.Log();
  EXPECT_EQ(srv_.Count(line), 1u) << srv_.Log();
  EXPECT_FALSE(fs::exists(work_ + "/pwned"));
  // The one an administrator saved runs as it says.
  Raise("Z2.DB1", "EV");
  EXPECT_TRUE(testkit::Eventually([&] { return fs::exists(work_ + "/chosen"); }, 60000)) << srv_.Log();
  EXPECT_FALSE(fs::exists(work_ + "/pwned"));
}

}  // namespace
