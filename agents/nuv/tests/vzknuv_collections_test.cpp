// Host collections from the real vzknuv that the real server starts, to clients through the
// server: the raw batches (502, 300, 320, 503) with the attach's command id and the pass time,
// the rows of the data-object layer against ps and free -b, two sessions sharing one object,
// SET, NOW, SUSPEND, RESUME and release from the data-object layer, and the release notice of
// a session that went, and an agent that stays responsive while a script of a collection hangs.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testkit/data_words.h"
#include "testkit/host_tools.h"
#include "testkit/install_tree.h"
#include "tmsg/data_object.h"
#include "tsl/status.h"

namespace {

namespace fs = std::filesystem;
using testkit::InstallTree;
using testkit::QorServer;
using testkit::Reply;
using testkit::Session;

using testkit::Word;

std::map<HTDATA, std::vector<long>> g_events;
void Record(HTDATA h, long event) { g_events[h].push_back(event); }
long Count(HTDATA h, long event) {
  long n = 0;
  for (long e : g_events[h]) n += e == event;
  return n;
}

class NuvCollections : public ::testing::Test {
 protected:
  // Steps before the server starts.
  virtual void Prepare() {}
  void SetUp() override {
    g_events.clear();
    TSL_ResetStatus(1);
    tree_.DefineAgent("NUV", testkit::RootProgram("vzknuv"), 1, "OS");
    fs::copy_file(testkit::RootProgram("../cfg/vzknuv.cfg"), tree_.root() + "/cfg/vzknuv.cfg",
                  fs::copy_options::overwrite_existing);
    tree_.String("AGENTS/NUV", "CFGFILE", "../cfg/vzknuv.cfg");
    tree_.Long("AGENTS/NUV", "DefaultLoginTimeout", 30);
    Prepare();
    ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
    ASSERT_GT(server_.AgentPid("NUV"), 0) << tree_.Log("QOR");
    ASSERT_TRUE(tree_.WaitForLog("NUV", "MaxLogfileReadSize=")) << tree_.Log("NUV");
    ASSERT_TRUE(client_.Login(server_, "ADMIN", testkit::kAdminPassword)) << tree_.Log("QOR");
    ASSERT_TRUE(testkit::Eventually([&] {
      agent_ = client_.Resolve("QORT.NUV", 2000);
      return agent_.w[1] != 0;
    })) << tree_.Log("QOR");
  }
  void TearDown() override {
    if (client_.get() != nullptr) TDATA_CloseAll(client_.get());
    TSL_ResetStatus(1);
  }
  HTDATA Open(const std::string& collection, const char* parms = nullptr) {
    TDATA_TARGET t;
    t.callback = Record;
    HTDATA h = TDATA_Open(client_.get(), ("QORT.NUV.QORT.LINUX." + collection).c_str(), 0, parms, t,
                          TDATA_NOTIFY_CALLBACK);
    return TIPC_IsBadPointer(h) ? nullptr : h;
  }
  // Pumps the client session into its data objects until pred holds.
  bool PumpUntil(const std::function<bool()>& pred, long ms = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (pred()) return true;
      TIPC_MSG* m = TSESS_GetMessage(client_.get(), TMSGQ_OLDEST, nullptr, 1, 1, 50);
      if (m == nullptr || TIPC_IsBadPointer(m)) continue;
      if (TDATA_ProcessMessage(client_.get(), m) == 0) {
        others_.push_back(TSESS_GetMessageType(m));
        TSESS_FreeMessage(m);
      }
    }
    return pred();
  }
  void Pump(long ms) { PumpUntil([] { return false; }, ms); }
  // A raw attach of session s as object number `number`: the command id of the request.
  static TMSG_CMDID RawCommand(Session& s, const std::string& text, int32_t number, const TMSG_TRIPLE& to) {
    TMSG_TRIPLE from = s.own();
    from.w[2] = number;
    TMSG_CMDID id{};
    TSESS_SendMessage(s.get(), TMSG_TYPE_COMMAND, &id, &from, 1, &to, static_cast<long>(text.size() + 1), text.c_str(),
                      5000);
    return id;
  }
  TMSG_TRIPLE Qor() const { return TMSG_TRIPLE{{tree_.qorId(), 0, 0}}; }
  // Registers session s with the agent (synch interval seconds) and attaches collection as
  // object number `number`; the attach's command id and the object's address.
  void RawAttach(Session& s, int32_t synch, const std::string& collection, int32_t number, TMSG_CMDID* id,
                 TMSG_TRIPLE* object) {
    const TMSG_CMDID user = RawCommand(s, "attach QORT.NUV synch = " + std::to_string(synch) + " sec;", 0, Qor());
    const Reply ok = s.Wait(user);
    ASSERT_EQ(ok.type, TMSG_TYPE_STATUS) << tree_.Log("NUV");
    ASSERT_EQ(ok.rc, 0) << ok.text;
    *id = RawCommand(s, "attach QORT.NUV.QORT.LINUX." + collection, number, Qor());
    const Reply r = s.Wait(*id);
    ASSERT_EQ(r.type, TMSG_TYPE_STATUS) << tree_.Log("NUV");
    ASSERT_EQ(r.rc, 0) << r.text << tree_.Log("NUV");
    ASSERT_EQ(Word(r.data, 0), 10020017);
    ASSERT_NE(r.from.w[2], 0);
    *object = r.from;
  }

