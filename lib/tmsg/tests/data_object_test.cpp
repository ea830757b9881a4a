// Data objects against a scripted QOR and agent on loopback: opening and sharing, the
// commands on the wire, results and instances, malformed results, filters, sorting and the
// row and cell access.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../data_object_internal.h"  // the object records the tests look into
#include "data_object_peer.h"
#include "tmsg/data_object.h"
#include "tmsg/session.h"
#include "tsl/bytes.h"
#include "tsl/cfg.h"
#include "tsl/status.h"

using dotest::Col;
using dotest::kAgentSession;
using dotest::kQor;

namespace {

// Handle and event of each callback, in order of arrival. It outlives a single test, so SetUp
// clears it.
std::vector<std::pair<HTDATA, long>> g_events;
void Record(HTDATA h, long event) { g_events.emplace_back(h, event); }

// Looks through all the entries held, not just the latest, and matches part of the text. An entry
// left by an earlier step would satisfy it too, which is why tests reset the status before a step
// whose message they check.
bool HasStatus(const std::string& text) {
  for (const TSL_STATUS& e : tsl::StatusEntries()) {
    if (std::strstr(e.text, text.c_str()) != nullptr) return true;
  }
  return false;
}

std::string TopText() {
  TSL_STATUS e{};
  TSL_GetLastStatus(&e);
  return e.text;
}

// The columns of the test collection: NAME (row id), VALUE, LOAD; rows of 28 bytes.
const std::vector<Col> kCols = {{"NAME", 11, 16, 0}, {"VALUE", 3, 4, 16}, {"LOAD", 6, 8, 20}};
// The last column starts at byte 20 and is 8 long, which makes 28. Blocks built with this length
// have exactly the room that the dictionary asks for.
constexpr int32_t kRowLength = 28;

std::vector<unsigned char> Row(const std::string& name, int32_t value, double load) {
  std::vector<unsigned char> r(kRowLength, 0);
  // A name of 16 characters or more fills the field and leaves no terminating zero.
  std::memcpy(r.data(), name.data(), std::min<size_t>(name.size(), 16));
  std::memcpy(r.data() + 16, &value, 4);
  // LOAD begins at byte 20, which is not a multiple of 8, so its bytes are copied instead of being
  // stored through a double pointer.
  std::memcpy(r.data() + 20, &load, 8);
  return r;
}

// The base tells the rows of different results apart: Rows(2, 40) gives row40 and row41 with VALUE
// 40 and 41 and LOAD 10.0 and 10.25. Quarters are exact in binary, so comparisons on LOAD have no
// rounding to allow for.
std::vector<std::vector<unsigned char>> Rows(int n, int base = 0) {
  std::vector<std::vector<unsigned char>> rows;
  for (int i = 0; i < n; ++i) rows.push_back(Row("row" + std::to_string(base + i), base + i, (base + i) / 4.0));
  return rows;
}

// Gives each test a fresh peer, a logged-in session and an empty directory. The usual course is to
// open an object, wait until the peer has its attach, look that attach up with AttachOf, and send
// results addressed from it with Round or Deliver, which also run them through the session.
class DataObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    TSL_ResetStatus(1);
    g_events.clear();
    char tmpl[] = "/tmp/data_object_test_XXXXXX";
    // mkdtemp writes the final name into the array, so the path is copied to dir_ only after it
    // has succeeded.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    s_ = TSESS_Allocate();
    ASSERT_FALSE(TIPC_IsBadPointer(s_));
    TSESS_LOGIN l{};
    std::strcpy(l.loginId, "ops1");
    std::strcpy(l.password, "secret");
    ASSERT_EQ(TSESS_Login(s_, peer_.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, 5000), 0);
    // Clears what the login reported, so that a test starts with no status entries of the setup.
    TSL_ResetStatus(0);
  }
  void TearDown() override {
    // The objects are closed while the session and the peer still exist, since closing sends
    // release commands and the agent detach has an answer. The session goes before the
    // configuration that it was given.
    TDATA_CloseAll(s_);
    for (TIPC_MSG* m : others_) TSESS_FreeMessage(m);
    TSESS_Free(s_);
    if (cfg_ != nullptr) TSL_CfgClose(cfg_);
    std::error_code ec;
    // With an error code, remove_all reports a failure without throwing, so a leftover directory
    // does not fail the test.
    std::filesystem::remove_all(dir_, ec);
  }

  // The database is created and handed to the session at the first definition only; a test that
  // defines nothing runs without one. Definitions have to be written before the open that should
  // find them.
  void Define(const std::string& parent, const char* name, const std::string& value) {
    if (cfg_ == nullptr) {
      cfg_ = TSL_CfgOpen((dir_ + "/do.cfg").c_str(), TSL_CFG_READWRITE);
      TSESS_SetConfig(s_, cfg_);
    }
    // The stored length counts the terminating zero.
    TSL_CfgWrite(cfg_, parent.c_str(), name, T_STRING, static_cast<long>(value.size() + 1), value.c_str());
  }

  // In these tests kind 2 goes with three-part paths such as Q1.AG1.CPU, and kind 0 with five-part
  // ones such as Q1.AG1.T1.E1.CPU. A failed open comes back as a bad pointer, not as an exception
  // or an assertion here.
  HTDATA Open(const char* path, long kind = 2, const char* parms = nullptr) {
    TDATA_TARGET t;
    t.callback = Record;
    return TDATA_Open(s_, path, kind, parms, t, TDATA_NOTIFY_CALLBACK);
  }

  // Takes the next `count` messages as they arrive (up to a generous deadline); what the
  // data objects leave is kept aside.
  void Pump(size_t count = 1) {
    // One variable serves both sides: PumpUntil raises it for each message taken and the condition
    // reads it by reference. Messages that do not belong to a data object count as well, so the
    // number given has to include them.
    size_t taken = 0;
    PumpUntil([&] { return taken >= count; }, &taken);
  }
  // Takes messages until done() holds (or a generous deadline); *taken counts them.
  template <class F>
  bool PumpUntil(F done, size_t* taken = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < end) {
      TIPC_MSG* m = TSESS_GetMessage(s_, TMSGQ_OLDEST, nullptr, 1, 1, 100);
      // An empty read is no failure; the loop tries again until the deadline, and a slow machine
      // only makes the test slower.
      if (m == nullptr || TIPC_IsBadPointer(m)) continue;
      if (taken != nullptr) ++*taken;
      // A return of 0 means that no data object took the message. It then stays with the test,
      // which keeps it in others_ until TearDown frees it.
      if (TDATA_ProcessMessage(s_, m) == 0) others_.push_back(m);
    }
    // Asks once more, so a condition met by the very last message still counts.
    return done();
  }

  // The attach of a collection as the agent saw it: the command id and the client's triple.
  dotest::Received AttachOf(const std::string& prefix) {
    for (const auto& r : peer_.Commands()) {
      // The first match wins, and the prefix also fits an attach with parameters, such as "attach
      // Q1.AG1.CPU ; REFRESH = 10". The agent's own attach is skipped by its synch clause.
      if (r.text.rfind("attach " + prefix, 0) == 0 && r.text.find(" synch = ") == std::string::npos) return r;
    }
    // An attach that has not arrived yet gives an empty record with zero addresses, so callers
    // wait with WaitCommands first.
    return {};
  }

  // Stands for the address of one collection at the agent. Tests with two collections use 5 and 6
  // to keep them apart.
  TMSG_TRIPLE AgentObject(int32_t id = 5) const { return {{kQor, kAgentSession, id}}; }

  // One synchronised round of the agent: begin-synch, the message, end-synch.
  void Round(const dotest::Received& a, int32_t synch, long type, const std::vector<unsigned char>& data, int32_t objectId = 5) {
    const TMSG_TRIPLE agent{{kQor, kAgentSession, 0}};
    // The bracket goes to the client's session, with 0 as the third word and no command id, while
    // the result goes to the object's own triple under the id of its attach.
    peer_.Send(TMSG_TYPE_BEGINSYNCH, {0, 0}, agent, {{a.from.w[0], a.from.w[1], 0}}, dotest::Long(synch));
    peer_.Send(type, a.id, AgentObject(objectId), a.from, data);
    peer_.Send(TMSG_TYPE_ENDSYNCH, {0, 0}, agent, {{a.from.w[0], a.from.w[1], 0}}, dotest::Long(0));
    // Returns when all three messages have been processed, so the caller can check events and
    // instances straight away.
    Pump(3);
  }
  // Sends a single message outside a bracket of its own and processes it before returning.
  void Deliver(const dotest::Received& a, long type, const std::vector<unsigned char>& data) {
    peer_.Send(type, a.id, AgentObject(), a.from, data);
    Pump();
  }

  long Events(HTDATA h, long event) const {
    long n = 0;
    // The comparison binds tighter than the addition, so each matching entry adds 1 and the others
    // 0.
    for (const auto& e : g_events) n += e.first == h && e.second == event;
    return n;
  }

  // The rows of a view as (NAME, VALUE) through TDATA_GetRows.
  std::vector<std::string> Names(HTDATA h, long view = 0) {
    // Room for 256 rows of three cells, which fits views with the three columns of kCols only.
    std::vector<const unsigned char*> cells(3 * 256);
    const long bytes = TDATA_GetRows(h, view, 0, 0, cells.data(), static_cast<long>(cells.size() * sizeof(void*)), 0);
    std::vector<std::string> out;
    // The return value is a byte count; dividing by the size of three pointers gives the rows.
    // Zero or a negative error code yields an empty list.
    for (long r = 0; bytes > 0 && r < bytes / static_cast<long>(3 * sizeof(void*)); ++r) {
      // NAME is the first cell of a row and is read up to its zero byte, so the names used have to
      // be shorter than the 16 bytes of the field.
      out.emplace_back(reinterpret_cast<const char*>(cells[static_cast<size_t>(3 * r)]));
    }
    return out;
  }

  // Declared first and therefore destroyed last among the members, after TearDown has logged the
  // session out.
  dotest::Peer peer_;
  HTSESS s_ = nullptr;
  HCFG cfg_ = nullptr;
  std::string dir_;
  std::vector<TIPC_MSG*> others_;
};

