/*
 * Builds and runs the controls of one monitor window. OnInitialUpdate copies the document's
 * values, sets the title, creates one item per definition and posts the start message;
 * OnStartControls then hands each control its context, starts it and places it. From then on
 * Layout answers resizes and maximizing, until OnDestroy shuts the controls down and releases
 * them. Walk pairs definitions with items for nearly all of these steps, and selection_, started_
 * and destroyed_ decide whether a step may run.
 */
#include "vzkmon/qxmon_view.h"

#include <QMdiSubWindow>
#include <QResizeEvent>
#include <algorithm>
#include <cctype>
#include <strings.h>

#include "parm_text.h"
#include "tarnctl/ctl_ids.h"
#include "tsl/parms.h"
#include "vzk/ole/registration.h"
#include "vzk/ui/message.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/child_frame.h"
#include "vzkmon/control_layout.h"
#include "vzkmon/monitor_host.h"
#include "vzkmon/monitor_ids.h"
#include "vzkmon/qxmon_doc.h"

VZK_IMPLEMENT_DYNCREATE(CTarnQXMonView, View)

namespace {

using vzkmon_parm::ParmList;
using vzkmon_parm::Upper;

constexpr uint32_t kCmdControlHelp = 57669;      // F1
constexpr uint32_t kCmdPropertiesVerb = 57872;  // the object-verb item of the Edit menu
constexpr uint32_t kCmdFilePrint = 57607;        // "&Print...\tCtrl+P"
constexpr uint32_t kCmdFilePrintPreview = 57608;  // "Print Pre&view"

// Right and bottom are exclusive edges: left 10 and right 110 give a width of 100. The QRect
// constructor that takes two corner points would count one more.
QRect FromEdges(int32_t l, int32_t t, int32_t r, int32_t b) { return QRect(l, t, r - l, b - t); }

}  // namespace

CTarnQXMonView::CTarnQXMonView() {
  // The view has to accept focus by click and by Tab for focusInEvent to pass it on to the
  // selected control.
  setFocusPolicy(Qt::StrongFocus);
  vzk::ui::SetMessageHandler(this, vzkmon::kWmTarnStartControls, [this](intptr_t, intptr_t) -> intptr_t {
    OnStartControls();
    return 0;
  });
  OnCommand(kCmdControlHelp, [this] { OnControlHelp(); });
  OnUpdateCommand(kCmdPropertiesVerb, [this](vzk::ui::CmdUI& ui) { ui.SetText(PropertiesVerbText()); });
  OnCommand(kCmdFilePrint, [this] { OnFilePrint(); });
  OnCommand(kCmdFilePrintPreview, [this] { OnFilePrintPreview(); });
}

// Covers a view that is deleted without a close; after a close the destroyed_ test makes this call
// do nothing.
CTarnQXMonView::~CTarnQXMonView() { OnDestroy(); }

std::string CTarnQXMonView::ClassIdOfKind(const std::string& kind) {
  tarnctl::CtlKind k;
  if (!tarnctl::CtlKindOfWord(kind, &k)) return {};
  return tarnctl::CtlIdentityOf(k).classId;
}

CTarnQXMonDoc* CTarnQXMonView::GetDocument() const { return dynamic_cast<CTarnQXMonDoc*>(View::GetDocument()); }

CChildFrame* CTarnQXMonView::GetChildFrame() const {
  // Once the view is shut down callers get null, even if a parent frame still exists.
  return destroyed_ ? nullptr : dynamic_cast<CChildFrame*>(GetParentFrame());
}