  InstallTree tree_;
  QorServer server_{tree_};
  Session client_;
  TMSG_TRIPLE agent_{};
  std::vector<long> others_;
};

TEST_F(NuvCollections, ABatchBringsTheDictionaryThenResultsBetweenTheSynchMessages) {
  Session raw;
  ASSERT_TRUE(raw.Login(server_, "ADMIN", testkit::kAdminPassword));
  TMSG_CMDID id{};
  TMSG_TRIPLE object{};
  ASSERT_NO_FATAL_FAILURE(RawAttach(raw, 2, "PROCESSES", 5, &id, &object));
  // The first result comes at once (collect now), perhaps outside a batch; then each batch of
  // the 2 s synch interval is 502, 320, 503 with one pass time.
  std::vector<Reply> seen;
  for (int batches = 0; batches < 2;) {
    Reply r = raw.Next(30000);
    ASSERT_GE(r.type, 0) << tree_.Log("NUV");
    if (r.type == TMSG_TYPE_ENDSYNCH) ++batches;
    seen.push_back(r);
  }
  size_t dict = seen.size(), result = seen.size();
  for (size_t i = 0; i < seen.size(); ++i) {
    if (seen[i].type == TMSG_TYPE_DICT && dict == seen.size()) dict = i;
    if (seen[i].type == TMSG_TYPE_RESULT && result == seen.size()) result = i;
  }
  ASSERT_LT(dict, seen.size());
  EXPECT_LT(dict, result);
  EXPECT_TRUE(testkit::SameId(seen[dict].cmdId, id));
  EXPECT_EQ(seen[dict].from.w[2], object.w[2]);
  size_t begin = seen.size();
  int inBatch = 0, batches = 0;
  for (size_t i = 0; i < seen.size(); ++i) {
    const Reply& r = seen[i];
    if (r.type == TMSG_TYPE_BEGINSYNCH) {
      EXPECT_EQ(begin, seen.size()) << "a batch begun inside another";
      begin = i;
      inBatch = 0;
      // The first synch of a new user is due at once; the later ones at whole multiples.
      if (batches++ > 0) {
        EXPECT_EQ(Word(r.data, 0) % 2, 0) << "pass times are whole multiples of the interval";
      }
    } else if (r.type == TMSG_TYPE_ENDSYNCH) {
      ASSERT_LT(begin, seen.size());
      EXPECT_EQ(Word(r.data, 0), Word(seen[begin].data, 0));
      EXPECT_TRUE(testkit::SameId(r.cmdId, seen[begin].cmdId));
      EXPECT_EQ(inBatch, 1);
      begin = seen.size();
    } else if (r.type == TMSG_TYPE_RESULT) {
      EXPECT_TRUE(testkit::SameId(r.cmdId, id));
      if (begin < seen.size()) {
        ++inBatch;
        EXPECT_EQ(Word(r.data, 4), Word(seen[begin].data, 0)) << "the result's time is the pass time";
      }
    }
  }
}