TEST_F(DataObjects, SharedPathsShareOneObjectAndOneAttach) {
  HTDATA a = Open("Q1.AG1.CPU");
  HTDATA b = Open("Q1.AG1.CPU");
  ASSERT_FALSE(TIPC_IsBadPointer(a));
  ASSERT_FALSE(TIPC_IsBadPointer(b));
  EXPECT_EQ(TDATA_GetObject(a), TDATA_GetObject(b));
  EXPECT_EQ(TDATA_GetObject(a)->key, "Q1.AG1.CPU.s");
  EXPECT_EQ(TDATA_GetObject(a)->users, 2);
  // Two opens give two commands in total: one attach for the agent and one for the shared
  // collection.
  ASSERT_TRUE(peer_.WaitCommands(2));
  const std::vector<std::string> texts = peer_.CommandTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "attach Q1.AG1 synch = 30 sec;");
  EXPECT_EQ(texts[1], "attach Q1.AG1.CPU");
  // The agent attach comes from the object's number; the QOR is addressed as 0,0,0.
  const auto cmds = peer_.Commands();
  EXPECT_EQ(cmds[0].to.w[0], 0);
  EXPECT_EQ(cmds[1].from.w[2], TDATA_GetObject(a)->number);
  // The agent is found although the path is written in lower case.
  EXPECT_EQ(TDATA_IsAgentAttached(s_, "q1.ag1"), 1);

  // Close returns how many users the object still has. Only the step to 0 sends the release, so
  // the third command comes after the second close.
  EXPECT_EQ(TDATA_Close(a), 1);
  EXPECT_EQ(TDATA_Close(b), 0);
  ASSERT_TRUE(peer_.WaitCommands(3));
  EXPECT_EQ(peer_.CommandTexts()[2], "release");
}

TEST_F(DataObjects, PathsAndOpenFailures) {
  const struct {
    const char* path;
    long kind;
    const char* status;
  } cases[] = {
      {"Q1.AG1.CPU", 0, "Invalid Object Path: Q1.AG1.CPU!"},
      {"Q1.AG1", 2, "Invalid Object Path: Q1.AG1!"},
      {"", 2, "Invalid Object Path: !"},
  };
  for (const auto& c : cases) {
    // Reset in each pass, as otherwise a text from the case before could satisfy the check.
    TSL_ResetStatus(0);
    EXPECT_TRUE(TIPC_IsBadPointer(Open(c.path, c.kind))) << c.path;
    EXPECT_TRUE(HasStatus(c.status)) << c.path;
  }
  peer_.SetAgentAttachRc(-1);
  TSL_ResetStatus(0);
  EXPECT_TRUE(TIPC_IsBadPointer(Open("Q1.AG2.CPU")));
  // Two entries are expected: the client's own message and the text that came with the agent's
  // return code of -1.
  EXPECT_TRUE(HasStatus("Agent attach was rejected!"));
  EXPECT_TRUE(HasStatus("Agent busy"));
  EXPECT_EQ(TDATA_IsAgentAttached(s_, "Q1.AG2"), 0);
  // Refused attaches leave no place taken: more of them than the agent table holds, and the
  // agent is attached once it takes one.
  for (long i = 0; i < 260; ++i) {  // the table has 256 places
    TSL_ResetStatus(0);
    ASSERT_TRUE(TIPC_IsBadPointer(Open("Q1.AG2.CPU"))) << i;
    ASSERT_FALSE(HasStatus("No free entry in the agent table for Q1.AG2!")) << i;
  }
  peer_.SetAgentAttachRc(0);
  TSL_ResetStatus(0);
  EXPECT_FALSE(TIPC_IsBadPointer(Open("Q1.AG2.CPU")));
  EXPECT_EQ(TDATA_IsAgentAttached(s_, "Q1.AG2"), 1);
}

TEST_F(DataObjects, PrivateIntervalsMakeSeparateObjects) {
  HTDATA a = Open("Q1.AG1.CPU", 2, "REFRESH=10");
  HTDATA b = Open("Q1.AG1.CPU", 2, "REFRESH=10");
  ASSERT_FALSE(TIPC_IsBadPointer(b));
  // An interval of its own keeps an object from being shared, even with an identical path and
  // interval. Each one attaches by itself, under one common agent attach.
  EXPECT_NE(TDATA_GetObject(a), TDATA_GetObject(b));
  ASSERT_TRUE(peer_.WaitCommands(3));
  const auto texts = peer_.CommandTexts();
  EXPECT_EQ(texts[1], "attach Q1.AG1.CPU ; REFRESH = 10");
  EXPECT_EQ(texts[2], "attach Q1.AG1.CPU ; REFRESH = 10");
  EXPECT_EQ(texts.size(), 3u);  // one agent attach for both
}

TEST_F(DataObjects, ReplyIsTakenByCommandIdAndOtherMessagesStay) {
  peer_.SetNoiseBeforeAttachReply(true);
  // The peer sends an unrelated status just before the real answer. Open has to pass over it, pick
  // the reply by command id and leave the other message in the queue.
  HTDATA a = Open("Q1.AG1.CPU");
  ASSERT_FALSE(TIPC_IsBadPointer(a));
  Pump(1);
  ASSERT_EQ(others_.size(), 1u);
  TMSG_HEADER h{};
  TMSG_ReadHeader(TSESS_GetMessageHeader(others_[0]), &h);
  EXPECT_EQ(h.type, TMSG_TYPE_STATUS);
  // The id 99 identifies the unrelated message, so it was neither lost nor taken for the reply.
  EXPECT_EQ(h.cmdId.session, 99);
}

