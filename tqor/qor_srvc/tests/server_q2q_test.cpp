// Known QORs, virtual logins, capability checks and the list layouts on a server state in
// this process (session records put into the table by hand).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "server_state_tree.h"
#include "tmsg/message.h"
#include "tmsg/queue.h"
#include "tqor/server_guard.h"
#include "tqor/server_qorlist.h"
#include "tqor/server_state.h"
#include "tsl/locks.h"
#include "tsl/result.h"
#include "tsl/status.h"

namespace {

// Copies at most the size of the text field, so a text that fills the field without a terminator
// still gives a bounded string.
std::string LastText() {
  TSL_STATUS s{};
  TSL_GetLastStatus(&s);
  return std::string(s.text, strnlen(s.text, sizeof s.text));
}

// A decoded copy of a message, so tests can look at the fields after the message itself has been
// freed.
struct Reply {
  TMSG_HEADER h{};
  int32_t rc = 0;
  std::string text;
  std::vector<unsigned char> data;
};

// Takes ownership of the message and frees it, so a caller must not touch the pointer afterwards.
// A null message gives a default Reply whose rc is 0, the same value as success; tests that expect
// success therefore check h.type or the text as well.
Reply Read(TMSG* m) {
  Reply r;
  if (m == nullptr) return r;
  TMSG_ReadHeader(m, &r.h);
  const unsigned char* d = TMSG_GetDataPtr(m);
  if (d != nullptr) r.data.assign(d, d + r.h.dataLength);
  // A status block needs 140 bytes: the return code at offset 4 and up to 128 bytes of text from
  // offset 12, and 12 + 128 = 140. Shorter data stays available in data, but rc and text keep
  // their defaults.
  if (r.data.size() >= 140) {
    std::memcpy(&r.rc, d + 4, 4);
    r.text.assign(reinterpret_cast<const char*>(d + 12), strnlen(reinterpret_cast<const char*>(d + 12), 128));
  }
  TMSG_Free(m);
  return r;
}

class Q2Q : public ::testing::Test {
 protected:
  // Builds a new state and security file for each test. Automatic updating of the QOR data is
  // turned off, and the test that needs it turns it on after creating the data file.
  void SetUp() override {
    q_ = NewState(tree_);
    ASSERT_NE(q_, nullptr);
    q_->autoUpdateQorData = 0;
    q_->security = TSEC_Begin((tree_.root() + "/QorSec").c_str());
    ASSERT_NE(q_->security, nullptr);
    // The three masks drive the capability tests: boss has bit 0, ops1 has only the bit
    // TSEC_CAP_USER, and none has no bit at all.
    AddUser("boss", "boss-pw", 1u);
    AddUser("ops1", "ops-pw", 1u << TSEC_CAP_USER);
    AddUser("none", "none-pw", 0u);
  }
  // Sessions go before the state that holds them. The messages in held_ are freed later still,
  // when the fixture's members are destroyed.
  void TearDown() override {
    TQOR_RemoveAllSessions(q_);
    TQOR_Free(q_);
  }

  // Stores the password scrambled by the same function that VLoginData uses, so a request with the
  // right password carries the form kept here. The name is copied without a length check and must
  // fit the field. A failed ASSERT leaves only this helper, not the calling test.
  void AddUser(const char* name, const char* pw, uint32_t mask) {
    TSEC_USER u{};
    std::strcpy(u.name, name);
    TSEC_ScramblePassword(pw, u.password);
    u.mask = mask;
    ASSERT_EQ(TSEC_Add(q_->security, TSEC_KIND_USER, &u), 0);
  }
  // A session record in a free slot of the table.
  TQOR_SESSION* Session(const char* name, long kind, int32_t id, int32_t peerQor = 0) {
    // Takes the first empty slot, so sessions sit in the table in the order of the calls as long
    // as no slot is emptied in between. The session list test relies on that order. A full table
    // gives a null pointer.
    for (auto& slot : q_->sessions) {
      if (slot) continue;
      slot = std::make_unique<TQOR_SESSION>();
      slot->inUse = 1;
      slot->loggedIn = 1;
      slot->kind = static_cast<int32_t>(kind);
      slot->sessionId = id;
      // The id of the QOR at the other end; it stays 0 for clients and agents. The virtual login
      // checks compare requests with it.
      slot->peerQorId = peerQor;
      TQOR_CopyField(slot->name, sizeof slot->name, name);
      return slot.get();
    }
    return nullptr;
  }
  // A received message: header in host order.
  TIPC_MSG* Message(long type, const TMSG_TRIPLE& from, const TMSG_TRIPLE& to, const void* data, long length,
                    TMSG_CMDID id = {5, 6}) {
    TMSG* m = TMSG_BuildMessage(type, &id, nullptr, &from, 1, &to, length, data);
    TIPC_MSG* h = TMSG_WrapMessage(m);
    // The fixture owns the wrapped message from here on, so tests pass the pointer around but
    // never free it.
    held_.emplace_back(h);
    return h;
  }
  // Sends the text with its terminator, hence size() + 1, from the given sender to QOR 1.
  TIPC_MSG* Command(const std::string& text, const TMSG_TRIPLE& from) {
    return Message(TMSG_TYPE_COMMAND, from, {{1, 0, 0}}, text.c_str(), static_cast<long>(text.size() + 1));
  }
  // Lays out the 116 bytes of a login request: QOR id at 0, session at 4, user id at 12, scrambled
  // password at 44 and the sender's entry number at 108. The user id must stay under 32 bytes or
  // it runs into the password. Bytes 112 to 115 stay zero unless a test writes a stored message
  // number there.
  std::vector<unsigned char> VLoginData(int32_t qor, int32_t session, const char* id, const char* pw, int32_t entry) {
    std::vector<unsigned char> d(116, 0);
    std::memcpy(&d[0], &qor, 4);
    std::memcpy(&d[4], &session, 4);
    std::memcpy(&d[12], id, std::strlen(id));
    TSEC_ScramblePassword(pw, reinterpret_cast<char*>(&d[44]));
    std::memcpy(&d[108], &entry, 4);
    return d;
  }
  // Adds straight to the list and drops the result, so a test that depends on the entry has to
  // check the count or look it up.
  void AddKnown(long id, const char* name, const char* domain, const char* cs) {
    TQOR_QORENTRY e{};
    e.qorId = static_cast<int32_t>(id);
    TQOR_CopyField(e.qorName, sizeof e.qorName, name);
    TQOR_CopyField(e.domainName, sizeof e.domainName, domain);
    TQOR_CopyField(e.connectString, sizeof e.connectString, cs);
    TQOR_AddQor(q_, &e);
  }