TEST_F(NuvCollections, RowsOfProcessesAndMemoryMatchTheHost) {
  testkit::Child sleeper({"sleep", "306.5"});
  ASSERT_TRUE(testkit::Eventually([&] {
    return testkit::ReadWholeFile("/proc/" + std::to_string(sleeper.pid()) + "/cmdline") ==
           std::string("sleep\0" "306.5\0", 12);
  }));
  TDATA_SetSynchInterval(client_.get(), nullptr, 2);
  HTDATA procs = Open("PROCESSES");
  HTDATA mem = Open("GLOBALSTATS");
  ASSERT_NE(procs, nullptr) << testing::PrintToString(tsl::StatusEntries());
  ASSERT_NE(mem, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Count(procs, TDATA_EVENT_DATA) >= 1 && Count(mem, TDATA_EVENT_DATA) >= 1; }))
      << tree_.Log("NUV");
  EXPECT_EQ(Count(procs, TDATA_EVENT_DICTIONARY), 1);
  char command[128] = {};
  const std::string key = std::to_string(sleeper.pid());
  EXPECT_GT(TDATA_GetValue(procs, 0, "Command", key.c_str(), command, TSL_TYPE_STRING, sizeof command), 0)
      << tree_.Log("NUV");
  EXPECT_STREQ(command, "sleep 306.5");
  int32_t parent = 0;
  EXPECT_EQ(TDATA_GetValue(procs, 0, "PPid", key.c_str(), &parent, TSL_TYPE_LONG, 4), 4);
  EXPECT_EQ(parent, getpid());
  const auto ps = testkit::RunTool({"ps", "-e", "-o", "pid="});
  const long psRows = static_cast<long>(testkit::SplitLines(ps.out).size());
  EXPECT_NEAR(TDATA_GetRowCount(procs, 0), psRows, 10 + psRows / 10);

  EXPECT_EQ(TDATA_GetRowCount(mem, 0), 20);
  double capacity = 0, swap = -1;
  EXPECT_EQ(TDATA_GetValue(mem, 0, "Value", "200", &capacity, TSL_TYPE_DOUBLE, 8), 8);
  EXPECT_EQ(TDATA_GetValue(mem, 0, "Value", "220", &swap, TSL_TYPE_DOUBLE, 8), 8);
  const auto free = testkit::RunTool({"free", "-b"});
  double memTotal = 0, swapTotal = -2;
  for (const std::string& line : testkit::SplitLines(free.out)) {
    const auto w = testkit::SplitWords(line);
    if (w.size() >= 2 && w[0] == "Mem:") memTotal = std::stod(w[1]);
    if (w.size() >= 2 && w[0] == "Swap:") swapTotal = std::stod(w[1]);
  }
  EXPECT_NEAR(capacity, memTotal, 4096);
  EXPECT_EQ(swap, swapTotal);

  // Both come in the synchronised batches of the session: a later pass brings both again.
  const long p = Count(procs, TDATA_EVENT_DATA), m = Count(mem, TDATA_EVENT_DATA);
  ASSERT_TRUE(PumpUntil([&] { return Count(procs, TDATA_EVENT_DATA) > p && Count(mem, TDATA_EVENT_DATA) > m; }))
      << tree_.Log("NUV");
  int32_t a[2] = {}, b[2] = {};
  TDATA_GetInstanceID(procs, 0, a);
  TDATA_GetInstanceID(mem, 0, b);
  EXPECT_EQ(TDATA_GetSynchTime(procs), TDATA_GetSynchTime(mem));
}

