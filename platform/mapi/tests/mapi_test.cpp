// The mail layer as the mail sender walks it, against a real SMTP server (Debian's
// aiosmtpd), and its profiles as mailprof makes them in the user hive.
#include "vzk/mapi/mapi.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/smtp_sink.h"
#include "testkit/run_program.h"
#include "tsl/locks.h"
#include "tsl/status.h"
#include "vzk/mapi/profile.h"
#include "vzk/registry/registry.h"

namespace {

constexpr long HKCU = VZKREG_HKEY_CURRENT_USER;

// Each test gets its own temporary directory with a user hive file in it, so profiles written by
// one test cannot reach another. The hive is found through an environment variable, which puts the
// mailprof child process and the test itself on the same file.
class MailLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_InitLocks();
    TSL_ResetStatus(1);
    // mkdtemp replaces the six X characters in place, so the template has to be a writable array
    // and not a string literal.
    char templ[] = "/tmp/vzkmapi_XXXXXX";
    dir_ = mkdtemp(templ);
    setenv("VZK_REGISTRY_USER", (dir_ + "/user.cfg").c_str(), 1);
  }
  // Tests may end with a start still counted, either by design or because an ASSERT left them
  // early. The loop brings the count back to 0, so that the next test can again see the layer as
  // not initialized.
  void TearDown() override {
    while (VZKMAPI_InitializeCount() > 0) VZKMAPI_Uninitialize();
    std::filesystem::remove_all(dir_);
  }
  // The arguments are taken by value, so putting the program's path in front does not change the
  // caller's list.
  static testkit::ProgramResult Mailprof(std::vector<std::string> args) {
    args.insert(args.begin(), MAILPROF_BIN);
    return testkit::RunProgram(args);
  }
  std::string dir_;
};

