// Administration inside the alerter's library on a real database: hidden values of action
// data stay scrambled in the store and in the lists and are revealed only in the bound data
// an action runs with; users whose name did not resolve, and the end of a whole server's users.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "alerter/admin.h"
#include "alerter/alerter.h"
#include "alerter/events.h"
#include "alerter_state_fixture.h"
#include "tsl/log.h"
#include "tsl/status.h"

namespace {

using alerter_state::StatusTexts;

// Calls the alerter's administration functions directly on one state and checks the outcome in its
// tables, its stored configuration and the collected status texts. Handlers and actions are
// created by command, and TALERTER_ProcessEvent then turns an event into an incident or queued
// actions. A user has to be registered before an attachment is made for it, because the attachment
// takes the index that registration returned. Status texts pile up across calls, so tests reset
// them wherever a later check must see only its own.
class AdminInProcess : public alerter_state::AlerterFixture {
 protected:
  AdminInProcess() : AlerterFixture("") {}
  void SetUp() override {
    AlerterFixture::SetUp();
    TSL_ResetStatus(0);
  }
  std::string Read(const char* parent, const char* name) {
    // The buffer is zeroed and offered one byte short, so a value that fills it still ends in a
    // null.
    char buf[1024] = {};
    TSL_CfgRead(cfg_, parent, name, T_STRING, sizeof buf - 1, "", buf, nullptr);
    return buf;
  }
};

// The leading ! in the command marks PAGERPW as hidden. From then on the name carries a ~ in the
// store and in listData, and only actionData holds PAGERPW={4321}. The handler command has to come
// before the action command, which names that handler plus the sequence 1.
TEST_F(AdminInProcess, HiddenValuesAreRevealedOnlyInTheDataAnActionRunsWith) {
  for (const char* c : {"eventhandler S1.DB1.CPU", "eventaction S1.DB1.CPU.1 type=STANDARD;timedelay=1 hour;"
                                                   "data={OBJECTNAME=QORT.X.Y;!PAGERPW={4321};NOTE={@EVENT_TEXT@}}"})
    ASSERT_EQ(TALERTER_ConfigCommand(alert_, TALERTER_CMD_CREATE, c, "QORT.admin"), 0) << c << StatusTexts();
  const std::string stored = Read("ALERTER/EVENTACTIONS/S1.DB1.CPU/ACTIONS/1", "DATA");
  EXPECT_NE(stored.find("~PAGERPW={"), std::string::npos) << stored;
  // Looking for the bare digits catches the clear value anywhere in the stored text, not just
  // behind its own name.
  EXPECT_EQ(stored.find("4321"), std::string::npos) << stored;

  TALERTER_EVENT e{};
  std::snprintf(e.objectName, sizeof e.objectName, "S1.DB1");
  std::snprintf(e.eventId, sizeof e.eventId, "CPU");
  std::snprintf(e.eventText, sizeof e.eventText, "hot");
  e.notifyType = 2;
  ASSERT_EQ(TALERTER_ProcessEvent(alert_, &e), 0) << StatusTexts();
  const auto queued = TALERTER_QueuedActions(alert_);
  ASSERT_EQ(queued.size(), 1u);
  const std::string run = queued[0].actionData, shown = queued[0].listData;
  EXPECT_NE(run.find("PAGERPW={4321}"), std::string::npos) << run;
  EXPECT_NE(run.find("NOTE={hot}"), std::string::npos) << run;
  EXPECT_EQ(shown.find("4321"), std::string::npos) << shown;
  EXPECT_NE(shown.find("~PAGERPW={"), std::string::npos) << shown;
  EXPECT_NE(shown.find("NOTE={hot}"), std::string::npos) << shown;

  // What the ACTIONS rows carry.
  unsigned char* rows = nullptr;
  long length = 0;
  ASSERT_EQ(TALERTER_MakeActionListRows(alert_, 100, &rows, &length), 0);
  ASSERT_EQ(length, 32 + 1380);
  // The string is built up to the first null, so it takes just the data text of the first row,
  // which starts 72 bytes into the buffer.
  const std::string data(reinterpret_cast<const char*>(rows) + 28 + 44);
  EXPECT_EQ(data, shown);
  // The rows are handed over to the caller, who releases them with free.
  std::free(rows);
}

TEST_F(AdminInProcess, UsersWithoutANameAndTheEndOfAWholeServersUsers) {
  // No session: the sender's server cannot be asked, so the name stays empty.
  const TMSG_TRIPLE a{{7, 5, 0}}, b{{7, 6, 3}}, c{{8, 5, 0}}, server7{{7, 0, 0}};
  for (const TMSG_TRIPLE* s : {&a, &b, &c}) {
    const int user = TALERTER_RegisterUser(alert_, s, "synch interval = 30 sec");
    ASSERT_GE(user, 0) << StatusTexts();
    EXPECT_STREQ(alert_->users[static_cast<size_t>(user)].name, "");
    EXPECT_EQ(alert_->users[static_cast<size_t>(user)].synchInterval, 30);
    EXPECT_GT(TALERTER_CreateAttachment(alert_, "ACTIVE", user, s, ""), 0) << StatusTexts();
  }
  EXPECT_EQ(TALERTER_CreateAttachment(alert_, "FOO", 0, &a, ""), -1);
  EXPECT_NE(StatusTexts().find("Invalid object to attach to FOO"), std::string::npos);
  ASSERT_EQ(TALERTER_RemoveUser(alert_, &server7), 0);
  EXPECT_EQ(TALERTER_FindUser(alert_, &a), nullptr);
  EXPECT_EQ(TALERTER_FindUser(alert_, &b), nullptr);
  EXPECT_NE(TALERTER_FindUser(alert_, &c), nullptr);
  int left = 0;
  // A handle of 0 marks a free slot of the table, so slots are counted by handle and not by the
  // table's size.
  for (const TALERTER_ATTACHMENT& x : alert_->attachments) left += x.handle != 0 ? 1 : 0;
  EXPECT_EQ(left, 1);
}

TEST_F(AdminInProcess, AUserWhoseNameDidNotResolveHasNoRightsOverIncidents) {
  // With close=false the incident stays open although the handler has no action whose end could
  // close it.
  ASSERT_EQ(TALERTER_ConfigCommand(alert_, TALERTER_CMD_CREATE, "eventhandler S1.DB1.CPU;close=false", nullptr), 0) << StatusTexts();
  TALERTER_EVENT e{};
  std::snprintf(e.objectName, sizeof e.objectName, "S1.DB1");
  std::snprintf(e.eventId, sizeof e.eventId, "CPU");
  e.notifyType = 2;
  ASSERT_EQ(TALERTER_ProcessEvent(alert_, &e), 0) << StatusTexts();
  TALERTER_INCIDENT* incident = TALERTER_FindIncident(alert_, 1);
  ASSERT_NE(incident, nullptr);
  ASSERT_EQ(incident->status, TALERTER_OPEN);
  const TMSG_TRIPLE from{{7, 5, 0}}, to{{7, 1, 0}};
  const int user = TALERTER_RegisterUser(alert_, &from, "");
  ASSERT_GE(user, 0);
  // Each call builds and frees a message of its own, so the same command can be given twice. The
  // status is reset because the first call is meant to fail.
  auto close = [&] {
    const char text[] = "CLOSE INCIDENT 1";
    const TMSG_CMDID id{5, 1};
    TIPC_MSG* m = TMSG_WrapMessage(TMSG_BuildMessage(TMSG_TYPE_COMMAND, &id, nullptr, &from, 1, &to, sizeof text, text));
    const int r = TALERTER_IncidentCommand(alert_, m, 160, " INCIDENT 1");
    TSESS_FreeMessage(m);
    TSL_ResetStatus(0);
    return r;
  };
  EXPECT_EQ(close(), -1);
  EXPECT_EQ(incident->status, TALERTER_OPEN);
  // Once a later registration resolved the name, the same command closes it in that name.
  std::snprintf(alert_->users[static_cast<size_t>(user)].name, sizeof alert_->users[0].name, "QORT.ops1");
  EXPECT_EQ(close(), 0);
  EXPECT_EQ(incident->status, TALERTER_CLOSED);
  EXPECT_STREQ(incident->closedBy, "QORT.ops1");
}

// Without a session every send fails; what is due, and when, still shows in the tables.
TEST_F(AdminInProcess, SynchsAndRefreshesComeAtTheNextMultipleOfTheirInterval) {
  const TMSG_TRIPLE a{{7, 5, 0}};
  const int user = TALERTER_RegisterUser(alert_, &a, "");
  ASSERT_GE(user, 0);
  // ACTIVE is created without a refresh of its own and so follows the user's synch interval.
  // ACTIONS has its own 10 seconds.
  const int follows = TALERTER_CreateAttachment(alert_, "ACTIVE", user, &a, "");
  const int own = TALERTER_CreateAttachment(alert_, "ACTIONS", user, &a, "refresh = 10 sec");
  const TMSG_CMDID id{5, 9};
  for (const int h : {follows, own}) {
    // An attachment is addressed by its handle, as the third word of the alerter's address.
    const TMSG_TRIPLE at{{7, 1, h}};
    ASSERT_EQ(TALERTER_Attach(alert_, &a, &at, &id, user, ""), 0) << StatusTexts();
  }
  TALERTER_USER& u = alert_->users[static_cast<size_t>(user)];
  TALERTER_ATTACHMENT* f = nullptr;
  TALERTER_ATTACHMENT* o = nullptr;
  for (TALERTER_ATTACHMENT& x : alert_->attachments) {
    if (x.handle == follows) f = &x;
    if (x.handle == own) o = &x;
  }
  ASSERT_TRUE(f != nullptr && o != nullptr);
  // The times are set by hand so that the steps do not depend on when the test runs. Starting at
  // 100, an interval of 15 is due at 105 and not at 115, and an interval of 10 is due at 110.
  u.synchInterval = 15;
  u.lastSynch = 100;
  f->now = o->now = 0;
  f->lastRefresh = o->lastRefresh = 100;
  const struct {
    int32_t now;
    int32_t lastSynch, followsRefresh, ownRefresh;
  } steps[] = {
      {104, 100, 100, 100},
      {105, 105, 105, 100},  // 15 s after 100 is due at 105, the next multiple
      {109, 105, 105, 100},
      {110, 105, 105, 110},  // the attachment's own 10 s
      {119, 105, 105, 110},
      {120, 120, 120, 120},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.now);
    TALERTER_Synchronize(alert_, s.now);
    // The second just handled is recorded here, so the next step counts from it.
    alert_->lastSynchSecond = s.now;
    TSL_ResetStatus(0);
    EXPECT_EQ(u.lastSynch, s.lastSynch);
    EXPECT_EQ(f->lastRefresh, s.followsRefresh);
    EXPECT_EQ(o->lastRefresh, s.ownRefresh);
  }
  // Suspended: no synch by interval, but one for NOW.
  u.suspended = 1;
  // 135 is a multiple of 15 and would be due, so an unchanged 120 shows that the suspension held
  // it back.
  TALERTER_Synchronize(alert_, 135);
  alert_->lastSynchSecond = 135;
  EXPECT_EQ(u.lastSynch, 120);
  u.now = 1;
  // 136 is no multiple of 15: the request alone causes this synch. It is used up by it, and the
  // attachment without its own interval is refreshed along with the user.
  TALERTER_Synchronize(alert_, 136);
  TSL_ResetStatus(0);
  EXPECT_EQ(u.lastSynch, 136);
  EXPECT_EQ(u.now, 0);
  EXPECT_EQ(f->lastRefresh, 136);
}

}  // namespace
