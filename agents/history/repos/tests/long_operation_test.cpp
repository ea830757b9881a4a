// vzkrepos while a long store operation runs: an old-format store at a collection's path is
// converted when the collection's dictionary comes.
#include <set>

#include "repos_fixture.h"
#include "testkit/old_store_writer.h"
#include "tsl/bytes.h"

namespace {

using namespace repostest;

// The dictionary the test agent sends for "columns NAME:STRING:16 VALUE:LONG", in file form.
std::vector<unsigned char> NameValueDictionary() {
  std::vector<unsigned char> d(tsl::DictSize(2), 0);
  tsl::StoreLE32(d.data(), 0, 2);
  tsl::StoreLE32(d.data(), 12, 1);
  tsl::StoreLE32(d.data(), 16, 1);
  const struct {
    const char* name;
    int32_t type, size, offset;
  } cols[] = {{"NAME", TSL_TYPE_STRING, 16, 0}, {"VALUE", TSL_TYPE_LONG, 4, 16}};
  for (size_t c = 0; c < 2; ++c) {
    const size_t at = tsl::kDictHeaderSize + tsl::kDictColumnSize * c;
    tsl::StoreLE32(d.data(), at, cols[c].type);
    tsl::StoreLE32(d.data(), at + 12, cols[c].size);
    tsl::StoreLE32(d.data(), at + 16, cols[c].type == TSL_TYPE_STRING ? 16 : 10);
    tsl::StoreLE32(d.data(), at + 28, cols[c].offset);
    std::memcpy(d.data() + at + tsl::kColNameOffset, cols[c].name, std::strlen(cols[c].name));
  }
  return d;
}

// An old store at the path of E1.<name>: `partitions` partitions of `perPartition` records
// of one row ("OLD", 1000 + record number), an hour ago and older, a second apart.
void WriteOldStore(const Repos& r, const std::string& name, int partitions, int perPartition) {
  std::filesystem::create_directories(r.t.tree.root() + "/data/E1");
  const int32_t first = static_cast<int32_t>(std::time(nullptr)) - 3600 - partitions * perPartition;
  std::vector<testkit::OldPartition> parts;
  int32_t n = 0;
  for (int p = 0; p < partitions; ++p) {
    testkit::OldPartition part{p, {}};
    for (int k = 0; k < perPartition; ++k, ++n) {
      std::vector<unsigned char> row(20, 0);
      std::memcpy(row.data(), "OLD", 3);
      tsl::StoreLE32(row.data(), 16, 1000 + n);
      part.records.push_back(testkit::OldRecord{first + n, {testkit::OldBlock{0, 1, 20, row, first + n, 0}}});
    }
    parts.push_back(std::move(part));
  }
  testkit::OldDefinition def;
  def.path = r.StorePath(name);
  ASSERT_TRUE(testkit::WriteOldStore(r.StorePath(name), def, NameValueDictionary(), parts));
}

std::set<std::string> Files(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

struct Converting : Repos {
  long clock = 0;
  Converting() {
    t.tree.Long("Agents/REPOS", "StoreReportIntervalSEC", 1);
    Collection("H1", "C1", 1);
  }
  // The reply to id. The converting store reports, and the agent takes one message, once a
  // second of its clock: the clock is moved on while the reply is awaited.
  testkit::Reply Await(testkit::Session& s, const TMSG_CMDID& id) {
    for (int i = 0; i < 400; ++i) {
      testkit::Reply reply = s.Wait(id, 250);
      if (reply.type != -1) return reply;
      t.MoveClock(++clock);
    }
    return {};
  }
  bool AwaitLog(const std::string& text) {
    // The agent takes a message once per second of its clock: the clock moves while we wait.
    return testkit::Eventually([&] {
      if (t.tree.Log("REPOS").find(text) != std::string::npos) return true;
      t.MoveClock(++clock);
      return false;
    }, 100000, 250);
  }
};

const std::string kBusy = "REPOS agent is busy doing a long operation (";

bool IsBusy(const testkit::Reply& reply) {
  for (const std::string& text : Texts(reply))
    if (text.rfind(kBusy, 0) == 0 && text.find("% completed.) Please try again later.") != std::string::npos)
      return true;
  return false;
}

// Commands get the busy answer with the percentage, a ping its return, GETVERSION the busy
// answer and then its version; collection messages beyond the bound are counted as lost; the
// server's stop ends the conversion, the old files are left as they were and the collector
// hears of the release.
TEST(ReposLongOperation, CommandsAreAnsweredBusyAndTheServersStopAbortsTheConversion) {
  Converting r;
  r.t.Script("C1", Rounds(3, 100));
  // The results that come meanwhile are kept up to this bound; the rest are counted.
  r.t.tree.Long("Agents/REPOS", "BusyQueueSize", 4);
  WriteOldStore(r, "H1", 4, 60000);
  const std::set<std::string> before = Files(r.t.tree.root() + "/data/E1");
  ASSERT_TRUE(r.Start()) << r.t.tree.Log("QOR");
  ASSERT_TRUE(r.t.tree.WaitForLog("REPOS", "Converting TSTORE")) << r.t.tree.Log("REPOS");
  ASSERT_TRUE(r.t.WaitRounds("C1", 3));

  const testkit::Reply ping = r.Await(r.t.admin, r.t.admin.Send(TMSG_TYPE_PING, r.agent));
  EXPECT_EQ(ping.type, TMSG_TYPE_PING_RTN);
  const TMSG_CMDID version = r.t.admin.SendCommand("GETVERSION", &r.agent);
  const testkit::Reply busyVersion = r.Await(r.t.admin, version);
  EXPECT_TRUE(IsBusy(busyVersion)) << testing::PrintToString(Texts(busyVersion));
  const testkit::Reply v = r.t.admin.Wait(version);
  ASSERT_EQ(v.type, TMSG_TYPE_VERSION);
  EXPECT_EQ(Word(v.data, 0), 2);
  EXPECT_EQ(Word(v.data, 12), 21);
  for (const char* command : {"LIST STORES", "STOP E1.H1", "CREATE STORE E1.H7"}) {
    SCOPED_TRACE(command);
    const testkit::Reply busy = r.Await(r.t.admin, r.t.admin.SendCommand(command, &r.agent));
    EXPECT_TRUE(IsBusy(busy)) << testing::PrintToString(Texts(busy));
  }
  EXPECT_EQ(Key(r.t.tree, "E1/H7", "COLLECTION"), "");  // the busy CREATE did nothing

  r.t.admin.SendCommand("stop agent REPOS");
  ASSERT_TRUE(r.AwaitLog("Agent QORT.REPOS shut down")) << r.t.tree.Log("REPOS");
  const std::string log = r.t.tree.Log("REPOS");
  EXPECT_NE(log.find("from old to new format aborted.  Old files left unconverted."), std::string::npos) << log;
  EXPECT_EQ(Files(r.t.tree.root() + "/data/E1"), before);
  EXPECT_EQ(TSTORE_GetType(r.StorePath("H1").c_str()), 1);
  EXPECT_NE(log.find("collection messages were lost during a long store operation (BusyQueueSize 4)"),
            std::string::npos)
      << log;
  ASSERT_TRUE(testkit::Eventually([&] { return r.t.Lines("NUV.release").size() == 1; })) << log;
  EXPECT_EQ(r.t.Lines("NUV.release"), std::vector<std::string>{"QORT.E1.C1"});
}

// The results that arrive while the store converts are written once it is open, after the
// converted records and in order.
TEST(ReposLongOperation, ResultsArrivingDuringTheConversionAreKept) {
  Converting r;
  r.t.Script("C1", Rounds(5, 20));
  WriteOldStore(r, "H1", 2, 5000);
  ASSERT_TRUE(r.Start()) << r.t.tree.Log("QOR");
  ASSERT_TRUE(r.t.WaitRounds("C1", 5)) << r.t.tree.Log("REPOS");
  ASSERT_TRUE(r.AwaitLog("H1 completed.")) << r.t.tree.Log("REPOS");
  std::vector<int32_t> expected;
  for (int32_t i = 0; i < 10000; ++i) expected.push_back(1000 + i);
  for (int32_t i = 1; i <= 5; ++i) expected.push_back(i);
  ASSERT_TRUE(testkit::Eventually([&] { return r.Stored("H1").size() >= expected.size(); }, 60000))
      << r.t.tree.Log("REPOS");
  EXPECT_TRUE(r.Stored("H1") == expected) << r.t.tree.Log("REPOS");
  EXPECT_EQ(TSTORE_GetType(r.StorePath("H1").c_str()), 4);
  EXPECT_EQ(r.t.tree.Log("REPOS").find("were lost during a long store operation"), std::string::npos);
}

}  // namespace
