// The entity table in-process over a real server: connections at start and on demand,
// versions written back, keep-alive pings, the ENTITY_DISCONNECT / ENTITY_DOWN events and
// their reset at a session logged in as ALERTER, released attachments and their RELEASE
// message, persistent objects kept and prepared again, reconnections once per interval.
// Connects, pings and executions fail through the test driver behind the front API.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "nuv/collector.h"
#include "nuv/entities.h"
#include "nuv/tdbc.h"
#include "testkit/alerter_session.h"
#include "testkit/failing_tdbc.h"
#include "testkit/host_tools.h"
#include "testkit/install_tree.h"
#include "tsl/clock.h"
#include "tsl/entity.h"
#include "tsl/status.h"
#include "tsl/sysinfo.h"

namespace {

using testkit::AlertEvent;
using testkit::FailingTdbc;

// Default version of the records Define writes. The tests connect to this very host, so a record
// holding it meets no version change on connecting, and TNUV_ConnectEntity doesn't answer -5.
std::string HostVersion() {
  char v[32] = {};
  TSL_GetSystemOSVer(v, sizeof v);
  return v;
}

// Counts overlapping matches too, as each search resumes one character after the last hit: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Three logins share one server: admin_ sets things up, agent_ lends its session to the collector
// data, and user_ is the attached client that would get a RELEASE. alerter_ records the events.
// Tests drive the TNUV_ functions directly on data_ and move time with the clock offset, so no
// interval is really waited for.
class EntityConnections : public ::testing::Test {
 protected:
  // The order matters: the server runs before the logins, the configuration is written before the
  // log is opened from it, and TNUV_Init takes both. The status stack and clock offset outlive a
  // test, so they are reset first.
  void SetUp() override {
    TSL_ResetStatus(1);
    TSL_ClockSetOffset(0);
    // Events go to the object ALERTER: an agent of that name (never started) makes the
    // server resolve it here, to the session logged in as ALERTER.
    tree_.DefineAgent("ALERTER", testkit::TestProgram("test_agent"), 0, "ALERTER");
    ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
    ASSERT_TRUE(admin_.Login(server_, "ADMIN", testkit::kAdminPassword)) << tree_.Log("QOR");
    ASSERT_TRUE(alerter_.Start(server_, admin_)) << tree_.Log("QOR");
    ASSERT_TRUE(agent_.Login(server_, "ADMIN", testkit::kAdminPassword));
    ASSERT_TRUE(testkit::CreateUser(admin_, "bob", "Bob-Pw12", "user"));
    ASSERT_TRUE(user_.Login(server_, "bob", "Bob-Pw12"));

    // The agent's system database: entity records and its log's folder.
    sys_ = TSL_CfgOpen((dir_.path() + "/vzkscom.cfg").c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(sys_));
    // Same prefix as the entity names that Define and Entry build, "QORT.".
    Str("QOR_INFO", "QorName", "QORT");
    Str("LOGFILE/DEFAULT", "PATH", dir_.path());
    const int32_t one = 1;
    ASSERT_GE(TSL_CfgWrite(sys_, "LOGFILE/DEFAULT", "LOGGING", T_LONG, 4, &one), 0);
    log_ = TSL_LogOpen(sys_, "NUV");
    ASSERT_NE(log_, nullptr);

    // The driver is one shared instance. Clearing its switches and counters here lets a test
    // compare connects and pings with absolute numbers.
    FailingTdbc::Get().Reset();
    FailingTdbc::Get().Install();
    data_ = TNUV_Init(sys_, log_, "NUV");
    ASSERT_NE(data_, nullptr);
    // Borrowed: agent_ keeps ownership of the session. EventsUpToMarker sends over the same one,
    // which is what puts its marker behind the events of the step before.
    data_->session = agent_.get();
    // Drops the entries left by the set-up, so that Stack() starts with what the test itself
    // causes.
    TSL_ResetStatus(0);
  }
  // Runs backwards through SetUp. The collector data goes first, while the test driver its
  // connections came through is still installed and the log and configuration it was given are
  // still open.
  void TearDown() override {
    TNUV_FreeCollData(data_);
    FailingTdbc::Get().Remove();
    FailingTdbc::Get().Reset();
    TSL_LogClose(log_);
    TSL_CfgClose(sys_);
    TSL_ClockSetOffset(0);
    TSL_ResetStatus(1);
  }
  void Str(const char* parent, const char* name, const std::string& value) {
    ASSERT_GE(TSL_CfgWrite(sys_, parent, name, T_STRING, static_cast<long>(value.size() + 1), value.c_str()), 0);
  }
  // Writes the record and returns it as read back, so a test hands TNUV_ConnectEntity what the
  // database holds and not its own copy. By default the entity is local, of the collector's own
  // type and at the current version; a test changes just the property it is about.
  TSL_ENTITY Define(const std::string& name, long keepAlive, long remote = 0, long type = TSL_ENT_NUV,
                    const std::string& version = HostVersion()) {
    TSL_ENTITY e{};
    std::snprintf(e.name, sizeof e.name, "QORT.%s", name.c_str());
    e.type = type;
    e.remote = remote;
    e.keepAlive = keepAlive;
    std::snprintf(e.connectString, sizeof e.connectString, "host");
    std::snprintf(e.version, sizeof e.version, "%s", version.c_str());
    EXPECT_EQ(TSL_WriteEntityInfo(sys_, &e), 0);
    TSL_ENTITY read{};
    EXPECT_EQ(TSL_GetEntityInfo(sys_, e.name, &read), 0);
    return read;
  }
  // Finds the first used slot with that name, ignoring case. Slots with entityType 0 are free and
  // are skipped, whatever name they hold. The pointer leads into the table itself, so a test that
  // keeps it sees the changes of later steps.
  TNUV_ENTITYCONN* Entry(const std::string& name) {
    for (TNUV_ENTITYCONN& e : data_->entities)
      if (e.entityType != 0 && strcasecmp(e.entityName, ("QORT." + name).c_str()) == 0) return &e;
    return nullptr;
  }
  // Releasing an entry sets its entityType to 0 and leaves the slot in the table, so the table's
  // size would not tell how many entities are held.
  long InUse() const {
    return std::count_if(data_->entities.begin(), data_->entities.end(),
                         [](const TNUV_ENTITYCONN& e) { return e.entityType != 0; });
  }
  std::string Log() { return testkit::ReadWholeFile(dir_.path() + "/NUV.log"); }
  // One "location text" string for each entry. With nested failures the outermost message comes
  // first and the driver call's last, as the failed start of QORT.DOWN shows.
  std::vector<std::string> Stack() {
    std::vector<std::string> out;
    for (const TSL_STATUS& s : tsl::StatusEntries()) out.push_back(std::to_string(s.location) + " " + s.text);
    return out;
  }
  // Events come in order: a marker event sent after a step shows that the step sent no more.
  std::vector<AlertEvent> EventsUpToMarker() {
    // Static, so no two markers in this process have the same text and a wait can't be ended by an
    // earlier one.
    static int marker = 0;
    const std::string text = "marker " + std::to_string(++marker);
    EXPECT_EQ(TSESS_SendAlertEvent(agent_.get(), "MARK", 1, 0, "MARK", nullptr, text.c_str(), 0, nullptr), 0)
        << testing::PrintToString(Stack());
    EXPECT_TRUE(testkit::Eventually([&] {
      for (const AlertEvent& e : alerter_.records())
        if (e.text == text) return true;
      return false;
    }, 60000));
    std::vector<AlertEvent> out;
    for (const AlertEvent& e : alerter_.records()) {
      if (e.id == "MARK") continue;
      out.push_back(e);
    }
    return out;
  }
  // An object of the entity's collection with one active attachment of the user.
  void AttachObject(long entityIndex, int32_t objectId, int32_t persistent) {
    TNUV_ENTITYCONN& e = data_->entities[static_cast<size_t>(entityIndex)];
    data_->objects.assign(1, TNUV_OBJECT{});
    TNUV_OBJECT& o = data_->objects[0];
    o.objectId = objectId;
    std::memcpy(o.entityName, e.entityName, sizeof o.entityName);
    std::strcpy(o.collectionName, "PROCESSES");
    o.commandType = 1;
    o.command = "@PROCESSES";
    o.entityIndex = static_cast<int32_t>(entityIndex);
    o.referenceCount = 1;
    o.persistent = persistent;
    o.commandHandle = TDBC_AllocCmdHandle(e.connection);
    ASSERT_NE(o.commandHandle, nullptr);
    ASSERT_EQ(TNUV_PrepareObject(data_, &o), 0);
    e.objectCount = 1;
    const TMSG_TRIPLE u = user_.own();
    data_->users.assign(1, TNUV_USER{});
    data_->users[0].address[0] = u.w[0];
    data_->users[0].address[1] = u.w[1];
    data_->users[0].attachmentCount = 1;
    data_->attachments.assign(1, TNUV_ATTACHMENT{});
    TNUV_ATTACHMENT& a = data_->attachments[0];
    std::memcpy(a.address, u.w, sizeof a.address);
    // Comes back as the command id of the RELEASE message, which is how the test recognises the
    // attachment it belongs to.
    a.commandId = TMSG_CMDID{77, 5};
    a.objectIndex = 0;
    a.userIndex = 0;
    a.active = 1;
  }

