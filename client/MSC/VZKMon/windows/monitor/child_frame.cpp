/*
 * Runs one monitor window inside an MDI area: its commands, bars, system menu, collection
 * interval, tile mode and icon. OnCreateFrame builds the parts and posts a startup message, upon
 * which OnFrameStartup applies the document's settings once. Interval, collect, pause and resume
 * commands reach the controls as text through SendInstruction, and the flags they change decide
 * what CommandEnabled answers. ToggleSmallWindow switches between the normal window and a tile,
 * saving geometry, window flags and menu states for the way back. An event filter on the subwindow
 * follows its title, state and size.
 */
#include "vzkmon/child_frame.h"

#include <QAction>
#include <QEvent>
#include <QWindowStateChangeEvent>
#include <QStatusBar>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <strings.h>

#include <algorithm>

#include "parm_text.h"
#include "vzkmon/caption_bar.h"
#include "tsl/times.h"
#include "vzk/ui/message.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/interval_dlg.h"
#include "vzkmon/monitor_host.h"
#include "vzkmon/monitor_ids.h"
#include "vzkmon/qxmon_doc.h"
#include "vzkmon/qxmon_view.h"

VZK_IMPLEMENT_DYNCREATE(CChildFrame, ChildFrame)

using namespace vzkmon;

namespace {

using vzkmon_parm::Upper;

// The refresh interval dialog in per-window mode: a number, its unit and "Synch Interval".
bool AskInterval(QWidget* owner, int32_t* value, std::string* unit, bool* synched) {
  CTarnIntervalDlg dlg(owner);
  dlg.SetPerWindowMode(true);
  dlg.number = *value;
  dlg.unit = *unit;
  dlg.check = *synched ? 1 : 0;
  // The caller's three values are written only after OK, so a cancelled dialog leaves them as they
  // were.
  if (dlg.DoModal() != vzk::ui::kIdOk) return false;
  *value = dlg.number;
  *unit = dlg.unit;
  *synched = dlg.check != 0;
  return true;
}

}  // namespace

CChildFrame::CChildFrame() {
  OnCommand(kCmdWindowInterval, [this] { OnWindowInterval(); });
  OnCommand(kCmdCollectNow, [this] { OnCollectNow(); });
  OnCommand(kCmdResume, [this] { OnResume(); });
  OnCommand(kCmdPause, [this] { OnPause(); });
  OnCommand(kCmdToggleToolbar, [this] { OnToggleToolbar(); });
  OnCommand(kCmdToggleStatusBar, [this] { OnToggleStatusBar(); });
  OnCommand(kCmdViewStatusBar, [this] { OnToggleStatusBar(); });
  OnCommand(kCmdSmallWindow, [this] { ToggleSmallWindow(); });
  OnUpdateCommand(kCmdSmallWindow, [this](vzk::ui::CmdUI& ui) {
    ui.Enable(SmallModeOffered());
    ui.SetCheck(small_ ? 1 : 0);
  });
  // Each handler captures its own copy of id, since the loop variable is gone by the time the
  // handler runs.
  for (uint32_t id : {kCmdWindowInterval, kCmdCollectNow, kCmdResume, kCmdPause})
    OnUpdateCommand(id, [this, id](vzk::ui::CmdUI& ui) { ui.Enable(CommandEnabled(id)); });
  OnUpdateCommand(kCmdViewStatusBar, [this](vzk::ui::CmdUI& ui) { ui.SetCheck(statusShown_ ? 1 : 0); });
  // An empty handler plus an enabled state: commands in this range are accepted here and do
  // nothing.
  OnCommandRange(kCmdFirstQuiet, kCmdLastQuiet, [](uint32_t) {});
  OnUpdateCommandRange(kCmdFirstQuiet, kCmdLastQuiet, [](vzk::ui::CmdUI& ui) { ui.Enable(true); });
  SetCommandPrompt(kCmdWindowInterval, "Set window collection interval\nInterval");
  SetCommandPrompt(kCmdCollectNow, "Collect window now\nCollect Now");
  SetCommandPrompt(kCmdResume, "Resume window collection\nResume");
  SetCommandPrompt(kCmdPause, "Pause window collection\nPause");
  SetCommandPrompt(kCmdSaveSettings, "Save window settings\nSave Settings");
  SetCommandPrompt(kCmdDefaultSettings, "Default window settings\nDefault Settings");
  vzk::ui::SetMessageHandler(this, kWmTarnFrameStartup, [this](intptr_t, intptr_t) -> intptr_t {
    OnFrameStartup();
    return 0;
  });
}

