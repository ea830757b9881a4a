// The QOR object and list: fields, assignment, archive form, connect-string parts and look-ups;
// the QOR list of a logged-in QOR from the fake QOR's replies, odd ones included; enumeration
// with nobody answering.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "testkit/free_ports.h"
#include "testkit/session_fixture.h"
#include "qor_lines.h"
#include "vzkmon/qor.h"

namespace {

using Bytes = std::vector<uint8_t>;

using vzkmon_test::QorLines;

TEST(ConsoleQor, FieldsAndAssignment) {
  CTarnCQOR q("qora", 1, "7", "SOCKET,STREAM,CLIENT,h,1", "Sales");
  EXPECT_EQ(q.GetName(), "QORA");
  EXPECT_EQ(q.IsLocal(), 1);
  EXPECT_EQ(q.GetSerial(), "7");
  EXPECT_EQ(q.GetDomainName(), "Sales");  // not upper-cased
  q.SetName("mixed Case");
  EXPECT_EQ(q.GetName(), "MIXED CASE");
  CTarnCQOR empty;
  EXPECT_EQ(empty.GetName(), "");
  EXPECT_EQ(empty.IsLocal(), 0);
  EXPECT_EQ(empty.GetServerList(), nullptr);

  // Assignment copies the fields and deletes the target's known-QOR list; the source keeps
  // its own, and a copy never shares it.
  auto list = std::make_unique<CTarnCQORList>();
  list->AddTail(std::make_unique<CTarnCQOR>("other", 0, "2", "", ""));
  q.SetServerList(std::move(list));
  CTarnCQOR target;
  target.SetServerList(std::make_unique<CTarnCQORList>());
  target = q;
  EXPECT_EQ(target.GetServerList(), nullptr);
  EXPECT_EQ(target.GetName(), "MIXED CASE");
  EXPECT_EQ(target.GetConnectString(), "SOCKET,STREAM,CLIENT,h,1");
  ASSERT_NE(q.GetServerList(), nullptr);
  EXPECT_EQ(q.GetServerList()->GetCount(), 1);
  const CTarnCQOR copy(q);
  EXPECT_EQ(copy.GetServerList(), nullptr);
  EXPECT_EQ(copy.GetDomainName(), "Sales");
  q.SetServerList(nullptr);
  EXPECT_EQ(q.GetServerList(), nullptr);
}

TEST(ConsoleQor, ArchiveFormMatchesTheRecordLayout) {
  CTarnCQOR q("qora", 1, "12", "S,T,C,h,9", "dom");
  vzk::ui::Archive out;
  q.Serialize(out);
  const Bytes expected = {4,   'Q', 'O', 'R', 'A', 1,   0,   0,   0,   2,   '1', '2', 9,   'S', ',', 'T',
                          ',', 'C', ',', 'h', ',', '9', 3,   'd', 'o', 'm'};
  EXPECT_EQ(out.bytes(), expected);

  // Read back as stored (lower case stays); the known-QOR list is left as it was.
  const Bytes theirs = {4, 'q', 'o', 'r', 'b', 0, 0, 0, 0, 1, '3', 0, 5, 'O', 'p', 's', '-', '1'};
  CTarnCQOR read;
  read.SetServerList(std::make_unique<CTarnCQORList>());
  CTarnCQORList* kept = read.GetServerList();
  vzk::ui::Archive in(theirs);
  read.Serialize(in);
  ASSERT_TRUE(in.ok()) << in.error();
  EXPECT_EQ(read.GetName(), "qorb");
  EXPECT_EQ(read.GetSerial(), "3");
  EXPECT_EQ(read.GetConnectString(), "");
  EXPECT_EQ(read.GetDomainName(), "Ops-1");
  EXPECT_EQ(read.GetServerList(), kept);

  // A record cut short fails with a reason and leaves every field.
  for (size_t cut : {size_t{3}, size_t{7}, theirs.size() - 1}) {
    CTarnCQOR target("keep", 1, "9", "cs", "d");
    vzk::ui::Archive part(Bytes(theirs.begin(), theirs.begin() + static_cast<std::ptrdiff_t>(cut)));
    target.Serialize(part);
    EXPECT_FALSE(part.ok());
    EXPECT_FALSE(part.error().empty());
    EXPECT_EQ(target.GetName(), "KEEP");
    EXPECT_EQ(target.IsLocal(), 1);
    EXPECT_EQ(target.GetDomainName(), "d");
  }
}

TEST(ConsoleQor, ConnectHostAndPort) {
  const struct {
    const char* connect;
    const char* host;
    const char* port;
  } cases[] = {
      {"SOCKET,STREAM,CLIENT", "", ""},
      {"SOCKET,STREAM,CLIENT,10.0.0.5", "10.0.0.5", ""},
      {"SOCKET,STREAM,CLIENT,qorhost,12203", "qorhost", "12203"},
      {"SOCKET,DGRAM,SERVER,127.0.0.1,12204,CONN01", "127.0.0.1", "12204"},
      {"SOCKET,,STREAM,CLIENT,,h,5", "h", "5"},  // a run of commas is one delimiter
      {"", "", ""},
  };
  for (const auto& c : cases) {
    CTarnCQOR q("q", 0, "", c.connect, "");
    EXPECT_EQ(q.GetConnectHost(), c.host) << c.connect;
    EXPECT_EQ(q.GetConnectPort(), c.port) << c.connect;
  }
}

TEST(ConsoleQor, ListLookUps) {
  CTarnCQORList l;
  EXPECT_EQ(l.FindByHostPort("h", "1"), nullptr);
  std::string local = "untouched";
  EXPECT_EQ(l.GetLocalQorName(&local), 0);
  EXPECT_EQ(local, "untouched");
  l.AddTail(std::make_unique<CTarnCQOR>("noconn", 0, "1", "", ""));
  // An empty host finds nothing, even beside a QOR whose connect string is empty.
  EXPECT_EQ(l.FindByHostPort("", ""), nullptr);
  l.AddTail(std::make_unique<CTarnCQOR>("qora", 0, "2", "SOCKET,STREAM,CLIENT,hosta,12203", "D"));
  l.AddTail(std::make_unique<CTarnCQOR>("qorb", 1, "3", "SOCKET,STREAM,CLIENT,hostb,12210", "D"));
  l.AddTail(std::make_unique<CTarnCQOR>("qora", 1, "4", "SOCKET,STREAM,CLIENT,hosta,12206", "D"));
  EXPECT_EQ(l.FindByHostPort("hosta", "12206")->GetSerial(), "4");
  EXPECT_EQ(l.FindByHostPort("HOSTA", "12206"), nullptr);  // exact texts
  EXPECT_EQ(l.FindByHostPort("hosta", "1220"), nullptr);
  EXPECT_EQ(l.FindByName("QORA")->GetSerial(), "2");
  EXPECT_EQ(l.FindByName("qora"), nullptr);  // names were upper-cased; the look-up is exact
  EXPECT_EQ(l.CountByName("QORA"), 2);
  EXPECT_EQ(l.CountByName("QORC"), 0);
  ASSERT_EQ(l.GetLocalQorName(&local), 1);
  EXPECT_EQ(local, "QORB");
  l.DeleteAll();
  EXPECT_EQ(l.GetCount(), 0);
}

class ConsoleQorListFromServer : public testkit::SessionTest {
 protected:
  void Start(const std::string& mode) {
    std::vector<std::string> args = {"--id", "9"};
    if (!mode.empty()) args.insert(args.end(), {"--list-qors", mode});
    ASSERT_TRUE(StartQor(args));
    ASSERT_EQ(LoginClient(), 0) << testkit::StatusDump();
  }
  // The command texts the fake QOR received, with their destination.
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const auto& line : qor_.Received(TMSG_TYPE_COMMAND)) {
      const std::vector<unsigned char> d = testkit::DataOf(line);
      const std::string text(d.begin(), d.end());
      out.push_back(line.substr(line.find(" to=") + 4, line.find(" len=") - line.find(" to=") - 4) + " " +
                    text.substr(0, text.find('\0')));
    }
    return out;
  }
};