TEST_F(NuvCollections, TwoSessionsShareOneObject) {
  Session first, second;
  ASSERT_TRUE(first.Login(server_, "ADMIN", testkit::kAdminPassword));
  ASSERT_TRUE(second.Login(server_, "ADMIN", testkit::kAdminPassword));
  TMSG_CMDID a{}, b{};
  TMSG_TRIPLE oa{}, ob{};
  ASSERT_NO_FATAL_FAILURE(RawAttach(first, 2, "GLOBALSTATS", 3, &a, &oa));
  ASSERT_NO_FATAL_FAILURE(RawAttach(second, 2, "GLOBALSTATS", 4, &b, &ob));
  EXPECT_EQ(oa.w[2], ob.w[2]);
  // A batch of each that follows both attaches: the same pass time, the same rows.
  auto batch = [&](Session& s, int32_t after) {
    for (;;) {
      Reply r = s.Next(30000);
      if (r.type < 0) return Reply{};
      if (r.type == TMSG_TYPE_RESULT && Word(r.data, 4) > after) return r;
    }
  };
  const Reply ra = batch(first, 0);
  ASSERT_EQ(ra.type, TMSG_TYPE_RESULT) << tree_.Log("NUV");
  const Reply rb = batch(second, Word(ra.data, 4) - 1);
  ASSERT_EQ(rb.type, TMSG_TYPE_RESULT) << tree_.Log("NUV");
  const Reply ra2 = Word(rb.data, 4) == Word(ra.data, 4) ? ra : batch(first, Word(rb.data, 4) - 1);
  ASSERT_EQ(Word(ra2.data, 4), Word(rb.data, 4));
  EXPECT_EQ(Word(ra2.data, 0), Word(rb.data, 0));  // block count
  EXPECT_EQ(ra2.data.size(), rb.data.size());
}

TEST_F(NuvCollections, IntervalNowSuspendResumeAndReleaseFromTheDataObjectLayer) {
  HTDATA h = Open("GLOBALSTATS", "REFRESH=1");
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Count(h, TDATA_EVENT_DATA) >= 3; })) << tree_.Log("NUV");
  // Suspended: nothing more; resumed: results again.
  ASSERT_EQ(TDATA_Suspend(client_.get(), h), 0);
  Pump(1500);
  const long suspended = Count(h, TDATA_EVENT_DATA);
  Pump(3000);
  EXPECT_EQ(Count(h, TDATA_EVENT_DATA), suspended);
  ASSERT_EQ(TDATA_Now(client_.get(), h), 0);
  ASSERT_TRUE(PumpUntil([&] { return Count(h, TDATA_EVENT_DATA) == suspended + 1; }, 15000)) << tree_.Log("NUV");
  Pump(2500);
  EXPECT_EQ(Count(h, TDATA_EVENT_DATA), suspended + 1);
  ASSERT_EQ(TDATA_Resume(client_.get(), h), 0);
  ASSERT_TRUE(PumpUntil([&] { return Count(h, TDATA_EVENT_DATA) >= suspended + 3; }, 15000)) << tree_.Log("NUV");
  // A long interval: no more results within it.
  ASSERT_EQ(TDATA_SetInterval(h, 3600), 0);
  Pump(1500);
  const long slow = Count(h, TDATA_EVENT_DATA);
  Pump(3000);
  EXPECT_EQ(Count(h, TDATA_EVENT_DATA), slow);
  ASSERT_EQ(TDATA_Now(client_.get(), h), 0);
  ASSERT_TRUE(PumpUntil([&] { return Count(h, TDATA_EVENT_DATA) > slow; }, 15000)) << tree_.Log("NUV");

  // Closed: the agent releases the attachment and sends nothing more.
  const size_t mark = tree_.Log("NUV").size();
  EXPECT_EQ(TDATA_Close(h), 0);
  EXPECT_TRUE(tree_.WaitForLog("NUV", "released", 30000, mark)) << tree_.Log("NUV");
  others_.clear();
  Pump(3000);
  for (long t : others_) EXPECT_NE(t, TMSG_TYPE_RESULT);
}

// An object with a refresh interval of its own gets its results between the session's synch
// rounds: each interval carries its own result's time, not the last round's.
TEST_F(NuvCollections, EachIntervalOfARefreshOptionCarriesItsOwnTime) {
  TDATA_SetSynchInterval(client_.get(), nullptr, 3600);
  HTDATA h = Open("GLOBALSTATS", "refresh = 2 sec");
  ASSERT_NE(h, nullptr);
  TDATA_ReserveInstances(h, 10, 1);
  ASSERT_TRUE(PumpUntil([&] { return Count(h, TDATA_EVENT_DATA) >= 4; })) << tree_.Log("NUV");
  ASSERT_GE(TDATA_GetInstanceCount(h), 4);
  std::vector<int32_t> times;
  for (long v = 0; v < TDATA_GetInstanceCount(h); ++v) {
    int32_t id[2] = {0, 0};
    ASSERT_EQ(TDATA_GetInstanceID(h, v, id), 0);
    times.push_back(id[0]);
  }
  // Newest first, about two seconds apart, the newest about now.
  for (size_t i = 1; i < times.size(); ++i) {
    EXPECT_GT(times[i - 1], times[i]) << testing::PrintToString(times);
    EXPECT_LE(times[i - 1] - times[i], 4) << testing::PrintToString(times);
  }
  EXPECT_NEAR(times[0], static_cast<double>(std::time(nullptr)), 10);
  EXPECT_EQ(TDATA_GetSynchTime(h), times[0]);
}