template <class F>
void CTarnQXMonView::Walk(F f) {
  // Without a document, a definition or its control array, nothing is called. Callers therefore
  // need no test of their own before walking.
  CTarnQXMonDoc* doc = GetDocument();
  CTarnCCtlDefArray* defs = wndDef_ != nullptr ? wndDef_->GetCtlDefArray() : nullptr;
  if (doc == nullptr || defs == nullptr) return;
  const auto& items = doc->Items();
  size_t item = 0;
  for (int i = 0; i < defs->GetCount() && item < items.size(); ++i) {
    CTarnCCtlDef* def = defs->GetAt(i);
    if (def == nullptr) continue;
    // A null definition uses up no item, because none was created for it. With definitions A,
    // null, B and two items, f gets index 0 with the first item and index 2 with the second. The
    // kind is passed in upper case.
    f(i, *def, Upper(def->GetType()), *items[item++]);
  }
}

void CTarnQXMonView::OnInitialUpdate() {
  View::OnInitialUpdate();
  CTarnQXMonDoc* doc = GetDocument();
  if (doc == nullptr) return;
  cfgFile_ = doc->GetCfgFile();
  entity_ = doc->GetEntity();
  windowName_ = doc->GetWindowName();
  session_ = doc->GetSession();
  wndDef_ = doc->GetWindowDef();
  parms_ = doc->GetWindowParms();
  row_ = doc->GetRow();
  std::string title = wndDef_ != nullptr ? wndDef_->GetName() : std::string();
  if (!parms_.empty()) {
    // Forward only: a row holding the placeholder is put in once.
    static const std::string kRow = "@ROW@";
    // With the title "Disk @ROW@" and the row "sda", the match at 5 gives "Disk sda" and the
    // search goes on from 8, the end.
    for (size_t at = title.find(kRow); at != std::string::npos; at = title.find(kRow, at + row_.size())) {
      title.replace(at, kRow.size(), row_);
    }
    ParmList list{TSL_ParmAlloc(parms_.c_str())};
    if (list.p == nullptr) return;
    std::string name;
    const int r = vzkmon_parm::ReadKey(list.p, "CFGWND_NAME", &name);
    // ReadKey returns 1 for a key without a value as well, so the size is asked again to tell the
    // two apart. Such a key ends the update before any control is made.
    if (r < 0 || (r > 0 && TSL_ParmGetVal(list.p, "CFGWND_NAME", 0, nullptr, 0) <= 0)) return;
    if (r > 0) title = name;
  }
  doc->SetTitle(title);
  title_ = title + " <" + entity_.GetServer() + "." + entity_.GetName() + ">";
  if (vzk::ui::ChildFrame* f = GetParentFrame()) {
    f->setWindowTitle(QString::fromStdString(title_));
    if (f->SubWindow() != nullptr) f->SubWindow()->setWindowTitle(QString::fromStdString(title_));
  }

  // One control per definition, all of them before any starts.
  CTarnQXMonCntrItem* item = nullptr;
  // A window without a definition or control array takes the same failure path as a control that
  // cannot be created.
  bool failed = wndDef_ == nullptr || wndDef_->GetCtlDefArray() == nullptr;
  if (!failed) {
    CTarnCCtlDefArray* defs = wndDef_->GetCtlDefArray();
    for (int i = 0; i < defs->GetCount(); ++i) {
      CTarnCCtlDef* def = defs->GetAt(i);
      if (def == nullptr) continue;
      const std::string classId = ClassIdOfKind(Upper(def->GetType()));
      item = doc->AddItem();
      std::string error;
      if (classId.empty() || !item->CreateFromClassId(classId, this, &error)) {
        failed = true;
        break;
      }
      item->UpdateFromServerExtent();
      // The selection moves along and ends on the last control created. Clearing item marks this
      // one as complete, so the clean-up below removes only an item whose creation failed.
      selection_ = item;
      item = nullptr;
    }
  }
  if (failed) {
    if (item != nullptr) doc->RemoveItem(item);
    vzk::ui::MessageBox(this, vzkmon::kMsgCreateFailed, "", vzk::ui::kMbOk);
    // The start message is not posted, so controls created before the failure are not started.
    return;
  }
  // Posted rather than called, so the controls start from the message queue after this update has
  // returned.
  vzk::ui::PostMessage(this, vzkmon::kWmTarnStartControls);
}

