// The MDI application: documents, views and child frames made through a template, commands
// routed along view, document, frames and application, their update handlers, toolbars,
// accelerators and status panes, context menus, the MDI area's background, the size of new
// child frames and the application's icon.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <QToolBar>
#include <filesystem>

#include "testkit/ui_recorder.h"
#include "vzk/ui/app_icon.h"
#include "vzk/ui/archive.h"
#include "vzk/ui/dialog.h"
#include "vzk/ui/document.h"
#include "vzk/ui/frame.h"
#include "vzk/ui/ids.h"

namespace {

// Number of MonDoc objects alive, kept by the constructor and the destructor. It shows that a
// closed document is really deleted and not just taken off the application's list. The tests
// compare it with absolute numbers, so a document left over from one test would upset the next.
int g_liveDocs = 0;

class MonDoc : public vzk::ui::Document {
  // Together with VZK_IMPLEMENT_DYNCREATE below this provides classMonDoc, through which the
  // template creates the document. The frame and the view do the same, so all three need a
  // constructor without arguments.
  VZK_DECLARE_DYNCREATE(MonDoc)

 public:
  MonDoc() {
    ++g_liveDocs;
    // Registered in the constructor, so the command has a handler from the moment the document
    // exists, and none once it is gone.
    OnCommand(32775, [this]() { ++collectNow; });
  }
  ~MonDoc() override { --g_liveDocs; }
  // The archive's direction picks the branch. Both must name the same fields in the same order and
  // types: the string first, then the integer.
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
  // Only notes that the template's creation path has called this hook.
  void OnCreateFrame() override { created = true; }
  bool created = false;
};

class MonView : public vzk::ui::View {
  VZK_DECLARE_DYNCREATE(MonView)

 public:
  MonView() {
    OnCommand(32777, [this]() { ++paused; });
  }
  // Counted rather than flagged, so that a second call would show up too.
  void OnInitialUpdate() override { ++initialUpdates; }
  int paused = 0;
  int initialUpdates = 0;
};

VZK_IMPLEMENT_DYNCREATE(MonDoc, Document)
VZK_IMPLEMENT_DYNCREATE(MonFrame, ChildFrame)
VZK_IMPLEMENT_DYNCREATE(MonView, View)

constexpr uint32_t kConnect = 32771, kDisconnect = 32772, kCollectNow = 32775, kPause = 32777, kResume = 32776;

// The recorder is declared first, so it is in place before the application is made and goes away
// after it. The main frame is a plain pointer that the fixture itself deletes.
struct UiApp : public ::testing::Test {
  testkit::UiRecorder rec;
  vzk::ui::App app;
  vzk::ui::MainFrame* main = nullptr;
  bool connected = false;
  int connects = 0;

