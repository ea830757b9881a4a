#pragma once
// Frames: the application's MDI main frame and the child frames that hold one view each.
// Both are Qt main windows, so each can carry menus, toolbars, a status bar and docking
// bars named by id. Menu items, toolbar buttons and accelerators send commands by id along
// the frame's route (commands.h); their enabled, checked and text state comes from the
// update handlers, run before a menu opens and on a short idle timer for toolbars.
//
// Frames and dialogs without an icon of their own show the application's (app_icon.h).
#include <QImage>
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "vzk/ui/command.h"

class QAction;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPainter;
class QToolBar;
class QTimer;

namespace vzk::ui {

class ChildFrame;
class Document;
class View;

// A menu tree: a popup has items; an item has an id; a separator has neither.
struct MenuDef {
  std::string text;
  uint32_t id = 0;
  std::vector<MenuDef> items;
  bool separator = false;
  bool grayed = false;  // a popup, or an item of a context menu, shown disabled

  static MenuDef Popup(std::string text, std::vector<MenuDef> items) { return MenuDef{std::move(text), 0, std::move(items)}; }
  static MenuDef Item(std::string text, uint32_t id) { return MenuDef{std::move(text), id, {}}; }
  static MenuDef Separator() { return MenuDef{"", 0, {}, true}; }
};

struct AcceleratorDef {
  QKeySequence key;
  uint32_t id;
};

// A status-bar pane: id, width in pixels, and whether it takes the spare width.
struct PaneDef {
  uint32_t id = 0;
  int width = 0;
  bool stretch = false;
};

// What frames share: actions by command id, bars by id, the status panes, the route.
class FrameWindow : public QMainWindow, public CommandTarget {
  VZK_DECLARE_DYNAMIC(FrameWindow)

 public:
  explicit FrameWindow(QWidget* parent = nullptr);
  ~FrameWindow() override;

  // Menus, replacing any menu bar the frame had.
  void SetMenu(const std::vector<MenuDef>& menus);
  void SetAccelerators(const std::vector<AcceleratorDef>& accelerators);
  // Prompt and tool tip of a command, as "prompt\ntool tip" (one text serves both).
  void SetCommandPrompt(uint32_t id, const std::string& promptAndTip);

  // A toolbar: buttons by command id (0 a separator); images are cut from strip, one of
  // imageSize per button in order. barId names it for ShowControlBar.
  QToolBar* AddToolBar(uint32_t barId, const std::string& caption, const std::vector<uint32_t>& buttons,
                       const QImage& strip = QImage(), QSize imageSize = QSize(16, 15));
  // Replaces a toolbar's buttons (a toolbar rebuilt for a selection).
  void SetToolBarButtons(uint32_t barId, const std::vector<uint32_t>& buttons, const QImage& strip = QImage(),
                         QSize imageSize = QSize(16, 15));
  // A docking bar around content (the frame owns both).
  QDockWidget* AddDockBar(uint32_t barId, const std::string& caption, QWidget* content, Qt::DockWidgetAreas allowed,
                          Qt::DockWidgetArea initial);
  // A docking bar made by the caller (a bar class of its own), docked and named as above.
  QDockWidget* AddDockBar(uint32_t barId, QDockWidget* dock, Qt::DockWidgetAreas allowed, Qt::DockWidgetArea initial);
  QWidget* ControlBar(uint32_t barId) const;
  void ShowControlBar(uint32_t barId, bool show);
  bool IsControlBarVisible(uint32_t barId) const;

  // Status-bar panes; pane 0 also shows the prompt of the command under the pointer.
  void SetStatusPanes(const std::vector<PaneDef>& panes);
  int PaneCount() const { return static_cast<int>(panes_.size()); }
  bool SetPaneText(int index, const std::string& text);
  std::string PaneText(int index) const;
  QLabel* Pane(int index) const;

  // The action of a command, made on first use.
  QAction* Action(uint32_t id);
  // The command's state from the route's update handlers, applied to its action.
  CmdUI QueryCommand(uint32_t id);
  void UpdateCommandUI();