  // Frees one message when it goes out of scope. It can be moved but not copied, so each message
  // has a single owner.
  struct Held {
    explicit Held(TIPC_MSG* m) : m(m) {}
    // The source is emptied because the vector moves its elements when it grows; without this the
    // old element's destructor would free a message that the new one still holds.
    Held(Held&& o) noexcept : m(o.m) { o.m = nullptr; }
    ~Held() {
      if (m != nullptr) TMSG_FreeMessage(m);
    }
    TIPC_MSG* m;
  };
  ServerTree tree_;
  HTQOR q_ = nullptr;
  std::vector<Held> held_;
};

// Follows three entries through overwriting, lookup and removal, checking positions in the array
// as well as return codes, since the used entries must stay together at the front.
TEST_F(Q2Q, KnownListAddsByNameKeepsThePackedFrontAndLooksUp) {
  AddKnown(7, "QORB", "SALES", "SOCKET,STREAM,CLIENT,10.0.0.2,12203");
  AddKnown(8, "QORC", "OPS", "SOCKET,STREAM,CLIENT,10.0.0.3,5000");
  AddKnown(9, "QORD", "OPS", "SOCKET,STREAM,CLIENT,10.0.0.4,");
  // Another letter case overwrites by name.
  EXPECT_EQ(TQOR_AddQor(q_, [] {
              // The entry is static because the lambda returns its address, which must still be
              // valid when TQOR_AddQor reads it.
              static TQOR_QORENTRY e{};
              e.qorId = 77;
              std::strcpy(e.qorName, "qorb");
              return &e;
            }()),
            0);
  // Still three, not four: "qorb" replaced "QORB" in slot 0 and brought the id 77 and its own
  // spelling with it.
  EXPECT_EQ(TQOR_CountQors(q_), 3);
  EXPECT_EQ(TQOR_FindQorById(q_, 77), &q_->qors[0]);
  EXPECT_EQ(TQOR_FindQorByName(q_, "QORB"), nullptr);  // the name is compared with its case
  long id = 0;
  // Unlike TQOR_FindQorByName, this lookup ignores letter case, so "QORB" finds the entry now
  // spelled "qorb".
  EXPECT_EQ(TQOR_GetQorIdByName(q_, "QORB", &id), 0);
  EXPECT_EQ(id, 77);
  char name[32];
  EXPECT_EQ(TQOR_GetQorNameById(q_, 8, name), 0);
  EXPECT_STREQ(name, "QORC");
  EXPECT_EQ(TQOR_GetQorNameById(q_, 99, name), -1);
  // A miss also empties the buffer, which still held "QORC" from the call before.
  EXPECT_STREQ(name, "");

  char host[16], n[32], d[32], cs[64];
  long port = -1;
  ASSERT_EQ(TQOR_GetQorAddress(q_, 8, host, sizeof host, n, sizeof n, d, sizeof d, cs, sizeof cs, &port), 0);
  EXPECT_STREQ(host, "10.0.0.3");
  EXPECT_EQ(port, 5000);
  EXPECT_STREQ(d, "OPS");
  ASSERT_EQ(TQOR_GetQorAddress(q_, 9, host, sizeof host, n, sizeof n, d, sizeof d, cs, sizeof cs, &port), 0);
  // QORD's connect string ends in a comma with no number, which reads as port 0. The variable held
  // 5000 before, so the call must have set it.
  EXPECT_EQ(port, 0);
  EXPECT_EQ(TQOR_GetQorAddress(q_, 0, host, sizeof host, n, sizeof n, d, sizeof d, cs, sizeof cs, &port), -1);

  // Removal moves the later entries down.
  EXPECT_EQ(TQOR_RemoveQor(q_, "QORC"), 0);
  EXPECT_EQ(TQOR_CountQors(q_), 2);
  // QORD moved from index 2 to index 1, and the slot it left is marked free.
  EXPECT_STREQ(q_->qors[1].qorName, "QORD");
  EXPECT_EQ(q_->qors[2].inUse, 0);
  EXPECT_EQ(TQOR_RemoveQor(q_, "QORC"), -1);
}

// With every slot in use there is no entry behind the last one to move down, so the shifting must
// stop at the end of the array. The array keeps its size and only the slot's inUse changes.
TEST_F(Q2Q, RemovingTheLastEntryOfAFullListStaysInsideIt) {
  for (size_t i = 0; i < q_->qors.size(); ++i) {
    const std::string name = "Q" + std::to_string(i);
    AddKnown(static_cast<long>(i + 10), name.c_str(), "D", "SOCKET,STREAM,CLIENT,10.0.0.1,1");
  }
  const size_t size = q_->qors.size();
  const std::string last = "Q" + std::to_string(size - 1);
  ASSERT_EQ(TQOR_CountQors(q_), static_cast<long>(size));
  EXPECT_EQ(TQOR_RemoveQor(q_, last.c_str()), 0);
  EXPECT_EQ(q_->qors.size(), size);
  EXPECT_EQ(q_->qors[size - 1].inUse, 0);
  EXPECT_EQ(TQOR_CountQors(q_), static_cast<long>(size - 1));
}

// Compares the two ways into the list. AddQorToList stands for QORs that log in or are named,
// limited by MaxKnownQors; TQOR_AddQorFromDatagram adds entries marked as discovered, limited by
// maxDiscoveredQors. Neither share may use up the other.
TEST_F(Q2Q, DatagramsNeverChangeAKnownQorAndHaveAShareOfTheirOwn) {
  q_->autoUpdateQorData = 1;
  q_->qorData = TQORDATA_create((tree_.root() + "/qordata.txt").c_str());
  ASSERT_NE(q_->qorData, nullptr);
  // The cap is written to the file behind the state's back, so the configuration is closed and
  // opened again to make the state see it.
  tree_.Long("QOR_INFO", "MaxKnownQors", 3);
  TSL_CfgClose(q_->cfg);
  q_->cfg = TSL_CfgOpen(tree_.cfgPath().c_str(), TSL_CFG_READWRITE);
  q_->guard.settings.maxDiscoveredQors = 4;
  ASSERT_EQ(AddQorToList(q_, "7,SALES,QORB=SOCKET,STREAM,CLIENT,10.0.0.2,12203"), 0);
  // A reply under a known name, or under a known id with a new name, changes nothing.
  EXPECT_EQ(TQOR_AddQorFromDatagram(q_, "TSESS_QOR_REPLY,0,QORB,SALES,        7,SOCKET,STREAM,CLIENT,6.6.6.6,1"), 0);
  // The same QOR in another letter case must also count as known; the result is 0 because ignoring
  // such a reply is not an error.
  EXPECT_EQ(TQOR_AddQorFromDatagram(q_, "0,qorb,SALES,7,SOCKET,STREAM,CLIENT,6.6.6.6,1"), 0);
  EXPECT_EQ(TQOR_AddQorFromDatagram(q_, "7,EVIL,EVIL=SOCKET,STREAM,CLIENT,6.6.6.6,1"), 0);
  EXPECT_STREQ(TQOR_FindQorById(q_, 7)->connectString, "SOCKET,STREAM,CLIENT,10.0.0.2,12203");
  EXPECT_EQ(TQOR_CountQors(q_), 1);
  // New QORs from datagrams fill their own share, the newest staying; garbage is dropped.
  for (int i = 0; i < 10; ++i) {
    const std::string t = "0,NEW" + std::to_string(i) + ",D," + std::to_string(100 + i) + ",SOCKET,STREAM,CLIENT,10.1.1.1," +
                          std::to_string(i + 1);
    EXPECT_EQ(TQOR_AddQorFromDatagram(q_, t.c_str()), 0);
  }
  EXPECT_EQ(TQOR_AddQorFromDatagram(q_, "garbage"), -1);
  // One named QOR plus the four newest of the ten, NEW6 to NEW9. That is why NEW5 is gone and NEW9
  // is found.
  EXPECT_EQ(TQOR_CountQors(q_), 5);
  EXPECT_EQ(TQOR_DiscoveredQor(q_, "NEW5"), nullptr);
  ASSERT_NE(TQOR_DiscoveredQor(q_, "new9"), nullptr);
  // QORB is in the list but was named, so a lookup among the discovered ones must not return it.
  EXPECT_EQ(TQOR_DiscoveredQor(q_, "QORB"), nullptr);
  // They never keep out a QOR that logs in or is named: the named ones have the list's cap.
  EXPECT_EQ(AddQorToList(q_, "200,D,LATE=SOCKET,STREAM,CLIENT,10.2.2.2,1"), 0);
  // Naming a discovered QOR turns its entry into a named one. After QORB and LATE it is the third
  // and last place under the cap of 3, so LATER is refused two lines on.
  EXPECT_EQ(AddQorToList(q_, "9,D,NEW9=SOCKET,STREAM,CLIENT,10.3.3.3,1"), 0);
  EXPECT_EQ(TQOR_DiscoveredQor(q_, "NEW9"), nullptr);
  EXPECT_EQ(AddQorToList(q_, "201,D,LATER=SOCKET,STREAM,CLIENT,10.2.2.2,2"), -1);
  // A full share refuses new names only; an entry that is already there can still get a new
  // connect string.
  EXPECT_EQ(AddQorToList(q_, "7,SALES,QORB=SOCKET,STREAM,CLIENT,10.0.0.9,12203"), 0);
  EXPECT_STREQ(TQOR_FindQorById(q_, 7)->connectString, "SOCKET,STREAM,CLIENT,10.0.0.9,12203");
  // The QOR data file holds only what logged in or was named.
  TVECTOR* v = TQORDATA_getQorInfoList(q_->qorData);
  ASSERT_NE(v, nullptr);
  // QORB, LATE and NEW9. The replies that stayed discovered were never written to the file.
  EXPECT_EQ(TVECTOR_count(v), 3u);
  TVECTOR_destroy(v);
  EXPECT_NE(tree_.log().find("Enumeration reply for known QOR"), std::string::npos);
  // Unrenewed, they are forgotten.
  q_->guard.settings.discoveredQorSeconds = 60;
  // Moves the time of the last reply back by 61 seconds, just past the limit of 60, so the test
  // does not have to wait.
  for (auto& e : q_->qors)
    if (e.inUse && e.discovered) e.seen -= 61;
  TQOR_ExpireDiscoveredQors(q_);
  // The three named QORs stay whatever their age; only discovered entries expire.
  EXPECT_EQ(TQOR_CountQors(q_), 3);
  EXPECT_EQ(TQOR_DiscoveredQor(q_, "NEW8"), nullptr);
}

// Uses the entry's life before and after the other side agrees, then fills the table to its limit.
TEST_F(Q2Q, OutgoingEntriesUpdateIntoPendingAndTheTableStopsAt1024) {
  const TMSG_TRIPLE who{{1, 500, 0}};
  unsigned char first[96] = {}, second[96] = {};
  std::strcpy(reinterpret_cast<char*>(first), "ops1");
  std::strcpy(reinterpret_cast<char*>(second), "boss");
  // The entry is keyed by the session in the second word of the sender, 500, together with the
  // target QOR, 2.
  const long i = TQOR_AddVLoginTo(q_, &who, first, 2);
  ASSERT_GE(i, 0);
  EXPECT_EQ(TQOR_FindVLoginTo(q_, 500, 2), -1);  // not active until the other QOR agrees
  q_->vlogins[static_cast<size_t>(i)].active = 1;
  EXPECT_EQ(TQOR_FindVLoginTo(q_, 500, 2), i);
  // The same session and target give the same slot, not a second one. As the entry is active, the
  // new credentials wait in pending and "ops1" stays in force beside them.
  EXPECT_EQ(TQOR_AddVLoginTo(q_, &who, second, 2), i);
  EXPECT_STREQ(reinterpret_cast<char*>(q_->vlogins[static_cast<size_t>(i)].credentials), "ops1");
  EXPECT_STREQ(reinterpret_cast<char*>(q_->vlogins[static_cast<size_t>(i)].pending), "boss");
  // Sessions 1001 to 2023 add 1023 entries to the one above, which makes exactly 1024.
  for (int32_t s = 1; s < 1024; ++s) {
    const TMSG_TRIPLE t{{1, 1000 + s, 0}};
    ASSERT_GE(TQOR_AddVLoginTo(q_, &t, first, 2), 0) << s;
  }
  EXPECT_EQ(q_->vlogins.size(), 1024u);
  const TMSG_TRIPLE extra{{1, 99999, 0}};
  EXPECT_EQ(TQOR_AddVLoginTo(q_, &extra, first, 2), -1);
  EXPECT_EQ(LastText(), "No empty slot found for virtual login (to). Max VLogins of 1024 reached!");
  // Incoming and outgoing logins share one table, so outgoing entries alone are enough to turn an
  // incoming one away.
  EXPECT_EQ(TQOR_AddVLoginFrom(q_, &extra, first), -1);
  EXPECT_EQ(LastText(), "No empty slot found for virtual login (from). Reached max of 1024!");
}

// Sends four requests over one inter-QOR session, of which only the last may succeed, and then
// uses the entry it leaves to check commands and the logout.
TEST_F(Q2Q, VLoginRequestsAreCheckedAgainstTheUsersAndTheSendingQor) {
  AddKnown(2, "QORB", "D", "SOCKET,STREAM,CLIENT,127.0.0.1,1");
  // The session belongs to QOR 2. The third case carries good credentials but names QOR 9, so it
  // must fail on the id alone.
  TQOR_SESSION* peer = Session("QORB", TQOR_KIND_QOR, 3000, 2);
  struct Case {
    int32_t qor;
    const char* id;
    const char* pw;
    int32_t rc;
    const char* pushed;
  } const cases[] = {
      {2, "nobody", "x", -1, "Invalid UserID nobody passed!"},
      {2, "ops1", "wrong", -1, "Invalid Password passed for LoginID ops1!"},
      // Another QOR's id in the request: QORB may speak only for its own sessions.
      {9, "ops1", "ops-pw", -1, nullptr},
      {2, "ops1", "ops-pw", 0, nullptr},
  };
  // Goes up with each case, so every reply must carry its own request's number, 40 to 43, and a
  // leftover from an earlier request would show.
  int32_t entry = 40;
  for (const auto& c : cases) {
    TSL_ResetStatus(1);
    const auto d = VLoginData(c.qor, 77, c.id, c.pw, entry);
    TMSG* reply = nullptr;
    EXPECT_EQ(TQOR_HandleVLogin(q_, peer, Message(TMSG_TYPE_VLOGIN, {{2, 0, 0}}, {{0, 0, 0}}, d.data(), 116), &reply),
              c.rc)
        << c.id;
    const Reply r = Read(reply);
    EXPECT_EQ(r.h.type, TMSG_TYPE_VLOGIN_RTN);
    EXPECT_EQ(r.rc, c.rc);
    // The text of this reply is just the entry number of the requesting side, sent back on refusal
    // too, so that side can tell which entry is meant.
    EXPECT_EQ(r.text, std::to_string(entry));
    EXPECT_EQ(r.h.sender.w[0], 1);
    ++entry;
  }
  // Lookup takes the remote session first and the QOR second. Only the accepted request made an
  // entry, so session 77 is found for QOR 2 and not for QOR 9.
  const long in = TQOR_FindVLoginFrom(q_, 77, 2);
  ASSERT_GE(in, 0);
  EXPECT_EQ(TQOR_FindVLoginFrom(q_, 77, 9), -1);

  // A command through the virtual login is checked as user ops1: DESCRIBE yes, CREATE no.
  TIPC_MSG* describe = Command("describe user ops1", {{2, 77, 0}});
  // The peer session has no user of its own here; the sender in the message, QOR 2 session 77,
  // leads to the virtual login and so to ops1's mask.
  EXPECT_EQ(TQOR_CheckRequestCapability(q_, peer, "describe user ops1", describe), 0);
  TIPC_MSG* create = Command("create user x password=y", {{2, 77, 0}});
  EXPECT_EQ(TQOR_CheckRequestCapability(q_, peer, "create user x password=y", create), -1);
  EXPECT_EQ(LastText(), "Capability lacking for user ops1 to use command");
  // A session of QORB without a virtual login, or the QOR session on its own, is nobody.
  EXPECT_EQ(TQOR_CheckRequestCapability(q_, peer, "describe user ops1", Command("x", {{2, 78, 0}})), -1);
  EXPECT_EQ(TQOR_CheckCommandCapability(q_, peer, "describe user ops1"), -1);

  // 118 for that remote session frees all its incoming entries.
  const TMSG_TRIPLE again{{2, 77, 5}};
  unsigned char cred[96] = {};
  std::strcpy(reinterpret_cast<char*>(cred), "boss");
  // The third word of the sender, now 5, is not part of the key: the same slot comes back and no
  // second entry is made.
  EXPECT_EQ(TQOR_AddVLoginFrom(q_, &again, cred), in);
  // The arguments are QOR and then session, the other way round from TQOR_FindVLoginFrom.
  EXPECT_EQ(TQOR_HandleVLogout(q_, 2, 77), 0);
  EXPECT_EQ(TQOR_FindVLoginFrom(q_, 77, 2), -1);
}

TEST_F(Q2Q, AutoVLoginAnswerHasItsNamesAndNumbersAfterTheText) {
  AddKnown(2, "QORB", "D", "SOCKET,STREAM,CLIENT,127.0.0.1,1");
  TQOR_SESSION* peer = Session("QORB", TQOR_KIND_QOR, 3000, 2);
  // Runs the same request with the right and a wrong password; both answers must have the same
  // layout and differ only in code and wording.
  for (const auto& [pw, rc, word] : {std::tuple{"ops-pw", 0, "OK"}, std::tuple{"bad", -1, "rejected"}}) {
    auto d = VLoginData(2, 80, "ops1", pw, 12);
    const int32_t stored = 34;
    // Adds the stored message number at offset 112, the field VLoginData leaves at zero.
    std::memcpy(&d[112], &stored, 4);
    TMSG* reply = nullptr;
    EXPECT_EQ(TQOR_HandleAutoVLogin(q_, peer, Message(TMSG_TYPE_AUTOVLOGIN, {{2, 0, 0}}, {{1, 0, 0}}, d.data(), 116),
                                    &reply),
              rc);
    const Reply r = Read(reply);
    EXPECT_EQ(r.h.type, TMSG_TYPE_AUTOVLOGIN_RTN);
    EXPECT_EQ(r.rc, rc);
    EXPECT_EQ(r.text, std::string("AutoVLogin to QORA ") + word);
    // The numbers begin right after the text's terminator. "AutoVLogin to QORA OK" has 21
    // characters, so they start at 12 + 21 + 1 = 34; with "rejected" they start at 40. They join
    // entry 12 and stored message 34.
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data.data() + 12 + r.text.size() + 1), "12:34");
    EXPECT_EQ(r.h.sender.w[0], 1);
  }
}

