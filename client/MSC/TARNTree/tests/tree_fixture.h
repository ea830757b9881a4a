#pragma once
// What the tree control's tests share: an installation tree whose test agent serves scripted
// collections through the real server, the tree module registered in the tree's hive,
// window definitions loaded from a load text, and hosts that start trees as a monitor window
// does. The control the module made is reached as the class the test is built with.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QImage>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tarnctl/ctl_ids.h"
#include "tarntree_ctrl.h"
#include "testkit/collection_tree.h"
#include "testkit/control_host.h"
#include "testkit/ui_recorder.h"
#include "tsl/cfg.h"
#include "tsl/cfgtext.h"
#include "testkit/register_control_modules.h"

namespace tree_test {

inline const char* TreeClassId() { return tarnctl::CtlIdentityOf(tarnctl::CtlKind::kTree).classId; }

// A tree T1 over the collection named, its one metric the id column (LONG), with the lines
// given after its type, data object and metric.
inline std::vector<std::string> TreeDefs(const std::string& collection, const std::vector<std::string>& more = {},
                                         const std::string& idColumn = "ID") {
  std::vector<std::string> lines = {"Controls/T1,Type,STRING,TREE",
                                    "Controls/T1/DataObjects/" + collection + ",Type,STRING,TABLE",
                                    "Controls/T1/Metrics/M1,Metric,STRING," + idColumn,
                                    "Controls/T1/Metrics/M1,Type,STRING,LONG",
                                    "Controls/T1/Metrics/M1,Format,STRING,%d"};
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

class TreeTree : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testkit::RegisterControlModules({TARNTREE_MODULE}));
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

  std::unique_ptr<testkit::ControlHost> Host(const std::string& cfg, const std::string& ctlStruct = "") {
    auto h = std::make_unique<testkit::ControlHost>();
    h->context.cfgFile = cfg;
    h->context.entity = CTarnCEntity("QORT", "TA", "SRV1", "DB1", "ORACLE", "1.0", "", "", "MODE=PROD;");
    h->context.window = "W1";
    h->context.control = "T1";
    h->context.ctlStruct = ctlStruct;
    std::string error;
    EXPECT_TRUE(h->Create(TreeClassId(), &error)) << error;
    return h;
  }
  static CTARNTreeCtrl* Tree(testkit::ControlHost& h) { return static_cast<CTARNTreeCtrl*>(h.control()); }
  static QAbstractScrollArea* Area(testkit::ControlHost& h) {
    return qobject_cast<QAbstractScrollArea*>(h.control()->ControlWindow());
  }
  // Waits until the tree has laid out a table of at least n entries (0: its status "None").
  static bool HasNodes(testkit::ControlHost& h, long n, int ms = 30000) {
    return QTest::qWaitFor(
        [&] { return Tree(h)->StatusText() == "None" && Tree(h)->Nodes().Count() >= n; }, ms);
  }
  // What the window shows, drawn now.
  static QImage Grab(testkit::ControlHost& h) { return Area(h)->viewport()->grab().toImage(); }

  testkit::CollectionTree t;
  testkit::UiRecorder ui;
};

}  // namespace tree_test
