// Running attachments over the real driver and delivering their results through a session
// to the fake QOR: one execution per pass shared by the object's attachments, separate
// merge histories, the dictionary and result messages and the delivery flags, a persistent
// object on a down entity, inversion, and refused runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "nuv/sortmerge.h"
#include "run_fixture.h"

namespace {

// A blocked send is retried (count + 1) times its time-out; one retry keeps the stalled
// reader's case short. Read once, at the first socket.
const bool kOneSendRetry = setenv("VZK_TCPRETRIES", "1", 1) == 0;

using nuvtest::AsBlock;
using nuvtest::AsDict;
using nuvtest::Delivered;
using nuvtest::ParseResult;
using nuvtest::RowText;

class Execution : public nuvtest::RunFixture {
 protected:
  std::string Defs() const override {
    const std::string c = "Collections/NUV/COUNTER/Versions/0.0";
    const std::string m = "Collections/NUV/MERGED/Versions/0.0";
    const std::string g = "Collections/NUV/GLOBAL/Versions/0.0";
    // Every execution of COUNTER adds a line to its file and reports the count.
    return c + ",Command,STRING,EXEC " + dir_.path() + "/count.sh; APPNAME app;" +
           " WHERE LINENO = 1 { SET RESULTSTR1 = LINE; SET RESULTNUM1 = NUMERIC(LINE); }\n" +
           c + ",CommandType,LONG,14\n" +
           m + ",Command,STRING,EXEC " + dir_.path() + "/count.sh; APPNAME app;" +
           " WHERE LINENO = 1 { SET RESULTNUM1 = NUMERIC(LINE); }\n" +
           m + ",CommandType,LONG,14\n" +
           m + "/MERGE,KEYS,STRING,AppName\n" +
           m + "/MERGE/DERIVE,STEP,STRING,STEP=ResultNum1,DELTA\n" +
           g + ",Command,STRING,@GLOBALSTATS\n" +
           g + ",InvertScalarsToRows,LONG,1\n" +
           "Collections/NUV/PROCS/Versions/0.0,Command,STRING,@PROCESSES\n";
  }
  void SetUp() override {
    RunFixture::SetUp();
    if (HasFatalFailure()) return;
    Script("count.sh", "echo x >> " + dir_.path() + "/runs; wc -l < " + dir_.path() + "/runs\n");
  }
  long Runs() const {
    std::ifstream in(dir_.path() + "/runs");
    long n = 0;
    for (std::string l; std::getline(in, l);) ++n;
    return n;
  }
  static std::string Count(const std::vector<unsigned char>& block) { return RowText(block, 0, 132, 128); }
};

TEST_F(Execution, OneExecutionPerPassDeliveredToEveryUser) {
  const long a = Attach(alice_, "QORT.HOST.COUNTER");
  const long b = Attach(bob_, "QORT.HOST.COUNTER");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_EQ(At(a).objectIndex, At(b).objectIndex);
  ASSERT_EQ(Pass(a, 1000), 0) << Texts();
  ASSERT_EQ(TNUV_RunAttachment(data_, session_, b), 0) << Texts();
  EXPECT_EQ(Runs(), 1);
  EXPECT_EQ(At(a).collectNow, 0);
  EXPECT_EQ(At(a).lastDelivery, 1000);
  EXPECT_EQ(Obj(a).lastExecution, 1000);
  ASSERT_EQ(At(b).resultBlocks.size(), 1u);
  EXPECT_EQ(At(a).resultBlocks, At(b).resultBlocks);
  EXPECT_EQ(Count(At(b).resultBlocks[0]), "1");

  // The next pass executes again, once.
  ASSERT_EQ(Pass(b, 1030), 0) << Texts();
  ASSERT_EQ(TNUV_RunAttachment(data_, session_, a), 0) << Texts();
  EXPECT_EQ(Runs(), 2);
  EXPECT_EQ(Count(At(a).resultBlocks[0]), "2");

  // Each user got the dictionary before its first result only, with the attach's command
  // id, from the agent's address carrying the object id.
  for (const int32_t* user : {alice_, bob_}) {
    const std::vector<Delivered> got = DeliveredTo(user, 3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].type, TMSG_TYPE_DICT);
    EXPECT_EQ(got[1].type, TMSG_TYPE_RESULT);
    EXPECT_EQ(got[2].type, TMSG_TYPE_RESULT);
    for (const Delivered& m : got) {
      EXPECT_EQ(m.cmd[0], user[1]);
      EXPECT_EQ(m.cmd[1], 77);
      EXPECT_EQ(m.from[0], self_.w[0]);
      EXPECT_EQ(m.from[1], self_.w[1]);
      EXPECT_EQ(m.from[2], Obj(a).objectId);
    }
    EXPECT_EQ(got[0].data, Obj(a).sendDictionary);
    EXPECT_EQ(tsl::DictColumnCount(AsDict(got[0].data)), 7);
    const auto first = ParseResult(got[1].data), second = ParseResult(got[2].data);
    ASSERT_EQ(first.blockCount, 1);
    ASSERT_EQ(first.blocks.size(), 1u);
    EXPECT_EQ(first.value, 1000);
    EXPECT_EQ(second.value, 1030);
    EXPECT_EQ(Count(first.blocks[0]), "1");
    EXPECT_EQ(Count(second.blocks[0]), "2");
  }
}

