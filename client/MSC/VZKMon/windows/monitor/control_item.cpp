/*
 * Holds one control for the document and passes traffic both ways. Outgoing methods go through
 * Call, which turns a kind word and a member into a dispatch id and invokes it on the control.
 * Incoming events arrive in OnEvent and are handed to the view, its child frame, the document or
 * the host. CreateFromClassId must succeed before calls have an effect, and it makes this object
 * the control's site until Release. Ambient queries are answered from the document's entries.
 */
#include "vzkmon/control_item.h"

#include <QEvent>

#include "parm_text.h"
#include "tsl/parms.h"
#include "vzk/ole/registration.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/ambient_props.h"
#include "vzkmon/child_frame.h"
#include "vzkmon/monitor_host.h"
#include "vzkmon/qxmon_doc.h"
#include "vzkmon/qxmon_view.h"

using tarnctl::CtlMember;
using vzk::ole::Variant;

using vzkmon_parm::ParmList;

CControlItem::CControlItem(CTarnQXMonDoc* doc) : doc_(doc) {}

CControlItem::~CControlItem() { Release(); }

bool CControlItem::CreateFromClassId(const std::string& classId, CTarnQXMonView* view, std::string* error) {
  std::string why;
  control_ = vzk::ole::CreateControl(classId, &why);
  if (control_ == nullptr) {
    if (error != nullptr) *error = why;
    return false;
  }
  view_ = view;
  control_->SetSite(this);
  return true;
}

void CControlItem::Release() {
  if (control_ == nullptr) return;
  // The site is withdrawn before the control is let go, so the control no longer has this item to
  // call back while it is being destroyed.
  control_->SetSite(nullptr);
  control_.reset();
}

CTarnQXMonView* CControlItem::GetOwningView() const { return dynamic_cast<CTarnQXMonView*>(view_.data()); }

QWidget* CControlItem::GetInPlaceWindow() const { return control_ != nullptr ? control_->ControlWindow() : nullptr; }

bool CControlItem::DoVerbShow() {
  // The control's window is created as a child of the view, so both must exist. False also covers
  // a control that produces no window.
  if (control_ == nullptr || view_.isNull()) return false;
  QWidget* w = control_->CreateControlWindow(view_.data());
  if (w == nullptr) return false;
  w->show();
  return true;
}

// The id depends on the control's kind as well as on the member. False means no call was made:
// there is no control, the kind word is unknown, or that kind lacks the member. True means only
// that the call was issued, as the outcome of CallMethod isn't examined.
bool CControlItem::Call(const std::string& kind, CtlMember member, std::initializer_list<Variant> args,
                        Variant* result) {
  tarnctl::CtlKind k;
  if (control_ == nullptr || !tarnctl::CtlKindOfWord(kind, &k)) return false;
  const int32_t id = tarnctl::CtlDispid(k, member);
  if (id == tarnctl::kNoMember) return false;
  // Gives CallMethod a place for the result when the caller doesn't want one.
  Variant ignored;
  vzk::ole::CallMethod(*control_, id, args, result != nullptr ? result : &ignored);
  return true;
}

void CControlItem::SetCfgFileName(const std::string& kind, const void* a) {
  Call(kind, CtlMember::SetCfgFileName, {Variant::Pointer(a)});
}
void CControlItem::SetEntity(const std::string& kind, const void* a) { Call(kind, CtlMember::SetEntity, {Variant::Pointer(a)}); }
void CControlItem::SetWindowID(const std::string& kind, const void* a) {
  Call(kind, CtlMember::SetWindowID, {Variant::Pointer(a)});
}
void CControlItem::SetQORHTSESS(const std::string& kind, const void* a) {
  Call(kind, CtlMember::SetQORHTSESS, {Variant::Pointer(a)});
}
void CControlItem::SetVersion(const std::string& kind, const void* a) {
  Call(kind, CtlMember::SetVersion, {Variant::Pointer(a)});
}
void CControlItem::SetCtlID(const std::string& kind, const void* a) { Call(kind, CtlMember::SetCtlID, {Variant::Pointer(a)}); }
void CControlItem::Startup(const std::string& kind, const void* a) { Call(kind, CtlMember::Startup, {Variant::Pointer(a)}); }
void CControlItem::Shutdown(const std::string& kind, int32_t v) { Call(kind, CtlMember::Shutdown, {Variant::Int32(v)}); }
void CControlItem::MinimizeMaximize(const std::string& kind) {
  // A tree control is never told.
  if (kind == "TREE") return;
  Call(kind, CtlMember::MinimizeMaximize, {});
}
int32_t CControlItem::PrintCtlPageCount(const std::string& kind, intptr_t dc, float h, float f) {
  Variant r;
  // Zero pages stands both for a call that couldn't be made and for a result that doesn't convert
  // to an integer.
  if (!Call(kind, CtlMember::PrintCtlPageCount, {Variant::IntPtr(dc), Variant::Float(h), Variant::Float(f)}, &r)) return 0;
  int32_t pages = 0;
  return r.ToInt32(&pages) ? pages : 0;
}
void CControlItem::PrintCtl(const std::string& kind, intptr_t dc, int32_t page, float h, float f) {
  Call(kind, CtlMember::PrintCtl, {Variant::IntPtr(dc), Variant::Int32(page), Variant::Float(h), Variant::Float(f)});
}
void CControlItem::PrintLock(const std::string& kind, int32_t locked) { Call(kind, CtlMember::PrintLock, {Variant::Int32(locked)}); }
void CControlItem::ProcessInstruction(const std::string& kind, const void* a) {
  Call(kind, CtlMember::ProcessInstruction, {Variant::Pointer(a)});
}
void CControlItem::SetInterval(const std::string& kind, int32_t s) { Call(kind, CtlMember::SetInterval, {Variant::Int32(s)}); }
void CControlItem::SetCtlStruct(const std::string& kind, const std::string& text) {
  Call(kind, CtlMember::SetCtlStruct, {Variant::String(text)});
}
std::string CControlItem::GetCtlStruct(const std::string& kind) {
  Variant r;
  // A call that couldn't be made and a result that isn't a string both come back as empty text, so
  // callers can't tell them from a control with nothing to report.
  if (!Call(kind, CtlMember::GetCtlStruct, {}, &r) || r.AsString() == nullptr) return {};
  return *r.AsString();
}
void CControlItem::SetLogEnabled(const std::string& kind, int32_t on) { Call(kind, CtlMember::SetLogEnabled, {Variant::Int32(on)}); }
void CControlItem::SetLogAppend(const std::string& kind, int32_t on) { Call(kind, CtlMember::SetLogAppend, {Variant::Int32(on)}); }
void CControlItem::SetLogFile(const std::string& kind, const void* a) { Call(kind, CtlMember::SetLogFile, {Variant::Pointer(a)}); }