void CTarnQXMonView::OnStartControls() {
  CTarnQXMonDoc* doc = GetDocument();
  // The message may arrive after the window has closed, and a window without controls has nothing
  // to start.
  if (selection_ == nullptr || doc == nullptr || destroyed_) return;
  version_ = wndDef_ != nullptr ? wndDef_->GetVersion() : std::string();
  if (wndDef_ != nullptr && wndDef_->GetCtlDefArray() != nullptr) {
    const int32_t interval = doc->GetInterval(false);
    const std::string settings = doc->GetListCtlStruct(false);
    TPARMLIST* parsed = nullptr;
    // The window's own control settings come before the saved set. A text that does not parse is
    // reported, and the controls then start without settings.
    if (!settings.empty()) {
      parsed = TSL_ParmAlloc(settings.c_str());
      if (parsed == nullptr) vzk::ui::MessageBox(this, vzkmon::kMsgWorkspaceListBad, "", vzk::ui::kMbOk);
    } else if (doc->HasSavedControlSettings()) {
      parsed = TSL_ParmAlloc(doc->GetSavedListCtlStruct().c_str());
      if (parsed == nullptr) vzk::ui::MessageBox(this, vzkmon::kMsgSavedListBad, "", vzk::ui::kMbOk);
    }
    // Takes over the parsed list, null included, and frees it when the block ends.
    ParmList list{parsed};
    CTarnMonitorHost* host = MonitorHost();
    const int32_t logEnabled = host != nullptr ? host->GetLogEnabled() : 0;
    const int32_t logAppend = host != nullptr ? host->GetLogAppend() : 0;
    logFile_ = host != nullptr ? host->GetLogFile() : std::string();
    Walk([&](int i, CTarnCCtlDef& def, const std::string& kind, CTarnQXMonCntrItem& item) {
      if (item.GetControl() == nullptr) return;
      // The setters take addresses of this view's members, not of locals, so the strings outlive
      // this call.
      item.SetCfgFileName(kind, &cfgFile_);
      item.SetEntity(kind, &entity_);
      item.SetWindowID(kind, &windowName_);
      item.SetVersion(kind, &version_);
      // Adding at the end of a deque leaves earlier elements where they are, so the addresses
      // already given out stay good. A vector could move them as it grows.
      ctlIds_.push_back(def.GetID());
      item.SetCtlID(kind, &ctlIds_.back());
      item.SetQORHTSESS(kind, &session_);
      if (list.p != nullptr) {
        char name[128] = {0};
        // The entry at the definition's own index must carry the name of its kind: a GRID at index
        // 2 needs CFGCTL_GRID_STRUCT as entry 2. Otherwise the control gets no stored settings.
        if (TSL_ParmGetParmName(list.p, i, name, sizeof name) >= 0 &&
            strcasecmp(name, ("CFGCTL_" + kind + "_STRUCT").c_str()) == 0 && !ClassIdOfKind(kind).empty()) {
          // No control's part is longer than the whole text.
          std::string value(settings.size() + doc->GetSavedListCtlStruct().size() + 1, '\0');
          if (TSL_ParmGetValByIdx(list.p, i, 0, value.data(), static_cast<long>(value.size())) >= 0) {
            value.resize(value.find('\0'));
            item.SetCtlStruct(kind, value);
          }
        }
      }
      // -1 means that no interval is known, and the control keeps its own.
      if (interval != -1) item.SetInterval(kind, interval);
      item.SetLogEnabled(kind, logEnabled);
      item.SetLogAppend(kind, logAppend);
      item.SetLogFile(kind, &logFile_);
      // Startup follows the setters, so the control already has its context when it starts. It is
      // shown and placed after that.
      item.Startup(kind, &parms_);
      item.DoVerbShow();
      int32_t l = 0, t = 0, r = 0, b = 0;
      const QRect client = Client();
      if (ComputeControlRect(&client, def.GetLocation(), &l, &t, &r, &b)) item.OnChangeItemPosition(FromEdges(l, t, r, b));
      else item.OnChangeItemPosition(client);
    });
  }
  if (QWidget* w = selection_ != nullptr ? selection_->GetInPlaceWindow() : nullptr) {
    w->setFocus();
  }
  // Set last: until now Layout returns at once, so a resize during the start does not move
  // controls that are not ready.
  started_ = true;
}

