// The graph's Scale, Color / Style and Interval pages from its module, through the property
// frame, driven as a person would: the paired scale limits, a series' colour chosen and
// applied, the line width's limits, the hidden Display group, the interval count refused on
// Apply, and help by keyword.
#include <QAbstractItemView>
#include <QComboBox>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>

#include "graph_fixture.h"
#include "testkit/dialog_driver.h"
#include "testkit/register_control_modules.h"
#include "vzk/ole/property_frame.h"
#include "vzk/ole/registration.h"
#include "vzk/ui/ids.h"

namespace {

using graph_test::GraphDefs;
using tarnctl::CtlMember;
using vzk::ole::Variant;

// Passed both to ShowPropertyFrame and to driver.Sheet, so the scripted steps and the frame must
// use this one caption to meet.
const char* const kCaption = "Graph Properties";

// Each test works in the same order: build a graph, queue the person's steps and the expected
// message boxes on a DialogDriver, then call Frame. The steps have to be queued first because
// Frame returns only with the button that closed the sheet. What the graph holds afterwards is
// read through its members.
class GraphPages : public graph_test::GraphTree {
 protected:
  void SetUp() override {
    GraphTree::SetUp();
    // A fatal failure here ends SetUp before Start, and GoogleTest then skips the test body.
    ASSERT_TRUE(testkit::RegisterControlModules({TARNGRPH_MODULE}));
    // One round at stamp 1000 with rows a, b and c, which Shown turns into the three series. The
    // values 10, 20 and 30 lie inside the 0 to 100 scale the first test sets.
    t.Script("PS", "columns NAME:STRING:8 VALUE:LONG\nround 1000\na 10\nb 20\nc 30\n");
    Start();
  }
  // Builds a three-series graph from the shared definitions plus the test's own, appended last,
  // and shows it. AutoScale and Style start at 0, so a test that turns either on can see the
  // change. The checks are EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  graph_test::Graph Shown(const std::vector<std::string>& more) {
    const std::vector<std::string> series = {"PS.a.VALUE,LONG", "PS.b.VALUE,LONG", "PS.c.VALUE,LONG"};
    std::vector<std::string> defs = {"/Series/S1,Label,STRING,Alpha", "/Series/S2,Label,STRING,Beta",
                                     "/Series/S3,Label,STRING,Gamma", ",Style,LONG,0", "/Scale,AutoScale,LONG,0"};
    defs.insert(defs.end(), more.begin(), more.end());
    auto g = Make(Definitions(GraphDefs("PS", series, defs)));
    EXPECT_NE(g.host->Show(), nullptr);
    // The script's single round must have reached the graph before a page is opened on it.
    EXPECT_TRUE(g.WaitIntervals(1));
    return g;
  }
  // Opens the frame on this one graph and returns the id of the button that closed it; -1 means it
  // could not be shown, and the error text is then reported.
  int Frame(const graph_test::Graph& g) {
    std::string error;
    const int r = vzk::ole::ShowPropertyFrame(nullptr, kCaption, {g.ctrl}, &error);
    EXPECT_NE(r, -1) << "error: " << error;
    return r;
  }
  // Looks only on the active page, so a step that uses it has to follow the Page step for that
  // page.
  static QComboBox* Combo(vzk::ui::PropertySheet& s, int id) { return s.ActivePage()->ItemAs<QComboBox>(id); }
  // Keys typed over the whole text of a field that may refuse them (the driver's Type wants
  // the field to show what was typed).
  static std::function<void(vzk::ui::PropertySheet&)> Keys(int id, const char* text) {
    // The step runs later, so both values are captured by copy. For text that copies just the
    // pointer: pass a string literal, or something else that outlives the step.
    return [id, text](vzk::ui::PropertySheet& s) {
      auto* e = s.ActivePage()->ItemAs<QLineEdit>(id);
      ASSERT_NE(e, nullptr) << id;
      e->setFocus();
      // With everything selected the first key replaces the old text; otherwise the digits would
      // be inserted into what is already there.
      e->selectAll();
      QTest::keyClicks(e, QString::fromLatin1(text));
    };
  }
};

