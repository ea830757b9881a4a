// Joins over the real driver: the process table joined to itself by keys (each process gets
// its parent's command line, checked against ps), joins by row number with ALL, free names,
// the refresh options, and refused layouts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>

#include "nuv/joins.h"
#include "run_fixture.h"
#include "testkit/host_tools.h"

namespace {

using nuvtest::AsBlock;
using nuvtest::AsDict;
using nuvtest::RowLong;
using nuvtest::RowText;

const std::string kC = "Collections/NUV/";

std::string Collection(const std::string& name, const std::string& command, const std::string& more = "") {
  return kC + name + "/Versions/0.0,Command,STRING," + command + "\n" + more;
}
std::string Join(const std::string& master, const std::string& join, const std::string& by, const std::string& output,
                 const char* refresh = "ONEACHINTERVAL") {
  const std::string k = kC + master + "/Versions/0.0/JOINS/" + join;
  return k + ",JOINBY,STRING," + by + "\n" + k + ",OUTPUT,STRING," + output + "\n" + k + ",REFRESHOPTION,STRING," +
         refresh + "\n";
}
// The refresh-option cases: a one-row script master (with or without a merge, of a
// variability) joined by row number to a script that counts its executions.
struct RefreshCase {
  const char* name;
  const char* option;
  bool merge;
  int variability;
  long joinRuns;                  // after three passes
  std::vector<std::string> seen;  // the join's value in each result ("": no join block)
};
const RefreshCase kRefresh[] = {
    {"EACH", "ONEACHINTERVAL", false, 1, 3, {"1", "2", "3"}},
    {"FIRSTV1", "ONFIRSTINTERVAL", false, 1, 1, {"1", "", ""}},
    {"FIRSTV2", "ONFIRSTINTERVAL", false, 2, 1, {"1", "1", "1"}},
    {"CHANGEMERGED", "ONMERGECHANGE", true, 1, 1, {"1", "", ""}},
    {"CHANGEPLAIN", "ONMERGECHANGE", false, 1, 3, {"1", "2", "3"}},
};

class Joins : public nuvtest::RunFixture {
 protected:
  std::string Defs() const override {
    const std::string d = dir_.path();
    std::string s;
    s += Collection("PROCTREE", "@PROCESSES") + Join("PROCTREE", "PARENTS", "Pid=PPid", "ParentCommand=Command");
    s += Collection("PARENTS", "@PROCESSES") + Collection("PARENTS2", "@PROCESSES");
    s += Collection("NAMES", "@PROCESSES") + Join("NAMES", "PARENTS", "Pid=PPid", "Command") +
         Join("NAMES", "PARENTS2", "Pid=PPid", "Command");
    s += Collection("MPROCS", "@PROCESSES", kC + "MPROCS/Versions/0.0/MERGE,KEYS,STRING,Pid\n");
    s += Collection("GLOBROWS", "@GLOBALSTATS") + Join("GLOBROWS", "MPROCS", "ROWNUMBER", "ALL");
    for (const RefreshCase& c : kRefresh) {
      const std::string m = std::string("M") + c.name, j = std::string("J") + c.name;
      std::string more = kC + m + "/Versions/0.0,CommandType,LONG,14\n" + kC + m +
                         "/Versions/0.0,Variability,LONG," + std::to_string(c.variability) + "\n";
      if (c.merge) more += kC + m + "/Versions/0.0/MERGE,KEYS,STRING,AppName\n";
      s += Collection(m, "EXEC " + d + "/one.sh; APPNAME app; WHERE LINENO = 1;", more);
      s += Collection(j, "EXEC " + d + "/count.sh " + j + "; APPNAME app; WHERE LINENO = 1 { SET RESULTSTR1 = LINE; }",
                      kC + j + "/Versions/0.0,CommandType,LONG,14\n");
      s += Join(m, j, "ROWNUMBER", "N=ResultStr1", c.option);
    }
    // Refused layouts.
    s += Collection("KEYS5", "@PROCESSES") +
         Join("KEYS5", "PARENTS", "Pid=Pid;PPid=PPid;User=User;Command=Command;MemSizeK=MemSizeK", "Command");
    s += Collection("BADJOINKEY", "@PROCESSES") + Join("BADJOINKEY", "PARENTS", "Nope=PPid", "Command");
    s += Collection("BADMASTERKEY", "@PROCESSES") + Join("BADMASTERKEY", "PARENTS", "Pid=Nope", "Command");
    // The first join is built; the second fails at its second output column.
    s += Collection("BADOUTPUT", "@PROCESSES") + Join("BADOUTPUT", "PARENTS", "Pid=PPid", "Command") +
         Join("BADOUTPUT", "PARENTS2", "Pid=PPid", "Command;X=Nope");
    // Key columns of other types: a master column overridden to SHORT is refused at the
    // layout, a SHORT join column against a text at the match.
    s += Collection("TYPEMIX", "@PROCESSES", kC + "TYPEMIX/Versions/0.0/COLUMNOVERRIDES/PPid,COLUMNTYPE,LONG,1\n") +
         Join("TYPEMIX", "PARENTS", "Pid=PPid", "Command");
    s += Collection("SHORTPIDS", "@PROCESSES", kC + "SHORTPIDS/Versions/0.0/COLUMNOVERRIDES/Pid,COLUMNTYPE,LONG,1\n");
    s += Collection("TEXTKEY", "@PROCESSES") + Join("TEXTKEY", "SHORTPIDS", "Pid=Command", "X=PPid");
    // A text and a number matched as numbers.
    s += Collection("XKEY", "EXEC " + d + "/one.sh; APPNAME app; WHERE LINENO = 1 { SET RESULTSTR1 = '1'; SET RESULTNUM1 = 1; }",
                    kC + "XKEY/Versions/0.0,CommandType,LONG,14\n") +
         Join("XKEY", "PARENTS", "Pid=ResultStr1", "ByText=Command") +
         Join("XKEY", "PARENTS2", "Pid=ResultNum1", "ByNumber=Command");
    s += Collection("SELFJOIN", "@PROCESSES") + Join("SELFJOIN", "SELFJOIN", "Pid=PPid", "Command");
    s += Collection("LOOPA", "@PROCESSES") + Join("LOOPA", "LOOPB", "ROWNUMBER", "ALL");
    s += Collection("LOOPB", "@PROCESSES") + Join("LOOPB", "LOOPA", "ROWNUMBER", "ALL");
    std::string wide = kC + "WIDE/Versions/0.0/MERGE,KEYS,STRING,Pid\n";
    for (int i = 0; i < 25; ++i)
      wide += kC + "WIDE/Versions/0.0/MERGE/DERIVE,D" + std::to_string(i) + ",STRING,D" + std::to_string(i) +
              "=CPUSecs,DELTA\n";
    s += Collection("WIDE", "@PROCESSES", wide);  // 7 + 1 + 25 columns
    s += Collection("ALLWIDE", "@PROCESSES") + Join("ALLWIDE", "WIDE", "ROWNUMBER", "ALL");
    s += Collection("MANY", "@GLOBALSTATS", kC + "MANY/Versions/0.0/MERGE,Presorted,LONG,1\n");
    for (int i = 0; i < 15; ++i) {
      const std::string g = "G" + std::string(i < 10 ? "0" : "") + std::to_string(i);
      s += Collection(g, "@GLOBALSTATS") + Join("MANY", g, "ROWNUMBER", "X=Value");
    }
    return s;
  }
  void SetUp() override {
    RunFixture::SetUp();
    if (HasFatalFailure()) return;
    Script("one.sh", "echo one\n");
    Script("count.sh", "echo x >> " + dir_.path() + "/$1.runs; wc -l < " + dir_.path() + "/$1.runs\n");
  }
  long Runs(const std::string& join) const {
    return static_cast<long>(testkit::SplitLines(testkit::ReadWholeFile(dir_.path() + "/" + join + ".runs")).size());
  }
  const TDICT* Send(long a) { return AsDict(Obj(a).sendDictionary); }
  const TDICTCOL* Col(long a, const char* name) {
    const long i = TSL_GetDictColOffset(Send(a), name);
    EXPECT_GE(i, 0) << name;
    return tsl::DictColumn(Send(a), i < 0 ? 0 : i);
  }
};

TEST_F(Joins, ProcessesJoinedToThemselvesGiveEachItsParentsCommand) {
  // A child of this test, so that one row's parent is a process whose line ps shows.
  testkit::Child child({"sleep", "60"});
  ASSERT_GT(child.pid(), 0);
  const long a = Attach(alice_, "QORT.HOST.PROCTREE");
  ASSERT_GE(a, 0);
  ASSERT_EQ(Pass(a, 1000), 0) << Texts();
  const auto& blocks = At(a).resultBlocks;
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(tsl::BlockId(AsBlock(blocks[1])), 1);
  const long rows = tsl::BlockRowCount(AsBlock(blocks[0]));
  EXPECT_EQ(tsl::BlockRowCount(AsBlock(blocks[1])), rows);
  EXPECT_EQ(tsl::BlockRowLength(AsBlock(blocks[1])), 64);
  const TDICTCOL* parent = Col(a, "ParentCommand");
  EXPECT_EQ(tsl::ColBlock(parent), 1);
  EXPECT_EQ(tsl::ColOffset(parent), 0);
  EXPECT_EQ(tsl::DictBlockCount(Send(a)), 2);
  EXPECT_EQ(tsl::DictColumnCount(Send(a)), 8);

  // Against the join's own rows: the first row whose Pid is the master row's PPid, or zeros.
  const auto& joined = At(At(a).joinAttachments.at(0)).resultBlocks.at(0);
  std::map<int32_t, std::string> commandOf;
  for (long r = tsl::BlockRowCount(AsBlock(joined)) - 1; r >= 0; --r) commandOf[RowLong(joined, r, 0)] = RowText(joined, r, 84, 64);
  long orphans = 0;
  std::string childsParent;
  for (long i = 0; i < rows; ++i) {
    const int32_t pid = RowLong(blocks[0], i, 0), ppid = RowLong(blocks[0], i, 4);
    const auto it = commandOf.find(ppid);
    const std::string got = RowText(blocks[1], i, 0, 64);
    EXPECT_EQ(got, it == commandOf.end() ? "" : it->second) << pid << " " << ppid;
    if (it == commandOf.end()) ++orphans;
    if (pid == child.pid()) childsParent = got;
  }
  EXPECT_GE(orphans, 1);  // the first process has no parent among them: zeros

  // Against ps: the child's parent is this test; and every process that ps shows with the
  // same parent gets the parent's command line as ps shows it (kernel threads, without a
  // command line, aside). Processes of other work on the machine may exec or end in the
  // meantime: a few may differ.
  const testkit::ToolRun ps = testkit::RunTool({"ps", "-e", "-ww", "-o", "pid=,ppid=,args="});
  ASSERT_EQ(ps.exitCode, 0);
  std::map<int32_t, std::pair<int32_t, std::string>> shown;
  for (const std::string& l : testkit::SplitLines(ps.out)) {
    std::istringstream in(l);
    int32_t pid = 0, ppid = 0;
    if (!(in >> pid >> ppid)) continue;
    std::string args;
    std::getline(in >> std::ws, args);
    shown[pid] = {ppid, args.substr(0, 63)};
  }
  ASSERT_TRUE(shown.count(getpid()));
  EXPECT_EQ(childsParent, shown[getpid()].second);
  long compared = 0, differ = 0;
  for (long i = 0; i < rows; ++i) {
    const int32_t pid = RowLong(blocks[0], i, 0), ppid = RowLong(blocks[0], i, 4);
    const auto p = shown.find(pid), parent = shown.find(ppid);
    if (p == shown.end() || p->second.first != ppid || parent == shown.end() || parent->second.second.empty() ||
        parent->second.second[0] == '[')
      continue;
    ++compared;
    differ += RowText(blocks[1], i, 0, 64) != parent->second.second;
  }
  EXPECT_GE(compared, 3);
  EXPECT_LE(differ * 20, compared) << differ << " of " << compared;
}

TEST_F(Joins, TheJoinOfASharedMasterStaysWhileOneOfItsUsersRemains) {
  // Two users of one master: each activation gives the join object an attachment of its
  // own, and each holds it.
  const long a = Attach(alice_, "QORT.HOST.PROCTREE");
  const long b = Attach(bob_, "QORT.HOST.PROCTREE");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_EQ(At(a).objectIndex, At(b).objectIndex);
  ASSERT_EQ(At(b).joinAttachments.size(), 1u);
  const long joinAttachment = At(b).joinAttachments[0];
  const size_t join = static_cast<size_t>(At(joinAttachment).objectIndex);
  const int32_t joinId = data_->objects[join].objectId;
  EXPECT_EQ(data_->objects[join].referenceCount, 2);

  // The first user goes: the second's join is still there and runs.
  TNUV_Detach(data_, alice_, nullptr, 1);
  EXPECT_EQ(data_->objects[join].objectId, joinId);
  EXPECT_EQ(data_->objects[join].referenceCount, 1);
  ASSERT_EQ(Pass(b, 1000), 0) << Texts();
  EXPECT_EQ(At(b).resultBlocks.size(), 2u);
  EXPECT_GE(TSL_GetDictColOffset(Send(b), "ParentCommand"), 0);
  // The second goes too: nothing is left.
  TNUV_Detach(data_, bob_, nullptr, 1);
  EXPECT_EQ(ObjectsInUse(), 0);
}

TEST_F(Joins, ReleasingAMasterAfterADetachOrAResolveFreesItsJoins) {
  // After a DETACH the master's attachment stays for the next ATTACH, which takes its join
  // attachments again; a RELEASE then frees everything, as it does after a RESOLVE alone.
  const long a = Attach(alice_, "QORT.HOST.PROCTREE");
  ASSERT_GE(a, 0);
  TNUV_Detach(data_, alice_, nullptr, 0);
  EXPECT_EQ(ObjectsInUse(), 2);
  const long again = Attach(alice_, "QORT.HOST.PROCTREE");
  ASSERT_EQ(again, a);
  ASSERT_EQ(Pass(again, 1000), 0) << Texts();
  EXPECT_EQ(At(again).resultBlocks.size(), 2u);
  TNUV_Detach(data_, alice_, nullptr, 0);
  TNUV_Detach(data_, alice_, nullptr, 1);
  EXPECT_EQ(ObjectsInUse(), 0);

  const long u = TNUV_AttachUser(data_, bob_, "");
  ASSERT_GE(TNUV_AttachCollection(data_, "QORT.HOST.PROCTREE", u, bob_, "", nullptr, nullptr), 0) << Texts();
  EXPECT_EQ(ObjectsInUse(), 2);
  TNUV_Detach(data_, bob_, nullptr, 1);
  EXPECT_EQ(ObjectsInUse(), 0);
  for (const TNUV_ATTACHMENT& at : data_->attachments)
    EXPECT_EQ(at.address[0] | at.address[1] | at.address[2], 0);
}

TEST_F(Joins, FreeNamesForClashingColumns) {
  const long a = Attach(alice_, "QORT.HOST.NAMES");
  ASSERT_GE(a, 0);
  ASSERT_EQ(Pass(a, 1000), 0) << Texts();
  EXPECT_EQ(tsl::DictColumnCount(Send(a)), 9);
  EXPECT_EQ(tsl::DictBlockCount(Send(a)), 3);
  const TDICTCOL* first = Col(a, "Command_0");
  const TDICTCOL* second = Col(a, "Command_1");
  EXPECT_EQ(tsl::ColBlock(first), 1);
  EXPECT_EQ(tsl::ColBlock(second), 2);
  EXPECT_EQ(tsl::ColBlock(Col(a, "Command")), 0);
  ASSERT_EQ(At(a).resultBlocks.size(), 3u);
  EXPECT_EQ(tsl::BlockId(AsBlock(At(a).resultBlocks[2])), 2);
  // The same parents by both joins (the two tables may differ by a process that came or went).
  long same = 0;
  const long rows = tsl::BlockRowCount(AsBlock(At(a).resultBlocks[0]));
  for (long i = 0; i < rows; ++i) same += RowText(At(a).resultBlocks[1], i, 0, 64) == RowText(At(a).resultBlocks[2], i, 0, 64);
  EXPECT_GE(same, rows - 5);
  // The dictionary delivered is the extended one.
  const auto got = DeliveredTo(alice_, 2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].data, Obj(a).sendDictionary);
  EXPECT_EQ(nuvtest::ParseResult(got[1].data).blockCount, 3);
}