CChildFrame::~CChildFrame() {
  // The controls stop while the frame is whole: their last calls may still ask for it.
  if (CTarnQXMonView* v = GetMonitorView()) v->OnDestroy();
}

CTarnQXMonDoc* CChildFrame::GetMonitorDoc() const { return dynamic_cast<CTarnQXMonDoc*>(GetDocument()); }
CTarnQXMonView* CChildFrame::GetMonitorView() const { return dynamic_cast<CTarnQXMonView*>(GetView()); }

QMenu* CChildFrame::SystemMenu() const { return SubWindow() != nullptr ? SubWindow()->systemMenu() : nullptr; }

void CChildFrame::OnCreateFrame() {
  QMdiSubWindow* sub = SubWindow();
  if (sub != nullptr) {
    // Taken before the shift below. OnFrameStartup falls back on this rectangle when the document
    // has no normal one, which also brings a shifted window back into view.
    creationRect_ = sub->geometry();
    sub->installEventFilter(this);
  }
  CTarnMonitorHost* host = MonitorHost();
  const bool restoring = host != nullptr && host->IsRestoringWorkspace();
  // During a workspace restore the window waits far outside the visible area, for example at
  // (-11960, -11970) instead of (40, 30), until its geometry is set at startup.
  if (restoring && sub != nullptr) sub->move(sub->pos() - QPoint(12000, 12000));
  // The window's icon before the subwindow first shows: its title bar draws it from then on.
  if (CTarnQXMonDoc* doc = GetMonitorDoc(); doc != nullptr && !doc->GetIcon().isNull() && sub != nullptr) {
    setWindowIcon(doc->GetIcon());
    sub->setWindowIcon(doc->GetIcon());
  }
  captionBar_ = new CTarnCaptionBar(this);
  captionBar_->SetMoveTarget(sub);
  captionBar_->SetOnDoubleClick([this] {
    if (small_) ToggleSmallWindow();
    setFocus();
  });
  captionBar_->hide();
  // The caption bar takes the menu widget's place at the top of the frame and stays hidden until
  // the window becomes a tile.
  setMenuWidget(captionBar_);
  if (sub != nullptr) {
    if (QMenu* menu = sub->systemMenu()) connect(menu, &QMenu::aboutToShow, this, [this] { UpdateSystemMenu(); });
  }
  SetStatusPanes({{kPaneSynchInterval, 100, true}});
  AddToolBar(kBarActivities, "Activities", {kCmdSaveSettings, 0, kCmdWindowInterval, kCmdCollectNow, kCmdResume, kCmdPause});
  ShowControlBar(kBarActivities, false);
  ShowStatusBar(false);
  if (restoring) {
    // The numbers match GetShowState: 0 normal, 1 minimized, 2 maximized. A maximized start is
    // handed to the host, so OnFrameStartup makes no show call of its own for state 2.
    showStateAtStart_ = host->GetRestoreWindowState();
    if (showStateAtStart_ == 2) host->SetRestoreMaximizeWindow(this);
    host->SetRestoreActiveWindow(this);
  }
  // Startup is posted and not called directly, so that the creation steps can finish before the
  // document's settings are applied.
  vzk::ui::PostMessage(this, kWmTarnFrameStartup);
}

