// The entity object: its setters and type check, assignment, and its archive form against
// bytes written out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vzkmon/entity.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A counted archive text of up to 254 characters.
void Text(Bytes& b, const std::string& s) {
  b.push_back(static_cast<uint8_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

std::string ParmNames(const TPARMLIST* p) {
  std::string out;
  for (long i = 0; i < TSL_ParmGetParmCount(p); ++i) {
    char name[64] = {};
    TSL_ParmGetParmName(p, i, name, sizeof name);
    out += std::string(name) + ";";
  }
  return out;
}

TEST(ConsoleEntity, SettersUpperCaseTheNamesAndCheckTheType) {
  CTarnCEntity e("qora", "nuv1", "srv.a", "my entity", "oracle", "8.0.5", "SOCKET,x", "scott", "A=1;");
  EXPECT_EQ(e.GetQor(), "QORA");
  EXPECT_EQ(e.GetAgent(), "NUV1");
  EXPECT_EQ(e.GetServer(), "SRV.A");
  EXPECT_EQ(e.GetName(), "MY ENTITY");
  EXPECT_EQ(e.GetType(), "ORACLE");
  // Version, connect string and user are kept as given.
  EXPECT_EQ(e.GetVersion(), "8.0.5");
  EXPECT_EQ(e.GetConnectString(), "SOCKET,x");
  EXPECT_EQ(e.GetUser(), "scott");
  EXPECT_EQ(e.GetReserved(), 5000);

  const struct {
    const char* text;
    int result;
    const char* type;  // afterwards, starting from ORACLE
  } cases[] = {
      {"sybase", 1, "SYBASE"}, {"MsSqlServer", 1, "MSSQLSERVER"}, {"nuv", 1, "NUV"}, {"VUV", 1, "VUV"},
      {"mpeix", 1, "MPEIX"},   {"alerter", 1, "ALERTER"},         {"DB2", 0, "ORACLE"}, {"", 0, "ORACLE"},
      {"oracle ", 0, "ORACLE"},
  };
  for (const auto& c : cases) {
    CTarnCEntity t;
    EXPECT_EQ(t.GetType(), "");
    ASSERT_EQ(t.SetType("Oracle"), 1);
    EXPECT_EQ(t.SetType(c.text), c.result) << c.text;
    EXPECT_EQ(t.GetType(), c.type) << c.text;
  }
  // An unknown type given to the constructor leaves the type empty.
  EXPECT_EQ(CTarnCEntity("q", "a", "s", "n", "DB2", "1", "", "", "").GetType(), "");
}

TEST(ConsoleEntity, AttributesAreParsedAndAssignmentGivesAnOwnList) {
  CTarnCEntity a("q", "a", "s", "n", "NUV", "1", "", "", "MODE=fast;DISKS={c,d};");
  EXPECT_EQ(ParmNames(a.GetParms()), "MODE;DISKS;");
  EXPECT_EQ(a.SetAttributes("X=1;"), 1);
  EXPECT_EQ(ParmNames(a.GetParms()), "X;");
  EXPECT_EQ(a.GetAttributes(), "X=1;");
  // A new entity has an empty list.
  CTarnCEntity fresh;
  ASSERT_NE(fresh.GetParms(), nullptr);
  EXPECT_EQ(TSL_ParmGetParmCount(fresh.GetParms()), 0);

  // The target keeps its own reserved value (here the one a workspace read gave it) and gets
  // a list parsed from the other's text, not the other's list.
  CTarnCEntity target;
  Bytes rec;
  for (int i = 0; i < 8; ++i) Text(rec, "");
  rec.insert(rec.end(), {0x39, 0x30, 0x00, 0x00});  // 12345
  Text(rec, "");
  vzk::ui::Archive in(rec);
  target.Serialize(in);
  ASSERT_TRUE(in.ok());
  ASSERT_EQ(target.GetReserved(), 12345);
  target = a;
  EXPECT_EQ(target.GetReserved(), 12345);
  EXPECT_EQ(target.GetQor(), "Q");
  EXPECT_EQ(target.GetType(), "NUV");
  EXPECT_NE(target.GetParms(), a.GetParms());
  EXPECT_EQ(ParmNames(target.GetParms()), "X;");
  a.SetAttributes("");
  EXPECT_EQ(ParmNames(target.GetParms()), "X;");
}

TEST(ConsoleEntity, ArchiveFormMatchesTheRecordLayout) {
  CTarnCEntity e("qora", "nuv1", "srv", "ent", "nuv", "2.0", "cs", "usr", "A=1;");
  vzk::ui::Archive out;
  e.Serialize(out);
  const Bytes expected = {4,   'Q', 'O', 'R', 'A', 4,   'N', 'U', 'V', '1', 3,   'S', 'R', 'V', 3,   'E',
                          'N', 'T', 3,   'N', 'U', 'V', 3,   '2', '.', '0', 2,   'c', 's', 3,   'u', 's',
                          'r', 0x88, 0x13, 0x00, 0x00, 4, 'A', '=', '1', ';'};
  EXPECT_EQ(out.bytes(), expected);

  // Another program's record: its case stays, nothing is checked, the list is not rebuilt.
  Bytes theirs;
  for (const char* s : {"qorx", "agent", "Server", "Entity", "db2", "7", "c", "u"}) Text(theirs, s);
  theirs.insert(theirs.end(), {0xFF, 0xFF, 0xFF, 0xFF});
  std::string longAttr(300, 'k');
  theirs.insert(theirs.end(), {0xFF, 0x2C, 0x01});  // 300 as 0xFF and a 16-bit length
  theirs.insert(theirs.end(), longAttr.begin(), longAttr.end());
  CTarnCEntity read;
  read.SetAttributes("OLD=1;");
  vzk::ui::Archive in(theirs);
  read.Serialize(in);
  ASSERT_TRUE(in.ok()) << in.error();
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(read.GetQor(), "qorx");
  EXPECT_EQ(read.GetServer(), "Server");
  EXPECT_EQ(read.GetName(), "Entity");
  EXPECT_EQ(read.GetType(), "db2");
  EXPECT_EQ(read.GetReserved(), -1);
  EXPECT_EQ(read.GetAttributes(), longAttr);
  EXPECT_EQ(ParmNames(read.GetParms()), "OLD;");
  // Stored again, the long text takes the same three-byte length.
  vzk::ui::Archive again;
  read.Serialize(again);
  EXPECT_EQ(again.bytes(), theirs);
}

TEST(ConsoleEntity, TruncatedRecordFailsAndChangesNothing) {
  CTarnCEntity e("qora", "nuv1", "srv", "ent", "nuv", "2.0", "cs", "usr", "A=1;");
  vzk::ui::Archive out;
  e.Serialize(out);
  const Bytes& full = out.bytes();
  // Cut inside a text, inside the reserved value, and a length that claims more than is left.
  Bytes lying = full;
  lying[0] = 200;
  for (const Bytes& cut : {Bytes(full.begin(), full.begin() + 7), Bytes(full.begin(), full.end() - 6), lying}) {
    CTarnCEntity target("keep", "a", "s", "n", "VUV", "1", "c", "u", "K=1;");
    vzk::ui::Archive in(cut);
    target.Serialize(in);
    EXPECT_FALSE(in.ok());
    EXPECT_FALSE(in.error().empty());
    EXPECT_EQ(target.GetQor(), "KEEP");
    EXPECT_EQ(target.GetType(), "VUV");
    EXPECT_EQ(target.GetReserved(), 5000);
    EXPECT_EQ(target.GetAttributes(), "K=1;");
  }
}

}  // namespace
