#pragma once
// What the graph control's tests share: an installation tree whose test agent serves scripted
// collections through the real server, a window definition database loaded from a load text,
// and hosts that start graph controls on the client session as a monitor window does. The
// control is made by the test itself, so that the test can read the intervals it holds.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tarngrph_ctrl.h"
#include "testkit/collection_tree.h"
#include "testkit/control_host.h"
#include "testkit/ui_recorder.h"
#include "tsl/cfg.h"
#include "tsl/cfgtext.h"

namespace graph_test {

// The definition of graph G1 on data object OBJ with one series per metric text
// ("OBJ.key.COLUMN,TYPE"), and more lines below the control.
inline std::vector<std::string> GraphDefs(const std::string& object, const std::vector<std::string>& series,
                                          const std::vector<std::string>& more = {}) {
  std::vector<std::string> out = {"Controls/G1,Type,STRING,GRAPH", "Controls/G1/DataObjects/" + object + ",Type,STRING,TABLE"};
  for (size_t i = 0; i < series.size(); ++i) {
    const std::string s = "Controls/G1/Series/S" + std::to_string(i + 1);
    const size_t comma = series[i].find(',');
    out.push_back(s + ",Metric,STRING," + series[i].substr(0, comma));
    out.push_back(s + ",Type,STRING," + series[i].substr(comma + 1));
    out.push_back(s + ",Color,STRING," + std::string(i % 2 == 0 ? "LTRED" : "DKBLUE"));
    out.push_back(s + ",Pattern,STRING," + std::string(i % 2 == 0 ? "SOLID" : "HS_CROSS"));
  }
  for (const std::string& m : more) out.push_back("Controls/G1" + m);
  return out;
}

// One host and the graph it holds.
struct Graph {
  std::unique_ptr<testkit::ControlHost> host;
  CTARNGrphCtrl* ctrl = nullptr;
  QWidget* window() const { return ctrl != nullptr ? ctrl->ControlWindow() : nullptr; }
  // The values of one series over the intervals held, oldest first (NaN for a gap).
  std::vector<double> Series(int32_t metric) const {
    std::vector<double> out;
    const CIntervals& iv = ctrl->Intervals();
    for (int32_t t = 0; t < iv.GetNumTimes(); ++t) out.push_back(iv.GetValue(metric, t));
    return out;
  }
  std::vector<int32_t> Times() const {
    std::vector<int32_t> out;
    for (int32_t t = 0; t < ctrl->Intervals().GetNumTimes(); ++t) out.push_back(ctrl->Intervals().GetTime(t));
    return out;
  }
  bool WaitIntervals(long received, int ms = 30000) const {
    return QTest::qWaitFor([&] { return ctrl->IntervalsReceived() >= received; }, ms);
  }
  bool WaitBound(int ms = 30000) const {
    return QTest::qWaitFor([&] { return ctrl->DataSource() != nullptr; }, ms);
  }
  vzk::ole::Variant Get(tarnctl::CtlMember m) const {
    vzk::ole::Variant v;
    vzk::ole::GetProperty(*ctrl, tarnctl::CtlDispid(tarnctl::CtlKind::kGraph, m), &v);
    return v;
  }
  int32_t GetLong(tarnctl::CtlMember m) const {
    int32_t x = -12345;
    Get(m).ToInt32(&x);
    return x;
  }
  int32_t Set(tarnctl::CtlMember m, const vzk::ole::Variant& v) const {
    return vzk::ole::SetProperty(*ctrl, tarnctl::CtlDispid(tarnctl::CtlKind::kGraph, m), v);
  }
  size_t Events(int32_t dispid) const {
    size_t n = 0;
    for (const auto& e : host->events) n += e.dispid == dispid ? 1 : 0;
    return n;
  }
};

class GraphTree : public ::testing::Test {
 protected:
  void Start() {
    ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
    ASSERT_EQ(TDATA_SetNotifyMessage(t.client.get(), 1324), 0);
  }

  // The window definitions: lines "path,name,TYPE,value" below Windows/ORACLE/W1/Versions/1.0.
  std::string Definitions(const std::vector<std::string>& lines, const std::string& name = "defs.cfg") {
    const std::string cfg = t.tree.root() + "/" + name;
    std::ostringstream text;
    for (const std::string& l : lines)
      text << "Windows/ORACLE/W1/Versions/1.0" << (l.empty() || l[0] == ',' ? "" : "/") << l << "\n";
    std::ofstream(cfg + ".txt") << text.str();
    std::filesystem::remove(cfg);
    HCFG h = TSL_CfgOpen(cfg.c_str(), TSL_CFG_READWRITE);
    EXPECT_FALSE(TSL_CfgBadHandle(h));
    EXPECT_EQ(TSL_CfgLoadNoPrintfs(h, (cfg + ".txt").c_str()), 0) << text.str();
    TSL_CfgClose(h);
    return cfg;
  }

  // A graph G1 of window W1 on the entity SRV1.DB1 of agent TA, handed over and started.
  Graph Make(const std::string& cfg, const std::string& ctlStruct = "", bool start = true) {
    Graph g;
    g.host = std::make_unique<testkit::ControlHost>();
    g.host->context.cfgFile = cfg;
    g.host->context.entity = CTarnCEntity("QORT", "TA", "SRV1", "DB1", "ORACLE", "1.0", "", "", "MODE=PROD;");
    g.host->context.window = "W1";
    g.host->context.control = "G1";
    g.host->context.ctlStruct = ctlStruct;
    auto c = std::make_unique<CTARNGrphCtrl>();
    g.ctrl = c.get();
    g.host->Adopt(std::move(c), tarnctl::CtlKind::kGraph);
    if (start) g.host->Start(t.client.get());
    return g;
  }

  // The test's own handle on the object the graph attaches ("QORT.TA.SRV1.DB1.<object>").
  HTDATA OpenOwn(const std::string& object, long keep) {
    TDATA_TARGET target;
    target.callback = [](HTDATA, long event) {
      if (event == TDATA_EVENT_DATA) ++Results();
    };
    HTDATA h = TDATA_Open(t.client.get(), ("QORT.TA.SRV1.DB1." + object).c_str(), 0, "ENTITY_TYPE=ORACLE;PERSIST;",
                          target, TDATA_NOTIFY_CALLBACK);
    EXPECT_FALSE(TIPC_IsBadPointer(h));
    if (keep > 0) {
      EXPECT_NE(TDATA_ReserveInstances(h, keep, 1), -1);
    }
    return h;
  }
  static long& Results() {
    static long n = 0;
    return n;
  }
  // Takes the session's messages until n results came to the test's own handles.
  bool WaitResults(long n, int ms = 30000) {
    return QTest::qWaitFor(
        [&] {
          for (int i = 0; i < 64; ++i) {
            TIPC_MSG* m = TSESS_GetMessage(t.client.get(), TMSGQ_OLDEST, nullptr, 1, 1, 0);
            if (m == nullptr || TIPC_IsBadPointer(m)) break;
            if (TDATA_ProcessMessage(t.client.get(), m) == 0) TSESS_FreeMessage(m);
          }
          return Results() >= n;
        },
        ms);
  }

  void SetUp() override { Results() = 0; }

  testkit::CollectionTree t;
  testkit::UiRecorder ui;
};

}  // namespace graph_test