// Runs its body once. started_ is set only after a window definition has been found, so a call
// that comes too early returns without using up the single run. The stored rectangles and the
// small mode flag must be loaded before the tile is entered, and the menu must exist before its
// check marks are set.
void CChildFrame::OnFrameStartup() {
  CTarnQXMonDoc* doc = GetMonitorDoc();
  if (doc == nullptr || started_) return;
  CTarnCWndDef* def = doc->GetWindowDef();
  if (def == nullptr) return;
  started_ = true;
  smallModeAvailable_ = def->GetSmallModeAvailable() != 0;
  QMdiSubWindow* sub = SubWindow();
  const QRect normal = doc->GetNormalRect(false);
  // An empty normal rectangle means there is no stored position. The creation rectangle is then
  // used, with each dimension replaced unless the document gives -1: a 400 by 300 window with a
  // stored width of 250 and a height of -1 becomes 250 by 300.
  if (normal.isEmpty()) {
    if (sub != nullptr && !sub->isMaximized()) {
      QRect r = creationRect_;
      if (doc->GetWindowWidth() != -1) r.setWidth(doc->GetWindowWidth());
      if (doc->GetWindowHeight() != -1) r.setHeight(doc->GetWindowHeight());
      sub->setGeometry(r);
    }
  } else {
    small_ = doc->GetSmallWindow(false);
    smallRect_ = doc->GetSmallModeRect(false);
    normalRect_ = normal;
    if (sub != nullptr) sub->setGeometry(normal);
  }
  interval_ = doc->GetInterval(false);
  toolbarType_ = doc->GetActivitiesToolbarType();
  // Comes before the toolbar and status bar settings because SetCheck can only mark actions that
  // are already in the menu.
  SetUpSystemMenu();
  if (toolbarType_ == "STANDARD" || toolbarType_ == "NOW") {
    toolbarAvailable_ = true;
    // A restored workspace decides first, then saved control settings. Failing both, the bar shows
    // if the document asks for it or if the window has an interval of its own. The status bar
    // below follows the same order.
    if (doc->IsRestoring()) toolbarShown_ = doc->GetActivitiesToolbarVisible(false);
    else if (doc->HasSavedControlSettings()) toolbarShown_ = doc->GetSavedToolbarVisible();
    else toolbarShown_ = doc->GetActivitiesToolbarVisible(false) || interval_ != -1;
    // STANDARD offers the interval command at once, but Collect Now and Pause only when the window
    // has its own interval. NOW offers Collect Now whatever the interval is.
    if (toolbarType_ == "STANDARD") {
      intervalEnabled_ = true;
      collectNowEnabled_ = pauseEnabled_ = interval_ != -1;
    } else {
      collectNowEnabled_ = true;
    }
    ShowControlBar(kBarActivities, toolbarShown_ && toolbarAvailable_);
    SetCheck(kCmdToggleToolbar, toolbarShown_);
  }
  bool showStatus;
  if (doc->IsRestoring()) showStatus = doc->GetStatusbarVisible(false);
  else if (doc->HasSavedControlSettings()) showStatus = doc->GetSavedStatusbarVisible();
  else showStatus = doc->GetStatusbarVisible(false) || interval_ != -1;
  if (showStatus) ShowStatusBar(true);
  UpdateStatusPane();
  // small_ is cleared so that ToggleSmallWindow takes the path into the tile, and restoringSmall_
  // keeps that path from overwriting the stored normalRect_ with the present geometry.
  if (small_) {
    small_ = false;
    restoringSmall_ = true;
    ToggleSmallWindow();
    restoringSmall_ = false;
  }
  if (!iconFetched_) {
    iconFetched_ = true;
    windowIcon_ = doc->GetIcon();
    drawnIcon_ = windowIcon_;
  }
  if (sub != nullptr) {
    if (!windowIcon_.isNull()) {
      setWindowIcon(windowIcon_);
      sub->setWindowIcon(windowIcon_);
    }
    if (showStateAtStart_ == 1) sub->showMinimized();
    else if (showStateAtStart_ != 2) sub->show();
  }
  // A window without an icon of its own shows its first control once that is on the screen.
  if (windowIcon_.isNull()) QMetaObject::invokeMethod(this, [this] { RefreshDrawnIcon(); }, Qt::QueuedConnection);
  // GetListCtlStruct answers with this stored text for as long as there is no definition array to
  // build a new one from.
  ctlStruct_ = doc->GetListCtlStruct(false);
  if (CTarnMonitorHost* host = MonitorHost()) host->SetRestoreBusy(0);
}