TEST_F(DataObjects, SynchronisedResultsBecomeInstancesNewestFirst) {
  HTDATA h = Open("Q1.AG1.CPU");
  ASSERT_TRUE(peer_.WaitCommands(2));
  const auto a = AttachOf("Q1.AG1.CPU");
  const auto dict = dotest::Dict(kCols, {0});

  // The combined message brings the dictionary and three rows in one go, so one event of each kind
  // follows. The synch value 100 becomes the first word of the instance id.
  Round(a, 100, TMSG_TYPE_RESULTDICT, dotest::ResultDict(dict, dotest::Result({dotest::Block(0, kRowLength, Rows(3))})));
  EXPECT_EQ(Events(h, TDATA_EVENT_DICTIONARY), 1);
  EXPECT_EQ(Events(h, TDATA_EVENT_DATA), 1);
  ASSERT_EQ(TDATA_GetInstanceCount(h), 1);
  EXPECT_EQ(TDATA_GetRowCount(h, 0), 3);
  int32_t id[2];
  EXPECT_EQ(TDATA_GetInstanceID(h, 0, id), 0);
  EXPECT_EQ(id[0], 100);
  int32_t agent[3];
  TDATA_GetAgentAddress(h, agent);
  // The 5 is the third word of the address that the result was sent from.
  EXPECT_EQ(agent[2], 5);

  Round(a, 200, TMSG_TYPE_RESULT, dotest::Result({dotest::Block(0, kRowLength, Rows(2, 10))}));
  Round(a, 300, TMSG_TYPE_RESULT, dotest::Result({dotest::Block(0, kRowLength, Rows(4, 20))}));
  EXPECT_EQ(Events(h, TDATA_EVENT_DATA), 3);
  ASSERT_EQ(TDATA_GetInstanceCount(h), 2);  // capacity 2 keeps the newest two
  TDATA_GetInstanceID(h, 0, id);
  EXPECT_EQ(id[0], 300);
  TDATA_GetInstanceID(h, 1, id);
  EXPECT_EQ(id[0], 200);
  EXPECT_EQ(Names(h, 0), (std::vector<std::string>{"row20", "row21", "row22", "row23"}));
  EXPECT_EQ(Names(h, 1), (std::vector<std::string>{"row10", "row11"}));
  EXPECT_EQ(TDATA_GetSynchTime(h), 300);

  // Rows are arrays of pointer-sized cell addresses.
  EXPECT_EQ(TDATA_GetRows(h, 0, 0, 0, nullptr, 0, 0), static_cast<long>(4 * 3 * sizeof(void*)));
  // Instance 0, column 1, row 2: the newest result starts at row20, so this is VALUE of row22.
  const unsigned char* cell = TDATA_GetCellPointer(TDATA_GetObject(h), 0, 1, 2);
  int32_t v;
  std::memcpy(&v, cell, 4);
  EXPECT_EQ(v, 22);
}

// Notify mode 1: the window target gets its context back with the session's notify
// message, the handle and the event.
struct WindowNote {
  void* context;
  long message;
  HTDATA handle;
  long event;
};
std::vector<WindowNote> g_windowNotes;
void RecordWindow(void* context, long message, HTDATA h, long event) { g_windowNotes.push_back({context, message, h, event}); }

TEST_F(DataObjects, AWindowTargetGetsItsContextWithTheNotifyMessage) {
  // SetUp clears only g_events, so this list is emptied here.
  g_windowNotes.clear();
  ASSERT_EQ(TDATA_SetNotifyMessage(s_, 1324), 0);
  // Only the address matters; it has to come back unchanged as the context.
  int window = 0;
  TDATA_TARGET t;
  t.window = RecordWindow;
  t.context = &window;
  HTDATA h = TDATA_Open(s_, "Q1.AG1.CPU", 2, nullptr, t, TDATA_NOTIFY_WINDOW);
  ASSERT_FALSE(TIPC_IsBadPointer(h));
  ASSERT_TRUE(peer_.WaitCommands(2));
  Round(AttachOf("Q1.AG1.CPU"), 100, TMSG_TYPE_RESULTDICT,
        dotest::ResultDict(dotest::Dict(kCols, {0}), dotest::Result({dotest::Block(0, kRowLength, Rows(3))})));
  ASSERT_EQ(g_windowNotes.size(), 2u);
  // The dictionary is announced before the data that needs it.
  const long events[] = {TDATA_EVENT_DICTIONARY, TDATA_EVENT_DATA};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(g_windowNotes[i].context, &window);
    EXPECT_EQ(g_windowNotes[i].message, 1324);
    EXPECT_EQ(g_windowNotes[i].handle, h);
    EXPECT_EQ(g_windowNotes[i].event, events[i]);
  }
  EXPECT_TRUE(g_events.empty());  // no callback of mode 0 was called
}

TEST_F(DataObjects, SynchronisedObjectsWaitForTheEndOfSynch) {
  HTDATA h = Open("Q1.AG1.CPU");
  ASSERT_TRUE(peer_.WaitCommands(2));
  const auto a = AttachOf("Q1.AG1.CPU");
  // Outside a bracket the first result is announced at once.
  Deliver(a, TMSG_TYPE_RESULTDICT, dotest::ResultDict(dotest::Dict(kCols), dotest::Result({dotest::Block(0, kRowLength, Rows(1))})));
  EXPECT_EQ(Events(h, TDATA_EVENT_DATA), 1);
  const TMSG_TRIPLE agent{{kQor, kAgentSession, 0}};
  const TMSG_TRIPLE me{{a.from.w[0], a.from.w[1], 0}};
  peer_.Send(TMSG_TYPE_BEGINSYNCH, {0, 0}, agent, me, dotest::Long(42));
  peer_.Send(TMSG_TYPE_RESULT, a.id, AgentObject(), a.from, dotest::Result({dotest::Block(0, kRowLength, Rows(2))}));
  Pump(2);
  // Both messages have been processed by now, yet the count is still that of the first result. The
  // new one is held back until the end-synch message arrives.
  EXPECT_EQ(Events(h, TDATA_EVENT_DATA), 1);
  const int32_t addr[2] = {kQor, kAgentSession};
  EXPECT_EQ(TDATA_IsAgentInSynch(s_, addr), 1);
  peer_.Send(TMSG_TYPE_ENDSYNCH, {0, 0}, agent, me, dotest::Long(0));
  Pump();
  EXPECT_EQ(Events(h, TDATA_EVENT_DATA), 2);
  int32_t id[2];
  TDATA_GetInstanceID(h, 0, id);
  // The instance carries the value of the begin-synch message, not that of the closing one, which
  // was 0.
  EXPECT_EQ(id[0], 42);
  // A private interval announces every result at once.
  HTDATA p = Open("Q1.AG1.MEM", 2, "REFRESH=10");
  ASSERT_TRUE(peer_.WaitCommands(3));
  const auto pa = AttachOf("Q1.AG1.MEM");
  // This bracket is left open on purpose: both results below have to be announced while the agent
  // is still in synch.
  peer_.Send(TMSG_TYPE_BEGINSYNCH, {0, 0}, agent, me, dotest::Long(43));
  Pump();
  Deliver(pa, TMSG_TYPE_RESULTDICT, dotest::ResultDict(dotest::Dict(kCols), dotest::Result({dotest::Block(0, kRowLength, Rows(1))})));
  Deliver(pa, TMSG_TYPE_RESULT, dotest::Result({dotest::Block(0, kRowLength, Rows(1))}));
  EXPECT_EQ(Events(p, TDATA_EVENT_DATA), 2);
}