TEST_F(Execution, AttachmentsKeepTheirOwnMergeHistory) {
  const long a = Attach(alice_, "QORT.HOST.MERGED");
  ASSERT_EQ(Pass(a, 2000), 0) << Texts();
  ASSERT_EQ(Pass(a, 2030), 0) << Texts();
  // Bob attaches later: his first merge has no previous result.
  const long b = Attach(bob_, "QORT.HOST.MERGED");
  ASSERT_EQ(Pass(a, 2060), 0) << Texts();
  ASSERT_EQ(TNUV_RunAttachment(data_, session_, b), 0) << Texts();
  EXPECT_EQ(Runs(), 3);
  TDICT* dict = nullptr;
  ASSERT_GT(TSORTMERGE_GetDict(At(a).sortMerge.get(), &dict), 0);
  const TDICTCOL* status = tsl::DictColumn(dict, TSL_GetDictColOffset(dict, "MERGESTATUS"));
  const TDICTCOL* step = tsl::DictColumn(dict, TSL_GetDictColOffset(dict, "STEP"));
  ASSERT_EQ(At(a).resultBlocks.size(), 2u);
  ASSERT_EQ(At(b).resultBlocks.size(), 2u);
  EXPECT_EQ(At(a).resultBlocks[0], At(b).resultBlocks[0]);  // the same rows
  EXPECT_EQ(tsl::BlockId(AsBlock(At(a).resultBlocks[1])), 1);
  EXPECT_EQ(nuvtest::RowLong(At(a).resultBlocks[1], 0, tsl::ColOffset(status)), 3);
  EXPECT_EQ(nuvtest::RowLong(At(b).resultBlocks[1], 0, tsl::ColOffset(status)), 1);
  EXPECT_EQ(nuvtest::RowDouble(At(a).resultBlocks[1], 0, tsl::ColOffset(step)), 1.0);
  // The send dictionary is the merge dictionary: two blocks.
  EXPECT_EQ(tsl::DictBlockCount(AsDict(Obj(a).sendDictionary)), 2);
  EXPECT_GE(TSL_GetDictColOffset(AsDict(Obj(a).sendDictionary), "STEP"), 0);
  const auto got = DeliveredTo(bob_, 2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(ParseResult(got[1].data).blockCount, 2);
}

// Attachments of one object whose histories are alike share one merge per pass; each still
// gets what its own history gives, also once their histories part: the pass's row as it was
// collected, and in block 1 the number of results in a row it has seen and the STEP delta of
// the count since its own last result.
TEST_F(Execution, AlikeHistoriesShareOneMergeAndEachGetsWhatItsOwnWouldGive) {
  const int32_t carol[3] = {11, 23, 0}, dave[3] = {11, 24, 0};
  std::vector<long> at = {Attach(alice_, "QORT.HOST.MERGED"), Attach(bob_, "QORT.HOST.MERGED"),
                          Attach(carol, "QORT.HOST.MERGED")};
  for (long x : at) ASSERT_GE(x, 0) << Texts();
  TDICT* dict = nullptr;
  ASSERT_GT(TSORTMERGE_GetDict(At(at[0]).sortMerge.get(), &dict), 0);
  const size_t status = tsl::ColOffset(tsl::DictColumn(dict, TSL_GetDictColOffset(dict, "MERGESTATUS")));
  const size_t step = tsl::ColOffset(tsl::DictColumn(dict, TSL_GetDictColOffset(dict, "STEP")));
  // Each attachment's own history, kept here: the results it has seen and its last count.
  struct History {
    int32_t seen = 0;
    double count = 0;
  };
  std::vector<History> own(at.size());
  // Runs the attachments given (by their place in `at`) in one pass and checks them.
  const auto pass = [&](int32_t time, const std::vector<size_t>& run, size_t merges) {
    SCOPED_TRACE("pass " + std::to_string(time));
    data_->passTime = time;
    for (size_t i : run) ASSERT_EQ(TNUV_RunAttachment(data_, session_, at[i]), 0) << Texts();
    EXPECT_EQ(Obj(at[0]).mergesDone.size(), merges) << "merges made in the pass";
    // The pass's one execution wrote the count of the runs so far.
    const double count = static_cast<double>(Runs());
    for (size_t i : run) {
      SCOPED_TRACE("attachment " + std::to_string(i));
      History& h = own[i];
      const double delta = h.seen == 0 ? 0 : count - h.count;
      ++h.seen;
      h.count = count;
      ASSERT_EQ(At(at[i]).resultBlocks.size(), 2u);
      const std::vector<unsigned char>& data = At(at[i]).resultBlocks[0];
      const std::vector<unsigned char>& b1 = At(at[i]).resultBlocks[1];
      EXPECT_EQ(data, Obj(at[i]).dataBlock);
      ASSERT_EQ(tsl::BlockId(AsBlock(b1)), 1);
      ASSERT_EQ(tsl::BlockRowCount(AsBlock(b1)), 1);
      EXPECT_EQ(nuvtest::RowLong(b1, 0, status), h.seen);
      EXPECT_EQ(nuvtest::RowDouble(b1, 0, step), delta);
      // One row of the same key in every result: nothing added, dropped or moved.
      EXPECT_EQ(TSORTMERGE_Changed(At(at[i]).sortMerge.get()), 0);
    }
  };
  pass(3000, {0, 1, 2}, 1);  // three new histories, alike
  pass(3030, {0, 2}, 1);     // bob sits this one out: his history parts from the others
  ASSERT_FALSE(HasFailure());
  at.push_back(Attach(dave, "QORT.HOST.MERGED"));
  ASSERT_GE(at.back(), 0) << Texts();
  own.emplace_back();
  pass(3060, {0, 1, 2, 3}, 3);  // alice and carol alike; bob's, dave's new one apart
  pass(3090, {3, 2, 1, 0}, 3);
  EXPECT_EQ(Runs(), 4);
  const std::vector<std::pair<int32_t, double>> want = {{4, 1.0}, {3, 1.0}, {4, 1.0}, {2, 1.0}};
  for (size_t i = 0; i < at.size(); ++i) {
    EXPECT_EQ(nuvtest::RowLong(At(at[i]).resultBlocks[1], 0, status), want[i].first) << i;
    EXPECT_EQ(nuvtest::RowDouble(At(at[i]).resultBlocks[1], 0, step), want[i].second) << i;
  }
}

TEST_F(Execution, DeliveryFlags) {
  struct Case {
    int32_t flags;
    std::vector<long> types;  // of the messages of two results
  } cases[] = {
      {0, {TMSG_TYPE_DICT, TMSG_TYPE_RESULT, TMSG_TYPE_RESULT}},
      {2, {TMSG_TYPE_DICT, TMSG_TYPE_RESULT, TMSG_TYPE_DICT, TMSG_TYPE_RESULT}},
      {1, {}},
      {3, {}},
  };
  int32_t user = 100, pass = 3000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    const int32_t sender[3] = {11, ++user, 0};
    const long a = Attach(sender, "QORT.HOST.COUNTER");
    At(a).deliveryFlags = c.flags;
    ASSERT_EQ(Pass(a, pass += 30), 0) << Texts();
    EXPECT_EQ(At(a).lastDelivery, pass);
    ASSERT_EQ(Pass(a, pass += 30), 0) << Texts();
    const std::vector<Delivered> got = AllDeliveredTo(sender);
    std::vector<long> types;
    for (const Delivered& m : got) types.push_back(m.type);
    EXPECT_EQ(types, c.types) << ReceivedLog();
  }
}