void CChildFrame::SetUpSystemMenu() {
  QMenu* menu = SystemMenu();
  if (menu == nullptr) return;
  if (toolbarType_ == "STANDARD" || toolbarType_ == "NOW") {
    menu->addSeparator();
    QAction* a = menu->addAction(QStringLiteral("&Toolbar"), this, [this] { OnToggleToolbar(); });
    a->setCheckable(true);
    a->setData(kCmdToggleToolbar);
  }
  QAction* s = menu->addAction(QStringLiteral("&Status Bar"), this, [this] { OnToggleStatusBar(); });
  s->setCheckable(true);
  s->setData(kCmdToggleStatusBar);
  if (smallModeAvailable_) {
    // The whole item text must equal "Ma&ximize", ignoring case, and without such an item no Small
    // Window entry is added. The new entry goes directly after it; when Maximize is the last item,
    // the null position makes insertAction append.
    const QList<QAction*> items = menu->actions();
    for (int i = 0; i < items.size(); ++i) {
      if (strcasecmp(items[i]->text().left(29).toStdString().c_str(), "Ma&ximize") != 0) continue;
      auto* small = new QAction(QStringLiteral("Small &Window"), menu);
      small->setData(kCmdSmallWindow);
      connect(small, &QAction::triggered, this, [this] { ToggleSmallWindow(); });
      menu->insertAction(i + 1 < items.size() ? items[i + 1] : nullptr, small);
      break;
    }
  }
}

// Actions that aren't checkable are passed over. The Small Window item becomes checkable only in
// UpdateSystemMenu, which sets its mark itself before the menu opens.
void CChildFrame::SetCheck(uint32_t id, bool on) {
  if (QMenu* menu = SystemMenu())
    for (QAction* a : menu->actions())
      if (a->data().toUInt() == id && a->isCheckable()) a->setChecked(on);
}

void CChildFrame::ShowStatusBar(bool show) {
  statusShown_ = show;
  // Once the bar has been shown, setting an interval no longer opens it unasked, so a user who
  // hides it afterwards keeps it hidden.
  if (show) firstInterval_ = false;
  if (statusBar() != nullptr) statusBar()->setVisible(show);
  SetCheck(kCmdToggleStatusBar, show);
}

// An interval of -1 means the window follows the host's shared interval and 0 means collection on
// demand. Other values are the window's own seconds, so 90 reads "Non-Synched (90 Seconds)".
std::string CChildFrame::StatusText() const {
  if (interval_ == -1) return "Synched";
  if (interval_ == 0) return "Non-Synched (On Demand)";
  return "Non-Synched (" + std::to_string(interval_) + " Seconds)";
}

void CChildFrame::UpdateStatusPane() { SetPaneText(0, StatusText()); }

bool CChildFrame::CommandEnabled(uint32_t id) const {
  switch (id) {
    case kCmdWindowInterval: return intervalEnabled_;
    case kCmdCollectNow: return collectNowEnabled_;
    case kCmdResume: return resumeEnabled_;
    case kCmdPause: return pauseEnabled_;
    default: return true;
  }
}

// Controls and definitions are paired by index, and the definition's upper-cased type tells the
// item which kind of control it addresses. Without definitions or items nothing is sent and the
// result is false. A null definition is skipped and also makes the result false, though the
// remaining controls still get the text. Pause and Resume swap their enabled states only on true.
// The result says nothing about whether a control acted on the instruction.
bool CChildFrame::SendInstruction(const std::string& instruction) {
  CTarnQXMonDoc* doc = GetMonitorDoc();
  CTarnCWndDef* def = doc != nullptr ? doc->GetWindowDef() : nullptr;
  CTarnCCtlDefArray* defs = def != nullptr ? def->GetCtlDefArray() : nullptr;
  if (defs == nullptr || defs->GetCount() == 0 || doc->Items().empty()) return false;
  // The controls receive the address of this member, so the text behind it outlives the call and
  // changes only when the next instruction is stored.
  instruction_ = instruction;
  bool whole = true;
  const auto& items = doc->Items();
  for (int i = 0; i < defs->GetCount() && static_cast<size_t>(i) < items.size(); ++i) {
    CTarnCCtlDef* d = defs->GetAt(i);
    if (d == nullptr) {
      whole = false;
      continue;
    }
    items[static_cast<size_t>(i)]->ProcessInstruction(Upper(d->GetType()), &instruction_);
  }
  return whole;
}

