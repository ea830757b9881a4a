// An agent node's expansion into its entities, against a plain loop doing the same work. The
// agent is the testkit's test agent under the real server; its "List Entities" answers n rows
// (10^3 and 10^4) over three QORs, the agent's own and two others, from its scripted answers.
// Ours: the agent node's Expand, that is the resolve and the command through the server, the
// reading of the rows by column name, an entity node per row, the work list ordered by server
// name, the group nodes of the other QORs, and the agent's child list put into the tree.
// The reference: the same resolve and command in the same run, then the same reply's rows
// read at offsets known in advance into plain records, grouped by QOR in a map, and the own
// entities and the groups put into the same tree under the same node with the tree control's
// own insert. Emptying the tree after each run is outside the times. The request alone is
// given as a figure too, to show its share of both sides.
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
#include "list_entities_reply.h"
#include "testkit/eventually.h"
#include "testkit/install_tree.h"
#include "testkit/scoped_env.h"
#include "tsl/bytes.h"
#include "vzk/tctree/tctree.h"
#include "vzkmon/admin_exchange.h"
#include "vzkmon/tarn_agent.h"
#include "vzkmon/tree_item_list.h"
#include "vzkmon/typed_agent_nodes.h"

namespace {

using vzk::tctree::TcDefs;
using vzk::tctree::TcTree;

constexpr int32_t kWaitMs = 120000;
const char* const kQors[] = {"QORB", "QORX", "QORY"};

void Fail(const std::string& why) {
  std::fprintf(stderr, "admin_entities_bench: %s\n", why.c_str());
  std::exit(1);
}

using bench::Hex;
constexpr int32_t kRowLength = bench::kEntityRowLength;

void Reply(long n, std::vector<unsigned char>* dict, std::vector<unsigned char>* result) {
  bench::EntitiesReply(n, [](long r) { return std::string(kQors[r % 3]); }, [n](long r) { return "ENT" + std::to_string(r * 7919 % (n * 3)); }, dict, result);
}

// The QOR item the agent hangs under: its name is all the agent asks of it.
class BenchQor : public CTarnCTreeItem {
 public:
  BenchQor(HTSESS s, TcTree* tree) : CTarnCTreeItem("QORB", 808, 809, 0, s, 0, kWaitMs, tree, nullptr, 0, -1) {}
  int IsQor() override { return 1; }
  int OnCommand(uint32_t) override { return 0; }
  int LoadChildren(const std::string&, vzk::tctree::TcNode*) override { return 1; }
};

// What the reference reads a row into.
struct PlainEntity {
  std::string id, qor, version, connect, publicUser, attributes;
  int32_t type, keepAlive, stdRule, stdStore;
};

std::string Cell(const unsigned char* row, int32_t offset, int32_t size) {
  const auto* p = reinterpret_cast<const char*>(row + offset);
  return std::string(p, strnlen(p, static_cast<size_t>(size)));
}

// Runs of one side until a block's time has passed; each run is timed alone, its clean-up
// is not. Runs per second.
template <class Run, class Clean>
double RunsPerSecond(Run&& run, Clean&& clean) {
  double secs = 0;
  long runs = 0;
  do {
    const auto t0 = bench::Clock::now();
    run();
    secs += bench::Since(t0);
    ++runs;
    clean();
  } while (secs < bench::BlockSeconds() || runs < 2);
  return static_cast<double>(runs) / secs;
}

// The request both sides make: the resolve and "List Entities"; the reply's two parts.
void Fetch(HTSESS s, CTarnResultSet* got) {
  TMSG_TRIPLE to{};
  if (TSESS_ResolveObject(s, "QORB.ENTB", &to, kWaitMs) != 0) Fail("the agent did not resolve");
  unsigned char* d = nullptr;
  unsigned char* r = nullptr;
  const int rc = TSESS_ExecuteCommand(s, &to, "List Entities", kWaitMs, &d, &got->dictLength, &r, &got->rowsLength);
  got->dict.reset(d);
  got->rows.reset(r);
  if (rc != 0 || got->rows == nullptr) Fail("the agent's reply did not come");
}

void Measure(testkit::Session& console, const testkit::InstallTree& tree, long n, int rounds) {
  std::vector<unsigned char> dict, result;
  Reply(n, &dict, &result);
  std::ofstream(tree.root() + "/ENTB.answers") << "LIST ENTITIES 300 " << Hex(dict) << "\nLIST ENTITIES 320 "
                                               << Hex(result) << "\n";
  // Rows of the own QOR, and the two groups.
  const long own = (n + 2) / 3;
  const int shown = static_cast<int>(own + 2);

  TcTree window;
  CTarnCTreeItemList roots;
  auto q = std::make_unique<BenchQor>(console.get(), &window);
  BenchQor* qor = q.get();
  roots.AddItem(std::move(q), 0, 0);
  roots.InsertIntoTree(&window, nullptr, 0);
  CTarnAgentFields f;
  f.name = "ENTB";
  f.session = console.get();
  f.timeout = kWaitMs;
  f.parent = qor;
  f.qorName = "QORB";
  f.type = "ANALYZER";
  f.pgmFile = "agent";
  f.cfgFile = "agent.cfg";
  f.connect = "SOCKET,STREAM,SERVER";
  f.status = "Running";
  qor->SetChildList(std::make_unique<CTarnCTreeItemList>(qor));
  std::unique_ptr<CTarnCAgent> made = TarnMakeAgentNode(f, nullptr, &window);
  CTarnCAgent* agent = made.get();
  qor->GetChildList()->AddItem(std::move(made), 0, 0);
  qor->GetChildList()->InsertIntoTree(&window, qor->GetNode(), 0);
  vzk::tctree::TcNode* node = agent->GetNode();
  if (node == nullptr) Fail("the agent is not in the tree");

  const auto ours = [&] {
    return RunsPerSecond(
        [&] {
          if (agent->Expand(agent->GetName(), node) != 1) Fail("the expansion failed");
        },
        [&] {
          if (agent->GetChildList() == nullptr || agent->GetChildList()->GetCount() != shown ||
              TcTree::ChildCount(node) != shown)
            Fail("ours listed a wrong number of nodes");
          agent->Collapse(node, 1);
        });
  };
  std::vector<PlainEntity> plain;
  std::map<std::string, std::vector<const PlainEntity*>> groups;
  const auto reference = [&] {
    return RunsPerSecond(
        [&] {
          CTarnResultSet got;
          Fetch(console.get(), &got);
          plain.clear();
          groups.clear();
          const long count = tsl::Load32(got.rows.get() + 8, 4);
          const unsigned char* rows = got.rows.get() + 8 + 20;
          plain.reserve(static_cast<size_t>(count));
          for (long i = 0; i < count; ++i) {
            const unsigned char* row = rows + static_cast<size_t>(i) * kRowLength;
            plain.push_back({Cell(row, 32, 32), Cell(row, 0, 32), Cell(row, 68, 16), Cell(row, 84, 32),
                             Cell(row, 116, 16), Cell(row, 132, 32), tsl::Load32(row, 64), tsl::Load32(row, 164),
                             tsl::Load32(row, 168), tsl::Load32(row, 172)});
          }
          std::vector<const PlainEntity*> mine;
          for (const PlainEntity& e : plain) {
            if (e.qor == "QORB") mine.push_back(&e);
            else groups[e.qor].push_back(&e);
          }
          std::stable_sort(mine.begin(), mine.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
          std::unique_ptr<TcDefs> defs = window.AllocDefs(static_cast<int>(mine.size() + groups.size()));
          int i = 0;
          for (const PlainEntity* e : mine) {
            defs->SetText(i, e->id);
            defs->SetBitmapSet(i, -1);
            defs->SetUserPointer(i, const_cast<PlainEntity*>(e));
            defs->SetStyle(i++, 0);
          }
          for (auto& [name, members] : groups) {
            defs->SetText(i, name);
            defs->SetBitmapSet(i, -1);
            defs->SetUserPointer(i, &members);
            defs->SetParent(i);
            defs->SetStyle(i++, 0);
          }
          if (window.InsertChildren(node, defs->size(), *defs) != 0) Fail("the reference's insert failed");
        },
        [&] {
          if (TcTree::ChildCount(node) != shown) Fail("the reference inserted a wrong number of nodes");
          window.DeleteChildren(node);
        });
  };
  const auto request = [&] {
    return RunsPerSecond(
        [&] {
          CTarnResultSet got;
          Fetch(console.get(), &got);
        },
        [] {});
  };
  bench::Paired pr(3);
  bench::AbbaRounds(pr, 0, 1, rounds, ours, reference);
  for (int r = 0; r < rounds; ++r) pr.rates[2].push_back(request());
  const std::string size = bench::SizeName(n);
  std::printf("figure: agent_expand_%s %.2f expansions_per_s\n", size.c_str(), pr.Rate(0));
  std::printf("figure: direct_%s %.2f expansions_per_s\n", size.c_str(), pr.Rate(1));
  std::printf("figure: request_only_%s %.2f requests_per_s\n", size.c_str(), pr.Rate(2));
  std::printf("ratio: agent_expand_vs_direct_%s %.3f\n", size.c_str(), pr.Ratio(0, 1));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  bench::Args args;
  args.numbers = {{"--rows", -1}};
  args.Parse(argc, argv);
  QApplication app(argc, argv);
  TcTree::RegisterWindowClass();
  const long n = args.Number("--rows");
  std::vector<long> sizes = n > 0 ? std::vector<long>{n} : std::vector<long>{1000, 10000};
  if (args.quick && n <= 0) sizes = {1000};
  testkit::ScopedEnv frames("VZK_MAXFRAMEBYTES", std::to_string(64 << 20));
  testkit::InstallTree tree("QORB", 8);
  testkit::ScopedEnv dir("VZK_TEST_AGENT_DIR", tree.root());
  tree.DefineAgent("ENTB", testkit::TestProgram("test_agent"), 1, "ANALYZER");
  testkit::QorServer server(tree);
  if (!server.Start()) Fail("the server did not start:\n" + tree.Log("QOR"));
  testkit::Session console;
  if (!console.Login(server, "ADMIN", testkit::kAdminPassword)) Fail("the console did not log in");
  if (!testkit::Eventually([&] { return console.Resolve("QORB.ENTB", 2000).w[1] != 0; }))
    Fail("the agent did not log in");
  for (long size : sizes) Measure(console, tree, size, args.quick ? 1 : 5);
  return 0;
}