TEST_F(GraphPages, TheScalePagePairsItsLimits) {
  auto g = Shown({"/Scale,Low,DOUBLE,0", "/Scale,High,DOUBLE,100", "/Scale,Minimum,DOUBLE,0",
                  "/Scale,Maximum,DOUBLE,100"});
  testkit::DialogDriver driver(ui);
  // The handle is kept so that steps can go on after each driver.Box call, which places the
  // expected box between the keys that raise it and the next look at the field.
  auto sheet = driver.Sheet(kCaption)
                   .Do([](vzk::ui::PropertySheet& s) {
                     auto* tabs = s.findChild<QTabBar*>();
                     ASSERT_EQ(tabs->count(), 4);
                     EXPECT_EQ(tabs->tabText(0), QStringLiteral("Scale"));
                     EXPECT_EQ(tabs->tabText(2), QStringLiteral("Color / Style"));
                     EXPECT_EQ(tabs->tabText(3), QStringLiteral("Interval"));
                     EXPECT_EQ(s.ActivePage()->ItemText(241), "0");
                     EXPECT_EQ(s.ActivePage()->ItemText(243), "100");
                   })
                   .Do(Keys(241, "100"));
  // Low runs from Minimum to Maximum - 1.
  driver.Box("Value cannot exceed 99", vzk::ui::kIdOk);
  // The refused 100 has become the nearest allowed value, 100 - 1 = 99. Low then goes back to 0
  // before High is tried.
  sheet.Do([](vzk::ui::PropertySheet& s) { EXPECT_EQ(s.ActivePage()->ItemText(241), "99"); })
      .Type(241, "0")
      .Do(Keys(243, "101"));
  // High from Minimum + 1 to Maximum.
  driver.Box("Value cannot exceed 100", vzk::ui::kIdOk);
  sheet.Do([](vzk::ui::PropertySheet& s) { EXPECT_EQ(s.ActivePage()->ItemText(243), "100"); })
      .Type(243, "50")
      .Do(Keys(241, "60"));
  // Low stays below the High shown.
  driver.Box("Value cannot exceed high value 50", vzk::ui::kIdOk);
  // High now shows 50, so the 60 typed for Low is cut to 50 - 1 = 49, although Low's own limit is
  // 99.
  sheet.Do([](vzk::ui::PropertySheet& s) { EXPECT_EQ(s.ActivePage()->ItemText(241), "49"); })
      .Check(211, 1)
      .PressSheet(vzk::ui::kCmdHelp)
      .PressSheet(vzk::ui::kIdOk);
  EXPECT_EQ(Frame(g), vzk::ui::kIdOk);
  // Shows that every queued step and box was used; a box that failed to appear would otherwise go
  // unnoticed.
  EXPECT_TRUE(driver.Finished());
  // The limits are stored as typed even though AutoScale was switched on in the same OK.
  EXPECT_EQ(g.GetLong(CtlMember::LowScale), 49);
  EXPECT_EQ(g.GetLong(CtlMember::HighScale), 50);
  bool autoScale = false;
  EXPECT_TRUE(g.Get(CtlMember::AutoScale).ToBool(&autoScale));
  EXPECT_TRUE(autoScale);
  ASSERT_EQ(ui.help.size(), 1u);
  EXPECT_EQ(ui.help[0].file, ".\\vzkmon.hlp");
  EXPECT_EQ(ui.help[0].command, vzk::ui::HelpCommand::kKeyword);
  EXPECT_EQ(ui.help[0].keyword, "Graph Scale Properties");
}