// Collects the controls' texts in index order, separated by semicolons, and remembers the result.
// A null definition adds neither text nor separator, while a control with empty text still keeps
// its place: the texts "a", "" and "c" give "a;;c".
std::string CChildFrame::GetListCtlStruct() {
  CTarnQXMonDoc* doc = GetMonitorDoc();
  CTarnCWndDef* def = doc != nullptr ? doc->GetWindowDef() : nullptr;
  CTarnCCtlDefArray* defs = def != nullptr ? def->GetCtlDefArray() : nullptr;
  if (defs == nullptr) return ctlStruct_;
  std::string joined;
  const auto& items = doc->Items();
  bool first = true;
  for (int i = 0; i < defs->GetCount() && static_cast<size_t>(i) < items.size(); ++i) {
    CTarnCCtlDef* d = defs->GetAt(i);
    if (d == nullptr) continue;
    if (!first) joined += ";";
    first = false;
    joined += items[static_cast<size_t>(i)]->GetCtlStruct(Upper(d->GetType()));
  }
  ctlStruct_ = joined;
  return ctlStruct_;
}

void CChildFrame::OnWindowInterval() {
  int32_t value = 0;
  std::string unit;
  bool synched = false;
  // A synched window has no interval of its own, so the dialog opens with the host's value and the
  // synch box ticked. If the host can't supply one, the command ends without a dialog.
  if (interval_ == -1) {
    CTarnMonitorHost* host = MonitorHost();
    if (host == nullptr || !host->GetRefreshInterval(&value, &unit)) return;
    synched = true;
  } else {
    value = interval_;
    unit = intervalUnit_;
  }
  // A callback in asker_ takes the dialog's place when one is set, and both report a cancel as
  // false.
  const bool ok = asker_ ? asker_(&value, &unit, &synched) : AskInterval(this, &value, &unit, &synched);
  if (!ok || synched) return;
  const long seconds = TSL_ConvertTimeToSeconds(std::to_string(value).c_str(), unit.c_str());
  // A negative result marks a failed conversion. Returning here keeps the old interval, unit and
  // command states.
  if (seconds < 0) {
    vzk::ui::MessageBox(this, kMsgConvertFailed, "", vzk::ui::kMbOk);
    return;
  }
  // From here on the interval is held in seconds whatever unit was entered: five minutes become
  // 300, and the next dialog opens with 300 and "Seconds".
  interval_ = static_cast<int32_t>(seconds);
  intervalUnit_ = "Seconds";
  SendInstruction("TDATA_SETINTERVAL=" + std::to_string(seconds) + ";");
  if (CTarnQXMonDoc* doc = GetMonitorDoc()) doc->SetInterval(interval_);
  // Setting an interval counts as collection running, so Pause is offered and Resume withdrawn,
  // even if the window was paused before.
  intervalEnabled_ = collectNowEnabled_ = pauseEnabled_ = true;
  resumeEnabled_ = false;
  if (!statusShown_ && firstInterval_) ShowStatusBar(true);
  firstInterval_ = false;
  UpdateStatusPane();
}

void CChildFrame::OnCollectNow() { SendInstruction("TDATA_NOW;"); }

void CChildFrame::OnResume() {
  if (!SendInstruction("TDATA_RESUME;")) return;
  pauseEnabled_ = true;
  resumeEnabled_ = false;
}

void CChildFrame::OnPause() {
  if (!SendInstruction("TDATA_SUSPEND;")) return;
  pauseEnabled_ = false;
  resumeEnabled_ = true;
}

void CChildFrame::OnToggleToolbar() {
  if (small_) return;  // a tile shows no bars
  toolbarShown_ = !toolbarShown_;
  ShowControlBar(kBarActivities, toolbarShown_ && toolbarAvailable_);
  SetCheck(kCmdToggleToolbar, toolbarShown_);
  repaint();
}