TEST_F(DataObjects, BadResultsAreDroppedWithAStatus) {
  HTDATA h = Open("Q1.AG1.CPU", 2, "REFRESH=5");
  ASSERT_TRUE(peer_.WaitCommands(2));
  const auto a = AttachOf("Q1.AG1.CPU");
  // Before any dictionary.
  Deliver(a, TMSG_TYPE_RESULT, dotest::Result({dotest::Block(0, kRowLength, Rows(1))}));
  // Without a dictionary the rows cannot be interpreted, so no instance is made of them.
  EXPECT_TRUE(HasStatus("Result message received with no valid dictionary!"));
  EXPECT_EQ(TDATA_GetInstanceCount(h), 0);

  Deliver(a, TMSG_TYPE_DICT, dotest::Dict(kCols));
  EXPECT_EQ(Events(h, TDATA_EVENT_DICTIONARY), 1);
  const struct {
    const char* what;
    std::vector<unsigned char> data;
  } bad[] = {
      // Rows shorter than the dictionary's columns need.
      {"short rows", dotest::Result({dotest::Block(0, 20, {std::vector<unsigned char>(20, 'a')})})},
      // Columns in block 0, the result only block 3.
      {"no block", dotest::Result({dotest::Block(3, kRowLength, Rows(2))})},
      // A second block with fewer rows than the last one that the columns use.
      {"row counts", dotest::Result({dotest::Block(0, kRowLength, Rows(1)), dotest::Block(1, 4, {{1, 0, 0, 0}, {2, 0, 0, 0}})})},
  };
  for (const auto& b : bad) {
    TSL_ResetStatus(0);
    Deliver(a, TMSG_TYPE_RESULT, b.data);
    EXPECT_TRUE(HasStatus("dropped")) << b.what << ": " << TopText();
    // The count has to stay 0 after each bad message; a dropped result must not leave a partly
    // built instance behind.
    EXPECT_EQ(TDATA_GetInstanceCount(h), 0) << b.what;
  }
  // A sound result still goes in afterwards.
  Deliver(a, TMSG_TYPE_RESULT, dotest::Result({dotest::Block(0, kRowLength, Rows(2))}));
  EXPECT_EQ(TDATA_GetRowCount(h, 0), 2);
  // A dictionary whose columns do not fit its message: a sound result sent after it shows
  // that it has been dealt with.
  std::vector<unsigned char> d = dotest::Dict(kCols);
  // Claims 1000 columns in a message that holds the records of three.
  tsl::Store32(d.data(), 0, 1000);
  TSL_ResetStatus(0);
  peer_.Send(TMSG_TYPE_DICT, a.id, AgentObject(), a.from, d);
  peer_.Send(TMSG_TYPE_RESULT, a.id, AgentObject(), a.from, dotest::Result({dotest::Block(0, kRowLength, Rows(3))}));
  // Waits for the effect, three rows, instead of counting messages. Since the good result was sent
  // second, its arrival proves that the bad dictionary was handled first.
  EXPECT_TRUE(PumpUntil([&] { return TDATA_GetRowCount(h, 0) == 3; }));
  EXPECT_EQ(TDATA_GetDictionary(h), TDATA_GetObject(h)->dict);
  // The earlier dictionary with three columns is still the one in use.
  EXPECT_EQ(tsl::DictColumnCount(TDATA_GetDictionary(h)), 3);
}

TEST_F(DataObjects, StatusesReleasesAndCommandsOfOneObject) {
  HTDATA h = Open("Q1.AG1.T1.E1.CPU", 0);
  ASSERT_TRUE(peer_.WaitCommands(2));
  const auto a = AttachOf("Q1.AG1.T1.E1.CPU");
  EXPECT_EQ(peer_.CommandTexts()[0], "attach Q1.AG1 synch = 30 sec;");
  // A status array leaves its first entry on top; every entry keeps its own location,
  // code, error number and text.
  TSL_ResetStatus(0);
  // Eight bytes of header with the count in the first word; the entries follow back to back.
  std::vector<unsigned char> arr(8, 0);
  tsl::Store32(arr.data(), 0, 3);
  int32_t number = 41;
  for (const char* t : {"first", "second", "third"}) {
    auto e = dotest::StatusData(number, -number, t);
    // The entries get 41, 42 and 43 as location and error number and the negative of that as code.
    // The increment comes last, so all three fields of an entry agree.
    tsl::Store32(e.data(), 8, number++);
    arr.insert(arr.end(), e.begin(), e.end());
  }
  Deliver(a, TMSG_TYPE_STATUSARRAY, arr);
  EXPECT_EQ(TopText(), "first");
  // The whole array raises one event, not one for each entry.
  EXPECT_EQ(Events(h, TDATA_EVENT_STATUS), 1);
  {
    const auto entries = tsl::StatusEntries();
    ASSERT_EQ(entries.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(entries[i].location, 41 + i);
      EXPECT_EQ(entries[i].rc, -41 - i);
      EXPECT_EQ(entries[i].errorNo, 41 + i);
    }
    EXPECT_STREQ(entries[2].text, "third");
  }
  TSL_ResetStatus(0);
  auto single = dotest::StatusData(7, -2, "agent says no");
  tsl::Store32(single.data(), 8, 1230020);
  Deliver(a, TMSG_TYPE_STATUS, single);
  TSL_STATUS top{};
  TSL_GetLastStatus(&top);
  EXPECT_EQ(top.errorNo, 1230020);
  EXPECT_EQ(top.rc, -2);
  EXPECT_STREQ(top.text, "agent says no");
  EXPECT_EQ(Events(h, TDATA_EVENT_STATUS), 2);

  Deliver(a, TMSG_TYPE_DICT, dotest::Dict(kCols));
  EXPECT_EQ(TDATA_Suspend(s_, h), 0);
  EXPECT_EQ(TDATA_Resume(s_, h), 0);
  EXPECT_EQ(TDATA_Now(s_, h), 0);
  // A null handle addresses the agents of the session instead of one object, so "now" appears
  // twice in the list below.
  EXPECT_EQ(TDATA_Now(s_, nullptr), 0);
  EXPECT_EQ(TDATA_SetSynchInterval(s_, nullptr, 15), 0);
  EXPECT_EQ(TDATA_GetSynchInterval(s_), 15);
  // Refused before anything is sent: "set refresh 20 seconds" directly follows the synch command
  // in the expected order.
  EXPECT_EQ(TDATA_SetInterval(h, -1), -1);
  EXPECT_TRUE(HasStatus("Can't yet handle a negative interval!"));
  EXPECT_EQ(TDATA_SetInterval(h, 20), 0);
  // With a single user the object itself takes the new interval and its key ends in 20 in place of
  // s. A shared object is split instead.
  EXPECT_EQ(TDATA_GetObject(h)->key, "Q1.AG1.T1.E1.CPU.20");
  // Two attaches and the six commands listed below; the first of them is at index 2.
  ASSERT_TRUE(peer_.WaitCommands(8));
  const auto cmds = peer_.Commands();
  const std::vector<std::string> want = {"suspend", "resume", "now", "now", "set synch 15 sec", "set refresh 20 seconds"};
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(cmds[2 + i].text, want[i]);
    EXPECT_EQ(cmds[2 + i].to.w[1], kAgentSession) << want[i];
  }
  // Object commands go to the collection's address with the attach id; session-wide ones to the agent.
  EXPECT_EQ(cmds[2].to.w[2], 5);
  EXPECT_EQ(cmds[2].id.sequence, a.id.sequence);
  EXPECT_EQ(cmds[5].to.w[2], 0);

  // The agent releases the collection: the last close sends no "release" then.
  Deliver(a, TMSG_TYPE_COMMAND, {'R', 'E', 'L', 'E', 'A', 'S', 'E', 0});
  EXPECT_EQ(Events(h, TDATA_EVENT_RELEASED), 1);
  // Still the close of the last user, so it returns 0 although no release of the collection goes
  // out.
  EXPECT_EQ(TDATA_Close(h), 0);
  ASSERT_TRUE(peer_.WaitCommands(9));
  EXPECT_EQ(peer_.CommandTexts().back(), "release ");  // the agent's last object: the agent detach
}