  // server_ is built from tree_, so tree_ must be declared before it. Destruction runs the other
  // way: the sessions go before the server, and the server before its tree.
  testkit::InstallTree tree_;
  testkit::QorServer server_{tree_};
  testkit::Session admin_, agent_, user_;
  testkit::AlerterSession alerter_;
  testkit::TempDir dir_;
  HCFG sys_ = nullptr;
  TSL_LOG* log_ = nullptr;
  COLLDATA* data_ = nullptr;
};

// Of the 16 records two qualify, KEPT and the long name ending in 11. IDLE has no interval, FAR is
// remote, OTHER has another type, and the other eleven long names have interval 0. The twelve long
// names take 398 characters together.
TEST_F(EntityConnections, StartConnectsLocalEntitiesOfItsTypeThatNeedKeepingAlive) {
  Define("KEPT", 60);
  Define("IDLE", 0);
  Define("FAR", 60, 1);
  Define("OTHER", 60, 0, TSL_ENT_VUV);
  // Entity names of far more than 256 bytes in all: the last one is still seen.
  for (int i = 0; i < 12; ++i) Define("AN_ENTITY_WITH_A_LONG_NAME_" + std::to_string(i), i == 11 ? 60 : 0);
  EXPECT_EQ(TNUV_StartEntityMonitors(data_), 0) << testing::PrintToString(Stack());
  EXPECT_EQ(InUse(), 2);
  EXPECT_NE(Entry("AN_ENTITY_WITH_A_LONG_NAME_11"), nullptr);
  const TNUV_ENTITYCONN* e = Entry("KEPT");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->state, TNUV_ENTITY_CONNECTED);
  EXPECT_NE(e->connection, nullptr);
  EXPECT_EQ(e->keepAlive, 60);
  EXPECT_EQ(e->entityType, TSL_ENT_NUV);
  EXPECT_STREQ(e->connectString, "host");
  EXPECT_STREQ(e->version, HostVersion().c_str());
  EXPECT_EQ(e->lastContact, e->lastAttempt);
  EXPECT_EQ(e->downReported, 0);
  EXPECT_EQ(FailingTdbc::Get().connects, 2);
  // Leaves KEPT as the sole entity, so the ping counts below are its own.
  TNUV_ReleaseConnections(data_, "QORT.AN_ENTITY_WITH_A_LONG_NAME_11", nullptr);

