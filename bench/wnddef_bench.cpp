// Loading a monitor window's control definitions as the display controls do, against
// reading exactly the same entries through one open handle of the same database.
//
// The window has six grid controls of twenty columns of two metrics each. Our side loads each
// control's full typed definition (CTarnCCtlDefGrid::Load), whose classes open and close the
// database around their own reads while the arrays above them keep theirs open. The
// reference opens the database once and makes the same reads (the same entries, types and
// buffer sizes, name lists read as the loads read them: size first, then the names), then
// closes it. Both sides take turns in blocks of at least half a second (A, B, B, A); the ratio
// is the median over the rounds of our rate over the reference's.
//   wnddef_bench [--quick]
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "tsl/cfg.h"
#include "tsl/cfgtext.h"
#include "tsl/locks.h"
#include "vzkmon/cfg_read.h"
#include "vzkmon/ctl_def_grid.h"

namespace fs = std::filesystem;

namespace {

constexpr int kControls = 6;
constexpr int kColumns = 20;
constexpr int kMetrics = 2;
constexpr int kRounds = 5;
constexpr const char* kVersion = "Windows/NUV/BENCH/Versions/1.0";

std::string Control(int c) { return "GRID" + std::to_string(c + 1); }
std::string Column(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "COL%02d", i + 1);
  return b;
}

std::string LoadText() {
  std::string t;
  for (int c = 0; c < kControls; ++c) {
    const std::string p = std::string(kVersion) + "/Controls/" + Control(c);
    t += p + ",Type,STRING,GRID\n" + p + "/Title,Text,STRING,Processes " + std::to_string(c) + "\n";
    for (const char* edge : {"Top,CLIENT_TOP", "Left,CLIENT_LEFT", "Bottom,CLIENT_BOTTOM", "Right,CLIENT_RIGHT"})
      t += p + "/Location," + std::string(edge).replace(std::string(edge).find(','), 1, ",STRING,") + "\n";
    t += p + "/DataObjects/PS,Type,STRING,TABLE\n" + p + "/DataObjects/PS,Parms,STRING,ROWS=100;\n";
    for (int i = 0; i < kColumns; ++i) {
      const std::string col = p + "/Columns/" + Column(i);
      t += col + ",Width,LONG,80\n" + col + "/Hdg,Text,STRING,Column\\n" + std::to_string(i) + "\n";
      for (int m = 0; m < kMetrics; ++m) {
        const std::string metric = col + "/Data/Metrics/M" + std::to_string(m + 1);
        t += metric + ",Metric,STRING,PS.V" + std::to_string(i * kMetrics + m) + "\n" + metric + ",Type,STRING,LONG\n" +
             metric + ",Format,STRING,%d\n";
      }
    }
  }
  return t;
}

// The reads of the loads, through one handle.
struct Reader {
  HCFG h;
  long reads = 0;
  void Text(const std::string& at, const char* name, long max = 254) {
    std::string s;
    vzkmon_cfg::ReadText(h, at, name, max, &s);
    ++reads;
  }
  void Long(const std::string& at, const char* name) {
    int32_t v = 0;
    vzkmon_cfg::ReadLong(h, at, name, &v);
    ++reads;
  }
  std::vector<std::string> Names(const std::string& at) {
    std::vector<std::string> n;
    vzkmon_cfg::ReadNames(h, at, T_ANY, &n);
    reads += 2;
    return n;
  }
  void Entry(const std::string& at, const char* name) {
    TSL_CfgRead(h, at.c_str(), name, T_KEY, 0, nullptr, nullptr, nullptr);
    ++reads;
  }

