// The host windows of the console's default configuration, opened as the console opens them
// from the databases the build makes, on the collections of the real NUV agent under the real
// server: each window's controls bind to the agent's columns without an error, and what they
// show matches the host's own tools (ps, free, df, /proc/diskstats) and a file the test writes.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <fstream>

#include "host_windows_fixture.h"

namespace {

using host_windows::HostWindows;

// Each process of a ps snapshot: its parent and its start time.
struct PsEntry {
  long ppid;
  std::string started;
};
std::map<long, PsEntry> PsSnapshot() {
  std::map<long, PsEntry> out;
  for (const std::string& line : testkit::SplitLines(testkit::RunTool({"ps", "-eo", "pid=,ppid=,lstart="}).out)) {
    const auto w = testkit::SplitWords(line);
    if (w.size() < 3) continue;
    std::string started;
    for (size_t i = 2; i < w.size(); ++i) started += w[i] + " ";
    out[std::stol(w[0])] = {std::stol(w[1]), started};
  }
  return out;
}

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
  EXPECT_EQ(detail->GetWindowParms(), "CFGWND_ID_WINDOW=PROCESS;ROW=" + pid + ";CFGCTL_GRAPH_LIST_ID_SERIES={PROCESSES." +
                                          pid + ".CPURATE,DOUBLE,LTRED,SOLID,CPU seconds per second};");
  // The graph plots that process's row: its series is keyed by the process id.
  const CIntervals* in = ProcessWindowGraph(pid);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->GetMetricColumnName(0), "CPURATE");
  EXPECT_EQ(in->GetMetricLabel(0), "CPU seconds per second");
  EXPECT_GE(in->GetValue(0, in->GetNumTimes() - 1), 0);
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

// The memory form shows the one row of the host's figures that its data object keeps: the
// memory capacity, which is free -b's total in whole pages of the agent's page size.
TEST_F(HostWindows, TheMemoryFormShowsTheMemoryCapacity) {
  CTarnQXMonDoc* d = Open("MEMORY");
  ASSERT_NE(d, nullptr) << testing::PrintToString(ui.boxes);
  EXPECT_EQ(d->FirstView()->Title(), "Memory <QORT.LINUX>");
  auto* form = Control<CTARNFormCtrl>(d);
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return form->DataSource() != nullptr && form->HasBuffer() && form->DataSource()->GetRowCount() >= 1; },
      60000))
      << tree_.Log("NUV");
  // The required filter leaves the one row of the twenty.
  EXPECT_EQ(form->DataSource()->GetRowCount(), 1);
  ASSERT_EQ(form->Ranges().size(), 1u);
  const CTarnFormViewRange& r = *form->Ranges()[0];
  ASSERT_EQ(r.ColumnCount(), 2);
  EXPECT_EQ(r.DataCell(0).Text(form->DataSource(), 0), "MemoryCapacity");
  double memTotal = 0;
  for (const std::string& line : testkit::SplitLines(testkit::RunTool({"free", "-b"}).out)) {
    const auto w = testkit::SplitWords(line);
    if (w.size() >= 2 && w[0] == "Mem:") memTotal = std::stod(w[1]);
  }
  ASSERT_GT(memTotal, 0);
  const std::string shown = r.DataCell(1).Text(form->DataSource(), 0);
  EXPECT_EQ(shown.find_first_not_of("0123456789"), std::string::npos) << shown;
  EXPECT_LE(std::stod(shown), memTotal);
  EXPECT_GT(std::stod(shown), memTotal - sysconf(_SC_PAGESIZE)) << shown;
  NoErrors();
}