void CChildFrame::OnToggleStatusBar() {
  if (small_) return;
  ShowStatusBar(!statusShown_);
  repaint();
}

bool CChildFrame::SmallModeOffered() const {
  QMdiSubWindow* sub = SubWindow();
  return smallModeAvailable_ && sub != nullptr && !sub->isMinimized() && !sub->isMaximized();
}

// Runs each time the menu is about to open, and once on entering the tile. For a tile it only
// switches items off; switching them on again is left to RestoreSystemMenu, which uses the states
// saved on entry.
void CChildFrame::UpdateSystemMenu() {
  QMenu* menu = SystemMenu();
  if (menu == nullptr) return;
  for (QAction* a : menu->actions()) {
    const uint32_t id = a->data().toUInt();
    if (id == kCmdSmallWindow) {
      a->setEnabled(SmallModeOffered());
      a->setCheckable(true);
      a->setChecked(small_);
      continue;
    }
    if (!small_) continue;
    // A tile is neither sized, minimized, maximized nor given bars.
    QString text = a->text();
    // Mnemonic marks are removed first, so that an item such as "Mi&nimize" matches the plain
    // word.
    text.remove('&');
    if (id == kCmdToggleToolbar || id == kCmdToggleStatusBar || text == "Restore" || text == "Size" ||
        text == "Minimize" || text == "Maximize")
      a->setEnabled(false);
  }
}

void CChildFrame::RestoreSystemMenu() {
  for (auto& [action, enabled] : offWhileSmall_)
    if (action != nullptr) action->setEnabled(enabled);
  // With the list empty, a further call changes nothing until a tile has been entered again.
  offWhileSmall_.clear();
}

// Goes into the tile or back, depending on small_. Entry is refused when small mode isn't
// available or the subwindow is minimized or maximized. The way back undoes the entry steps from
// normalFlags_, normalRect_ and the saved menu states, so a step added to one half needs its
// counterpart in the other.
void CChildFrame::ToggleSmallWindow() {
  QMdiSubWindow* sub = SubWindow();
  if (sub == nullptr || captionBar_ == nullptr) return;
  if (!small_) {
    if (!smallModeAvailable_ || sub->isMinimized() || sub->isMaximized()) return;
    if (!restoringSmall_) normalRect_ = sub->geometry();
    captionBar_->SetCaption(sub->windowTitle().toStdString());
    // The menu's states as they are now come back with the normal window (the tile's fixed size
    // makes the subwindow turn some off by itself).
    offWhileSmall_.clear();
    if (QMenu* menu = SystemMenu())
      for (QAction* a : menu->actions()) offWhileSmall_.emplace_back(a, a->isEnabled());
    normalFlags_ = sub->windowFlags();
    sub->setWindowFlags(normalFlags_ | Qt::FramelessWindowHint);
    small_ = true;
    captionBar_->SetActive(sub->windowState() & Qt::WindowActive);
    captionBar_->show();
    // Both bars are hidden without touching toolbarShown_ or statusShown_, which still hold the
    // user's choice when the normal window returns.
    ShowControlBar(kBarActivities, false);
    if (statusBar() != nullptr) statusBar()->hide();
    // Without an earlier tile rectangle the tile appears at the window's present corner; otherwise
    // it goes back to where the last tile was.
    const QPoint at = smallRect_.isNull() ? sub->pos() : smallRect_.topLeft();
    sub->setFixedSize(64, 64);
    sub->move(at);
    sub->show();
    SetCheck(kCmdSmallWindow, true);
    UpdateSystemMenu();
    return;
  }
  smallRect_ = sub->geometry();
  // The tile's fixed 64 by 64 size must be lifted before setGeometry, which would otherwise hold
  // the normal window to that size.
  sub->setMinimumSize(0, 0);
  sub->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  sub->setWindowFlags(normalFlags_);
  small_ = false;
  captionBar_->hide();
  ShowControlBar(kBarActivities, toolbarShown_ && toolbarAvailable_);
  if (statusBar() != nullptr) statusBar()->setVisible(statusShown_);
  sub->setGeometry(normalRect_);
  sub->show();
  // Done after the flags, size limits and geometry have changed, so that the saved states have the
  // last word over what the subwindow does to its own menu items.
  RestoreSystemMenu();
  SetCheck(kCmdSmallWindow, false);
}

