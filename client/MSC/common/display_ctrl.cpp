/*
 * Implements what the display controls share: dispatch members, window creation, the data
 * connection, and the action menu with its procedures. The host first hands over addresses and
 * calls Startup; creating the window then runs Attach, which opens the data object. A dictionary
 * notice builds and binds the data source, and after that result notices go to OnResults, or are
 * held while printing or a hold is on. Menu commands carry an index into menuActions_, which
 * RunAction turns into procedures. Shutdown closes the data object and should come before the
 * host's session ends.
 */
#include "tarnctl/display_ctrl.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <cctype>
#include <cstdlib>

#include "tarnctl/error_log.h"
#include "tarnctl/errors_dlg.h"
#include "tarnctl/external_program.h"
#include "tarnctl/procedure_text.h"
#include "tsl/parms.h"
#include "vzk/dialogs/dyndlg.h"
#include "vzk/ui/dialog.h"
#include "vzk/ui/frame.h"
#include "vzk/ui/message.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/data_ready.h"
#include "vzkmon/def_paths.h"

namespace tarnctl {

namespace {

using vzk::ole::Args;
using vzk::ole::Variant;
using vzk::ole::kOleOk;

// As the deleter of a unique_ptr it frees the parameter list on all return paths of
// ProcessInstruction.
struct ParmFree {
  void operator()(TPARMLIST* p) const { TSL_ParmFree(p); }
};
using Parms = std::unique_ptr<TPARMLIST, ParmFree>;

// The address must be that of a live std::string in this process. The text is copied, and 0 stands
// for an empty one.
std::string TextAt(intptr_t address) {
  return address != 0 ? *reinterpret_cast<const std::string*>(address) : std::string();
}

std::string Upper(std::string s) {
  // toupper is undefined for negative values, which a plain char above 127 can have, hence the
  // cast to unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool BadHandle(HTDATA h) { return h == nullptr || TIPC_IsBadPointer(h); }

// The mouse of a control's window: the right button opens the action menu (the widget's own
// context menu never shows), and a left click is the control's stock Click event.
class MouseButtons : public QObject {
 public:
  MouseButtons(QObject* parent, CTarnDisplayCtrl* ctrl) : QObject(parent), ctrl_(ctrl) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // Returning true ends the event here, so the widget does not see it.
    if (e->type() == QEvent::ContextMenu) return true;
    if (e->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() == Qt::RightButton) ctrl_->ShowActionMenu(m->globalPosition().toPoint());
      if (m->button() == Qt::LeftButton) leftDown_ = true;
    } else if (e->type() == QEvent::MouseButtonRelease) {
      auto* m = static_cast<QMouseEvent*>(e);
      auto* w = qobject_cast<QWidget*>(watched);
      // A click needs the press and the release inside the same widget; dragging out before
      // letting go cancels it, as with a button.
      if (m->button() == Qt::LeftButton && leftDown_ && w != nullptr && w->rect().contains(m->position().toPoint()))
        ctrl_->OnClick();
      // Cleared on release wherever the pointer is, so that an abandoned press cannot pair with a
      // later release.
      if (m->button() == Qt::LeftButton) leftDown_ = false;
    }
    // Mouse events are only observed: the widget still gets them for selection and scrolling.
    return false;
  }

 private:
  CTarnDisplayCtrl* ctrl_;
  bool leftDown_ = false;
};

}  // namespace

// kind_ has to be set before AddMembers runs, because it picks the dispatch IDs.
CTarnDisplayCtrl::CTarnDisplayCtrl(CtlKind kind) : vzk::ole::ControlBase(CtlIdentityOf(kind).classId), kind_(kind) {
  AddMembers();
}

// The window goes first, while the handlers it holds can still reach the control. The data
// object is left to the host's Shutdown: by the time the control goes, the host's session may
// be gone.
CTarnDisplayCtrl::~CTarnDisplayCtrl() { delete ControlWindow(); }

// The hand-over values are kept as addresses and read anew on each call. A change the host makes
// to its string is therefore seen at once, and the string must outlive its use here.
std::string CTarnDisplayCtrl::CfgFileName() const { return TextAt(cfgFileName_); }

const CTarnCEntity* CTarnDisplayCtrl::Entity() const { return reinterpret_cast<const CTarnCEntity*>(entity_); }

std::string CTarnDisplayCtrl::WindowID() const { return TextAt(windowId_); }

std::string CTarnDisplayCtrl::Version() const { return TextAt(version_); }

