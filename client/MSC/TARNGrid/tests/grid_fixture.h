#pragma once
// What the grid control's tests share: an installation tree whose test agent serves scripted
// collections through the real server, the grid module registered in the tree's hive, window
// definitions loaded from a load text, and hosts that start grids as a monitor window does.
// The control the module made is reached as the class the test is built with.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tarnctl/ctl_ids.h"
#include "tarngrid_ctrl.h"
#include "testkit/collection_tree.h"
#include "testkit/control_host.h"
#include "testkit/ui_recorder.h"
#include "tsl/cfg.h"
#include "tsl/cfgtext.h"
#include "testkit/register_control_modules.h"

namespace grid_test {

inline const char* GridClassId() { return tarnctl::CtlIdentityOf(tarnctl::CtlKind::kGrid).classId; }

// The lines of a grid G1 over the collection PS: CSTYLE columns "ID:METRIC:TYPE:FORMAT:WIDTH".
inline std::vector<std::string> GridDefs(const std::vector<std::string>& columns, const std::string& control = "G1") {
  std::vector<std::string> lines = {"Controls/" + control + ",Type,STRING,GRID",
                                    "Controls/" + control + "/DataObjects/PS,Type,STRING,TABLE",
                                    "Controls/" + control + ",HdgHeight,LONG,22",
                                    "Controls/" + control + ",DataHeight,LONG,20"};
  for (const std::string& c : columns) {
    std::vector<std::string> f;
    std::stringstream in(c);
    for (std::string part; std::getline(in, part, ':');) f.push_back(part);
    const std::string col = "Controls/" + control + "/Columns/" + f[0];
    lines.push_back(col + ",FormatType,STRING,CSTYLE");
    lines.push_back(col + ",Width,LONG," + f[4]);
    lines.push_back(col + "/Data/Metrics/M1,Metric,STRING," + f[1]);
    lines.push_back(col + "/Data/Metrics/M1,Type,STRING," + f[2]);
    lines.push_back(col + "/Data/Metrics/M1,Format,STRING," + f[3]);
  }
  return lines;
}

class GridTree : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testkit::RegisterControlModules({TARNGRID_MODULE}));
  }

  void Start() {
    ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
    ASSERT_EQ(TDATA_SetNotifyMessage(t.client.get(), 1324), 0);
  }

  std::string Definitions(const std::vector<std::string>& lines, const std::string& name = "defs.cfg") {
    const std::string cfg = t.tree.root() + "/" + name;
    std::ostringstream text;
    for (const std::string& l : lines) text << "Windows/ORACLE/W1/Versions/1.0/" << l << "\n";
    std::ofstream(cfg + ".txt") << text.str();
    std::filesystem::remove(cfg);
    HCFG h = TSL_CfgOpen(cfg.c_str(), TSL_CFG_READWRITE);
    EXPECT_FALSE(TSL_CfgBadHandle(h));
    EXPECT_EQ(TSL_CfgLoadNoPrintfs(h, (cfg + ".txt").c_str()), 0) << text.str();
    TSL_CfgClose(h);
    return cfg;
  }

  std::unique_ptr<testkit::ControlHost> Host(const std::string& cfg, const std::string& control = "G1",
                                             const std::string& ctlStruct = "") {
    auto h = std::make_unique<testkit::ControlHost>();
    h->context.cfgFile = cfg;
    h->context.entity = CTarnCEntity("QORT", "TA", "SRV1", "DB1", "ORACLE", "1.0", "", "", "MODE=PROD;");
    h->context.window = "W1";
    h->context.control = control;
    h->context.ctlStruct = ctlStruct;
    std::string error;
    EXPECT_TRUE(h->Create(GridClassId(), &error)) << error;
    return h;
  }
  // The grid the module made.
  static CTarngridCtrl* Grid(testkit::ControlHost& h) { return static_cast<CTarngridCtrl*>(h.control()); }
  // Waits until the grid holds rows (at least n) and has drawn them.
  static bool HasRows(testkit::ControlHost& h, long n = 1, int ms = 30000) {
    return QTest::qWaitFor([&] { return Grid(h)->View() != nullptr && Grid(h)->RowCount() >= n; }, ms);
  }
  // The view's text of every cell, row by row.
  static std::vector<std::vector<std::string>> Cells(testkit::ControlHost& h) {
    std::vector<std::vector<std::string>> out;
    CTarngridCtrl* g = Grid(h);
    for (long r = 0; r < g->RowCount(); ++r) {
      out.emplace_back();
      for (int c = 0; c < g->View()->ColumnCount(); ++c) out.back().push_back(g->View()->DataCell(c).Text(g->DataSource(), r));
    }
    return out;
  }

  testkit::CollectionTree t;
  testkit::UiRecorder ui;
};

}  // namespace grid_test
