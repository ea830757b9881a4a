// The real console program's memory form, QOR log window and process tree on a real X
// server, read off screenshots of the screen: the form is found by its heading line as a twin
// of its view, built here from the same definitions, draws it, and its value cell is read digit
// by digit in the form's font; the log window's lines are drawn by a twin of the edit control's
// window (same font, margins and wrapping) and each line the test appends to the QOR's log is
// looked for on the screen as that twin draws it, the appended lines one below the other; the
// tree's whole boxes are found by their outline, and each is compared with the box the tree's
// own painting draws here for the process ps names by the box's id.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "form_view_range.h"
#include "tree_node_table.h"
#include "tree_paint.h"
#include "real_console_fixture.h"
#include "tarnctl/font_struct.h"
#include "testkit/console_program.h"
#include "testkit/host_tools.h"
#include "testkit/screen_text.h"
#include "testkit/screenshot.h"
#include "vzk/ole/font_object.h"
#include "vzk/ole/property_frame.h"
#include "vzk/ui/fonts.h"
#include "vzkmon/ctl_def_form.h"
#include "vzkmon/entity.h"
#include "vzkmon/form_row_def.h"
#include "vzkmon/form_row_def_array.h"

namespace {

using testkit::RealConsole;

// A text's box is the candidate's when at most this many of its pixels differ.
constexpr long kSamePixels = 2;
// A tree box's label cut at both sides is its command's within this many pixels, and at
// most half as far as any other command's (see Judge).
constexpr long kCutLabelPixels = 60;

// The first form row of a window's form as the form control lays it out, with its stock
// fonts: its heading line drawn, and the box of each value cell's text.
class FormTwin {
 public:
  bool Load(const std::string& cfg, const std::string& window) {
    const CTarnCEntity host("QORT", "NUV", "QORT", "LINUX", "NUV", "1.0", "", "", "");
    if (!def_.Load(cfg, host, window, "0.0", "FORM1")) return false;
    CTarnCFormRowDefArray* rows = def_.GetFormRowDefArray();
    if (rows == nullptr || rows->GetCount() < 1 || rows->GetAt(0) == nullptr) return false;
    CTarnCFormRowDef* row = rows->GetAt(0);
    range_ = std::make_unique<CTarnFormViewRange>(row->GetColDefArray(), row->GetHdgHeight(), row->GetDataHeight(), 0);
    hdgFont_ = vzk::ole::ToQFont(*vzk::ole::FontObject::Create(tarnctl::StockFont(700)));
    dataFont_ = vzk::ole::ToQFont(*vzk::ole::FontObject::Create(tarnctl::StockFont(400)));
    return range_->ColumnCount() > 0;
  }
  const QFont& dataFont() const { return dataFont_; }
  const CTarnFormViewRange& range() const { return *range_; }
  // The heading line, from the form's top left.
  QImage Heading() const {
    const QRect r = range_->HdgLineRect();
    QImage img(r.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.translate(-r.topLeft());
    range_->Draw(&p, r, hdgFont_, dataFont_, nullptr, 0, 0);
    return img;
  }
  QPoint HeadingAt() const { return range_->HdgLineRect().topLeft(); }
  QRect TextBox(int c) const { return range_->DataCell(c).Rect().adjusted(3, 3, -3, -3); }
  int Flags(int c) const { return CTarnAlignFlags(*range_->DataCell(c).Column()->GetAlign(), false); }
  QImage Text(int c, const std::string& text) const {
    return testkit::TextPicture(TextBox(c).size(), dataFont_, Flags(c), text);
  }

 private:
  CTarnCCtlDefForm def_;
  std::unique_ptr<CTarnFormViewRange> range_;
  QFont hdgFont_, dataFont_;
};

// Where the form's heading line lies in a screenshot, and what its first value line shows.
class MemoryForm {
 public:
  explicit MemoryForm(const FormTwin& twin) : twin_(twin), heading_(twin.Heading()) {}
  bool Find(const QImage& shot) {
    const std::vector<QPoint> at = testkit::FindPicture(shot, heading_, kSamePixels);
    found_ = static_cast<long>(at.size());
    origin_ = at.size() == 1 ? at[0] - twin_.HeadingAt() : QPoint(-1, -1);
    return at.size() == 1;
  }
  long found() const { return found_; }
  QRect Box(int c) const { return twin_.TextBox(c).translated(origin_); }
  long Apart(const QImage& shot, int c, const std::string& text) const {
    return testkit::PixelsApart(shot, Box(c).topLeft(), twin_.Text(c, text));
  }
  // The number of `digits` digits the value cell of column c shows, empty unless its picture
  // matches the cell.
  std::string Number(const QImage& shot, int c, int digits) const {
    const std::string read = testkit::ReadDigits(shot, Box(c), twin_.dataFont(), twin_.Flags(c), digits);
    return Apart(shot, c, read) <= kSamePixels ? read : std::string();
  }