// session_ is the address of the host's session handle, not the handle itself, so one more step is
// needed to reach it.
HTSESS CTarnDisplayCtrl::Session() const { return session_ != 0 ? *reinterpret_cast<const HTSESS*>(session_) : nullptr; }

void CTarnDisplayCtrl::Beep() const { vzk::ui::MessageBeep(vzk::ui::kBeepSimple); }

void CTarnDisplayCtrl::ShowMessage(const std::string& text) const {
  vzk::ui::MessageBox(Window(), text, "", vzk::ui::kMbOk);
}

void CTarnDisplayCtrl::ShowAboutBox() const {
  using vzk::ui::ControlKind;
  vzk::ui::DialogDef d;
  d.id = 100;
  d.caption = Identity().aboutCaption;
  d.cx = 217;
  d.cy = 55;
  d.controls = {
      {-1, ControlKind::kStatic, Identity().aboutLine, 10, 10, 140, 8},
      {-1, ControlKind::kStatic, "A display control of the monitor windows", 10, 25, 140, 8},
      {vzk::ui::kIdOk, ControlKind::kDefPushButton, "OK", 160, 7, 50, 14},
  };
  vzk::ui::Dialog dlg(d, Window());
  dlg.DoModal();
}

// ---- the dispatch members

void CTarnDisplayCtrl::AddFontProperty(CtlMember m, std::shared_ptr<vzk::ole::FontObject>* slot,
                                       std::function<void()> changed) {
  // The ID is not tested for kNoMember here, so this may be called only for fonts that the
  // control's kind has. The slot is captured as a pointer and must live as long as the dispatch
  // table.
  Table().AddProperty(CtlDispid(kind_, m), CtlMemberInfo(m).name, vzk::ole::VarType::kFont,
                      [slot] { return Variant::Font(*slot); },
                      [this, slot, changed = std::move(changed)](const Variant& v) {
                        std::shared_ptr<vzk::ole::FontObject> f = v.AsFont();
                        // The check comes before the assignment, so a value that is no font leaves
                        // the current one in place.
                        if (f == nullptr) return vzk::ole::kOleTypeMismatch;
                        *slot = std::move(f);
                        SetModified();
                        if (changed) changed();
                        return kOleOk;
                      });
}