// A process that ends stays one more result in PROCESSES marked MERGESTATUS -1 while the
// collection's KeepDeleted is 1 (its default); with 0 it is gone from the next result.
class NuvKeepDeleted : public NuvCollections, public ::testing::WithParamInterface<int> {
 protected:
  void Prepare() override {
    if (GetParam() == 0)
      tree_.Long("Collections/NUV/PROCESSES/Versions/0.0/MERGE", "KeepDeleted", 0, tree_.root() + "/cfg/vzknuv.cfg");
  }
};

TEST_P(NuvKeepDeleted, AnEndedProcessIsMarkedOnceOrLeftOut) {
  HTDATA h = Open("PROCESSES", "refresh = 1 sec");
  ASSERT_NE(h, nullptr);
  testkit::Child sleeper({"sleep", "306.75"});
  const std::string key = std::to_string(sleeper.pid());
  // The MERGESTATUS of the sleeper's row in the newest result; 0 when the row is not there.
  const auto status = [&] {
    int32_t v = 0;
    return TDATA_GetValue(h, 0, "MERGESTATUS", key.c_str(), &v, TSL_TYPE_LONG, 4) > 0 ? v : 0;
  };
  ASSERT_TRUE(PumpUntil([&] { return Count(h, TDATA_EVENT_DATA) > 0 && status() > 0; })) << tree_.Log("NUV");
  sleeper.Stop();
  // What each result after the end shows, up to two results without the row.
  std::vector<int32_t> seen;
  for (int absent = 0; absent < 2;) {
    const long n = Count(h, TDATA_EVENT_DATA);
    ASSERT_TRUE(PumpUntil([&] { return Count(h, TDATA_EVENT_DATA) > n; })) << tree_.Log("NUV");
    seen.push_back(status());
    absent += seen.back() == 0;
  }
  // Results collected before the end may still come with the row as it was.
  size_t i = 0;
  while (i < seen.size() && seen[i] > 0) ++i;
  const std::vector<int32_t> rest(seen.begin() + static_cast<long>(i), seen.end());
  const std::vector<int32_t> want = GetParam() == 0 ? std::vector<int32_t>{0, 0} : std::vector<int32_t>{-1, 0, 0};
  EXPECT_EQ(rest, want) << testing::PrintToString(seen);
}

INSTANTIATE_TEST_SUITE_P(KeepDeleted, NuvKeepDeleted, ::testing::Values(1, 0));

TEST_F(NuvCollections, ASessionThatGoesHasItsAttachmentsReleased) {
  TMSG_TRIPLE own{};
  {
    Session gone;
    ASSERT_TRUE(gone.Login(server_, "ADMIN", testkit::kAdminPassword));
    own = gone.own();
    TMSG_CMDID id{};
    TMSG_TRIPLE object{};
    ASSERT_NO_FATAL_FAILURE(RawAttach(gone, 2, "PROCESSES", 5, &id, &object));
    ASSERT_EQ(gone.Next(30000).type >= 0, true);
  }  // logs off
  const std::string line = "Attachments of " + std::to_string(own.w[0]) + "." + std::to_string(own.w[1]) + ".0 released";
  EXPECT_TRUE(tree_.WaitForLog("NUV", line)) << tree_.Log("NUV");
}

// Small caps on the attachments of users: per session and for the whole agent.
class NuvAttachmentCaps : public NuvCollections {
 protected:
  void Prepare() override {
    tree_.Long("Agents/NUV", "MaxAttachmentsPerSession", 3);
    tree_.Long("Agents/NUV", "MaxAttachments", 5);
  }
  // An ATTACH (or another command) of s to the agent from its object number `number`.
  Reply ToAgent(Session& s, const std::string& text, int32_t number) { return s.Wait(RawCommand(s, text, number, agent_)); }
};