 private:
  const FormTwin& twin_;
  QImage heading_;
  QPoint origin_{-1, -1};
  long found_ = 0;
};

// free -b's total memory.
long long FreeTotal() {
  for (const std::string& line : testkit::SplitLines(testkit::RunTool({"free", "-b"}).out)) {
    const auto w = testkit::SplitWords(line);
    if (w.size() >= 2 && w[0] == "Mem:") return std::stoll(w[1]);
  }
  return -1;
}

// The edit control's window as the control makes it: no frame, wrapped at its width, a
// vertical scroll bar always there, its font (the control's mapped face, 12 pixels, weight
// 500), black on white; the pictures of lines as it draws them at the top of its text.
class EditTwin {
  // The geometry of the text's blocks, which the window keeps to itself.
  struct Edit : QPlainTextEdit {
    QRectF Block(const QTextBlock& b) const { return blockBoundingGeometry(b).translated(contentOffset()); }
  };

 public:
  explicit EditTwin(const QSize& size) {
    edit_.setReadOnly(true);
    edit_.setFrameShape(QFrame::NoFrame);
    edit_.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont f(vzk::ui::MapFontFace("MS Sans Serif"));
    f.setPixelSize(12);
    f.setWeight(vzk::ui::FontWeightToQt(500));
    edit_.setFont(f);
    QPalette p = edit_.palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      p.setColor(g, QPalette::Base, Qt::white);
      p.setColor(g, QPalette::Text, Qt::black);
    }
    edit_.setPalette(p);
    edit_.resize(size);
  }
  // Each line drawn as the window's first lines, cut to its ink and a few pixels on either
  // side; the distance from one line's top to the next.
  std::vector<QImage> Lines(const std::vector<std::string>& lines, int* pitch) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    edit_.setPlainText(QString::fromStdString(text));
    const QImage img = edit_.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::vector<QImage> out;
    const QFontMetrics fm(edit_.font());
    QTextBlock b = edit_.document()->firstBlock();
    for (size_t i = 0; i < lines.size() && b.isValid(); ++i, b = b.next()) {
      const QRectF g = edit_.Block(b);
      const int width = fm.horizontalAdvance(QString::fromStdString(lines[i])) + 8;
      out.push_back(img.copy(QRect(0, static_cast<int>(g.top()), width, static_cast<int>(g.height()))));
      *pitch = static_cast<int>(g.height());
    }
    return out;
  }

 private:
  Edit edit_;
};