TEST_F(DataObjects, SessionWideCommandsWithoutAgentsSendNothing) {
  EXPECT_EQ(TDATA_Suspend(s_, nullptr), 0);
  EXPECT_TRUE(HasStatus("No agent table found for suspend!"));
  // Opening an object afterwards sends its agent's attach on the same connection: anything
  // the suspend had sent would reach the peer before it.
  ASSERT_FALSE(TIPC_IsBadPointer(Open("Q1.AG1.CPU")));
  // One command is enough to wait for, since an earlier one would now be at the front of the list.
  ASSERT_TRUE(peer_.WaitCommands(1));
  EXPECT_EQ(peer_.CommandTexts().front(), "attach Q1.AG1 synch = 30 sec;");
}

TEST_F(DataObjects, DefinitionsGiveParametersFiltersAndTags) {
  // @HOST@ is replaced by the value given at the open, and extra spaces around the equals sign do
  // not reach the command. The second parameter, of type PLAIN, does not appear in the commands at
  // all.
  Define("DATAOBJECTS/CPU/COLLPARMS/P1", "PARM", "HOST   = @HOST@");
  Define("DATAOBJECTS/CPU/COLLPARMS/P2", "TYPE", "PLAIN");
  Define("DATAOBJECTS/CPU/COLLPARMS/P2", "PARM", "KEEP=1");
  Define("DATAOBJECTS/CPU", "REQDPOSTFILTER", "VALUE > 0");
  Define("DATAOBJECTS/CPU", "NAMETAG", "@HOST@");
  HTDATA a = Open("Q1.AG1.T1.E1.CPU", 0, "HOST=alpha");
  ASSERT_FALSE(TIPC_IsBadPointer(a));
  // The name tag puts "alpha" into both the key and the name, so opens with another host would not
  // share this object.
  EXPECT_EQ(TDATA_GetObject(a)->key, "Q1.AG1.T1.E1.CPU.alpha.s");
  EXPECT_EQ(TDATA_GetObject(a)->name, "CPU.alpha");
  HTDATA b = Open("Q1.AG1.T1.E1.CPU", 0, "HOST=alpha");
  // The second open finds the same key and attaches nothing. It adds its parameters with "alter"
  // and asks for data with "now", which makes four commands.
  ASSERT_TRUE(peer_.WaitCommands(4));
  auto texts = peer_.CommandTexts();
  EXPECT_EQ(texts[1], "attach Q1.AG1.T1.E1.CPU.alpha ; HOST + alpha");  // the tag names the collection
  EXPECT_EQ(texts[2], "alter ; HOST + alpha");
  EXPECT_EQ(texts[3], "now");

  const auto at = AttachOf("Q1.AG1.T1.E1.CPU");
  Deliver(at, TMSG_TYPE_RESULTDICT, dotest::ResultDict(dotest::Dict(kCols, {0}), dotest::Result({dotest::Block(0, kRowLength, Rows(4))})));
  // The required filter drops row0 (VALUE 0); the optional one is joined to it.
  EXPECT_EQ(Names(a), (std::vector<std::string>{"row1", "row2", "row3"}));
  // Both conditions have to hold: rows 1, 2 and 3 have LOAD 0.25, 0.5 and 0.75, so row3 drops out.
  TDATA_SetPostFilter(a, "LOAD < 0.6", 1);
  EXPECT_EQ(Events(a, TDATA_EVENT_VIEW), 1);
  EXPECT_EQ(Names(a), (std::vector<std::string>{"row1", "row2"}));
  EXPECT_EQ(Names(b), (std::vector<std::string>{"row1", "row2", "row3"}));  // filters are per handle
  // A filter that does not parse shows every row and says so.
  TSL_ResetStatus(0);
  TDATA_SetPostFilter(a, "VALUE >", 0);
  // All four rows, row0 among them: the joined expression is rejected as a whole, so the required
  // filter does not apply either.
  EXPECT_EQ(Names(a).size(), 4u);
  EXPECT_TRUE(HasStatus("Error in filter: (VALUE > 0) and (VALUE >)"));
  // A filter of blanks counts as none, which leaves the required filter alone in force.
  TDATA_SetPostFilter(a, " \t ", 0);
  EXPECT_EQ(Names(a), (std::vector<std::string>{"row1", "row2", "row3"}));

  EXPECT_EQ(TDATA_Close(a), 1);
  ASSERT_TRUE(peer_.WaitCommands(5));
  // While another user remains, a close takes back its own parameters with a minus sign and keeps
  // the collection attached.
  EXPECT_EQ(peer_.CommandTexts()[4], "alter ; HOST - alpha");
  EXPECT_EQ(TDATA_Close(b), 0);
  // The last close sends two commands: the collection's release and then the agent detach.
  ASSERT_TRUE(peer_.WaitCommands(7));
  texts = peer_.CommandTexts();
  EXPECT_EQ(texts[5], "release");
  EXPECT_EQ(texts[6], "release ");
}

TEST_F(DataObjects, SecondOpenOfAKindTwoPathCannotAlter) {
  Define("DATAOBJECTS/CPU/COLLPARMS/P1", "PARM", "HOST=a");
  ASSERT_FALSE(TIPC_IsBadPointer(Open("Q1.AG1.CPU")));
  // Joining the object would need an "alter" for the parameter, and that fails on a three-part
  // path. The five-part path of the test before this one allows it.
  EXPECT_TRUE(TIPC_IsBadPointer(Open("Q1.AG1.CPU")));
  EXPECT_TRUE(HasStatus("Invalid QOR.AGENT Q1.AG1 in the DataObject CPU!"));
}

TEST_F(DataObjects, SetIntervalOnASharedObjectSplitsIt) {
  HTDATA a = Open("Q1.AG1.CPU");
  HTDATA b = Open("Q1.AG1.CPU");
  ASSERT_TRUE(peer_.WaitCommands(2));
  const auto at = AttachOf("Q1.AG1.CPU");
  Deliver(at, TMSG_TYPE_RESULTDICT, dotest::ResultDict(dotest::Dict(kCols), dotest::Result({dotest::Block(0, kRowLength, Rows(2))})));
  // The other handle did not ask for a new interval, so this one moves to an object of its own and
  // the shared one loses a user.
  EXPECT_EQ(TDATA_SetInterval(a, 15), 0);
  EXPECT_NE(TDATA_GetObject(a), TDATA_GetObject(b));
  EXPECT_EQ(TDATA_GetObject(b)->users, 1);
  EXPECT_EQ(TDATA_GetObject(a)->refresh, 15);
  // The split keeps what was received, and the new object's results come to it alone.
  EXPECT_EQ(Names(a).size(), 2u);
  ASSERT_TRUE(peer_.WaitCommands(3));
  EXPECT_EQ(peer_.CommandTexts()[2], "attach Q1.AG1.CPU ; REFRESH = 15");
  // The third command is the attach of the new object; its id and sender address direct the next
  // result to that object alone.
  const auto split = peer_.Commands()[2];
  peer_.Send(TMSG_TYPE_RESULT, split.id, AgentObject(6), split.from, dotest::Result({dotest::Block(0, kRowLength, Rows(5))}));
  Pump();
  EXPECT_EQ(Names(a).size(), 5u);
  EXPECT_EQ(Names(b).size(), 2u);
}

TEST_F(DataObjects, AFailedSplitLeavesTheHandleOnTheObjectItHad) {
  HTDATA a = Open("Q1.AG1.CPU");
  HTDATA b = Open("Q1.AG1.CPU");
  ASSERT_TRUE(peer_.WaitCommands(2));
  // The plain pointer stays valid throughout, because b keeps the object in use whatever happens
  // to a.
  const TDATA_OBJECT* shared = TDATA_GetObject(a);
  ASSERT_EQ(shared, TDATA_GetObject(b));
  // Copied by value before the attempt, so that a changed id would show.
  const TMSG_CMDID before = a->entryCmdId;
  // From here on nothing can be sent: the new object's attach fails.
  tsess::DropConnection(s_);
  EXPECT_EQ(TDATA_SetInterval(a, 15), -1);
  EXPECT_TRUE(HasStatus("Error on TDATA_SendAttach!"));
  EXPECT_EQ(TDATA_GetObject(a), shared);
  EXPECT_EQ(shared->users, 2);
  EXPECT_EQ(shared->key, "Q1.AG1.CPU.s");
  EXPECT_EQ(a->entryCmdId.session, before.session);
  EXPECT_EQ(a->entryCmdId.sequence, before.sequence);
  // Both handles still close the one object.
  EXPECT_EQ(TDATA_Close(a), 1);
  EXPECT_EQ(TDATA_Close(b), 0);
}