  // Pinged once its interval has passed since the last attempt, not before.
  const int32_t start = e->lastAttempt;
  // TSL_ClockNow already includes the offset, so the current one is added back to get a new offset
  // from real time. With start 1000, now 1005 and offset 0 the new offset is 54, and the clock
  // reads 1059.
  TSL_ClockSetOffset(start + 59 - TSL_ClockNow() + TSL_ClockOffset());
  EXPECT_EQ(TNUV_KeepAliveStep(data_, data_->session, 1), 0);
  EXPECT_EQ(FailingTdbc::Get().pings, 0);
  TSL_ClockSetOffset(TSL_ClockOffset() + 1);
  EXPECT_EQ(TNUV_KeepAliveStep(data_, data_->session, 1), 0);
  EXPECT_EQ(FailingTdbc::Get().pings, 1);
  // Not an exact match, because real seconds may pass between setting the clock and the ping.
  EXPECT_GE(Entry("KEPT")->lastAttempt, start + 60);
  EXPECT_EQ(Entry("KEPT")->lastContact, Entry("KEPT")->lastAttempt);

  // A lost ping: disconnect raised, and the immediate reconnection succeeds without ENTITY_DOWN.
  FailingTdbc::Get().failPing = true;
  TSL_ClockSetOffset(TSL_ClockOffset() + 60);
  // Taken before the step, since the reconnection in it sets a new lastAttempt.
  const int32_t lastGood = Entry("KEPT")->lastAttempt;
  EXPECT_EQ(TNUV_KeepAliveStep(data_, data_->session, 1), 0);
  FailingTdbc::Get().failPing = false;
  EXPECT_EQ(Entry("KEPT")->state, TNUV_ENTITY_CONNECTED);
  // Two connects at the start and one reconnection. failPing stays set during the step but affects
  // pings alone, so the connect goes through.
  EXPECT_EQ(FailingTdbc::Get().connects, 3);
  const auto events = EventsUpToMarker();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, "ENTITY_DISCONNECT");
  EXPECT_EQ(events[0].notifyType, 1);
  EXPECT_EQ(events[0].object, "QORT.KEPT");
  EXPECT_FALSE(events[0].hasKeys);
  EXPECT_EQ(events[0].text, "Connection to entity QORT.KEPT is disconnected, resetting");
  EXPECT_EQ(events[0].time, lastGood);  // the last attempt: the failed ping is none
  EXPECT_NE(Log().find("Lost Connection to Entity QORT.KEPT, all attachments will be released"), std::string::npos)
      << Log();
}