// The process tree: every box of a process that lives through the round (in a ps snapshot
// before and after it, same pid, start time and parent) hangs under the parent ps gives, and
// the test's own child is a box under the test with its command as the label; a double click
// on that box opens the window of that process.
TEST_F(HostWindows, TheProcessTreeHangsEachProcessUnderItsParent) {
  testkit::Child sleeper({"sleep", "308.7"});
  ASSERT_GT(sleeper.pid(), 0);
  const std::map<long, PsEntry> before = PsSnapshot();
  CTarnQXMonDoc* d = Open("PROCESSTREE");
  ASSERT_NE(d, nullptr) << testing::PrintToString(ui.boxes);
  EXPECT_EQ(d->FirstView()->Title(), "Process Tree <QORT.LINUX>");
  auto* tree = Control<CTARNTreeCtrl>(d);
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tree->Nodes().Count() > 0; }, 60000)) << tree_.Log("NUV");
  const std::map<long, PsEntry> after = PsSnapshot();
  const CTarnTreeNodeTable& nodes = tree->Nodes();

  std::map<long, long> entryOf;
  for (long i = 0; i < nodes.Count(); ++i) {
    const CTarnTreeNode& n = nodes.At(i);
    EXPECT_FALSE(n.IsDeadlock()) << n.cycleId;
    entryOf[n.nodeId] = i;
  }
  int compared = 0;
  for (const auto& [pid, was] : before) {
    const auto now = after.find(pid);
    if (now == after.end() || now->second.started != was.started || now->second.ppid != was.ppid) continue;
    const auto e = entryOf.find(pid);
    if (e == entryOf.end()) continue;  // started just before the first snapshot, after the agent's
    EXPECT_EQ(nodes.At(e->second).parentId, was.ppid) << "process " << pid;
    ++compared;
  }
  EXPECT_GT(compared, static_cast<int>(before.size()) / 2) << "of " << before.size();
  // Each drawn box's line runs to the box of its parent.
  for (const auto& step : nodes.DrawOrder()) {
    if (step.parent < 0) continue;
    EXPECT_EQ(nodes.At(step.parent).nodeId, nodes.At(step.entry).parentId) << nodes.At(step.entry).nodeId;
  }
  const auto me = entryOf.find(sleeper.pid());
  ASSERT_NE(me, entryOf.end());
  EXPECT_EQ(nodes.At(me->second).parentId, getpid());
  EXPECT_STREQ(nodes.At(me->second).label, "sleep 308.7");

  // A double click on the child's box (found again each time: a new round may move it,
  // scrolled into the view) opens the window of that process.
  auto* area = qobject_cast<QAbstractScrollArea*>(d->Items()[0]->GetInPlaceWindow());
  ASSERT_NE(area, nullptr);
  main.show();
  d->FirstFrame()->SubWindow()->resize(900, 600);
  ASSERT_TRUE(QTest::qWaitFor([&] { return area->viewport()->height() > 200; }, 30000)) << area->viewport()->height();
  const std::string pid = std::to_string(sleeper.pid());
  QPoint at;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const CTarnTreeNodeTable& now = tree->Nodes();
    for (long i = 0; i < now.Count(); ++i) {
      const CTarnTreeNode& n = now.At(i);
      if (n.nodeId != sleeper.pid()) continue;
      area->horizontalScrollBar()->setValue(n.left - 20);
      area->verticalScrollBar()->setValue(n.top - 20);
      at = QPoint((n.left + n.right) / 2, (n.top + n.bottom) / 2) - tree->ScrollPos();
      if (!area->viewport()->rect().contains(at)) return false;
      QTest::mouseDClick(area->viewport(), Qt::LeftButton, {}, at);
      return app.Documents().size() == 2;
    }
    return false;
  }, 30000)) << "at " << at.x() << "," << at.y() << " clicked row " << tree->ClickedRow() << " boxes "
             << testing::PrintToString(ui.boxes);
  EXPECT_NE(ProcessWindowGraph(pid), nullptr);
  NoErrors();
}

// The QOR's log window: lines the test appends to the QOR's log show, one line each, after
// what it showed before, and the lines of a later append follow them.
TEST_F(HostWindows, TheQorLogWindowShowsTheLinesAppendedToTheLog) {
  CTarnQXMonDoc* d = Open("QORLOG");
  ASSERT_NE(d, nullptr) << testing::PrintToString(ui.boxes);
  EXPECT_EQ(d->FirstView()->Title(), "QOR Log <QORT.LINUX>");
  auto* ctrl = Control<tarnctl::CTarnDisplayCtrl>(d);
  ASSERT_NE(ctrl, nullptr);
  auto* edit = qobject_cast<QPlainTextEdit*>(d->Items()[0]->GetInPlaceWindow());
  ASSERT_NE(edit, nullptr);
  // The collection is prepared, its reading begun at the log's end, once its columns are here.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ctrl->DataSource() != nullptr; }, 60000)) << tree_.Log("NUV");
  auto lines = [&] { return testkit::SplitLines(edit->toPlainText().toStdString()); };
  auto append = [&](const std::vector<std::string>& add) {
    std::string text;
    for (const std::string& l : add) text += l + "\n";
    std::ofstream(tree_.LogPath("QOR"), std::ios::app | std::ios::binary) << text;
  };
  // The test's lines in the order shown, whatever the QOR writes between them.
  auto ours = [&] {
    std::vector<std::string> out;
    for (const std::string& l : lines())
      if (l.rfind("host windows test ", 0) == 0) out.push_back(l);
    return out;
  };
  const std::string tag = "host windows test " + std::to_string(getpid());
  const std::vector<std::string> first = {tag + " line 1", tag + " line 2 with; {braces} and 'quotes'"};
  append(first);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ours() == first; }, 60000))
      << edit->toPlainText().toStdString() << tree_.Log("NUV");
  const std::vector<std::string> second = {tag + " line 3"};
  append(second);
  std::vector<std::string> all = first;
  all.insert(all.end(), second.begin(), second.end());
  EXPECT_TRUE(QTest::qWaitFor([&] { return ours() == all; }, 60000)) << edit->toPlainText().toStdString();
  NoErrors();
}

}  // namespace
