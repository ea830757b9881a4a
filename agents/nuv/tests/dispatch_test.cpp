// Dispatch passes in-process over a real server: which attachments are due (synch, refresh
// -1, 0 and own, NOW, SUSPEND, a stopped user), periods aligned to whole multiples, at most
// one pass a second, the resume index over calls with a zero budget, begin-synch and
// end-synch around the results at the users' sessions, a failed run's error message, and
// entities that are down. The run is a stand-in that records its calls and sends one result.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "nuv/collector.h"
#include "nuv/dispatch.h"
#include "testkit/data_words.h"
#include "testkit/install_tree.h"
#include "tsl/clock.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace {

using testkit::Reply;
using testkit::Session;

struct RunCall {
  long attachment;
  int32_t passTime;
};
std::vector<RunCall> g_runs;
std::set<long> g_failing;

// What a delivery does, in short: one 320 to the attachment's user, last delivery set.
int FakeRun(COLLDATA* d, HTSESS s, long index) {
  TNUV_ATTACHMENT& a = d->attachments[static_cast<size_t>(index)];
  g_runs.push_back({index, d->passTime});
  if (g_failing.count(index) != 0) {
    TSL_PushStatus(10035099, -1, 0, "Run of attachment %ld failed", index);
    return -1;
  }
  const TMSG_TRIPLE to{{a.address[0], a.address[1], a.address[2]}};
  TMSG_CMDID id = a.commandId;
  if (TSESS_SendResult(s, &id, nullptr, 1, &to, 0, nullptr, 0, d->passTime, 5000) <= 0) return -1;
  a.lastDelivery = d->passTime;
  return 0;
}

using testkit::Word;

// A day's 10:00:00 in seconds since 1970, a whole multiple of 60.
constexpr int32_t kTen = 1798970400;

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    g_runs.clear();
    g_failing.clear();
    ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
    ASSERT_TRUE(agent_.Login(server_, "ADMIN", testkit::kAdminPassword));
    ASSERT_TRUE(alice_.Login(server_, "ADMIN", testkit::kAdminPassword));
    ASSERT_TRUE(bob_.Login(server_, "ADMIN", testkit::kAdminPassword));
    data_.entities.resize(2);
    for (int i = 0; i < 2; ++i) {
      std::snprintf(data_.entities[i].entityName, sizeof data_.entities[i].entityName, "QORT.HOST%d", i);
      data_.entities[i].entityType = 6;
      data_.entities[i].state = TNUV_ENTITY_CONNECTED;
    }
    data_.objects.resize(2);
    for (int i = 0; i < 2; ++i) {
      data_.objects[i].objectId = 11 + i;
      data_.objects[i].entityIndex = i;
    }
  }
  void TearDown() override {
    TSL_ClockSetOffset(0);
    TSL_ResetStatus(1);
  }
  void At(int32_t when) { TSL_ClockSetOffset(when - TSL_ClockNow() + TSL_ClockOffset()); }
  long AddUser(Session& s, int32_t synch, int32_t lastSynch) {
    TNUV_USER u{};
    const TMSG_TRIPLE own = s.own();
    u.address[0] = own.w[0];
    u.address[1] = own.w[1];
    u.synchInterval = synch;
    u.lastSynch = lastSynch;
    data_.users.push_back(u);
    return static_cast<long>(data_.users.size() - 1);
  }
  // An active attachment of the user's session (object number `number`) to object `object`.
  long AddAttachment(long user, int32_t number, int object, int32_t refresh, int32_t lastDelivery = 0) {
    TNUV_ATTACHMENT a{};
    a.address[0] = data_.users[static_cast<size_t>(user)].address[0];
    a.address[1] = data_.users[static_cast<size_t>(user)].address[1];
    a.address[2] = number;
    a.commandId = TMSG_CMDID{a.address[1], 500 + number};
    a.objectIndex = object;
    a.userIndex = static_cast<int32_t>(user);
    a.active = 1;
    a.refreshInterval = refresh;
    a.lastDelivery = lastDelivery;
    data_.attachments.push_back(a);
    ++data_.users[static_cast<size_t>(user)].attachmentCount;
    return static_cast<long>(data_.attachments.size() - 1);
  }
  int Step(int32_t when, long budget = 1) {
    At(when);
    return TNUV_DispatchPass(&data_, agent_.get(), budget, FakeRun);
  }
  std::vector<long> RunsSince(size_t from) const {
    std::vector<long> out;
    for (size_t i = from; i < g_runs.size(); ++i) out.push_back(g_runs[i].attachment);
    return out;
  }
  // The session's messages until its end-synch (or nothing for a few seconds).
  static std::vector<Reply> Batch(Session& s) {
    std::vector<Reply> out;
    for (;;) {
      Reply r = s.Next(out.empty() ? 20000 : 10000);
      if (r.type < 0) return out;
      out.push_back(r);
      if (r.type == TMSG_TYPE_ENDSYNCH) return out;
    }
  }
  // Nothing more reaches the session: a ping of its own comes back first.
  static bool Quiet(Session& s) {
    const TMSG_CMDID id = s.Send(TMSG_TYPE_PING, s.own());
    const Reply r = s.Next(20000);
    return r.type == TMSG_TYPE_PING && testkit::SameId(r.cmdId, id);
  }

  testkit::InstallTree tree_;
  testkit::QorServer server_{tree_};
  Session agent_, alice_, bob_;
  COLLDATA data_;
};