// Follows one entity from a failed start through several intervals to its recovery. Events mark
// the changes of state, whereas the log gets an entry for each failed attempt.
TEST_F(EntityConnections, AnEntityThatStaysDownIsRetriedAndLoggedOncePerInterval) {
  Define("DOWN", 60);
  FailingTdbc::Get().failConnect = true;
  EXPECT_EQ(TNUV_StartEntityMonitors(data_), -1);
  const auto stack = Stack();
  ASSERT_EQ(stack.size(), 3u);
  EXPECT_EQ(stack[0], "10280020 Error logging into entity QORT.DOWN");
  EXPECT_EQ(stack[1], "10110040 Error connecting to entity QORT.DOWN");
  EXPECT_EQ(stack[2], "9030040 Error occured in TDBC_ConnectEx");
  TSL_ResetStatus(0);
  // It stays in the table, not connected, for the keep-alive step.
  ASSERT_NE(Entry("DOWN"), nullptr);
  EXPECT_EQ(Entry("DOWN")->state, TNUV_ENTITY_NOTCONNECTED);
  EXPECT_EQ(Entry("DOWN")->connection, nullptr);

  // The first pass raises the disconnect, retries at once and raises ENTITY_DOWN.
  const int32_t first = static_cast<int32_t>(TSL_ClockNow());
  EXPECT_EQ(TNUV_CollectorIdle(data_), 1);
  EXPECT_EQ(Entry("DOWN")->downReported, 1);
  auto events = EventsUpToMarker();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].id, "ENTITY_DISCONNECT");
  EXPECT_EQ(events[1].id, "ENTITY_DOWN");
  EXPECT_EQ(events[1].notifyType, 2);
  EXPECT_EQ(events[1].object, "QORT.DOWN");
  EXPECT_EQ(events[1].text, "Entity QORT.DOWN is unavailable, Connect Error: 10061, Connection refused");
  EXPECT_GE(events[1].time, first);
  EXPECT_FALSE(events[1].hasKeys);

  // Passes within the interval try nothing; each interval one attempt and one log entry.
  const std::string line = "Error connecting to entity QORT.DOWN: Error 10061: Connection refused";
  const int32_t attempt = Entry("DOWN")->lastAttempt;
  // Counted from the first pass's attempt, the steps at 60 and 120 are due; those at 1 to 59, 61
  // to 119 and 121 are not. With the first pass that makes 3 log entries, and with the connect at
  // the start 4 connects. The start's own failure went to the status stack in another wording, so
  // it isn't counted in the log.
  for (const int step : {1, 10, 30, 59, 60, 61, 90, 119, 120, 121}) {
    // Back to real time first, so that the next line can take the difference to the wanted time as
    // the whole offset.
    TSL_ClockSetOffset(0);
    TSL_ClockSetOffset(attempt + step - TSL_ClockNow());
    TNUV_CollectorIdle(data_);
  }
  EXPECT_EQ(Count(Log(), line), 3u) << Log();
  EXPECT_EQ(Count(Log(), "Error processing keepalive queue"), 3u);
  EXPECT_EQ(FailingTdbc::Get().connects, 4);
  EXPECT_EQ(EventsUpToMarker().size(), 2u);  // no further ENTITY_DOWN while it stays down

  // Back: the reset is ENTITY_DOWN with notify type 3, timed at the attempt.
  FailingTdbc::Get().failConnect = false;
  TSL_ClockSetOffset(0);
  // One interval after the attempt at 120, so this step is due.
  TSL_ClockSetOffset(attempt + 180 - TSL_ClockNow());
  EXPECT_EQ(TNUV_KeepAliveStep(data_, data_->session, 1), 0);
  const TNUV_ENTITYCONN* e = Entry("DOWN");
  EXPECT_EQ(e->state, TNUV_ENTITY_CONNECTED);
  EXPECT_EQ(e->downReported, 0);
  EXPECT_EQ(e->lastContact, e->lastAttempt);
  EXPECT_STREQ(e->version, HostVersion().c_str());
  events = EventsUpToMarker();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].id, "ENTITY_DOWN");
  EXPECT_EQ(events[2].notifyType, 3);
  EXPECT_EQ(events[2].text, "Entity QORT.DOWN is back online");
  EXPECT_EQ(events[2].time, e->lastAttempt);
}

