// The grid control over N rows of 20 columns (two key columns, numbers and texts), each
// against a bare QTableView over a QAbstractTableModel holding the same cell texts, in the
// same run and with the same font:
// - the load: a new result reaching the grid (its data-ready notice) until its rows and
//   scroll state are ready, against a model reset with the view laid out again;
// - the paint: one full drawing of a 1280 x 1024 grid into a QImage, against the view's
//   render into an image of the same size.
// The rows come once from the test agent through the real server in a temporary tree; the
// timed parts run in this process only.
//
//   ratio: grid_load_1k_vs_qtableview ... grid_paint_50k_vs_qtableview   (goal: at least 0.5)
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "tarnctl/ctl_ids.h"
#include "tarngrid_ctrl.h"
#include "testkit/collection_tree.h"
#include "testkit/control_host.h"
#include "testkit/control_modules.h"
#include "tsl/cfg.h"
#include "tsl/cfgtext.h"

namespace {

constexpr int kRounds = 5;
constexpr int kNumbers = 9, kTexts = 9;  // with the two keys, 20 columns

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "grid_bench: %s\n", why.c_str());
  std::exit(1);
}

// The test agent's script: one round of n rows.
std::string Script(long n) {
  std::ostringstream s;
  s << "pace 600000\ncolumns K1:STRING:16 K2:LONG";
  for (int i = 0; i < kNumbers; ++i) s << " N" << i << (i % 2 == 0 ? ":LONG" : ":DOUBLE");
  for (int i = 0; i < kTexts; ++i) s << " T" << i << ":STRING:16";
  s << "\nkeys K1 K2\nround\n";
  for (long r = 0; r < n; ++r) {
    s << "host" << r % 97 << " " << r;
    for (int i = 0; i < kNumbers; ++i) {
      if (i % 2 == 0) s << " " << (r * 31 + i * 7) % 100000;
      else s << " " << static_cast<double>((r * 17 + i) % 10000) / 8.0;
    }
    for (int i = 0; i < kTexts; ++i) s << " t" << i << "_" << (r * 13 + i) % 5000;
    s << "\n";
  }
  return s.str();
}

// A grid G1 over the collection PS with one CSTYLE column per collected column.
std::string Definitions(const std::string& root) {
  std::ostringstream text;
  const std::string v = "Windows/ORACLE/W1/Versions/1.0/";
  text << v << "Controls/G1,Type,STRING,GRID\n" << v << "Controls/G1/DataObjects/PS,Type,STRING,TABLE\n";
  text << v << "Controls/G1,HdgHeight,LONG,22\n" << v << "Controls/G1,DataHeight,LONG,20\n";
  auto column = [&](const std::string& id, const char* type, const char* format) {
    const std::string col = v + "Controls/G1/Columns/" + id;
    text << col << ",FormatType,STRING,CSTYLE\n" << col << ",Width,LONG,64\n";
    text << col << "/Data/Metrics/M1,Metric,STRING," << id << "\n";
    text << col << "/Data/Metrics/M1,Type,STRING," << type << "\n";
    text << col << "/Data/Metrics/M1,Format,STRING," << format << "\n";
  };
  column("K1", "STRING", "%s");
  column("K2", "LONG", "%d");
  for (int i = 0; i < kNumbers; ++i)
    column("N" + std::to_string(i), i % 2 == 0 ? "LONG" : "DOUBLE", i % 2 == 0 ? "%d" : "%.2f");
  for (int i = 0; i < kTexts; ++i) column("T" + std::to_string(i), "STRING", "%s");
  const std::string cfg = root + "/grid_defs.cfg";
  std::ofstream(cfg + ".txt") << text.str();
  std::filesystem::remove(cfg);
  HCFG h = TSL_CfgOpen(cfg.c_str(), TSL_CFG_READWRITE);
  if (TSL_CfgBadHandle(h) || TSL_CfgLoadNoPrintfs(h, (cfg + ".txt").c_str()) != 0) Fail("definitions not loaded");
  TSL_CfgClose(h);
  return cfg;
}

// The reference's model: the grid's own cell texts, row by row.
class TextModel : public QAbstractTableModel {
 public:
  void Reset(const std::vector<std::vector<QString>>* rows, int columns) {
    beginResetModel();
    rows_ = rows;
    columns_ = columns;
    endResetModel();
  }
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() || rows_ == nullptr ? 0 : static_cast<int>(rows_->size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : columns_; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || rows_ == nullptr) return {};
    return (*rows_)[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
  }

 private:
  const std::vector<std::vector<QString>>* rows_ = nullptr;
  int columns_ = 0;
};