TEST_F(Q2Q, RefusedAutomaticLoginAnswersTheWaitingSenderAndPurgeDropsOldEntries) {
  AddKnown(2, "QORB", "D", "SOCKET,STREAM,CLIENT,127.0.0.1,1");
  TQOR_SESSION* peer = Session("QORB", TQOR_KIND_QOR, 3000, 2);
  const TMSG_TRIPLE who{{1, 600, 0}};
  unsigned char cred[96] = {};
  const long e = TQOR_AddVLoginTo(q_, &who, cred, 2);
  TIPC_MSG* waiting = Command("attach QORB.NUV.CPU", {{1, 600, 0}});
  // Parks the command under the entry it waits for, so that dropping the entry can drop the
  // command too.
  const long st = TQOR_StoreMessage(q_, waiting, e);
  ASSERT_GE(st, 0);
  EXPECT_TRUE(q_->storedMsgs[static_cast<size_t>(st)].inUse);
  // The answer is refused; the sender has no session here, so nothing can be told, but the
  // entry and the stored message go.
  unsigned char data[140] = {};
  const int32_t rc = -1;
  std::memcpy(data + 4, &rc, 4);
  // The array size counts the terminator, so the numbers copied to 12 + sizeof text land right
  // behind it. Their own terminator comes from the zeroed buffer.
  const char text[] = "AutoVLogin to QORB rejected";
  std::memcpy(data + 12, text, sizeof text);
  const std::string nums = std::to_string(e) + ":" + std::to_string(st);
  std::memcpy(data + 12 + sizeof text, nums.c_str(), nums.size());
  EXPECT_EQ(TQOR_HandleAutoVLoginRtn(q_, peer, Message(TMSG_TYPE_AUTOVLOGIN_RTN, {{2, 0, 0}}, {{1, 0, 0}}, data, 140)), 0);
  EXPECT_FALSE(q_->vlogins[static_cast<size_t>(e)].inUse);
  EXPECT_FALSE(q_->storedMsgs[static_cast<size_t>(st)].inUse);
  // An answer on a session that is not an inter-QOR session is only logged.
  TQOR_SESSION* client = Session("ops1", TQOR_KIND_CLIENT, 601);
  EXPECT_EQ(TQOR_HandleAutoVLoginRtn(q_, client, Message(TMSG_TYPE_AUTOVLOGIN_RTN, {{2, 0, 0}}, {{1, 0, 0}}, data, 140)), -1);

  // An inactive entry older than MaxWaitForVLogin goes with its stored message.
  const long old = TQOR_AddVLoginTo(q_, &who, cred, 2);
  const long st2 = TQOR_StoreMessage(q_, waiting, old);
  const TMSG_TRIPLE other{{1, 601, 0}};
  const long young = TQOR_AddVLoginTo(q_, &other, cred, 2);
  q_->maxWaitForVLogin = 60;
  // One second past the limit of 60. The entry named young is just as inactive, so its survival
  // shows that age decides.
  q_->vlogins[static_cast<size_t>(old)].time -= 61;
  q_->q2q.lastExpiry = 0;
  EXPECT_EQ(TQOR_ExpireVLogins(q_), 0);
  EXPECT_FALSE(q_->vlogins[static_cast<size_t>(old)].inUse);
  EXPECT_FALSE(q_->storedMsgs[static_cast<size_t>(st2)].inUse);
  EXPECT_TRUE(q_->vlogins[static_cast<size_t>(young)].inUse);
}