// Uncut, the text would have 246 characters: 126 up to the driver's x's and 120 of those, of which
// 65 remain.
TEST_F(EntityConnections, EventTextsAreCutAt191WithoutLineEnds) {
  const std::string name(50, 'N');
  Define(name, 30);
  FailingTdbc::Get().failConnect = true;
  FailingTdbc::Get().SetError(2003, "Can't connect\r\nto the host: " + std::string(120, 'x'));
  EXPECT_EQ(TNUV_StartEntityMonitors(data_), -1);
  TSL_ResetStatus(0);
  EXPECT_EQ(TNUV_KeepAliveStep(data_, data_->session, 1), -1);
  const auto events = EventsUpToMarker();
  ASSERT_EQ(events.size(), 2u);
  const std::string want = "Entity QORT." + name + " is unavailable, Connect Error: 2003, Can't connectto the host: ";
  // The line ends are dropped before the cut. Cutting first and then removing the two characters
  // would leave 189.
  EXPECT_EQ(events[1].text.size(), 191u);
  EXPECT_EQ(events[1].text.substr(0, want.size()), want);
  EXPECT_EQ(events[1].text.find_first_of("\r\n"), std::string::npos);
  // The status entry keeps the driver's text as it came (within its own width).
  EXPECT_NE(Stack()[0].find("Error connecting to entity QORT." + name + ": Error 2003: Can't connect\r\n"),
            std::string::npos);
}

