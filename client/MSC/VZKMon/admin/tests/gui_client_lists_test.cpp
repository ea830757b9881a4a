// The client lists against the fake QOR's scripted answers (replies no real peer gives) and
// the real server, and the archive forms of their elements against bytes written by hand.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QComboBox>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "listing_bytes.h"
#include "testkit/fake_qor_process.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "vzk/ui/archive.h"
#include "vzkmon/client_lists.h"

namespace {

using admin_test::Block;
using admin_test::Col;
using admin_test::Hex;
using admin_test::Listing;
using admin_test::Unhex;

constexpr int32_t kWaitMs = 10000;

class ClientLists : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the X's, so the template must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/admin_lists_XXXXXX";
    dir_ = mkdtemp(tmpl);
    answers_ = dir_ + "/qor.answers";
    // Opening the stream creates an empty answers file before the fake QOR starts with its path.
    // Tests fill it later through Answer.
    std::ofstream(answers_) << "";
    ASSERT_TRUE(qor_.Start(testkit::TestProgram("fake_qor"),
                           {"--name", "QORF", "--id", "7", "--object", "QORF=7.0.0", "--object", "QORF.NUV=7.3.0",
                            "--object", "QORF.ALERTER=7.50.0", "--object", "QORF.ENT=7.4.0", "--answers", answers_}));
    s_ = TSESS_Allocate();
    TSESS_LOGIN l{};
    std::snprintf(l.loginId, sizeof l.loginId, "%s", "ADMIN");
    std::snprintf(l.password, sizeof l.password, "%s", "pw");
    const int rc = TSESS_Login(s_, qor_.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, kWaitMs);
    // The status is printed before the assertion, because a failed ASSERT_EQ leaves SetUp at once
    // and the reason for the refused login would be lost.
    if (rc != 0) TSL_PrintStatus(stderr);
    ASSERT_EQ(rc, 0);
  }
  void TearDown() override {
    TSESS_Free(s_);
    std::error_code ec;
    // The error_code overload reports trouble through ec and not by throwing, so a failed removal
    // does not fail the test.
    std::filesystem::remove_all(dir_, ec);
  }
  void Answer(const std::string& key, const std::vector<unsigned char>& listing) {
    // Opening the file truncates it, so each call replaces the previous answer and one command is
    // scripted at a time. The entity test relies on this to change the reply between two Reloads.
    std::ofstream(answers_) << key << " 310 " << Hex(listing) << "\n";
  }
  // The targets the fake QOR was asked to resolve, in order.
  std::vector<std::string> Resolved() const {
    std::vector<std::string> out;
    for (const std::string& l : qor_.Received(TMSG_TYPE_RESOLVE)) {
      // The message data is the hex text after "data=", whose five characters are skipped. The
      // target is what precedes the first zero byte once decoded.
      std::string t = Unhex(l.substr(l.find("data=") + 5));
      out.push_back(t.substr(0, t.find('\0')));
    }
    return out;
  }
  size_t Commands() const { return qor_.Received(TMSG_TYPE_COMMAND).size(); }

  std::string dir_, answers_;
  testkit::FakeQorProcess qor_;
  HTSESS s_ = nullptr;
  testkit::UiRecorder ui_;
};

// After the name come the column's type, width and offset. Type 11 columns hold text and type 3
// columns hold numbers in the rows below. Each offset is the sum of the widths before it: Type
// starts at 64 and is 4 wide, so Version starts at 68.
const std::vector<Col> kEntityCols = {
    {"QOR", 11, 32, 0},          {"EntityID", 11, 32, 32},    {"Type", 3, 4, 64},      {"Version", 11, 16, 68},
    {"ConnectString", 11, 64, 84}, {"PublicUser", 11, 32, 148}, {"Attributes", 11, 64, 180},
    {"KeepAlive", 3, 4, 244},    {"StdRule", 3, 4, 248},      {"StdStore", 3, 4, 252}};

// Keeps the first columns of the table, so 7 drops KeepAlive, StdRule and StdStore. The rows still
// list ten values, the last three then having no column. The first row is in lower case to show
// the names being upper-cased.
std::vector<unsigned char> Entities(size_t columns) {
  const std::vector<Col> cols(kEntityCols.begin(), kEntityCols.begin() + static_cast<long>(columns));
  return Listing(cols, {Block{1, cols,
                              {{"qorf", "db1", 2, "8.1", "db1conn", "pub", "A=1", 30, 1, 2},
                               {"QORF", "DISK4", 4, "1.0", "x", "p", "", 0, 0, 0},
                               {"QORF", "HOST6", 6, "2.0", "h", "p", "", 5, 0, 1}}}});
}