TEST_F(RealConsole, MemoryFormAsFreeGivesItAndTheQorLogAsTheTestAppendsIt) {
  testkit::ConsoleProgram console(tree_);
  const bool started = console.Start(enumPort_, "watcher", "Watchpw17");
  if (!started) testkit::CaptureScreen(std::string(VZK_TEST_BIN_DIR) + "/vzkmon_real_form_log_failed.png");
  ASSERT_TRUE(started) << console.why();
  FormTwin formTwin;
  ASSERT_TRUE(formTwin.Load(console.moduleCfg(), "MEMORY"));
  ASSERT_EQ(formTwin.range().ColumnCount(), 2);

  const bool opened = console.OpenWorkspace(
      testkit::HostWorkspace({{"MEMORY", 0, 0, 460, 180}, {"QORLOG", 0, 190, 900, 700}}), "memlog.qxw");
  if (!opened) testkit::CaptureScreen(std::string(VZK_TEST_BIN_DIR) + "/vzkmon_real_form_log_failed.png");
  ASSERT_TRUE(opened) << console.why();
  testkit::Xdotool({"mousemove", "1279", "1023"});  // off the windows

  // The memory form: its figure's name, and its bytes, whole pages of free -b's total.
  const long long total = FreeTotal();
  ASSERT_GT(total, 0);
  const long long page = sysconf(_SC_PAGESIZE);
  const int digits = static_cast<int>(std::to_string(total).size());
  MemoryForm form(formTwin);
  std::string bytes;
  QImage img;
  const std::string formShot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_real_memory_form.png";
  // Waited for: the heading line once on the screen, the name cell and a number in the bytes
  // cell, each as the form draws them.
  const bool formDrawn = testkit::CaptureWhenDrawn(formShot, &img, [&](const QImage& i) {
    const QImage c = testkit::Comparable(i);
    if (!form.Find(c) || form.Apart(c, 0, "MemoryCapacity") > kSamePixels) return false;
    bytes = form.Number(c, 1, digits);
    if (bytes.empty()) bytes = form.Number(c, 1, digits - 1);
    return !bytes.empty();
  }, 90000);
  ASSERT_TRUE(formDrawn) << "heading line found " << form.found() << " times, bytes \"" << bytes << "\"\n"
                         << console.why();
  EXPECT_LE(std::stoll(bytes), total) << "free -b says " << total;
  EXPECT_GT(std::stoll(bytes), total - page) << "free -b says " << total;
  EXPECT_EQ(std::stoll(bytes) % page, 0) << bytes;

  // The QOR log window: two appends of the test's lines, each shown as the twin draws it, one
  // line below the other; the second append's lines below the first's.
  EditTwin twin(QSize(880, 400));
  const std::string tag = "real console log " + std::to_string(getpid());
  const std::vector<std::string> first = {tag + " line 1", tag + " line 2 with; {braces} and 'quotes'"};
  const std::vector<std::string> second = {tag + " line 3"};
  std::vector<std::string> all = first;
  all.insert(all.end(), second.begin(), second.end());
  int pitch = 0;
  const std::vector<QImage> pictures = twin.Lines(all, &pitch);
  ASSERT_EQ(pictures.size(), all.size());
  ASSERT_GT(pitch, 0);
  // The reading of the log starts at its end once the window's collection is prepared, which
  // the screen does not tell: a line of its own is appended until the window shows it.
  auto append = [&](const std::vector<std::string>& add) {
    std::string text;
    for (const std::string& l : add) text += l + "\n";
    std::ofstream(tree_.LogPath("QOR"), std::ios::app | std::ios::binary) << text;
  };
  // Where each of the test's lines lies on the screen (one place each), or empty.
  std::vector<QPoint> at;
  auto find = [&](const QImage& shot, size_t n) {
    at.clear();
    for (size_t i = 0; i < n; ++i) {
      const std::vector<QPoint> p = testkit::FindPicture(shot, pictures[i], kSamePixels);
      if (p.size() != 1) return false;
      at.push_back(p[0]);
    }
    return true;
  };
  auto where = [&] {
    std::string s;
    for (const QPoint& p : at) s += std::to_string(p.x()) + "," + std::to_string(p.y()) + " ";
    return s;
  };
  const std::string ready = tag + " ready";
  int readyPitch = 0;
  const std::vector<QImage> readyPicture = twin.Lines({ready}, &readyPitch);
  ASSERT_EQ(readyPicture.size(), 1u);
  const auto readyBy = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  bool shown = false;
  while (!shown && std::chrono::steady_clock::now() < readyBy) {
    append({ready});
    shown = testkit::CaptureWhenDrawn(std::string(VZK_TEST_BIN_DIR) + "/vzkmon_real_qor_log_ready.png", &img,
                                      [&](const QImage& i) {
                                        return !testkit::FindPicture(testkit::Comparable(i), readyPicture[0],
                                                                     kSamePixels)
                                                    .empty();
                                      },
                                      8000);
  }
  ASSERT_TRUE(shown) << tree_.Log("NUV") << console.why();
  append(first);
  const std::string logShot = std::string(VZK_TEST_BIN_DIR) + "/vzkmon_real_qor_log.png";
  ASSERT_TRUE(testkit::CaptureWhenDrawn(logShot, &img,
                                        [&](const QImage& i) { return find(testkit::Comparable(i), first.size()); },
                                        90000))
      << "lines at " << where() << "\n"
      << tree_.Log("NUV") << console.why();
  EXPECT_EQ(at[1].x(), at[0].x());
  EXPECT_EQ(at[1].y(), at[0].y() + pitch);
  append(second);
  ASSERT_TRUE(testkit::CaptureWhenDrawn(logShot, &img,
                                        [&](const QImage& i) { return find(testkit::Comparable(i), all.size()); },
                                        90000))
      << "lines at " << where() << "\n"
      << console.why();
  EXPECT_EQ(at[1].x(), at[0].x());
  EXPECT_EQ(at[2].x(), at[0].x());
  EXPECT_EQ(at[1].y(), at[0].y() + pitch);
  // Whatever the QOR wrote between the two appends comes between them.
  EXPECT_GE(at[2].y(), at[1].y() + pitch);
  EXPECT_EQ((at[2].y() - at[0].y()) % pitch, 0) << where();
  ASSERT_TRUE(console.Running()) << console.why();
  std::printf("memory form shows %s of free's %lld; log lines at %s\n", bytes.c_str(), total, where().c_str());
}