TEST_F(Joins, RowNumberWithAllAppendsTheJoinsBlocksRenumbered) {
  const long a = Attach(alice_, "QORT.HOST.GLOBROWS");
  ASSERT_GE(a, 0);
  ASSERT_EQ(Pass(a, 1000), 0) << Texts();
  const long masterColumns = tsl::DictColumnCount(AsDict(Obj(a).dictionary));
  EXPECT_EQ(tsl::DictBlockCount(Send(a)), 3);
  EXPECT_EQ(tsl::DictColumnCount(Send(a)), masterColumns + 8);
  EXPECT_EQ(tsl::ColBlock(Col(a, "Pid")), 1);
  EXPECT_EQ(tsl::ColOffset(Col(a, "Command")), 84);
  EXPECT_EQ(tsl::ColBlock(Col(a, "MERGESTATUS")), 2);
  const auto& blocks = At(a).resultBlocks;
  ASSERT_EQ(blocks.size(), 3u);
  const auto& join = At(At(a).joinAttachments.at(0)).resultBlocks;
  ASSERT_EQ(join.size(), 2u);
  for (int b = 1; b <= 2; ++b) {
    EXPECT_EQ(tsl::BlockId(AsBlock(blocks[static_cast<size_t>(b)])), b);
    auto expected = join[static_cast<size_t>(b - 1)];
    tsl::Store32(expected.data(), 0, b);
    EXPECT_EQ(blocks[static_cast<size_t>(b)], expected);
  }
}