TEST_F(NuvAttachmentCaps, AttachmentsPastTheCapsAreRefusedWithTheCapsName) {
  ASSERT_TRUE(testkit::CreateUser(client_, "bob", "Bob-Pw1234", "user"));
  ASSERT_TRUE(testkit::CreateUser(client_, "eve", "Eve-Pw1234", "user"));
  Session bob, eve;
  ASSERT_TRUE(bob.Login(server_, "bob", "Bob-Pw1234"));
  ASSERT_TRUE(eve.Login(server_, "eve", "Eve-Pw1234"));
  const std::string attach = "ATTACH QORT.LINUX.GLOBALSTATS;REFRESH=3600";
  auto ok = [](const Reply& r) { return r.type == TMSG_TYPE_STATUS && r.rc == 0; };
  auto refused = [](const Reply& r, const std::string& text) {
    return r.type == TMSG_TYPE_STATUSARRAY && r.data.find(text) != std::string::npos;
  };
  // The same collection again and again: each ATTACH is an attachment of its own.
  for (int32_t n = 1; n <= 3; ++n) EXPECT_TRUE(ok(ToAgent(bob, attach, n))) << n << tree_.Log("NUV");
  const std::string bobs = std::to_string(bob.own().w[0]) + "." + std::to_string(bob.own().w[1]);
  const std::string perSession =
      "Attachment refused: session " + bobs + " holds 3 attachments, the most MaxAttachmentsPerSession allows";
  EXPECT_TRUE(refused(ToAgent(bob, attach, 4), perSession)) << tree_.Log("NUV");
  // Another collection is refused alike, and a RESOLVE too (it makes an attachment).
  EXPECT_TRUE(refused(ToAgent(bob, "ATTACH QORT.LINUX.PROCESSES", 5), perSession));
  EXPECT_TRUE(refused(ToAgent(bob, "RESOLVE QORT.LINUX.PROCESSES", 6), perSession));
  // At the cap, an attachment that DETACH kept is taken again: no new one.
  EXPECT_TRUE(ok(ToAgent(bob, "DETACH QORT.LINUX.GLOBALSTATS", 2))) << tree_.Log("NUV");
  EXPECT_TRUE(ok(ToAgent(bob, attach, 2))) << tree_.Log("NUV");

  // The agent's cap: two more of another session fit, the third does not.
  EXPECT_TRUE(ok(ToAgent(eve, attach, 1)));
  EXPECT_TRUE(ok(ToAgent(eve, attach, 2)));
  const std::string perAgent = "Attachment refused: the agent holds 5 attachments, the most MaxAttachments allows";
  EXPECT_TRUE(refused(ToAgent(eve, attach, 3), perAgent)) << tree_.Log("NUV");
  // A user's registration alone (no object) is no attachment and still answered.
  EXPECT_TRUE(ok(ToAgent(eve, "ATTACH", 0)));
  // Released attachments make room again.
  EXPECT_TRUE(ok(ToAgent(bob, "RELEASE", 0))) << tree_.Log("NUV");
  EXPECT_TRUE(ok(ToAgent(eve, attach, 3))) << tree_.Log("NUV");
  EXPECT_TRUE(ok(ToAgent(bob, attach, 1))) << tree_.Log("NUV");
}

// A collection whose script hangs: the agent answers pings within the script time-out plus
// a second, and the script's process is ended.
class NuvHangingScript : public NuvCollections {
 protected:
  void Prepare() override {
    tree_.Long("Agents/NUV", "ExecScriptTimeoutSec", 3);
    const std::string script = tree_.root() + "/hang.sh";
    std::ofstream(script) << "#!/bin/sh\necho $$ > " << tree_.root() << "/hang.pid\nexec sleep 307.4\n";
    chmod(script.c_str(), 0755);
    fs::create_directories(tree_.root() + "/cfg/Collections/NUV");
    std::ofstream(tree_.root() + "/cfg/Collections/NUV/HANG.col")
        << "COLLECTION Hang TYPE = EXECSCRIPT AS EXEC " << script
        << "; APPNAME app; WHERE LINENO = 1 { SET RESULTSTR1 = LINE; }\n";
  }
};