void CTarnDisplayCtrl::AddMembers() {
  vzk::ole::DispatchTable& t = Table();
  // Members that the kind lacks are skipped here, which lets the code below list methods without
  // asking which control it is.
  auto method = [&](CtlMember m, vzk::ole::DispatchTable::Method fn) {
    const int32_t id = CtlDispid(kind_, m);
    if (id != kNoMember) t.AddMethod(id, CtlMemberInfo(m).name, std::move(fn));
  };
  // A hand-over property: reading gives the stored address, writing stores one.
  auto address = [&](CtlMember m, intptr_t* slot) {
    // No test for kNoMember is needed: the members registered this way have IDs on all five
    // controls.
    t.AddProperty(CtlDispid(kind_, m), CtlMemberInfo(m).name, vzk::ole::VarType::kIntPtr,
                  [slot] { return Variant::IntPtr(*slot); },
                  [this, slot](const Variant& v) {
                    if (!v.ToIntPtr(slot)) return vzk::ole::kOleTypeMismatch;
                    SetModified();
                    return kOleOk;
                  });
  };
  // A setter method taking one address.
  auto setter = [&](CtlMember m, auto apply) {
    // The argument is checked first, so a failed call changes nothing. The lambda captures apply
    // by value because it runs long after AddMembers has returned.
    method(m, [this, apply](Args a, Variant* r) {
      intptr_t v = 0;
      if (const int32_t rc = vzk::ole::ArgIntPtr(a, 0, &v); rc != kOleOk) return rc;
      apply(v);
      SetModified();
      *r = Variant::Bool(true);
      return kOleOk;
    });
  };

  address(CtlMember::lCfgFileName, &cfgFileName_);
  address(CtlMember::lEntity, &entity_);
  address(CtlMember::lWindowID, &windowId_);
  address(CtlMember::lQORHTSESS, &session_);
  address(CtlMember::lVersion, &version_);
  // Unlike the other hand-over values, the control ID is copied into the control. Reading
  // therefore gives the address of ctlId_, which is valid only while the control exists and shows
  // later changes.
  t.AddProperty(CtlDispid(kind_, CtlMember::lCtlID), "lCtlID", vzk::ole::VarType::kIntPtr,
                [this] { return Variant::Pointer(&ctlId_); },
                [this](const Variant& v) {
                  intptr_t a = 0;
                  if (!v.ToIntPtr(&a)) return vzk::ole::kOleTypeMismatch;
                  ctlId_ = TextAt(a);
                  SetModified();
                  return kOleOk;
                });

  setter(CtlMember::SetCfgFileName, [this](intptr_t v) { cfgFileName_ = v; });
  // The method also passes the entity's name to the error list, which writing the lEntity property
  // does not do. A null entity is stored but leaves the name in the list alone.
  setter(CtlMember::SetEntity, [this](intptr_t v) {
    entity_ = v;
    if (const CTarnCEntity* e = Entity()) errors_.SetEntity(e->GetName());
  });
  setter(CtlMember::SetWindowID, [this](intptr_t v) {
    windowId_ = v;
    if (v != 0) errors_.SetWindowID(WindowID());
  });
  setter(CtlMember::SetQORHTSESS, [this](intptr_t v) { session_ = v; });
  setter(CtlMember::SetVersion, [this](intptr_t v) { version_ = v; });
  // An empty ID is stored as well, but the error list then keeps the one it had.
  setter(CtlMember::SetCtlID, [this](intptr_t v) {
    ctlId_ = TextAt(v);
    if (!ctlId_.empty()) errors_.SetCtlID(ctlId_);
  });

  method(CtlMember::Startup, [this](Args a, Variant* r) {
    intptr_t v = 0;
    if (const int32_t rc = vzk::ole::ArgIntPtr(a, 0, &v); rc != kOleOk) return rc;
    const std::string parms = TextAt(v);
    *r = Variant::Bool(Startup(&parms));
    return kOleOk;
  });
  method(CtlMember::Shutdown, [this](Args, Variant* r) {
    *r = Variant::Bool(Shutdown());
    return kOleOk;
  });
  method(CtlMember::MinimizeMaximize, [this](Args, Variant*) {
    MinimizeMaximize();
    return kOleOk;
  });
  method(CtlMember::PrintCtlPageCount, [this](Args a, Variant* r) {
    intptr_t dc = 0;
    float heading = 0, footing = 0;
    // The count is tested before the arguments are indexed, and all conversions must succeed
    // before the page count is worked out.
    if (a.size() != 3) return vzk::ole::kOleBadParamCount;
    if (!a[0].ToIntPtr(&dc) || !a[1].ToFloat(&heading) || !a[2].ToFloat(&footing)) return vzk::ole::kOleTypeMismatch;
    *r = Variant::Int32(PrintCtlPageCount(dc, heading, footing));
    return kOleOk;
  });
  method(CtlMember::PrintCtl, [this](Args a, Variant*) {
    intptr_t dc = 0;
    int32_t page = 0;
    float heading = 0, footing = 0;
    if (a.size() != 4) return vzk::ole::kOleBadParamCount;
    if (!a[0].ToIntPtr(&dc) || !a[1].ToInt32(&page) || !a[2].ToFloat(&heading) || !a[3].ToFloat(&footing))
      return vzk::ole::kOleTypeMismatch;
    PrintCtl(dc, page, heading, footing);
    return kOleOk;
  });
  method(CtlMember::PrintLock, [this](Args a, Variant*) {
    int32_t v = 0;
    if (const int32_t rc = vzk::ole::ArgInt32(a, 0, &v); rc != kOleOk) return rc;
    // Any nonzero number locks.
    PrintLock(v != 0);
    return kOleOk;
  });
  method(CtlMember::ProcessInstruction, [this](Args a, Variant* r) {
    intptr_t v = 0;
    if (const int32_t rc = vzk::ole::ArgIntPtr(a, 0, &v); rc != kOleOk) return rc;
    *r = Variant::Bool(ProcessInstruction(TextAt(v)));
    return kOleOk;
  });
  method(CtlMember::SetInterval, [this](Args a, Variant* r) {
    // The value is just stored. Attach reads it when it builds the open options, so a change made
    // later does not reach a data object that is already open.
    if (const int32_t rc = vzk::ole::ArgInt32(a, 0, &interval_); rc != kOleOk) return rc;
    *r = Variant::Bool(true);
    return kOleOk;
  });
  method(CtlMember::SetCtlStruct, [this](Args a, Variant* r) {
    std::string text;
    if (const int32_t rc = vzk::ole::ArgString(a, 0, &text); rc != kOleOk) return rc;
    *r = Variant::Bool(SetCtlStruct(text));
    return kOleOk;
  });
  method(CtlMember::GetCtlStruct, [this](Args, Variant* r) {
    *r = Variant::String(GetCtlStruct());
    return kOleOk;
  });
  // The slot is a pointer to a member of the control and is captured by value, so it outlives this
  // helper.
  auto flag = [&](CtlMember m, int32_t* slot) {
    method(m, [slot](Args a, Variant* r) {
      if (const int32_t rc = vzk::ole::ArgInt32(a, 0, slot); rc != kOleOk) return rc;
      *r = Variant::Bool(true);
      return kOleOk;
    });
  };
  flag(CtlMember::SetLogEnabled, &logEnabled_);
  flag(CtlMember::SetLogAppend, &logAppend_);
  method(CtlMember::SetLogFile, [this](Args a, Variant* r) {
    intptr_t v = 0;
    if (const int32_t rc = vzk::ole::ArgIntPtr(a, 0, &v); rc != kOleOk) return rc;
    // The text is copied, so the host may release its string after the call.
    logFile_ = TextAt(v);
    *r = Variant::Bool(true);
    return kOleOk;
  });
  method(CtlMember::AboutBox, [this](Args, Variant*) {
    ShowAboutBox();
    return kOleOk;
  });
}