TEST_F(Joins, RefreshOptions) {
  for (const RefreshCase& c : kRefresh) {
    SCOPED_TRACE(c.name);
    const long a = Attach(alice_, ("QORT.HOST.M" + std::string(c.name)).c_str());
    ASSERT_GE(a, 0);
    const size_t masterBlocks = c.merge ? 2 : 1;
    for (int pass = 0; pass < 3; ++pass) {
      ASSERT_EQ(Pass(a, 2000 + 30 * pass), 0) << Texts();
      const auto& blocks = At(a).resultBlocks;
      const std::string& want = c.seen[static_cast<size_t>(pass)];
      ASSERT_EQ(blocks.size(), masterBlocks + (want.empty() ? 0 : 1)) << pass;
      if (!want.empty()) {
        EXPECT_EQ(tsl::BlockId(AsBlock(blocks.back())), static_cast<int32_t>(masterBlocks));
        EXPECT_EQ(RowText(blocks.back(), 0, 0, 128), want) << pass;
      }
    }
    EXPECT_EQ(Runs("J" + std::string(c.name)), c.joinRuns);
    TNUV_Detach(data_, nullptr, nullptr, 1);
  }
}

TEST_F(Joins, KeysOfDifferentTypes) {
  const long a = Attach(alice_, "QORT.HOST.XKEY");
  ASSERT_GE(a, 0);
  ASSERT_EQ(Pass(a, 1000), 0) << Texts();
  ASSERT_EQ(At(a).resultBlocks.size(), 3u);
  const auto& parents = At(At(a).joinAttachments.at(0)).resultBlocks.at(0);
  std::string init;
  for (long r = 0; r < tsl::BlockRowCount(AsBlock(parents)); ++r)
    if (RowLong(parents, r, 0) == 1) init = RowText(parents, r, 84, 64);
  ASSERT_FALSE(init.empty());
  EXPECT_EQ(RowText(At(a).resultBlocks[1], 0, 0, 64), init);
  EXPECT_EQ(RowText(At(a).resultBlocks[2], 0, 0, 64), init);

  // A text against a SHORT can be compared neither as a number nor as a text.
  const long b = Attach(bob_, "QORT.HOST.TEXTKEY");
  ASSERT_GE(b, 0);
  TSL_ResetStatus(0);
  EXPECT_EQ(Pass(b, 1030), -1);
  EXPECT_NE(Texts().find("Type mismatch in join definition Pid=Command for collection QORT.HOST.TEXTKEY "),
            std::string::npos)
      << Texts();
}