TEST_F(Dispatch, UsersAreSynchronisedAtWholeMinutesWithTheirResultsInsideTheBatch) {
  const long u = AddUser(alice_, 60, kTen + 30);  // last synch 10:00:30
  const long follows = AddAttachment(u, 1, 0, -1);
  AddAttachment(u, 2, 1, 0);  // on demand only
  EXPECT_EQ(Step(kTen + 59), 0);
  EXPECT_TRUE(g_runs.empty());
  EXPECT_EQ(Step(kTen + 59), 0);  // the same second again: nothing examined

  EXPECT_EQ(Step(kTen + 60), 1);
  EXPECT_EQ(RunsSince(0), std::vector<long>{follows});
  EXPECT_EQ(data_.users[u].lastSynch, kTen + 60);
  EXPECT_EQ(data_.resumeIndex, 0);
  const std::vector<Reply> batch = Batch(alice_);
  ASSERT_EQ(batch.size(), 3u);
  EXPECT_EQ(batch[0].type, TMSG_TYPE_BEGINSYNCH);
  EXPECT_EQ(Word(batch[0].data, 0), kTen + 60);
  EXPECT_EQ(batch[1].type, TMSG_TYPE_RESULT);
  EXPECT_TRUE(testkit::SameId(batch[1].cmdId, data_.attachments[follows].commandId));
  EXPECT_EQ(batch[2].type, TMSG_TYPE_ENDSYNCH);
  EXPECT_EQ(Word(batch[2].data, 0), kTen + 60);
  EXPECT_TRUE(testkit::SameId(batch[0].cmdId, batch[2].cmdId));
  EXPECT_NE(batch[0].cmdId.sequence, 0);

  // Within the next minute nothing is due; at 10:02:00 the next batch.
  EXPECT_EQ(Step(kTen + 61), 0);
  EXPECT_EQ(Step(kTen + 119), 0);
  EXPECT_TRUE(Quiet(alice_));
  EXPECT_EQ(Step(kTen + 120), 1);
  EXPECT_EQ(Batch(alice_).size(), 3u);
  EXPECT_EQ(g_runs.size(), 2u);
}

TEST_F(Dispatch, APassSpreadOverCallsEndsEachUsersBatchOnceWithItsPassTime) {
  const long a = AddUser(alice_, 60, 0);
  const long b = AddUser(bob_, 60, 0);
  AddAttachment(a, 1, 0, -1);
  AddAttachment(b, 1, 0, -1);
  AddAttachment(a, 2, 1, -1);
  // A free slot and a join attachment ({0, 0, id}) are never run.
  data_.attachments.emplace_back();
  TNUV_ATTACHMENT join{};
  join.address[2] = 11;
  join.active = 1;
  join.objectIndex = 0;
  join.collectNow = 1;
  data_.attachments.push_back(join);

  EXPECT_EQ(Step(kTen, 0), 1);
  EXPECT_EQ(data_.resumeIndex, 1);
  // The clock goes on; the pass keeps its time.
  EXPECT_EQ(Step(kTen + 5, 0), 1);
  EXPECT_EQ(data_.resumeIndex, 2);
  EXPECT_EQ(Step(kTen + 9, 0), 1);
  EXPECT_EQ(data_.resumeIndex, 0);
  ASSERT_EQ(g_runs.size(), 3u);
  for (const RunCall& r : g_runs) EXPECT_EQ(r.passTime, kTen);

  const std::vector<Reply> first = Batch(alice_);
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[0].type, TMSG_TYPE_BEGINSYNCH);
  EXPECT_EQ(first[1].type, TMSG_TYPE_RESULT);
  EXPECT_EQ(first[2].type, TMSG_TYPE_RESULT);
  EXPECT_EQ(first[3].type, TMSG_TYPE_ENDSYNCH);
  EXPECT_EQ(Word(first[3].data, 0), kTen);
  const std::vector<Reply> second = Batch(bob_);
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(Word(second[2].data, 0), kTen);
  EXPECT_TRUE(Quiet(alice_));
  EXPECT_TRUE(Quiet(bob_));
}

