#include "vzk/ui/frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

#include "vzk/ui/app_icon.h"
#include "vzk/ui/common_dialogs.h"
#include "vzk/ui/document.h"
#include "vzk/ui/ids.h"

namespace vzk::ui {

VZK_IMPLEMENT_DYNAMIC(FrameWindow, CommandTarget)
VZK_IMPLEMENT_DYNAMIC(MainFrame, FrameWindow)
VZK_IMPLEMENT_DYNAMIC(ChildFrame, FrameWindow)

namespace {

constexpr int kIdleUpdateMs = 250;

std::string PromptOf(const std::string& both) {
  const size_t nl = both.find('\n');
  return nl == std::string::npos ? both : both.substr(0, nl);
}

std::string TipOf(const std::string& both) {
  const size_t nl = both.find('\n');
  return nl == std::string::npos ? both : both.substr(nl + 1);
}

// The MDI area with the frame's background painter over its own background.
class PaintedMdiArea : public QMdiArea {
 public:
  using QMdiArea::QMdiArea;
  MainFrame::BackgroundPainter painter;

 protected:
  void paintEvent(QPaintEvent* e) override {
    QMdiArea::paintEvent(e);
    if (!painter) return;
    QPainter p(viewport());
    painter(p, viewport()->rect());
  }
  void resizeEvent(QResizeEvent* e) override {
    QMdiArea::resizeEvent(e);
    if (painter) viewport()->update();
  }
};

}  // namespace

FrameWindow::FrameWindow(QWidget* parent) : QMainWindow(parent) {
  UseApplicationIcon();
  idle_ = new QTimer(this);
  connect(idle_, &QTimer::timeout, this, [this]() {
    if (isVisible()) UpdateCommandUI();
  });
  idle_->start(kIdleUpdateMs);
}

FrameWindow::~FrameWindow() = default;

QAction* FrameWindow::Action(uint32_t id) {
  QAction*& a = actions_[id];
  if (a == nullptr) {
    a = new QAction(this);
    a->setData(static_cast<qulonglong>(id));
    connect(a, &QAction::triggered, this, [this, id]() { RouteCommand(id); });
    connect(a, &QAction::hovered, this, [this, id]() {
      auto it = prompts_.find(id);
      if (it != prompts_.end() && !panes_.empty()) panes_[0]->setText(QString::fromUtf8(PromptOf(it->second)));
    });
    if (auto it = prompts_.find(id); it != prompts_.end()) {
      a->setStatusTip(QString::fromUtf8(PromptOf(it->second)));
      a->setToolTip(QString::fromUtf8(TipOf(it->second)));
    }
  }
  return a;
}

void FrameWindow::SetCommandPrompt(uint32_t id, const std::string& promptAndTip) {
  prompts_[id] = promptAndTip;
  if (auto it = actions_.find(id); it != actions_.end()) {
    it->second->setStatusTip(QString::fromUtf8(PromptOf(promptAndTip)));
    it->second->setToolTip(QString::fromUtf8(TipOf(promptAndTip)));
  }
}

void FrameWindow::FillMenu(QMenu* menu, const std::vector<MenuDef>& items) {
  for (const MenuDef& m : items) {
    if (m.separator) {
      menu->addSeparator();
    } else if (!m.items.empty() || m.id == 0) {
      QMenu* sub = menu->addMenu(QString::fromUtf8(m.text));
      sub->setEnabled(!m.grayed);
      FillMenu(sub, m.items);
    } else {
      QAction* a = Action(m.id);
      a->setText(QString::fromUtf8(m.text));
      menu->addAction(a);
    }
  }
  connect(menu, &QMenu::aboutToShow, this, [this, menu]() {
    for (QAction* a : menu->actions())
      if (!a->isSeparator() && a->menu() == nullptr) QueryCommand(static_cast<uint32_t>(a->data().toULongLong()));
  });
}

void FrameWindow::SetMenu(const std::vector<MenuDef>& menus) {
  QMenuBar* bar = new QMenuBar(this);
  for (const MenuDef& m : menus) {
    QMenu* menu = bar->addMenu(QString::fromUtf8(m.text));
    menu->setEnabled(!m.grayed);
    FillMenu(menu, m.items);
  }
  setMenuBar(bar);  // deletes the old one
}

void FrameWindow::SetAccelerators(const std::vector<AcceleratorDef>& accelerators) {
  for (QAction* a : shortcuts_) {
    removeAction(a);
    delete a;
  }
  shortcuts_.clear();
  for (const AcceleratorDef& acc : accelerators) {
    auto* a = new QAction(this);
    a->setShortcut(acc.key);
    a->setShortcutContext(Qt::WindowShortcut);
    const uint32_t id = acc.id;
    connect(a, &QAction::triggered, this, [this, id]() {
      CmdUI ui = QueryCommand(id);
      if (ui.enabled()) RouteCommand(id);
    });
    addAction(a);
    shortcuts_.push_back(a);
  }
}

void FrameWindow::Fill(QToolBar* bar, const std::vector<uint32_t>& buttons, const QImage& strip, QSize imageSize) {
  bar->clear();
  bar->setIconSize(imageSize);
  int image = 0;
  for (uint32_t id : buttons) {
    if (id == 0) {
      bar->addSeparator();
      continue;
    }
    QAction* a = Action(id);
    const QRect cut(image * imageSize.width(), 0, imageSize.width(), imageSize.height());
    if (!strip.isNull() && strip.rect().contains(cut)) a->setIcon(QIcon(QPixmap::fromImage(strip.copy(cut))));
    if (a->text().isEmpty()) a->setText(QString::fromUtf8(TipOf(prompts_[id])));
    bar->addAction(a);
    ++image;
  }
}

QToolBar* FrameWindow::AddToolBar(uint32_t barId, const std::string& caption, const std::vector<uint32_t>& buttons,
                                  const QImage& strip, QSize imageSize) {
  auto* bar = new QToolBar(QString::fromUtf8(caption), this);
  bar->setObjectName(QStringLiteral("bar%1").arg(barId));
  Fill(bar, buttons, strip, imageSize);
  addToolBar(Qt::TopToolBarArea, bar);
  bars_[barId] = bar;
  return bar;
}

void FrameWindow::SetToolBarButtons(uint32_t barId, const std::vector<uint32_t>& buttons, const QImage& strip,
                                    QSize imageSize) {
  if (auto* bar = qobject_cast<QToolBar*>(ControlBar(barId))) Fill(bar, buttons, strip, imageSize);
}

QDockWidget* FrameWindow::AddDockBar(uint32_t barId, const std::string& caption, QWidget* content,
                                     Qt::DockWidgetAreas allowed, Qt::DockWidgetArea initial) {
  auto* dock = new QDockWidget(QString::fromUtf8(caption), this);
  dock->setWidget(content);
  return AddDockBar(barId, dock, allowed, initial);
}

QDockWidget* FrameWindow::AddDockBar(uint32_t barId, QDockWidget* dock, Qt::DockWidgetAreas allowed,
                                     Qt::DockWidgetArea initial) {
  if (dock == nullptr) return nullptr;
  if (dock->parentWidget() != this) dock->setParent(this);
  dock->setObjectName(QStringLiteral("bar%1").arg(barId));
  dock->setAllowedAreas(allowed);
  addDockWidget(initial, dock);
  bars_[barId] = dock;
  return dock;
}

QWidget* FrameWindow::ControlBar(uint32_t barId) const {
  if (barId == kBarStatusBar) return panes_.empty() ? nullptr : const_cast<FrameWindow*>(this)->statusBar();
  auto it = bars_.find(barId);
  return it == bars_.end() ? nullptr : it->second;
}

void FrameWindow::ShowControlBar(uint32_t barId, bool show) {
  if (QWidget* w = ControlBar(barId)) w->setVisible(show);
}

bool FrameWindow::IsControlBarVisible(uint32_t barId) const {
  QWidget* w = ControlBar(barId);
  return w != nullptr && !w->isHidden();
}

void FrameWindow::SetStatusPanes(const std::vector<PaneDef>& panes) {
  QStatusBar* bar = statusBar();
  for (QLabel* l : panes_) {
    bar->removeWidget(l);
    delete l;
  }
  panes_.clear();
  for (const PaneDef& p : panes) {
    auto* l = new QLabel(bar);
    l->setMinimumWidth(p.width);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addWidget(l, p.stretch ? 1 : 0);
    panes_.push_back(l);
  }
}

bool FrameWindow::SetPaneText(int index, const std::string& text) {
  QLabel* l = Pane(index);
  if (l == nullptr) return false;
  l->setText(QString::fromUtf8(text));
  return true;
}

std::string FrameWindow::PaneText(int index) const {
  QLabel* l = Pane(index);
  return l == nullptr ? std::string() : l->text().toStdString();
}

QLabel* FrameWindow::Pane(int index) const {
  if (index < 0 || index >= static_cast<int>(panes_.size())) return nullptr;
  return panes_[static_cast<size_t>(index)];
}

std::vector<CommandTarget*> FrameWindow::CommandRoute() { return {this}; }

bool FrameWindow::RouteCommand(uint32_t id) { return ExecuteOnRoute(CommandRoute(), id); }

CmdUI FrameWindow::QueryCommand(uint32_t id) {
  CmdUI ui = QueryRoute(CommandRoute(), id);
  if (auto it = actions_.find(id); it != actions_.end()) {
    QAction* a = it->second;
    a->setEnabled(ui.enabled());
    if (ui.checked()) {
      a->setCheckable(true);
      a->setChecked(*ui.checked() != 0);
    }
    if (ui.text()) a->setText(QString::fromUtf8(*ui.text()));
  }
  return ui;
}

void FrameWindow::UpdateCommandUI() {
  std::vector<uint32_t> ids;
  for (auto& [id, a] : actions_) ids.push_back(id);
  for (uint32_t id : ids) QueryCommand(id);
}

MainFrame::MainFrame() {
  mdi_ = new PaintedMdiArea(this);
  setCentralWidget(mdi_);
  OnCommand(kCmdWindowCascade, [this]() { MDICascade(); });
  OnCommand(kCmdWindowTileHorizontal, [this]() { MDITile(true); });
  OnCommand(kCmdWindowTileVertical, [this]() { MDITile(false); });
  OnCommand(kCmdWindowArrange, [this]() { MDIIconArrange(); });
}

MainFrame::~MainFrame() {
  // Documents close while their frames still exist.
  if (App* app = App::Current(); app != nullptr && app->GetMainFrame() == this) {
    app->CloseAllDocuments();
    app->SetMainFrame(nullptr);
  }
}

ChildFrame* MainFrame::ActiveChildFrame() const {
  QMdiSubWindow* sub = mdi_->activeSubWindow();
  if (sub == nullptr) sub = mdi_->currentSubWindow();
  return sub != nullptr ? dynamic_cast<ChildFrame*>(sub->widget()) : nullptr;
}

std::vector<ChildFrame*> MainFrame::ChildFrames() const {
  std::vector<ChildFrame*> out;
  for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder))
    if (auto* f = dynamic_cast<ChildFrame*>(sub->widget())) out.push_back(f);
  return out;
}

