// Opening monitor windows from the Windows toolbar of the selected entity: a WINDOW button
// brings an open window of the same entity and parameters forward (restored when minimized)
// instead of opening a second one, whatever the entity's version; the COMMAND button offers the
// entity's GRAPH windows and opens the one chosen with its CFGWND_ID_WINDOW parameter; the
// buttons' tips. The real console logged in to a real QOR.
#include <QAction>
#include <QListWidget>
#include <QToolBar>

#include "arrange_fixture.h"
#include "vzk/ui/message.h"
#include "vzkmon/console_ids.h"
#include "vzkmon/window_list_dlg.h"

namespace {

using arrange_test::kWaitMs;
using namespace vzkmon;

const std::string kLongTip(90, 'p');

class ConsoleOpen : public arrange_test::ConsoleArrange {
 protected:
  ConsoleOpen() {
    const std::string tb = "Toolbars/ORACLE/Versions/1.0/";
    std::string graphs;
    for (const char* g : {"G1", "G2"}) {
      const std::string w = std::string("Windows/ORACLE/") + g;
      graphs += w + ",Class,STRING,GRAPH\n" + w + "/Versions/1.0,Name,STRING,Graph " + g + "\n" + w +
                "/Versions/1.0/Controls/E1,Type,STRING,EDIT\n" + w + "/Versions/1.0/Controls/E1/DataObjects/PS,Type,STRING,TABLE\n";
    }
    extra_ = tb + "A_W1,Bitmap,STRING,DEFAULT.BMP\n" + tb + "B_GR,Bitmap,STRING,DEFAULT.BMP\n" + tb +
             "A_W1,Cmd_Type,STRING,WINDOW\n" + tb + "A_W1,Window,STRING,w1\n" + tb + "A_W1,Tooltip_Text,STRING," +
             kLongTip + "\n" + tb + "B_GR,Cmd_Type,STRING,COMMAND\n" + tb + "B_GR,Command,STRING,graphs\n" + tb +
             "B_GR,Tooltip_Text,STRING,Graph windows\n" + graphs;
  }
  void Select(const std::string& version) {
    vzk::ui::SendMessage(frame_, WM_TARN_SELECTENTITY, 0,
                         reinterpret_cast<intptr_t>(new CTarnCEntity("QORM", "TA1", "SRV1", "DB1", "ORACLE", version, "", "", "")));
  }
  // The button whose tip is tip.
  uint32_t Button(const std::string& tip) {
    for (QAction* a : frame_->WindowsToolBar()->actions())
      if (a->toolTip().toStdString() == tip) return a->data().toUInt() != 0 ? a->data().toUInt() : Id(a);
    return 0;
  }
  uint32_t Id(QAction* a) {
    for (uint32_t id = kIdWindowsToolbarFirst; id < kIdWindowsToolbarFirst + 100; ++id)
      if (frame_->Action(id) == a) return id;
    return 0;
  }
  std::vector<CTarnQXMonDoc*> Docs() const {
    std::vector<CTarnQXMonDoc*> out;
    for (vzk::ui::Document* d : app_->Documents())
      if (auto* m = dynamic_cast<CTarnQXMonDoc*>(d)) out.push_back(m);
    return out;
  }
};

TEST_F(ConsoleOpen, AWindowButtonBringsTheOpenWindowForwardInsteadOfASecond) {
  Select("1.0");
  const uint32_t window = Button(kLongTip.substr(0, 80));
  ASSERT_NE(window, 0u) << "the tip is cut at 80 characters";
  EXPECT_EQ(frame_->Action(window)->statusTip().toStdString(), kLongTip.substr(0, 80));
  EXPECT_TRUE(frame_->QueryCommand(window).enabled());
  ASSERT_TRUE(frame_->RouteCommand(window));
  ASSERT_EQ(Docs().size(), 1u);
  CTarnQXMonDoc* first = Docs()[0];
  EXPECT_EQ(CTarnUpper(first->GetWindowName()), "W1");
  EXPECT_EQ(first->GetWindowParms(), "");
  CChildFrame* f = first->FirstFrame();
  ASSERT_TRUE(QTest::qWaitFor([&] { return f->SubWindow()->isVisible(); }, kWaitMs));
  f->SubWindow()->showMinimized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return f->SubWindow()->isMinimized(); }, kWaitMs));
  // Another version of the same entity: still its window.
  Select("1.5");
  ASSERT_TRUE(frame_->RouteCommand(Button(kLongTip.substr(0, 80))));
  EXPECT_EQ(Docs().size(), 1u) << "no second window";
  EXPECT_FALSE(f->SubWindow()->isMinimized());
  EXPECT_EQ(frame_->ActiveChildFrame(), f);
}

TEST_F(ConsoleOpen, TheCommandButtonOpensTheChosenGraphWindow) {
  Select("1.0");
  const uint32_t graphs = Button("Graph windows");
  ASSERT_NE(graphs, 0u);
  std::vector<std::string> listed;
  {
    testkit::DialogDriver driver(ui_);
    driver.Dialog(CTarnWindowListDlg::kDialogId)
        .Do([&](vzk::ui::Dialog& d) {
          auto* list = d.ItemAs<QListWidget>(CTarnWindowListDlg::kList);
          for (int i = 0; list != nullptr && i < list->count(); ++i) listed.push_back(list->item(i)->text().toStdString());
        })
        .Choose(CTarnWindowListDlg::kList, "Graph G2")
        .Press(vzk::ui::kIdOk);
    ASSERT_TRUE(frame_->RouteCommand(graphs));
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"Graph G1", "Graph G2"}));
  ASSERT_EQ(Docs().size(), 1u);
  EXPECT_EQ(Docs()[0]->GetWindowName(), "G2");
  EXPECT_EQ(Docs()[0]->GetWindowParms(), "CFGWND_ID_WINDOW=G2;");
  // Chosen again: the same window comes forward.
  {
    testkit::DialogDriver driver(ui_);
    driver.Dialog(CTarnWindowListDlg::kDialogId).Choose(CTarnWindowListDlg::kList, "Graph G2").Press(vzk::ui::kIdOk);
    ASSERT_TRUE(frame_->RouteCommand(graphs));
    EXPECT_TRUE(driver.Finished());
  }
  EXPECT_EQ(Docs().size(), 1u);
}

}  // namespace
