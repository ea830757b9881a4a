// LIST through the real server: every list's dictionary and rows against layouts written out
// here, the lists' edge cases, and the lists as the operator's console prints them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <algorithm>
#include <cctype>
#include <ctime>
#include <string>
#include <vector>

#include "agent_sessions_fixture.h"
#include "testkit/host_tools.h"
#include "testkit/install_tree.h"

namespace {

namespace fs = std::filesystem;
using testkit::Reply;
using nuvtest::Word;

struct Col {
  const char* name;
  const char* heading;
  int32_t type;  // 3 LONG, 11 STRING
  int32_t size, width, offset;
};
constexpr int32_t L = 3, S = 11;

struct Layout {
  int32_t variability;
  int32_t rowLength;
  std::vector<Col> columns;
};

const Layout kActive{1, 76,
                     {{"Obj", "Obj", L, 4, 3, 0},
                      {"Owner", "Owner", S, 20, 20, 4},
                      {"Entity", "Entity", S, 20, 20, 24},
                      {"Collection", "Collection", S, 20, 20, 44},
                      {"ResolveCnt", "Res Cnt", L, 4, 7, 64},
                      {"Dict", "Dict", L, 4, 5, 68},
                      {"Data", "Data", L, 4, 7, 72}}};
const Layout kUsers{1, 68,
                    {{"ObjectID", "ObjectID", S, 20, 20, 0},
                     {"Synch", "Synch", L, 4, 5, 20},
                     {"LastRefresh", "Last Refresh", S, 24, 24, 24},
                     {"Stopped", "Stopped", S, 4, 8, 48},
                     {"Output", "Output", S, 8, 8, 52},
                     {"DefaultInt", "Default Int", L, 4, 12, 60},
                     {"Attached", "Attached", L, 4, 8, 64}}};
const Layout kEntities{2, 828,
                       {{"Type", "Type", L, 4, 4, 0},
                        {"QOR", "QOR", S, 32, 24, 4},
                        {"EntityID", "Entity ID", S, 64, 24, 36},
                        {"Remote", "Remote", L, 4, 6, 100},
                        {"Version", "Version", S, 32, 16, 104},
                        {"ConnectString", "Connect String", S, 128, 24, 136},
                        {"PublicUser", "Pub User", S, 32, 16, 264},
                        {"KeepAlive", "KeepAlive", L, 4, 10, 296},
                        {"Status", "Status", L, 4, 6, 300},
                        {"PrivateCount", "# Private Conn", L, 4, 14, 304},
                        {"Attributes", "", S, 512, 16, 308},
                        {"StdRule", "StdRule", L, 4, 7, 820},
                        {"StdStore", "StdStore", L, 4, 8, 824}}};
const Layout kCollections{2, 160,
                          {{"CollectionID", "Collection ID", S, 32, 32, 0}, {"Description", "Description", S, 128, 32, 32}}};
const Layout kActions{2, 4384,
                      {{"ActionName", "Action Name", S, 64, 32, 0},
                       {"Description", "Description", S, 128, 64, 64},
                       {"StartVer", "Start Version", S, 32, 16, 192},
                       {"EndVer", "End Version", S, 32, 16, 224},
                       {"ActionType", "Action Type", S, 32, 16, 256},
                       {"Action", "Action", S, 4096, 64, 288}}};

// A row as the test expects it: cells put at the offsets above, zero elsewhere.
class Row {
 public:
  explicit Row(size_t length) : bytes_(length, '\0') {}
  Row& Long(size_t offset, int32_t v) {
    std::memcpy(bytes_.data() + offset, &v, 4);
    return *this;
  }
  Row& Text(size_t offset, const std::string& v) {
    std::memcpy(bytes_.data() + offset, v.data(), v.size());
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

struct Listing {
  Reply dict, result;
  std::vector<std::string> rows;
};

class NuvLists : public nuvtest::NuvAgentSessions {
 protected:
  void BeforeStart() override {
    // A collection that needs bind values, and one for later versions only.
    const std::string bound = "Collections/NUV/BOUND/Versions/0.0";
    tree_.String(bound, "Command", "@PROCESSES", AgentDb());
    tree_.Long(bound + "/PARMS/PID", "BINDMETHOD", 1, AgentDb());
    tree_.String("Collections/NUV/LATER/Versions/50.0", "Command", "@PROCESSES", AgentDb());
    tree_.String("Collections/NUV/LATER/Versions/50.0/PARMS", "Description", "from version 50 on", AgentDb());
  }

  Listing List(testkit::Session& s, const std::string& text) {
    Listing l;
    const TMSG_CMDID id = s.SendCommand(text, &agent_);
    l.dict = s.Wait(id);
    if (l.dict.type != TMSG_TYPE_DICT) return l;
    l.result = s.Wait(id);
    const std::string& d = l.result.data;
    const int32_t count = Word(d, 12), length = Word(d, 16);
    for (int32_t i = 0; i < count && 28 + static_cast<size_t>(length) * (i + 1) <= d.size(); ++i)
      l.rows.push_back(d.substr(28 + static_cast<size_t>(length) * i, static_cast<size_t>(length)));
    return l;
  }

  // The dictionary and the result frame of a listing against the layout.
  void CheckLayout(const Listing& l, const Layout& layout) {
    ASSERT_EQ(l.dict.type, TMSG_TYPE_DICT) << l.dict.data;
    ASSERT_EQ(l.result.type, TMSG_TYPE_RESULT);
    const std::string& d = l.dict.data;
    ASSERT_EQ(d.size(), 36 + 128 * layout.columns.size());
    EXPECT_EQ(Word(d, 0), static_cast<int32_t>(layout.columns.size()));
    EXPECT_EQ(Word(d, 4), 1);
    EXPECT_EQ(Word(d, 8), layout.variability);
    for (size_t i = 0; i < layout.columns.size(); ++i) {
      const Col& c = layout.columns[i];
      SCOPED_TRACE(c.name);
      const size_t at = 36 + 128 * i;
      EXPECT_EQ(Word(d, at), c.type);
      EXPECT_EQ(Word(d, at + 4), c.type == L ? 5 : 0);
      EXPECT_EQ(Word(d, at + 8), 0);
      EXPECT_EQ(Word(d, at + 12), c.size);
      EXPECT_EQ(Word(d, at + 16), c.width);
      EXPECT_EQ(Word(d, at + 28), c.offset);
      EXPECT_EQ(Word(d, at + 32), 0);
      EXPECT_EQ(std::string(d.c_str() + at + 36), c.name);
      EXPECT_EQ(std::string(d.c_str() + at + 96), c.heading);
    }
    const std::string& r = l.result.data;
    EXPECT_EQ(Word(r, 0), 1);
    EXPECT_EQ(Word(r, 8), 0);
    EXPECT_EQ(Word(r, 16), layout.rowLength);
    EXPECT_EQ(r.size(), 28 + static_cast<size_t>(layout.rowLength) * l.rows.size());
    EXPECT_NEAR(Word(r, 4), static_cast<int32_t>(time(nullptr)), 120);
  }

  std::string ErrorOf(testkit::Session& s, const std::string& text) {
    const Reply r = s.Command(text, &agent_);
    EXPECT_EQ(r.type, TMSG_TYPE_STATUSARRAY) << text;
    return r.data;
  }
};

std::string Triple(const TMSG_TRIPLE& t) {
  return std::to_string(t.w[0]) + "." + std::to_string(t.w[1]) + "." + std::to_string(t.w[2]);
}

TEST_F(NuvLists, EveryListHasItsLayout) {
  ASSERT_EQ(Status(admin_, "CREATE ACTION x;ENTITY=QORT.V3;TYPE OS;AS exit 0").rc, 0);
  struct Case {
    const char* text;
    const Layout* layout;
  } cases[] = {
      {"LIST", &kActive},           {"LIST A", &kActive},
      {"LIST active ALL", &kActive}, {"LIST USERS", &kUsers},
      {"LIST U ALL", &kUsers},      {"LIST ENTITIES", &kEntities},
      {"LIST COLLECTIONS;ENTITY=QORT.V3", &kCollections},
      {"LIST COLLECTIONS;TYPE=NUV", &kCollections},
      {"LIST ACTIONS;ENTITY=QORT.V3", &kActions},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CheckLayout(List(admin_, c.text), *c.layout);
  }
}

TEST_F(NuvLists, EntitiesWithoutConnectionAndTheirMissingTexts) {
  const Listing l = List(bob_, "LIST ENTITIES");
  CheckLayout(l, kEntities);
  // DB1 is of another type: left out.
  ASSERT_EQ(l.rows.size(), 3u);
  auto expected = [](const std::string& id, const std::string& version) {
    return Row(828)
        .Long(0, 6)
        .Text(4, "QORT")
        .Text(36, id)
        .Long(100, 0)
        .Text(104, version)
        .Text(136, "host")
        .Text(264, "None Specified")
        .Long(296, 0)
        .Long(300, -1)
        .Long(304, 0)
        .Text(308, "None Specified")
        .Long(820, 0)
        .Long(824, 0)
        .bytes();
  };
  std::vector<std::string> want = {expected("V3", "3"), expected("V10", "10"), expected("NOVER", "")};
  for (const std::string& w : want) {
    bool found = false;
    for (const std::string& r : l.rows) found = found || r == w;
    EXPECT_TRUE(found) << std::string(w.c_str() + 36);
  }
  // A connection of its own shows as the entity's status.
  ASSERT_EQ(Status(admin_, "ATTACH QORT.V3.GLOBALSTATS").rc, 0);
  const Listing after = List(bob_, "LIST ENTITIES");
  for (const std::string& r : after.rows) {
    if (std::string(r.c_str() + 36) == "V3") {
      EXPECT_EQ(Word(r, 300), 1);
    }
  }
}

TEST_F(NuvLists, UsersAndActiveObjects) {
  const Reply attached = Status(admin_, "ATTACH QORT.V3.GLOBALSTATS");
  ASSERT_EQ(attached.rc, 0) << attached.text;
  ASSERT_EQ(Status(carol_, "ATTACH SYNCH = 30 sec").rc, 0);
  Listing mine = List(admin_, "LIST USERS");
  CheckLayout(mine, kUsers);
  ASSERT_EQ(mine.rows.size(), 1u);
  const std::string& row = mine.rows[0];
  // The last synch as the C run-time prints local times: "Thu Jan  1 00:00:00 1970".
  const std::string refresh = row.substr(24, 24);
  ASSERT_EQ(refresh.size(), 24u);
  EXPECT_TRUE(std::isupper(static_cast<unsigned char>(refresh[0])) && refresh[3] == ' ' && refresh[7] == ' ' &&
              refresh[10] == ' ' && refresh[13] == ':' && refresh[16] == ':' && refresh[19] == ' ' &&
              std::isdigit(static_cast<unsigned char>(refresh[23])))
      << refresh;
  const std::string want = Row(68)
                               .Text(0, Triple(admin_.own()))
                               .Long(20, 60)
                               .Text(24, refresh)
                               .Text(48, "No")
                               .Text(52, "Binary")
                               .Long(60, -1)
                               .Long(64, 1)
                               .bytes();
  EXPECT_EQ(row, want);
  const Listing all = List(admin_, "LIST USERS ALL");
  ASSERT_EQ(all.rows.size(), 2u);
  bool carol = false;
  for (const std::string& r : all.rows)
    if (std::string(r.c_str()) == Triple(carol_.own())) {
      carol = true;
      EXPECT_EQ(Word(r, 20), 30);
      EXPECT_EQ(Word(r, 64), 0);
    }
  EXPECT_TRUE(carol);

  for (const char* text : {"LIST", "LIST A", "LIST ACTIVE"}) {
    SCOPED_TRACE(text);
    const Listing active = List(admin_, text);
    CheckLayout(active, kActive);
    ASSERT_EQ(active.rows.size(), 1u);
    const std::string& o = active.rows[0];
    EXPECT_EQ(Word(o, 0), attached.from.w[2]);
    EXPECT_EQ(o.substr(24, 20), std::string("QORT.V3").append(13, '\0'));
    EXPECT_EQ(o.substr(44, 20), std::string("GLOBALSTATS").append(9, '\0'));
    EXPECT_EQ(Word(o, 64), 1);
    EXPECT_GE(Word(o, 68), 36 + 128);
  }
  // Another session's object is listed for it only with ALL.
  EXPECT_EQ(List(carol_, "LIST ACTIVE ALL").rows.size(), 1u);
}

TEST_F(NuvLists, CollectionsOfAnEntityOrAType) {
  // Before any user-defined file: another type has nothing, which is an error.
  EXPECT_NE(ErrorOf(admin_, "LIST COLLECTIONS;TYPE=SYBASE").find("Error encountered during List collections;type=SYBASE"),
            std::string::npos);
  fs::create_directories(tree_.root() + "/cfg/Collections/NUV");
  std::ofstream(tree_.root() + "/cfg/Collections/NUV/mine.col") << "COLLECTION mine; AS @PROCESSES";
  auto rowOf = [](const std::string& name, const std::string& description) {
    return Row(160).Text(0, name).Text(32, description).bytes();
  };
  const std::vector<std::string> shipped = {
      rowOf("PROCESSES", "each process; CPURATE is CPU seconds per second"),
      rowOf("GLOBALSTATS", "the host's figures; CURRENTVALUE is each figure over the last interval by its MetricType"),
      rowOf("DEVIO", "each disk; reads and writes per second"),
      rowOf("PROCESSORS", "each processor; USAGEPERCENT is its busy share in percent"),
      rowOf("FILESYSTEM", "each fixed file system"),
      rowOf("QORLOG", "the lines added to the QOR's log; ERRORTEXT is a line with its line feed"),
  };
  auto sameSet = [](std::vector<std::string> a, std::vector<std::string> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
  };
  // BOUND needs values; LATER is above the entity's version; the file comes last.
  Listing l = List(admin_, "LIST COLLECTIONS;ENTITY=QORT.V3");
  CheckLayout(l, kCollections);
  ASSERT_FALSE(l.rows.empty());
  EXPECT_EQ(l.rows.back(), rowOf("MINE", ""));
  EXPECT_TRUE(sameSet({l.rows.begin(), l.rows.end() - 1}, shipped));
  // By type every version counts.
  l = List(admin_, "LIST COLLECTIONS;TYPE=NUV");
  std::vector<std::string> withLater = shipped;
  withLater.push_back(rowOf("LATER", "from version 50 on"));
  ASSERT_FALSE(l.rows.empty());
  EXPECT_EQ(l.rows.back(), rowOf("MINE", ""));
  EXPECT_TRUE(sameSet({l.rows.begin(), l.rows.end() - 1}, withLater));
  // An entity of a type without definitions gets the user-defined files only.
  l = List(admin_, "LIST COLLECTIONS;ENTITY=QORT.DB1");
  CheckLayout(l, kCollections);
  EXPECT_EQ(l.rows, std::vector<std::string>{rowOf("MINE", "")});

  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"LIST COLLECTIONS;ENTITY=", "Entity required for list collections;entity="},
      {"LIST COLLECTIONS;ENTITY=QORT.NONE", "Error encountered during List collections;entity=QORT.NONE"},
      {"LIST COLLECTIONS;TYPE=", "Type required for list collections;type="},
      {"LIST COLLECTIONS;TYPE=NUV;ATTR=", "Attributes required for list COLLECTIONS;TYPE=NUV;ATTR="},
      {"LIST FROB", "Invalid list object"},
      {"LIST ACTIONS; ENTITY=QORT.V3", "Syntax Error! Syntax is 'List Actions; entity=entityname'"},
      {"LIST ACTIONS;ENTITY=", "Entity required for list actions;entity= [ACTIONS][ENTITY][]"},
      {"LIST ACTIONS;ENTITY=QORT.NONE", "Error encountered during List actions;entity=QORT.NONE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NE(ErrorOf(admin_, c.text).find(c.error), std::string::npos);
  }
}

TEST_F(NuvLists, ActionsAreNamedAfterTheirFiles) {
  ASSERT_EQ(Status(admin_, "CREATE ACTION nightly;ENTITY=QORT.V3;DESC \"copy; all\";TYPE OS;VERSION 2 TO 5;AS "
                           "/bin/echo a b")
                .rc,
            0);
  std::ofstream(ActionFile("backup")) << "ACTION other;TYPE os;AS tar cf /tmp/x.tar /etc";
  std::ofstream(ActionFile("broken")) << "ACTION broken TYPE";
  std::ofstream(tree_.root() + "/cfg/Actions/NUV/notes.txt") << "ACTION notes;TYPE os;AS true";
  const Listing l = List(bob_, "LIST ACTIONS;ENTITY=QORT.V10");
  CheckLayout(l, kActions);
  const std::vector<std::string> want = {
      Row(4384).Text(0, "backup").Text(256, "os").Text(288, "tar cf /tmp/x.tar /etc").bytes(),
      Row(4384).Text(0, "nightly").Text(64, "copy; all").Text(192, "2").Text(224, "5").Text(256, "OS").Text(288, "/bin/echo a b").bytes(),
  };
  EXPECT_EQ(l.rows, want);
}

// The operator's console prints what the agent lists.
TEST_F(NuvLists, TheConsolePrintsTheLists) {
  ASSERT_EQ(Status(admin_, "CREATE ACTION nightly;ENTITY=QORT.V3;TYPE OS;AS /bin/true").rc, 0);
  const std::string commands = tree_.root() + "/console.txt";
  std::ofstream(commands) << "TARGET QORT.NUV\nLIST ENTITIES\nWAIT 2\nLIST ACTIONS;ENTITY=QORT.V3\nWAIT 2\nEXIT\n";
  const std::string login = std::string("ADMIN/") + testkit::kAdminPassword;
  auto p = tree_.Start({testkit::RootProgram("console"), "-f", commands, "127.0.0.1," + std::to_string(server_.port()),
                        login},
                       {}, "console.out", tree_.root());
  EXPECT_EQ(testkit::InstallTree::Finish(p), 0);
  const std::string out = tree_.Output("console.out");
  if (getenv("NUV_LISTS_SHOW") != nullptr) std::cout << out;
  for (const char* text : {"Entity ID", "# Private Conn", "NOVER", "None Specified", "Action Name", "nightly", "/bin/true"})
    EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
}

}  // namespace