// Each case opens a local session under the user's name and checks one command against that user's
// mask. No password is involved at this step.
TEST_F(Q2Q, CapabilityRulesOfLocalUsers) {
  // ops1 may change its own password, but adding a group to the same command, or naming another
  // user, is refused. A session name without a user record, ghost, gets no rights at all.
  struct Case {
    const char* user;
    const char* command;
    int result;
  } const cases[] = {
      {"boss", "create user x password=y", 0},
      {"ops1", "DESCRIBE user boss", 0},
      {"none", "describe user boss", -1},
      {"ops1", "alter user ops1 password = new", 0},
      {"ops1", "alter user ops1 password = new group=admins", -1},
      {"ops1", "alter user boss password = new", -1},
      {"ops1", "shutdown", -1},
      {"ghost", "describe user boss", -1},
  };
  int32_t id = 700;
  for (const auto& c : cases) {
    TQOR_SESSION* s = Session(c.user, TQOR_KIND_CLIENT, id++);
    EXPECT_EQ(TQOR_CheckCommandCapability(q_, s, c.command), c.result) << c.user << ": " << c.command;
  }
}

// The result tells three cases apart: 2 for a keyword with a value, 1 for a keyword alone and 0
// for no match. The keyword matches in any letter case but only as a whole word, so "hostname" is
// not "host"; the value keeps its case.
TEST_F(Q2Q, OptionLookup) {
  struct Case {
    const char* text;
    const char* keyword;
    int result;
    const char* value;
  } const cases[] = {
      {"start qor QORB host = abc", "HOST", 2, "abc"},
      {"start qor QORB host=Abc port=1", "host", 2, "Abc"},
      {"start qor QORB host", "host", 1, ""},
      {"start qor QORB hostname=x", "host", 0, ""},
      {"host=x", "host", 0, ""},  // the search starts at the second character
      {"", "host", 0, ""},
  };
  for (const auto& c : cases) {
    // Starts with "junk" to show that the call empties the buffer when there is no value to
    // return.
    char keyword[32], value[64] = "junk";
    std::strcpy(keyword, c.keyword);
    EXPECT_EQ(TQOR_GetOptionValue(c.text, keyword, value, sizeof value), c.result) << c.text;
    EXPECT_STREQ(value, c.value) << c.text;
  }
}

