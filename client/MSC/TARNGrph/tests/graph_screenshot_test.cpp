// What a person sees of the graph from its module on a real display before its plot is drawn:
// "Waiting..." while no data source is bound, "None" once one is and no interval is held yet
// (the result held back by the print lock). The pictures stay in the test folder to be looked
// at.
#include <QGuiApplication>
#include <QPainter>

#include <QAbstractItemView>
#include <QComboBox>

#include "graph_fixture.h"
#include "testkit/dialog_driver.h"
#include "testkit/register_control_modules.h"
#include "vzk/ole/property_frame.h"
#include "graph_layout.h"
#include "graph_paint.h"
#include "testkit/screenshot.h"
#include "vzk/ole/registration.h"

namespace {

using graph_test::GraphDefs;

class GraphScreenshot : public graph_test::GraphTree {
 protected:
  void SetUp() override {
    GraphTree::SetUp();
    ASSERT_TRUE(testkit::RegisterControlModules({TARNGRPH_MODULE}));
  }
  // A graph made from the module by its class id.
  std::unique_ptr<testkit::ControlHost> Host(const std::string& cfg) {
    auto h = std::make_unique<testkit::ControlHost>();
    h->context.cfgFile = cfg;
    h->context.entity = CTarnCEntity("QORT", "TA", "SRV1", "DB1", "ORACLE", "1.0", "", "", "MODE=PROD;");
    h->context.window = "W1";
    h->context.control = "G1";
    std::string error;
    EXPECT_TRUE(h->Create(tarnctl::CtlIdentityOf(tarnctl::CtlKind::kGraph).classId, &error)) << error;
    return h;
  }
  // The placeholder text as Qt writes it in the key font at (10, 10) of the window.
  static QRect TextAt(QWidget* w, const QString& text) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(8);
    return QFontMetrics(f).boundingRect(text).translated(10, 10 + QFontMetrics(f).ascent()).translated(
        testkit::OnScreen(w).topLeft());
  }
};

TEST_F(GraphScreenshot, WaitingThenNone) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  t.Script("EMPTY", "columns NAME:STRING:8 V:LONG\n");  // no round: no dictionary ever comes
  t.Script("PS", "columns NAME:STRING:8 V:LONG\nround 1000\na 5\n");
  Start();
  const struct {
    const char* object;
    const char* text;
    const char* file;
    bool lock;
  } cases[] = {{"EMPTY", "Waiting...", "tarngrph_waiting.png", false}, {"PS", "None", "tarngrph_none.png", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto host = Host(Definitions(GraphDefs(c.object, {std::string(c.object) + ".a.V,LONG"}), std::string(c.object) + ".cfg"));
    host->Start(t.client.get());
    if (c.lock) host->Call(tarnctl::CtlMember::PrintLock, {vzk::ole::Variant::Int32(1)});
    host->window().move(40, 40);
    QWidget* w = host->Show();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host->window(), 30000));
    const QRect text = TextAt(w, QString::fromLatin1(c.text));
    const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/" + c.file;
    const QRect view = testkit::OnScreen(w);
    // The text drawn, as wide as Qt writes it: "None" once the dictionary was bound.
    const auto matches = [&](const QImage& i) {
      const QRect ink = testkit::InkBounds(i, view);
      return !ink.isNull() && std::abs(ink.left() - text.left()) <= 3 && std::abs(ink.right() - text.right()) <= 3;
    };
    QImage img;
    ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, matches))
        << "no " << c.text << " within the deadline: " << testkit::RectText(testkit::InkBounds(img, view)) << " "
        << testkit::RectText(text);
    // Black text on white; nothing else in the window.
    EXPECT_EQ(testkit::ModeShade(img, view), 255);
    const QRect ink = testkit::InkBounds(img, view);
    EXPECT_LT(ink.bottom(), view.top() + 40) << testkit::RectText(ink);
  }
}