// ---- start, window, data path

bool CTarnDisplayCtrl::Startup(const std::string* runtimeParms) {
  // Stored before the definition is loaded and kept, since Attach later fills the placeholders of
  // the data object's parameters from it.
  runtimeParms_ = runtimeParms != nullptr ? *runtimeParms : std::string();
  // A definition that fails to load is signalled by a beep only; the host still gets true and goes
  // on.
  if (!LoadDefinition()) Beep();
  return true;
}

bool CTarnDisplayCtrl::Shutdown() {
  if (dataObject_ != nullptr) {
    // The target belongs to the window and may be gone already; the data object is then closed
    // directly.
    if (!target_.isNull()) target_->Close(dataObject_);
    else TDATA_Close(dataObject_);
    // Clearing the handle makes a second Shutdown harmless and lets OnNotifyDataReady drop notices
    // that were still on their way.
    dataObject_ = nullptr;
  }
  return true;
}

QWidget* CTarnDisplayCtrl::OnCreateWindow(QWidget* parent) {
  QWidget* w = MakeWindow(parent);
  if (w == nullptr) return nullptr;
  // The handlers are installed before Attach, because Attach can already post a data notice to
  // this window.
  vzk::ui::SetMessageHandler(w, kMsgDataReady, [this](intptr_t wParam, intptr_t lParam) {
    return OnNotifyDataReady(reinterpret_cast<HTDATA>(wParam), static_cast<long>(lParam));
  });
  // Not all windows take commands this way; for the others the kWmCommand handler below is the way
  // in.
  if (auto* commands = dynamic_cast<vzk::ui::CommandTarget*>(w)) {
    commands->OnUpdateCommandRange(kFirstActionCommand, kLastActionCommand, [this](vzk::ui::CmdUI& ui) {
      // An ID is enabled only if the menu built last has an action at that index.
      ui.Enable(ui.id() - kFirstActionCommand < menuActions_.size());
    });
    commands->OnCommandRange(kFirstActionCommand, kLastActionCommand,
                             [this](uint32_t id) { RunAction(id - kFirstActionCommand); });
  }
  // A command sent or posted to the window runs as the menu's would.
  vzk::ui::SetMessageHandler(w, vzk::ui::kWmCommand, [this](intptr_t wParam, intptr_t) -> intptr_t {
    // The command ID is in the low 16 bits; the bits above are not part of it.
    const auto id = static_cast<uint32_t>(wParam & 0xFFFF);
    if (id >= kFirstActionCommand && id <= kLastActionCommand) RunAction(id - kFirstActionCommand);
    return 0;
  });
  // A scroll area gets its mouse through its viewport (a press it leaves goes on to the area).
  auto* filter = new MouseButtons(w, this);
  auto* area = qobject_cast<QAbstractScrollArea*>(w);
  (area != nullptr ? static_cast<QWidget*>(area->viewport()) : w)->installEventFilter(filter);
  // Without a data object there is no window: deleting it also removes the event filter, which is
  // its child.
  if (Attach(w) != 0) {
    delete w;
    return nullptr;
  }
  return w;
}