TEST_F(ConsoleQorListFromServer, RowsBecomeQorsWithTheSerialAsText) {
  Start("long-serial");
  CTarnCQORList l;
  l.AddTail(std::make_unique<CTarnCQOR>("first", 1, "1", "", ""));
  ASSERT_EQ(l.FillFromServer(s_, 5000, nullptr), 1) << testkit::StatusDump();
  EXPECT_EQ(QorLines(l), (std::vector<std::string>{"FIRST|1|1||", "QORA|0|11|SOCKET,STREAM,CLIENT,10.1.2.3,12203|SALES",
                                                   "QORB|0|12|SOCKET,STREAM,CLIENT,hostb,12210|Ops"}));
  ASSERT_EQ(l.FillFromServer(s_, 5000, "Sales"), 1);
  EXPECT_EQ(l.GetCount(), 5);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"0.0.0 List QORS", "0.0.0 List QORS Domain=Sales"}));

  // The QOR object's own list is a fresh one each time.
  CTarnCQOR qor("fake", 0, "9", "", "");
  ASSERT_EQ(qor.LoadServerList(s_, 5000), 1);
  CTarnCQORList* first = qor.GetServerList();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetCount(), 2);
  ASSERT_EQ(qor.LoadServerList(s_, 5000), 1);
  EXPECT_EQ(qor.GetServerList()->GetCount(), 2);
}