  // The columns it found.
  size_t Grid(const std::string& control) {
    const std::string p = std::string(kVersion) + "/Controls/" + control;
    // the common part, with the built-in actions' keys
    Text(p, "Type");
    Text(p + "/Help", "File");
    Text(p + "/Help", "ID");
    for (const char* e : {"Top", "Left", "Bottom", "Right"}) Text(p + "/Location", e);
    Long(p + "/Title", "DisplayTitle");
    Text(p + "/Title", "Text");
    Long(p, "DisplayBorder");
    Long(std::string(kVersion) + "/SavedSettings", "SaveSettings");
    Long(kVersion, "SmallModeAvailable");
    Names(p + "/Procedures");
    Names(p + "/Actions");
    // the grid's own keys, its data objects and row definition
    for (const char* k : {"NumberIntervals", "Filter", "Sort", "DrillDown", "HdgHeight", "DataHeight"}) Long(p, k);
    Entry(p, "@LIST_DATA_OBJECT_STRUCT@");
    for (const std::string& d : Names(p + "/DataObjects")) {
      Text(p + "/DataObjects/" + d, "Type");
      Text(p + "/DataObjects/" + d, "Parms");
    }
    Text(p + "/Rows", "HighlightColumnID");
    Names(p + "/Rows/Actions");
    // the columns, each with its metrics and heading
    const std::vector<std::string> cols = Names(p + "/Columns");
    for (const std::string& c : cols) {
      const std::string col = p + "/Columns/" + c;
      Text(col, "FormatType");
      Long(col, "Width");
      Text(col, "FormatType");
      for (const char* k : {"Horizontal", "Vertical", "Orientation"}) Text(col + "/Alignment", k);
      Long(col + "/Alignment", "WrapText");
      for (const char* side : {"/Border/Outline", "/Border/Left", "/Border/Right", "/Border/Top", "/Border/Bottom"}) {
        Text(col + side, "Style");
        Text(col + side, "Color");
      }
      Long(col, "Required");
      for (const std::string& m : Names(col + "/Data/Metrics")) {
        const std::string metric = col + "/Data/Metrics/" + m;
        Text(metric, "Metric");
        Text(metric, "Type");
        Text(metric, "Format");
        Long(metric, "BlankWhenZero");
        Long(metric, "Required");
      }
      Text(col + "/Hdg", "Text");
    }
    return cols.size();
  }
};

void Fail(const std::string& what) {
  std::fprintf(stderr, "wnddef_bench: %s\n", what.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.Parse(argc, argv);
  TSL_InitLocks();
  char templ[] = "/tmp/wnddef_bench_XXXXXX";
  if (mkdtemp(templ) == nullptr) Fail("no temporary folder");
  const fs::path dir = templ;
  const std::string cfg = (dir / "vzkccom.cfg").string();
  {
    std::ofstream(dir / "window.txt") << LoadText();
    HCFG h = TSL_CfgOpen(cfg.c_str(), TSL_CFG_READWRITE);
    if (TSL_CfgBadHandle(h) || TSL_CfgLoadNoPrintfs(h, (dir / "window.txt").c_str()) != 0) Fail("cannot build the database");
    TSL_CfgClose(h);
  }
  const CTarnCEntity entity("QORT", "NUV", "HOST1", "HOST1", "NUV", "1.0", "", "", "");

  // Both sides read the same: our loads must succeed, the reference must find what they found.
  long columns = 0;
  for (int c = 0; c < kControls; ++c) {
    CTarnCCtlDefGrid g;
    if (!g.Load(cfg, entity, "BENCH", "1.0", Control(c))) Fail("the definitions do not load");
    columns += g.GetColDefArray()->GetCount();
  }
  if (columns != kControls * kColumns) Fail("the columns did not all load");
  Reader check{TSL_CfgOpen(cfg.c_str(), 0)};
  for (int c = 0; c < kControls; ++c)
    if (check.Grid(Control(c)) != static_cast<size_t>(kColumns)) Fail("the reference does not find the columns");
  TSL_CfgClose(check.h);

  const auto ours = [&] {
    return bench::Rate([&] {
      for (int c = 0; c < kControls; ++c) {
        CTarnCCtlDefGrid g;
        g.Load(cfg, entity, "BENCH", "1.0", Control(c));
      }
      return 1;
    });
  };
  long readsPerWindow = 0;
  const auto reference = [&] {
    return bench::Rate([&] {
      Reader r{TSL_CfgOpen(cfg.c_str(), 0)};
      for (int c = 0; c < kControls; ++c) r.Grid(Control(c));
      TSL_CfgClose(r.h);
      readsPerWindow = r.reads;
      return 1;
    });
  };
  bench::Paired p(2);
  bench::AbbaRounds(p, 0, 1, args.quick ? 1 : kRounds, ours, reference);
  std::printf("window of %d grid controls, %d columns of %d metrics each; %ld reads a window\n", kControls, kColumns,
              kMetrics, readsPerWindow);
  std::printf("figure: wnddef_windows_loaded %.1f per_s\n", p.Rate(0));
  std::printf("figure: one_handle_windows_read %.1f per_s\n", p.Rate(1));
  std::printf("ratio: wnddef_load_vs_one_handle %.3f\n", p.Ratio(0, 1));
  std::printf("spread: %.3f\n", p.Spread(0, 1));
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