void CControlItem::OnEvent(int32_t dispid, vzk::ole::Args args) {
  lastEvent_ = dispid;
  // Copied before the dispatch because OnCreateWndEvent reads its parameter text from eventArgs_,
  // not from args.
  eventArgs_.assign(args.begin(), args.end());
  CTarnQXMonView* view = GetOwningView();
  switch (dispid) {
    case tarnctl::kEventIconicPaint:
      if (view != nullptr && view->GetChildFrame() != nullptr) view->GetChildFrame()->RefreshDrawnIcon();
      break;
    case tarnctl::kEventCreateWnd:
      OnCreateWndEvent();
      break;
    case tarnctl::kEventMinMax:
      if (view != nullptr) {
        // The event carries no target state, so each one flips the flag. The new value must be in
        // place before the view lays out its controls.
        maximized_ = !maximized_;
        view->RelayoutControls();
      }
      break;
    case tarnctl::kEventToggleSmallMode:
      if (view != nullptr && view->GetChildFrame() != nullptr) view->GetChildFrame()->ToggleSmallWindow();
      break;
    case tarnctl::kEventSaveWindowSettings:
      if (doc_ != nullptr) doc_->OnSaveSettings();
      break;
    case tarnctl::kEventClick:
      if (view != nullptr) view->SetSelectionOfDocument(this);
      break;
    default:
      break;
  }
}

// Opens the window a control asks for. The first event argument is a parameter text that must hold
// a non-empty CFGWND_ID_WINDOW value; a missing or non-text argument counts as empty text. Each
// parsing failure shows a message naming its step and leaves the host untouched.
void CControlItem::OnCreateWndEvent() {
  QWidget* owner = view_.data();
  auto fail = [owner](const char* what) {
    vzk::ui::MessageBox(owner, std::string("Error occured parsing parameters ... ") + what, "VZKMON", vzk::ui::kMbOk);
  };
  const std::string parms = !eventArgs_.empty() && eventArgs_[0].AsString() != nullptr ? *eventArgs_[0].AsString() : "";
  ParmList list{TSL_ParmAlloc(parms.c_str())};
  if (list.p == nullptr) return fail("Allocation");
  // With no buffer given, the call serves only to learn the value's size, so an absent or empty
  // value is caught before it is read.
  if (TSL_ParmGetVal(list.p, "CFGWND_ID_WINDOW", 0, nullptr, 0) <= 0) return fail("Get size");
  std::string window;
  if (vzkmon_parm::ReadKey(list.p, "CFGWND_ID_WINDOW", &window) < 0) return fail("Get value");
  CTarnMonitorHost* host = MonitorHost();
  if (host == nullptr || doc_ == nullptr) return;
  // The window name, this document's entity and the full parameter text must all be with the host
  // before OpenPendingWindow is called.
  host->SetPendingWindowName(window);
  host->SetPendingEntity(doc_->GetEntity());
  host->SetPendingParameters(parms);
  host->OpenPendingWindow();
}

int32_t CControlItem::AmbientIdOfName(std::string_view name) const {
  // A missing document is answered like an unknown name, with kDispidUnknown.
  if (doc_ == nullptr) return vzk::ole::kDispidUnknown;
  const CTarnAmbientEntry* e = doc_->FindAmbientByName(std::string(name));
  return e != nullptr ? e->id : vzk::ole::kDispidUnknown;
}

int32_t CControlItem::GetAmbient(int32_t dispid, Variant* out) const {
  const CTarnAmbientEntry* e = doc_ != nullptr ? doc_->FindAmbientByID(dispid) : nullptr;
  // The output is left untouched when there is no entry for the id, so callers must look at the
  // return code first.
  if (e == nullptr) return vzk::ole::kOleMemberNotFound;
  CopyAmbientValue(e->value, out);
  return vzk::ole::kOleOk;
}