bool CTarnQXMonView::ComputeControlRect(const QRect* client, const CTarnCRect* location, int32_t* left, int32_t* top,
                                        int32_t* right, int32_t* bottom) {
  return CTarnComputeControlRect(client, location, left, top, right, bottom);
}

void CTarnQXMonView::resizeEvent(QResizeEvent* e) {
  View::resizeEvent(e);
  CTarnQXMonDoc* doc = GetDocument();
  if (doc == nullptr || doc->IsClosing() || destroyed_) return;
  Layout(false);
}

void CTarnQXMonView::RelayoutControls() { Layout(true); }

void CTarnQXMonView::Layout(bool relayout) {
  if (selection_ == nullptr || !started_ || destroyed_ || wndDef_ == nullptr || wndDef_->GetCtlDefArray() == nullptr)
    return;
  CTarnQXMonDoc* doc = GetDocument();
  CChildFrame* frame = GetChildFrame();
  // Read before the walk, as it decides below which controls are told and whether the flag is
  // cleared.
  const bool pending = frame != nullptr && frame->IsRestorePending();
  const QRect client = Client();
  // The last maximized control, in item order.
  int maximized = -1;
  {
    const auto& items = doc->Items();
    const int defs = wndDef_->GetCtlDefArray()->GetCount();
    for (int i = 0; i < static_cast<int>(items.size()) && i < defs; ++i)
      if (items[static_cast<size_t>(i)]->GetMaximized()) maximized = i;
  }
  if (maximized >= 0) {
    CTarnQXMonCntrItem* chosen = doc->Items()[static_cast<size_t>(maximized)].get();
    Walk([&](int, CTarnCCtlDef&, const std::string& kind, CTarnQXMonCntrItem& item) {
      // The other controls keep the client's size but are moved 10000 pixels left and up, out of
      // sight, without being hidden. A later layout without a maximized control brings them back.
      item.OnChangeItemPosition(&item == chosen ? client : client.translated(-10000, -10000));
      item.MinimizeMaximize(kind);
    });
    return;
  }
  Walk([&](int, CTarnCCtlDef& def, const std::string& kind, CTarnQXMonCntrItem& item) {
    int32_t l = 0, t = 0, r = 0, b = 0;
    QRect rect = client;
    if (ComputeControlRect(&client, def.GetLocation(), &l, &t, &r, &b)) rect = FromEdges(l, t, r, b);
    item.OnChangeItemPosition(rect);
    // On a plain resize, a control that fills the whole client is not told, unless a restore is
    // pending. One with a smaller rectangle is told each time.
    if (relayout || rect != client || pending) item.MinimizeMaximize(kind);
  });
  // Cleared after the walk, so one layout serves the pending restore for all the controls.
  if (!relayout && pending && frame != nullptr) frame->SetRestorePending(false);
}

void CTarnQXMonView::WalkControls(
    const std::function<void(int, CTarnCCtlDef&, const std::string&, CTarnQXMonCntrItem&)>& f) {
  // Walk is a template defined in this file, so code in another source file needs this plain
  // function to use it.
  Walk([&](int i, CTarnCCtlDef& def, const std::string& kind, CTarnQXMonCntrItem& item) { f(i, def, kind, item); });
}