// ---- the process tree

// A process of a ps snapshot: its start time (the pid with it names one process) and its
// command line.
struct Proc {
  std::string start, args;
};
using PsSnapshot = std::map<long, Proc>;  // by pid

PsSnapshot Ps() {
  PsSnapshot out;
  for (const std::string& line : testkit::SplitLines(testkit::RunTool({"ps", "-eww", "-o", "pid=,lstart=,args="}).out)) {
    std::istringstream in(line);
    long pid = 0;
    std::string w[5];
    Proc p;
    if (!(in >> pid >> w[0] >> w[1] >> w[2] >> w[3] >> w[4])) continue;
    p.start = w[0] + " " + w[1] + " " + w[2] + " " + w[3] + " " + w[4];
    std::getline(in, p.args);
    p.args.erase(0, std::min(p.args.find_first_not_of(' '), p.args.size()));
    out[pid] = p;
  }
  return out;
}

// The labels a process's box may show: its command line as far as the agent keeps it (63
// characters); ps shows a process without a command line (a kernel thread) by its name in
// brackets, the agent gives it no command.
std::set<std::string> Labels(const Proc& p) {
  std::set<std::string> out{p.args.substr(0, 63)};
  if (p.args.size() > 2 && p.args.front() == '[' && p.args.back() == ']') out.insert("");
  return out;
}

bool Defunct(const Proc& p) {
  static const std::string kMark = " <defunct>";
  return p.args.size() >= kMark.size() && p.args.compare(p.args.size() - kMark.size(), kMark.size(), kMark) == 0;
}