bool WaitFor(const std::function<bool()>& ready, int ms) {
  const auto end = bench::Clock::now() + std::chrono::milliseconds(ms);
  while (!ready()) {
    if (bench::Clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

void Run(long n, int rounds) {
  testkit::CollectionTree t;
  t.Script("PS", Script(n));
  if (!t.Start()) Fail("the server or the test agent did not start:\n" + t.tree.Log("QOR"));
  if (TDATA_SetNotifyMessage(t.client.get(), 1324) != 0) Fail("no notice message");
  // Registered in the tree's own hive, where the host looks it up.
  std::string error;
  if (!testkit::LoadAndRegisterModules({TARNGRID_MODULE}, &error)) Fail("the grid module did not load: " + error);
  testkit::ControlHost host;
  host.context.cfgFile = Definitions(t.tree.root());
  host.context.entity = CTarnCEntity("QORT", "TA", "SRV1", "DB1", "ORACLE", "1.0", "", "", "");
  host.context.window = "W1";
  host.context.control = "G1";
  if (!host.Create(tarnctl::CtlIdentityOf(tarnctl::CtlKind::kGrid).classId, &error)) Fail("no grid: " + error);
  host.window().resize(1280, 1024);
  host.Start(t.client.get());
  if (host.Show() == nullptr) Fail("the grid's window was not made");
  auto* grid = static_cast<CTarngridCtrl*>(host.control());
  if (!WaitFor([&] { return grid->View() != nullptr && grid->RowCount() >= n; }, 120000))
    Fail("the grid did not get its " + std::to_string(n) + " rows");

  // The same texts for the reference, and the same font.
  const CTarnGridViewRange* view = grid->View();
  const int columns = view->ColumnCount();
  std::vector<std::vector<QString>> texts(static_cast<size_t>(n));
  for (long r = 0; r < n; ++r)
    for (int c = 0; c < columns; ++c)
      texts[static_cast<size_t>(r)].push_back(QString::fromStdString(view->DataCell(c).Text(grid->DataSource(), r)));
  TextModel model;
  QTableView table;
  table.setFont(host.window().font());
  table.setModel(&model);
  table.resize(1280, 1024);
  table.verticalHeader()->setDefaultSectionSize(20);
  table.horizontalHeader()->setDefaultSectionSize(64);
  model.Reset(&texts, columns);
  QImage gridImage(1280, 1024, QImage::Format_RGB32), tableImage(1280, 1024, QImage::Format_RGB32);
  const QRect bounds(0, 0, 1280, 1024);

  const HTDATA data = grid->DataObject();
  bench::Paired load(2), paint(2);
  bench::AbbaRounds(
      load, 0, 1, rounds,
      [&] {
        return bench::Rate([&] {
          grid->OnNotifyDataReady(data, 2);
          return grid->RowCount() == n ? 1 : 0;
        });
      },
      [&] {
        return bench::Rate([&] {
          model.Reset(&texts, columns);
          table.doItemsLayout();
          return model.rowCount({}) == n ? 1 : 0;
        });
      });
  bench::AbbaRounds(
      paint, 0, 1, rounds,
      [&] {
        return bench::Rate([&] {
          QPainter dc(&gridImage);
          grid->DrawControl(&dc, bounds, bounds);
          return 1;
        });
      },
      [&] {
        return bench::Rate([&] {
          table.render(&tableImage);
          return 1;
        });
      });
  const std::string size = n % 1000 == 0 ? std::to_string(n / 1000) + "k" : std::to_string(n);
  std::printf("figure: grid_load_%s %.1f per_s\n", size.c_str(), load.Rate(0));
  std::printf("figure: qtableview_load_%s %.1f per_s\n", size.c_str(), load.Rate(1));
  std::printf("figure: grid_paint_%s %.1f per_s\n", size.c_str(), paint.Rate(0));
  std::printf("figure: qtableview_paint_%s %.1f per_s\n", size.c_str(), paint.Rate(1));
  std::printf("ratio: grid_load_%s_vs_qtableview %.3f\n", size.c_str(), load.Ratio(0, 1));
  std::printf("ratio: grid_paint_%s_vs_qtableview %.3f\n", size.c_str(), paint.Ratio(0, 1));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  bench::Args args;
  args.numbers = {{"--rows", -1}};
  args.Parse(argc, argv);
  QApplication app(argc, argv);
  const int rounds = args.quick ? 1 : kRounds;
  std::vector<long> sizes = {1000, 10000, 50000};
  if (args.Number("--rows") > 0) sizes = {args.Number("--rows")};
  else if (args.quick) sizes = {1000};
  for (long n : sizes) Run(n, rounds);
  return 0;
}
