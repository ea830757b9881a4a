// @SYSMON through the front API over a session of a real server: two servers that beat for
// each other (and a third, known one that is not running) give the server's own beat list,
// column records and rows as the server's answer has them; a server that does not answer
// costs the bounded wait, gives no columns and no rows, and fails nothing.
#include <signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "qorfiles/qordata.h"
#include "tdbc_fixture.h"
#include "testkit/free_ports.h"
#include "testkit/install_tree.h"

namespace {

using nuvtest::TdbcFixture;
using testkit::InstallTree;
using testkit::QorServer;
using testkit::Session;

std::string ClientCs(int port) { return "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(port); }

// A server of the test on fixed loopback ports (its heartbeat port follows its listeners).
struct Node {
  Node(const char* name, int32_t id, const std::string& qorData) : tree(name, id), server(tree) {
    port = testkit::FreePortTriple();
    tree.String("QOR_INFO", "DomainName", "DEFAULT");
    tree.String("QOR_INFO", "QorDataPath", qorData);
    tree.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(port));
    tree.Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(port + 1) + ",CONN01");
  }
  std::string cs() const { return ClientCs(port); }
  InstallTree tree;
  QorServer server;
  Session admin;
  int port = 0;
};

// The beat list as the server's own answer to an admin carries it: 128-byte column records
// and rows.
struct BeatList {
  std::vector<unsigned char> columns, rows;
  long rowLength = 0, rowCount = 0;
};
BeatList Listed(Session& admin) {
  BeatList b;
  const testkit::Reply r = admin.Command("LISTBEATQORS");
  const auto* d = reinterpret_cast<const unsigned char*>(r.data.data());
  if (r.type != TMSG_TYPE_RESULTDICT || r.data.size() < 4 + TMSG_DICT_HEADER) return b;
  const size_t columns = static_cast<size_t>(tsl::Load32(d, 4));
  const size_t records = 4 + TMSG_DICT_HEADER;
  b.columns.assign(d + records, d + records + TMSG_DICT_COLUMN * columns);
  const size_t block = static_cast<size_t>(tsl::Load32(d, 0)) + 8;
  b.rowCount = tsl::Load32(d, block + 4);
  b.rowLength = tsl::Load32(d, block + 8);
  const unsigned char* rows = d + block + TMSG_BLOCK_HEADER;
  b.rows.assign(rows, rows + b.rowCount * b.rowLength);
  return b;
}

std::string Cell(const unsigned char* row, size_t offset, size_t n) {
  const char* t = reinterpret_cast<const char*>(row + offset);
  return std::string(t, strnlen(t, n));
}

// The row of a partner by its id, or nullptr.
const unsigned char* PartnerRow(const std::vector<unsigned char>& rows, long rowLength, int32_t id) {
  for (size_t at = 0; rowLength > 0 && at + static_cast<size_t>(rowLength) <= rows.size(); at += rowLength)
    if (tsl::Load32(rows.data(), at) == id) return rows.data() + at;
  return nullptr;
}

class DriverSysmon : public TdbcFixture {
 protected:
  void SetUp() override {
    TdbcFixture::SetUp();
    qorData_ = dir.path() + "/qordata.txt";
  }
  void TearDown() override {
    TDBCNUV_Configure(TDBCNUV_SETTINGS{});
    TdbcFixture::TearDown();
  }
  // The driver asks its questions over this session.
  static void UseSession(HTSESS s, long timeoutMs) {
    TDBCNUV_SETTINGS set;
    set.session = s;
    set.sysmonTimeoutMs = timeoutMs;
    TDBCNUV_Configure(set);
  }
  Node& Add(const char* name, int32_t id) {
    nodes_.push_back(std::make_unique<Node>(name, id, qorData_));
    return *nodes_.back();
  }
  void WriteQorData(const std::vector<std::tuple<long, std::string, std::string>>& known) {
    TQORDATA* d = TQORDATA_create(qorData_.c_str());
    ASSERT_NE(d, nullptr);
    for (const auto& [id, name, cs] : known) {
      TQORINFO* i = TQORINFO_create(id, name.c_str(), "DEFAULT", cs.c_str());
      EXPECT_EQ(TQORDATA_putQorInfo(d, i), 0);
      TQORINFO_destroy(i);
    }
    TQORDATA_destroy(d);
  }
  void Start(Node& n) {
    ASSERT_TRUE(n.server.Start()) << n.tree.Log("QOR");
    ASSERT_TRUE(n.admin.Login(n.server, "ADMIN", testkit::kAdminPassword)) << n.tree.Log("QOR");
  }

  std::string qorData_;
  std::vector<std::unique_ptr<Node>> nodes_;
};

