// The host windows of the console's default configuration, opened as the console opens them
// from the databases the build makes, on the collections of the real NUV agent under the real
// server: each window's controls bind to the agent's columns without an error, and what they
// show matches the host's own tools (ps, free, df, /proc/diskstats).
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "monitor_template.h"
#include "tarngrid_ctrl.h"
#include "tarngrph_ctrl.h"
#include "testkit/host_tools.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "tmsg/data_object.h"
#include "tsl/cfg.h"
#include "vzk/ole/registration.h"
#include "vzk/ui/document.h"
#include "vzk/ui/frame.h"
#include "vzkmon/icon_array.h"
#include "vzkmon/monitor_host.h"
#include "vzkmon/qxmon_cntr_item.h"
#include "vzkmon/qxmon_doc.h"

namespace {

namespace fs = std::filesystem;

class HostWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* module : {TARNGRID_MODULE, TARNGRPH_MODULE}) {
      std::string error;
      const VzkOleModule* m = vzk::ole::LoadModule(module, &error);
      ASSERT_NE(m, nullptr) << error;
      ASSERT_EQ(m->DllRegisterServer(), 0) << module;
    }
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

// A process of the test's own in the processes grid with its id, parent and command; a double
// click on its row opens the window of that process, whose graph follows that row.
TEST_F(HostWindows, ProcessesAndTheWindowOfOneProcess) {
  testkit::Child sleeper({"sleep", "308.5"});
  ASSERT_GT(sleeper.pid(), 0);
  const std::string pid = std::to_string(sleeper.pid());
  CTarnQXMonDoc* d = Open("PROCESSES");
  ASSERT_NE(d, nullptr) << testing::PrintToString(ui.boxes);
  EXPECT_EQ(d->FirstView()->Title(), "Processes <QORT.LINUX>");
  auto* g = Control<CTarngridCtrl>(d);
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(HasRows(g)) << tree_.Log("NUV");
  const auto rows = Rows(g);
  ASSERT_EQ(rows.count(pid), 1u) << "rows " << rows.size();
  // Pid, parent, user, command, memory, CPU seconds, CPU per second.
  const std::vector<std::string>& row = rows.at(pid);
  ASSERT_EQ(row.size(), 7u);
  EXPECT_EQ(row[1], std::to_string(getpid()));
  EXPECT_EQ(row[3], "sleep 308.5");
  const auto ps = testkit::RunTool({"ps", "-o", "pid=", "-e"});
  const long psRows = static_cast<long>(testkit::SplitLines(ps.out).size());
  EXPECT_NEAR(g->RowCount(), psRows, 10 + psRows / 10);

  // The sleeper's row, found again by its key, double-clicked.
  long index = -1;
  for (long r = 0; r < g->RowCount() && index < 0; ++r)
    if (g->View()->DataCell(0).Text(g->DataSource(), r) == pid) index = r;
  ASSERT_GE(index, 0);
  auto* area = qobject_cast<QAbstractScrollArea*>(d->Items()[0]->GetInPlaceWindow());
  ASSERT_NE(area, nullptr);
  area->resize(900, 600);
  g->OnScrollMessage(true, GridScrollCode::kThumbPosition, static_cast<int>(index));
  g->OnScrollMessage(true, GridScrollCode::kEndScroll);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const long first = g->FirstRow();
    const QRect cell = g->View()->DataCell(1).Rect();
    const QPoint at(cell.center().x(), cell.top() + static_cast<int>((index - first) * g->View()->RowPitch()) + 2);
    QTest::mouseDClick(area->viewport(), Qt::LeftButton, {}, at);
    return app.Documents().size() == 2;
  }, 30000)) << "row " << index << " first " << g->FirstRow() << " boxes " << testing::PrintToString(ui.boxes)
             << " docs " << app.Documents().size();
  auto* detail = dynamic_cast<CTarnQXMonDoc*>(app.Documents().back());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->GetWindowName(), "PROCESS");
  EXPECT_EQ(detail->GetWindowParms(), "CFGWND_ID_WINDOW=PROCESS;ROW=" + pid + ";CFGCTL_GRAPH_LIST_ID_SERIES={PROCESSES." +
                                          pid + ".CPURATE,DOUBLE,LTRED,SOLID,CPU seconds per second};");
  EXPECT_EQ(detail->FirstView()->Title(), "Process " + pid + " <QORT.LINUX>");
  // The graph plots that process's row: its series is keyed by the process id.
  auto* graph = Control<CTARNGrphCtrl>(detail);
  ASSERT_NE(graph, nullptr);
  const CIntervals& in = graph->Intervals();
  ASSERT_TRUE(QTest::qWaitFor([&] { return in.GetNumMetrics() == 1 && in.GetNumTimes() >= 1; }, 60000))
      << tree_.Log("NUV");
  EXPECT_EQ(in.GetMetricKey(0), pid);
  EXPECT_EQ(in.GetMetricColumnName(0), "CPURATE");
  EXPECT_EQ(in.GetMetricLabel(0), "CPU seconds per second");
  EXPECT_GE(in.GetValue(0, in.GetNumTimes() - 1), 0);
  NoErrors();
}

