// The grid over the host's ps table through the real server: every cell of the view is the
// field ps printed and is drawn as QPainter writes that text; sort keys and post filters go
// to the data object, which orders and filters the rows the grid then shows.
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>
#include <sstream>

#include "grid_fixture.h"
#include "testkit/host_tables.h"
#include "testkit/run_program.h"

namespace {

using grid_test::GridDefs;
using grid_test::GridTree;

const std::vector<std::string> kPsColumns = {"PID:PID:LONG:%d:60", "PPID:PPID:LONG:%d:60", "USER:USER:STRING:%s:90",
                                             "COMM:COMM:STRING:%s:140", "RSS:RSS:ULONG:%lu:80"};

TEST_F(GridTree, CellsAreTheFieldsOfPsAndAreDrawnAsTheirText) {
  const testkit::HostTable ps = testkit::PsTable(1);
  ASSERT_FALSE(ps.rounds.empty());
  t.Script("PS", ps.Script());
  Start();
  auto host = Host(Definitions(GridDefs(kPsColumns)));
  host->window().resize(560, 400);
  host->Start(t.client.get());
  QWidget* w = host->Show();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(HasRows(*host, static_cast<long>(ps.rounds[0].size()))) << Grid(*host)->RowCount();
  // The view's texts are ps's fields, row for row (the rows come in the order ps gave them).
  EXPECT_EQ(Cells(*host), ps.rounds[0]);
  EXPECT_EQ(Grid(*host)->SortFields(), "PID,PPID,USER,COMM,RSS");

  // The window's own drawing, cell by cell: each visible cell's text pixels are those of the
  // same text that QPainter writes in the same font, alignment and rectangle.
  QImage grab(w->size(), QImage::Format_RGB32);
  w->render(&grab);
  const CTarnGridViewRange* view = Grid(*host)->View();
  ASSERT_NE(view, nullptr);
  const QFont font = Grid(*host)->DataQFont();
  int compared = 0;
  for (long row = 0; row < 5 && row < Grid(*host)->RowCount(); ++row) {
    for (int c = 0; c < view->ColumnCount(); ++c) {
      const QRect cell = view->DataCell(c).Rect().translated(0, static_cast<int>(row * view->RowPitch()));
      const QRect text = cell.adjusted(3, 3, -3, -3);
      if (text.bottom() >= grab.height() || text.right() >= grab.width()) continue;
      QImage expected(w->size(), QImage::Format_RGB32);
      expected.fill(Qt::white);
      QPainter p(&expected);
      p.setFont(font);
      p.setPen(Qt::black);
      p.drawText(text, CTarnAlignFlags(*view->DataCell(c).Column()->GetAlign(), false),
                 QString::fromStdString(ps.rounds[0][static_cast<size_t>(row)][static_cast<size_t>(c)]));
      p.end();
      for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x)
          ASSERT_EQ(grab.pixel(x, y), expected.pixel(x, y)) << "row " << row << " column " << c << " at " << x << "," << y;
      // The default border: light grey right and bottom lines on white.
      EXPECT_EQ(grab.pixelColor(cell.right(), cell.top() + 2), QColor(192, 192, 192));
      EXPECT_EQ(grab.pixelColor(cell.left() + 2, cell.bottom()), QColor(192, 192, 192));
      ++compared;
    }
  }
  EXPECT_GE(compared, 10);
  // The row headings and the heading row are raised grey cells with black lower edges.
  EXPECT_EQ(grab.pixelColor(2, view->RowHdgTemplate().Rect().top() + 5), QColor(192, 192, 192));
  EXPECT_EQ(grab.pixelColor(20, view->Corner().Rect().bottom()), QColor(Qt::black));
  EXPECT_TRUE(ui.beeps.empty());
}

// ps's lines as "pid|ppid|user|comm|rss" sorted by the Debian sort program.
std::vector<std::vector<std::string>> SortedBySort(const std::vector<std::vector<std::string>>& rows,
                                                    const std::vector<std::string>& keys) {
  std::string input;
  for (const auto& r : rows) input += r[0] + "|" + r[1] + "|" + r[2] + "|" + r[3] + "|" + r[4] + "\n";
  std::vector<std::string> args = {"env", "LC_ALL=C", "sort", "-t|"};
  args.insert(args.end(), keys.begin(), keys.end());
  const testkit::ProgramResult out = testkit::RunProgram(args, 20000, input);
  EXPECT_EQ(out.status, 0) << out.err;
  std::vector<std::vector<std::string>> sorted;
  std::istringstream in(out.out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string part; std::getline(fields, part, '|');) f.push_back(part);
    sorted.push_back(f);
  }
  return sorted;
}