  // Sends a command along the route; false when no target handled it.
  virtual bool RouteCommand(uint32_t id);
  // The targets a command passes, first to last.
  virtual std::vector<CommandTarget*> CommandRoute();

 private:
  void FillMenu(QMenu* menu, const std::vector<MenuDef>& items);
  void Fill(QToolBar* bar, const std::vector<uint32_t>& buttons, const QImage& strip, QSize imageSize);

  std::map<uint32_t, QAction*> actions_;
  std::map<uint32_t, std::string> prompts_;
  std::map<uint32_t, QWidget*> bars_;
  std::vector<QLabel*> panes_;
  std::vector<QAction*> shortcuts_;
  QTimer* idle_ = nullptr;
};

class MainFrame : public FrameWindow {
  VZK_DECLARE_DYNAMIC(MainFrame)

 public:
  MainFrame();
  ~MainFrame() override;

  QMdiArea* MdiArea() const { return mdi_; }
  ChildFrame* ActiveChildFrame() const;
  std::vector<ChildFrame*> ChildFrames() const;
  // The MDI area owns the frame from now on. A frame not given a size before takes three
  // quarters of the area's width and height, at the next cascade place.
  void AddChildFrame(ChildFrame* frame);

  // Paints the MDI area's background (over the area's own) on every paint of its viewport;
  // a resize repaints the whole of it. Empty: the area's own background only.
  using BackgroundPainter = std::function<void(QPainter& painter, const QRect& viewport)>;
  void SetBackgroundPainter(BackgroundPainter painter);

  void MDIActivate(ChildFrame* frame);
  void MDIMaximize(ChildFrame* frame);
  void MDICascade();
  void MDITile(bool horizontal);
  void MDIIconArrange();
  // The same for only these windows, inside area (in the MDI area's viewport): each cascade
  // place one title bar further down and right, windows as large as the rest of the area
  // allows; tiles one above the other (horizontal) or side by side, each the full width or
  // height.
  void MDICascade(const QRect& area, const QList<QMdiSubWindow*>& windows);
  void MDITile(bool horizontal, const QRect& area, const QList<QMdiSubWindow*>& windows);

  // Active child frame's route, then this frame, then the application.
  std::vector<CommandTarget*> CommandRoute() override;

 private:
  QPoint NextCascadePlace(QSize size);

  QMdiArea* mdi_ = nullptr;
  int cascade_ = 0;  // the place of the next child frame made without a size
};

class ChildFrame : public FrameWindow {
  VZK_DECLARE_DYNAMIC(ChildFrame)

 public:
  ChildFrame();
  ~ChildFrame() override;

  // The subwindow of the MDI area that shows this frame (null until added).
  QMdiSubWindow* SubWindow() const { return sub_; }
  View* GetView() const { return view_; }
  Document* GetDocument() const;
  // The main frame this child frame sits in.
  MainFrame* GetMainFrame() const { return main_; }

  // Puts the view into the frame (the frame owns it).
  void SetView(View* view);
  // Closes the frame (and its view); its document closes with its last view.
  void CloseFrame();

  // After the frame, its view and document are made and before it is shown; the base does
  // nothing.
  virtual void OnCreateFrame();

  // View, document, this frame.
  std::vector<CommandTarget*> CommandRoute() override;

 private:
  friend class MainFrame;
  QMdiSubWindow* sub_ = nullptr;
  MainFrame* main_ = nullptr;
  View* view_ = nullptr;
};

// Shows the items of menu (a popup of a menu table) as a context menu at globalPos, after
// the update handlers of owner's command route set each item's state (a command no target
// knows is disabled). The route: owner and the command targets among its parents up to its
// frame, then the frame's route (a child frame's is followed by its main frame and the
// application). Returns the id chosen, 0 when the menu was dismissed; with send, the chosen
// command also runs on that route. The menu goes through the common-dialog provider.
uint32_t TrackPopupMenu(QWidget* owner, const MenuDef& menu, QPoint globalPos, bool send = false);

}  // namespace vzk::ui