// One column description. The defaulted comparison lets a whole layout be checked in one step,
// including the order of the columns.
struct Col {
  std::string name;
  // The size is the bytes taken in the row and sets the next offset, while the width is
  // independent of it: AutoStart takes 4 bytes at 48, so PGMFile starts at 52, yet its width is
  // 11.
  int type, size, width, offset;
  bool operator==(const Col&) const = default;
};

// The columns and rows of a 310 reply.
struct ListReply {
  std::vector<Col> cols;
  long rows = 0, rowLength = 0;
  std::vector<unsigned char> rowData;
};

// Walks the reply in its packed order: a 4-byte offset, the column dictionary, and at that offset
// the result header, the data block and the rows. Everything is copied out because the pointers
// lead into a local buffer.
ListReply ReadList(TMSG* m) {
  ListReply out;
  const Reply r = Read(m);
  EXPECT_EQ(r.h.type, TMSG_TYPE_RESULTDICT);
  if (r.data.size() < 4) return out;
  int32_t off = 0;
  std::memcpy(&off, r.data.data(), 4);
  const auto* dict = reinterpret_cast<const TDICT*>(r.data.data() + 4);
  for (int i = 0; i < tsl::DictColumnCount(dict); ++i) {
    const TDICTCOL* c = tsl::DictColumn(dict, i);
    out.cols.push_back({tsl::ColName(c), tsl::ColType(c), tsl::ColSize(c), tsl::ColWidth(c), tsl::ColOffset(c)});
    EXPECT_EQ(tsl::ColLabel(c), tsl::ColName(c));
  }
  const auto* res = reinterpret_cast<const TRESULT*>(r.data.data() + off);
  EXPECT_EQ(tsl::ResultBlockCount(res), 1);
  const auto* b = reinterpret_cast<const TDATABLOCK*>(r.data.data() + off + 8);
  out.rows = tsl::BlockRowCount(b);
  out.rowLength = tsl::BlockRowLength(b);
  out.rowData.assign(tsl::BlockRows(b), tsl::BlockRows(b) + out.rows * out.rowLength);
  // Nothing may follow the rows: 8 bytes of result header and 20 of block header come before them.
  // One agent row of 396 bytes makes the data off + 424 bytes long.
  EXPECT_EQ(r.data.size(), static_cast<size_t>(off + 8 + 20 + out.rows * out.rowLength));
  return out;
}

// Reads a text column up to its width, because a value that fills its column has no terminator and
// would run on into the next one.
std::string Cell(const ListReply& l, long row, int offset, int width) {
  const char* p = reinterpret_cast<const char*>(l.rowData.data() + row * l.rowLength + offset);
  return std::string(p, strnlen(p, static_cast<size_t>(width)));
}