TEST_F(ClientLists, TheEntityListReadsTypesDefaultsAndTargets) {
  Answer("LIST ENTITIES", Entities(kEntityCols.size()));
  CTarnCLEntList list;
  ASSERT_EQ(list.Load(s_, kWaitMs, "qorf", "nuv"), 1);
  ASSERT_EQ(list.GetCount(), 3u);
  const CTarnCLEnt* db1 = list.FindByName("DB1");
  ASSERT_NE(db1, nullptr);
  EXPECT_EQ(db1->GetQor(), "QORF");
  EXPECT_EQ(db1->GetType(), "ORACLE");
  // The reply carries KeepAlive as the number 30 but the element returns it as text, unlike
  // StdRule and StdStore, which stay numbers.
  EXPECT_EQ(db1->GetKeepAlive(), "30");
  EXPECT_EQ(db1->GetStdRule(), 1);
  EXPECT_EQ(db1->GetStdStore(), 2);
  EXPECT_EQ(db1->GetAttributes(), "A=1");
  // Code 4 is "Undefined", which the type setter does not keep; 6 is NUV.
  EXPECT_EQ(list.FindByName("DISK4")->GetType(), "");
  EXPECT_EQ(list.FindByName("HOST6")->GetType(), "NUV");
  // Case-sensitive: names are kept upper-cased.
  EXPECT_EQ(list.FindByName("db1"), nullptr);
  EXPECT_EQ(list.CountByName("DB1"), 1);
  QComboBox box;
  const std::string nuv = "nuv";
  // The lower-case filter finds HOST6, whose type is NUV. A null filter, as in the last fill,
  // takes all three entities, including DISK4 with its empty type.
  EXPECT_EQ(list.FillComboBox(&box, 0, &nuv), 1);
  EXPECT_EQ(box.itemText(0).toStdString(), "HOST6");
  EXPECT_EQ(list.FillComboBox(&box, 0, nullptr), 3);

  // Without the three optional columns it loads with their defaults; without PublicUser not.
  Answer("LIST ENTITIES", Entities(7));
  // Reload takes no arguments: it repeats the request with the session, wait and target of the
  // last Load.
  ASSERT_EQ(list.Reload(), 1);
  EXPECT_EQ(list.FindByName("DB1")->GetKeepAlive(), "0");
  EXPECT_EQ(list.FindByName("DB1")->GetStdRule(), 0);
  EXPECT_EQ(list.FindByName("DB1")->GetStdStore(), 0);
  std::vector<Col> noPublic = kEntityCols;
  // Index 5 is PublicUser. The other columns keep their offsets, which leaves an unused gap in the
  // record, so the missing name is the only change.
  noPublic.erase(noPublic.begin() + 5);
  Answer("LIST ENTITIES", Listing(noPublic, {Block{1, noPublic, {{"QORF", "DB1", 2, "8", "c", "A", 0, 0, 0}}}}));
  EXPECT_EQ(list.Reload(), 0);
  EXPECT_EQ(list.GetLoadResult(), 0);

  // The "*" targets.
  CTarnCLEntList any;
  // The results of these three loads are not checked, since no answer is scripted for event ids;
  // only the targets they resolve matter.
  any.Load(s_, kWaitMs, "*", "ALERTER");
  CTarnCLEventIDList ids, idsAny;
  ids.Load(s_, kWaitMs, "QORF");
  idsAny.Load(s_, kWaitMs, "*");
  // The first three come from the Load and its two Reloads, so a reload resolves the target again.
  // A "*" server leaves the bare agent name, as in "ALERTER", while "QORF" gives "QORF.ALERTER".
  EXPECT_EQ(Resolved(), (std::vector<std::string>{"qorf.nuv", "qorf.nuv", "qorf.nuv", "ALERTER", "QORF.ALERTER",
                                                  "ALERTER"}));
  // Even the reload that failed for want of PublicUser showed no message, so a caller learns of it
  // from the result alone.
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(ClientLists, TheQorListTakesANumberSerialAsItsText) {
  // Serial# is declared as a number here, whereas the element keeps its serial as text; the list
  // has to turn 42 into "42". The domain name keeps its mixed case while the QOR name becomes
  // QORA.
  const std::vector<Col> cols = {{"QorName", 11, 32, 0}, {"Serial#", 3, 4, 32}, {"Connect", 11, 64, 36},
                                 {"DomainName", 11, 32, 100}};
  Answer("LIST QORS", Listing(cols, {Block{1, cols, {{"qora", 42, "SOCKET,STREAM,CLIENT,h,1", "Sales"}}}}));
  CTarnCLQORList list;
  ASSERT_EQ(list.Load(s_, kWaitMs, "QORF"), 1);
  ASSERT_NE(list.FindByName("QORA"), nullptr);
  EXPECT_EQ(list.FindByName("QORA")->GetSerial(), "42");
  EXPECT_EQ(list.FindByName("QORA")->GetDomainName(), "Sales");
  QComboBox box;
  EXPECT_EQ(list.FillComboBox(&box), 1);
}

TEST_F(ClientLists, AnEventIdTypeFilterInLowerCaseMatches) {
  const std::vector<Col> cols = {{"EventID", 11, 32, 0}, {"RuleName", 11, 32, 32}, {"RuleType", 11, 16, 64},
                                 {"Editable", 3, 4, 80}, {"StdRule", 3, 4, 84}};
  Answer("LIST EVENTIDS",
         Listing(cols, {Block{1, cols, {{"cpubusy", "cpurule", "NUV", 1, 0}, {"LOCKS", "LOCKRULE", "oracle", 0, 1}}}}));
  CTarnCLEventIDList list;
  ASSERT_EQ(list.Load(s_, kWaitMs, "QORF"), 1);
  QComboBox box;
  // This entry has to disappear: the list holds event ids, so the fill clears the box first and
  // leaves LOCKS as the only item.
  box.addItem("kept?");
  const std::string oracle = "oracle";
  EXPECT_EQ(list.FillComboBox(&box, &oracle), 1);
  ASSERT_EQ(box.count(), 1);
  EXPECT_EQ(box.itemText(0).toStdString(), "LOCKS");
  EXPECT_EQ(list.FindByName("CPUBUSY")->GetRuleName(), "CPURULE");
}

TEST_F(ClientLists, EmptyListsKeepTheComboBoxAndNeverLoadedOnesSendNothing) {
  QComboBox box;
  box.addItem("KEEP");
  CTarnCLQORList q;
  CTarnCLEntList e;
  CTarnCLEventIDList v;
  EXPECT_EQ(q.FillComboBox(&box), 0);
  EXPECT_EQ(e.FillComboBox(&box, 1, nullptr), 0);
  EXPECT_EQ(v.FillComboBox(&box, nullptr), 0);
  EXPECT_EQ(box.count(), 1);
  // The requests are compared with a count taken beforehand, so the check does not depend on how
  // many messages the login caused.
  const size_t before = Commands() + Resolved().size();
  EXPECT_EQ(e.Reload(), 0);
  EXPECT_EQ(v.Reload(), 0);
  EXPECT_EQ(Commands() + Resolved().size(), before);
}

TEST_F(ClientLists, ANameThatWouldChangeTheTargetIsRefusedBeforeAnythingIsSent) {
  CTarnCLEntList e;
  // The agent name becomes part of the resolve target, so it is checked before the target is sent.
  // The semicolon alone is enough for a refusal.
  EXPECT_EQ(e.Load(s_, kWaitMs, "QORF", "NUV;X"), 0);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "The agent name is not valid: it may hold only letters, digits, '-' and '_'.");
  EXPECT_TRUE(Resolved().empty());
}

