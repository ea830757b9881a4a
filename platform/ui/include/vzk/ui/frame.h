#pragma once
// Frames: the application's MDI main frame and the child frames that hold one view each.
// Both are Qt main windows, so each can carry menus, toolbars, a status bar and docking
// bars named by id. Menu items, toolbar buttons and accelerators send commands by id along
// the frame's route (commands.h); their enabled, checked and text state comes from the
// update handlers, run before a menu opens and on a short idle timer for toolbars.
#include <QImage>
#include <QKeySequence>
#include <QMainWindow>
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
  bool grayed = false;  // a popup shown disabled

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
  void AddChildFrame(ChildFrame* frame);  // the MDI area owns it from now on

  void MDIActivate(ChildFrame* frame);
  void MDIMaximize(ChildFrame* frame);
  void MDICascade();
  void MDITile(bool horizontal);
  void MDIIconArrange();

  // Active child frame's route, then this frame, then the application.
  std::vector<CommandTarget*> CommandRoute() override;

 private:
  QMdiArea* mdi_ = nullptr;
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

}  // namespace vzk::ui
