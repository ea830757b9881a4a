// The MDI application: documents, views and child frames made through a template, commands
// routed along view, document, frames and application, their update handlers, toolbars,
// accelerators and status panes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <filesystem>

#include "testkit/ui_recorder.h"
#include "vzk/ui/archive.h"
#include "vzk/ui/document.h"
#include "vzk/ui/frame.h"
#include "vzk/ui/ids.h"

namespace {

int g_liveDocs = 0;

class MonDoc : public vzk::ui::Document {
  VZK_DECLARE_DYNCREATE(MonDoc)

 public:
  MonDoc() {
    ++g_liveDocs;
    OnCommand(32775, [this]() { ++collectNow; });
  }
  ~MonDoc() override { --g_liveDocs; }
  void Serialize(vzk::ui::Archive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteString(window);
      ar.WriteInt32(interval);
    } else {
      ar.ReadString(window);
      ar.ReadInt32(interval);
    }
  }
  std::string window;
  int32_t interval = 0;
  int collectNow = 0;
};

class MonFrame : public vzk::ui::ChildFrame {
  VZK_DECLARE_DYNCREATE(MonFrame)

 public:
  void OnCreateFrame() override { created = true; }
  bool created = false;
};

class MonView : public vzk::ui::View {
  VZK_DECLARE_DYNCREATE(MonView)

 public:
  MonView() {
    OnCommand(32777, [this]() { ++paused; });
  }
  void OnInitialUpdate() override { ++initialUpdates; }
  int paused = 0;
  int initialUpdates = 0;
};

VZK_IMPLEMENT_DYNCREATE(MonDoc, Document)
VZK_IMPLEMENT_DYNCREATE(MonFrame, ChildFrame)
VZK_IMPLEMENT_DYNCREATE(MonView, View)

constexpr uint32_t kConnect = 32771, kDisconnect = 32772, kCollectNow = 32775, kPause = 32777, kResume = 32776;

struct UiApp : public ::testing::Test {
  testkit::UiRecorder rec;
  vzk::ui::App app;
  vzk::ui::MainFrame* main = nullptr;
  bool connected = false;
  int connects = 0;

  void SetUp() override {
    app.AddDocTemplate(std::make_unique<vzk::ui::DocTemplate>(
        129, "\nVZKMon\nVZKMon\nVZKMon Files (*.qxm)\n.QXM\nVZKMon.Document\nZelko Varnosk Document",
        &MonDoc::classMonDoc, &MonFrame::classMonFrame, &MonView::classMonView));
    main = new vzk::ui::MainFrame;
    app.SetMainFrame(main);
    app.OnCommand(kConnect, [this]() {
      ++connects;
      connected = true;
    });
    app.OnUpdateCommand(kDisconnect, [this](vzk::ui::CmdUI& ui) {
      ui.Enable(connected);
      ui.SetCheck(connected ? 1 : 0);
      ui.SetText(connected ? "&Disconnect" : "&Disconnect (offline)");
    });
    app.OnCommand(kDisconnect, [this]() { connected = false; });
    main->SetMenu({vzk::ui::MenuDef::Popup(
        "&File", {vzk::ui::MenuDef::Item("&Connect", kConnect), vzk::ui::MenuDef::Item("&Disconnect", kDisconnect),
                  vzk::ui::MenuDef::Separator(), vzk::ui::MenuDef::Item("&Collect Now", kCollectNow),
                  vzk::ui::MenuDef::Item("&Pause Collection", kPause),
                  vzk::ui::MenuDef::Item("&Resume Collection", kResume)})});
    main->resize(800, 600);
    main->show();
  }
  void TearDown() override { delete main; }
};

TEST_F(UiApp, FileNewMakesADocumentWithItsFrameAndViewThroughTheTemplate) {
  EXPECT_EQ(app.Templates()[0]->GetDocString(vzk::ui::DocTemplate::kFilterName), "VZKMon Files (*.qxm)");
  EXPECT_EQ(app.Templates()[0]->GetDocString(vzk::ui::DocTemplate::kRegFileTypeName), "Zelko Varnosk Document");
  ASSERT_TRUE(main->RouteCommand(vzk::ui::kCmdFileNew));
  ASSERT_EQ(app.Documents().size(), 1u);
  auto* doc = static_cast<MonDoc*>(app.Documents()[0]);
  EXPECT_EQ(doc->Title(), "VZKMon1");
  ASSERT_EQ(doc->Views().size(), 1u);
  auto* view = static_cast<MonView*>(doc->Views()[0]);
  auto* frame = static_cast<MonFrame*>(view->GetParentFrame());
  EXPECT_TRUE(frame->created);
  EXPECT_EQ(view->initialUpdates, 1);
  EXPECT_EQ(frame->GetDocument(), doc);
  EXPECT_EQ(main->ActiveChildFrame(), frame);
  EXPECT_EQ(main->MdiArea()->subWindowList().size(), 1);
  EXPECT_EQ(frame->SubWindow()->windowTitle(), QStringLiteral("VZKMon1"));

  app.OnFileNew();
  EXPECT_EQ(app.Documents().size(), 2u);
  EXPECT_EQ(g_liveDocs, 2);
  // Closing a document's only frame closes the document.
  frame->CloseFrame();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(app.Documents().size(), 1u);
  EXPECT_EQ(g_liveDocs, 1);
  app.CloseAllDocuments();
  EXPECT_EQ(g_liveDocs, 0);
  EXPECT_TRUE(main->MdiArea()->subWindowList().isEmpty());
}

