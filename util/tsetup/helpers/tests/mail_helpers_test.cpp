// The mail settings record written by the helpers and read back by the alerter's reader;
// the profile list of an account's hive; a profile's logon against Debian's aiosmtpd with
// STARTTLS and AUTH.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "helpers_fixture.h"
#include "testkit/host_accounts.h"
#include "testkit/run_program.h"
#include "testkit/smtp_sink.h"
#include "tsl/cfg.h"
#include "twin/twin.h"

namespace {

using namespace helpers_test;
using testkit::HostAccounts;

struct FreeC {
  void operator()(void* p) const { std::free(p); }
};

template <size_t N>
void Set(char (&field)[N], const std::string& v) {
  std::memset(field, 0, N);
  std::memcpy(field, v.data(), std::min(v.size(), N - 1));
}

std::string Mailprof(const std::string& hive, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"env", "VZK_REGISTRY_USER=" + hive, MAILPROF_BIN};
  all.insert(all.end(), args.begin(), args.end());
  const testkit::ProgramResult r = testkit::RunProgram(all);
  return r.status == 0 ? "" : r.out + r.err;
}

TEST(TsetupMailHelpers, TheSavedRecordReadsBackUnchangedThroughTheAlertersReader) {
  testkit::TempDir dir("tsetup_mapi");
  chmod(dir.path().c_str(), 0777);
  HostAccounts accounts;
  const std::string admin = HostAccounts::UniqueName("vzkm");
  ASSERT_TRUE(accounts.AddUser(admin));
  const std::string db = dir.path() + "/vzkscom.cfg";

  struct Case {
    int32_t enabled;
    std::string user, userPassword, profile, profilePassword;
  };
  const std::vector<Case> cases = {
      {1, "CORP\\mailer", "account secret", "Alerts", "profile; secret={x}"},
      {0, admin, std::string(255, 'p'), std::string(255, 'n'), ""},
  };
  for (const Case& c : cases) {
    TMAPI_INFO info{};
    info.platform = 7;  // written as this platform's whatever the record holds
    info.enabled = c.enabled;
    Set(info.userName, c.user);
    Set(info.userPassword, c.userPassword);
    Set(info.from, c.profile);
    Set(info.password, c.profilePassword);

    // As root ("local system") the record is refused and nothing is written.
    HCFG h = TSL_CfgOpen(db.c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(h));
    TSL_ResetStatus(0);
    EXPECT_EQ(TMAPI_saveMapiInfo(h, &info), -1);
    std::vector<Status> s = TakeStatus();
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s[0].location, 20060010);
    EXPECT_EQ(s[0].text, "This internal function cannot be called under the Default User.");
    TSL_CfgClose(h);
    chmod(db.c_str(), 0666);

    // The administrator's own account writes it.
    EXPECT_EQ(AsAccount(admin,
                        [&] {
                          HCFG w = TSL_CfgOpen(db.c_str(), TSL_CFG_READWRITE);
                          if (TSL_CfgBadHandle(w)) return 1;
                          const int rc = TMAPI_saveMapiInfo(w, &info);
                          TSL_CfgClose(w);
                          return rc == 0 ? 0 : 2;
                        }),
              0);
    h = TSL_CfgOpen(db.c_str(), 0);
    ASSERT_FALSE(TSL_CfgBadHandle(h));
    TMAPI_INFO back{};
    ASSERT_EQ(TMAPI_getMapiInfo(h, &back), 0) << Texts(TakeStatus());
    EXPECT_EQ(back.platform, 1);
    EXPECT_EQ(back.enabled, c.enabled);
    EXPECT_EQ(std::string(back.userName), c.user);
    EXPECT_EQ(std::string(back.userPassword), c.userPassword);
    EXPECT_EQ(std::string(back.from), c.profile);
    EXPECT_EQ(std::string(back.password), c.profilePassword);
    // The stored passwords are the scrambled text, never the clear one.
    char stored[512] = {};
    ASSERT_GT(TSL_CfgRead(h, TMAPI_SETTINGS_KEY, "USERPWD", T_STRING, sizeof stored, "", stored, nullptr), 0);
    EXPECT_EQ(std::string(stored).find(c.userPassword), std::string::npos);
    EXPECT_EQ(TSL_CfgRead(h, TMAPI_SETTINGS_KEY, "USERNAME", T_STRING, sizeof stored, "", stored, nullptr), 256);
    EXPECT_EQ(TSL_CfgRead(h, TMAPI_SETTINGS_KEY, "PASSWORD", T_STRING, sizeof stored, "", stored, nullptr), 511);
    TSL_CfgClose(h);
  }
}