// Fills the tables with entries that should and should not be listed, then compares complete
// layouts and row counts for each kind of list.
TEST_F(Q2Q, ListCommandsAnswerTheirColumnLayouts) {
  TQOR_SESSION* client = Session("ops1", TQOR_KIND_CLIENT, 900);
  q_->sessions[5] = nullptr;
  Session("NUV", TQOR_KIND_AGENT, 901);
  Session("QORB", TQOR_KIND_QOR, 902, 2)->loggedIn = 1;
  Session("pending", TQOR_KIND_CLIENT, 903)->loggedIn = 0;
  AddKnown(2, "QORB", "D", "SOCKET,STREAM,CLIENT,127.0.0.1,1");
  // Puts both agents into the first free slots with the same state, so only the name can make the
  // lists treat them differently.
  for (const char* n : {"NUV", "installer"}) {
    for (auto& a : q_->agents) {
      if (a.inUse) continue;
      a.inUse = 1;
      TQOR_CopyField(a.name, sizeof a.name, n);
      a.state = TQOR_AGENT_LOSTCONN;
      break;
    }
  }
  q_->qorData = TQORDATA_create((tree_.root() + "/qordata.txt").c_str());
  TQOR_PutQorInfo(q_, 1, "QORA", "SALES", "SOCKET,STREAM,CLIENT,127.0.0.1,1");
  TQOR_PutQorInfo(q_, 2, "QORB", "sales", "SOCKET,STREAM,CLIENT,127.0.0.1,2");
  TQOR_PutQorInfo(q_, 3, "QORC", "OPS", "SOCKET,STREAM,CLIENT,127.0.0.1,3");
  TQOR_PutQorInfo(q_, 4, "QORD", "OPS", "SOCKET,STREAM,CLIENT,qor-d.long-domain-name.example.org,12203");
  const TMSG_TRIPLE in{{2, 55, 0}}, out{{1, 900, 0}};
  unsigned char cred[96] = {};
  std::strcpy(reinterpret_cast<char*>(cred), "remoteuser");
  TQOR_AddVLoginFrom(q_, &in, cred);
  std::strcpy(reinterpret_cast<char*>(cred), "ops1");
  // An outgoing entry starts inactive; this stands for the other QOR's agreement.
  q_->vlogins[static_cast<size_t>(TQOR_AddVLoginTo(q_, &out, cred, 2))].active = 1;

  // Each call gets a reply pointer of its own, which ReadList uses up and frees.
  auto list = [&](const std::string& text) {
    TMSG* reply = nullptr;
    EXPECT_EQ(TQOR_CmdList(q_, client, text.c_str(), Command(text, {{1, 900, 0}}), &reply), 0) << text;
    return ReadList(reply);
  };
  const std::vector<Col> agentCols = {{"AgentName", 11, 32, 16, 0},   {"Type", 11, 16, 14, 32},
                                      {"AutoStart", 3, 4, 11, 48},    {"PGMFile", 11, 128, 32, 52},
                                      {"CFGFile", 11, 128, 32, 180},  {"Connect", 11, 64, 40, 308},
                                      {"TerminateIntervalSEC", 3, 4, 23, 372}, {"Status", 11, 16, 12, 376},
                                      {"MultiInstance", 3, 4, 13, 392}};
  ListReply l = list("LIST AGENTS");
  EXPECT_EQ(l.cols, agentCols);
  EXPECT_EQ(l.rowLength, 396);
  // Two agents are in the table but the general list leaves out "installer"; it appears further
  // down when asked for by name.
  ASSERT_EQ(l.rows, 1);
  EXPECT_EQ(Cell(l, 0, 0, 32), "NUV");
  EXPECT_EQ(Cell(l, 0, 376, 16), "LostConn");
  // Asking by state gives the same kind of rows, but the last column is 23 wide instead of 13.
  l = list("list agents = LOSTCONN");
  EXPECT_EQ(l.rows, 1);
  EXPECT_EQ(l.cols.back().width, 23);
  EXPECT_EQ(list("list agents = whatever").rows, 0);  // an unknown word lists the running ones
  l = list("list agent installer");
  ASSERT_EQ(l.rows, 1);
  EXPECT_EQ(l.cols.back().width, 23);

  l = list("LIST QORS");
  const std::vector<Col> qorCols = {{"Serial#", 3, 4, 12, 0},    {"QorName", 11, 32, 14, 4}, {"DomainName", 11, 32, 14, 36},
                                    {"Connect", 11, 48, 40, 68}, {"Origin", 3, 4, 8, 116},   {"Status", 3, 4, 8, 120},
                                    {"Time", 10, 4, 27, 124}};
  EXPECT_EQ(l.cols, qorCols);
  ASSERT_EQ(l.rows, 4);
  // The connect string is cut to the 48 bytes of its column.
  EXPECT_EQ(Cell(l, 3, 68, 48), std::string("SOCKET,STREAM,CLIENT,QOR-D.LONG-DOMAIN-NAME.EXAMPLE.ORG,12203").substr(0, 48));
  EXPECT_EQ(Cell(l, 3, 4, 32), "QORD");
  EXPECT_EQ(list("LIST QORS = OPS").rows, 2);
  l = list("LIST DOMAINS");
  EXPECT_EQ(l.cols, (std::vector<Col>{{"DomainName", 11, 32, 32, 0}}));
  EXPECT_EQ(l.rows, 2);  // SALES and sales are one domain

  l = list("LIST SESSIONS");
  EXPECT_EQ(l.cols, (std::vector<Col>{{"SessionName", 11, 32, 30, 0}, {"Type", 11, 16, 14, 32}, {"StartTime", 10, 4, 27, 48}}));
  // Rows come in the order of the session table, which is the order in which the sessions were
  // added above.
  ASSERT_EQ(l.rows, 3);  // the one not logged in is left out
  EXPECT_EQ(Cell(l, 0, 32, 16), "Client");
  EXPECT_EQ(Cell(l, 1, 32, 16), "Agent");
  EXPECT_EQ(Cell(l, 2, 32, 16), "Qor");

  l = list("LIST VLOGINS");
  EXPECT_EQ(l.cols, (std::vector<Col>{{"Name", 11, 32, 20, 0}, {"From", 11, 32, 14, 32}, {"To", 11, 32, 14, 64}}));
  ASSERT_EQ(l.rows, 2);
  // An incoming login reads from the other QOR to this one and an outgoing login the reverse, with
  // the ids 1 and 2 shown as names.
  EXPECT_EQ(Cell(l, 0, 0, 32) + ">" + Cell(l, 0, 32, 32) + ">" + Cell(l, 0, 64, 32), "remoteuser>QORB>QORA");
  EXPECT_EQ(Cell(l, 1, 0, 32) + ">" + Cell(l, 1, 32, 32) + ">" + Cell(l, 1, 64, 32), "ops1>QORA>QORB");

  TMSG* reply = nullptr;
  // The command function returns 0 although the list is unknown; the failure is told only in the
  // reply, by the code -1 and the text.
  EXPECT_EQ(TQOR_CmdList(q_, client, "LIST NOTHING", Command("LIST NOTHING", {{1, 900, 0}}), &reply), 0);
  const Reply r = Read(reply);
  EXPECT_EQ(r.rc, -1);
  EXPECT_EQ(r.text, "Unrecognized list command");
}