// With keepAlive 0 and no persistent object nothing asks for the entity any more, so the step
// clears its entry, the object and the attachment instead of reconnecting.
TEST_F(EntityConnections, ALostEntityWithoutKeepAliveReleasesItsAttachmentsAndIsForgotten) {
  const TSL_ENTITY rec = Define("ONCE", 0);
  const int32_t none[3] = {};
  const long index = TNUV_ConnectEntity(data_, &rec, TNUV_CONNECT_PUBLIC, nullptr, nullptr, none, data_->session,
                                        nullptr, 0, 1);
  ASSERT_GE(index, 0);
  AttachObject(index, 4, 0);
  // The collection's execution finds the connection lost.
  FailingTdbc::Get().failExecute = true;
  // A failed execution is what breaks the connection here; TNUV_EntityState then notices it and
  // reports the loss.
  EXPECT_EQ(TDBC_Execute(data_->objects[0].commandHandle), -1);
  TSL_ResetStatus(0);
  EXPECT_EQ(TNUV_EntityState(&data_->entities[static_cast<size_t>(index)], 1), TNUV_ENTITY_NOTCONNECTED);
  EXPECT_EQ(Stack()[0], "10300010 Lost Connection to Entity QORT.ONCE, all attachments will be released");
  TSL_ResetStatus(0);

  // 0 although the entity is gone: letting it go is no failure, unlike a reconnection that fails.
  EXPECT_EQ(TNUV_KeepAliveStep(data_, data_->session, 1), 0);
  EXPECT_EQ(InUse(), 0);
  EXPECT_EQ(data_->objects[0].objectId, 0);
  EXPECT_EQ(data_->objects[0].commandHandle, nullptr);
  EXPECT_EQ(data_->attachments[0].address[0], 0);
  EXPECT_EQ(data_->users[0].attachmentCount, 0);
  EXPECT_EQ(FailingTdbc::Get().connects, 1);  // not connected again

  const testkit::Reply release = user_.Next(30000);
  EXPECT_EQ(release.type, TMSG_TYPE_COMMAND);
  // The length is given because the message includes its terminating zero; built from the literal
  // alone the string would end after 7 characters.
  EXPECT_EQ(release.data, std::string("RELEASE\0", 8));
  EXPECT_EQ(release.cmdId.session, 77);
  EXPECT_EQ(release.cmdId.sequence, 5);
  // The sender address carries the object id given to AttachObject, next to the agent's own w[1].
  EXPECT_EQ(release.from.w[2], 4);
  EXPECT_EQ(release.from.w[1], agent_.own().w[1]);
  const auto events = EventsUpToMarker();
  // No ENTITY_DOWN follows, as no reconnection was tried that could fail.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, "ENTITY_DISCONNECT");
  EXPECT_EQ(events[0].text, "Connection to entity QORT.ONCE is disconnected, resetting");
}

