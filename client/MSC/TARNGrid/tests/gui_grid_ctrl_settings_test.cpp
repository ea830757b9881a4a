// The grid's settings string (applied before the window exists, taking effect at creation
// and for the widths again at the dictionary), its failures, the configured switches, and
// printing: the page count and the PDF pages QPrinter writes.
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <filesystem>

#include "grid_fixture.h"
#include "tarnctl/font_struct.h"
#include "testkit/run_program.h"

namespace {

using grid_test::GridDefs;
using grid_test::GridTree;
using vzk::ole::Variant;

// The last field is the column's width: settings that name only two widths leave T at the 80 given
// here.
const std::vector<std::string> kColumns = {"K:K:STRING:%s:60", "N:N:LONG:%d:50", "T:T:STRING:%s:80"};

// N runs against K: row i holds N = 10 - i, so k0 has 10 and k9 has 1. N > 3 then keeps k0 to k6,
// and an ascending sort on N turns their order round. The texts text0 to text9 are told apart by
// one digit, so none is found inside another when the PDF is searched; an eleventh row would break
// that, as text1 is part of text10.
std::string TenRows() {
  std::string s = "columns K:STRING:8 N:LONG T:STRING:16\nkeys K\nround\n";
  for (int i = 0; i < 10; ++i) s += "k" + std::to_string(i) + " " + std::to_string(10 - i) + " text" + std::to_string(i) + "\n";
  return s;
}

// A result that is not a string reads as empty, so the caller's comparison fails instead of a null
// pointer being followed.
std::string GetStruct(testkit::ControlHost& h) {
  Variant r;
  EXPECT_EQ(h.Call(tarnctl::CtlMember::GetCtlStruct, {}, &r), vzk::ole::kOleOk);
  return r.AsString() != nullptr ? *r.AsString() : std::string();
}
// Refused settings are not a failed call: the call must return kOleOk either way, and the refusal
// is in the boolean result.
bool SetStruct(testkit::ControlHost& h, const std::string& text) {
  Variant r;
  EXPECT_EQ(h.Call(tarnctl::CtlMember::SetCtlStruct, {Variant::String(text)}, &r), vzk::ole::kOleOk);
  bool ok = false;
  r.ToBool(&ok);
  return ok;
}

// What the console keeps and gives back: the pairs of the whole string.
std::string Pairs(const std::string& whole) {
  // Text without this wrapper at its very start, or without a closing brace, is handed back
  // unchanged.
  const std::string head = "CFGCTL_GRID_STRUCT={";
  if (whole.rfind(head, 0) != 0 || whole.empty() || whole.back() != '}') return whole;
  // The extra one drops the closing brace; inner braces stay. CFGCTL_GRID_STRUCT={col=90} has 27
  // characters and the head 20, which leaves the 6 of col=90.
  return whole.substr(head.size(), whole.size() - head.size() - 1);
}

const std::string kFont = "{NAME=Arial;SIZELO=100000;SIZEHI=0;WEIGHT=400;ITALIC=0;UNDERLINE=0;STRIKETHROUGH=0}";

TEST_F(GridTree, SettingsTakeEffectAtCreationAndRoundTrip) {
  t.Script("PS", TenRows());
  Start();
  const std::string cfg = Definitions(GridDefs(kColumns));
  // Sort N ascending, a filter, heights, and two widths for three columns.
  const std::string settings = "CFGCTL_ID_CONTROL=g1;CFGCTL_ID_CTLTYPE=grid;CFGCTL_GRID_FONTDATA=" +
                               kFont + ";CFGCTL_GRID_POSTFILTER={N > 3};CFGCTL_GRID_SORT={1,1,0};"
                               "CFGCTL_GRID_HDGHEIGHT=30;CFGCTL_GRID_DATAHEIGHT=24;"
                               "CFGCTL_GRID_LIST_COLUMN_STRUCT={col=90;col=40}";
  // The id and type are given in small letters here, yet the string read back below has G1 and
  // GRID.
  auto host = Host(cfg, "G1", settings);
  host->Start(t.client.get());
  // Before the window, nothing but the font has changed.
  EXPECT_EQ(Grid(*host)->DataQFont().pixelSize(), 13);
  // The sort named in the settings is held back until the window is created.
  EXPECT_EQ(Grid(*host)->CurrentSort(), "");
  ASSERT_NE(host->Show(), nullptr);
  ASSERT_TRUE(HasRows(*host));
  CTarngridCtrl* g = Grid(*host);
  // N > 3 keeps seven rows, ordered by N: k6 (4) first.
  EXPECT_TRUE(QTest::qWaitFor([&] { return g->RowCount() == 7 && Cells(*host)[0][0] == "k6"; }, 20000));
  EXPECT_EQ(g->CurrentSort(), "1,1,0");
  EXPECT_EQ(g->CurrentPostFilter(), "N > 3");
  EXPECT_EQ(g->View()->HdgHeight(), 30);
  EXPECT_EQ(g->View()->RowPitch(), 24);
  // The third width was not in the settings, so it stays as defined.
  EXPECT_EQ((std::vector<int>{g->View()->ColumnWidth(0), g->View()->ColumnWidth(1), g->View()->ColumnWidth(2)}),
            (std::vector<int>{90, 40, 80}));
  const std::string out = GetStruct(*host);
  std::string dataFont;
  // The expected font text is made by GetFontStruct itself, so the long comparison does not depend
  // on how a font is spelled out.
  ASSERT_TRUE(tarnctl::GetFontStruct(vzk::ole::FontObject::Create(vzk::ole::FontDesc{"Arial", 100000, 400}).get(), &dataFont));
  // The heading font was not in the settings, so its default appears, and all three widths are
  // listed although only two were given.
  EXPECT_EQ(out, "CFGCTL_GRID_STRUCT={CFGCTL_ID_CONTROL=G1;CFGCTL_ID_CTLTYPE=GRID;CFGCTL_GRID_FONTHDG={NAME=Arial;"
                 "SIZELO=80000;SIZEHI=0;WEIGHT=700;ITALIC=0;UNDERLINE=0;STRIKETHROUGH=0};CFGCTL_GRID_FONTDATA=" +
                     dataFont + ";CFGCTL_GRID_POSTFILTER={N > 3};CFGCTL_GRID_SORT={1,1,0};CFGCTL_GRID_HDGHEIGHT=30;"
                     "CFGCTL_GRID_DATAHEIGHT=24;CFGCTL_GRID_LIST_COLUMN_STRUCT={col=90;col=40;col=80}}");

  // What one grid gives, another takes back whole.
  auto second = Host(cfg, "G1", Pairs(out));
  // The second grid gets the pairs without their wrapper. Equal output from both shows that
  // nothing is lost or reordered by reading the string back.
  second->Start(t.client.get());
  ASSERT_NE(second->Show(), nullptr);
  ASSERT_TRUE(HasRows(*second));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Grid(*second)->RowCount() == 7; }, 20000));
  EXPECT_EQ(GetStruct(*second), out);

  // A grid with no view yet gives neither heights nor widths.
  auto fresh = Host(cfg);
  // This host is neither started nor shown. Searching for HEIGHT covers the heading and the data
  // height keys at once.
  EXPECT_EQ(GetStruct(*fresh).find("HEIGHT"), std::string::npos);
  EXPECT_EQ(GetStruct(*fresh).find("LIST_COLUMN"), std::string::npos);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(GridTree, EverySettingsFailureSaysWhat) {
  t.Script("PS", TenRows());
  Start();
  auto host = Host(Definitions(GridDefs(kColumns)));
  host->Start(t.client.get());
  const std::string head = "CFGCTL_ID_CONTROL=G1;CFGCTL_ID_CTLTYPE=GRID;";
  const std::string p = "Failed to parse CFGCTL_GRID_STRUCT,\n";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"CFGCTL_ID_CONTROL=G1;CFGCTL_ID_CTLTYPE=GRAPH", p + "invalid CFGCTL_ID_CTLTYPE value!"},
      {head + "CFGCTL_GRID_FONTHDG;", p + "CFGCTL_GRID_FONTHDG value not found!"},
      {head + "CFGCTL_GRID_FONTDATA;", p + "CFGCTL_GRID_FONTDATA value not found!"},
      {head + "CFGCTL_GRID_POSTFILTER;", p + "CFGCTL_GRID_POSTFILTER value not found!"},
      {head + "CFGCTL_GRID_SORT;", p + "CFGCTL_GRID_SORT value not found!"},
      {head + "CFGCTL_GRID_HDGHEIGHT;", p + "CFGCTL_GRID_HDGHEIGHT value not found!"},
      {head + "CFGCTL_GRID_DATAHEIGHT;", p + "CFGCTL_GRID_DATAHEIGHT value not found!"},
      {head + "CFGCTL_GRID_LIST_COLUMN_STRUCT;", p + "CFGCTL_GRID_LIST_COLUMN_STRUCT value not found!"},
      {head + "CFGCTL_GRID_FONTHDG={NAME=Arial;SIZELO=80000}", "Failed to parse FONTSTRUCT,\nSIZEHI not found!"},
  };
  // The first case spells out its own id and type because the type is what is wrong; the others
  // put a valid head before a key with no value, or before a font that breaks off.
  for (const auto& c : cases) {
    // Boxes pile up over calls, so they are cleared to make box 0 the first message of this case.
    ui.boxes.clear();
    EXPECT_FALSE(SetStruct(*host, c.text)) << c.text;
    ASSERT_FALSE(ui.boxes.empty()) << c.text;
    EXPECT_EQ(ui.boxes[0].text, c.message) << c.text;
  }
  // A font that cannot be applied also names its key.
  ui.boxes.clear();
  // Two boxes come in order: the font parser's own message, then the one naming the settings key.
  EXPECT_FALSE(SetStruct(*host, head + "CFGCTL_GRID_FONTHDG={NAME=Arial;SIZELO=80000}"));
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[1].text, p + "CFGCTL_GRID_FONTHDG error!");
  // Empty settings are accepted, not taken as a parse failure.
  EXPECT_TRUE(SetStruct(*host, ""));
}

