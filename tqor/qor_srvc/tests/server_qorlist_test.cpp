// The known-QOR list, listener slots and the heartbeat port, on a server state in-process.
#include <gtest/gtest.h>

#include <cstring>

#include "server_state_tree.h"
#include "tqor/server_state.h"
#include "tsl/locks.h"
#include "tsl/status.h"

namespace {

// The length is bounded by the array size, so a status text that fills its buffer without a
// terminator is still read within bounds.
std::string LastText() {
  TSL_STATUS s{};
  TSL_GetLastStatus(&s);
  return std::string(s.text, strnlen(s.text, sizeof s.text));
}

// Each test gets its own tree and state, so slots filled by one test never count towards the
// limits checked in another.
class ServerState : public ::testing::Test {
 protected:
  void SetUp() override {
    q_ = NewState(tree_);
    ASSERT_NE(q_, nullptr);
    q_->autoUpdateQorData = 0;
  }
  void TearDown() override { TQOR_Free(q_); }

  // Names compare without regard to case. The result points into q_->qors, so look the entry up
  // again after an add, which may grow the list.
  const TQOR_QORENTRY* Find(const char* name) const {
    for (const auto& e : q_->qors)
      if (e.inUse && strcasecmp(e.qorName, name) == 0) return &e;
    return nullptr;
  }
  // Counts occupied entries rather than using qors.size(), because an entry can be present with
  // inUse unset.
  long InUse() const {
    long n = 0;
    for (const auto& e : q_->qors) n += e.inUse ? 1 : 0;
    return n;
  }

  ServerTree tree_;
  HTQOR q_ = nullptr;
};

TEST_F(ServerState, BothDescriptionFormsAddAndASecondTextOverwritesByName) {
  // This form is id, domain, then name=connect string; the commas after the equals sign stay part
  // of the connect string.
  ASSERT_EQ(AddQorToList(q_, "7,SALES,QORB=SOCKET,STREAM,CLIENT,127.0.0.2,12203"), 0);
  const TQOR_QORENTRY* e = Find("QORB");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->qorId, 7);
  EXPECT_STREQ(e->domainName, "SALES");
  EXPECT_STREQ(e->connectString, "SOCKET,STREAM,CLIENT,127.0.0.2,12203");
  // The enumeration reply form: local flag, name, domain, id, connect string.
  ASSERT_EQ(AddQorToList(q_, "0,qorb,SALES,        7,SOCKET,STREAM,CLIENT,127.0.0.3,12203"), 0);
  // A count of one shows that "qorb" replaced "QORB" instead of taking a second entry.
  EXPECT_EQ(InUse(), 1);
  EXPECT_STREQ(Find("QORB")->connectString, "SOCKET,STREAM,CLIENT,127.0.0.3,12203");
  EXPECT_STREQ(Find("QORB")->qorName, "qorb");
}

TEST_F(ServerState, OwnIdWithAnotherNameChangesNothingAndIsLogged) {
  EXPECT_EQ(AddQorToList(q_, "1,DEFAULT,IMPOSTER=SOCKET,STREAM,CLIENT,127.0.0.9,1"), 0);
  EXPECT_EQ(InUse(), 0);
  // The log is closed before its text is read back, and the pointer is cleared so that TearDown
  // does not hand TQOR_Free a closed log.
  TSL_LogClose(q_->log);
  q_->log = nullptr;
  EXPECT_NE(tree_.log().find("DUPLICATE QORID 1 FOUND (IMPOSTER=SOCKET,STREAM,CLIENT,127.0.0.9,1)!"),
            std::string::npos)
      << tree_.log();
}