TEST_F(NuvHangingScript, TheAgentStaysResponsiveAndTheScriptIsEnded) {
  Session raw;
  ASSERT_TRUE(raw.Login(server_, "ADMIN", testkit::kAdminPassword));
  TMSG_CMDID id{};
  TMSG_TRIPLE object{};
  ASSERT_NO_FATAL_FAILURE(RawAttach(raw, 60, "HANG", 6, &id, &object));
  const std::string pidFile = tree_.root() + "/hang.pid";
  ASSERT_TRUE(testkit::Eventually([&] { return fs::exists(pidFile) && fs::file_size(pidFile) > 0; }))
      << tree_.Log("NUV");
  const pid_t script = std::atoi(testkit::ReadWholeFile(pidFile).c_str());
  ASSERT_GT(script, 0);
  const auto sent = std::chrono::steady_clock::now();
  const TMSG_CMDID ping = client_.Send(TMSG_TYPE_PING, agent_);
  const Reply pong = client_.Wait(ping, 30000);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
  EXPECT_EQ(pong.type, TMSG_TYPE_PING_RTN) << tree_.Log("NUV");
  EXPECT_LE(waited.count(), 4000) << "the ping waited for the hung script";
  EXPECT_TRUE(testkit::Eventually([&] { return kill(script, 0) != 0; })) << "the script is still there";
  const Reply version = client_.Command("GETVERSION", &agent_);
  EXPECT_EQ(version.type, TMSG_TYPE_VERSION);
}

// The operator's console opens the processes and memory collections and prints their rows.
TEST_F(NuvCollections, TheConsolePrintsTheHostsProcessesAndMemory) {
  testkit::Child sleeper({"sleep", "306.6"});
  ASSERT_TRUE(testkit::Eventually([&] {
    return testkit::ReadWholeFile("/proc/" + std::to_string(sleeper.pid()) + "/cmdline") ==
           std::string("sleep\0" "306.6\0", 12);
  }));
  const std::string commands = tree_.root() + "/console.txt";
  // Each OPEN asks for sort keys: the empty line gives none.
  std::ofstream(commands) << "OPEN QORT.NUV.QORT.LINUX.PROCESSES\n\nOPEN QORT.NUV.QORT.LINUX.GLOBALSTATS\n\n"
                          << "WAIT 4\nEXIT\n";
  const std::string login = std::string("ADMIN/") + testkit::kAdminPassword;
  auto p = tree_.Start({testkit::RootProgram("console"), "-f", commands, "127.0.0.1," + std::to_string(server_.port()),
                        login},
                       {}, "console.out", tree_.root());
  EXPECT_EQ(InstallTree::Finish(p), 0);
  const std::string out = tree_.Output("console.out");
  const auto free = testkit::RunTool({"free", "-b"});
  double memTotal = 0;
  for (const std::string& line : testkit::SplitLines(free.out)) {
    const auto w = testkit::SplitWords(line);
    if (w.size() >= 2 && w[0] == "Mem:") memTotal = std::stod(w[1]);
  }
  bool process = false, memory = false;
  for (const std::string& line : testkit::SplitLines(out)) {
    const auto w = testkit::SplitWords(line);
    if (w.size() > 2 && w[0] == std::to_string(sleeper.pid())) {
      process = true;
      EXPECT_EQ(w[1], std::to_string(getpid())) << line;
      EXPECT_NE(line.find("sleep 306.6"), std::string::npos) << line;
    }
    if (w.size() > 3 && w[0] == "MemoryCapacity") {
      memory = true;
      EXPECT_NEAR(std::stod(w[3]), memTotal, 4096) << line;
    }
  }
  EXPECT_TRUE(process) << out;
  EXPECT_TRUE(memory) << out;
}