std::string CTarnDisplayCtrl::AttachOptions(const std::string& mappedParms, const std::string& entityType,
                                            int32_t interval) {
  // With the parameters "A=1", the type "DB" and the interval 60 the result is
  // "A=1;ENTITY_TYPE=DB;Refresh=60;PERSIST;". An interval of -1 leaves Refresh out, and empty
  // parameters add no stray semicolon.
  std::string options;
  if (!mappedParms.empty()) options = mappedParms + ";";
  options += "ENTITY_TYPE=" + entityType + ";";
  if (interval != -1) options += "Refresh=" + std::to_string(interval) + ";";
  return options + "PERSIST;";
}

std::string CTarnDisplayCtrl::AttachPath(const CTarnCEntity& entity, const std::string& objectName, long* kind) {
  // An alerter is addressed by three parts, such as "Q.A.OBJ", and path kind 2. Other entities
  // need server and entity name too, as in "Q.A.S.E.OBJ", with kind 0.
  if (entity.GetType() == "ALERTER") {
    *kind = 2;
    return entity.GetQor() + "." + entity.GetAgent() + "." + objectName;
  }
  *kind = 0;
  return entity.GetQor() + "." + entity.GetAgent() + "." + entity.GetServer() + "." + entity.GetName() + "." +
         objectName;
}

int CTarnDisplayCtrl::Attach(QWidget* window) {
  CTarnCDataObMgrDefArray* defs = DataObjectDefs();
  // Only the first data object definition is used, even if there are more.
  CTarnCDataObMgrDef* def = defs != nullptr && defs->GetCount() > 0 ? defs->GetAt(0) : nullptr;
  const CTarnCEntity* entity = Entity();
  if (def == nullptr || entity == nullptr) {
    Beep();
    return -1;
  }
  // This must come before the options are built, since they take the parameters from the
  // definition after its placeholders have been resolved.
  if (!def->GetParms().empty() && !def->ResolvePlaceholders(runtimeParms_)) {
    Beep();
    return -1;
  }
  openOptions_ = AttachOptions(def->GetParms(), entity->GetType(), interval_);
  objectPath_ = AttachPath(*entity, def->GetName(), &objectPathKind_);

  // The notices come to a relay of the window and reach the window's own handler from the
  // event loop, as the notices the control posts itself do.
  auto* relay = new QObject(window);
  // The callback can run after the window is gone; the weak pointer then drops the notice.
  QPointer<QWidget> w(window);
  auto* target = new vzkmon::DataReadyTarget(relay, [w](HTDATA h, long code) {
    if (!w.isNull()) vzk::ui::SendMessage(w.data(), kMsgDataReady, reinterpret_cast<intptr_t>(h), code);
  });
  const HTDATA h = target->Open(Session(), objectPath_.c_str(), objectPathKind_, openOptions_.c_str());
  if (BadHandle(h)) {
    delete relay;
    Beep();
    return -1;
  }
  // Target and handle are stored before the hooks below run, so that these can already use the
  // data object and notices for it are recognised.
  target_ = target;
  dataObject_ = h;
  OnAttached(window);
  if (!SetUpAttached(window)) {
    // The object is closed while its target still exists; the relay is deleted after that.
    target->Close(h);
    dataObject_ = nullptr;
    delete relay;
    Beep();
    return -1;
  }
  // The dictionary may be there as soon as the object is open. The notice is posted rather than
  // sent, so binding starts from the event loop and not in the middle of creating the window. A
  // pointer of -1 is an error value, not a dictionary.
  const TDICT* dict = TDATA_GetDictionary(h);
  if (dict != nullptr && dict != reinterpret_cast<const TDICT*>(-1))
    vzk::ui::PostMessage(window, kMsgDataReady, reinterpret_cast<intptr_t>(h), TDATA_EVENT_DICTIONARY);
  return 0;
}

