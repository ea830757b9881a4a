#pragma once
// The host windows of the console's default configuration as the console opens them, from the
// databases the build makes, on the collections of the real NUV agent under the real server:
// the five control modules registered, the console's session logged in, naming the console's
// database as the console does, and its messages handed to the data objects on the event loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "monitor_template.h"
#include "tarnform_ctrl.h"
#include "tarngrid_ctrl.h"
#include "tarngrph_ctrl.h"
#include "tarntree_ctrl.h"
#include "testkit/host_tools.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "tmsg/data_object.h"
#include "tsl/cfg.h"
#include "testkit/register_control_modules.h"
#include "vzk/ui/document.h"
#include "vzk/ui/frame.h"
#include "vzkmon/child_frame.h"
#include "vzkmon/icon_array.h"
#include "vzkmon/monitor_host.h"
#include "vzkmon/qxmon_cntr_item.h"
#include "vzkmon/qxmon_doc.h"

namespace host_windows {

namespace fs = std::filesystem;

class HostWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testkit::RegisterControlModules(
        {TARNGRID_MODULE, TARNGRPH_MODULE, TARNFORM_MODULE, TARNTREE_MODULE, TARNEDIT_MODULE}));
    tree_.DefineAgent("NUV", testkit::RootProgram("vzknuv"), 1, "OS");
    fs::copy_file(testkit::RootProgram("../cfg/vzknuv.cfg"), tree_.root() + "/cfg/vzknuv.cfg",
                  fs::copy_options::overwrite_existing);
    tree_.String("AGENTS/NUV", "CFGFILE", "../cfg/vzknuv.cfg");
    tree_.Long("AGENTS/NUV", "DefaultLoginTimeout", 30);
    ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
    ASSERT_GT(server_.AgentPid("NUV"), 0) << tree_.Log("QOR");
    ASSERT_TRUE(tree_.WaitForLog("NUV", "MaxLogfileReadSize=")) << tree_.Log("NUV");
    ASSERT_TRUE(client_.Login(server_, "ADMIN", testkit::kAdminPassword)) << tree_.Log("QOR");
    ASSERT_TRUE(testkit::Eventually([&] { return client_.Resolve("QORT.NUV", 2000).w[1] != 0; })) << tree_.Log("QOR");

    // The console's databases as the build makes them, the module's named by its path here.
    const std::string console = tree_.root() + "/console";
    fs::create_directories(console);
    for (const char* name : {"vzkccom.cfg", "vzkcnuv.cfg"})
      fs::copy_file(std::string(VZK_ROOT_DIR) + "/cfg/" + name, console + "/" + name);
    host.configFile = console + "/vzkccom.cfg";
    HCFG h = TSL_CfgOpen(host.configFile.c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(h));
    const std::string module = console + "/vzkcnuv.cfg";
    ASSERT_GE(TSL_CfgWrite(h, "Modules/NUV", "ConfigurationFile", T_STRING, static_cast<long>(module.size() + 1),
                           module.c_str()),
              0);
    TSL_CfgClose(h);
    // The data objects read their definitions from the console's database, named on the session.
    ASSERT_EQ(TSESS_SetName(client_.get(), host.configFile.c_str()), 0);

    SetMonitorHost(&host);
    host.mainFrame = &main;
    app.SetMainFrame(&main);
    monitor_test::AddMonitorTemplate(app);
    main.resize(1000, 700);
    ASSERT_EQ(TDATA_SetNotifyMessage(client_.get(), 1324), 0);
    host.session = client_.get();
    pump_ = std::make_unique<QTimer>();
    pump_->setInterval(5);
    QObject::connect(pump_.get(), &QTimer::timeout, [this] {
      for (int i = 0; i < 64; ++i) {
        TIPC_MSG* m = TSESS_GetMessage(host.session, TMSGQ_OLDEST, nullptr, 1, 1, 0);
        if (m == nullptr || TIPC_IsBadPointer(m)) return;
        if (TDATA_ProcessMessage(host.session, m) <= 0) TSESS_FreeMessage(m);
      }
    });
    pump_->start();
  }
  void TearDown() override {
    app.CloseAllDocuments();
    pump_.reset();
    SetMonitorHost(nullptr);
    if (client_.get() != nullptr) TDATA_CloseAll(client_.get());
  }

  // The agent's own host entity, of a version above the definitions' 0.0.
  static CTarnCEntity Host() { return CTarnCEntity("QORT", "NUV", "QORT", "LINUX", "NUV", "1.0", "", "", ""); }

  CTarnQXMonDoc* Open(const std::string& window, const std::string& parms = {}) {
    const size_t before = app.Documents().size();
    host.SetPendingWindowName(window);
    host.SetPendingEntity(Host());
    host.SetPendingParameters(parms);
    host.OpenPendingWindow();
    const auto docs = app.Documents();
    return docs.size() > before ? dynamic_cast<CTarnQXMonDoc*>(docs.back()) : nullptr;
  }
  // The document's one control once its window is there.
  template <class Ctrl>
  static Ctrl* Control(CTarnQXMonDoc* d) {
    if (d == nullptr || d->Items().size() != 1) return nullptr;
    if (!QTest::qWaitFor([&] { return d->Items()[0]->GetInPlaceWindow() != nullptr; }, 30000)) return nullptr;
    return static_cast<Ctrl*>(d->Items()[0]->GetControl());
  }
  static bool HasRows(CTarngridCtrl* g, long n = 1) {
    return QTest::qWaitFor([&] { return g->View() != nullptr && g->RowCount() >= n; }, 60000);
  }
  // Each row's cell texts, by the texts of its first column.
  static std::map<std::string, std::vector<std::string>> Rows(CTarngridCtrl* g) {
    std::map<std::string, std::vector<std::string>> out;
    for (long r = 0; r < g->RowCount(); ++r) {
      std::vector<std::string> cells;
      for (int c = 0; c < g->View()->ColumnCount(); ++c) cells.push_back(g->View()->DataCell(c).Text(g->DataSource(), r));
      out[cells.at(0)] = cells;
    }
    return out;
  }
  // The process window that a double click opened last: its name and title for the process,
  // and its graph once that holds the one series of the process's row; null on a failure.
  const CIntervals* ProcessWindowGraph(const std::string& pid) {
    auto* detail = dynamic_cast<CTarnQXMonDoc*>(app.Documents().back());
    if (detail == nullptr) {
      ADD_FAILURE() << "no process window";
      return nullptr;
    }
    EXPECT_EQ(detail->GetWindowName(), "PROCESS");
    EXPECT_EQ(detail->FirstView()->Title(), "Process " + pid + " <QORT.LINUX>");
    auto* graph = Control<CTARNGrphCtrl>(detail);
    if (graph == nullptr) {
      ADD_FAILURE() << "the process window has no graph";
      return nullptr;
    }
    const CIntervals& in = graph->Intervals();
    if (!QTest::qWaitFor([&] { return in.GetNumMetrics() == 1 && in.GetNumTimes() >= 1; }, 60000)) {
      ADD_FAILURE() << "the process graph shows no series\n" << tree_.Log("NUV");
      return nullptr;
    }
    EXPECT_EQ(in.GetMetricKey(0), pid);
    return &in;
  }
  void NoErrors() {
    EXPECT_TRUE(ui.boxes.empty()) << testing::PrintToString(ui.boxes);
    EXPECT_TRUE(ui.beeps.empty());
  }

  testkit::InstallTree tree_;
  testkit::QorServer server_{tree_};
  testkit::Session client_;
  testkit::UiRecorder ui;
  CTarnBasicMonitorHost host;
  vzk::ui::MainFrame main;
  vzk::ui::App app;
  std::unique_ptr<QTimer> pump_;
};

}  // namespace host_windows