// The console's OPEN with a refresh option of its own: every interval it prints carries that
// interval's time, and OLD INTERVAL the first one's (the oldest kept).
TEST_F(NuvCollections, TheConsoleStampsEachRefreshedIntervalWithItsOwnTime) {
  const std::string commands = tree_.root() + "/console.txt";
  std::ofstream(commands) << "OPEN QORT.NUV.QORT.LINUX.GLOBALSTATS refresh = 2 sec\n\nWAIT 9\nEXIT\n";
  const std::string login = std::string("ADMIN/") + testkit::kAdminPassword;
  auto p = tree_.Start({testkit::RootProgram("console"), "-f", commands, "127.0.0.1," + std::to_string(server_.port()),
                        login},
                       {}, "console.out", tree_.root());
  EXPECT_EQ(InstallTree::Finish(p), 0);
  const std::string out = tree_.Output("console.out");
  // "Interval Count: n, at:<time>" and "OLD INTERVAL(n): <time>", the time as ctime gives it.
  const auto seconds = [](const std::string& text) {
    std::tm tm{};
    std::istringstream in(text);
    in >> std::get_time(&tm, "%a %b %d %H:%M:%S %Y");
    tm.tm_isdst = -1;
    return in.fail() ? int64_t{-1} : static_cast<int64_t>(std::mktime(&tm));
  };
  std::vector<int64_t> newest, oldest;
  for (const std::string& line : testkit::SplitLines(out)) {
    if (line.rfind("Interval Count: ", 0) == 0 && line.find(", at:") != std::string::npos)
      newest.push_back(seconds(line.substr(line.find(", at:") + 5)));
    if (line.rfind("OLD INTERVAL(", 0) == 0 && line.find("): ") != std::string::npos)
      oldest.push_back(seconds(line.substr(line.find("): ") + 3)));
  }
  ASSERT_GE(newest.size(), 3u) << out;
  for (size_t i = 1; i < newest.size(); ++i) {
    EXPECT_GT(newest[i], newest[i - 1]) << out;
    EXPECT_LE(newest[i] - newest[i - 1], 4) << out;
  }
  ASSERT_FALSE(oldest.empty()) << out;
  for (int64_t t : oldest) EXPECT_EQ(t, newest.front()) << out;
}

// The agent's clock moved through its offset file: a user with a synch interval of 60 whose
// last synch was at :25 of a minute is synchronised at the next whole minute, not 60 s later.
class NuvMovedClock : public NuvCollections {
 protected:
  void Prepare() override {
    clockFile_ = tree_.root() + "/clock.txt";
    // A whole minute well ahead of now.
    minute_ = (static_cast<int64_t>(std::time(nullptr)) / 60 + 10) * 60;
    MoveTo(minute_ + 25);
    setenv("VZK_CLOCK_OFFSET_FILE", clockFile_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VZK_CLOCK_OFFSET_FILE");
    NuvCollections::TearDown();
  }
  // The agent's clock to `when` (seconds since 1970), by a new file renamed over the old.
  void MoveTo(int64_t when) {
    std::ofstream(clockFile_ + ".new") << (when - static_cast<int64_t>(std::time(nullptr))) << "\n";
    fs::rename(clockFile_ + ".new", clockFile_);
  }
  // The pass time of the next begin-synch at s within ms, or -1.
  static int32_t NextBatch(Session& s, long ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const long left = static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (left <= 0) return -1;
      const Reply r = s.Next(left);
      if (r.type < 0) return -1;
      if (r.type == TMSG_TYPE_BEGINSYNCH) return Word(r.data, 0);
    }
  }
  std::string clockFile_;
  int64_t minute_ = 0;
};

TEST_F(NuvMovedClock, TheNextBatchComesAtTheWholeMinute) {
  Session raw;
  ASSERT_TRUE(raw.Login(server_, "ADMIN", testkit::kAdminPassword));
  TMSG_CMDID id{};
  TMSG_TRIPLE object{};
  ASSERT_NO_FATAL_FAILURE(RawAttach(raw, 60, "GLOBALSTATS", 7, &id, &object));
  // The first synch of the new user is due at once: at :25 (or a second or two later).
  const int32_t first = NextBatch(raw, 30000);
  ASSERT_GE(first, minute_ + 25) << tree_.Log("NUV");
  ASSERT_LE(first, minute_ + 35);
  // Up to :57 nothing is due.
  MoveTo(minute_ + 55);
  EXPECT_EQ(NextBatch(raw, 2000), -1);
  // At the whole minute the next batch, not at :25 of the next one.
  MoveTo(minute_ + 60);
  const int32_t next = NextBatch(raw, 30000);
  EXPECT_GE(next, minute_ + 60) << tree_.Log("NUV");
  EXPECT_LE(next, minute_ + 63);
}

}  // namespace