void MainFrame::AddChildFrame(ChildFrame* frame) {
  const bool sized = frame->testAttribute(Qt::WA_Resized);
  frame->main_ = this;
  frame->sub_ = mdi_->addSubWindow(frame);
  frame->sub_->setAttribute(Qt::WA_DeleteOnClose);
  // A subwindow draws the toolkit's logo unless it is told an icon: the frame's own, or the
  // application's.
  frame->sub_->setWindowIcon(frame->windowIcon());
  if (!sized) {
    const QSize area = mdi_->viewport()->size();
    const QSize size(area.width() * 3 / 4, area.height() * 3 / 4);
    frame->sub_->resize(size);
    frame->sub_->move(NextCascadePlace(frame->sub_->size()));
  }
}

QPoint MainFrame::NextCascadePlace(QSize size) {
  // Each place is one title bar further down and right; one that would leave the area
  // starts the cascade again at the top left.
  const int step = std::max(1, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
  const QSize area = mdi_->viewport()->size();
  QPoint at(cascade_ * step, cascade_ * step);
  if (cascade_ > 0 && (at.x() + size.width() > area.width() || at.y() + size.height() > area.height())) {
    cascade_ = 0;
    at = QPoint(0, 0);
  }
  ++cascade_;
  return at;
}

void MainFrame::SetBackgroundPainter(BackgroundPainter painter) {
  static_cast<PaintedMdiArea*>(mdi_)->painter = std::move(painter);
  mdi_->viewport()->update();
}

void MainFrame::MDIActivate(ChildFrame* frame) {
  if (frame != nullptr && frame->sub_ != nullptr) mdi_->setActiveSubWindow(frame->sub_);
}

void MainFrame::MDIMaximize(ChildFrame* frame) {
  if (frame != nullptr && frame->sub_ != nullptr) frame->sub_->showMaximized();
}

void MainFrame::MDICascade() { mdi_->cascadeSubWindows(); }

void MainFrame::MDITile(bool horizontal) {
  const auto subs = mdi_->subWindowList();
  if (subs.isEmpty()) return;
  if (!horizontal) {
    mdi_->tileSubWindows();
    return;
  }
  // One above the other, each the full width; hidden and minimized windows stay out of it.
  QList<QMdiSubWindow*> shown;
  for (QMdiSubWindow* s : subs)
    if (!s->isHidden() && !s->isMinimized()) shown.push_back(s);
  if (shown.isEmpty()) return;
  const QRect area = mdi_->viewport()->rect();
  const int h = area.height() / static_cast<int>(shown.size());
  int y = 0;
  for (QMdiSubWindow* s : shown) {
    s->showNormal();
    s->setGeometry(0, y, area.width(), h);
    y += h;
  }
}

void MainFrame::MDICascade(const QRect& area, const QList<QMdiSubWindow*>& windows) {
  if (windows.isEmpty()) return;
  const int step = std::max(1, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
  const int n = static_cast<int>(windows.size());
  const int w = std::max(area.width() - step * (n - 1), std::min(area.width(), 160));
  const int h = std::max(area.height() - step * (n - 1), std::min(area.height(), 100));
  int i = 0;
  // The bottom of the stack first: the active window ends in front, lowest and furthest right.
  for (QMdiSubWindow* s : windows) {
    s->showNormal();
    s->setGeometry(area.left() + step * i, area.top() + step * i, w, h);
    s->raise();
    ++i;
  }
}

void MainFrame::MDITile(bool horizontal, const QRect& area, const QList<QMdiSubWindow*>& windows) {
  if (windows.isEmpty()) return;
  const int n = static_cast<int>(windows.size());
  int i = 0;
  for (QMdiSubWindow* s : windows) {
    s->showNormal();
    if (horizontal) {
      const int h = area.height() / n;
      s->setGeometry(area.left(), area.top() + i * h, area.width(), h);
    } else {
      const int w = area.width() / n;
      s->setGeometry(area.left() + i * w, area.top(), w, area.height());
    }
    ++i;
  }
}

void MainFrame::MDIIconArrange() {
  // Minimised windows in a row along the bottom.
  const QRect area = mdi_->viewport()->rect();
  int x = 0;
  for (QMdiSubWindow* s : mdi_->subWindowList()) {
    if (!s->isMinimized()) continue;
    const QSize sz = s->size();
    s->move(x, area.bottom() - sz.height());
    x += sz.width();
  }
}

std::vector<CommandTarget*> MainFrame::CommandRoute() {
  std::vector<CommandTarget*> route;
  if (ChildFrame* child = ActiveChildFrame()) route = child->CommandRoute();
  route.push_back(this);
  if (App* app = App::Current()) route.push_back(app);
  return route;
}

ChildFrame::ChildFrame() = default;

ChildFrame::~ChildFrame() = default;

Document* ChildFrame::GetDocument() const { return view_ != nullptr ? view_->GetDocument() : nullptr; }

void ChildFrame::SetView(View* view) {
  view_ = view;
  if (view != nullptr) {
    view->frame_ = this;
    setCentralWidget(view);
  }
}

void ChildFrame::CloseFrame() {
  if (sub_ != nullptr)
    sub_->close();
  else
    close();
}

void ChildFrame::OnCreateFrame() {}

std::vector<CommandTarget*> ChildFrame::CommandRoute() {
  std::vector<CommandTarget*> route;
  if (view_ != nullptr) route.push_back(view_);
  if (Document* d = GetDocument()) route.push_back(d);
  route.push_back(this);
  return route;
}

namespace {

std::vector<CommandTarget*> PopupRoute(QWidget* owner) {
  std::vector<CommandTarget*> route;
  auto add = [&route](CommandTarget* t) {
    if (t != nullptr && std::find(route.begin(), route.end(), t) == route.end()) route.push_back(t);
  };
  for (QWidget* w = owner; w != nullptr; w = w->parentWidget()) {
    if (auto* f = dynamic_cast<FrameWindow*>(w)) {
      for (CommandTarget* t : f->CommandRoute()) add(t);
      if (auto* child = dynamic_cast<ChildFrame*>(f); child != nullptr && child->GetMainFrame() != nullptr) {
        add(child->GetMainFrame());
        add(App::Current());
      }
      break;
    }
    add(dynamic_cast<CommandTarget*>(w));
    if (w->isWindow()) break;
  }
  return route;
}

std::vector<PopupMenuItem> PopupItems(const std::vector<CommandTarget*>& route, const std::vector<MenuDef>& defs,
                                      std::vector<uint32_t>* enabled) {
  std::vector<PopupMenuItem> out;
  for (const MenuDef& m : defs) {
    PopupMenuItem item;
    item.text = m.text;
    if (m.separator) {
      item.separator = true;
    } else if (!m.items.empty() || m.id == 0) {
      item.enabled = !m.grayed;
      std::vector<uint32_t> inner;
      item.items = PopupItems(route, m.items, &inner);
      if (item.enabled) enabled->insert(enabled->end(), inner.begin(), inner.end());
    } else {
      const CmdUI ui = QueryRoute(route, m.id);
      item.id = m.id;
      item.enabled = ui.enabled() && !m.grayed;
      item.checked = ui.checked().value_or(0) != 0;
      if (ui.text()) item.text = *ui.text();
      if (item.enabled) enabled->push_back(m.id);
    }
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace

uint32_t TrackPopupMenu(QWidget* owner, const MenuDef& menu, QPoint globalPos, bool send) {
  const std::vector<CommandTarget*> route = PopupRoute(owner);
  PopupMenuRequest request;
  request.globalPos = globalPos;
  std::vector<uint32_t> enabled;
  request.items = PopupItems(route, menu.items, &enabled);
  const uint32_t chosen = GetCommonDialogs().PopupMenu(owner, request);
  // Only an item the user could pick counts.
  if (chosen == 0 || std::find(enabled.begin(), enabled.end(), chosen) == enabled.end()) return 0;
  if (send) ExecuteOnRoute(route, chosen);
  return chosen;
}

}  // namespace vzk::ui