  void SetUp() override {
    // The newlines split the string into seven parts, the first one empty. Counted from 0, part 3
    // is the filter name and part 6 the name of the file type.
    app.AddDocTemplate(std::make_unique<vzk::ui::DocTemplate>(
        129, "\nVZKMon\nVZKMon\nVZKMon Files (*.qxm)\n.QXM\nVZKMon.Document\nZelko Varnosk Document",
        &MonDoc::classMonDoc, &MonFrame::classMonFrame, &MonView::classMonView));
    main = new vzk::ui::MainFrame;
    app.SetMainFrame(main);
    app.OnCommand(kConnect, [this]() {
      ++connects;
      connected = true;
    });
    // Runs whenever the state of kDisconnect is asked for and sets all of it from connected.
    // Without such a handler a command is enabled simply by having a handler on the route.
    app.OnUpdateCommand(kDisconnect, [this](vzk::ui::CmdUI& ui) {
      ui.Enable(connected);
      ui.SetCheck(connected ? 1 : 0);
      ui.SetText(connected ? "&Disconnect" : "&Disconnect (offline)");
    });
    app.OnCommand(kDisconnect, [this]() { connected = false; });
    // kResume gets an item here but no handler in any class, which makes it the disabled command
    // of the tests below.
    main->SetMenu({vzk::ui::MenuDef::Popup(
        "&File", {vzk::ui::MenuDef::Item("&Connect", kConnect), vzk::ui::MenuDef::Item("&Disconnect", kDisconnect),
                  vzk::ui::MenuDef::Separator(), vzk::ui::MenuDef::Item("&Collect Now", kCollectNow),
                  vzk::ui::MenuDef::Item("&Pause Collection", kPause),
                  vzk::ui::MenuDef::Item("&Resume Collection", kResume)})});
    // The tests of tiling, background and child sizes measure the shown window, so it needs a real
    // size.
    main->resize(800, 600);
    main->show();
  }
  // Runs before the members are destroyed, so the windows go while the application that their
  // commands are routed to still exists.
  void TearDown() override { delete main; }
};

TEST_F(UiApp, FileNewMakesADocumentWithItsFrameAndViewThroughTheTemplate) {
  EXPECT_EQ(app.Templates()[0]->GetDocString(vzk::ui::DocTemplate::kFilterName), "VZKMon Files (*.qxm)");
  EXPECT_EQ(app.Templates()[0]->GetDocString(vzk::ui::DocTemplate::kRegFileTypeName), "Zelko Varnosk Document");
  // The fixture registers no handler for this id; the application's own one makes the document.
  ASSERT_TRUE(main->RouteCommand(vzk::ui::kCmdFileNew));
  ASSERT_EQ(app.Documents().size(), 1u);
  // The casts hold because the template was given exactly these three classes.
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
  // The closed frame is deleted through a posted event, and no event loop runs here to deliver it.
  // Without this call the counts below could still include the first document.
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
  // False means that no target on the route took the command, here because there is no view or
  // document yet.
  EXPECT_FALSE(main->RouteCommand(kPause));
  EXPECT_TRUE(main->QueryCommand(kConnect).enabled());

  app.OnFileNew();
  auto* doc = static_cast<MonDoc*>(app.Documents()[0]);
  auto* view = static_cast<MonView*>(doc->Views()[0]);
  EXPECT_TRUE(main->QueryCommand(kPause).enabled());
  // The command starts at the main frame and reaches the view and the document through the active
  // child frame, which is the one just made.
  EXPECT_TRUE(main->RouteCommand(kPause));
  EXPECT_TRUE(main->RouteCommand(kCollectNow));
  EXPECT_EQ(view->paused, 1);
  EXPECT_EQ(doc->collectNow, 1);
  EXPECT_FALSE(main->QueryCommand(kResume).enabled());

  // Update handlers drive the menu items before the menu opens.
  QAction* disconnect = main->Action(kDisconnect);
  // The File popup is the only menu in the bar, so the first child found is the right one.
  QMenu* file = main->menuBar()->findChild<QMenu*>();
  ASSERT_NE(file, nullptr);
  // Stands in for opening the menu: this signal is what runs the update handlers, and the actions
  // keep their old state until it comes.
  emit file->aboutToShow();
  EXPECT_FALSE(disconnect->isEnabled());
  EXPECT_EQ(disconnect->text(), QStringLiteral("&Disconnect (offline)"));
  main->Action(kConnect)->trigger();
  EXPECT_EQ(connects, 1);
  // connected is already true, but the item learns of it only when the menu is about to show
  // again.
  emit file->aboutToShow();
  EXPECT_TRUE(disconnect->isEnabled());
  EXPECT_TRUE(disconnect->isChecked());
  EXPECT_EQ(disconnect->text(), QStringLiteral("&Disconnect"));
}

TEST_F(UiApp, AcceleratorsToolbarsAndStatusPanesAreNamedByIds) {
  main->SetAccelerators({{QKeySequence(Qt::CTRL | Qt::Key_K), kConnect}});
  // Two pictures of 16 by 15 side by side, one for each command of the bar. The 0 in the list
  // below is a separator: it counts as the third action but takes no picture.
  QImage strip(32, 15, QImage::Format_RGB32);
  strip.fill(Qt::red);
  // The part before the newline becomes the status tip, the part after it the tool tip.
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
  // Qt acts on a shortcut only in the active window, so the key must wait for the activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  QTest::keyClick(main, Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(connects, 1);

  main->SetStatusPanes({{0, 256, false}, {1, 256, true}});
  EXPECT_EQ(main->PaneCount(), 2);
  EXPECT_TRUE(main->SetPaneText(1, "Ready"));
  EXPECT_EQ(main->PaneText(1), "Ready");
  // Panes are named by index; 2 is past the last of the two, and the text is refused.
  EXPECT_FALSE(main->SetPaneText(2, "x"));
  EXPECT_NE(main->ControlBar(vzk::ui::kBarStatusBar), nullptr);
}

TEST_F(UiApp, OpeningAFileReadsTheDocumentAndABrokenFileIsReportedWithoutAWindow) {
  // The process id keeps test programs that run at the same time out of each other's folder.
  const std::string dir = std::filesystem::temp_directory_path() / ("ui_frame_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // Written by hand in the order in which MonDoc::Serialize reads.
  vzk::ui::Archive out;
  out.WriteString("CPU");
  out.WriteInt32(30);
  ASSERT_TRUE(out.SaveFile(dir + "/good.qxm"));
  // Takes away the last two bytes of the integer. The string before it still reads whole, so the
  // failure falls inside ReadInt32 and the message can be checked for that.
  std::vector<uint8_t> cut(out.bytes().begin(), out.bytes().end() - 2);
  ASSERT_TRUE(vzk::ui::Archive(cut).SaveFile(dir + "/cut.qxm"));

  auto* doc = static_cast<MonDoc*>(app.OpenDocumentFile(dir + "/good.qxm"));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->window, "CPU");
  EXPECT_EQ(doc->interval, 30);
  EXPECT_EQ(doc->Title(), "good.qxm");

  // The half-read document must not stay behind: one box names the file and the reason, and the
  // list and the live count still hold just the good document.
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
  // Creation order is fixed, while the stacking order changes with activation; the comparisons
  // below need to know which window came first.
  auto subs = main->MdiArea()->subWindowList(QMdiArea::CreationOrder);
  // Tiled horizontally, the windows are strips over the full width, the older one on top.
  EXPECT_EQ(subs[0]->width(), main->MdiArea()->viewport()->width());
  EXPECT_LT(subs[0]->y(), subs[1]->y());
  ASSERT_TRUE(main->RouteCommand(vzk::ui::kCmdWindowCascade));
  EXPECT_NE(subs[0]->pos(), subs[1]->pos());
  // ChildFrames() lists the frames in creation order as well, so index 1 is the same window in
  // both lists.
  main->MDIMaximize(main->ChildFrames()[1]);
  EXPECT_TRUE(subs[1]->isMaximized());
}

// The items of a context menu get their state from the route of the window it is shown for;
// the recorder keeps what was shown and answers from its queue; a chosen command may run on
// that route, and only an item the user could pick counts.
TEST_F(UiApp, ContextMenusShowTheRoutesStateAndGiveTheChosenCommand) {
  app.OnFileNew();
  auto* doc = static_cast<MonDoc*>(app.Documents()[0]);
  auto* view = static_cast<MonView*>(doc->Views()[0]);
  const vzk::ui::MenuDef menu = vzk::ui::MenuDef::Popup(
      "", {vzk::ui::MenuDef::Item("&Pause Collection", kPause), vzk::ui::MenuDef::Item("&Resume Collection", kResume),
           vzk::ui::MenuDef::Separator(),
           vzk::ui::MenuDef::Popup("&Server", {vzk::ui::MenuDef::Item("&Disconnect", kDisconnect)})});
  const QPoint at = view->mapToGlobal(QPoint(20, 30));

  // One answer for each of the four calls below. 0 is a menu closed without a choice, and kResume
  // is an item that is disabled.
  rec.menuAnswers = {kPause, 0, kResume, kPause};
  // Without the last argument the chosen id is only returned; with true it is also run on the
  // view's route.
  EXPECT_EQ(vzk::ui::TrackPopupMenu(view, menu, at), kPause);
  EXPECT_EQ(view->paused, 0);  // given back, not run
  EXPECT_EQ(vzk::ui::TrackPopupMenu(view, menu, at, true), 0u);  // dismissed
  EXPECT_EQ(vzk::ui::TrackPopupMenu(view, menu, at, true), 0u);  // disabled: no one could pick it
  EXPECT_EQ(vzk::ui::TrackPopupMenu(view, menu, at, true), kPause);
  EXPECT_EQ(view->paused, 1);

  ASSERT_EQ(rec.menus.size(), 4u);
  // This reference and the one to the submenu's item are not used after the next TrackPopupMenu,
  // which adds to rec.menus and may move its entries.
  const vzk::ui::PopupMenuRequest& shown = rec.menus[0];
  EXPECT_EQ(shown.globalPos, at);
  // The separator and the submenu count as items, so the submenu is at index 3.
  ASSERT_EQ(shown.items.size(), 4u);
  EXPECT_EQ(shown.items[0].id, kPause);
  EXPECT_EQ(shown.items[0].text, "&Pause Collection");
  EXPECT_TRUE(shown.items[0].enabled);   // the view handles it
  EXPECT_FALSE(shown.items[1].enabled);  // no target knows it
  EXPECT_TRUE(shown.items[2].separator);
  ASSERT_EQ(shown.items[3].items.size(), 1u);
  // The application's update handler, reached through the main frame.
  const vzk::ui::PopupMenuItem& disconnect = shown.items[3].items[0];
  EXPECT_FALSE(disconnect.enabled);
  EXPECT_FALSE(disconnect.checked);
  EXPECT_EQ(disconnect.text, "&Disconnect (offline)");
  // The state is asked for anew at every call, so the item is now enabled and the pick counts.
  connected = true;
  rec.menuAnswers = {kDisconnect};
  EXPECT_EQ(vzk::ui::TrackPopupMenu(view, menu, at, true), kDisconnect);
  // The record was taken before the command ran: it shows the check mark, although the command has
  // since cleared connected.
  EXPECT_TRUE(rec.menus.back().items[3].items[0].checked);
  EXPECT_FALSE(connected);
}

// The painter draws over the area's background at every paint; after a resize the whole
// viewport shows it.
TEST_F(UiApp, TheMdiAreasBackgroundPainterFillsItsViewportAfterAResize) {
  // Until the window is exposed its layout and sizes are not settled.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
  int calls = 0;
  main->SetBackgroundPainter([&](QPainter& p, const QRect& r) {
    ++calls;
    p.fillRect(r, QColor(0, 128, 64));
    // A mark of 10 by 10 pixels around the centre of the rectangle handed in; it shows which
    // rectangle the painter was given.
    p.fillRect(QRect(r.center() - QPoint(5, 5), QSize(10, 10)), Qt::yellow);
  });
  main->resize(640, 480);
  // Lets the resize reach the viewport before it is measured and grabbed.
  QCoreApplication::processEvents();
  QWidget* vp = main->MdiArea()->viewport();
  const QImage grab = vp->grab().toImage();
  EXPECT_GT(calls, 0);
  // The grabbed image is in device pixels, the widget's size in logical ones.
  ASSERT_EQ(grab.size(), vp->size() * grab.devicePixelRatio());
  // The window has become smaller, so these points could be green even with the old rectangle. The
  // yellow centre checked afterwards tells the two apart: the old centre lies elsewhere.
  for (QPoint p : {QPoint(1, 1), QPoint(grab.width() - 2, grab.height() - 2), QPoint(grab.width() / 4, grab.height() - 2)})
    EXPECT_EQ(grab.pixelColor(p), QColor(0, 128, 64)) << p.x() << "," << p.y();
  EXPECT_EQ(grab.pixelColor(grab.width() / 2, grab.height() / 2), QColor(Qt::yellow));
}

// A child frame made without a size takes three quarters of the area at the next cascade
// place; one given a size keeps it. Frames, child frames and dialogs show the application's
// icon, not the toolkit's.
TEST_F(UiApp, ChildFramesWithoutASizeTakeThreeQuartersOfTheAreaAndEveryWindowTheIcon) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
  // Measured before any child frame exists, as the area the new frames are sized from.
  const QSize area = main->MdiArea()->viewport()->size();
  app.OnFileNew();
  app.OnFileNew();
  auto subs = main->MdiArea()->subWindowList(QMdiArea::CreationOrder);
  ASSERT_EQ(subs.size(), 2);
  // Multiplied before dividing, in whole pixels: an area 800 wide gives 2400 / 4 = 600.
  for (QMdiSubWindow* sub : subs) EXPECT_EQ(sub->size(), QSize(area.width() * 3 / 4, area.height() * 3 / 4));
  EXPECT_EQ(subs[0]->pos(), QPoint(0, 0));
  EXPECT_GT(subs[1]->pos().x(), 0);
  // The cascade steps equally far right and down; the length of the step is left open.
  EXPECT_EQ(subs[1]->pos().x(), subs[1]->pos().y());

  auto* sized = new MonFrame;
  // The size has to be set before the frame is added, since adding is when a frame without one
  // gets its three quarters.
  sized->resize(300, 200);
  main->AddChildFrame(sized);
  EXPECT_EQ(sized->size(), QSize(300, 200));

  // QIcon has no comparison, so the icons are compared as pictures drawn at the same size.
  const QImage icon = vzk::ui::ApplicationIcon().pixmap(16).toImage();
  vzk::ui::DialogDef d;
  d.cx = 100;
  d.cy = 40;
  vzk::ui::Dialog dlg(d);
  // The list's type is spelled out because the three pointers have different types, from which a
  // plain braced list cannot deduce one.
  for (QWidget* w : std::initializer_list<QWidget*>{main, subs[0], &dlg}) {
    SCOPED_TRACE(w->metaObject()->className());
    EXPECT_EQ(w->windowIcon().pixmap(16).toImage(), icon);
  }
}

}  // namespace