TEST_F(GridTree, SortKeysGoToTheDataObjectWhichOrdersTheRows) {
  const testkit::HostTable ps = testkit::PsTable(1);
  t.Script("PS", ps.Script());
  Start();
  auto host = Host(Definitions(GridDefs(kPsColumns)));
  host->Start(t.client.get());
  ASSERT_NE(host->Show(), nullptr);
  ASSERT_TRUE(HasRows(*host));
  CTarngridCtrl* g = Grid(*host);
  auto atObject = [&] {
    std::vector<int32_t> keys(64, -7);
    const long bytes = TDATA_GetSortKeys(g->DataObject(), keys.data(), static_cast<long>(keys.size() * 4));
    keys.resize(static_cast<size_t>(std::max(bytes, 0L) / 4));
    return keys;
  };
  auto setSort = [&](const std::string& text) {
    return vzk::ole::SetProperty(*host->control(), tarnctl::CtlDispid(tarnctl::CtlKind::kGrid, tarnctl::CtlMember::CurrentSort),
                                 vzk::ole::Variant::String(text));
  };
  // Eight keys are cut to six, the rest of the record is zeros; none hands over no keys.
  ASSERT_EQ(setSort("8,0,0,1,1,2,0,3,1,4,0,0,1,1,0,2,1"), vzk::ole::kOleOk);
  EXPECT_EQ(atObject(), (std::vector<int32_t>{6, 0, 0, 1, 1, 2, 0, 3, 1, 4, 0, 0, 1}));
  ASSERT_EQ(setSort(""), vzk::ole::kOleOk);
  EXPECT_EQ(g->SortRecord(), std::vector<int32_t>(13, 0));
  EXPECT_TRUE(atObject().empty());
  // USER ascending, then PID descending: the order sort gives for the same fields.
  ASSERT_EQ(setSort("2,2,0,0,1"), vzk::ole::kOleOk);
  EXPECT_EQ(atObject(), (std::vector<int32_t>{2, 2, 0, 0, 1}));
  const auto expected = SortedBySort(ps.rounds[0], {"-k3,3", "-k1,1nr"});
  EXPECT_TRUE(QTest::qWaitFor([&] { return Cells(*host) == expected; }, 20000));
  EXPECT_EQ(Cells(*host), expected);
  EXPECT_EQ(g->CurrentSort(), "2,2,0,0,1");
}

TEST_F(GridTree, AFilterTheCheckRefusesIsIgnoredAsTheMessageSays) {
  const testkit::HostTable ps = testkit::PsTable(1);
  t.Script("PS", ps.Script());
  Start();
  auto host = Host(Definitions(GridDefs(kPsColumns)));
  host->Start(t.client.get());
  ASSERT_NE(host->Show(), nullptr);
  const long all = static_cast<long>(ps.rounds[0].size());
  ASSERT_TRUE(HasRows(*host, all));
  CTarngridCtrl* g = Grid(*host);
  const int32_t filter = tarnctl::CtlDispid(tarnctl::CtlKind::kGrid, tarnctl::CtlMember::CurrentPostFilter);
  // A filter that holds keeps the rows of one user.
  const std::string user = ps.rounds[0][0][2];
  const long mine = std::count_if(ps.rounds[0].begin(), ps.rounds[0].end(), [&](const auto& r) { return r[2] == user; });
  ASSERT_EQ(vzk::ole::SetProperty(*host->control(), filter, vzk::ole::Variant::String("USER = '" + user + "'")), vzk::ole::kOleOk);
  EXPECT_TRUE(QTest::qWaitFor([&] { return g->RowCount() == mine; }, 20000)) << g->RowCount() << " of " << mine;
  EXPECT_TRUE(ui.boxes.empty());

  // A name that is no column: the data object could evaluate it, but the grid said it
  // ignores it, so all rows show. Likewise for a syntax error.
  const struct {
    const char* text;
    const char* message;
  } refused[] = {
      {"RSS2 > 0", "Filter will be ignored: Invalid Column: RSS2"},
      {"PID >", "Filter will be ignored: Syntax Error("},
  };
  for (const auto& r : refused) {
    if (r.text[0] == 'P') {  // back to the filtered rows first
      ASSERT_EQ(vzk::ole::SetProperty(*host->control(), filter, vzk::ole::Variant::String("USER = '" + user + "'")), vzk::ole::kOleOk);
      ASSERT_TRUE(QTest::qWaitFor([&] { return g->RowCount() == mine; }, 20000));
    }
    ui.boxes.clear();
    ASSERT_EQ(vzk::ole::SetProperty(*host->control(), filter, vzk::ole::Variant::String(r.text)), vzk::ole::kOleOk);
    ASSERT_EQ(ui.boxes.size(), 1u) << r.text;
    EXPECT_EQ(ui.boxes[0].caption, "Filter Syntax Error");
    EXPECT_EQ(ui.boxes[0].text.rfind(r.message, 0), 0u) << ui.boxes[0].text;
    EXPECT_EQ(g->FilterHandedOver(), "");
    EXPECT_EQ(g->CurrentPostFilter(), r.text);
    EXPECT_TRUE(QTest::qWaitFor([&] { return g->RowCount() == all; }, 20000)) << r.text << ": " << g->RowCount();
  }
}

}  // namespace

namespace {

// The title bar takes the active caption colours while the grid has the focus and the
// inactive ones once it has lost it, redrawn at each change.
TEST_F(GridTree, TheTitleBarFollowsTheFocus) {
  t.Script("PS", "columns PID:LONG\nround\n1\n");
  Start();
  std::vector<std::string> lines = GridDefs({"PID:PID:LONG:%d:60"});
  lines.push_back("Controls/G1/Title,DisplayTitle,LONG,1");
  lines.push_back("Controls/G1/Title,Text,STRING,Processes");
  auto host = Host(Definitions(lines));
  host->Start(t.client.get());
  QWidget* w = host->Show();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(HasRows(*host));
  auto* other = new QLineEdit(&host->window());
  other->show();
  host->window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host->window()));
  CTarngridCtrl* g = Grid(*host);
  // A point of the bar off its centred text.
  const QPoint inBar(g->View()->TitleRect().left() + 3, g->View()->TitleRect().center().y());
  const auto barColour = [&] { return w->grab().toImage().pixelColor(inBar); };
  const QColor active(0, 0, 128), inactive(128, 128, 128);
  for (bool focus : {true, false, true}) {
    SCOPED_TRACE(focus);
    (focus ? static_cast<QWidget*>(w) : other)->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return barColour() == (focus ? active : inactive); }, 5000))
        << barColour().name().toStdString();
  }
}

}  // namespace