intptr_t CTarnDisplayCtrl::OnNotifyDataReady(HTDATA handle, long code) {
  // Notices of an object that has been closed or replaced no longer match the current handle and
  // are ignored.
  if (handle == nullptr || handle != dataObject_) return 1;
  if (code == TDATA_EVENT_DICTIONARY) {
    // Binding happens once per data source; a further dictionary is refused with a beep and the
    // bound source stays.
    if (dataSource_ != nullptr) {
      Beep();
      return 0;
    }
    const TDICT* dict = TDATA_GetDictionary(handle);
    CTarnCDataObMgrDefArray* defs = DataObjectDefs();
    CTarnCDataObMgrDef* def = defs != nullptr && defs->GetCount() > 0 ? defs->GetAt(0) : nullptr;
    if (dict == nullptr || dict == reinterpret_cast<const TDICT*>(-1) || def == nullptr) {
      Beep();
      return 0;
    }
    dataSource_ = std::make_unique<CTarnDataSrc>();
    dataSource_->SetName(def->GetName());
    // Resetting the source on failure keeps dataSource_ null until binding works, which is also
    // what holds back the action menu.
    if (!dataSource_->BuildColumns(dict, TDATA_GetDictionaryLength(handle)) || !PrepareBinding(dataSource_.get())) {
      dataSource_.reset();
      Beep();
      return 0;
    }
    if (BindDefinitions(dataSource_.get(), &errors_) < 0) {
      CTarnRecordError(&errors_, std::string(Identity().className) + "::OnNotifyDataReady", BindFailure());
      if (LogEnabled() && errors_.GetCount() > 0) WriteErrorsToLog();
      // No half-bound data source while the dialog runs its own loop.
      dataSource_.reset();
      ShowErrors();
      errors_.RemoveAll();
      return 0;
    }
    // Binding can succeed and still leave entries in the list. They go to the log if it is enabled
    // and are then cleared, without a dialog.
    if (LogEnabled() && errors_.GetCount() > 0) WriteErrorsToLog();
    errors_.RemoveAll();
    OnBound();
    return 1;
  }
  if (!TakesResults(code)) return 1;
  // There is one place for a held notice, so a newer one replaces the older. Several notices
  // during a print lead to one update afterwards.
  if (printLock_ || holdNotifications_) {
    held_ = {handle, code, true};
    return 1;
  }
  // A notice handled now makes an older held one obsolete, so it is dropped rather than posted
  // later.
  held_ = {};
  return OnResults(code);
}

void CTarnDisplayCtrl::PrintLock(bool locked) {
  printLock_ = locked;
  PostHeld();
}

void CTarnDisplayCtrl::HoldNotifications(bool hold) {
  holdNotifications_ = hold;
  PostHeld();
}

void CTarnDisplayCtrl::PostHeld() {
  // Both holds must be off. If printing ends while HoldNotifications is still on, nothing is
  // posted; switching that off then posts the last notice once.
  if (printLock_ || holdNotifications_ || !held_.pending) return;
  // The entry is copied and cleared before posting, so it goes out a single time. On arrival it
  // passes the handle check again and is ignored if the object was closed meanwhile.
  const Held h = held_;
  held_ = {};
  vzk::ui::PostMessage(Window(), kMsgDataReady, reinterpret_cast<intptr_t>(h.handle), h.code);
}

void CTarnDisplayCtrl::OnClick() { FireEvent(kEventClick); }

void CTarnDisplayCtrl::ShowErrors() { ShowErrorsDialog(Window(), errors_); }

// The qualified name selects the free function; without it the member would be found instead.
void CTarnDisplayCtrl::WriteErrorsToLog() { tarnctl::WriteErrorsToLog(errors_, logFile_); }

// ---- instructions

void CTarnDisplayCtrl::RunTdataCall(const std::string& keyword) {
  // Without an open data object the call is silently left out.
  if (dataObject_ == nullptr) return;
  HTSESS s = Session();
  int rc = 0;
  // Any word other than the first two means resume, so callers must pass one of the three known
  // keywords.
  if (keyword == "TDATA_NOW") rc = TDATA_Now(s, dataObject_);
  else if (keyword == "TDATA_SUSPEND") rc = TDATA_Suspend(s, dataObject_);
  else rc = TDATA_Resume(s, dataObject_);
  if (rc == -1) {
    const char* what = keyword == "TDATA_NOW" ? "Now" : keyword == "TDATA_SUSPEND" ? "Suspend" : "Resume";
    ShowMessage(std::string("Error during TDATA_") + what);
  }
}