TEST_F(ServerState, MalformedOrOversizedTextsAreRefused) {
  // 21 + 60 + 2 = 83 characters: an overlong connect string is refused whole, while long names and
  // domains are cut.
  const std::string longCs = "SOCKET,STREAM,CLIENT," + std::string(60, '1') + ",1";
  for (const std::string& text :
       {std::string("x,SALES,QORC=SOCKET"), std::string(""), std::string("7,SALES,=SOCKET"),
        "7,SALES,QORC=" + longCs, std::string("-3,SALES,QORC=SOCKET")})
    EXPECT_EQ(AddQorToList(q_, text.c_str()), -1) << text;
  EXPECT_EQ(InUse(), 0);
  // Long names and domains are cut to 31 characters.
  ASSERT_EQ(AddQorToList(q_, ("9," + std::string(40, 'D') + "," + std::string(40, 'N') + "=SOCKET").c_str()), 0);
  // Index 0 holds the entry because the refused texts above took no place.
  EXPECT_EQ(std::strlen(q_->qors[0].qorName), 31u);
  EXPECT_EQ(std::strlen(q_->qors[0].domainName), 31u);
}

TEST_F(ServerState, TheListGrowsTo1024AndRefusesThe1025th) {
  // All entries share id 100 and differ only in name, so a repeated id alone does not cause an
  // overwrite.
  for (int i = 0; i < 1024; ++i)
    ASSERT_EQ(AddQorToList(q_, ("100,D,Q" + std::to_string(i) + "=SOCKET").c_str()), 0) << i;
  EXPECT_EQ(q_->qors.size(), 1024u);
  // Clears earlier status so that the text read below comes from the refused add.
  TSL_ResetStatus(0);
  EXPECT_EQ(AddQorToList(q_, "100,D,QLAST=SOCKET"), -1);
  EXPECT_EQ(LastText(), "Max QORS exceeded. Reached 1024!");
  // An update of a known name still works at the limit.
  EXPECT_EQ(AddQorToList(q_, "101,D,Q5=SOCKET"), 0);
}

TEST_F(ServerState, ListenerKindsAndTheNinthSlot) {
  struct Case {
    const char* name;
    int32_t kind;
  };
  // Upper-case ENUM anywhere in the name gives kind 100; "enum02" gets 200 because this match,
  // unlike the QOR name lookup, is case-sensitive.
  const Case cases[] = {{"ENUM01", 100}, {"MYENUMX", 100}, {"enum02", 200}, {"CONN01", 200}};
  for (const Case& c : cases) ASSERT_EQ(AddListener(q_, nullptr, c.name, "SOCKET"), 0);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(q_->listeners[i].kind, cases[i].kind) << cases[i].name;
  // Four more fill the eight slots; the repeated name "L" is accepted each time.
  for (int i = 4; i < 8; ++i) ASSERT_EQ(AddListener(q_, nullptr, "L", "SOCKET"), 0);
  TSL_ResetStatus(0);
  EXPECT_EQ(AddListener(q_, nullptr, "NINTH", "SOCKET"), -1);
  EXPECT_EQ(LastText(), "Error on AddListener for NINTH!");
  for (auto& l : q_->listeners) l = TQOR_LISTENER{};
}

TEST(HeartbeatPort, IsTheEnumerationPortPlusOneWhenThatIsAPort) {
  struct Case {
    const char* cs;
    long port;
  };
  // The fifth field is the port: 5000 gives 5001, while 65535 would give 65536, which is no port,
  // so the default 12205 is returned. A missing, negative, too large or partly numeric field also
  // gives 12205.
  for (const Case& c : {Case{"SOCKET,DGRAM,SERVER,0,12204,CONN01", 12205}, Case{"SOCKET,DGRAM,SERVER,0,200000", 12205},
                        Case{"SOCKET,DGRAM,SERVER,0,-5", 12205}, Case{"SOCKET,DGRAM,SERVER,0,5000", 5001},
                        Case{"SOCKET,DGRAM,SERVER,0,65535", 12205}, Case{"SOCKET,DGRAM,SERVER,0", 12205},
                        Case{"SOCKET,DGRAM,SERVER,0,12x", 12205}})
    EXPECT_EQ(TQOR_HeartbeatPortFrom(c.cs), c.port) << c.cs;
}

}  // namespace