void CTarnQXMonView::ApplyLogSettings() {
  if (selection_ == nullptr) return;
  CTarnMonitorHost* host = MonitorHost();
  if (host == nullptr) return;
  // Assigned in place: the address the controls were given at the start stays the same, and they
  // are handed it again below with the new text.
  logFile_ = host->GetLogFile();
  Walk([&](int, CTarnCCtlDef&, const std::string& kind, CTarnQXMonCntrItem& item) {
    item.SetLogEnabled(kind, host->GetLogEnabled());
    item.SetLogAppend(kind, host->GetLogAppend());
    item.SetLogFile(kind, &logFile_);
  });
}

void CTarnQXMonView::OnDestroy() {
  if (destroyed_) return;
  // Set before the shutdown calls, so anything they trigger in this view already finds it closed.
  destroyed_ = true;
  // Controls are shut down while they still exist; ReleaseItems must come after this walk.
  if (selection_ != nullptr)
    Walk([](int, CTarnCCtlDef&, const std::string& kind, CTarnQXMonCntrItem& item) { item.Shutdown(kind, 0); });
  // No host call and no event after this: the controls and their windows go.
  if (CTarnQXMonDoc* doc = GetDocument()) doc->ReleaseItems();
  selection_ = nullptr;
}

void CTarnQXMonView::SetSelection(CControlItem* item) {
  auto* c = dynamic_cast<CTarnQXMonCntrItem*>(item);
  // Selecting the same control again only gives its window the focus. A real change repaints the
  // old item's area and then the new one's.
  if (c != nullptr && c == selection_) {
    if (QWidget* w = c->GetInPlaceWindow()) w->setFocus();
    return;
  }
  if (selection_ != nullptr) selection_->InvalidateItem();
  selection_ = c;
  if (selection_ != nullptr) selection_->InvalidateItem();
}

void CTarnQXMonView::SetSelectionOfDocument(CControlItem* item) {
  CTarnQXMonDoc* doc = GetDocument();
  bool ours = false;
  // The pointer is only compared by address until it is found in the list, so a foreign item is
  // not followed. It clears the selection.
  if (doc != nullptr)
    for (const auto& i : doc->Items()) ours = ours || i.get() == item;
  SetSelection(ours ? item : nullptr);
}

void CTarnQXMonView::focusInEvent(QFocusEvent* e) {
  // Focus reaching the view goes on to the selected control's window; the view keeps it only when
  // there is none.
  if (selection_ != nullptr && selection_->GetInPlaceWindow() != nullptr) {
    selection_->GetInPlaceWindow()->setFocus();
    return;
  }
  View::focusInEvent(e);
}

void CTarnQXMonView::OnControlHelp() {
  CTarnCCtlDef* def = nullptr;
  Walk([&](int, CTarnCCtlDef& d, const std::string&, CTarnQXMonCntrItem& item) {
    if (&item == selection_) def = &d;
  });
  // Both the topic file and the keyword are needed; without a selected control def stays null and
  // nothing opens.
  if (def == nullptr || def->GetHelpTopicFile().empty() || def->GetHelpID().empty()) return;
  vzk::ui::HelpRequest r;
  r.file = def->GetHelpTopicFile();
  r.command = vzk::ui::HelpCommand::kKeyword;
  r.keyword = def->GetHelpID();
  vzk::ui::ShowHelp(this, r);
}

std::string CTarnQXMonView::PropertiesVerbText() const {
  std::string text = title_;
  CTarnCCtlDef* def = nullptr;
  // Walk is not const, but this callback only reads, so the view is left unchanged.
  const_cast<CTarnQXMonView*>(this)->Walk([&](int, CTarnCCtlDef& d, const std::string&, CTarnQXMonCntrItem& item) {
    if (&item == selection_) def = &d;
  });
  // The view title "Disk <srv.db>" with a control titled "Usage" gives "Disk <srv.db> Usage
  // Properties...". A control that does not show its title adds nothing.
  if (def != nullptr && def->GetDisplayTitle()) text += " " + def->GetTitleText();
  return text + " Properties...";
}