// The host's figures: the memory capacity as free -b gives it; the processor graph's series.
TEST_F(HostWindows, HostFiguresAndTheProcessorGraph) {
  CTarnQXMonDoc* d = Open("HOSTFIGURES");
  ASSERT_NE(d, nullptr);
  auto* g = Control<CTarngridCtrl>(d);
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(HasRows(g, 20)) << tree_.Log("NUV");
  const auto rows = Rows(g);
  ASSERT_EQ(rows.count("MemoryCapacity"), 1u);
  double memTotal = 0;
  for (const std::string& line : testkit::SplitLines(testkit::RunTool({"free", "-b"}).out)) {
    const auto w = testkit::SplitWords(line);
    if (w.size() >= 2 && w[0] == "Mem:") memTotal = std::stod(w[1]);
  }
  EXPECT_NEAR(std::stod(rows.at("MemoryCapacity")[1]), memTotal, 4096);
  EXPECT_EQ(rows.at("CPUCount")[1], std::to_string(sysconf(_SC_NPROCESSORS_ONLN)));

  CTarnQXMonDoc* cpu = Open("CPU");
  ASSERT_NE(cpu, nullptr);
  auto* graph = Control<CTARNGrphCtrl>(cpu);
  ASSERT_NE(graph, nullptr);
  const CIntervals& in = graph->Intervals();
  ASSERT_TRUE(QTest::qWaitFor([&] { return in.GetNumMetrics() == 3 && in.GetNumTimes() >= 1; }, 60000))
      << tree_.Log("NUV");
  // Processor, memory and swap use in percent, by the figures' row keys; memory is in use.
  EXPECT_EQ(in.GetMetricKey(0) + " " + in.GetMetricKey(1) + " " + in.GetMetricKey(2), "10 30 40");
  const int32_t last = in.GetNumTimes() - 1;
  EXPECT_GE(in.GetValue(0, last), 0);
  EXPECT_LE(in.GetValue(0, last), 100);
  EXPECT_GT(in.GetValue(1, last), 0);
  EXPECT_LE(in.GetValue(1, last), 100);
  NoErrors();
}

// Disks as /proc/diskstats names them; file systems of the agent with the sizes df gives.
TEST_F(HostWindows, DisksAndFileSystems) {
  CTarnQXMonDoc* d = Open("DISKS");
  ASSERT_NE(d, nullptr);
  auto* disks = Control<CTarngridCtrl>(d);
  ASSERT_NE(disks, nullptr);
  CTarnQXMonDoc* f = Open("FILESYSTEMS");
  ASSERT_NE(f, nullptr);
  auto* fs = Control<CTarngridCtrl>(f);
  ASSERT_NE(fs, nullptr);
  ASSERT_TRUE(HasRows(fs)) << tree_.Log("NUV");
  ASSERT_TRUE(QTest::qWaitFor([&] { return disks->DataSource() != nullptr; }, 60000)) << tree_.Log("NUV");
  std::set<std::string> devices;
  for (const std::string& line : testkit::SplitLines(testkit::ReadWholeFile("/proc/diskstats"))) {
    const auto w = testkit::SplitWords(line);
    if (w.size() > 2) devices.insert(w[2]);
  }
  for (const auto& [device, cells] : Rows(disks)) EXPECT_EQ(devices.count(device), 1u) << device;

  // Mounted on, type, size, used, the bar: every mount point df knows has df's size.
  std::map<std::string, std::string> dfSize;
  for (const std::string& line : testkit::SplitLines(testkit::RunTool({"df", "-k", "--output=target,size"}).out)) {
    const auto w = testkit::SplitWords(line);
    if (w.size() == 2) dfSize[w[0]] = w[1];
  }
  int compared = 0;
  for (const auto& [mount, cells] : Rows(fs)) {
    ASSERT_EQ(cells.size(), 5u);
    if (dfSize.count(mount) == 0) continue;
    EXPECT_EQ(cells[2], dfSize.at(mount)) << mount;
    ++compared;
  }
  EXPECT_GT(compared, 0);
  NoErrors();
}

}  // namespace