// Runs commands that must fail without any network partner and checks the exact text the user
// gets. The handlers' return values are not looked at, only the replies.
TEST_F(Q2Q, CommandAnswersWithoutAnotherQor) {
  TQOR_SESSION* client = Session("ops1", TQOR_KIND_CLIENT, 900);
  TQOR_SESSION* peer = Session("QORB", TQOR_KIND_QOR, 902, 2);
  struct Case {
    TQOR_SESSION* s;
    std::string command;
    // All handlers share this signature, so one loop can drive them.
    int (*fn)(HTQOR, TQOR_SESSION*, const char*, TIPC_MSG*, TMSG**);
    std::string text;
  } const cases[] = {
      {client, "PINGQOR QORX", TQOR_CmdPingQor, "QORX is NOT here!"},
      {peer, "VLOGINTO QORC ops1 pw", TQOR_CmdVLoginTo,
       "Virtual login requests are restricted to the primary qor!\n*** No virtual login made."},
      {client, "VLOGINTO QORX ops1 pw", TQOR_CmdVLoginTo, "Request for QORA-QORX qor connection failed."},
      {client, "ATTACH ", TQOR_CmdAttach, "No object name provided"},
      {client, "ATTACH QORA", TQOR_CmdAttach, "Error in finding agent "},
      {client, "ATTACH QORX.NUV.CPU synch = 30 sec;", TQOR_CmdAttach, "QORA: Unable to find InterQOR session QORX!"},
      {client, "DETACH NOAGENT.CPU", TQOR_CmdDetach, "No or Invalid object name provided!"},
  };
  for (const auto& c : cases) {
    TMSG* reply = nullptr;
    c.fn(q_, c.s, c.command.c_str(), Command(c.command, {{1, c.s->sessionId, 0}}), &reply);
    const Reply r = Read(reply);
    EXPECT_EQ(r.h.type, TMSG_TYPE_STATUS) << c.command;
    EXPECT_EQ(r.rc, -1) << c.command;
    EXPECT_EQ(r.text, c.text) << c.command;
    // The reply must carry the id of the command, here the {5, 6} that Message uses by default.
    EXPECT_EQ(r.h.cmdId.session, 5);
    EXPECT_EQ(r.h.cmdId.sequence, 6);
  }
  EXPECT_TRUE(q_->vlogins[0].inUse == 0);
}