// The archive forms, written out by hand: counted strings and little-endian words.
std::vector<uint8_t> Bytes(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
std::vector<uint8_t> Str(const std::string& s) {
  // One count byte is enough for the short strings used here. A string longer than 255 characters
  // would wrap in the cast and give a wrong count.
  std::vector<uint8_t> out{static_cast<uint8_t>(s.size())};
  out.insert(out.end(), s.begin(), s.end());
  return out;
}
// The lowest byte comes first, so Word(9) gives 09 00 00 00 and the -1 of StdRule appears as four
// FF bytes.
std::vector<uint8_t> Word(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

template <class T>
std::vector<uint8_t> Stored(T& t) {
  // An archive built without bytes stores, and one built over a span loads. Serialize serves both
  // directions, which is why t cannot be const.
  vzk::ui::Archive ar;
  t.Serialize(ar);
  return ar.bytes();
}

TEST(ClientListArchive, TheElementsWriteAndReadTheirFieldsInOrder) {
  const std::vector<uint8_t> qor = Bytes({Str("QORA"), Word(3), Str("42"), Str("conn"), Str("Sales")});
  CTarnCLQOR q("qora", 3, "42", "conn", "Sales");
  EXPECT_EQ(Stored(q), qor);
  CTarnCLQOR q2;
  // The archive reads from a span, which does not own its bytes, so the vector has to stay alive
  // for as long as the archive is read.
  vzk::ui::Archive inQ{std::span<const uint8_t>(qor)};
  q2.Serialize(inQ);
  EXPECT_EQ(q2.GetQorName(), "QORA");
  EXPECT_EQ(q2.GetMarker(), 3);

  // No spare text between the public user and the hidden flag.
  const std::vector<uint8_t> ent =
      Bytes({Str("DB1"), Str("QORF"), Str("ORACLE"), Str("8"), Str("c"), Str("pub"), Word(1), Str("30"), Str("s2"),
             Str("s3"), Word(9), Str("A=1"), Word(0xFFFFFFFF), Word(2)});
  CTarnCLEnt e("db1", "qorf", "oracle", "8", "c", "pub", 1, "30", "s2", "s3", 9, "A=1", -1, 2);
  EXPECT_EQ(Stored(e), ent);
  CTarnCLEnt e2;
  vzk::ui::Archive inE{std::span<const uint8_t>(ent)};
  e2.Serialize(inE);
  // Storing the loaded element again compares every archived field at once, without a getter for
  // each.
  EXPECT_EQ(Stored(e2), ent);
  EXPECT_EQ(e2.GetStdRule(), -1);

  const std::vector<uint8_t> ev = Bytes({Str("CPU"), Str("R1"), Str("NUV"), Word(1), Word(0)});
  CTarnCLEventID v("cpu", "r1", "nuv", 1, 0);
  EXPECT_EQ(Stored(v), ev);
  // A cut record changes nothing.
  CTarnCLEventID v2("keep", "k", "VUV", 0, 0);
  // Dropping two bytes cuts the last four-byte word in half while all the fields before it stay
  // complete. That "KEEP" survives shows that nothing is assigned until the whole record has been
  // read.
  const std::vector<uint8_t> cut(ev.begin(), ev.end() - 2);
  vzk::ui::Archive inV{std::span<const uint8_t>(cut)};
  v2.Serialize(inV);
  EXPECT_FALSE(inV.ok());
  EXPECT_EQ(v2.GetEventId(), "KEEP");
}

// "List QORS" against the real server equals what the server lists for a plain session.
TEST(ClientListsOnTheRealServer, TheQorListHoldsWhatTheServerLists) {
  testkit::InstallTree tree{"QORT", 7};
  // A second QOR is defined in the tree before the server starts, so there is more for it to list
  // than itself.
  tree.Long("QORS/QORZ", "QorID", 9);
  tree.String("QORS/QORZ", "ConnectString", "SOCKET,STREAM,CLIENT,127.0.0.1,1");
  testkit::QorServer server(tree);
  ASSERT_TRUE(server.Start()) << tree.Log("QOR");
  testkit::Session console;
  ASSERT_TRUE(console.Login(server, "ADMIN", testkit::kAdminPassword));
  const testkit::Reply plain = console.Command("List QORS");
  ASSERT_EQ(plain.type, TMSG_TYPE_RESULTDICT);
  const auto rows = testkit::Rows(plain);
  CTarnCLQORList list;
  ASSERT_EQ(list.Load(console.get(), kWaitMs, "QORT"), 1);
  ASSERT_EQ(list.GetCount(), rows.size());
  // Without this check, two empty lists would match in size and the loop below would pass without
  // comparing anything.
  ASSERT_GE(rows.size(), 1u);
  for (size_t i = 0; i < rows.size(); ++i) {
    const CTarnCLQOR* q = list.GetAt(i);
    // Row i must hold element i, so the order is checked as well as the contents. Searching the
    // whole row avoids depending on where the server puts the name column.
    EXPECT_NE(std::find(rows[i].begin(), rows[i].end(), q->GetQorName()), rows[i].end()) << q->GetQorName();
    EXPECT_NE(std::find(rows[i].begin(), rows[i].end(), q->GetSerial()), rows[i].end()) << q->GetSerial();
  }
}

}  // namespace