TEST_F(Joins, JoinsBeyondTheLimitsOrBackToThemselvesAreRefusedAtAttach) {
  struct Case {
    const char* collection;
    const char* text;
  } cases[] = {
      {"KEYS5", "Join collection PARENTS for collection QORT.HOST.KEYS5 has more than 4 keys"},
      {"ALLWIDE", "Join collection WIDE for collection QORT.HOST.ALLWIDE has more than 32 output columns"},
      {"MANY", "Join collection G14 for collection QORT.HOST.MANY would make more than 16 blocks"},
      {"SELFJOIN", "Collection QORT.HOST.SELFJOIN is joined to itself"},
      {"LOOPA", "Collection QORT.HOST.LOOPA is joined to itself"},
  };
  const long u = TNUV_AttachUser(data_, alice_, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.collection);
    TSL_ResetStatus(0);
    const long o = TNUV_AttachCollection(data_, ("QORT.HOST." + std::string(c.collection)).c_str(), u, alice_, "",
                                         nullptr, nullptr);
    ASSERT_GE(o, 0) << Texts();
    EXPECT_EQ(TNUV_AddAttachment(data_, o, u, alice_, nullptr, "", 1), -1);
    EXPECT_NE(Texts().find(c.text), std::string::npos) << Texts();
    TNUV_Detach(data_, nullptr, nullptr, 1);
    EXPECT_EQ(ObjectsInUse(), 0);
  }
}