TEST_F(ConsoleQorListFromServer, TextSerialIsTakenAsIs) {
  Start("text-serial");
  CTarnCQORList l;
  ASSERT_EQ(l.FillFromServer(s_, 5000, nullptr), 1);
  EXPECT_EQ(QorLines(l)[1], "QORB|0|12|SOCKET,STREAM,CLIENT,hostb,12210|Ops");
}

class ConsoleOddQorList : public ConsoleQorListFromServer, public ::testing::WithParamInterface<const char*> {};

TEST_P(ConsoleOddQorList, FailsTheFill) {
  Start(GetParam());
  CTarnCQORList l;
  EXPECT_EQ(l.FillFromServer(s_, 5000, nullptr), 0);
  EXPECT_EQ(l.GetCount(), 0);
}

// "" leaves the fake's own answer to a LIST: a dictionary (300) and a result, not a 310.
INSTANTIATE_TEST_SUITE_P(Replies, ConsoleOddQorList,
                         ::testing::Values("status", "no-connect", "double-serial", "long-name", ""));

TEST_F(ConsoleQorListFromServer, NoReplyFailsTheFill) {
  Start("");
  CTarnCQORList l;
  qor_.Stop();
  EXPECT_EQ(l.FillFromServer(s_, 2000, nullptr), 0);
}

TEST(ConsoleQorEnumeration, NobodyAnsweringGivesAnEmptyList) {
  // The port is held by a socket that never answers, so that no QOR of a test running beside
  // this one can take it between the choice and the request.
  int port = 0;
  int silent = -1;
  for (int i = 0; i < 50 && silent < 0; ++i) {
    port = testkit::UnusedPort(SOCK_DGRAM);
    ASSERT_NE(port, 0);
    silent = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(silent);
      silent = -1;
    }
  }
  ASSERT_GE(silent, 0);
  CTarnCQORList l;
  EXPECT_EQ(l.FillFromEnumeration("127.0.0.1", port, 500), 1) << testkit::StatusDump();
  EXPECT_EQ(l.GetCount(), 0);
  close(silent);
}

}  // namespace
