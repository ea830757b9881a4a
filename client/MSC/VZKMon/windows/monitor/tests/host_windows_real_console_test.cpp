// The real console program over the host windows of its default configuration, on a real X
// server: vzkmon logged in with -A, -U and -P to the real server, whose real NUV agent collects
// this machine's figures, opens a workspace of the processes and file systems windows. What it
// shows is read off a screenshot of the screen, the only window on its data: the texts that ps
// and df give are drawn in the grid's font and cell boxes in this process (on the same X
// server) and compared with each cell's pixels; a twin of each grid's view, built from the
// same definitions, gives the cells' rectangles and finds the grid by its heading row. The
// picture stays in the test folder to be looked at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "grid_view_range.h"
#include "tarnctl/font_struct.h"
#include "real_console_fixture.h"
#include "testkit/console_program.h"
#include "testkit/host_tools.h"
#include "testkit/screen_text.h"
#include "testkit/screenshot.h"
#include "vzk/ole/font_object.h"
#include "vzk/ole/property_frame.h"
#include "vzk/ole/registration.h"
#include "vzkmon/col_def.h"
#include "vzkmon/ctl_def_grid.h"
#include "vzkmon/entity.h"

namespace {

// A cell's text is the candidate's when at most this many of its pixels differ.
constexpr long kSamePixels = 2;

// The grid of a window of the definitions as the grid control lays it out for its first row
// and column, with its stock fonts: its heading row drawn, and the box of each cell's text.
class GridTwin {
 public:
  bool Load(const std::string& cfg, const std::string& window) {
    const CTarnCEntity host("QORT", "NUV", "QORT", "LINUX", "NUV", "1.0", "", "", "");
    if (!def_.Load(cfg, host, window, "0.0", "GRID1")) return false;
    view_ = std::make_unique<CTarnGridViewRange>(def_.GetColDefArray(), def_.GetHdgHeight(), def_.GetDataHeight(),
                                                 def_.GetDisplayTitle(), def_.GetTitleText());
    hdgFont_ = vzk::ole::ToQFont(*vzk::ole::FontObject::Create(tarnctl::StockFont(700)));
    dataFont_ = vzk::ole::ToQFont(*vzk::ole::FontObject::Create(tarnctl::StockFont(400)));
    return true;
  }
  const CTarnGridViewRange& view() const { return *view_; }
  const QFont& dataFont() const { return dataFont_; }
  // The corner and the headings of the first `columns` columns, from the grid's top left.
  QImage Heading(int columns) const {
    const QRect last = view_->HdgCell(columns - 1).Rect();
    const QRect r(QPoint(0, view_->Corner().Rect().top()), last.bottomRight());
    QImage img(r.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.translate(-r.topLeft());
    view_->Draw(&p, r, r, hdgFont_, dataFont_, nullptr, 0, 0, 0, false, 0);
    return img;
  }
  QPoint HeadingAt() const { return QPoint(0, view_->Corner().Rect().top()); }
  // Row `row`'s heading cell and the box of its text in column c, from the grid's top left.
  QRect RowHeading(long row) const {
    return view_->RowHdgTemplate().Rect().translated(0, static_cast<int>(row * view_->RowPitch()));
  }
  QRect TextBox(int c, long row) const {
    return view_->DataCell(c).Rect().adjusted(3, 3, -3, -3).translated(0, static_cast<int>(row * view_->RowPitch()));
  }
  int Flags(int c) const { return CTarnAlignFlags(*view_->DataCell(c).Column()->GetAlign(), false); }
  QImage Text(int c, const std::string& text) const {
    return testkit::TextPicture(TextBox(c, 0).size(), dataFont_, Flags(c), text);
  }
  // The raised heading cell of a row, as each row draws it.
  QImage RowHeadingPicture() const {
    const QRect r = RowHeading(0);
    QImage img(r.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.translate(-r.topLeft());
    CTarnGridViewCell cell = view_->RowHdgTemplate();
    cell.DrawBackground(&p, 0);
    return img;
  }

 private:
  CTarnCCtlDefGrid def_;
  std::unique_ptr<CTarnGridViewRange> view_;
  QFont hdgFont_, dataFont_;
};

// ---- what ps and df say

// A process of a ps snapshot: its start time (the pid with it names one process), parent,
// user and command line.
struct Proc {
  std::string start, ppid, user, args;
};
using PsSnapshot = std::map<std::string, Proc>;  // by pid

PsSnapshot Ps() {
  PsSnapshot out;
  const testkit::ToolRun r = testkit::RunTool({"ps", "-eww", "-o", "pid=,ppid=,lstart=,user:64=,args="});
  for (const std::string& line : testkit::SplitLines(r.out)) {
    std::istringstream in(line);
    std::string pid, w[5];
    Proc p;
    if (!(in >> pid >> p.ppid >> w[0] >> w[1] >> w[2] >> w[3] >> w[4] >> p.user)) continue;
    p.start = w[0] + " " + w[1] + " " + w[2] + " " + w[3] + " " + w[4];
    std::getline(in, p.args);
    p.args.erase(0, std::min(p.args.find_first_not_of(' '), p.args.size()));
    out[pid] = p;
  }
  return out;
}

std::string HostName() {
  char buf[256] = {};
  gethostname(buf, sizeof buf - 1);
  return buf;
}

bool Defunct(const Proc& p) {
  static const std::string kMark = " <defunct>";
  return p.args.size() >= kMark.size() && p.args.compare(p.args.size() - kMark.size(), kMark.size(), kMark) == 0;
}

// The texts a process's cells may show: its parent, its user as the agent names it (the
// computer's name, two backslashes, the account), its command line as far as the agent keeps
// it (63 characters); ps shows a process without a command line (a kernel thread) by its
// name in brackets, the grid leaves the cell empty.
std::set<std::string> CellTexts(int column, const Proc& p, const std::string& host) {
  switch (column) {
    case 1: return {p.ppid};
    case 2: return {(host.substr(0, 63) + "\\\\" + p.user).substr(0, 63)};
    default: {
      std::set<std::string> out{p.args.substr(0, 63)};
      if (p.args.size() > 2 && p.args.front() == '[' && p.args.back() == ']') out.insert("");
      return out;
    }
  }
}

// df runs, each mount point's sizes, types and the least and most used: the first before the
// windows open, the last after the screenshot, and back to back in between (a busy disk's use
// goes up and down within a second).
class DfRuns {
 public:
  struct Fs {
    std::set<std::string> sizes, types;
    long long least = std::numeric_limits<long long>::max(), most = -1;
  };
  ~DfRuns() { Stop(); }
  void Take() {
    const testkit::ToolRun r = testkit::RunTool({"df", "-k", "-a", "--output=size,used,fstype,target"});
    const std::lock_guard<std::mutex> hold(lock_);
    for (const std::string& line : testkit::SplitLines(r.out)) {
      std::istringstream in(line);
      std::string size, used, type, target;
      if (!(in >> size >> used >> type) || size.find_first_not_of("0123456789") != std::string::npos ||
          used.find_first_not_of("0123456789") != std::string::npos)
        continue;
      std::getline(in, target);
      target.erase(0, std::min(target.find_first_not_of(' '), target.size()));
      Fs& fs = seen_[target];
      fs.sizes.insert(size);
      fs.types.insert(type);
      fs.least = std::min(fs.least, std::stoll(used));
      fs.most = std::max(fs.most, std::stoll(used));
    }
  }
  void Start() {
    thread_ = std::thread([this] {
      while (!stop_) Take();
    });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::set<std::string> Targets() const {
    const std::lock_guard<std::mutex> hold(lock_);
    std::set<std::string> out;
    for (const auto& [target, fs] : seen_) out.insert(target);
    return out;
  }
  Fs Of(const std::string& target) const {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto it = seen_.find(target);
    return it == seen_.end() ? Fs{} : it->second;
  }

 private:
  mutable std::mutex lock_;
  std::map<std::string, Fs> seen_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// ---- the grids in a screenshot

// Where a grid's heading row lies in a screenshot (its top left corner; (-1, -1) when it is
// not there once) and the rows below it shown whole: a row is whole while its raised heading
// cell is.
class GridPage {
 public:
  explicit GridPage(const GridTwin& twin, int columns) : twin_(twin), heading_(twin.Heading(columns)) {}
  bool Find(const QImage& shot) {
    rows_ = 0;
    const std::vector<QPoint> at = testkit::FindPicture(shot, heading_, kSamePixels);
    origin_ = at.size() == 1 ? at[0] - twin_.HeadingAt() : QPoint(-1, -1);
    if (at.size() != 1) return false;
    const QImage cell = twin_.RowHeadingPicture();
    for (;; ++rows_) {
      const QRect h = twin_.RowHeading(rows_).translated(origin_);
      if (h.bottom() >= shot.height() || testkit::PixelsApart(shot, h.topLeft(), cell) > kSamePixels) break;
    }
    // Below the last row the grid is white.
    const QPoint below = twin_.RowHeading(rows_).translated(origin_).topLeft() + QPoint(2, 2);
    last_ = shot.rect().contains(below) && shot.pixel(below) == qRgb(255, 255, 255);
    return true;
  }
  long rows() const { return rows_; }
  // Whether the grid's last row is on the page.
  bool last() const { return last_; }
  std::string where() const { return std::to_string(origin_.x()) + "," + std::to_string(origin_.y()); }
  // The middle of the corner cell, on the screen.
  QPoint Corner() const { return origin_ + twin_.view().Corner().Rect().center(); }
  QRect Box(int column, long row) const { return twin_.TextBox(column, row).translated(origin_); }
  // Pixels apart of box and the nearest of the texts, and that text.
  std::pair<long, std::string> Nearest(const QImage& shot, int column, long row,
                                       const std::set<std::string>& texts) const {
    std::pair<long, std::string> best{std::numeric_limits<long>::max(), ""};
    for (const std::string& t : texts) {
      const long a = testkit::PixelsApart(shot, Box(column, row).topLeft(), twin_.Text(column, t));
      if (a < best.first) best = {a, t};
    }
    return best;
  }

 protected:
  const GridTwin& twin_;
  QImage heading_;
  QPoint origin_{-1, -1};
  long rows_ = 0;
  bool last_ = false;
};

// The processes grid: each whole row's pid read among the pids of the first ps snapshot.
// The pages read are kept with their pictures, to be judged once the last ps snapshot is
// taken.
class ProcessesPage : public GridPage {
 public:
  ProcessesPage(const GridTwin& twin, const PsSnapshot& known) : GridPage(twin, 4) {
    for (const auto& [pid, p] : known) {
      pids_.push_back(pid);
      pidPictures_.push_back(twin.Text(0, pid));
    }
  }
  bool Read(const QImage& shot) {
    rowPids_.clear();
    if (!Find(shot)) return false;
    for (long r = 0; r < rows_; ++r) {
      const testkit::TextMatch m = testkit::BestText(shot, Box(0, r), pidPictures_);
      rowPids_.push_back(m.index >= 0 && m.apart <= kSamePixels ? pids_[static_cast<size_t>(m.index)] : "");
    }
    return true;
  }
  long Recognised() const {
    return static_cast<long>(
        std::count_if(rowPids_.begin(), rowPids_.end(), [](const std::string& p) { return !p.empty(); }));
  }
  // The first pid read on the page, empty when none was.
  std::string Top() const {
    const auto it = std::find_if(rowPids_.begin(), rowPids_.end(), [](const std::string& p) { return !p.empty(); });
    return it == rowPids_.end() ? std::string() : *it;
  }
  // The page read last, kept with its picture.
  void Keep(const QImage& shot) { pages_.push_back(Page{shot, origin_, rowPids_}); }
  size_t pages() const { return pages_.size(); }

  // Each row of a process that both snapshots hold with the same start time shows its
  // parent, user and command (as either snapshot gives them). The pids judged.
  std::set<std::string> Judge(const PsSnapshot& before, const PsSnapshot& after, const std::string& host) {
    std::set<std::string> judged;
    for (const Page& page : pages_) {
      origin_ = page.origin;
      std::set<std::string> seen;
      for (size_t r = 0; r < page.pids.size(); ++r) {
        const std::string& pid = page.pids[r];
        if (pid.empty() || after.count(pid) == 0 || before.at(pid).start != after.at(pid).start) continue;
        judged.insert(pid);
        EXPECT_TRUE(seen.insert(pid).second) << "pid " << pid << " shown twice on a page";
        // A process that died since (ps names it "<defunct>") may still show the command it ran.
        const bool died = Defunct(before.at(pid)) || Defunct(after.at(pid));
        for (int c = 1; c <= (died ? 2 : 3); ++c) Check(page.shot, c, static_cast<long>(r), pid, before, after, host);
      }
    }
    return judged;
  }

 private:
  struct Page {
    QImage shot;
    QPoint origin;
    std::vector<std::string> pids;
  };
  void Check(const QImage& shot, int c, long r, const std::string& pid, const PsSnapshot& before,
             const PsSnapshot& after, const std::string& host) const {
    std::set<std::string> want = CellTexts(c, before.at(pid), host);
    for (const std::string& t : CellTexts(c, after.at(pid), host)) want.insert(t);
    const auto [apart, text] = Nearest(shot, c, r, want);
    if (apart <= kSamePixels) return;
    // What the cell shows instead, among every process's texts of that column.
    std::set<std::string> all;
    for (const PsSnapshot* s : {&before, &after})
      for (const auto& [other, p] : *s)
        for (const std::string& t : CellTexts(c, p, host)) all.insert(t);
    const auto shown = Nearest(shot, c, r, all);
    ADD_FAILURE() << "row " << r << " (pid " << pid << ") column " << c << ": ps says \"" << *want.begin()
                  << "\", the cell is " << apart << " pixels from it and looks most like \"" << shown.second
                  << "\" (" << shown.first << " pixels apart)";
  }

  std::vector<std::string> pids_;
  std::vector<QImage> pidPictures_;
  std::vector<std::string> rowPids_;
  std::vector<Page> pages_;
};

// The file systems grid: each whole row's mount point read among those df knows.
class FileSystemsPage : public GridPage {
 public:
  explicit FileSystemsPage(const GridTwin& twin) : GridPage(twin, 4) {}
  bool Read(const QImage& shot, const DfRuns& df) {
    rowMounts_.clear();
    if (!Find(shot)) return false;
    const std::set<std::string> targets = df.Targets();
    for (long r = 0; r < rows_; ++r) {
      const auto [apart, target] = Nearest(shot, 0, r, targets);
      rowMounts_.push_back(apart <= kSamePixels ? target : "");
    }
    return true;
  }
  // Whether every row's used cell shows a number (a cell is blank while a new round repaints
  // it).
  bool AllUsedShown(const QImage& shot, const DfRuns& df) const {
    for (long r = 0; r < rows_; ++r) {
      const std::string& mount = rowMounts_[static_cast<size_t>(r)];
      if (!mount.empty() && Used(shot, r, df.Of(mount)).empty()) return false;
    }
    return true;
  }
  bool AllRecognised() const {
    return rows_ > 0 &&
           std::none_of(rowMounts_.begin(), rowMounts_.end(), [](const std::string& m) { return m.empty(); });
  }
  // Each row shows its file system's type and size as a df run gives them, and a used figure
  // between the least and the most of the runs; the number of rows judged.
  long Judge(const QImage& shot, const DfRuns& df) {
    long judged = 0;
    for (long r = 0; r < rows_; ++r) {
      const std::string& mount = rowMounts_[static_cast<size_t>(r)];
      EXPECT_FALSE(mount.empty()) << "row " << r << " shows a mount point df does not know";
      if (mount.empty()) continue;
      ++judged;
      const DfRuns::Fs fs = df.Of(mount);
      const std::set<std::string>& types = fs.types;
      const std::set<std::string>& sizes = fs.sizes;
      const long long least = fs.least, most = fs.most;
      EXPECT_LE(Nearest(shot, 1, r, types).first, kSamePixels) << mount << ": df's type " << *types.begin();
      EXPECT_LE(Nearest(shot, 2, r, sizes).first, kSamePixels) << mount << ": df's size " << *sizes.begin();
      const std::string used = Used(shot, r, fs);
      EXPECT_FALSE(used.empty()) << mount << ": no number of " << std::to_string(least).size() << " to "
                                 << std::to_string(most).size() << " digits in the used cell";
      if (used.empty()) continue;
      EXPECT_GE(std::stoll(used), least) << mount;
      EXPECT_LE(std::stoll(used), most) << mount;
    }
    return judged;
  }

 private:
  // The used figure of row r, read digit by digit for each length the runs' figures have;
  // empty when none matches the cell.
  std::string Used(const QImage& shot, long r, const DfRuns::Fs& fs) const {
    for (size_t n = std::to_string(fs.least).size(); n <= std::to_string(fs.most).size(); ++n) {
      const std::string read =
          testkit::ReadDigits(shot, Box(3, r), twin_.dataFont(), twin_.Flags(3), static_cast<int>(n));
      if (Nearest(shot, 3, r, {read}).first <= kSamePixels) return read;
    }
    return "";
  }
  std::vector<std::string> rowMounts_;
};

using testkit::RealConsole;

TEST_F(RealConsole, ProcessesAndFileSystemsAsPsAndDfGiveThem) {
  testkit::ConsoleProgram console(tree_);
  const bool started = console.Start(enumPort_, "watcher", "Watchpw17");
  if (!started) testkit::CaptureScreen(std::string(VZK_TEST_BIN_DIR) + "/vzkmon_real_failed.png");
  ASSERT_TRUE(started) << console.why();
  GridTwin procGrid, fsGrid;
  ASSERT_TRUE(procGrid.Load(console.moduleCfg(), "PROCESSES"));
  ASSERT_TRUE(fsGrid.Load(console.moduleCfg(), "FILESYSTEMS"));

  // Before the windows and their first round: what ps and df say.
  const PsSnapshot before = Ps();
  DfRuns df;
  df.Take();
  df.Start();
  const bool opened = console.OpenWorkspace(
      testkit::HostWorkspace({{"PROCESSES", 0, 0, 1000, 640}, {"FILESYSTEMS", 0, 645, 1000, 900}}));
  if (!opened) testkit::CaptureScreen(std::string(VZK_TEST_BIN_DIR) + "/vzkmon_real_failed.png");
  ASSERT_TRUE(opened) << console.why();
  testkit::Xdotool({"mousemove", "1279", "1023"});  // off the windows

  // Pid, parent, user and command; mounted on, type, size and used.
  ProcessesPage procs(procGrid, before);
  FileSystemsPage fss(fsGrid);
  const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_real_host_windows.png";
  QImage img;
  // Waited for: both grids where their headings are, a page of process rows whose pids are
  // processes ps knew, and each file system's row with a mount point df knows and a number
  // in its used cell.
  const bool drawn = testkit::CaptureWhenDrawn(shot, &img, [&](const QImage& i) {
    const QImage c = testkit::Comparable(i);
    return procs.Read(c) && procs.Recognised() >= 10 && fss.Read(c, df) && fss.AllRecognised() &&
           fss.AllUsedShown(c, df);
  }, 90000);
  ASSERT_TRUE(drawn) << "processes grid at " << procs.where() << ", " << procs.rows() << " rows, " << procs.Recognised()
                     << " recognised; file systems grid at " << fss.where() << ", " << fss.rows() << " rows\n"
                     << console.why();
  procs.Keep(testkit::Comparable(img));
  const QImage fsShot = testkit::Comparable(img);

  // The pages below: a click on the grid's corner cell (which selects nothing) gives the grid
  // the keyboard, Page Down shows the next page, up to the one with white below its last row
  // (or, when the last page is full, the one after which no other first row shows).
  const QPoint corner = procs.Corner();
  for (int page = 1; page < 60 && !procs.last(); ++page) {
    const std::string top = procs.Top();
    // The pointer then leaves the grid, so that nothing it shows covers a cell. (mousemove
    // --sync would wait for a move when the pointer is there already.)
    testkit::Xdotool({"mousemove", std::to_string(corner.x()), std::to_string(corner.y()), "click", "1", "mousemove",
                      "1279", "1023"});
    testkit::Xdotool({"key", "Next"});
    QImage next;
    if (!testkit::CaptureWhenDrawn(std::string(VZK_TEST_BIN_DIR) + "/vzkmon_real_host_windows_page.png", &next,
                                   [&](const QImage& i) {
                                     return procs.Read(testkit::Comparable(i)) && !procs.Top().empty() &&
                                            procs.Top() != top;
                                   },
                                   30000))
      break;
    procs.Keep(testkit::Comparable(next));
  }
  const PsSnapshot after = Ps();
  df.Stop();
  df.Take();
  ASSERT_TRUE(console.Running()) << console.why();

  // Every process ps saw throughout is judged on some page, but for rows that moved between
  // pages when processes above them came or went.
  const std::set<std::string> judged = procs.Judge(before, after, HostName());
  long throughout = 0;
  for (const auto& [pid, p] : before) throughout += after.count(pid) != 0 && after.at(pid).start == p.start;
  EXPECT_GE(static_cast<long>(judged.size()) * 4, throughout * 3)
      << judged.size() << " of " << throughout << " processes that lived throughout were judged on " << procs.pages()
      << " pages";
  const long fsJudged = fss.Judge(fsShot, df);
  EXPECT_GE(fsJudged, 1);
  std::printf("judged %zu of %ld processes on %zu pages, %ld file systems\n", judged.size(), throughout,
              procs.pages(), fsJudged);
}

}  // namespace