// A line graph and a stacked graph fed by the test agent, with legend labels, scale and time
// stamps: captured once every series' point of every interval is on the screen in its colour.
TEST_F(GraphScreenshot, LineAndStackedGraphs) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  std::string rounds = "columns NAME:STRING:8 VALUE:LONG\n";
  for (int k = 1; k <= 30; ++k)
    rounds += "round " + std::to_string(1000 + 10 * k) + "\na " + std::to_string(40 + (k * 7) % 30) + "\nb " +
              std::to_string(10 + (k * 3) % 20) + "\n";
  // One collection each: the first graph takes all of its rounds.
  t.Script("PL", rounds);
  t.Script("PT", rounds);
  Start();
  const struct {
    long style;
    const char* object;
    const char* file;
  } cases[] = {{0, "PL", "tarngrph_lines.png"}, {1, "PT", "tarngrph_stacked.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string cfg = Definitions(
        GraphDefs(c.object, {std::string(c.object) + ".a.VALUE,LONG", std::string(c.object) + ".b.VALUE,LONG"},
                  {",Style,LONG," + std::to_string(c.style), "/Scale,Low,DOUBLE,0", "/Scale,High,DOUBLE,100",
                   "/Scale,AutoScale,LONG,0", ",DisplayBorder,LONG,1", "/Series/S1,Label,STRING,Sessions",
                   "/Series/S2,Label,STRING,Locks"}),
        std::string("shot") + std::to_string(c.style) + ".cfg");
    auto g = Make(cfg);
    g.host->window().move(40, 40);
    QWidget* w = g.host->Show();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g.host->window(), 30000));
    ASSERT_TRUE(g.WaitIntervals(1));
    for (long k = 2; k <= 30; ++k) {
      ASSERT_TRUE(g.host->Instruction("TDATA_NOW;"));
      ASSERT_TRUE(g.WaitIntervals(k)) << k;
    }
    const graph_layout::Layout l = graph_paint::LayOut(g.ctrl->Scene(), w->width() - 4, w->height() - 4);
    const QPoint origin = testkit::OnScreen(w).topLeft() + QPoint(2, 2);
    const auto drawn = [&](const QImage& img) {
      for (int32_t col = 0; col < 29; ++col) {
        const int k = 30 - col;
        const int x = graph_layout::ColumnX(l, col);
        const double a = 40 + (k * 7) % 30, b = 10 + (k * 3) % 20;
        if (c.style == 0) {
          if (img.pixel(origin + QPoint(x, graph_layout::ValueY(l, a))) != qRgb(255, 0, 0)) return false;
          if (img.pixel(origin + QPoint(x, graph_layout::ValueY(l, b))) != qRgb(0, 0, 0x80)) return false;
        } else {
          // Inside the first band, off the grid lines drawn over it.
          int y = (graph_layout::ValueY(l, a) + l.y1) / 2;
          for (int i = 1; i < l.divisions; ++i)
            if (std::abs(y - graph_layout::DivisionY(l, i)) < 2) y += 3;
          if (img.pixel(origin + QPoint(x, y)) != qRgb(255, 0, 0)) return false;
        }
      }
      return true;
    };
    QImage img;
    const std::string shot = std::string(VZK_TEST_BIN_DIR) + "/" + c.file;
    ASSERT_TRUE(testkit::CaptureWhenDrawn(shot, &img, drawn)) << "the series were not drawn within the deadline";
  }
}

// The Color / Style page with its colour list open: every item's swatch in its colour beside
// its name, the chosen one on the dark blue bar.
TEST_F(GraphScreenshot, ColorStylePage) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  t.Script("PS", "columns NAME:STRING:8 VALUE:LONG\nround 1000\na 10\nb 20\n");
  Start();
  auto g = Make(Definitions(GraphDefs("PS", {"PS.a.VALUE,LONG", "PS.b.VALUE,LONG"},
                                      {"/Series/S1,Label,STRING,Sessions", "/Series/S2,Label,STRING,Locks"}),
                            "page.cfg"));
  ASSERT_NE(g.host->Show(), nullptr);
  testkit::DialogDriver driver(ui);
  driver.Sheet("Graph Properties")
      .Page(2)
      .Do([&](vzk::ui::PropertySheet& s) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&s, 30000));
        auto* colours = s.ActivePage()->ItemAs<QComboBox>(219);
        ASSERT_NE(colours, nullptr);
        colours->showPopup();
        QWidget* popup = colours->view()->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, 30000));
        const QRect list = testkit::OnScreen(colours->view());
        const QRect page = testkit::OnScreen(&s);
        // Each swatch in its colour at the left of its item, the chosen "Red" too.
        const auto drawn = [&](const QImage& img) {
          for (int i = 0; i < colours->count(); ++i) {
            const QRect item = colours->view()->visualRect(colours->model()->index(i, 0));
            if (item.bottom() >= colours->view()->viewport()->height()) break;
            const QPoint centre = testkit::OnScreen(colours->view()->viewport()).topLeft() +
                                  QPoint(item.left() + item.height() / 2, item.center().y());
            const uint32_t rgb = colours->itemData(i).toUInt();
            if (img.pixel(centre) != qRgb(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF)) return false;
          }
          return testkit::PixelsNear(img, list, QColor(0, 0, 0x80), 4) > 50;
        };
        QImage img;
        EXPECT_TRUE(testkit::CaptureWhenDrawn(std::string(VZK_TEST_BIN_DIR) + "/tarngrph_style_page.png", &img, drawn))
            << testkit::RectText(list) << " " << testkit::RectText(page);
        colours->hidePopup();
      })
      .PressSheet(vzk::ui::kIdCancel);
  std::string error;
  EXPECT_EQ(vzk::ole::ShowPropertyFrame(nullptr, "Graph Properties", {g.ctrl}, &error), vzk::ui::kIdCancel) << error;
  EXPECT_TRUE(driver.Finished());
}

}  // namespace