TEST_F(Joins, RefusedLayoutsAreNotKeptAndTriedAgain) {
  struct Case {
    const char* collection;
    const char* text;
    long builtJoins;  // before the refused one
  } cases[] = {
      {"BADJOINKEY", "Invalid join key Nope in join collection PARENTS for collection QORT.HOST.BADJOINKEY", 0},
      {"BADMASTERKEY", "Invalid join key Nope in master collection for collection QORT.HOST.BADMASTERKEY", 0},
      {"BADOUTPUT", "Invalid output column Nope in join collection PARENTS2 for collection QORT.HOST.BADOUTPUT", 1},
      {"TYPEMIX", "Type mismatch in join definition Pid=PPid for collection QORT.HOST.TYPEMIX ", 0},
  };
  int32_t pass = 3000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.collection);
    const long a = Attach(alice_, ("QORT.HOST." + std::string(c.collection)).c_str());
    ASSERT_GE(a, 0);
    for (int round = 0; round < 2; ++round) {
      TSL_ResetStatus(0);
      EXPECT_EQ(Pass(a, pass += 30), -1);
      EXPECT_NE(Texts().find(c.text), std::string::npos) << Texts();
      // Nothing of the refused layout is kept, and the next run builds it again; the joins
      // before it stay built.
      EXPECT_EQ(Obj(a).joinLayouts.back().kind, TNUV_JOIN_NOTBUILT);
      EXPECT_EQ(tsl::DictColumnCount(Send(a)), 7 + c.builtJoins);
      EXPECT_EQ(tsl::DictBlockCount(Send(a)), 1 + c.builtJoins);
      EXPECT_EQ(At(a).lastDelivery, 0);
    }
    TNUV_Detach(data_, nullptr, nullptr, 1);
  }
}

}  // namespace