bool CTarnDisplayCtrl::ProcessInstruction(const std::string& instruction) {
  Parms list(TSL_ParmAlloc(instruction.c_str()));
  // An instruction that cannot be parsed and one without any keyword are treated alike.
  if (list == nullptr || TSL_ParmGetParmCount(list.get()) <= 0) {
    ShowMessage("Error parsing Instruction!");
    return false;
  }
  const long n = TSL_ParmGetParmCount(list.get());
  for (long i = 0; i < n; ++i) {
    char name[512] = {};
    if (TSL_ParmGetParmName(list.get(), i, name, sizeof name) < 0) continue;
    // Keywords are compared in upper case, so "tdata_now" works too.
    const std::string keyword = Upper(name);
    if (keyword == "TDATA_SETINTERVAL") {
      char value[512] = {};
      if (TSL_ParmGetValByIdx(list.get(), i, 0, value, sizeof value) < 0) continue;
      // The interval is remembered even when no data object is open. atoi turns a value that is
      // not a number into 0.
      instructionInterval_ = std::atoi(value);
      if (dataObject_ != nullptr && TDATA_SetInterval(dataObject_, instructionInterval_) == -1)
        ShowMessage("Error during TDATA_SetInterval");
    } else if (keyword == "TDATA_NOW" || keyword == "TDATA_SUSPEND" || keyword == "TDATA_RESUME") {
      RunTdataCall(keyword);
    } else {
      ShowMessage("Invalid Instruction (" + keyword + ").");
      // An unknown keyword ends the work at once, but the keywords before it have already taken
      // effect. A failed TDATA call, in contrast, shows its message and leaves the result true.
      return false;
    }
  }
  return true;
}

// ---- the action menu and its procedures

void CTarnDisplayCtrl::ShowActionMenu(QPoint globalPos) {
  // There is no menu until a data source has been bound.
  if (dataSource_ == nullptr) return;
  TrackActionMenu(globalPos, {}, [](const std::string& text) { return text; });
}

void CTarnDisplayCtrl::TrackActionMenu(QPoint globalPos, const std::vector<CTarnCActionDef*>& rowActions,
                                       const std::function<std::string(const std::string&)>& menuText) {
  // Command IDs are indexes into this list, so it is rebuilt for each menu and stays in place
  // after the menu closes, until the command has run.
  menuActions_.clear();
  const CTarnCEntity* entity = Entity();
  const TPARMLIST* attributes = entity != nullptr ? entity->GetParms() : nullptr;
  // An action is offered if it is meant for the menu and matches the entity's attributes; without
  // an entity it is matched against null.
  auto offered = [&](CTarnCActionDef* a) {
    return a != nullptr && a->GetShowInMenu() != 0 && a->MatchesAttributes(attributes);
  };
  for (CTarnCActionDef* a : rowActions)
    if (offered(a)) menuActions_.push_back(a);
  // The row's own actions come first; this count marks where the control's general actions begin.
  const size_t rowCount = menuActions_.size();
  CTarnCCtlDef* def = Definition();
  CTarnCActionDefArray* actions = def != nullptr ? def->GetActionDefArray() : nullptr;
  for (int i = 0; actions != nullptr && i < actions->GetCount(); ++i)
    if (offered(actions->GetAt(i))) menuActions_.push_back(actions->GetAt(i));
  if (menuActions_.empty()) return;
  if (Window() == nullptr) {
    Beep();
    return;
  }
  vzk::ui::MenuDef menu;
  for (size_t i = 0; i < menuActions_.size(); ++i) {
    // With two row actions and one general action the separator goes before index 2. With row
    // actions alone the index never reaches rowCount, so no separator trails at the end.
    if (i == rowCount && rowCount > 0) menu.items.push_back(vzk::ui::MenuDef::Separator());
    menu.items.push_back(
        vzk::ui::MenuDef::Item(menuText(menuActions_[i]->GetMenuText()), kFirstActionCommand + static_cast<uint32_t>(i)));
  }
  vzk::ui::TrackPopupMenu(Window(), menu, globalPos, true);
}

void CTarnDisplayCtrl::RunAction(size_t index) {
  // The index can come from a posted command as well as from the menu, so it may lie beyond the
  // list.
  if (index >= menuActions_.size() || menuActions_[index] == nullptr) return;
  CTarnCCtlDef* def = Definition();
  if (def == nullptr) return;
  procedureText_.clear();
  // A procedure may open dialogs that show another menu: take the names first.
  const std::vector<std::string> names = menuActions_[index]->GetProcedureNames();
  for (const std::string& name : names) {
    // A name without a definition is passed over and the remaining procedures still run.
    const CTarnCProcedureDef* p = def->FindProcedureDef(name);
    if (p != nullptr) RunProcedure(*p);
  }
}