TEST_F(DriverSysmon, TheBeatListOfTwoServersThatBeatForEachOther) {
  Node& a = Add("QORA", 41);
  Node& b = Add("QORB", 42);
  ASSERT_TRUE(a.port && b.port);
  const int silent = testkit::FreePortTriple();  // a known QOR that never starts
  WriteQorData({{41, "QORA", a.cs()}, {42, "QORB", b.cs()}, {43, "QORC", ClientCs(silent)}});
  Start(a);
  Start(b);
  const auto subscribe = [](Node& from, int32_t id, const char* name, const std::string& cs) {
    const testkit::Reply r = from.admin.Command("SUBSCRIBE " + std::to_string(id) + " " + name + " DEFAULT " + cs + " 1 1 3600");
    EXPECT_EQ(r.rc, 0) << r.text;
  };
  subscribe(a, 42, "QORB", b.cs());
  subscribe(a, 43, "QORC", ClientCs(silent));
  subscribe(b, 41, "QORA", a.cs());
  const auto normal = [](Node& n, int32_t id) {
    const BeatList l = Listed(n.admin);
    const unsigned char* row = PartnerRow(l.rows, l.rowLength, id);
    return row != nullptr && tsl::Load32(row, 208) == 1;
  };
  ASSERT_TRUE(testkit::Eventually([&] { return normal(a, 42) && normal(b, 41); }, 30000))
      << a.tree.Log("QOR") << b.tree.Log("QOR");

  // The driver's session: a client of A, with a reply of another command already on its way
  // that the driver's wait must leave queued.
  Session s;
  ASSERT_TRUE(s.Login(a.server, "ADMIN", testkit::kAdminPassword));
  UseSession(s.get(), 10000);
  const TMSG_CMDID other = s.SendCommand("GETQORVERSION");

  HCMD cmd = Prepare(TDBCNUV_PSEUDO, "@SYSMON");
  ASSERT_NE(cmd, nullptr);
  const Result got = Execute(cmd);
  const BeatList want = Listed(a.admin);
  ASSERT_EQ(want.rowLength, 248) << a.tree.Log("QOR");
  EXPECT_EQ(got.columns, want.columns);
  EXPECT_EQ(got.rowLength, 248);
  ASSERT_EQ(got.rowCount, 2);
  EXPECT_EQ(want.rowCount, 2);
  // Duration and the overdue counters move between two answers; who, where and how do not.
  for (const int32_t id : {42, 43}) {
    SCOPED_TRACE(id);
    const unsigned char* g = PartnerRow(got.rows, got.rowLength, id);
    const unsigned char* w = PartnerRow(want.rows, want.rowLength, id);
    ASSERT_TRUE(g != nullptr && w != nullptr);
    EXPECT_EQ(Cell(g, 4, 32), Cell(w, 4, 32));
    EXPECT_EQ(Cell(g, 36, 32), "DEFAULT");
    EXPECT_EQ(Cell(g, 68, 128), Cell(w, 68, 128));
    EXPECT_EQ(tsl::Load32(g, 196), 1);
  }
  const unsigned char* partner = PartnerRow(got.rows, got.rowLength, 42);
  EXPECT_EQ(Cell(partner, 4, 32), "QORB");
  EXPECT_EQ(Cell(partner, 68, 128), b.cs());
  EXPECT_EQ(tsl::Load32(partner, 208), 1);
  EXPECT_EQ(Cell(partner, 212, 32), "NORMAL");
  EXPECT_NE(tsl::Load32(PartnerRow(got.rows, got.rowLength, 43), 208), 1);

  // Executed again, the same command asks again (B's list, through a session of B, has A).
  Session sb;
  ASSERT_TRUE(sb.Login(b.server, "ADMIN", testkit::kAdminPassword));
  UseSession(sb.get(), 10000);
  const Result fromB = Execute(cmd);
  ASSERT_EQ(fromB.rowCount, 1);
  EXPECT_EQ(Cell(fromB.rows.data(), 4, 32), "QORA");
  EXPECT_EQ(Cell(fromB.rows.data(), 212, 32), "NORMAL");
  EXPECT_EQ(TDBC_FreeCmdHandle(cmd), 0);

  const testkit::Reply version = s.Wait(other, 10000);
  EXPECT_EQ(version.type, TMSG_TYPE_VERSION361);
}

TEST_F(DriverSysmon, AServerThatDoesNotAnswerCostsTheBoundedWaitAndFailsNothing) {
  Node& a = Add("QORA", 51);
  ASSERT_TRUE(a.port);
  WriteQorData({{51, "QORA", a.cs()}});
  Start(a);
  Session s;
  ASSERT_TRUE(s.Login(a.server, "ADMIN", testkit::kAdminPassword));
  constexpr long kWaitMs = 1500;
  UseSession(s.get(), kWaitMs);
  ASSERT_EQ(kill(a.server.pid(), SIGSTOP), 0);

  const auto t0 = std::chrono::steady_clock::now();
  HCMD cmd = Prepare(TDBCNUV_PSEUDO, "@SYSMON");
  ASSERT_NE(cmd, nullptr);
  const Result none = Execute(cmd);
  const long waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  kill(a.server.pid(), SIGCONT);
  EXPECT_EQ(none.columns.size(), 0u);
  EXPECT_EQ(none.rowCount, 0);
  // Prepare and execute each wait once, and no longer than the setting (and some slack).
  EXPECT_GE(waited, 2 * kWaitMs - 100);
  EXPECT_LT(waited, 2 * kWaitMs + 15000);
  EXPECT_NE(LogText().find("No beat list from the server"), std::string::npos) << LogText();
  EXPECT_EQ(TDBC_FreeCmdHandle(cmd), 0);

  // Awake again, the late answers lying in the session do not stand in for new ones: an
  // empty beat list with the server's columns.
  UseSession(s.get(), 10000);
  cmd = Prepare(TDBCNUV_PSEUDO, "@SYSMON");
  ASSERT_NE(cmd, nullptr);
  const Result listed = Execute(cmd);
  EXPECT_EQ(listed.columns, Listed(a.admin).columns);
  EXPECT_EQ(listed.rowLength, 248);
  EXPECT_EQ(listed.rowCount, 0);
  EXPECT_EQ(TDBC_FreeCmdHandle(cmd), 0);
}

}  // namespace