TEST_F(Dispatch, RefreshSettingsNowSuspendAndAStoppedUser) {
  const long u = AddUser(alice_, 60, kTen);
  const long demand = AddAttachment(u, 1, 0, 0);
  const long own = AddAttachment(u, 2, 0, 30, kTen);
  const long follows = AddAttachment(u, 3, 1, -1);
  data_.users[u].stopped = 1;

  // 10:00:30: the own interval is due; the stopped user is not synchronised.
  EXPECT_EQ(Step(kTen + 30), 1);
  EXPECT_EQ(RunsSince(0), std::vector<long>{own});
  // Suspended: its interval no longer runs it, NOW does.
  data_.attachments[own].suspended = 1;
  EXPECT_EQ(Step(kTen + 60), 0);
  data_.attachments[own].collectNow = 1;
  data_.attachments[demand].collectNow = 1;
  EXPECT_EQ(Step(kTen + 61), 1);
  EXPECT_EQ(RunsSince(1), (std::vector<long>{demand, own}));
  EXPECT_EQ(data_.attachments[demand].collectNow, 0);
  EXPECT_EQ(Step(kTen + 62), 0);

  // NOW for the stopped user synchronises it once, and its followers run.
  data_.users[u].synchNow = 1;
  const size_t mark = g_runs.size();
  EXPECT_EQ(Step(kTen + 70), 1);
  EXPECT_EQ(RunsSince(mark), std::vector<long>{follows});
  EXPECT_EQ(data_.users[u].synchNow, 0);
  EXPECT_EQ(Step(kTen + 180), 0);
  EXPECT_EQ(g_runs.size(), mark + 1);
}

TEST_F(Dispatch, AttachmentsOfADownEntityWaitUnlessTheirObjectIsPersistent) {
  const long u = AddUser(alice_, 60, 0);
  const long plain = AddAttachment(u, 1, 0, 0);
  const long kept = AddAttachment(u, 2, 1, 0);
  data_.attachments[plain].collectNow = 1;
  data_.attachments[kept].collectNow = 1;
  data_.objects[1].persistent = 1;
  data_.entities[0].state = TNUV_ENTITY_NOTCONNECTED;
  data_.entities[1].state = TNUV_ENTITY_NOTCONNECTED;
  EXPECT_EQ(Step(kTen), 1);
  EXPECT_EQ(RunsSince(0), std::vector<long>{kept});
  EXPECT_EQ(data_.attachments[plain].collectNow, 1);
  EXPECT_EQ(data_.entities[1].lastContact, 0);  // not connected: no contact
  data_.entities[0].state = TNUV_ENTITY_CONNECTED;
  EXPECT_EQ(Step(kTen + 1), 1);
  EXPECT_EQ(RunsSince(1), std::vector<long>{plain});
  EXPECT_EQ(data_.entities[0].lastContact, kTen + 1);
  EXPECT_EQ(data_.entities[0].lastAttempt, kTen + 1);
}

TEST_F(Dispatch, AFailedRunSendsTheStatusToItsUserAndThePassGoesOnNextCall) {
  const long u = AddUser(alice_, 60, 0);
  const long bad = AddAttachment(u, 1, 0, -1);
  const long good = AddAttachment(u, 2, 1, -1);
  g_failing.insert(bad);
  EXPECT_EQ(Step(kTen), -1);
  EXPECT_EQ(data_.resumeIndex, good);
  TSL_ResetStatus(0);
  EXPECT_EQ(Step(kTen + 3), 1);
  EXPECT_EQ(data_.resumeIndex, 0);
  const std::vector<Reply> batch = Batch(alice_);
  ASSERT_EQ(batch.size(), 4u);
  EXPECT_EQ(batch[0].type, TMSG_TYPE_BEGINSYNCH);
  EXPECT_EQ(batch[1].type, TMSG_TYPE_STATUSARRAY);
  EXPECT_NE(batch[1].data.find("Run of attachment 0 failed"), std::string::npos);
  EXPECT_EQ(batch[1].from.w[2], 11);  // from the agent's address with the object id
  EXPECT_EQ(batch[2].type, TMSG_TYPE_RESULT);
  EXPECT_EQ(batch[3].type, TMSG_TYPE_ENDSYNCH);
  EXPECT_EQ(Word(batch[3].data, 0), kTen);
}

TEST_F(Dispatch, EmptyTablesAndUsersWithoutAttachmentsGetNoSynch) {
  EXPECT_EQ(Step(kTen), 0);
  EXPECT_EQ(data_.resumeIndex, 0);
  EXPECT_EQ(data_.passTime, kTen);
  const long u = AddUser(alice_, 60, 0);
  AddAttachment(u, 1, 0, -1);
  data_.attachments[0].active = 0;  // detached: the user counts no attachment
  data_.users[u].attachmentCount = 0;
  AddUser(bob_, 60, 0);
  EXPECT_EQ(Step(kTen + 60), 0);
  EXPECT_TRUE(g_runs.empty());
  EXPECT_TRUE(Quiet(alice_));
  EXPECT_TRUE(Quiet(bob_));
}

TEST(NextDue, PeriodsAlignToWholeMultiples) {
  struct Case {
    int32_t last, period, due;
  } cases[] = {{0, 60, 0}, {kTen + 30, 60, kTen + 60}, {kTen, 60, kTen + 60}, {kTen + 59, 60, kTen + 60},
               {kTen + 7, 30, kTen + 30}, {kTen, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(TNUV_NextDue(c.last, c.period), c.due) << c.last << " " << c.period;
}

}  // namespace
