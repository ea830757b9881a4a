// The host windows of the console's default configuration, opened as the console opens them
// from the databases the build makes, on the collections of the real NUV agent under the real
// server: each window's controls bind to the agent's columns without an error, and what they
// show matches the host's own tools (ps, free, df, /proc/diskstats).
#include "host_windows_fixture.h"

namespace {

using host_windows::HostWindows;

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

  // The sleeper's row, found by its key each time (a new round may move it), scrolled to the
  // top and double-clicked.
  auto* area = qobject_cast<QAbstractScrollArea*>(d->Items()[0]->GetInPlaceWindow());
  ASSERT_NE(area, nullptr);
  main.show();
  d->FirstFrame()->SubWindow()->resize(900, 600);
  ASSERT_TRUE(QTest::qWaitFor([&] { return area->viewport()->height() > 200; }, 30000)) << area->viewport()->height();
  long index = -1;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    index = -1;
    for (long r = 0; r < g->RowCount() && index < 0; ++r)
      if (g->View()->DataCell(0).Text(g->DataSource(), r) == pid) index = r;
    if (index < 0) return false;
    g->OnScrollMessage(true, GridScrollCode::kThumbPosition, static_cast<int>(index));
    g->OnScrollMessage(true, GridScrollCode::kEndScroll);
    const QRect cell = g->View()->DataCell(1).Rect();
    const QPoint at(cell.center().x(), cell.top() + static_cast<int>((index - g->FirstRow()) * g->View()->RowPitch()) + cell.height() / 2);
    QTest::mouseDClick(area->viewport(), Qt::LeftButton, {}, at);
    return app.Documents().size() == 2;
  }, 30000)) << "row " << index << " first " << g->FirstRow() << " hit " << g->LastHit().kind << " "
             << g->LastHit().row << " boxes " << testing::PrintToString(ui.boxes);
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