TEST_F(MailLayer, MailprofMakesListsAndRemovesProfilesOfTheUserHive) {
  auto r = Mailprof({"add", "Ops", "-host", "127.0.0.1", "-port", "2525", "-from", "Alerts <alerts@example.org>",
                     "-account", "mailer", "-timeout", "5", "-cafile", "/etc/ssl/certs/ca.pem", "-default"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Mail profile Ops written to " + dir_ + "/user.cfg\n");
  ASSERT_EQ(Mailprof({"add", "Second", "-host", "mail.example.org", "-from", "b@example.org"}).status, 0);
  VZKMAPI_PROFILE p;
  // The profile was added as "Ops" and is read as "ops": names are matched without regard to case,
  // and the listing further down prints them in capitals.
  ASSERT_EQ(VZKMAPI_ReadProfile(HKCU, "ops", &p), 0);
  EXPECT_EQ(p.host, "127.0.0.1");
  EXPECT_EQ(p.port, 2525);
  EXPECT_EQ(p.sender, "Alerts <alerts@example.org>");
  EXPECT_EQ(p.account, "mailer");
  EXPECT_EQ(p.timeoutSeconds, 5);
  EXPECT_EQ(p.caFile, "/etc/ssl/certs/ca.pem");
  ASSERT_EQ(VZKMAPI_ReadProfile(HKCU, "Second", &p), 0);
  // Second was added without a port, a time-out or an account, so these are the values that stand
  // in for options left out: 25, 30 seconds and an empty account.
  EXPECT_EQ(p.port, 25);
  EXPECT_EQ(p.timeoutSeconds, 30);
  EXPECT_EQ(p.account, "");
  // The key that the alerter's profile check looks for, directly and in a loaded hive.
  EXPECT_EQ(VZKREG_KeyExists(HKCU, (std::string(VZKMAPI_PROFILES_KEY) + "\\Ops").c_str()), 1);
  // With the current user's root the second argument stays empty. Below, the same file is loaded
  // under the users root, and there that argument carries the name of the loaded hive.
  EXPECT_EQ(VZKMAPI_ProfileExists(HKCU, "", "Second"), 1);
  EXPECT_EQ(VZKMAPI_ProfileExists(HKCU, "", "Third"), 0);
  ASSERT_EQ(VZKREG_LoadHive("mailuser", (dir_ + "/user.cfg").c_str(), -1, -1), 0);
  EXPECT_EQ(VZKMAPI_ProfileExists(VZKREG_HKEY_USERS, "mailuser", "Ops"), 1);
  EXPECT_EQ(VZKMAPI_ProfileExists(VZKREG_HKEY_USERS, "mailuser", "Third"), 0);
  VZKREG_UnloadHive("mailuser");

  r = Mailprof({"list"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole output is compared, so the order of the profiles, the capitals, the "(default)" mark
  // and the "-" for an empty account or CA file are all fixed here.
  EXPECT_EQ(r.out,
            "OPS (default): host=127.0.0.1 port=2525 from=Alerts <alerts@example.org> account=mailer timeout=5 "
            "cafile=/etc/ssl/certs/ca.pem\n"
            "SECOND: host=mail.example.org port=25 from=b@example.org account=- timeout=30 cafile=-\n");
  // Bad values are refused and nothing is written.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Exit status 1 stands for a refused value or wrong usage, and 2 for a profile that is not
  // there. The name "Ba\d" has to be refused because a backslash separates registry keys, so it
  // would reach a subkey of "Ba" instead of naming one profile.
  const std::vector<Case> cases = {
      {{"add", "Bad", "-host", "h", "-from", "nobody"}, 1, "the sender address of profile Bad is no mail address"},
      {{"add", "Bad", "-host", "h", "-from", "a@b.org", "-port", "0"}, 1, "the SMTP port of profile Bad"},
      {{"add", "Bad", "-host", "h", "-from", "a@b.org", "-port", "x1"}, 1, "-port needs a whole number"},
      {{"add", "Bad", "-host", "h", "-from", "a@b.org", "-timeout", "0"}, 1, "the time-out of profile Bad"},
      {{"add", "Ba\\d", "-host", "h", "-from", "a@b.org"}, 1, "a profile name is 1 to 64 characters"},
      {{"add", "Bad", "-from", "a@b.org"}, 1, "usage: mailprof"},
      {{"remove", "Bad"}, 2, "there is no mail profile Bad"},
      {{"frobnicate"}, 1, "usage: mailprof"},
  };
  for (const auto& c : cases) {
    r = Mailprof(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1];
    // Only a part of the error text is searched for, so the wording around it can change without
    // breaking the case.
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  // Still Ops and Second only: a refused add must not leave a half-written key, which would be
  // listed here as a third profile.
  std::vector<std::string> names;
  ASSERT_EQ(VZKMAPI_ListProfiles(HKCU, &names), 0);
  EXPECT_EQ(names.size(), 2u);
  // Removing the default profile removes the default too.
  ASSERT_EQ(Mailprof({"remove", "OPS"}).status, 0);
  std::string def;
  // The answer is -2 when no default profile is set, which differs from the 0 of a successful
  // read.
  EXPECT_EQ(VZKMAPI_GetDefaultProfile(HKCU, &def), -2);
  EXPECT_EQ(VZKMAPI_ProfileExists(HKCU, "", "Ops"), 0);
}

// Writes a profile for the sink; the default when asked.
void Profile(const char* name, int port, bool makeDefault, const std::string& account = {}) {
  VZKMAPI_PROFILE p;
  p.name = name;
  p.host = "127.0.0.1";
  p.port = port;
  p.sender = "Alerts <alerts@example.org>";
  p.account = account;
  p.timeoutSeconds = 20;
  std::string why;
  // An ASSERT in a helper returns from the helper only. The calling test runs on after a failure
  // here, and its later logon then fails as well.
  ASSERT_EQ(VZKMAPI_WriteProfile(HKCU, p, &why), 0) << why;
  if (makeDefault) {
    ASSERT_EQ(VZKMAPI_SetDefaultProfile(HKCU, name), 0);
  }
}

// Builds an address list with one entry per name; the caller frees it with VZKMAPI_FreeAdrList. An
// empty name leaves its entry without properties, which gives the tests a gap in the middle of a
// list. The checks are EXPECT because a fatal ASSERT can't be used in a function that returns a
// value.
VZKMAPI_ADRLIST* List(const std::vector<std::string>& names, int32_t type) {
  VZKMAPI_ADRLIST* list = nullptr;
  EXPECT_EQ(VZKMAPI_AllocateAdrList(static_cast<uint32_t>(names.size()), &list), VZKMAPI_OK);
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) continue;
    EXPECT_EQ(VZKMAPI_AllocateProps(&list->entries[i], 2), VZKMAPI_OK);
    list->entries[i].props[0] = {VZKMAPI_PR_DISPLAY_NAME, 0, names[i]};
    list->entries[i].props[1] = {VZKMAPI_PR_RECIPIENT_TYPE, type, ""};
  }
  return list;
}

// The steps depend on each other: the session gives the store, the store gives the ids of its
// folders, the Outbox gives the message, and only a message with resolved recipients is submitted.
// Moving a step means moving those that use its object.
TEST_F(MailLayer, TheCallsOfOneSendDeliverTheMessage) {
  testkit::SmtpSink sink;
  ASSERT_TRUE(sink.Start()) << sink.error();
  Profile("MAIL1", sink.port(), true);
  VZKMAPI_OBJECT* session = nullptr;
  EXPECT_EQ(VZKMAPI_LogonEx(nullptr, nullptr, 0, &session), VZKMAPI_E_NOT_INITIALIZED);
  // Counted: two starts need two stops.
  ASSERT_EQ(VZKMAPI_Initialize(0, VZKMAPI_MULTITHREAD_NOTIFICATIONS), VZKMAPI_OK);
  ASSERT_EQ(VZKMAPI_Initialize(0, 0), VZKMAPI_OK);
  VZKMAPI_Uninitialize();
  EXPECT_EQ(VZKMAPI_InitializeCount(), 1);
  EXPECT_EQ(VZKMAPI_Initialize(1, 0), VZKMAPI_E_INVALID_PARAMETER);
  // No profile name is passed, so the logon has to take the default that was set at the top of the
  // test.
  ASSERT_EQ(VZKMAPI_LogonEx(nullptr, nullptr, 0x101020, &session), VZKMAPI_OK);
  EXPECT_EQ(VZKMAPI_GetObjectType(session), VZKMAPI_OBJ_SESSION);

  // The default store by its resource flags.
  VZKMAPI_OBJECT* table = nullptr;
  ASSERT_EQ(VZKMAPI_GetMsgStoresTable(session, &table), VZKMAPI_OK);
  const uint32_t id[] = {VZKMAPI_PR_ENTRYID};
  ASSERT_EQ(VZKMAPI_SetColumns(table, id, 1), VZKMAPI_OK);
  // The filter tests the resource flags although the only column asked for is the entry id. A
  // restriction therefore has to look at the table's full rows and not at the chosen columns.
  VZKMAPI_RESTRICTION def{VZKMAPI_RES_BITMASK, VZKMAPI_PR_RESOURCE_FLAGS, VZKMAPI_STATUS_DEFAULT_STORE};
  ASSERT_EQ(VZKMAPI_Restrict(table, &def), VZKMAPI_OK);
  VZKMAPI_ROWSET* rows = nullptr;
  ASSERT_EQ(VZKMAPI_QueryRows(table, 1, &rows), VZKMAPI_OK);
  ASSERT_EQ(rows->rows.size(), 1u);
  ASSERT_EQ(rows->rows[0].props.size(), 1u);
  ASSERT_EQ(rows->rows[0].props[0].tag, VZKMAPI_PR_ENTRYID);
  VZKMAPI_OBJECT* store = nullptr;
  // The entry id is read out of the row set, so the rows may be freed only after this call.
  ASSERT_EQ(VZKMAPI_OpenMsgStore(session, rows->rows[0].props[0].bytes, VZKMAPI_STORE_NO_DIALOG | VZKMAPI_STORE_WRITE,
                                 &store),
            VZKMAPI_OK);
  EXPECT_EQ(VZKMAPI_OpenMsgStore(session, "elsewhere", 0, &table), VZKMAPI_E_NOT_FOUND);
  VZKMAPI_FreeRows(rows);
  VZKMAPI_Release(table);

  VZKMAPI_PROPVALUE outboxId, sentId;
  ASSERT_EQ(VZKMAPI_GetOneProp(store, VZKMAPI_PR_IPM_OUTBOX_ENTRYID, &outboxId), VZKMAPI_OK);
  ASSERT_EQ(VZKMAPI_GetOneProp(store, VZKMAPI_PR_IPM_SENTMAIL_ENTRYID, &sentId), VZKMAPI_OK);
  VZKMAPI_OBJECT *outbox = nullptr, *sent = nullptr, *message = nullptr;
  int32_t type = 0;
  ASSERT_EQ(VZKMAPI_OpenEntry(store, outboxId.bytes, VZKMAPI_IID_FOLDER, VZKMAPI_MODIFY, &type, &outbox), VZKMAPI_OK);
  EXPECT_EQ(type, VZKMAPI_OBJ_FOLDER);
  ASSERT_EQ(VZKMAPI_OpenEntry(store, sentId.bytes, VZKMAPI_IID_FOLDER, 0, &type, &sent), VZKMAPI_OK);
  // Sent Items was opened with flags 0 and the Outbox with VZKMAPI_MODIFY. Creating a message is
  // refused in the first and works in the second.
  EXPECT_EQ(VZKMAPI_CreateMessage(sent, 0, &message), VZKMAPI_E_NO_ACCESS);
  ASSERT_EQ(VZKMAPI_CreateMessage(outbox, 0, &message), VZKMAPI_OK);

  VZKMAPI_PROPVALUE props[] = {
      {VZKMAPI_PR_SENTMAIL_ENTRYID, 0, sentId.bytes}, {VZKMAPI_PR_BODY, 0, "first line\nsecond line"},
      {VZKMAPI_PR_SUBJECT, 0, "Disk full"},           {VZKMAPI_PR_CONVERSATION_TOPIC, 0, "Disk full"},
      {VZKMAPI_PR_MESSAGE_FLAGS, 11, ""},             {VZKMAPI_PR_MESSAGE_CLASS, 0, "IPM.Note"},
      {VZKMAPI_PR_RECIPIENT_TYPE, 1, ""},
  };
  std::vector<VZKMAPI_PROBLEM> problems;
  // SetProps answers OK even though one property was rejected, so a caller has to look at the
  // problem list too. The rejected one is named by its position in the array, here 6, the
  // recipient type.
  ASSERT_EQ(VZKMAPI_SetProps(message, props, 7, &problems), VZKMAPI_OK);
  ASSERT_EQ(problems.size(), 1u);  // not a property of a message
  EXPECT_EQ(problems[0].index, 6u);
  // The same list is passed again while it still holds the earlier problem; a call without
  // problems has to leave it empty.
  ASSERT_EQ(VZKMAPI_SetProps(message, props, 6, &problems), VZKMAPI_OK);
  EXPECT_TRUE(problems.empty());

  // Names resolve to addresses; anything else fails and leaves the list as it was.
  VZKMAPI_OBJECT* book = nullptr;
  ASSERT_EQ(VZKMAPI_OpenAddressBook(session, VZKMAPI_AB_NO_DIALOG, &book), VZKMAPI_OK);
  // The first name could be resolved and the second could not. The first entry must still have
  // just its two properties, as resolving is all or nothing.
  VZKMAPI_ADRLIST* bad = List({"ops@example.org", "operators"}, VZKMAPI_TO);
  EXPECT_EQ(VZKMAPI_ResolveName(book, 0, bad), VZKMAPI_E_UNRESOLVED);
  EXPECT_EQ(bad->entries[0].props.size(), 2u);
  VZKMAPI_FreeAdrList(bad);
  // The empty second name makes an entry without properties. Resolving passes over it, and it adds
  // no recipient to the message.
  VZKMAPI_ADRLIST* to = List({"Ops <ops@example.org>", "", "b@example.com"}, VZKMAPI_TO);
  VZKMAPI_ADRLIST* bcc = List({"hidden@example.org"}, VZKMAPI_BCC);
  ASSERT_EQ(VZKMAPI_ResolveName(book, 0, to), VZKMAPI_OK);
  ASSERT_EQ(VZKMAPI_ResolveName(book, 0, bcc), VZKMAPI_OK);
  EXPECT_TRUE(to->entries[1].props.empty());
  ASSERT_EQ(VZKMAPI_ModifyRecipients(message, 0, to), VZKMAPI_OK);
  // Adding keeps the recipients set by the call before, so the envelope below holds both lists in
  // order.
  ASSERT_EQ(VZKMAPI_ModifyRecipients(message, VZKMAPI_MODRECIP_ADD, bcc), VZKMAPI_OK);
  // The lists are freed before the message is submitted, so the message must not depend on them
  // any longer.
  VZKMAPI_FreeAdrList(to);
  VZKMAPI_FreeAdrList(bcc);
  VZKMAPI_Release(book);

  ASSERT_EQ(VZKMAPI_SubmitMessage(message, 0), VZKMAPI_OK);
  // A message can be submitted once; the second attempt fails and must not send it again.
  EXPECT_EQ(VZKMAPI_SubmitMessage(message, 0), VZKMAPI_E_CALL_FAILED);
  ASSERT_TRUE(sink.WaitForMessages(1));
  auto f = testkit::MailFields(sink.Messages()[0]);
  // The envelope names all three recipients, while the headers show only the two of the To list.
  // The hidden one gets the message without being disclosed to the others.
  EXPECT_EQ(f["rcpt-to"], "ops@example.org,b@example.com,hidden@example.org");
  EXPECT_EQ(f["to"], "Ops <ops@example.org>, b@example.com");
  EXPECT_EQ(f["bcc"], "<none>");
  EXPECT_EQ(f["subject"], "Disk full");
  // The body property had no line end after "second line"; the delivered text ends with one.
  EXPECT_EQ(f["body"], "first line\nsecond line\n");
  // The sent copy is in Sent Items; the Outbox is empty again.
  VZKMAPI_PROPVALUE count;
  ASSERT_EQ(VZKMAPI_GetOneProp(sent, VZKMAPI_PR_CONTENT_COUNT, &count), VZKMAPI_OK);
  EXPECT_EQ(count.l, 1);
  ASSERT_EQ(VZKMAPI_GetOneProp(outbox, VZKMAPI_PR_CONTENT_COUNT, &count), VZKMAPI_OK);
  EXPECT_EQ(count.l, 0);
  VZKMAPI_Release(message);
  VZKMAPI_Release(outbox);
  VZKMAPI_Release(sent);
  uint32_t flags = 3;
  // A refused logoff leaves the store usable: the next call, with the purge flag, succeeds on the
  // same object.
  EXPECT_EQ(VZKMAPI_StoreLogoff(store, &flags), VZKMAPI_E_INVALID_PARAMETER);
  flags = VZKMAPI_LOGOFF_PURGE;
  EXPECT_EQ(VZKMAPI_StoreLogoff(store, &flags), VZKMAPI_OK);
  VZKMAPI_Release(store);

  // The spooler's status object, found by its resource type; its flush finds nothing.
  ASSERT_EQ(VZKMAPI_GetStatusTable(session, &table), VZKMAPI_OK);
  const uint32_t cols[] = {VZKMAPI_PR_ENTRYID, VZKMAPI_PR_RESOURCE_TYPE, VZKMAPI_PR_DISPLAY_NAME};
  ASSERT_EQ(VZKMAPI_SetColumns(table, cols, 3), VZKMAPI_OK);
  VZKMAPI_RESTRICTION spooler{VZKMAPI_RES_EQUAL, VZKMAPI_PR_RESOURCE_TYPE, VZKMAPI_RESOURCE_SPOOLER};
  ASSERT_EQ(VZKMAPI_Restrict(table, &spooler), VZKMAPI_OK);
  // Up to ten rows are asked for and one comes back, which shows that the filter and not the row
  // limit picks the spooler. The values follow the column order, so props[0] is the entry id and
  // props[2] the display name.
  ASSERT_EQ(VZKMAPI_QueryRows(table, 10, &rows), VZKMAPI_OK);
  ASSERT_EQ(rows->rows.size(), 1u);
  EXPECT_EQ(rows->rows[0].props[2].bytes, "Spooler");
  VZKMAPI_OBJECT* status = nullptr;
  ASSERT_EQ(VZKMAPI_OpenEntry(session, rows->rows[0].props[0].bytes, VZKMAPI_IID_STATUS, VZKMAPI_BEST_ACCESS, &type,
                              &status),
            VZKMAPI_OK);
  EXPECT_EQ(type, VZKMAPI_OBJ_STATUS);
  EXPECT_EQ(VZKMAPI_FlushQueues(status, VZKMAPI_FLUSH_UPLOAD | VZKMAPI_FLUSH_DOWNLOAD | VZKMAPI_FLUSH_NO_UI), VZKMAPI_OK);
  // A table is a valid object of the wrong kind, and the call tells this apart from a failure of
  // the flush.
  EXPECT_EQ(VZKMAPI_FlushQueues(table, 0), VZKMAPI_E_INVALID_OBJECT);
  VZKMAPI_FreeRows(rows);
  EXPECT_EQ(VZKMAPI_SpoolerWindowExists(), 0);

  // After the logoff every object of the session fails.
  ASSERT_EQ(VZKMAPI_Logoff(session, 0), VZKMAPI_OK);
  // The handles outlive the logoff: calls on them fail in an orderly way, and each still has to be
  // released by its holder.
  EXPECT_EQ(VZKMAPI_FlushQueues(status, 0), VZKMAPI_E_CALL_FAILED);
  EXPECT_EQ(VZKMAPI_QueryRows(table, 1, &rows), VZKMAPI_E_CALL_FAILED);
  VZKMAPI_Release(status);
  VZKMAPI_Release(table);
  VZKMAPI_Release(session);
}

TEST_F(MailLayer, LogonNeedsAProfileAndTheAccountsPassword) {
  ASSERT_EQ(VZKMAPI_Initialize(0, 0), VZKMAPI_OK);
  VZKMAPI_OBJECT* session = nullptr;
  TSL_ResetStatus(0);
  // The hive of this test is new and has no default profile, so a logon without a name finds
  // nothing.
  EXPECT_EQ(VZKMAPI_LogonEx(nullptr, nullptr, 0, &session), VZKMAPI_E_PROFILE_NOT_FOUND);
  EXPECT_EQ(VZKMAPI_LogonEx("NOSUCH", nullptr, 0, &session), VZKMAPI_E_PROFILE_NOT_FOUND);
  TSL_STATUS last{};
  TSL_GetLastStatus(&last);
  // The result code doesn't say which profile was missing; the status text has to name it.
  EXPECT_NE(std::string(last.text).find("NOSUCH does not exist"), std::string::npos) << last.text;
  Profile("WITHACCOUNT", 25, false, "mailer");
  // The profile names an account and no password is passed, so the logon fails and the session
  // pointer stays null. The name again differs from the stored one in case only.
  EXPECT_EQ(VZKMAPI_LogonEx("WithAccount", nullptr, 0x101032, &session), VZKMAPI_E_LOGON_FAILED);
  EXPECT_EQ(session, nullptr);
  // A malformed name is reported as a failed logon, not as a profile that was not found.
  EXPECT_EQ(VZKMAPI_LogonEx("x\\y", nullptr, 0, &session), VZKMAPI_E_LOGON_FAILED);
}

}  // namespace