TEST(TsetupMailHelpers, TheProfileListComesFromTheAccountsHiveLoadedForTheCallAlone) {
  HostAccounts accounts;
  const std::string user = HostAccounts::UniqueName("vzkl");
  const std::string bare = HostAccounts::UniqueName("vzkb");
  ASSERT_TRUE(accounts.AddUser(user));
  ASSERT_TRUE(accounts.AddUser(bare));
  const std::string hive = "/home/" + user + "/.vzk/registry-user.cfg";
  ASSERT_EQ(Mailprof(hive, {"add", "Alerts", "-host", "127.0.0.1", "-from", "a@example.org"}), "");
  ASSERT_EQ(Mailprof(hive, {"add", "Night Shift", "-host", "127.0.0.1", "-from", "b@example.org"}), "");
  ASSERT_EQ(testkit::RunProgram({"chown", "-R", user + ":" + user, "/home/" + user + "/.vzk"}).status, 0);
  ASSERT_EQ(TMAPI_init(), 0);

  for (const bool preloaded : {false, true}) {
    if (preloaded) {
      ASSERT_EQ(TWIN_loadUserProfileA(user.c_str()), 0) << Texts(TakeStatus());
    }
    std::unique_ptr<char, FreeC> list(TMAPI_getProfileListAsArray(user.c_str()));
    ASSERT_TRUE(list) << Texts(TakeStatus());
    std::vector<std::string> names = Names(list.get());
    std::sort(names.begin(), names.end());
    // Key names are kept as the registry layer keeps them: in capitals.
    EXPECT_EQ(names, (std::vector<std::string>{"ALERTS", "NIGHT SHIFT"}));
    // A hive the call loaded is unloaded again; one loaded before stays.
    EXPECT_EQ(TWIN_isUserProfileLoadedA(user.c_str()), preloaded ? 1 : 0);
  }
  EXPECT_EQ(TWIN_unloadUserProfileA(user.c_str()), 0);

  TSL_ResetStatus(0);
  EXPECT_EQ(TMAPI_getProfileListAsArray(bare.c_str()), nullptr);
  std::vector<Status> s = TakeStatus();
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s[0].location, 20122500) << Texts(s);
  EXPECT_EQ(TWIN_isUserProfileLoadedA(bare.c_str()), 0);
  EXPECT_EQ(TMAPI_getProfileListAsArray(nullptr), nullptr);
  s = TakeStatus();
  EXPECT_EQ(s[0].location, 20122050);
  EXPECT_EQ(s[0].text, "Username is null.");
  EXPECT_EQ(TMAPI_getProfileListAsArray("no-such-account-vzk"), nullptr);
  EXPECT_EQ(TakeStatus()[0].location, 20122100);
  TMAPI_shutDown();
}

TEST(TsetupMailHelpers, AProfileIsValidWithItsAccountsPasswordAfterStartTls) {
  PrivateHives hives;
  testkit::SmtpSink::Options o;
  o.tls = true;
  o.account = "mailer";
  o.password = "right horse battery";
  testkit::SmtpSink sink(o);
  ASSERT_TRUE(sink.Start()) << sink.error();
  ASSERT_EQ(Mailprof(hives.dir() + "/user.cfg",
                     {"add", "Checked", "-host", "127.0.0.1", "-port", std::to_string(sink.port()), "-from",
                      "alerts@example.org", "-account", "mailer", "-cafile", sink.caFile(), "-timeout", "20"}),
            "");
  EXPECT_EQ(TWIN_isMapiInstalled(), 1);
  EXPECT_EQ(TMAPI_isMapiInstalledCorrectly(), 1);
  EXPECT_STREQ(TMAPI_getDefaultProfileNameWindows(), "MS Exchange Settings");

  TSL_ResetStatus(0);
  EXPECT_EQ(TWIN_isValidMapiProfile("Checked", "right horse battery"), 1) << Texts(TakeStatus());
  EXPECT_TRUE(sink.WaitForLog("AUTH PLAIN mailer accepted tls=yes") || sink.WaitForLog("AUTH LOGIN mailer accepted tls=yes"))
      << sink.Log();

  TMAPI_INFO info{};
  Set(info.from, "Checked");
  Set(info.password, "wrong");
  EXPECT_EQ(TMAPI_isMapiInfoValid(&info), 0);
  std::vector<Status> s = TakeStatus();
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s[0].location, 26039800) << Texts(s);
  EXPECT_EQ(s[0].text, "Could not do a MAPI logon with profile name Checked and given password.");
  for (const Status& e : s) EXPECT_EQ(e.text.find("wrong"), std::string::npos) << e.text;
  EXPECT_TRUE(sink.WaitForLog("refused")) << sink.Log();

  EXPECT_EQ(TWIN_isValidMapiProfile("No Such Profile", "x"), 0);
  EXPECT_EQ(TakeStatus()[0].location, 26039800);
  EXPECT_EQ(TWIN_isValidMapiProfile(nullptr, "x"), 0);
  EXPECT_EQ(TakeStatus()[0].location, 26039050);
  EXPECT_EQ(TWIN_isValidMapiProfile("Checked", nullptr), 0);
  EXPECT_EQ(TakeStatus()[0].location, 26039055);
}

}  // namespace