TEST_F(Execution, PersistentObjectOnADownEntityDeliversAnEmptyBlock) {
  const long a = Attach(alice_, "QORT.HOST.COUNTER", "PERSIST");
  ASSERT_GE(a, 0);
  ASSERT_EQ(Obj(a).persistent, 1);
  data_->entities.at(static_cast<size_t>(Obj(a).entityIndex)).state = TNUV_ENTITY_NOTCONNECTED;
  for (int32_t pass : {4000, 4030}) {
    ASSERT_EQ(Pass(a, pass), 0) << Texts();
    ASSERT_EQ(At(a).resultBlocks.size(), 1u);
    EXPECT_EQ(tsl::BlockRowCount(AsBlock(At(a).resultBlocks[0])), 0);
    EXPECT_EQ(tsl::BlockRowLength(AsBlock(At(a).resultBlocks[0])), 404);
  }
  EXPECT_EQ(Runs(), 0);
  const auto got = DeliveredTo(alice_, 3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(ParseResult(got[2].data).blocks.at(0).size(), 20u);
}

TEST_F(Execution, InvertedObjects) {
  // Only a one-row result turns into one row per metric: a table of several rows is refused.
  const long a = Attach(alice_, "QORT.HOST.GLOBAL", "PERSIST");
  ASSERT_GE(a, 0);
  EXPECT_EQ(Pass(a, 5000), -1);
  EXPECT_NE(Texts().find("Error inverting the data of QORT.HOST.GLOBAL"), std::string::npos) << Texts();
  EXPECT_NE(Texts().find("Datablock to be inverted does not have a RowCount of 1"), std::string::npos) << Texts();
  EXPECT_EQ(Obj(a).lastExecution, 0);
  // Nothing collected (the entity is down): no metric rows, in the inverted layout.
  data_->entities.at(static_cast<size_t>(Obj(a).entityIndex)).state = TNUV_ENTITY_NOTCONNECTED;
  TSL_ResetStatus(0);
  ASSERT_EQ(Pass(a, 5030), 0) << Texts();
  ASSERT_EQ(At(a).resultBlocks.size(), 1u);
  EXPECT_EQ(tsl::BlockRowCount(AsBlock(At(a).resultBlocks[0])), 0);
  EXPECT_EQ(tsl::BlockRowLength(AsBlock(At(a).resultBlocks[0])), 76);
  EXPECT_EQ(Obj(a).sendDictionary, Obj(a).invertedDictionary);
}

TEST_F(Execution, RefusedRuns) {
  const long a = Attach(alice_, "QORT.HOST.COUNTER");
  ASSERT_GE(a, 0);
  // Not active: DETACH keeps the attachment, but it does not run.
  const int32_t from[3] = {0, 0, Obj(a).objectId};
  TNUV_Detach(data_, alice_, from, 0);
  TSL_ResetStatus(0);
  EXPECT_EQ(Pass(a, 6000), -1);
  EXPECT_NE(Texts().find("Collection points to a NULL object or is not attached"), std::string::npos) << Texts();
  EXPECT_EQ(TNUV_RunAttachment(data_, session_, 9999), -1);
  EXPECT_EQ(Runs(), 0);

  // A session that cannot send: the run fails, the dictionary goes with the next result.
  const long b = Attach(bob_, "QORT.HOST.COUNTER");
  HTSESS dead = TSESS_Allocate();
  TSL_ResetStatus(0);
  data_->passTime = 6030;
  EXPECT_EQ(TNUV_RunAttachment(data_, dead, b), -1);
  TSESS_Free(dead);
  EXPECT_NE(Texts().find("Error sending dictionary message for QORT.HOST.COUNTER"), std::string::npos) << Texts();
  EXPECT_EQ(At(b).lastDelivery, 0);
  ASSERT_EQ(TNUV_RunAttachment(data_, session_, b), 0) << Texts();
  EXPECT_EQ(Runs(), 1);  // the pass's execution is reused
  const auto got = DeliveredTo(bob_, 2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, TMSG_TYPE_DICT);
}

}  // namespace

// A reader that stops taking messages: once the socket's buffers are full, the run fails
// within the message time-out instead of holding the agent, and the attachment keeps its
// last delivery so the dictionary goes again with the next result.
TEST_F(Execution, AStalledReaderFailsTheRunInsteadOfHoldingTheAgent) {
  ASSERT_TRUE(kOneSendRetry);
  const long a = Attach(alice_, "QORT.HOST.PROCS");
  ASSERT_GE(a, 0) << Texts();
  ASSERT_EQ(Pass(a, 1000), 0) << Texts();
  qor_.Pause(true);
  int rc = 0;
  long runs = 0;
  // Every run of the same pass sends the result again without executing the object.
  for (; runs < 200000 && rc == 0; ++runs) rc = TNUV_RunAttachment(data_, session_, a);
  qor_.Pause(false);
  ASSERT_EQ(rc, -1) << "no send failed in " << runs << " runs";
  EXPECT_NE(Texts().find("Error sending"), std::string::npos) << Texts();
  EXPECT_EQ(At(a).lastDelivery, 1000);
}
