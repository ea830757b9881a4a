// Reading a "List Entities" reply into the console's entity list, against a plain loop that
// copies the same cells at offsets known in advance. The reply (a dictionary, then the rows)
// is answered once by the test agent through the real server and received once; only the
// reading is timed: ours finds the columns by name, checks the layout and builds the list's
// entries; the reference copies each row's texts and numbers into a record of its own.
#include <QApplication>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
#include "list_entities_reply.h"
#include "testkit/install_tree.h"
#include "testkit/scoped_env.h"
#include "tsl/bytes.h"
#include "vzkmon/client_lists.h"

namespace {

void Fail(const std::string& why) {
  std::fprintf(stderr, "admin_list_bench: %s\n", why.c_str());
  std::exit(1);
}

using bench::Hex;
constexpr int32_t kRowLength = bench::kEntityRowLength;

void Reply(long n, std::vector<unsigned char>* dict, std::vector<unsigned char>* result) {
  bench::EntitiesReply(n, [](long) { return std::string("qorb"); }, [](long r) { return "ent" + std::to_string(r); }, dict, result);
}

// What the reference copies a row into.
struct PlainEntity {
  std::string id, qor, version, connect, publicUser, attributes;
  int32_t type, keepAlive, stdRule, stdStore;
};

std::string Cell(const unsigned char* row, int32_t offset, int32_t size) {
  const auto* p = reinterpret_cast<const char*>(row + offset);
  return std::string(p, strnlen(p, static_cast<size_t>(size)));
}

void Measure(testkit::Session& console, const testkit::InstallTree& tree, const TMSG_TRIPLE& agent, long n,
             int rounds) {
  std::vector<unsigned char> dict, result;
  Reply(n, &dict, &result);
  std::ofstream(tree.root() + "/NUVB.answers") << "LIST ENTITIES 300 " << Hex(dict) << "\nLIST ENTITIES 320 "
                                               << Hex(result) << "\n";
  CTarnResultSet got;
  unsigned char* d = nullptr;
  unsigned char* r = nullptr;
  if (TSESS_ExecuteCommand(console.get(), &agent, "List Entities", 120000, &d, &got.dictLength, &r,
                           &got.rowsLength) != 0)
    Fail("the agent's reply did not come");
  got.dict.reset(d);
  got.rows.reset(r);
  CTarnCLEntList list;
  auto ours = [&] {
    return bench::Rate([&] {
      if (list.Read(got) != 1 || list.GetCount() != static_cast<size_t>(n)) Fail("the list did not read");
      return n;
    });
  };
  std::vector<PlainEntity> plain;
  auto reference = [&] {
    return bench::Rate([&] {
      plain.clear();
      const unsigned char* rows = got.rows.get() + 8 + 20;
      for (long i = 0; i < n; ++i) {
        const unsigned char* row = rows + static_cast<size_t>(i) * kRowLength;
        plain.push_back({Cell(row, 32, 32), Cell(row, 0, 32), Cell(row, 68, 16), Cell(row, 84, 32), Cell(row, 116, 16),
                         Cell(row, 132, 32), tsl::Load32(row, 64), tsl::Load32(row, 164), tsl::Load32(row, 168),
                         tsl::Load32(row, 172)});
      }
      return n;
    });
  };
  bench::Paired pr(2);
  bench::AbbaRounds(pr, 0, 1, rounds, ours, reference);
  const std::string size = bench::SizeName(n);
  std::printf("figure: admin_list_read_%s %.0f rows_per_s\n", size.c_str(), pr.Rate(0));
  std::printf("figure: plain_copy_%s %.0f rows_per_s\n", size.c_str(), pr.Rate(1));
  std::printf("ratio: admin_list_read_vs_plain_%s %.3f\n", size.c_str(), pr.Ratio(0, 1));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  bench::Args args;
  args.numbers = {{"--rows", -1}};
  args.Parse(argc, argv);
  QApplication app(argc, argv);
  const long n = args.Number("--rows");
  std::vector<long> sizes = n > 0 ? std::vector<long>{n} : std::vector<long>{10000, 100000};
  if (args.quick && n <= 0) sizes = {1000};
  // A listing of 10^5 rows is a frame of some 18 MB.
  testkit::ScopedEnv frames("VZK_MAXFRAMEBYTES", std::to_string(64 << 20));
  testkit::InstallTree tree("QORB", 8);
  testkit::ScopedEnv dir("VZK_TEST_AGENT_DIR", tree.root());
  tree.DefineAgent("NUVB", testkit::TestProgram("test_agent"), 1, "TEST");
  testkit::QorServer server(tree);
  if (!server.Start()) Fail("the server did not start:\n" + tree.Log("QOR"));
  testkit::Session console;
  if (!console.Login(server, "ADMIN", testkit::kAdminPassword)) Fail("the console did not log in");
  const TMSG_TRIPLE agent = console.Resolve("QORB.NUVB");
  if (agent.w[0] == 0) Fail("the agent did not resolve");
  for (long size : sizes) Measure(console, tree, agent, size, args.quick ? 1 : 5);
  return 0;
}