TEST_F(GraphPages, TheColorStylePageWritesTheChosenSeriesColour) {
  auto g = Shown({});
  // Makes the three hidden flags differ from one another, so a page that wrote one fixed state
  // back to them would be caught at the end.
  ASSERT_EQ(g.Set(CtlMember::bDisplayScale, Variant::Bool(false)), 0);
  testkit::DialogDriver driver(ui);
  auto sheet = driver.Sheet(kCaption)
                   .Page(2)
                   .Do([](vzk::ui::PropertySheet& s) {
                     vzk::ui::PropertyPage* p = s.ActivePage();
                     QComboBox* series = Combo(s, 216);
                     ASSERT_EQ(series->count(), 3);
                     EXPECT_EQ(series->itemText(2), QStringLiteral("Gamma"));
                     EXPECT_EQ(series->currentIndex(), 0);
                     ASSERT_EQ(Combo(s, 219)->count(), 16);
                     EXPECT_EQ(Combo(s, 219)->itemText(12), QStringLiteral("Dk Red"));
                     // The item data keeps red in the low byte, so 0x000080 is red 0x80 with no
                     // green or blue, the same colour the scene is checked for after OK.
                     EXPECT_EQ(Combo(s, 219)->itemData(12).toUInt(), 0x000080u);
                     ASSERT_EQ(Combo(s, 220)->count(), 8);
                     EXPECT_EQ(Combo(s, 220)->itemText(7), QStringLiteral("BackColor"));
                     // Series 1 is LTRED and solid.
                     EXPECT_EQ(Combo(s, 219)->currentText(), QStringLiteral("Red"));
                     EXPECT_EQ(Combo(s, 220)->currentText(), QStringLiteral("Solid"));
                     EXPECT_EQ(p->ItemText(222), "1");
                     EXPECT_TRUE(p->ItemAs<QRadioButton>(246)->isChecked());
                     // The lists draw their items: a swatch as wide as the 15-pixel item is
                     // high, in the item's colour or pattern, and the name beside it.
                     for (int id : {219, 220}) {
                       QComboBox* list = Combo(s, id);
                       // Each item as the list paints it, through the list's delegate.
                       QAbstractItemDelegate* delegate = list->view()->itemDelegate();
                       QImage img(160, 15 * list->count(), QImage::Format_RGB32);
                       // Grey counts as neither black, white nor ink (its qGray is about 160), so
                       // only what the delegate paints is counted below.
                       img.fill(Qt::gray);
                       {
                         // The inner block ends the painter before the image is saved and its
                         // pixels are read.
                         QPainter painter(&img);
                         for (int i = 0; i < list->count(); ++i) {
                           QStyleOptionViewItem opt;
                           opt.initFrom(list->view());
                           // A selected item would be painted in highlight colours and spoil the
                           // counts.
                           opt.state &= ~QStyle::State_Selected;
                           const QModelIndex index = list->model()->index(i, 0);
                           EXPECT_EQ(delegate->sizeHint(opt, index).height(), 15) << id << " " << i;
                           opt.rect = QRect(0, 15 * i, 160, 15);
                           delegate->paint(&painter, opt, index);
                         }
                       }
                       img.save(QString::fromStdString(std::string(VZK_TEST_BIN_DIR) + "/tarngrph_list_" + std::to_string(id) + ".png"));
                       for (int i = 0; i < list->count(); ++i) {
                         const QRect item(0, 15 * i, 160, 15);
                         // An 11 x 11 square, 121 pixels, set 2 pixels into the item. For item 3
                         // it covers rows 47 to 57. The thresholds below are set against that 121.
                         const QRect swatch(item.left() + 2, item.top() + 2, 11, 11);
                         int black = 0, white = 0, colour = 0;
                         const uint32_t rgb = list->itemData(i).toUInt();
                         // Unpacks the low byte as red, then green, then blue. qRgb sets full
                         // alpha, which is why the pixel gets 0xFF000000 before the comparison.
                         const QRgb want = qRgb(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
                         for (int y = swatch.top(); y <= swatch.bottom(); ++y)
                           for (int x = swatch.left(); x <= swatch.right(); ++x) {
                             const QRgb px = img.pixel(x, y) & 0xFFFFFF;
                             black += px == 0;
                             white += px == 0xFFFFFF;
                             colour += (img.pixel(x, y) | 0xFF000000) == want;
                           }
                         if (id == 219) {
                           EXPECT_GT(colour, 60) << "colour " << i;
                         } else if (i == 0 || i == 7) {
                           EXPECT_GT(black, 100) << "pattern " << i;  // solid black swatches
                         } else {
                           EXPECT_GT(black, 8) << "pattern " << i;  // a hatch on white
                           EXPECT_GT(white, 8) << "pattern " << i;
                         }
                         // The name's ink right of the swatch.
                         int ink = 0;
                         // Columns 17 to 59 are read; the swatch ends at column 12, so its pixels
                         // cannot pass for text.
                         for (int y = item.top(); y <= item.bottom(); ++y)
                           for (int x = item.left() + 17; x < item.left() + 60; ++x) ink += qGray(img.pixel(x, y)) < 128;
                         EXPECT_GT(ink, 5) << id << " " << i;
                       }
                     }
                     // The Display group is never seen.
                     for (int id : {265, 260, 259, 261, 255, 256}) {
                       EXPECT_FALSE(p->Item(id)->isVisible()) << id;
                       EXPECT_FALSE(p->Item(id)->isEnabled()) << id;
                     }
                   })
                   .Choose(216, "Gamma")
                   .Do([](vzk::ui::PropertySheet& s) {
                     // Gamma starts out Red and Solid too, so the Dk Red seen later can only come
                     // from the choice made next.
                     EXPECT_EQ(Combo(s, 219)->currentText(), QStringLiteral("Red"));
                     EXPECT_EQ(Combo(s, 220)->currentText(), QStringLiteral("Solid"));
                   })
                   .Choose(219, "Dk Red")
                   .Check(247, 1)
                   .Do(Keys(222, "6"));
  driver.Box("Value must be in range 1 to 5", vzk::ui::kIdOk);
  sheet.Do([](vzk::ui::PropertySheet& s) { EXPECT_EQ(s.ActivePage()->ItemText(222), "5"); })
      .PressSheet(vzk::ui::kCmdApply)
      .Do([&](vzk::ui::PropertySheet&) {
        // The graph's third series took code 12.
        const auto* colours = g.Get(CtlMember::ColorArray).AsPointer<int32_t>();
        // Read while the sheet is still open, so Apply alone must have written it. The array runs
        // by series from 0 and holds the colour list's index: entry 2 is Gamma with 12, while
        // entry 0, Alpha, keeps 5.
        ASSERT_NE(colours, nullptr);
        EXPECT_EQ(colours[2], 12);
        EXPECT_EQ(colours[0], 5);
        EXPECT_EQ(g.GetLong(CtlMember::StackedStyle), 1);
        EXPECT_EQ(g.GetLong(CtlMember::LineWidth), 5);
      })
      .Choose(216, "Alpha")
      .Do([](vzk::ui::PropertySheet& s) { EXPECT_EQ(Combo(s, 219)->currentText(), QStringLiteral("Red")); })
      .Choose(216, "Gamma")
      .Do([](vzk::ui::PropertySheet& s) { EXPECT_EQ(Combo(s, 219)->currentText(), QStringLiteral("Dk Red")); })
      .PressSheet(vzk::ui::kCmdHelp)
      .PressSheet(vzk::ui::kIdOk);
  EXPECT_EQ(Frame(g), vzk::ui::kIdOk);
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(g.ctrl->Scene().series.at(2).color, QColor(0x80, 0, 0));
  // The hidden flags kept their values.
  bool legend = false, scale = true, stamps = false;
  g.Get(CtlMember::bDisplayLegend).ToBool(&legend);
  g.Get(CtlMember::bDisplayScale).ToBool(&scale);
  g.Get(CtlMember::bDisplayTimestamps).ToBool(&stamps);
  EXPECT_TRUE(legend);
  EXPECT_FALSE(scale);
  EXPECT_TRUE(stamps);
  ASSERT_EQ(ui.help.size(), 1u);
  EXPECT_EQ(ui.help[0].keyword, "Graph Style Properties");
}

// With an empty series list there is no entry for a chosen colour to go to; choosing one and
// pressing OK must still close the frame normally.
TEST_F(GraphPages, AGraphWithNoSeriesChangesNoColour) {
  t.Script("NONE", "columns NAME:STRING:8 VALUE:LONG\nround 1000\na 10\n");
  auto g = Make(Definitions(GraphDefs("NONE", {}), "none.cfg"));
  testkit::DialogDriver driver(ui);
  driver.Sheet(kCaption)
      .Page(2)
      .Do([](vzk::ui::PropertySheet& s) { EXPECT_EQ(Combo(s, 216)->count(), 0); })
      .Choose(219, "Dk Red")
      .PressSheet(vzk::ui::kIdOk);
  EXPECT_EQ(Frame(g), vzk::ui::kIdOk);
  EXPECT_TRUE(driver.Finished());
}

TEST_F(GraphPages, TheIntervalPageRefusesFewerThanTenOnApply) {
  auto g = Shown({});
  testkit::DialogDriver driver(ui);
  auto sheet = driver.Sheet(kCaption)
                   .Page(3)
                   .Do([](vzk::ui::PropertySheet& s) {
                     // Shown defines neither value, so 200 and 3 are what the graph has without a
                     // definition.
                     EXPECT_EQ(s.ActivePage()->ItemText(228), "200");
                     EXPECT_EQ(s.ActivePage()->ItemText(235), "3");
                   })
                   .Do(Keys(235, "101"));
  driver.Box("Value must be in range 1 to 100", vzk::ui::kIdOk);
  // 5 can be typed; Apply refuses it and the page stays.
  sheet.Do(Keys(235, "4")).Do(Keys(228, "5")).PressSheet(vzk::ui::kCmdApply);
  driver.Box("Enter a whole number from 10 to 10000.", vzk::ui::kIdOk);
  sheet.Do([&](vzk::ui::PropertySheet& s) {
         EXPECT_TRUE(s.isVisible());
         // The refused Apply left the graph's count alone.
         EXPECT_EQ(g.GetLong(CtlMember::MaxNumIntervals), 200);
       })
      .Do(Keys(228, "10000"))
      .PressSheet(vzk::ui::kCmdApply)
      .Do([&](vzk::ui::PropertySheet&) {
        EXPECT_EQ(g.GetLong(CtlMember::MaxNumIntervals), 10000);
        // The 4 typed before the refused Apply stayed in its field and is written now, together
        // with 10000, the highest count allowed.
        EXPECT_EQ(g.GetLong(CtlMember::lPixelsPerInterval), 4);
      })
      .Do(Keys(228, "10"))
      .PressSheet(vzk::ui::kCmdHelp)
      .PressSheet(vzk::ui::kIdOk);
  EXPECT_EQ(Frame(g), vzk::ui::kIdOk);
  EXPECT_TRUE(driver.Finished());
  // The lowest allowed count, written by OK without an Apply before it.
  EXPECT_EQ(g.GetLong(CtlMember::MaxNumIntervals), 10);
  ASSERT_EQ(ui.help.size(), 1u);
  EXPECT_EQ(ui.help[0].keyword, "Graph Interval Properties");
}

}  // namespace