// A stand-in for another QOR's client listener: takes one connection, reads the QOR login and
// answers it as told.
// The other end of a QOR login: it answers the first record as its mode says and, when it
// knows the secret, checks the proof of the second.
class FakePeer {
 public:
  // How the peer answers. Only kAccept goes through both rounds; kForger sends a challenge too,
  // but with a proof made from another secret.
  enum Mode { kSilent, kWrongType, kRefuse, kForger, kAcceptWithoutProof, kAccept };
  FakePeer(Mode mode, std::string secret) : mode_(mode), secret_(std::move(secret)) {
    // Port 0 lets the system pick a free port. The real number is then read from the end of the
    // listener's address, after the last comma.
    l_ = TIPC_Allocate("SOCKET,STREAM,SERVER,127.0.0.1,0");
    TIPC_Open(l_);
    HTIPC none = nullptr;
    TIPC_Accept(l_, &none, 0);
    char buf[256] = {};
    TIPC_GetAddress(l_, TIPC_HOST, buf, sizeof buf);
    const std::string a = buf;
    port_ = std::stoi(a.substr(a.rfind(',') + 1));
    // Started last, since the thread uses the listener and the other members.
    thread_ = std::thread([this] { Run(); });
  }
  ~FakePeer() {
    // The order matters: the flag ends the loops in Run, the join waits for the thread, and only
    // then may the listener it uses be freed.
    stop_ = true;
    thread_.join();
    TIPC_Free(l_);
  }
  std::string connect() const { return "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(port_); }
  // Filled by the thread before it answers a record, and read by the test once QorLogin has
  // returned. There is no lock, so recording has to stay ahead of answering.
  std::vector<std::vector<unsigned char>> records;
  std::vector<long> types;
  bool proofHeld = false;

 private:
  // Waits for one message in up to 200 reads of 20 ms, about 4 seconds, or until the destructor
  // sets stop_. The caller frees what it gets.
  TIPC_MSG* Next(HTMSGQ mq) {
    for (int i = 0; i < 200 && !stop_; ++i) {
      TMSGQ_Read(mq, 20);
      TIPC_MSG* m = TMSG_GetMessage(mq, TMSGQ_OLDEST, nullptr, 1, 0);
      if (m != nullptr) return TIPC_IsBadPointer(m) ? nullptr : m;
    }
    return nullptr;
  }
  void Answer(HTMSGQ mq, const TMSG_CMDID& id, long type, int32_t rc, const std::string& text) {
    unsigned char st[140] = {};
    std::memcpy(st + 4, &rc, 4);
    // Copies at most 127 bytes, so the last of the 128 text bytes stays zero and ends the string.
    std::memcpy(st + 12, text.data(), std::min<size_t>(text.size(), 127));
    const TMSG_TRIPLE from{{9, 0, 0}}, to{{1, 0, 0}};
    TMSG* r = TMSG_BuildMessage(type, &id, nullptr, &from, 1, &to, sizeof st, st);
    TMSG_SendMessage(mq, r, 1000);
    TMSG_Free(r);
  }
  void Run() {
    HTIPC c = nullptr;
    for (int i = 0; i < 100 && c == nullptr && !stop_; ++i) TIPC_Accept(l_, &c, 50);
    if (c == nullptr) return;
    HTMSGQ mq = TMSGQ_Create(10);
    TMSGQ_AttachIPC(mq, c);
    unsigned char loginNonce[TQOR_NONCE_BYTES] = {}, answerNonce[TQOR_NONCE_BYTES] = {};
    // Round 0 is the login with a nonce, round 1 the login with the proof. Modes that end after
    // one answer leave by break.
    for (int round = 0; round < 2 && !stop_; ++round) {
      TIPC_MSG* m = Next(mq);
      if (m == nullptr) break;
      TMSG_HEADER h{};
      TMSG_ReadHeader(TMSG_GetHeader(m), &h);
      types.push_back(h.type);
      const unsigned char* d = TMSG_GetDataPtr(TMSG_GetHeader(m));
      // The data is copied before the message is freed, because d points into the message.
      records.emplace_back(d, d + h.dataLength);
      TMSG_FreeMessage(m);
      const auto& rec = records.back();
      const std::string ok = "1,9,DOM,QORZ=SOCKET,STREAM,CLIENT,127.0.0.1,1";
      // Leaves without an answer but does not close: the connection stays open until stop_ is set,
      // so the caller runs into its timeout and not into a broken connection.
      if (mode_ == kSilent) break;
      if (mode_ == kWrongType) {
        Answer(mq, h.cmdId, TMSG_TYPE_STATUS, 0, ok);
        break;
      }
      if (mode_ == kRefuse) {
        Answer(mq, h.cmdId, TMSG_TYPE_QORLOGIN_RTN, -1, "");
        break;
      }
      // Says yes at once, without a challenge. The caller must not take this for a login, since
      // the peer has shown nothing.
      if (mode_ == kAcceptWithoutProof) {
        Answer(mq, h.cmdId, TMSG_TYPE_QORLOGIN_RTN, 0, ok);
        break;
      }
      if (round == 0) {
        // The caller's nonce is 32 hex digits at offset 64. Both nonces outlive the round, as the
        // check in round 1 needs them again.
        TQOR_Unhex(std::string(reinterpret_cast<const char*>(rec.data() + 64), 32), loginNonce, sizeof loginNonce);
        TQOR_NewNonce(answerNonce);
        unsigned char proof[TQOR_PROOF_BYTES];
        // The peer proves itself first, with an empty name; the caller's own proof is sent only if
        // this one holds.
        TQOR_LoginProof(mode_ == kForger ? "guessed" : secret_, TQOR_PROOF_ANSWER, loginNonce, answerNonce, "", proof);
        Answer(mq, h.cmdId, TMSG_TYPE_QORLOGIN_RTN, TQOR_CHALLENGE_RC,
               std::string("CHALLENGE,") + TQOR_Hex(answerNonce, sizeof answerNonce) + "," + TQOR_Hex(proof, sizeof proof));
        continue;
      }
      unsigned char expected[TQOR_PROOF_BYTES];
      // The caller's proof covers the same two nonces but has its own label and the name QORA, so
      // the peer's proof cannot be sent back as an answer.
      TQOR_LoginProof(secret_, TQOR_PROOF_LOGIN, loginNonce, answerNonce, "QORA", expected);
      proofHeld = TQOR_SameProof(rec.data() + 32, expected);
      Answer(mq, h.cmdId, TMSG_TYPE_QORLOGIN_RTN, proofHeld ? 0 : -1, ok);
    }
    while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    TMSGQ_Free(mq, 1);
    TIPC_Close(c);
    TIPC_Free(c);
  }
  Mode mode_;
  std::string secret_;
  HTIPC l_ = nullptr;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// Runs a real login against each kind of peer and checks three things: the result, what went over
// the wire, and whether a session is left behind.
TEST_F(Q2Q, QorLoginProvesTheSecretWithoutSendingItAndGivesUpTheSessionWhenNotAccepted) {
  tree_.String("QOR_INFO", TQOR_QOR2QOR_SECRET_KEY, "SiteWord");
  TSL_CfgClose(q_->cfg);
  q_->cfg = TSL_CfgOpen(tree_.cfgPath().c_str(), TSL_CFG_READWRITE);
  q_->mustEncryptFlag = 1;
  std::strcpy(q_->domainName, "SALES");
  struct Case {
    FakePeer::Mode mode;
    int result;
    // The number of records the peer should see. A second record, the one with the proof, goes out
    // only after a valid challenge, so a forger gets just one.
    size_t records;
  } const cases[] = {{FakePeer::kSilent, -1, 1},   {FakePeer::kWrongType, -1, 1}, {FakePeer::kRefuse, -1, 1},
                     {FakePeer::kForger, -1, 1},   {FakePeer::kAcceptWithoutProof, -1, 1},
                     {FakePeer::kAccept, 0, 2}};
  for (const auto& c : cases) {
    // The peer's secret differs from "SiteWord" in letter case only, so the accepted case also
    // shows that case does not matter.
    FakePeer peer(c.mode, "sitEword");
    TQOR_REMOTEQOR r;
    std::strcpy(r.name, "QORZ");
    TQOR_CopyField(r.connectString, sizeof r.connectString, peer.connect().c_str());
    r.qorId = 9;
    unsigned char record[TQOR_QORLOGIN_BYTES];
    ASSERT_EQ(TQOR_FillQorLoginRecord(q_, record), 0);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(QorLogin(q_, &r, record, 1000), c.result) << c.mode;
    const long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
    if (c.mode == FakePeer::kSilent) {
      // A silent peer must cost the whole timeout of 1000 ms, but not much more.
      EXPECT_GE(ms, 1000);
      EXPECT_LT(ms, 5000);
    }
    // An ASSERT, so that the loop below does not compare the contents of a wrong number of
    // records.
    ASSERT_EQ(peer.records.size(), c.records) << c.mode;
    for (size_t i = 0; i < peer.records.size(); ++i) {
      const auto& rec = peer.records[i];
      ASSERT_EQ(rec.size(), 324u);
      EXPECT_EQ(peer.types[i], TMSG_TYPE_QORLOGIN);
      EXPECT_STREQ(reinterpret_cast<const char*>(rec.data()), "QORA");
      EXPECT_STREQ(reinterpret_cast<const char*>(rec.data() + 100), "SALES");
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data() + 196)).rfind("1 1 ", 0), 0u);
      // The secret is in no record in any case; the first has no proof, only the nonce.
      const std::string bytes(rec.begin(), rec.end());
      EXPECT_EQ(bytes.find("SiteWord"), std::string::npos);
      EXPECT_EQ(bytes.substr(32, 32), i == 0 ? std::string(32, '\0') : bytes.substr(32, 32));
      unsigned char nonce[TQOR_NONCE_BYTES];
      EXPECT_TRUE(TQOR_Unhex(bytes.substr(64, 32), nonce, sizeof nonce));
    }
    if (c.mode == FakePeer::kAccept) {
      EXPECT_TRUE(peer.proofHeld);
    }
    // Looks for the session in another letter case. After a refusal none may remain, or the state
    // would hold a session to a QOR that never proved itself.
    const long slot = TQOR_FindQorSession(q_, "qorz");
    if (c.result == 0) {
      ASSERT_GE(slot, 0);
      EXPECT_EQ(TQOR_SessionAt(q_, slot)->peerQorId, 9);
      long id = 0;
      EXPECT_EQ(TQOR_GetQorIdByName(q_, "QORZ", &id), 0);
      EXPECT_EQ(id, 9);
      // Removed while the peer is still there, as its destructor runs only at the end of this loop
      // pass.
      TQOR_RemoveSession(q_, TQOR_SessionAt(q_, slot), 0);
    } else {
      EXPECT_EQ(slot, -1) << c.mode;
    }
  }
  // The log is closed before its file is read, and the pointer is cleared so that freeing the
  // state does not work on a closed log.
  TSL_LogClose(q_->log);
  q_->log = nullptr;
  EXPECT_NE(tree_.log().find("QOR QORZ did not prove the QOR-to-QOR secret; no login made"), std::string::npos);
  EXPECT_NE(tree_.log().find("QOR QORZ accepted the login without proving the QOR-to-QOR secret"), std::string::npos);
}

// The fixture sets no secret, so already filling the login record fails, and the status says why.
TEST_F(Q2Q, WithoutALoginSecretNoQorLoginIsMade) {
  unsigned char record[TQOR_QORLOGIN_BYTES];
  EXPECT_EQ(TQOR_FillQorLoginRecord(q_, record), -1);
  EXPECT_NE(LastText().find("No QOR-to-QOR login secret is set"), std::string::npos) << LastText();
  q_->qorData = TQORDATA_create((tree_.root() + "/qordata.txt").c_str());
  // Gives QORZ an address, so its failed login cannot be put down to missing data; NOWHERE covers
  // that other case and leaves its own line in the log.
  TQOR_PutQorInfo(q_, 9, "QORZ", "D", "SOCKET,STREAM,CLIENT,127.0.0.1,1");
  EXPECT_EQ(TQOR_LoginQorByName(q_, "QORZ"), -1);
  EXPECT_EQ(TQOR_LoginQorByName(q_, "NOWHERE"), -1);
  TSL_LogClose(q_->log);
  q_->log = nullptr;
  EXPECT_NE(tree_.log().find("No qor data found for NOWHERE"), std::string::npos);
}

}  // namespace
