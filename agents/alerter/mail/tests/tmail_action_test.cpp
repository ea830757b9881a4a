// EMAIL actions: the alerter runs the real tmail (through a wrapper that records what it
// was given) under the mail user of the settings, which delivers to Debian's aiosmtpd; the
// mail settings' refusals; and PAGE actions running the stand-in paging program of testkit/.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "alerter/mail_settings.h"
#include "alerter/tmapi.h"
#include "alerter_state_fixture.h"
#include "testkit/mail_user.h"
#include "testkit/run_program.h"
#include "testkit/smtp_sink.h"
#include "tsl/scrambler.h"
#include "twin/twin.h"

namespace {

using alerter_state::StatusTexts;

std::vector<std::string> Words(const std::string& nulSeparated) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < nulSeparated.size()) {
    const size_t end = nulSeparated.find('\0', at);
    out.push_back(nulSeparated.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

class MailActions : public alerter_state::AlerterFixture {
 protected:
  void SetUp() override {
    AlerterFixture::SetUp();
    ASSERT_EQ(TMAPI_init(), 0) << StatusTexts();
    // The mail user reads the programs of the test and writes what it was given.
    chmod(root_.c_str(), 0755);
    chmod((root_ + "/bin").c_str(), 0755);
    chmod((root_ + "/work").c_str(), 0777);
    ASSERT_TRUE(sink_.Start()) << sink_.error();
  }
  void TearDown() override {
    // Running tmail as the mail user loads that user's hive into this process, where it
    // stays, as in the alerter. The account goes with the test, and the next test's account
    // may get its uid, so its SID: that test must read its own hive, not this one.
    for (const auto& user : mailUsers_) {
      if (TWIN_isUserProfileLoadedA(user->name().c_str()) == 1) {
        EXPECT_EQ(TWIN_unloadUserProfileA(user->name().c_str()), 0) << user->name();
      }
    }
    TMAPI_shutDown();
    AlerterFixture::TearDown();
  }
  void Settings(int32_t platform, int32_t enabled, const std::string& user, const std::string& profile) {
    testkit::PutMailSettings(cfg_, {.platform = platform, .enabled = enabled, .user = user, .profile = profile,
                                    .profilePassword = kProfilePassword});
  }
  // A mail user whose profile, in its own hive, sends to the sink.
  std::string MailUser(const std::string& profile) {
    auto& user = mailUsers_.emplace_back(std::make_unique<testkit::MailUser>());
    EXPECT_TRUE(user->Make(accounts_, profile, sink_.port(), kSender)) << user->error();
    return user->name();
  }
  void Profile(const std::string& name, const std::string& hive) {
    const std::string why = testkit::AddMailProfile(hive, name, sink_.port(), kSender);
    ASSERT_EQ(why, "");
  }
  // The EMAIL type: a wrapper that records its account, arguments, environment and input,
  // then runs tmail with them.
  void EmailType(const std::string& cmdArgs, const std::string& inTempl = "") {
    const std::string work = root_ + "/work";
    std::ofstream(root_ + "/bin/tmailwrap.sh")
        << "id -un > '" << work << "/user'\n"
        << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << work << "/argv'\n"
        << "printf '%s' \"${VZK_TMAIL_P1-unset}\" > '" << work << "/p1'\n"
        << "tee '" << work << "/input' | exec '" << TMAIL_BIN << "' \"$@\"\n";
    Type("EMAIL", "./tmailwrap.sh " + cmdArgs, "", 60, inTempl);
  }
  std::string Work(const std::string& name) { return testkit::ReadFile(root_ + "/work/" + name); }

  static constexpr const char* kProfilePassword = "profile-secret";
  static constexpr const char* kSender = "Varnosk Alerts <alerts@example.org>";
  testkit::SmtpSink sink_;
  testkit::HostAccounts accounts_;
  std::vector<std::unique_ptr<testkit::MailUser>> mailUsers_;
};

TEST_F(MailActions, EmailRunsTmailUnderTheMailUserAndTheMailArrives) {
  ASSERT_EQ(geteuid(), 0u) << "the mail user is made with useradd";
  const std::string user = MailUser("ALERTS");
  Settings(1, 1, user, "ALERTS");
  EmailType("-server -id @ACTION_ID@ -f @FROM@ -p1 @PASSWORD1@ -s @SUBJECT@ @TO@");
  Action("1", "EMAIL", "{TO={ops@example.org};SUBJECT={Disk full on @EVENT_OBJECT@};MESSAGE={}}", "@EVENT_TEXT@");
  ASSERT_EQ(Event("K=1", "Disk C is 95% full."), 0) << StatusTexts();
  ASSERT_TRUE(DispatchUntil([&] { return OnlyStatus() == TALERTER_COMPLETE || OnlyStatus() == TALERTER_CANCELLED; }))
      << StatusTexts() << Log();
  ASSERT_EQ(OnlyStatus(), TALERTER_COMPLETE) << Log();
  ASSERT_TRUE(sink_.WaitForMessages(1));
  const std::string mail = testkit::ReadFile(sink_.Messages()[0]);
  EXPECT_NE(mail.find("X-RcptTo: ops@example.org"), std::string::npos) << mail;
  EXPECT_NE(mail.find("Subject: Disk full on S1.DB1.X"), std::string::npos) << mail;
  EXPECT_NE(mail.find("Disk C is 95% full."), std::string::npos) << mail;

  EXPECT_EQ(Work("user"), user + "\n");
  const std::vector<std::string> argv = Words(Work("argv"));
  const auto q = Queue();
  ASSERT_EQ(q.size(), 1u);
  const std::vector<std::string> expected = {"-server", "-id", std::to_string(q[0].actionId), "-f", "ALERTS", "-p1",
                                             "", "-s", "Disk full on S1.DB1.X", "ops@example.org"};
  EXPECT_EQ(argv, expected);
  // The password came through the environment, scrambled under the key that tmail reads.
  EXPECT_EQ(Work("p1"), testkit::Scrambled(kProfilePassword, TSL_MAIL_PASSWORD_KEY));
  EXPECT_EQ(Work("input"), "Disk C is 95% full.\r\n");
  // No password in the log, in clear or scrambled.
  const std::string log = Log();
  EXPECT_EQ(log.find(kProfilePassword), std::string::npos);
  EXPECT_EQ(log.find(testkit::Scrambled(kProfilePassword, TSL_MAIL_PASSWORD_KEY)), std::string::npos);
  EXPECT_EQ(log.find("account-secret"), std::string::npos);
}

// An event's text, bound into the action's data or straight into the input template, reaches
// tmail as body lines: a line it begins reads as no header line and as no end of the message,
// so the mail goes to the action's recipient alone, and no further message is sent.
TEST_F(MailActions, AnEventsTextStaysBodyOfTheOneMessage) {
  ASSERT_EQ(geteuid(), 0u) << "the mail user is made with useradd";
  Settings(1, 1, MailUser("ALERTS"), "ALERTS");
  Template("input", "BYDATA", 3, "@MESSAGE@", "\\n");
  Template("input", "BYEVENT", 3, "@EVENT_TEXT@", "\\n");
  const struct {
    const char *templ, *text, *input;
  } cases[] = {
      {"BYDATA", "disk full\r\n.\r\nTo: evil@example.org\r\n\r\nforged",
       "disk full\r\n .\r\n To: evil@example.org\r\n\r\nforged\n"},
      {"BYDATA", "Bcc: evil@example.org\r\n\r\nhi", " Bcc: evil@example.org\r\n\r\nhi\n"},
      {"BYEVENT", "To: evil@example.org\r\nSubject: x\r\n\r\nhi", " To: evil@example.org\r\n Subject: x\r\n\r\nhi\n"},
      {"BYEVENT", "disk full\n.\nBcc: evil@example.org\n\nforged", "disk full\n .\n Bcc: evil@example.org\n\nforged\n"},
      // What the type's own template says stays as it is.
      {"BYDATA", "disk full", "disk full\n"},
  };
  size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EmailType("-server -id @ACTION_ID@ -f @FROM@ -p1 @PASSWORD1@ -s @SUBJECT@ @TO@", c.templ);
    Action("1", "EMAIL", "{TO={ops@example.org};SUBJECT={s};MESSAGE={@EVENT_TEXT@}}", "m");
    ASSERT_EQ(Event("K=" + std::to_string(sent), c.text), 0) << StatusTexts();
    ASSERT_TRUE(DispatchUntil([&] { return Queue().back().status != TALERTER_PENDING; })) << StatusTexts() << Log();
    ASSERT_TRUE(DispatchUntil([&] { return Queue().back().status == TALERTER_COMPLETE; })) << Log();
    EXPECT_EQ(Work("input"), c.input);
    // tmail has ended: every message it sent is in the sink.
    ++sent;
    ASSERT_EQ(sink_.Messages().size(), sent);
  }
  for (const std::string& file : sink_.Messages()) {
    const std::string mail = testkit::ReadFile(file);
    const std::string headers = mail.substr(0, mail.find("\n\n"));
    EXPECT_NE(headers.find("X-RcptTo: ops@example.org"), std::string::npos) << mail;
    EXPECT_EQ(headers.find("evil"), std::string::npos) << mail;
  }
}

TEST_F(MailActions, MailSettingsRefuseWithTheirTexts) {
  const std::string hive = root_ + "/work/own-hive.cfg";
  setenv("VZK_REGISTRY_USER", hive.c_str(), 1);
  Profile("ALERTS", hive);
  EmailType("-f @FROM@ -p1 @PASSWORD1@ @TO@");
  struct Case {
    int32_t platform, enabled;
    std::string user, profile, text;
  } cases[] = {
      {1, 0, "", "ALERTS", "Attempting to send e-mail when MAPI support is disabled."},
      {2, 1, "", "ALERTS", "MAPI EMAIL config not created on this platform.  Run Zelko Varnosk Setup."},
      {3, 1, "", "ALERTS", "Unrecognized platform created the MAPI EMAIL config.  Run Zelko Varnosk Setup."},
      {1, 1, "nobody", "ALERTS", "Invalid user nobody in MAPI info in config file."},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Settings(c.platform, c.enabled, c.user, c.profile);
    std::remove((root_ + "/work/argv").c_str());
    Action("1", "EMAIL", "{TO={ops@example.org};SUBJECT={s};MESSAGE={}}", "m");
    ASSERT_EQ(Event("K=" + std::to_string(++n)), 0) << StatusTexts();
    ASSERT_TRUE(DispatchUntil([&] { return Queue().back().status == TALERTER_CANCELLED; })) << StatusTexts() << Log();
    EXPECT_NE(Log().find(c.text), std::string::npos) << Log();
    EXPECT_EQ(Work("argv"), "");  // nothing started
  }
  // Mail disabled: the type binds no FROM or PASSWORD1.
  Settings(1, 0, "", "ALERTS");
  tsl::TStringPtr statics(TString_create());
  ASSERT_EQ(TALERTER_GetActionTypeStatic(alert_, "EMAIL", statics.get()), 0);
  EXPECT_TRUE(statics->data == nullptr || statics->data[0] == '\0');

  // The readable settings for lists: no password in them.
  Settings(1, 1, "", "ALERTS");
  TALERTER_MAILSETTINGS s{};
  ASSERT_EQ(TALERTER_ReadMailSettings(alert_, &s), 0);
  EXPECT_EQ(s.readable, 1);
  EXPECT_EQ(std::string(s.profile), "ALERTS");
  EXPECT_EQ(s.profilePasswordSet, 1);
  EXPECT_EQ(s.snmpTrapPort, 162);
  EXPECT_EQ(s.smtpTimeoutSeconds, 30);
  unsetenv("VZK_REGISTRY_USER");
}

TEST_F(MailActions, AProfileMissingFromTheHiveIsRefused) {
  // Not running as root: the alerter's own user sends, and the profile must be in its hive.
  const std::string hive = root_ + "/work/own-hive.cfg";
  setenv("VZK_REGISTRY_USER", hive.c_str(), 1);
  Profile("OTHER", hive);
  char user[256] = {}, password[256] = {};
  Settings(1, 1, "", "ALERTS");
  if (geteuid() == 0) {
    const std::string mailUser = MailUser("OTHER");
    Settings(1, 1, mailUser, "ALERTS");
    EXPECT_EQ(TMAPI_prepareToRunTmail(cfg_, user, password), -1);
    const std::string why = StatusTexts();
    EXPECT_NE(why.find("Local MAPI profile ALERTS does not exist in user profile " + mailUser + "."), std::string::npos)
        << why;
    EXPECT_EQ(std::string(password), "");
    Settings(1, 1, mailUser, "OTHER");
    ASSERT_EQ(TMAPI_prepareToRunTmail(cfg_, user, password), 0) << StatusTexts();
    EXPECT_EQ(std::string(user), mailUser);
    EXPECT_EQ(std::string(password), "account-secret");
    // As root with no mail user, the alerter cannot prepare tmail.
    Settings(1, 1, "", "OTHER");
    EXPECT_EQ(TMAPI_prepareToRunTmail(cfg_, user, password), -1);
    EXPECT_NE(StatusTexts().find("Invalid user  in MAPI info in config file."), std::string::npos);
  } else {
    EXPECT_EQ(TMAPI_prepareToRunTmail(cfg_, user, password), -1);
    EXPECT_NE(StatusTexts().find("Local MAPI profile ALERTS does not exist in user profile <current>."),
              std::string::npos);
  }
  EXPECT_EQ(TMAPI_doesProfileExistLocally(nullptr, "OTHER"), 1);
  EXPECT_EQ(TMAPI_doesProfileExistLocally(nullptr, "ALERTS"), 0);
  EXPECT_EQ(TMAPI_doesProfileExistLocally(nullptr, "..\\OTHER"), 0);
  EXPECT_EQ(TMAPI_doesUserExist("nobody"), 1);
  EXPECT_EQ(TMAPI_isUserAdmin("nobody"), 0);
  EXPECT_EQ(TMAPI_isUserAdmin("root"), 1);
  unsetenv("VZK_REGISTRY_USER");
}

// PAGE: the stand-in paging program takes the bound command line and the input, and
// answers output records that the output script judges, or an exit code.
TEST_F(MailActions, PageRunsThePagingProgramWithItsVariables) {
  const std::string standin = std::string(VZK_SOURCE_DIR) + "/testkit/pager_standin.sh";
  const std::string work = root_ + "/work";
  Template("output", "PAGEOUT", 3,
           "GET ActionID FOR ' '; GET Status FOR ' '; GET ErrorText; IF (Status != 0) ERROR; SUCCESS;", "\\n");
  Type("PAGE", standin + " " + work + " @ACTION_ID@ 0 @PAGETYPE@ @PHONE@ @PAGERID@ @PAGERPW@ @CONNTIMEOUT@ @COMPTIMEOUT@",
       "PAGEOUT", 60);
  Action("1", "PAGE", "{PAGETYPE=ALPHA;PAGERID=77;PAGERPW={pw};PHONE={555-0100};CONNTIMEOUT=30;COMPTIMEOUT=90}",
         "{@ACTION_ID@,@PAGETYPE@,@PHONE@,@PAGERID@,@PAGERPW@,{@EVENT_TEXT@},@CONNTIMEOUT@,@COMPTIMEOUT@}");
  ASSERT_EQ(Event("K=1", "db down"), 0) << StatusTexts();
  ASSERT_TRUE(DispatchUntilStatus(TALERTER_COMPLETE)) << StatusTexts() << Log();
  const auto q = Queue();
  const std::string id = std::to_string(q[0].actionId);
  const std::vector<std::string> expected = {work, id, "0", "ALPHA", "555-0100", "77", "pw", "30", "90"};
  EXPECT_EQ(Words(testkit::ReadFile(work + "/page.argv")), expected);
  // The message text, then "\r\n".
  EXPECT_EQ(testkit::ReadFile(work + "/page.input"), id + ",ALPHA,555-0100,77,pw,{db down},30,90\r\n");

  // A record with a failing status fails the action into its retries; so does an exit code
  // without an output template.
  Type("PAGE", standin + " " + work + " @ACTION_ID@ 4 @PAGETYPE@", "", 60);
  Action("1", "PAGE", "{PAGETYPE=NUMERIC;PHONE={555-0100};CONNTIMEOUT=30;COMPTIMEOUT=90}", "call back", 1);
  ASSERT_EQ(Event("K=2", "db down"), 0) << StatusTexts();
  ASSERT_TRUE(DispatchUntil([&] { return Queue().back().status == TALERTER_PENDINGRETRY; })) << StatusTexts() << Log();
  EXPECT_EQ(Words(testkit::ReadFile(work + "/page.argv")).back(), "NUMERIC");
  EXPECT_EQ(testkit::ReadFile(work + "/page.input"), "call back\r\n");
  EXPECT_NE(Log().find("returned 4, indicating an error occurred."), std::string::npos) << Log();
}

}  // namespace
