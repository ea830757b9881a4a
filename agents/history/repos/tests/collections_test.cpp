// vzkrepos's collections across their collector's restart, a store of another layout, and
// collections that are only in the database.
#include <csignal>

#include "repos/trepos.h"
#include "repos_fixture.h"

namespace {

using namespace repostest;

// The status word of the LIST STORES row of E1.<name> (-1 when absent).
int32_t ListedStatus(Repos& r, const std::string& name) {
  const auto [dict, rows] = r.List("LIST STORES");
  const int32_t count = Word(rows.data, 12), length = Word(rows.data, 16);
  for (int32_t i = 0; i < count; ++i) {
    const size_t row = 28 + static_cast<size_t>(i) * static_cast<size_t>(length);
    if (Text(rows.data, row + 68, 32) == name) return Word(rows.data, row + 424);
  }
  return -1;
}

TEST(ReposCollections, ACollectorKilledAndStartedAgainByTheServerIsAttachedAgainAndTheHistoryGoesOn) {
  Repos r;
  r.Collection("H1", "C1", 1);
  r.t.Script("C1", Rounds(2, 100));
  // The server restarts an agent that went away once it has been silent this long.
  r.t.tree.Long("QOR_INFO", "MaxWaitForLogin", 10);
  ASSERT_TRUE(r.Start()) << r.t.tree.Log("QOR");
  ASSERT_TRUE(testkit::Eventually([&] { return r.Stored("H1").size() == 2; })) << r.t.tree.Log("REPOS");

  // The new collector serves its script from the first round: other values show its rows.
  r.t.Script("C1", "reply status\ncolumns NAME:STRING:16 VALUE:LONG\npace 100\nround\nA 11\nround\nA 12\n");
  const pid_t first = r.t.server.AgentPid("NUV");
  ASSERT_GT(first, 0);
  ASSERT_EQ(kill(first, SIGKILL), 0);
  ASSERT_GT(r.t.server.AgentPid("NUV", 60000, first), 0) << r.t.tree.Log("QOR");
  ASSERT_TRUE(testkit::Eventually([&] { return r.t.Resolved("QORT.NUV"); }, 60000));
  ASSERT_TRUE(r.Settle());
  const std::string before = r.t.tree.Log("REPOS");
  r.t.MoveClock(200);
  ASSERT_TRUE(r.t.tree.WaitForLog("REPOS", "Restarting repository collection E1.H1, because collection is overdue:",
                                  30000, before.size()))
      << r.t.tree.Log("REPOS");
  ASSERT_TRUE(testkit::Eventually([&] { return r.Stored("H1").size() == 4; })) << r.t.tree.Log("REPOS");
  EXPECT_EQ(r.Stored("H1"), (std::vector<int32_t>{1, 2, 11, 12}));
  EXPECT_EQ(r.t.Lines("NUV.attach"), (std::vector<std::string>{"attach QORT.E1.C1;refresh = 60 seconds;SUSPEND",
                                                                "attach QORT.E1.C1;refresh = 60 seconds"}));
  EXPECT_EQ(ListedStatus(r, "H1"), TREPOS_STORING);
}

TEST(ReposCollections, ADictionaryOtherThanTheStoresStopsTheCollection) {
  Repos r;
  r.Collection("H1", "C1", 1);
  r.t.Script("C1", Rounds(2, 100));
  // The store holds VALUE as a DOUBLE; the collector sends a LONG.
  std::filesystem::create_directories(r.t.tree.root() + "/data/E1");
  {
    std::vector<unsigned char> d(tsl::DictSize(2), 0);
    tsl::Store32(d.data(), 0, 2);
    tsl::Store32(d.data(), 12, 1);
    const struct {
      const char* name;
      int32_t type, size, offset;
    } cols[] = {{"NAME", TSL_TYPE_STRING, 16, 0}, {"VALUE", TSL_TYPE_DOUBLE, 8, 16}};
    for (size_t c = 0; c < 2; ++c) {
      unsigned char* at = d.data() + tsl::kDictHeaderSize + tsl::kDictColumnSize * c;
      tsl::Store32(at, 0, cols[c].type);
      tsl::Store32(at, 12, cols[c].size);
      tsl::Store32(at, 28, cols[c].offset);
      std::memcpy(at + tsl::kColNameOffset, cols[c].name, std::strlen(cols[c].name));
    }
    TSTOREDEF def{};
    std::strcpy(def.sourceName, "E1");
    std::strcpy(def.storeName, "H1");
    std::strcpy(def.collectionName, "C1");
    def.storeType = TSTORE_TYPE_STANDARD;
    std::strcpy(def.path, r.StorePath("H1").c_str());
    std::strcpy(def.partitionInterval, "1 Day");
    def.partitionsToRetain = 1;
    TKEYFIELD key{TKEYFIELD_TIME, 0, 1, 1};
    def.keyFields = &key;
    def.keyFieldCount = 1;
    TSTORE* s = TSTORE_Create(&def, reinterpret_cast<const TDICT*>(d.data()));
    ASSERT_NE(s, nullptr);
    TSTORE_Close(s);
  }
  ASSERT_TRUE(r.Start()) << r.t.tree.Log("QOR");
  ASSERT_TRUE(r.t.tree.WaitForLog("REPOS", "differs from that of its store")) << r.t.tree.Log("REPOS");
  ASSERT_TRUE(r.Settle());
  EXPECT_NE(r.t.tree.Log("REPOS").find(",REPOS,1,Loc=13020014,Rc=-1,No=0,The dictionary received for E1.H1 differs"),
            std::string::npos)
      << r.t.tree.Log("REPOS");
  EXPECT_EQ(ListedStatus(r, "H1"), TREPOS_DICT_MISMATCH);
  ASSERT_TRUE(testkit::Eventually([&] { return r.t.Lines("NUV.release").size() == 1; })) << r.t.tree.Log("REPOS");
  EXPECT_TRUE(r.Stored("H1").empty());
  // The overdue check leaves it alone: nothing is attached again.
  r.t.MoveClock(400);
  ASSERT_TRUE(r.Settle());
  ASSERT_TRUE(r.Settle());
  EXPECT_EQ(r.t.Lines("NUV.attach").size(), 1u);
  EXPECT_EQ(ListedStatus(r, "H1"), TREPOS_DICT_MISMATCH);
  EXPECT_TRUE(r.Stored("H1").empty());
}

// A collection added to the database after the start is found by a resolve and by the
// RESOLVE command; commands sent to its address act on it; QUERY tells an open store.
TEST(ReposCollections, CollectionsOnlyInTheDatabaseAreResolvedAndAddressed) {
  Repos r;
  r.Collection("H1", "C1", 1);
  r.t.Script("C1", Rounds(1, 100));
  ASSERT_TRUE(r.Start()) << r.t.tree.Log("QOR");
  ASSERT_TRUE(testkit::Eventually([&] { return r.Stored("H1").size() == 1; })) << r.t.tree.Log("REPOS");
  r.Collection("H5", "C5", 1);
  EXPECT_EQ(ListedStatus(r, "H5"), -1);

  const TMSG_TRIPLE h5 = r.t.admin.Resolve("QORT.REPOS.E1.H5");
  EXPECT_EQ(h5.w[0], r.agent.w[0]);
  EXPECT_EQ(h5.w[1], r.agent.w[1]);
  EXPECT_GT(h5.w[2], 0);
  EXPECT_EQ(ListedStatus(r, "H5"), TREPOS_STOPPED);
  const testkit::Reply resolved = r.t.admin.Command("RESOLVE E1.H1", &r.agent);
  EXPECT_EQ(resolved.type, TMSG_TYPE_RESOLVERTN);
  EXPECT_GT(resolved.from.w[2], 0);
  EXPECT_NE(resolved.from.w[2], h5.w[2]);
  const testkit::Reply missing = r.t.admin.Command("RESOLVE E1.H6", &r.agent);
  const std::vector<std::string> texts = Texts(missing);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Error resolving object E1.H6"), texts.end())
      << testing::PrintToString(texts);

  // ALTER through the collection's address keeps ENABLED; by name it is reset.
  const testkit::Reply altered = r.t.admin.Command("ALTER STORE REFRESH=2 minutes", &h5);
  EXPECT_EQ(Texts(altered), std::vector<std::string>{"OK"});
  EXPECT_EQ(Key(r.t.tree, "E1/H5", "REFRESHINT"), "2 minutes");
  EXPECT_EQ(Key(r.t.tree, "E1/H5", "ENABLED"), "1");

  // QUERY: an empty dictionary, then 32 zero bytes when the store is open, else a result
  // of no blocks.
  struct Case {
    const char* command;
    size_t resultBytes;
  } cases[] = {{"QUERY ENTITY=E1;STORE=H1", 32}, {"QUERY ENTITY=e1;STORE=h1", 32}, {"QUERY ENTITY=E1;STORE=H5", 8},
               {"QUERY ENTITY=E9;STORE=H1", 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const auto [dict, result] = r.List(c.command);
    EXPECT_EQ(dict.type, TMSG_TYPE_DICT);
    EXPECT_EQ(dict.data, std::string(36, '\0'));
    EXPECT_EQ(result.type, TMSG_TYPE_RESULT);
    EXPECT_EQ(result.data.size(), c.resultBytes);
    EXPECT_EQ(Word(result.data, 0), 0);
  }
  // The agent kept its connection: it still answers.
  ASSERT_TRUE(r.Settle());
}

// START and STOP by status: a collection that cannot be started (status 3) stops being
// retried once stopped; START of one that stores (status 2) changes only ENABLED.
TEST(ReposCollections, StartAndStopActByTheCollectionsStatus) {
  Repos r;
  r.Collection("H1", "C1", 1);
  r.Collection("H2", "C2", 0);
  r.t.Script("C1", "reply status\nrefuse 100\ncolumns NAME:STRING:16 VALUE:LONG\nround\nA 1\n");
  r.t.Script("C2", Rounds(1, 100));
  ASSERT_TRUE(r.Start()) << r.t.tree.Log("QOR");
  ASSERT_TRUE(r.Settle());
  EXPECT_EQ(ListedStatus(r, "H1"), TREPOS_STARTING);
  const testkit::Reply stop = r.t.admin.Command("STOP E1.H1", &r.agent);
  EXPECT_EQ(Texts(stop), std::vector<std::string>{"OK"});
  EXPECT_NE(r.t.tree.Log("REPOS").find("Agent instructed to no longer try starting collection E1.H1"), std::string::npos);
  EXPECT_EQ(ListedStatus(r, "H1"), TREPOS_STOPPED);
  r.t.MoveClock(200);
  ASSERT_TRUE(r.Settle());
  ASSERT_TRUE(r.Settle());
  EXPECT_EQ(r.t.Lines("NUV.attach").size(), 1u);
  EXPECT_EQ(r.t.tree.Log("REPOS").find("Attempting, again"), std::string::npos);
  // Refused again: the reply says so and the overdue check takes it up again.
  const testkit::Reply start = r.t.admin.Command("START E1.H1", &r.agent);
  const std::vector<std::string> texts = Texts(start);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Error starting object E1.H1.  Agent will continue trying to start it."),
            texts.end())
      << testing::PrintToString(texts);
  EXPECT_EQ(ListedStatus(r, "H1"), TREPOS_STARTING);

  ASSERT_EQ(r.t.admin.Command("START E1.H2", &r.agent).rc, 0);
  ASSERT_TRUE(testkit::Eventually([&] { return r.Stored("H2").size() == 1; })) << r.t.tree.Log("REPOS");
  EXPECT_EQ(ListedStatus(r, "H2"), TREPOS_STORING);
  const size_t attaches = r.t.Lines("NUV.attach").size();
  EXPECT_EQ(Texts(r.t.admin.Command("START E1.H2 PERM", &r.agent)), std::vector<std::string>{"OK"});
  EXPECT_EQ(Key(r.t.tree, "E1/H2", "ENABLED"), "1");
  EXPECT_EQ(r.t.Lines("NUV.attach").size(), attaches);
  EXPECT_EQ(ListedStatus(r, "H2"), TREPOS_STORING);
}

}  // namespace
