// The processor graph of the default configuration against the command console: the CPU
// window opened as the console opens it (offscreen) on the real NUV agent's GLOBALSTATS
// collection, and beside it the command console (tools/console) logged in to the same server,
// attached to the same collection with the same synchronisation interval. Each interval the
// two have (by its time) carries in the graph the values that the console prints for it.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>
#include <iomanip>
#include <map>
#include <sstream>

#include "host_windows_fixture.h"

namespace {

class ProcessorGraph : public host_windows::HostWindows {};

// The intervals the console printed ("Interval Count: n, at:<time>" and the rows after the
// heading and its dashes), each row's cells by the columns' headings, by the time.
using PrintedRows = std::map<std::string, std::map<std::string, std::string>>;  // MetricID -> heading -> text
std::map<int64_t, PrintedRows> PrintedIntervals(const std::string& out) {
  std::map<int64_t, PrintedRows> intervals;
  const std::vector<std::string> lines = testkit::SplitLines(out);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t at = line.find(", at:");
    if (line.rfind("Interval Count: ", 0) != 0 || at == std::string::npos) continue;
    std::tm tm{};
    std::istringstream when(line.substr(at + 5));
    when >> std::get_time(&tm, "%a %b %d %H:%M:%S %Y");
    if (when.fail()) continue;
    const int64_t time = static_cast<int64_t>(timegm(&tm));
    // The heading line, the dashes under it, then the rows up to an empty line.
    size_t h = i + 1;
    while (h < lines.size() && lines[h].empty()) ++h;
    if (h + 1 >= lines.size() || lines[h + 1].rfind("-", 0) != 0) continue;
    const std::string& heading = lines[h];
    const std::string& dashes = lines[h + 1];
    std::vector<std::pair<size_t, size_t>> spans;  // [from, to) of each column
    for (size_t p = 0; p < dashes.size();) {
      const size_t from = dashes.find('-', p);
      if (from == std::string::npos) break;
      size_t to = dashes.find(' ', from);
      if (to == std::string::npos) to = dashes.size();
      spans.emplace_back(from, to);
      p = to;
    }
    auto cell = [](const std::string& l, std::pair<size_t, size_t> s) {
      std::string t = s.first < l.size() ? l.substr(s.first, s.second - s.first) : std::string();
      t.erase(0, std::min(t.find_first_not_of(' '), t.size()));
      t.erase(t.find_last_not_of(' ') + 1);
      return t;
    };
    PrintedRows rows;
    for (size_t r = h + 2; r < lines.size() && !lines[r].empty(); ++r) {
      std::map<std::string, std::string> cells;
      for (const auto& s : spans) cells[cell(heading, s)] = cell(lines[r], s);
      rows[cells["MetricID"]] = cells;
    }
    intervals[time] = rows;
  }
  return intervals;
}

TEST_F(ProcessorGraph, EachIntervalOfTheProcessorGraphIsWhatTheCommandConsolePrints) {
  ASSERT_EQ(TDATA_SetSynchInterval(client_.get(), nullptr, 2), 0);
  CTarnQXMonDoc* cpu = Open("CPU");
  ASSERT_NE(cpu, nullptr);
  auto* graph = Control<CTARNGrphCtrl>(cpu);
  ASSERT_NE(graph, nullptr);

  // The login in the command file, readable by this user only.
  const std::string commands = tree_.root() + "/graph.txt";
  {
    std::ofstream file(commands);
    ASSERT_EQ(chmod(commands.c_str(), 0600), 0);
    file << "ADMIN\n" << testkit::kAdminPassword << "\nSET SYNCH = 2\n"
         << "OPEN QORT.NUV.QORT.LINUX.GLOBALSTATS\n\nWAIT 20\nEXIT\n";
  }
  auto p = tree_.Start({testkit::RootProgram("console"), "-f", commands, "127.0.0.1," + std::to_string(server_.port())},
                       {}, "console.out", tree_.root());
  int status = 0;
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.Wait(0, &status) == 0; }, 120000));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << tree_.Output("console.out");
  const std::string out = tree_.Output("console.out");
  const std::map<int64_t, PrintedRows> printed = PrintedIntervals(out);
  ASSERT_GE(printed.size(), 3u) << out;

  // Processor, memory and swap use by their figures' row keys. An interval is the span from
  // the one before it: a rate over it is the same in both only when both have that span.
  const CIntervals& in = graph->Intervals();
  ASSERT_EQ(in.GetNumMetrics(), 3);
  int compared = 0;
  for (int32_t t = 1; t < in.GetNumTimes(); ++t) {
    const auto end = printed.find(in.GetTime(t));
    if (end == printed.end() || end == printed.begin() || std::prev(end)->first != in.GetTime(t - 1)) continue;
    ++compared;
    for (int32_t m = 0; m < in.GetNumMetrics(); ++m) {
      const std::string key = in.GetMetricKey(m);
      ASSERT_EQ(end->second.count(key), 1u) << "no row " << key << " at " << end->first << "\n" << out;
      const std::string text = end->second.at(key).at("CURRENTVALUE");
      // The graph's value written as the console writes it, to as many decimals.
      const size_t point = text.find('.');
      const int decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
      char mine[64];
      std::snprintf(mine, sizeof mine, "%.*f", decimals, in.GetValue(m, t));
      EXPECT_EQ(mine, text) << in.GetMetricLabel(m) << " of the interval from " << in.GetTime(t - 1) << " to "
                            << in.GetTime(t);
    }
  }
  // Both sessions are synchronised every 2 seconds on the same clock: most spans are shared.
  EXPECT_GE(compared, 3) << out;
  // The window as it draws itself, kept in the test folder to be looked at.
  main.resize(900, 600);
  main.show();
  QMdiSubWindow* sub = cpu->FirstFrame()->SubWindow();
  sub->resize(560, 320);
  EXPECT_TRUE(sub->grab().save(QString::fromStdString(std::string(VZK_TEST_BIN_DIR) + "/vzkmon_processor_graph.png")));
  NoErrors();
}

}  // namespace