// Gives the rectangle the window has or would return to: for a tile the one saved on entry, for a
// maximized or minimized window the last unzoomed one seen by the event filter, otherwise the
// present geometry. Without a subwindow the result is empty.
QRect CChildFrame::GetNormalRect() const {
  QMdiSubWindow* sub = SubWindow();
  if (small_) return normalRect_;
  if (sub == nullptr) return {};
  if (sub->isMaximized() || sub->isMinimized()) return restoredRect_;
  return sub->geometry();
}

// The live position counts while the window is a tile; otherwise this is the last tile rectangle
// known, which is null if there has been none.
QRect CChildFrame::GetSmallRect() const {
  if (small_ && SubWindow() != nullptr) return SubWindow()->geometry();
  return smallRect_;
}

int32_t CChildFrame::GetShowState() const {
  QMdiSubWindow* sub = SubWindow();
  if (sub == nullptr) return 0;
  if (sub->isMaximized()) return 2;
  if (sub->isMinimized()) return 1;
  return 0;
}

void CChildFrame::RefreshDrawnIcon() {
  QMdiSubWindow* sub = SubWindow();
  // A window with an icon of its own keeps it, so the picture of the first control is used only
  // where windowIcon_ is null.
  if (!windowIcon_.isNull() || sub == nullptr) return;
  CTarnQXMonDoc* doc = GetMonitorDoc();
  QWidget* first = doc != nullptr && !doc->Items().empty() ? doc->Items().front()->GetInPlaceWindow() : nullptr;
  if (first == nullptr) return;
  // The first control drawn as it stands, shrunk to 32 x 32, fully opaque.
  QPixmap shot = first->grab();
  if (shot.isNull()) return;
  QPixmap icon = shot.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  drawnIcon_ = QIcon(icon);
  sub->setWindowIcon(drawnIcon_);
  sub->update();
}

// Only observes the subwindow: each path hands the event on to the base class, so nothing is
// swallowed here.
bool CChildFrame::eventFilter(QObject* watched, QEvent* e) {
  QMdiSubWindow* sub = SubWindow();
  if (watched != sub || sub == nullptr) return vzk::ui::ChildFrame::eventFilter(watched, e);
  if (e->type() == QEvent::WindowStateChange) {
    const auto* change = static_cast<QWindowStateChangeEvent*>(e);
    const bool wasIconicOrZoomed = change->oldState() & (Qt::WindowMinimized | Qt::WindowMaximized);
    // The Restore command marks a restore pending (minimizing and maximizing mark it with
    // their size change).
    if (!sub->isMinimized() && !sub->isMaximized() && wasIconicOrZoomed) restorePending_ = true;
    if (sub->isMinimized()) RefreshDrawnIcon();
    if (captionBar_ != nullptr) captionBar_->SetActive(sub->windowState() & Qt::WindowActive);
  } else if (e->type() == QEvent::WindowTitleChange && captionBar_ != nullptr) {
    captionBar_->SetCaption(sub->windowTitle().toStdString());
  } else if (e->type() == QEvent::Resize) {
    const QRect now = sub->geometry();
    // A resize event that leaves the geometry as last recorded must not alter the pending flag or
    // the remembered rectangles.
    if (now == lastRect_) return vzk::ui::ChildFrame::eventFilter(watched, e);
    const bool zoomed = sub->isMinimized() || sub->isMaximized();
    // Among unzoomed resizes, dragging the right edge leaves the top left corner in place and
    // clears the flag, while dragging the left edge moves the corner and sets it.
    if (zoomed || (lastRect_.isValid() && now.topLeft() != lastRect_.topLeft())) restorePending_ = true;
    else if (!lastZoomed_) restorePending_ = false;  // a plain restore keeps the flag
    lastZoomed_ = zoomed;
    if (!zoomed) restoredRect_ = now;
    lastRect_ = now;
  }
  return vzk::ui::ChildFrame::eventFilter(watched, e);
}