// The text a CREATEWINDOW or TSESS_CMD procedure runs with: the row's entry of its map, or
// its Parms, with the row's placeholders filled; false (the reason shown) when a row value
// cannot be put into the parameters.
bool CTarnDisplayCtrl::ProcedureText(const CTarnCProcedureDef& procedure, std::string* text) {
  std::string key;
  // key is meaningful only when this is true; otherwise the procedure's general parameters are
  // used.
  const bool row = ProcedureRowKey(&key);
  const std::string chosen = row ? ChooseProcedureText(procedure, key) : procedure.GetParms();
  std::string why;
  const bool ok = FillParameterText(
      chosen,
      [&](const std::string& name, std::string* value) {
        // "ROW" stands for the key of the row itself, and the comma expression stores it and
        // reports success. Other names, and "ROW" when there is no row, are left to
        // ProcedurePlaceholder.
        if (row && name == "ROW") return *value = key, true;
        return ProcedurePlaceholder(name, value);
      },
      text, &why);
  if (!ok) ShowMessage(why + "\nThe procedure " + procedure.GetName() + " was not run.");
  return ok;
}

void CTarnDisplayCtrl::RunProcedure(const CTarnCProcedureDef& procedure) {
  const std::string type = procedure.GetType();
  if (type == "CREATEWINDOW") {
    if (!ProcedureText(procedure, &procedureText_)) return;
    // An empty text is no error; there is just no event to fire.
    if (!procedureText_.empty()) FireEvent(kEventCreateWnd, {Variant::String(procedureText_)});
  } else if (type == "EXTERNAL") {
    std::string key;
    const bool row = ProcedureRowKey(&key);
    procedureText_ = row ? ChooseProcedureText(procedure, key) : procedure.GetParms();
    if (procedureText_.empty()) return;
    std::vector<std::string> argv;
    // The command line is split before the placeholders are filled. A filled value such as "a b"
    // therefore stays a single argument, and quotes inside it cannot change how the line is
    // divided.
    if (!SplitCommandLine(procedureText_, &argv)) {
      ShowMessage("Create process failed!");
      return;
    }
    FillArguments(&argv, [&](const std::string& name, std::string* value) {
      if (row && name == "ROW") return *value = key, true;
      return ProcedurePlaceholder(name, value);
    });
    // The program is started on its own and not waited for; only a failed start is reported.
    if (StartDetached(argv) != 0) ShowMessage("Create process failed!");
  } else if (type == "TDATA_NOW" || type == "TDATA_SUSPEND" || type == "TDATA_RESUME") {
    RunTdataCall(type);
  } else if (type == "TSESS_CMD") {
    const CTarnCEntity* e = Entity();
    // The command goes to the agent, named as in "Q.A", while the entity is passed separately as
    // "S.E". Both are empty without an entity.
    const std::string target = e != nullptr ? e->GetQor() + "." + e->GetAgent() : std::string();
    const std::string entityPath = e != nullptr ? e->GetServer() + "." + e->GetName() : std::string();
    // A text that could not be filled has already shown its reason, and an empty one is skipped
    // without a message.
    if (!ProcedureText(procedure, &procedureText_) || procedureText_.empty()) return;
    if (TDYNDLG_ExecuteCommand(Session(), qobject_cast<QApplication*>(QCoreApplication::instance()), Window(),
                               target.c_str(), entityPath.c_str(), procedureText_.c_str(), kCommandTimeoutMs) < 0)
      ShowMessage("Error during TSESS_CMD");
  } else if (type == "TOGGLESMALLMODE" && HasSmallMode()) {
    // A control without a small mode does not get here; the type then ends in the invalid type
    // message below.
    FireEvent(kEventToggleSmallMode);
  } else if (type == "SAVEWINDOWSETTINGS") {
    FireEvent(kEventSaveWindowSettings);
  } else if (type == "QUICKHELP") {
    CTarnCCtlDef* def = Definition();
    // Help needs a topic, a file and a window; if one is missing, nothing happens and no message
    // is shown.
    if (def == nullptr || def->GetHelpID().empty() || def->GetHelpTopicFile().empty() || Window() == nullptr) return;
    vzk::ui::HelpRequest r;
    r.file = def->GetHelpTopicFile();
    r.command = vzk::ui::HelpCommand::kKeyword;
    r.keyword = def->GetHelpID();
    vzk::ui::ShowHelp(Window(), r);
  } else if (type == "PROPERTIES") {
    // The command goes to the application's active window rather than to the control, and is
    // posted so that this procedure finishes first.
    vzk::ui::PostMessage(QApplication::activeWindow(), vzk::ui::kWmCommand, kCmdPropertiesVerb, 0);
  } else {
    ShowMessage("Invalid Procedure type (" + type + ").");
  }
}

}  // namespace tarnctl