TEST_F(DataObjects, TheDatabaseNamedInTheSessionGivesTheDefinitions) {
  // No open database on the session, only the path of one (as the console sets it).
  const std::string file = dir_ + "/named.cfg";
  {
    // Written and closed again before the session learns its name, so the open has to read the
    // definitions from the file itself.
    HCFG h = TSL_CfgOpen(file.c_str(), TSL_CFG_READWRITE);
    TSL_CfgWrite(h, "DATAOBJECTS/CPU", "REFRESH", T_STRING, 3, "10");
    TSL_CfgClose(h);
  }
  ASSERT_EQ(TSESS_SetName(s_, file.c_str()), 0);
  HTDATA a = Open("Q1.AG1.CPU");
  ASSERT_FALSE(TIPC_IsBadPointer(a));
  // No interval was passed to the open; the 10 can only come from the definition.
  EXPECT_EQ(TDATA_GetObject(a)->refresh, 10);
  ASSERT_TRUE(peer_.WaitCommands(2));
  EXPECT_EQ(peer_.CommandTexts()[1], "attach Q1.AG1.CPU ; REFRESH = 10");
  // The open closed it again: another program may open it exclusively.
  HCFG excl = TSL_CfgOpen(file.c_str(), 3);
  EXPECT_FALSE(TSL_CfgBadHandle(excl));
  TSL_CfgClose(excl);
  // A named file that is not there holds no definitions and is not made.
  const std::string missing = dir_ + "/missing.cfg";
  ASSERT_EQ(TSESS_SetName(s_, missing.c_str()), 0);
  HTDATA b = Open("Q1.AG1.MEM");
  ASSERT_FALSE(TIPC_IsBadPointer(b));
  // The value of an object for which neither the open nor a definition gives an interval.
  EXPECT_EQ(TDATA_GetObject(b)->refresh, -1);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(DataObjects, TheSessionNotesWhenItsLastDataObjectIsClosed) {
  HTDATA a = Open("Q1.AG1.CPU");
  HTDATA b = Open("Q1.AG1.MEM", 2, "REFRESH=5");
  ASSERT_FALSE(TIPC_IsBadPointer(b));
  EXPECT_EQ(s_->allClosed, 0);
  EXPECT_EQ(TDATA_Close(a), 0);
  // The object on MEM is still open, so closing the one on CPU does not set the mark.
  EXPECT_EQ(s_->allClosed, 0);
  EXPECT_EQ(TDATA_Close(b), 0);
  EXPECT_EQ(s_->allClosed, 1);
  HTDATA c = Open("Q1.AG1.CPU");
  ASSERT_FALSE(TIPC_IsBadPointer(c));
  // A new open takes the mark back.
  EXPECT_EQ(s_->allClosed, 0);
}

TEST_F(DataObjects, SortKeysAndTheirBuffer) {
  HTDATA h = Open("Q1.AG1.CPU", 2, "REFRESH=1");
  ASSERT_TRUE(peer_.WaitCommands(2));
  const auto a = AttachOf("Q1.AG1.CPU");
  std::vector<std::vector<unsigned char>> rows = {Row("b", 2, 0), Row("B", 1, 0), Row("a", 2, 0), Row("A", 3, 0), Row("c", 2, 0)};
  Deliver(a, TMSG_TYPE_RESULTDICT, dotest::ResultDict(dotest::Dict(kCols), dotest::Result({dotest::Block(0, kRowLength, rows)})));
  // The first word is the number of keys; each key is a column index and a direction, 1 for
  // descending. This is one key, VALUE from high to low.
  const int32_t byValueDesc[] = {1, 1, 1};
  TDATA_SetSortKeys(h, byValueDesc, 1);
  EXPECT_EQ(Events(h, TDATA_EVENT_VIEW), 1);
  // Equal values keep their ascending row order in short ranges.
  EXPECT_EQ(Names(h), (std::vector<std::string>{"A", "b", "a", "c", "B"}));
  const int32_t byName[] = {1, 0, 0};
  TDATA_SetSortKeys(h, byName, 0);
  EXPECT_EQ(Names(h), (std::vector<std::string>{"A", "B", "a", "b", "c"}));  // upper case first
  const int32_t two[] = {2, 1, 1, 0, 0};
  TDATA_SetSortKeys(h, two, 0);
  // Two keys take one count and four words, 20 bytes. A null buffer just asks for that size.
  EXPECT_EQ(TDATA_GetSortKeys(h, nullptr, 0), 20);
  int32_t small[1];
  EXPECT_EQ(TDATA_GetSortKeys(h, small, 4), -1);
  EXPECT_TRUE(HasStatus("Insufficient return buffer size!"));
  int32_t back[5];
  EXPECT_EQ(TDATA_GetSortKeys(h, back, sizeof back), 20);
  // Word 3 is the column of the second key, NAME.
  EXPECT_EQ(back[3], 0);
  // A key past the last column compares everything equal: the order stays as it was.
  const int32_t past[] = {1, 3, 0};
  TDATA_SetSortKeys(h, past, 0);
  EXPECT_EQ(Names(h), (std::vector<std::string>{"b", "B", "a", "A", "c"}));
  TDATA_SetSortKeys(h, nullptr, 0);
  EXPECT_EQ(TDATA_GetSortKeys(h, nullptr, 0), 0);
}

TEST_F(DataObjects, LargeSortsOrderEveryRow) {
  HTDATA h = Open("Q1.AG1.CPU", 2, "REFRESH=1");
  ASSERT_TRUE(peer_.WaitCommands(2));
  const auto a = AttachOf("Q1.AG1.CPU");
  std::vector<std::vector<unsigned char>> rows;
  // A fixed seed gives the same rows on each run. Unsigned arithmetic wraps in a defined way, so
  // the sequence does not depend on the platform.
  uint32_t x = 12345;
  for (int i = 0; i < 500; ++i) {
    x = x * 1103515245u + 12345u;
    // 500 rows share at most 50 values, so the sort has to cope with many duplicates.
    rows.push_back(Row("r" + std::to_string(i), static_cast<int32_t>((x >> 16) % 50), 0));
  }
  Deliver(a, TMSG_TYPE_RESULTDICT, dotest::ResultDict(dotest::Dict(kCols), dotest::Result({dotest::Block(0, kRowLength, rows)})));
  const int32_t keys[] = {1, 1, 0};
  TDATA_SetSortKeys(h, keys, 0);
  std::vector<const unsigned char*> cells(3 * 500);
  ASSERT_EQ(TDATA_GetRows(h, 0, 0, 0, cells.data(), static_cast<long>(cells.size() * sizeof(void*)), 0),
            static_cast<long>(cells.size() * sizeof(void*)));
  std::vector<std::string> seen;
  for (int r = 0; r < 500; ++r) {
    int32_t v, w;
    std::memcpy(&v, cells[static_cast<size_t>(3 * r + 1)], 4);
    if (r > 0) {
      // Compares VALUE with that of the row before; equal neighbours are allowed.
      std::memcpy(&w, cells[static_cast<size_t>(3 * (r - 1) + 1)], 4);
      EXPECT_LE(w, v) << r;
    }
    seen.emplace_back(reinterpret_cast<const char*>(cells[static_cast<size_t>(3 * r)]));
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());  // every row once
}

TEST_F(DataObjects, RowsReadCursorAndBuffers) {
  HTDATA h = Open("Q1.AG1.CPU", 2, "REFRESH=1");
  ASSERT_TRUE(peer_.WaitCommands(2));
  const auto a = AttachOf("Q1.AG1.CPU");
  Deliver(a, TMSG_TYPE_RESULTDICT, dotest::ResultDict(dotest::Dict(kCols), dotest::Result({dotest::Block(0, kRowLength, Rows(10))})));
  // Sizes are in bytes of cell pointers: one row of three columns takes 24 where pointers have 8.
  const long row = static_cast<long>(3 * sizeof(void*));
  std::vector<const unsigned char*> cells(30);
  // Mode 1 with 3 reads the last three rows, so it starts at row7 of ten.
  EXPECT_EQ(TDATA_GetRows(h, 0, 1, 3, cells.data(), 30 * sizeof(void*), 0), 3 * row);
  EXPECT_STREQ(reinterpret_cast<const char*>(cells[0]), "row7");
  // Mode 2 reads on from where the last read stopped. That was the end, so nothing is left.
  EXPECT_EQ(TDATA_GetRows(h, 0, 2, 0, cells.data(), 30 * sizeof(void*), 0), 0);
  EXPECT_EQ(TDATA_GetRows(h, 0, 0, 0, nullptr, 0, 4), 4 * row);
  EXPECT_EQ(TDATA_GetRows(h, 0, 0, 0, cells.data(), 4 * row - 1, 4), 3 * row);  // one byte short drops a row
  // The read before delivered rows 0 to 2, so going on starts at row3.
  EXPECT_EQ(TDATA_GetRows(h, 0, 2, 0, cells.data(), 30 * sizeof(void*), 2), 2 * row);
  EXPECT_STREQ(reinterpret_cast<const char*>(cells[0]), "row3");
  // A buffer too small for one whole row is an error, unlike one that holds some of the rows.
  EXPECT_EQ(TDATA_GetRows(h, 0, 0, 0, cells.data(), row - 1, 0), -1);
  EXPECT_EQ(TDATA_GetRows(h, 0, 3, 0, cells.data(), 30 * sizeof(void*), 0), -1);
  // There is one instance so far, so index 1 does not exist and has its own code, -3.
  EXPECT_EQ(TDATA_GetRows(h, 1, 0, 0, cells.data(), 30 * sizeof(void*), 0), -3);
  TDATA_SetPostFilter(h, "VALUE > 7", 0);
  EXPECT_EQ(TDATA_GetRows(h, 0, 0, 0, nullptr, 0, 0), 2 * row);
  // The span ignores the filter that leaves GetRows only row8 and row9.
  EXPECT_EQ(TDATA_GetRowSpan(h, 0, 0, 0, nullptr, 0, 0), 10 * row);
}

TEST_F(DataObjects, KeysValuesAndConversions) {
  HTDATA h = Open("Q1.AG1.CPU", 2, "REFRESH=1");
  ASSERT_TRUE(peer_.WaitCommands(2));
  const auto a = AttachOf("Q1.AG1.CPU");
  // Two row-id columns: NAME and VALUE.
  std::vector<std::vector<unsigned char>> rows = {Row("a:b", 1, 2.5), Row("abc", 2, 3.0), Row("+12", 3, -1.25)};
  Deliver(a, TMSG_TYPE_RESULTDICT,
          dotest::ResultDict(dotest::Dict(kCols, {0, 1}), dotest::Result({dotest::Block(0, kRowLength, rows)})));
  char key[64];
  // The five characters of the key and its terminating zero. The name's own colon is not quoted in
  // the result.
  EXPECT_EQ(TDATA_GetRowKey(h, 0, 0, key, sizeof key), 6);
  EXPECT_STREQ(key, "a:b:1");
  char text[32];
  // In a lookup the name has to be quoted, or its colon would split the key into three fields.
  // Blanks around the separator and the case of the column name do not matter.
  EXPECT_GT(TDATA_GetValue(h, 0, "load", "\"a:b\" : 1", text, TSL_TYPE_STRING, sizeof text), 0);
  EXPECT_STREQ(text, "2.5");
  EXPECT_GT(TDATA_GetValue(h, 0, "LOAD", "abc:2", text, TSL_TYPE_STRING, sizeof text), 0);
  EXPECT_STREQ(text, "3");
  int32_t v = 0;
  // "abc" is not a number, which gives -6; below, "+12" is read as 12.
  EXPECT_EQ(TDATA_GetValue(h, 0, "NAME", "abc:2", &v, TSL_TYPE_LONG, 4), -6);
  EXPECT_EQ(TDATA_GetValue(h, 0, "NAME", "+12:3", &v, TSL_TYPE_LONG, 4), 4);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(TDATA_GetValue(h, 0, "LOAD", "+12:3", &v, TSL_TYPE_LONG, 4), 4);
  // Converting -1.25 drops the fraction towards zero.
  EXPECT_EQ(v, -1);
  EXPECT_EQ(TDATA_GetValue(h, 0, "NOPE", "abc:2", &v, TSL_TYPE_LONG, 4), -3);
  EXPECT_EQ(TDATA_GetValue(h, 0, "NAME", "zzz:9", &v, TSL_TYPE_LONG, 4), -3);
  char tiny[3];
  // Text is cut to fit: two characters and the terminating zero fill the three bytes.
  EXPECT_EQ(TDATA_GetValue(h, 0, "NAME", "abc:2", tiny, TSL_TYPE_STRING, sizeof tiny), 3);
  EXPECT_STREQ(tiny, "ab");
  EXPECT_EQ(TDATA_GetColumnIndex(h, "value"), 1);
  EXPECT_EQ(TDATA_GetColumnType(h, "LOAD"), 6);
  EXPECT_EQ(TDATA_GetColumnSize(h, "NAME"), 16);
  EXPECT_EQ(TDATA_GetColumnSize(h, "X"), -3);
  // A row named by its key inside a filter.
  TDATA_SetPostFilter(h, "'abc:2'.VALUE = VALUE", 0);
  EXPECT_EQ(Names(h), (std::vector<std::string>{"abc"}));
}

TEST_F(DataObjects, PositionsAndRawKeysWithoutRowIdColumns) {
  HTDATA h = Open("Q1.AG1.CPU", 2, "REFRESH=1");
  ASSERT_TRUE(peer_.WaitCommands(2));
  const auto a = AttachOf("Q1.AG1.CPU");
  Deliver(a, TMSG_TYPE_RESULTDICT, dotest::ResultDict(dotest::Dict(kCols), dotest::Result({dotest::Block(0, kRowLength, Rows(5))})));
  int32_t v = 0;
  // With no row-id columns the key is the row's position, counted from 0.
  EXPECT_EQ(TDATA_GetValue(h, 0, "VALUE", "3", &v, TSL_TYPE_LONG, 4), 4);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(TDATA_GetValue(h, 0, "VALUE", "-1", &v, TSL_TYPE_LONG, 4), -3);
  // The raw lookup goes by the text in the row itself, here the NAME row4, and not by position.
  EXPECT_EQ(TDATA_GetRawValue(h, 0, "VALUE", "row4", &v, TSL_TYPE_LONG, 4), 4);
  EXPECT_EQ(v, 4);
  char key[8];
  EXPECT_EQ(TDATA_GetRowKey(h, 0, 2, key, sizeof key), 2);
  EXPECT_STREQ(key, "2");
  // The parser over an instance: the kept rows ascending, with room for 16 more.
  std::vector<int32_t> rows;
  // Rows 3 and 4 pass by value and row 0 by name, as the comparison of names ignores case.
  EXPECT_EQ(SelectFilterRows(h, 0, "VALUE >= 3 OR NAME = 'ROW0'", rows), 3);
  ASSERT_EQ(rows.size(), 5u + 16u);
  // The entry after the last kept row is 0, so callers have to go by the returned count and not by
  // the vector's size.
  EXPECT_EQ(std::vector<int32_t>(rows.begin(), rows.begin() + 4), (std::vector<int32_t>{0, 3, 4, 0}));
  std::vector<int32_t> values;
  EXPECT_EQ(EvaluateFilter(h, 0, "VALUE * 2", values, 1), 5);
  EXPECT_EQ(values, (std::vector<int32_t>{0, 2, 4, 6, 8}));
  EXPECT_EQ(SelectFilterRows(h, 1, "VALUE > 0", rows), -1);  // no such instance: no rows
  char f[16];
  // Fields count from 0. The colon inside the quotes does not separate, and quotes and outer
  // blanks are removed.
  EXPECT_EQ(TDATA_GetQuotedField(1, " x : \"y:z\" ", f, sizeof f, 1), 3);
  EXPECT_STREQ(f, "y:z");
  EXPECT_EQ(TDATA_GetQuotedField(2, "a:b", f, sizeof f, 1), -1);
}

TEST_F(DataObjects, LogModeKeepsTheNewestRowsUpToTheLimit) {
  HTDATA h = Open("Q1.AG1.CPU", 2, "DATAMODE=log");
  ASSERT_TRUE(peer_.WaitCommands(2));
  // Log mode sets an interval of 1 although the open names none.
  EXPECT_EQ(TDATA_GetObject(h)->refresh, 1);
  const auto a = AttachOf("Q1.AG1.CPU");
  Deliver(a, TMSG_TYPE_RESULTDICT, dotest::ResultDict(dotest::Dict(kCols), dotest::Result({dotest::Block(0, kRowLength, Rows(60, 0))})));
  Deliver(a, TMSG_TYPE_RESULT, dotest::Result({dotest::Block(0, kRowLength, Rows(60, 100))}));
  Deliver(a, TMSG_TYPE_RESULT, dotest::Result({dotest::Block(0, kRowLength, Rows(60, 200))}));
  ASSERT_EQ(TDATA_GetInstanceCount(h), 2);
  EXPECT_EQ(TDATA_GetRowCount(h, 0), 100);
  // The second result brought 60 rows onto the 60 held; of these 120 the oldest 20 were dropped.
  EXPECT_EQ(TDATA_GetRowCount(h, 1), 100);
  const std::vector<std::string> newest = Names(h, 0);
  EXPECT_EQ(newest.front(), "row120");  // the last 40 rows of the previous instance
  EXPECT_EQ(newest[40], "row200");
  EXPECT_EQ(newest.back(), "row259");
}

TEST_F(DataObjects, DerivedObjectsFollowTheirSource) {
  Define("DATAOBJECTS/DCPU", "TYPE", "Derived");
  Define("DATAOBJECTS/DCPU", "SOURCES", "CPU");
  // The number before the dot picks the source, counted from 1. The order is turned round, so NAME
  // becomes column 1 of the derived object.
  Define("DATAOBJECTS/DCPU", "COLUMNS", "1.VALUE,1.NAME");
  HTDATA d = Open("Q1.AG1.T1.E1.DCPU", 0);
  ASSERT_FALSE(TIPC_IsBadPointer(d));
  EXPECT_TRUE(TDATA_GetObject(d)->derived);
  // The agent and the source CPU are attached; the derived object has no attach of its own on the
  // wire.
  ASSERT_TRUE(peer_.WaitCommands(2));
  const auto a = AttachOf("Q1.AG1.T1.E1.CPU");
  Round(a, 7, TMSG_TYPE_RESULTDICT, dotest::ResultDict(dotest::Dict(kCols), dotest::Result({dotest::Block(0, kRowLength, Rows(3))})));
  EXPECT_EQ(Events(d, TDATA_EVENT_DICTIONARY), 1);
  EXPECT_EQ(Events(d, TDATA_EVENT_DATA), 1);
  ASSERT_EQ(TDATA_GetRowCount(d, 0), 3);
  EXPECT_EQ(TDATA_GetColumnIndex(d, "NAME"), 1);
  char name[16];
  EXPECT_GT(TDATA_GetValue(d, 0, "NAME", "2", name, TSL_TYPE_STRING, sizeof name), 0);
  EXPECT_STREQ(name, "row2");
  // The command is passed on to the source, the only one the agent knows.
  EXPECT_EQ(TDATA_Resume(s_, d), 0);
  ASSERT_TRUE(peer_.WaitCommands(3));
  EXPECT_EQ(peer_.CommandTexts()[2], "resume");
  // A second opener of the same derived path gets the instances at once.
  HTDATA e = Open("Q1.AG1.T1.E1.DCPU", 0);
  EXPECT_EQ(TDATA_GetRowCount(e, 0), 3);
  EXPECT_EQ(TDATA_Close(e), 1);
  EXPECT_EQ(TDATA_Close(d), 0);
  ASSERT_TRUE(peer_.WaitCommands(5));
  // The release directly follows the resume, so neither the second open nor its close sent a
  // command.
  EXPECT_EQ(peer_.CommandTexts()[3], "release");
}

TEST_F(DataObjects, DerivedByRowWaitsForEverySourceOfOneSynch) {
  Define("DATAOBJECTS/BOTH", "TYPE", "derived");
  Define("DATAOBJECTS/BOTH", "SOURCES", "CPU, MEM");
  Define("DATAOBJECTS/BOTH", "COLUMNS", "1.NAME,2.VALUE");
  // By row means that row n of the result takes its cells from row n of each source.
  Define("DATAOBJECTS/BOTH", "METHOD", "byrow");
  HTDATA d = Open("Q1.AG1.T1.E1.BOTH", 0);
  ASSERT_FALSE(TIPC_IsBadPointer(d));
  ASSERT_TRUE(peer_.WaitCommands(3));
  const auto cpu = AttachOf("Q1.AG1.T1.E1.CPU"), mem = AttachOf("Q1.AG1.T1.E1.MEM");
  Round(cpu, 7, TMSG_TYPE_RESULTDICT, dotest::ResultDict(dotest::Dict(kCols), dotest::Result({dotest::Block(0, kRowLength, Rows(3))})), 5);
  // Only one of the two sources has data for synch 7 so far, so there is nothing to announce yet.
  EXPECT_EQ(Events(d, TDATA_EVENT_DATA), 0);
  // The second source has fewer rows: the derived rows stop at the shorter one.
  Round(mem, 7, TMSG_TYPE_RESULTDICT, dotest::ResultDict(dotest::Dict(kCols), dotest::Result({dotest::Block(0, kRowLength, Rows(2, 40))})), 6);
  EXPECT_EQ(Events(d, TDATA_EVENT_DICTIONARY), 1);
  ASSERT_EQ(Events(d, TDATA_EVENT_DATA), 1);
  ASSERT_EQ(TDATA_GetRowCount(d, 0), 2);
  int32_t v = 0;
  EXPECT_EQ(TDATA_GetValue(d, 0, "VALUE", "1", &v, TSL_TYPE_LONG, 4), 4);
  // Row 1 joins NAME from CPU with VALUE from MEM, giving row1 and 41.
  EXPECT_EQ(v, 41);
  char name[16];
  EXPECT_GT(TDATA_GetValue(d, 0, "NAME", "1", name, TSL_TYPE_STRING, sizeof name), 0);
  EXPECT_STREQ(name, "row1");
}

TEST_F(DataObjects, TypeDerivedMustBeTheWholeWord) {
  // "Derived" and "derived" are both accepted in the tests above, so case does not matter, but one
  // letter more makes this an ordinary collection.
  Define("DATAOBJECTS/CPU", "TYPE", "DERIVEDX");
  HTDATA h = Open("Q1.AG1.CPU");
  ASSERT_FALSE(TIPC_IsBadPointer(h));
  EXPECT_FALSE(TDATA_GetObject(h)->derived);
}

}  // namespace
