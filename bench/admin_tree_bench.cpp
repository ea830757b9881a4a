// The administration tree's item lists against the tree control alone: n items added in a
// random order with AddItem, then the list inserted into the tree (InsertIntoTree), against
// the same rows, already sorted, put into the tree through the control's insert with the
// same entries (text, picture set, user pointer, parent mark, style). Both sides insert into
// a control that is not shown; making the items and emptying the tree are outside the times.
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "vzk/tctree/tctree.h"
#include "vzkmon/tree_item.h"
#include "vzkmon/tree_item_list.h"

namespace {

using vzk::tctree::TcDefs;
using vzk::tctree::TcTree;

class BenchItem : public CTarnCTreeItem {
 public:
  BenchItem(const std::string& name, TcTree* tree)
      : CTarnCTreeItem(name, 820, 821, 707, nullptr, 0, 5000, tree, nullptr, 0, 0) {}
  int LoadChildren(const std::string&, vzk::tctree::TcNode*) override { return 1; }
  int OnCommand(uint32_t) override { return 0; }
};

void Fail(const char* why) {
  std::fprintf(stderr, "admin_tree_bench: %s\n", why);
  std::exit(1);
}

// Entity-like names in a random order; the sorted copy is what the reference inserts.
std::vector<std::string> Names(long n) {
  std::vector<std::string> names;
  for (long i = 0; i < n; ++i) names.push_back("ENTITY" + std::to_string(i * 7919 % (n * 3)));
  std::mt19937 rng(11);
  std::shuffle(names.begin(), names.end(), rng);
  return names;
}

// Runs of one side until a block's time has passed; each run is timed alone, its set-up and
// clean-up are not. Runs per second.
template <class Prepare, class Run, class Clean>
double RunsPerSecond(Prepare&& prepare, Run&& run, Clean&& clean) {
  double secs = 0;
  long runs = 0;
  do {
    prepare();
    const auto t0 = bench::Clock::now();
    run();
    secs += bench::Since(t0);
    ++runs;
    clean();
  } while (secs < bench::BlockSeconds() || runs < 2);
  return static_cast<double>(runs) / secs;
}

void Measure(long n, int rounds) {
  TcTree tree;
  QImage picture(16, 16, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  if (tree.AddBitmapSet(picture, picture, picture, picture) != 0) Fail("the picture set was refused");
  const std::vector<std::string> names = Names(n);
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());

  std::vector<std::unique_ptr<CTarnCTreeItem>> items;
  std::unique_ptr<CTarnCTreeItemList> list;
  const auto ours = [&] {
    return RunsPerSecond(
        [&] {
          items.clear();
          for (const std::string& name : names) items.push_back(std::make_unique<BenchItem>(name, &tree));
          list = std::make_unique<CTarnCTreeItemList>();
        },
        [&] {
          for (auto& item : items) list->AddItem(std::move(item), 0, 0);
          if (list->InsertIntoTree(&tree, nullptr, 0) != 1 || list->GetLastErrorCode() != 0) Fail("InsertIntoTree failed");
        },
        [&] {
          if (tree.NodeCount() != static_cast<int>(n)) Fail("ours inserted a wrong number of nodes");
          tree.DeleteAll();
          list.reset();
        });
  };
  // The user pointers the reference hands over: the same rows, already sorted.
  std::vector<int> rows(static_cast<size_t>(n));
  std::iota(rows.begin(), rows.end(), 0);
  const auto reference = [&] {
    return RunsPerSecond([] {},
                         [&] {
                           std::unique_ptr<TcDefs> defs = tree.AllocDefs(static_cast<int>(n));
                           for (int i = 0; i < defs->size(); ++i) {
                             defs->SetText(i, sorted[static_cast<size_t>(i)]);
                             defs->SetBitmapSet(i, 0);
                             defs->SetUserPointer(i, &rows[static_cast<size_t>(i)]);
                             defs->SetParent(i);
                             defs->SetStyle(i, 0);
                           }
                           if (tree.InsertChildren(nullptr, defs->size(), *defs) != 0) Fail("the insert failed");
                         },
                         [&] {
                           if (tree.NodeCount() != static_cast<int>(n)) Fail("the reference inserted a wrong number");
                           tree.DeleteAll();
                         });
  };
  bench::Paired pr(2);
  bench::AbbaRounds(pr, 0, 1, rounds, ours, reference);
  const std::string size = bench::SizeName(n);
  std::printf("figure: admin_tree_insert_%s %.2f lists_per_s\n", size.c_str(), pr.Rate(0));
  std::printf("figure: direct_insert_%s %.2f lists_per_s\n", size.c_str(), pr.Rate(1));
  std::printf("ratio: admin_tree_insert_vs_direct_%s %.3f\n", size.c_str(), pr.Ratio(0, 1));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  bench::Args args;
  args.numbers = {{"--items", -1}};
  args.Parse(argc, argv);
  QApplication app(argc, argv);
  const long n = args.Number("--items");
  std::vector<long> sizes = n > 0 ? std::vector<long>{n} : std::vector<long>{1000, 10000, 100000};
  if (args.quick && n <= 0) sizes = {1000};
  for (long size : sizes) Measure(size, args.quick ? 1 : 5);
  return 0;
}