TEST_F(UiApp, CommandsPassViewDocumentFramesAndApplicationAndUnhandledOnesAreDisabled) {
  // Without a window, the view's and the document's commands have no handler.
  EXPECT_FALSE(main->QueryCommand(kPause).enabled());
  EXPECT_FALSE(main->RouteCommand(kPause));
  EXPECT_TRUE(main->QueryCommand(kConnect).enabled());

  app.OnFileNew();
  auto* doc = static_cast<MonDoc*>(app.Documents()[0]);
  auto* view = static_cast<MonView*>(doc->Views()[0]);
  EXPECT_TRUE(main->QueryCommand(kPause).enabled());
  EXPECT_TRUE(main->RouteCommand(kPause));
  EXPECT_TRUE(main->RouteCommand(kCollectNow));
  EXPECT_EQ(view->paused, 1);
  EXPECT_EQ(doc->collectNow, 1);
  EXPECT_FALSE(main->QueryCommand(kResume).enabled());

  // Update handlers drive the menu items before the menu opens.
  QAction* disconnect = main->Action(kDisconnect);
  QMenu* file = main->menuBar()->findChild<QMenu*>();
  ASSERT_NE(file, nullptr);
  emit file->aboutToShow();
  EXPECT_FALSE(disconnect->isEnabled());
  EXPECT_EQ(disconnect->text(), QStringLiteral("&Disconnect (offline)"));
  main->Action(kConnect)->trigger();
  EXPECT_EQ(connects, 1);
  emit file->aboutToShow();
  EXPECT_TRUE(disconnect->isEnabled());
  EXPECT_TRUE(disconnect->isChecked());
  EXPECT_EQ(disconnect->text(), QStringLiteral("&Disconnect"));
}

TEST_F(UiApp, AcceleratorsToolbarsAndStatusPanesAreNamedByIds) {
  main->SetAccelerators({{QKeySequence(Qt::CTRL | Qt::Key_K), kConnect}});
  QImage strip(32, 15, QImage::Format_RGB32);
  strip.fill(Qt::red);
  main->SetCommandPrompt(kConnect, "Connect to Server\nConnect");
  QToolBar* bar = main->AddToolBar(59399, "Activities", {kConnect, 0, kDisconnect}, strip, QSize(16, 15));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->actions().size(), 3);
  EXPECT_FALSE(main->Action(kConnect)->icon().isNull());
  EXPECT_EQ(main->Action(kConnect)->toolTip(), QStringLiteral("Connect"));
  EXPECT_EQ(main->Action(kConnect)->statusTip(), QStringLiteral("Connect to Server"));
  EXPECT_EQ(main->ControlBar(59399), bar);
  main->ShowControlBar(59399, false);
  EXPECT_FALSE(main->IsControlBarVisible(59399));
  main->ShowControlBar(59399, true);
  EXPECT_TRUE(main->IsControlBarVisible(59399));

  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  QTest::keyClick(main, Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(connects, 1);

  main->SetStatusPanes({{0, 256, false}, {1, 256, true}});
  EXPECT_EQ(main->PaneCount(), 2);
  EXPECT_TRUE(main->SetPaneText(1, "Ready"));
  EXPECT_EQ(main->PaneText(1), "Ready");
  EXPECT_FALSE(main->SetPaneText(2, "x"));
  EXPECT_NE(main->ControlBar(vzk::ui::kBarStatusBar), nullptr);
}

TEST_F(UiApp, OpeningAFileReadsTheDocumentAndABrokenFileIsReportedWithoutAWindow) {
  const std::string dir = std::filesystem::temp_directory_path() / ("ui_frame_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  vzk::ui::Archive out;
  out.WriteString("CPU");
  out.WriteInt32(30);
  ASSERT_TRUE(out.SaveFile(dir + "/good.qxm"));
  std::vector<uint8_t> cut(out.bytes().begin(), out.bytes().end() - 2);
  ASSERT_TRUE(vzk::ui::Archive(cut).SaveFile(dir + "/cut.qxm"));

  auto* doc = static_cast<MonDoc*>(app.OpenDocumentFile(dir + "/good.qxm"));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->window, "CPU");
  EXPECT_EQ(doc->interval, 30);
  EXPECT_EQ(doc->Title(), "good.qxm");

  EXPECT_EQ(app.OpenDocumentFile(dir + "/cut.qxm"), nullptr);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_NE(rec.boxes[0].text.find("cut.qxm"), std::string::npos);
  EXPECT_NE(rec.boxes[0].text.find("ends inside a 32-bit integer"), std::string::npos);
  EXPECT_EQ(app.Documents().size(), 1u);
  EXPECT_EQ(g_liveDocs, 1);
  std::filesystem::remove_all(dir);
}

TEST_F(UiApp, CascadeAndTileArrangeTheChildFrames) {
  app.OnFileNew();
  app.OnFileNew();
  ASSERT_EQ(main->ChildFrames().size(), 2u);
  ASSERT_TRUE(main->RouteCommand(vzk::ui::kCmdWindowTileHorizontal));
  auto subs = main->MdiArea()->subWindowList(QMdiArea::CreationOrder);
  EXPECT_EQ(subs[0]->width(), main->MdiArea()->viewport()->width());
  EXPECT_LT(subs[0]->y(), subs[1]->y());
  ASSERT_TRUE(main->RouteCommand(vzk::ui::kCmdWindowCascade));
  EXPECT_NE(subs[0]->pos(), subs[1]->pos());
  main->MDIMaximize(main->ChildFrames()[1]);
  EXPECT_TRUE(subs[1]->isMaximized());
}

}  // namespace