TEST_F(GridTree, ConfiguredSwitchesAndPrintedPages) {
  t.Script("PS", TenRows());
  Start();
  std::vector<std::string> lines = GridDefs(kColumns);
  // Both switches are further definition lines of the same control.
  lines.push_back("Controls/G1,DisableScrollBars,LONG,1");
  lines.push_back("Controls/G1,DisableHdgsRow,LONG,1");
  auto host = Host(Definitions(lines));
  host->window().resize(300, 100);  // too small for ten rows
  host->Start(t.client.get());
  QWidget* w = host->Show();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(HasRows(*host, 10));
  CTarngridCtrl* g = Grid(*host);
  auto* area = qobject_cast<QAbstractScrollArea*>(w);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_FALSE(g->View()->RowHeadingsShown());
  // With the row headings hidden, the data starts at the window's left edge.
  EXPECT_EQ(g->View()->DataCell(0).Rect().left(), 0);

  // 10 rows at 4 a page: 3 pages (a 96-dot page of 22 + 4 × 20 + 10 dots, no heading).
  QImage page(300, 112, QImage::Format_RGB32);
  // 3780 dots per metre is 96 dots per inch (3780 × 0.0254 = 96.01).
  page.setDotsPerMeterY(3780);
  page.setDotsPerMeterX(3780);
  QPainter painter(&page);
  Variant count;
  ASSERT_EQ(host->Call(tarnctl::CtlMember::PrintCtlPageCount,
                       {Variant::Pointer(&painter), Variant::Float(0.0f), Variant::Float(0.0f)}, &count),
            vzk::ole::kOleOk);
  int32_t pages = 0;
  ASSERT_TRUE(count.ToInt32(&pages));
  EXPECT_EQ(pages, 3);
  painter.end();

  // Three PDF pages, each with its own rows.
  const std::string pdf = t.tree.root() + "/grid.pdf";
  {
    // The block closes the painter and then the printer, in reverse order of declaration, so the
    // PDF is complete before pdftotext opens it.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    printer.setFullPage(true);
    // The same page in points: 300 × 0.75 = 225 by 112 × 0.75 = 84, as 96 dots are 72 points. The
    // count must stay 3 at the printer's much finer resolution.
    printer.setPageLayout(QPageLayout(QPageSize(QSizeF(300 * 0.75, 112 * 0.75), QPageSize::Point), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
    QPainter p(&printer);
    ASSERT_EQ(host->Call(tarnctl::CtlMember::PrintCtlPageCount,
                         {Variant::Pointer(&p), Variant::Float(0.0f), Variant::Float(0.0f)}, &count),
              vzk::ole::kOleOk);
    ASSERT_TRUE(count.ToInt32(&pages));
    ASSERT_EQ(pages, 3);
    for (int i = 1; i <= pages; ++i) {
      // Pages count from 1, and the painter has already opened the first; a new page before it
      // would leave a blank sheet and shift the rest.
      if (i > 1) printer.newPage();
      ASSERT_EQ(host->Call(tarnctl::CtlMember::PrintCtl,
                           {Variant::Pointer(&p), Variant::Int32(i), Variant::Float(0.0f), Variant::Float(0.0f)}),
                vzk::ole::kOleOk);
    }
  }
  for (int i = 1; i <= 3; ++i) {
    // Equal first and last page numbers limit the text to one page, and the dash sends it to
    // standard output.
    const testkit::ProgramResult r =
        testkit::RunProgram({"pdftotext", "-f", std::to_string(i), "-l", std::to_string(i), pdf, "-"}, 20000);
    ASSERT_EQ(r.status, 0) << r.err;
    for (int row = 0; row < 10; ++row) {
      // Whole-number division puts rows 0 to 3 on page 1, 4 to 7 on page 2, and 8 and 9 on page 3.
      // Absence is checked as well as presence, so a row printed twice fails.
      const bool onPage = row / 4 == i - 1;
      EXPECT_EQ(r.out.find("text" + std::to_string(row)) != std::string::npos, onPage) << "page " << i << ":\n" << r.out;
    }
  }
  // Printing leaves the screen as it was: no row headings, first row 0.
  EXPECT_FALSE(g->View()->RowHeadingsShown());
  EXPECT_EQ(g->FirstRow(), 0);
}

TEST_F(GridTree, ThePrintLockHoldsTheLastNotification) {
  // Each round adds a row, so the row count tells which round has arrived.
  t.Script("PS", "columns K:STRING:8 N:LONG\nround\na 1\nround\na 1\nb 2\nround\na 1\nb 2\nc 3\n");
  Start();
  auto host = Host(Definitions(GridDefs({"K:K:STRING:%s:60"})));
  host->Start(t.client.get());
  ASSERT_NE(host->Show(), nullptr);
  ASSERT_TRUE(HasRows(*host, 1));
  CTarngridCtrl* g = Grid(*host);
  ASSERT_EQ(host->Call(tarnctl::CtlMember::PrintLock, {Variant::Int32(1)}), vzk::ole::kOleOk);
  ASSERT_TRUE(host->Instruction("TDATA_NOW;"));
  // The wait is on the data object, which goes on filling under the lock; only the grid's own row
  // count stands still. Waiting for two rows first keeps the rounds apart.
  ASSERT_TRUE(QTest::qWaitFor([&] { return TDATA_GetRowCount(g->DataObject(), 0) == 2; }, 20000));
  ASSERT_TRUE(host->Instruction("TDATA_NOW;"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return TDATA_GetRowCount(g->DataObject(), 0) == 3; }, 20000));
  // Pending events get one more turn, so a notification that was not held would show up in the
  // count below.
  QTest::qWait(0);
  EXPECT_EQ(g->RowCount(), 1);
  ASSERT_EQ(host->Call(tarnctl::CtlMember::PrintLock, {Variant::Int32(0)}), vzk::ole::kOleOk);
  // No new data is asked for after the unlock, so the step from 1 row to 3 must come from what was
  // held.
  EXPECT_TRUE(QTest::qWaitFor([&] { return g->RowCount() == 3; }, 20000)) << g->RowCount();
}

}  // namespace