// The record asks for no keep-alive, yet the persistent object needs its entity back. The entry
// therefore gets an interval of its own, and object, attachment and command handle outlive the
// connection.
TEST_F(EntityConnections, APersistentObjectKeepsItsEntityRetriedEvery120Seconds) {
  const TSL_ENTITY rec = Define("KEEP", 0);
  const int32_t none[3] = {};
  const long index = TNUV_ConnectEntity(data_, &rec, TNUV_CONNECT_PUBLIC, nullptr, nullptr, none, data_->session,
                                        nullptr, 0, 1);
  ASSERT_GE(index, 0);
  AttachObject(index, 9, 1);
  HCMD cmd = data_->objects[0].commandHandle;
  FailingTdbc::Get().failExecute = true;
  // Makes the step's immediate reconnection fail as well, so that the state between two
  // connections can be looked at.
  FailingTdbc::Get().failConnect = true;
  EXPECT_EQ(TDBC_Execute(cmd), -1);
  TNUV_EntityState(&data_->entities[static_cast<size_t>(index)], 1);
  TSL_ResetStatus(0);

  EXPECT_EQ(TNUV_KeepAliveStep(data_, data_->session, 1), -1);
  TNUV_ENTITYCONN* e = Entry("KEEP");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->keepAlive, TNUV_PERSIST_KEEPALIVE);
  EXPECT_EQ(e->connection, nullptr);
  EXPECT_EQ(e->downReported, 1);
  EXPECT_EQ(e->objectCount, 0);
  // The object and its attachment stay, its handle unbound from the freed connection.
  EXPECT_EQ(data_->objects[0].objectId, 9);
  EXPECT_EQ(data_->objects[0].commandHandle, cmd);
  // The handle outlives the connection it was allocated on, so it must not go on pointing at it.
  EXPECT_EQ(cmd->conn, nullptr);
  EXPECT_EQ(data_->attachments[0].active, 1);
  auto events = EventsUpToMarker();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].id, "ENTITY_DISCONNECT");
  EXPECT_EQ(events[1].id, "ENTITY_DOWN");

  // 120 seconds later it is back: bound to the new connection and prepared again.
  FailingTdbc::Get().failConnect = false;
  FailingTdbc::Get().failExecute = false;
  const int32_t attempt = e->lastAttempt;
  TSL_ClockSetOffset(attempt + 119 - TSL_ClockNow() + TSL_ClockOffset());
  // A step that finds nothing due returns 0 even while the entity is down, so the state is checked
  // as well.
  EXPECT_EQ(TNUV_KeepAliveStep(data_, data_->session, 1), 0);
  EXPECT_EQ(e->state, TNUV_ENTITY_NOTCONNECTED);
  TSL_ClockSetOffset(TSL_ClockOffset() + 1);
  EXPECT_EQ(TNUV_KeepAliveStep(data_, data_->session, 1), 0);
  EXPECT_EQ(e->state, TNUV_ENTITY_CONNECTED);
  ASSERT_NE(e->connection, nullptr);
  EXPECT_EQ(cmd->conn, e->connection);
  // The test doesn't prepare the command again itself. That it executes shows the reconnection
  // did.
  EXPECT_EQ(TDBC_Execute(cmd), 1);
  EXPECT_GT(TDBC_GetResultNumRows(cmd), 0);
  EXPECT_EQ(TDBC_FreeResults(cmd), 0);
  events = EventsUpToMarker();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].notifyType, 3);
  // No RELEASE reached the user: the next message it gets is one sent now.
  agent_.Send(TMSG_TYPE_COMMAND, user_.own(), std::string("AFTER\0", 6));
  EXPECT_EQ(user_.Next(30000).data, std::string("AFTER\0", 6));
}