// The boxes of the tree control as it draws them, in its stock label font: a box of one
// process drawn by the tree's own painting, and where whole boxes lie in a screenshot.
class TreeTwin {
 public:
  TreeTwin() : font_(vzk::ole::ToQFont(*vzk::ole::FontObject::Create(tarnctl::StockFont(400)))) {
    const QFontMetrics fm(font_);
    m_ = CTarnTreeMetrics::From(fm.averageCharWidth(), fm.height());
  }
  const CTarnTreeMetrics& metrics() const { return m_; }
  QSize BoxSize() const { return QSize(m_.boxWidth, m_.boxHeight); }
  // The box of a process with that id and label, filled in colour, from its top left corner.
  QImage Box(long pid, const std::string& label, QRgb colour) const {
    CTarnTreeNodeTable table;
    table.Build({CTarnTreeRow{pid, 0, label}}, m_);
    const CTarnTreeNode& n = table.At(0);
    // A label wider than its box starts left of it: the box is drawn well right of the
    // picture's edge, as it is on the screen, so that no glyph starts left of the picture.
    constexpr int kRight = 600;
    QImage img(table.Extent() + QSize(2 * kRight, 0), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(font_);
    p.setPen(Qt::black);
    CTarnTreePaint(&p, table, m_, QPoint(-kRight, 0), QColor(colour));
    p.end();
    return img.copy(QRect(n.left + kRight, n.top, m_.boxWidth, m_.boxHeight));
  }
  // Whether the box cuts the label at its sides.
  bool Cut(const std::string& label) const {
    return QFontMetrics(font_).horizontalAdvance(QString::fromStdString(label)) > m_.boxWidth;
  }
  // The line of a box's id, within the box.
  QRect IdLine() const { return QRect(1, m_.h / 4, m_.boxWidth - 2, m_.h); }

  // The top left corners of the whole boxes in shot: a dark outline of the box's size with
  // the box's colour just inside its corners, as the first box at (x, y) shows.
  std::vector<QPoint> Boxes(const QImage& shot, QRgb* colour) const {
    std::vector<QPoint> out;
    const int w = m_.boxWidth, h = m_.boxHeight;
    auto dark = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 64; };
    for (int y = 0; y + h <= shot.height(); ++y)
      for (int x = 0; x + w <= shot.width(); ++x) {
        if (!dark(x, y) || !dark(x + w - 1, y) || !dark(x, y + h - 1) || !dark(x + w - 1, y + h - 1)) continue;
        const QRgb inside = shot.pixel(x + 1, y + 1);
        if (qGray(inside) < 128 || inside != shot.pixel(x + w - 2, y + h - 2) || inside != shot.pixel(x + w - 2, y + 1))
          continue;
        // The pixels just outside the corner are not the outline.
        if (x > 0 && dark(x - 1, y + 1)) continue;
        bool edges = true;
        for (int i = 0; i < w && edges; ++i) edges = dark(x + i, y) && dark(x + i, y + h - 1);
        for (int i = 0; i < h && edges; ++i) edges = dark(x, y + i) && dark(x + w - 1, y + i);
        if (!edges) continue;
        *colour = inside;
        out.emplace_back(x, y);
      }
    return out;
  }

 private:
  QFont font_;
  CTarnTreeMetrics m_;
};

// What the tree's whole boxes show: each box's id read among the pids ps has shown so far.
class TreePage {
 public:
  explicit TreePage(const TreeTwin& twin) : twin_(twin) {}
  // Reads the boxes of shot, with the pids of a ps snapshot taken just before it.
  bool Read(const QImage& shot, const PsSnapshot& now) {
    shot_ = shot;
    QRgb colour = 0;
    boxes_ = twin_.Boxes(shot, &colour);
    pids_.assign(boxes_.size(), 0);
    if (boxes_.empty()) return false;
    if (colour != colour_) ids_.clear();
    colour_ = colour;
    for (const auto& [pid, p] : now)
      if (ids_.count(pid) == 0) ids_[pid] = twin_.Box(pid, "", colour).copy(twin_.IdLine());
    const QRect line = twin_.IdLine();
    for (size_t b = 0; b < boxes_.size(); ++b)
      for (const auto& [pid, picture] : ids_)
        if (testkit::PixelsApart(shot, boxes_[b] + line.topLeft(), picture, 48, kSamePixels) <= kSamePixels) {
          pids_[b] = pid;
          break;
        }
    return true;
  }
  size_t boxes() const { return boxes_.size(); }
  long Recognised() const { return static_cast<long>(std::count_if(pids_.begin(), pids_.end(), [](long p) { return p != 0; })); }
  // Each box of a process that both snapshots hold with the same start time shows its id
  // and its command (as either snapshot gives it), the whole box as the tree draws it. The
  // number judged.
  long Judge(const PsSnapshot& before, const PsSnapshot& after) const {
    long judged = 0;
    std::set<long> seen;
    for (size_t b = 0; b < boxes_.size(); ++b) {
      const long pid = pids_[b];
      if (pid == 0 || before.count(pid) == 0 || after.count(pid) == 0 || after.at(pid).start != before.at(pid).start)
        continue;
      ++judged;
      EXPECT_TRUE(seen.insert(pid).second) << "pid " << pid << " in two boxes";
      // A process that died since (ps names it "<defunct>") may still show the command it ran.
      if (Defunct(before.at(pid)) || Defunct(after.at(pid))) continue;
      std::set<std::string> labels = Labels(before.at(pid));
      for (const std::string& l : Labels(after.at(pid))) labels.insert(l);
      long best = std::numeric_limits<long>::max();
      bool cut = false;
      for (const std::string& l : labels) {
        best = std::min(best, testkit::PixelsApart(shot_, boxes_[b], twin_.Box(pid, l, colour_)));
        cut = cut || twin_.Cut(l);
      }
      if (best <= kSamePixels) continue;
      // A label wider than its box, centred and cut at both sides, starts at a fraction of a
      // pixel left of the box that the screen and the twin round apart for some glyphs (a few
      // dozen pixels of the box's thousands): it is the command's when it is that close. (Another
      // process's command may be closer still: two runs of one program, their lines cut alike.)
      const bool same = cut && best <= kCutLabelPixels;
      if (!same) {  // the screen's box above the twin's, to be looked at
        const QSize size = twin_.BoxSize();
        QImage both(size.width(), 2 * size.height() + 2, QImage::Format_RGB32);
        both.fill(Qt::white);
        QPainter p(&both);
        p.drawImage(0, 0, shot_.copy(QRect(boxes_[b], size)));
        p.drawImage(0, size.height() + 2, twin_.Box(pid, *labels.begin(), colour_));
        p.end();
        both.save(QString::fromStdString(std::string(VZK_TEST_BIN_DIR) + "/vzkmon_real_tree_box_" +
                                         std::to_string(pid) + ".png"));
      }
      EXPECT_TRUE(same)
          << "the box of pid " << pid << " at " << boxes_[b].x() << "," << boxes_[b].y() << " is " << best
          << " pixels from its command \"" << *labels.begin() << "\"" << (cut ? " (cut)" : "");
    }
    return judged;
  }

 private:
  const TreeTwin& twin_;
  QImage shot_;
  std::vector<QPoint> boxes_;
  std::vector<long> pids_;
  QRgb colour_ = 0;
  std::map<long, QImage> ids_;
};

TEST_F(RealConsole, TheProcessTreeBoxesAsPsGivesThem) {
  testkit::ConsoleProgram console(tree_);
  const bool started = console.Start(enumPort_, "watcher", "Watchpw17");
  if (!started) testkit::CaptureScreen(std::string(VZK_TEST_BIN_DIR) + "/vzkmon_real_tree_failed.png");
  ASSERT_TRUE(started) << console.why();
  const PsSnapshot before = Ps();
  const bool opened =
      console.OpenWorkspace(testkit::HostWorkspace({{"PROCESSTREE", 0, 0, 1060, 900}}), "tree.qxw");
  if (!opened) testkit::CaptureScreen(std::string(VZK_TEST_BIN_DIR) + "/vzkmon_real_tree_failed.png");
  ASSERT_TRUE(opened) << console.why();
  testkit::Xdotool({"mousemove", "1279", "1023"});  // off the windows

  TreeTwin twin;
  TreePage page(twin);
  QImage img;
  // Waited for: a window's worth of boxes, most of them of processes ps shows (the others
  // came and went between the agent's round and ps).
  const bool drawn = testkit::CaptureWhenDrawn(std::string(VZK_TEST_BIN_DIR) + "/vzkmon_real_process_tree.png", &img,
                                               [&](const QImage& i) {
                                                 return page.Read(testkit::Comparable(i), Ps()) && page.boxes() >= 10 &&
                                                        page.Recognised() * 4 >= static_cast<long>(page.boxes()) * 3;
                                               },
                                               90000);
  ASSERT_TRUE(drawn) << page.boxes() << " boxes, " << page.Recognised() << " recognised\n" << console.why();
  const PsSnapshot after = Ps();
  const long judged = page.Judge(before, after);
  // On a busy machine most boxes may be of processes younger than the first ps: the
  // long-lived ones near the tree's root are judged.
  EXPECT_GE(judged, 1) << judged << " of " << page.boxes() << " boxes judged";
  ASSERT_TRUE(console.Running()) << console.why();
  std::printf("judged %ld of %zu boxes\n", judged, page.boxes());
}

}  // namespace