// -5 is a notice and not a failure to connect: the entry is connected, and both the table and the
// stored record hold the new version. A caller that treats every negative answer as "not
// connected" would be wrong here.
TEST_F(EntityConnections, AVersionChangeIsWrittenBackAndAnsweredMinus5) {
  const TSL_ENTITY rec = Define("VER", 0, 0, TSL_ENT_NUV, "0.1");
  FailingTdbc::Get().SetVersion("7.7.7");
  const int32_t none[3] = {};
  EXPECT_EQ(TNUV_ConnectEntity(data_, &rec, TNUV_CONNECT_PUBLIC, nullptr, nullptr, none, data_->session, nullptr, 0, 1),
            -5);
  TSL_STATUS last{};
  ASSERT_EQ(TSL_GetLastStatus(&last), 0);
  EXPECT_EQ(last.location, 10110060);
  EXPECT_EQ(last.rc, -5);
  EXPECT_STREQ(last.text, "Version changed on entity QORT.VER, updating");
  TSL_ResetStatus(0);
  // The connection stays open.
  ASSERT_NE(Entry("VER"), nullptr);
  EXPECT_EQ(Entry("VER")->state, TNUV_ENTITY_CONNECTED);
  EXPECT_STREQ(Entry("VER")->version, "7.7.7");
  TSL_ENTITY now{};
  // Read again because rec still holds "0.1"; connecting with it would meet the version change
  // once more.
  ASSERT_EQ(TSL_GetEntityInfo(sys_, "QORT.VER", &now), 0);
  EXPECT_STREQ(now.version, "7.7.7");
  // The same version again is no change.
  EXPECT_GE(TNUV_ConnectEntity(data_, &now, TNUV_CONNECT_PUBLIC, nullptr, nullptr, none, data_->session, nullptr, 0, 1),
            0);
}

// A public and a private connection to the same entity take separate entries, told apart at
// release by the owner's three words. TNUV_ReleaseConnections returns how many entries it
// released.
TEST_F(EntityConnections, PrivateConnectionsAndReleasesByNameAndOwner) {
  const TSL_ENTITY x = Define("X", 0), y = Define("Y", 0);
  // owner and other differ in the last word alone, so a release that ignored it would hit the
  // wrong connection.
  const int32_t none[3] = {}, owner[3] = {7, 12, 3}, other[3] = {7, 12, 4};
  EXPECT_EQ(TNUV_ConnectEntity(data_, &x, TNUV_CONNECT_PRIVATE, "", "pw", owner, nullptr, nullptr, 0, 1), -1);
  EXPECT_EQ(Stack()[0], "10110010 User ID and password must be specified for PRIVATE logons");
  TSL_ResetStatus(0);
  const long pub = TNUV_ConnectEntity(data_, &x, TNUV_CONNECT_PUBLIC, nullptr, nullptr, none, nullptr, nullptr, 0, 1);
  const long priv = TNUV_ConnectEntity(data_, &x, TNUV_CONNECT_PRIVATE, "sam", "Secret-1", owner, nullptr, nullptr, 0, 2);
  ASSERT_GE(pub, 0);
  ASSERT_GE(priv, 0);
  EXPECT_STREQ(data_->entities[static_cast<size_t>(priv)].userId, "sam");
  EXPECT_EQ(data_->entities[static_cast<size_t>(priv)].owner[2], 3);
  ASSERT_GE(TNUV_ConnectEntity(data_, &y, TNUV_CONNECT_PUBLIC, nullptr, nullptr, none, nullptr, nullptr, 0, 1), 0);
  // Without the keep flag a failed connect leaves nothing behind.
  FailingTdbc::Get().failConnect = true;
  EXPECT_EQ(TNUV_ConnectEntity(data_, &y, TNUV_CONNECT_PUBLIC, nullptr, nullptr, none, nullptr, nullptr, 0, 1), -1);
  TSL_ResetStatus(0);
  // The public and private ones of X and the first one of Y. The failed second connect to Y added
  // no entry and took none away.
  EXPECT_EQ(InUse(), 3);
  EXPECT_EQ(TNUV_ReleaseConnections(data_, "qort.x", other), 0);
  // The name matches in lower case. The public connection to X has the same name but not this
  // owner, so it stays and the answer is 1.
  EXPECT_EQ(TNUV_ReleaseConnections(data_, "qort.x", owner), 1);
  EXPECT_EQ(data_->entities[static_cast<size_t>(priv)].entityType, 0);
  // Without a name the owner alone decides: the all-zero owner fits the public connections to X
  // and Y.
  EXPECT_EQ(TNUV_ReleaseConnections(data_, nullptr, none), 2);
  EXPECT_EQ(InUse(), 0);
}

}  // namespace
