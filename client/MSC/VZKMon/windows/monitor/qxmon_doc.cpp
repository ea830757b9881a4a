/*
 * Holds what one monitor window is made from: its configuration file, entity, window name,
 * parameters, definition, icon, saved settings and control items. The values come from the host's
 * restore data, from the host's pending window or from an archive, and each path then loads the
 * window definition and applies the parameters. The view copies the results and fills the item
 * list, which the document owns. Later the getters can ask the first view's frame for live values,
 * and the save and default commands change the saved set in the definition as well as in the
 * configuration file.
 */
#include "vzkmon/qxmon_doc.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "parm_text.h"
#include "tsl/cfg.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/archive_rect.h"
#include "vzkmon/cfg_read.h"
#include "vzkmon/def_paths.h"
#include "tsl/parms.h"
#include "vzkmon/child_frame.h"
#include "vzkmon/monitor_host.h"
#include "vzkmon/monitor_ids.h"
#include "vzkmon/program_path.h"
#include "vzkmon/qxmon_view.h"

VZK_IMPLEMENT_DYNCREATE(CTarnQXMonDoc, Document)

namespace {

using vzkmon_parm::ParmList;
using vzkmon_parm::ReadKey;
using vzkmon_parm::Upper;

// Leading blanks are cut in either case, trailing ones only when right is set. Text of blanks
// alone gives an empty string, since b stops at e.
std::string Trim(const std::string& s, bool right) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (right && e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

}  // namespace

CTarnQXMonDoc::CTarnQXMonDoc() {
  InitAmbientProperties();
  OnCommand(vzkmon::kCmdSaveSettings, [this] { OnSaveSettings(); });
  OnCommand(vzkmon::kCmdDefaultSettings, [this] { OnDefaultSettings(); });
  OnUpdateCommand(vzkmon::kCmdSaveSettings,
                  [this](vzk::ui::CmdUI& ui) { ui.Enable(wndDef_ != nullptr && wndDef_->GetSaveSettings() != 0); });
  OnUpdateCommand(vzkmon::kCmdDefaultSettings, [this](vzk::ui::CmdUI& ui) { ui.Enable(HasSavedControlSettings()); });
}

CTarnQXMonDoc::~CTarnQXMonDoc() {
  // The controls are released in the destructor body, while the item list and the rest of the
  // document's members still exist.
  ReleaseItems();
  ambients_.Clear();
}

void CTarnQXMonDoc::InitAmbientProperties() {
  CTarnMonitorHost* host = MonitorHost();
  // Without a host there is no default font to pass, and Init gets null.
  ambients_.Init(host != nullptr ? &host->GetDefaultFont() : nullptr);
}

// A restored window takes its size, interval, bars and placement from the host and loads the
// definition last. A new window loads the definition first and takes those values from it. False
// at any step means the window could not be set up.
bool CTarnQXMonDoc::OnNewDocument() {
  if (!Document::OnNewDocument()) return false;
  CTarnMonitorHost* host = MonitorHost();
  if (host == nullptr) return false;
  if (host->IsRestoringWorkspace()) {
    restoring_ = true;
    cfgFile_ = host->GetRestoreConfigFile();
    qor_ = host->GetRestoreQor();
    entity_ = host->GetRestoreEntity();
    windowName_ = host->GetRestoreWindowName();
    windowHeight_ = host->GetRestoreHeight();
    windowWidth_ = host->GetRestoreWidth();
    interval_ = host->GetRestoreInterval();
    toolbarType_ = host->GetRestoreToolbarType();
    toolbarVisible_ = host->GetRestoreToolbarVisible() != 0;
    statusbarVisible_ = host->GetRestoreStatusBarVisible() != 0;
    parms_ = host->GetRestoreWindowParms();
    row_ = host->GetRestoreRowKey();
    normalRect_ = host->GetRestoreNormalRect();
    showState_ = host->GetRestoreWindowState();
    smallRect_ = host->GetRestoreSmallRect();
    smallWindow_ = host->GetRestoreSmallMode() != 0;
    ctlStruct_ = host->GetRestoreControlSettings();
    // Relative configuration paths are the program folder's; a file dialog may have moved on.
    if (chdir(CTarnProgramFolder().c_str()) != 0) {
      // The paths are resolved against the program folder anyway.
    }
    // The copies above must come first, because the definition is looked up by cfgFile_, entity_
    // and windowName_. The restored interval, bars and row are not replaced by the definition's.
    return LoadWindowDefinition();
  }
  restoring_ = false;
  qor_ = host->GetConnectedQOR();
  entity_ = host->GetPendingEntity();
  windowName_ = host->GetPendingWindowName();
  session_ = host->GetSession();
  cfgFile_ = host->GetModuleConfigFile(entity_.GetType());
  auto def = std::make_unique<CTarnCWndDef>();
  // Loaded into a local and moved to the member only on success, so a failed load does not leave a
  // half-read definition behind.
  if (!def->Load(cfgFile_, entity_, windowName_)) return false;
  wndDef_ = std::move(def);
  if (!ResolveIcon()) return false;
  windowHeight_ = static_cast<int32_t>(wndDef_->GetWindowHeight());
  windowWidth_ = static_cast<int32_t>(wndDef_->GetWindowWidth());
  interval_ = static_cast<int32_t>(wndDef_->GetInterval());
  toolbarType_ = wndDef_->GetActivitiesToolbarType();
  toolbarVisible_ = wndDef_->GetActivitiesToolbarVisible() != 0;
  statusbarVisible_ = wndDef_->GetStatusbarVisible() != 0;
  saveWithWorkspace_ = wndDef_->GetSaveWithWorkspace() != 0;
  parms_ = host->GetPendingWindowParms();
  // Comes after the definition's values are copied, because the parameters and the saved set may
  // override the save flag and the interval.
  return ApplyParms(true);
}

// Applies the parameter string to the window. The settings key is set on both paths; the save
// flag, the saved interval and the row are taken only on a first opening, so a restored window
// keeps its own. It needs wndDef_ to be loaded.
bool CTarnQXMonDoc::ApplyParms(bool firstOpening) {
  if (parms_.empty()) {
    if (firstOpening) row_.clear();
    wndDef_->SetSavedSettingsKey("DEFAULT");
    // The key has to be set before this test, because the saved set is looked up under it.
    if (firstOpening && HasSavedControlSettings()) interval_ = GetSavedInterval();
    return true;
  }
  ParmList list{TSL_ParmAlloc(parms_.c_str())};
  if (list.p == nullptr) return false;
  std::string v;
  int r = 0;
  if (firstOpening) {
    r = ReadKey(list.p, "CFGWND_SAVEWITHWORKSPACE", &v);
    if (r < 0) return false;
    if (r > 0) {
      // Only the first character after leading blanks counts: " true" becomes "TRUE" and sets the
      // flag, "1" sets it too, "no" clears it. A blank value leaves the definition's choice.
      v = Upper(Trim(v, false));
      if (!v.empty()) saveWithWorkspace_ = v[0] == '1' || v[0] == 'T';
    }
  }
  v.clear();
  r = ReadKey(list.p, "CFGWND_SS_KEY", &v);
  if (r < 0) return false;
  // An absent key means the DEFAULT set, but a key that is present and blank, or that the
  // definition refuses, fails the opening.
  if (r == 0) {
    wndDef_->SetSavedSettingsKey("DEFAULT");
  } else {
    const std::string key = Trim(v, true);
    if (key.empty() || !wndDef_->SetSavedSettingsKey(key)) return false;
  }
  if (!firstOpening) return true;
  if (HasSavedControlSettings()) interval_ = GetSavedInterval();
  v.clear();
  r = ReadKey(list.p, "ROW", &v);
  if (r < 0) return false;
  // A window without a ROW parameter gets an empty row, which the view puts in place of the
  // title's placeholder.
  row_ = r > 0 ? v : std::string();
  return true;
}

// The common path for restored windows and windows opened from a file. Both already hold the
// configuration file, entity and window name, so the session and the definition are what is still
// to be fetched. The save flag is taken from the definition here.
bool CTarnQXMonDoc::LoadWindowDefinition() {
  CTarnMonitorHost* host = MonitorHost();
  if (host != nullptr) session_ = host->GetSession();
  auto def = std::make_unique<CTarnCWndDef>();
  if (!def->Load(cfgFile_, entity_, windowName_)) return false;
  wndDef_ = std::move(def);
  saveWithWorkspace_ = wndDef_->GetSaveWithWorkspace() != 0;
  if (!ResolveIcon()) return false;
  if (parms_.empty()) row_.clear();
  return ApplyParms(false);
}

// Finds the window's icon in the host's cache and loads it there on a miss. A false result makes
// the opening fail.
bool CTarnQXMonDoc::ResolveIcon() {
  const std::string name = Upper(wndDef_->GetIcon());
  // This name, in upper or lower case, stands for no icon. It succeeds without a host or a cache.
  if (name == "NULL.ICO") {
    icon_ = QIcon();
    return true;
  }
  CTarnMonitorHost* host = MonitorHost();
  CTarnCIconArray* cache = host != nullptr ? host->GetIconArray() : nullptr;
  if (cache == nullptr) return false;
  const QIcon* icon = cache->FindIcon(name);
  if (icon == nullptr) {
    if (!cache->LoadIcon(host->GetConfigFile(), name)) return false;
    // The pointer belongs to the cache, so the icon is looked up again after loading and then
    // copied into the document.
    icon = cache->FindIcon(name);
    if (icon == nullptr) return false;
  }
  icon_ = *icon;
  return true;
}

bool CTarnQXMonDoc::OnOpenDocument(const std::string& path) {
  if (!Document::OnOpenDocument(path)) return false;
  // Must follow the base call: the look-up needs the file, entity and window name that Serialize
  // reads.
  return LoadWindowDefinition();
}

void CTarnQXMonDoc::OnCloseDocument() {
  // Set before the base class closes the views, so that a resize arriving meanwhile finds
  // IsClosing true and lays nothing out.
  closing_ = true;
  Document::OnCloseDocument();
}

// Gives null when there is no view yet or when the first one is of another class; the getters
// below rely on that.
CTarnQXMonView* CTarnQXMonDoc::FirstView() const {
  return Views().empty() ? nullptr : dynamic_cast<CTarnQXMonView*>(Views().front());
}

CChildFrame* CTarnQXMonDoc::FirstFrame() const {
  CTarnQXMonView* v = FirstView();
  return v != nullptr ? dynamic_cast<CChildFrame*>(v->GetParentFrame()) : nullptr;
}

// With refresh the frame's live value wins; without a frame but with a view, the definition's is
// used. With neither the result is -1, the value for which OnStartControls sets no interval.
int32_t CTarnQXMonDoc::GetInterval(bool refresh) const {
  if (!refresh) return interval_;
  if (CChildFrame* f = FirstFrame()) return f->GetInterval();
  if (FirstView() != nullptr && wndDef_ != nullptr) return static_cast<int32_t>(wndDef_->GetInterval());
  return -1;
}

bool CTarnQXMonDoc::GetActivitiesToolbarVisible(bool refresh) const {
  if (!refresh) return toolbarVisible_;
  if (CChildFrame* f = FirstFrame()) return f->GetActivitiesToolbarVisible();
  return FirstView() != nullptr && wndDef_ != nullptr && wndDef_->GetActivitiesToolbarVisible() != 0;
}

bool CTarnQXMonDoc::GetStatusbarVisible(bool refresh) const {
  if (!refresh) return statusbarVisible_;
  if (CChildFrame* f = FirstFrame()) return f->GetStatusbarVisible();
  return FirstView() != nullptr && wndDef_ != nullptr && wndDef_->GetStatusbarVisible() != 0;
}

QRect CTarnQXMonDoc::GetNormalRect(bool refresh) const {
  if (!refresh) return normalRect_;
  CChildFrame* f = FirstFrame();
  // Without a frame there is no placement to report, so the rectangle is a null one; the getters
  // below likewise fall back to 0, false or an empty string.
  return f != nullptr ? f->GetNormalRect() : QRect();
}

int32_t CTarnQXMonDoc::GetShowState(bool refresh) const {
  if (!refresh) return showState_;
  CChildFrame* f = FirstFrame();
  return f != nullptr ? f->GetShowState() : 0;
}

QRect CTarnQXMonDoc::GetSmallModeRect(bool refresh) const {
  if (!refresh) return smallRect_;
  CChildFrame* f = FirstFrame();
  return f != nullptr ? f->GetSmallRect() : QRect();
}

bool CTarnQXMonDoc::GetSmallWindow(bool refresh) const {
  if (!refresh) return smallWindow_;
  CChildFrame* f = FirstFrame();
  return f != nullptr && f->IsSmallWindow();
}

std::string CTarnQXMonDoc::GetListCtlStruct(bool refresh) const {
  if (!refresh) return ctlStruct_;
  CChildFrame* f = FirstFrame();
  return f != nullptr ? f->GetListCtlStruct() : std::string();
}

CTarnQXMonCntrItem* CTarnQXMonDoc::AddItem() {
  // Each item is allocated on its own, so the returned pointer stays good while the list grows.
  // The document owns it until RemoveItem.
  items_.push_back(std::make_unique<CTarnQXMonCntrItem>(this));
  return items_.back().get();
}

void CTarnQXMonDoc::RemoveItem(CTarnQXMonCntrItem* item) {
  std::erase_if(items_, [item](const auto& i) { return i.get() == item; });
}

void CTarnQXMonDoc::ReleaseItems() {
  // The items stay in the list after their controls are released. The view's OnDestroy and this
  // class's destructor both come here, so Release has to stand a second call.
  for (auto& i : items_) i->Release();
}

void CTarnQXMonDoc::Serialize(vzk::ui::Archive& ar) {
  if (ar.IsStoring()) {
    // The frame's current placement and settings go with the stored form.
    normalRect_ = GetNormalRect(true);
    showState_ = GetShowState(true);
    // Without a frame the live text would be empty, so the text already held is kept for storing.
    if (FirstFrame() != nullptr) ctlStruct_ = GetListCtlStruct(true);
    // The order of these writes is the stored format. The reads below follow it field by field, so
    // a change on one side needs the same change on the other.
    ar.WriteString(cfgFile_);
    ar.WriteString(windowName_);
    ar.WriteInt32(windowHeight_);
    ar.WriteInt32(windowWidth_);
    ar.WriteInt32(interval_);
    ar.WriteString(toolbarType_);
    ar.WriteInt32(toolbarVisible_);
    ar.WriteInt32(statusbarVisible_);
    ar.WriteString(parms_);
    ar.WriteString(row_);
    WriteArchiveRect(ar, normalRect_);
    ar.WriteInt32(showState_);
    WriteArchiveRect(ar, smallRect_);
    ar.WriteInt32(smallWindow_);
    ar.WriteInt32(saveWithWorkspace_);
    ar.WriteString(ctlStruct_);
    qor_.Serialize(ar);
    entity_.Serialize(ar);
    ar.WriteInt32(static_cast<int32_t>(items_.size()));
    for (auto& i : items_) i->Serialize(ar);
    return;
  }
  // Flags are stored as 32-bit integers, so they are read into locals and turned into bools once
  // the whole group has been read.
  int32_t tv = 0, sv = 0, sw = 0, sww = 1, n = 0;
  if (!ar.ReadString(cfgFile_) || !ar.ReadString(windowName_) || !ar.ReadInt32(windowHeight_) ||
      !ar.ReadInt32(windowWidth_) || !ar.ReadInt32(interval_) || !ar.ReadString(toolbarType_) || !ar.ReadInt32(tv) ||
      !ar.ReadInt32(sv) || !ar.ReadString(parms_) || !ar.ReadString(row_) || !ReadArchiveRect(ar, &normalRect_) ||
      !ar.ReadInt32(showState_) || !ReadArchiveRect(ar, &smallRect_) || !ar.ReadInt32(sw) || !ar.ReadInt32(sww) ||
      !ar.ReadString(ctlStruct_))
    return;
  toolbarVisible_ = tv != 0;
  statusbarVisible_ = sv != 0;
  smallWindow_ = sw != 0;
  saveWithWorkspace_ = sww != 0;
  qor_.Serialize(ar);
  // Stops at the first failed part, since what follows could not be read from the right place.
  if (ar.ok()) entity_.Serialize(ar);
  // The items' stored positions are read and let go: the view makes the controls again from
  // the definition and places them by their locations.
  if (!ar.ok() || !ar.ReadInt32(n)) return;
  // The count comes from the file, so it is bounded before it drives the loop: 0 to 1000 is read,
  // while -1 or 1001 marks the archive as failed.
  if (n < 0 || n > 1000) {
    ar.Fail("bad item count");
    return;
  }
  for (int32_t i = 0; i < n && ar.ok(); ++i) {
    CTarnQXMonCntrItem scratch(nullptr);
    scratch.Serialize(ar);
  }
  // A window opened from a file is opened on the console's session.
  restoring_ = false;
}

// Finds the set stored under the window's current key. Null covers a missing definition, a window
// that does not save settings, a missing map and an unknown key. The map owns the set, so the
// pointer must not be used after its key is removed.
CTarnCSavedSettingsDef* CTarnQXMonDoc::SavedSet() const {
  if (wndDef_ == nullptr || wndDef_->GetSaveSettings() == 0) return nullptr;
  CTarnCSavedSettingsDefMap* map = wndDef_->GetSavedSettingsMap();
  return map != nullptr ? map->GetSavedSettings(wndDef_->GetSavedSettingsKey()) : nullptr;
}

bool CTarnQXMonDoc::HasSavedControlSettings() const {
  const CTarnCSavedSettingsDef* set = SavedSet();
  return set != nullptr && set->HasListCtlStruct() != 0;
}

// A set whose control settings are blank counts as none for every look-up.
int32_t CTarnQXMonDoc::GetSavedInterval() const {
  // SavedSet can be followed without a check here because HasSavedControlSettings has just found
  // it non-null. The three getters below depend on the same order.
  return HasSavedControlSettings() ? static_cast<int32_t>(SavedSet()->GetInterval()) : -1;
}
bool CTarnQXMonDoc::GetSavedToolbarVisible() const {
  return HasSavedControlSettings() && SavedSet()->GetActivitiesToolbarVisible() != 0;
}
bool CTarnQXMonDoc::GetSavedStatusbarVisible() const {
  return HasSavedControlSettings() && SavedSet()->GetStatusbarVisible() != 0;
}
std::string CTarnQXMonDoc::GetSavedListCtlStruct() const {
  return HasSavedControlSettings() ? SavedSet()->GetListCtlStruct() : std::string();
}

// The folder of the saved sets for this entity, window and version; a set's key goes beneath it.
// Callers check wndDef_ first, as it is used here without a test.
std::string CTarnQXMonDoc::SavedSettingsPath() const {
  return CTarnVersionPath(entity_, wndDef_->GetWindowName(), wndDef_->GetVersion()) + "/SavedSettings/MapToSavedSettings";
}

// Collects the window's current settings, puts them into the definition's set for the current key,
// then writes that set to the configuration file. Each refusal shows its own message and ends the
// command.
void CTarnQXMonDoc::OnSaveSettings() {
  using namespace vzkmon;
  using vzk::ui::MessageBox;
  QWidget* owner = FirstFrame();
  if (wndDef_ == nullptr) {
    MessageBox(owner, kMsgSaveNoDef, "", vzk::ui::kMbOk);
    return;
  }
  if (wndDef_->GetSaveSettings() == 0) {
    MessageBox(owner, kMsgSaveNotCapable, "", vzk::ui::kMbOk | vzk::ui::kMbIconExclamation);
    return;
  }
  if (HasSavedControlSettings() &&
      MessageBox(owner, kMsgSaveOverwrite, "", vzk::ui::kMbYesNo | vzk::ui::kMbIconQuestion) == vzk::ui::kIdNo)
    return;
  std::string list;
  // These start as the definition's values and give way to the live ones when the window has a
  // frame.
  int32_t interval = static_cast<int32_t>(wndDef_->GetInterval());
  bool toolbar = wndDef_->GetActivitiesToolbarVisible() != 0, status = wndDef_->GetStatusbarVisible() != 0;
  if (CChildFrame* f = FirstFrame()) {
    list = f->GetListCtlStruct();
    interval = f->GetInterval();
    toolbar = f->GetActivitiesToolbarVisible();
    status = f->GetStatusbarVisible();
  }
  CTarnCSavedSettingsDefMap* map = wndDef_->GetSavedSettingsMap();
  // A text the reader could not take back whole is refused rather than stored cut.
  if (map == nullptr || static_cast<long>(list.size()) > kTarnListCtlStructMax) {
    MessageBox(owner, kMsgSaveFailed, "", vzk::ui::kMbOk);
    return;
  }
  const std::string key = wndDef_->GetSavedSettingsKey();
  CTarnCSavedSettingsDef* set = map->GetSavedSettings(key);
  if (set == nullptr) {
    auto made = std::make_unique<CTarnCSavedSettingsDef>();
    made->SetName(key);
    // The raw pointer is taken before ownership moves into the map. It is used below only when
    // SetAt succeeds.
    set = made.get();
    if (!map->SetAt(key, std::move(made))) {
      MessageBox(owner, kMsgSaveFailed, "", vzk::ui::kMbOk);
      return;
    }
  }
  set->SetInterval(interval);
  set->SetActivitiesToolbarVisible(toolbar);
  set->SetStatusbarVisible(status);
  set->SetListCtlStruct(list);
  vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile_), TSL_CFG_READWRITE);
  if (!db.ok()) {
    MessageBox(owner, kMsgSaveOpenFailed, "", vzk::ui::kMbOk);
    return;
  }
  const std::string path = SavedSettingsPath() + "/" + key;
  const int32_t longs[3] = {interval, toolbar ? 1 : 0, status ? 1 : 0};
  const char* names[3] = {"Interval", "ActivitiesToolbarVisible", "StatusbarVisible"};
  bool ok = true;
  for (int i = 0; i < 3 && ok; ++i) {
    unsigned char bytes[4];
    const auto u = static_cast<uint32_t>(longs[i]);
    // Lowest byte first, whatever the machine's own order: an interval of 300 is written as 44, 1,
    // 0, 0.
    for (int b = 0; b < 4; ++b) bytes[b] = static_cast<unsigned char>(u >> (8 * b));
    // The first failed write ends the loop and also keeps the control text from being written.
    ok = TSL_CfgWrite(db.get(), path.c_str(), names[i], T_LONG, 4, bytes) >= 0;
  }
  // The length counts the closing null, so a text of 5 characters is written as 6 bytes.
  if (ok)
    ok = TSL_CfgWrite(db.get(), path.c_str(), "ListCtlStruct", T_STRING, static_cast<long>(list.size() + 1),
                      list.c_str()) >= 0;
  // Closed before any message, so the file is not held open while the box waits for an answer.
  db.Close();
  if (!ok) MessageBox(owner, kMsgSaveWriteFailed, "", vzk::ui::kMbOk);
}

// Drops the saved set of the current key from the definition and then from the configuration file.
// The definition's values apply again the next time the window is opened, as no running control is
// touched here.
void CTarnQXMonDoc::OnDefaultSettings() {
  using namespace vzkmon;
  using vzk::ui::MessageBox;
  QWidget* owner = FirstFrame();
  if (wndDef_ == nullptr) {
    MessageBox(owner, kMsgDefaultNoDef, "", vzk::ui::kMbOk);
    return;
  }
  if (wndDef_->GetSaveSettings() == 0) {
    MessageBox(owner, kMsgDefaultNotCapable, "", vzk::ui::kMbOk | vzk::ui::kMbIconExclamation);
    return;
  }
  if (!HasSavedControlSettings()) {
    MessageBox(owner, kMsgDefaultAlready, "", vzk::ui::kMbOk | vzk::ui::kMbIconInformation);
    return;
  }
  if (MessageBox(owner, kMsgDefaultAsk, "", vzk::ui::kMbYesNo | vzk::ui::kMbIconQuestion) == vzk::ui::kIdNo) return;
  CTarnCSavedSettingsDefMap* map = wndDef_->GetSavedSettingsMap();
  const std::string key = wndDef_->GetSavedSettingsKey();
  // The key is a copy, so it remains usable for the delete below after the set has gone from the
  // map.
  if (map == nullptr || map->GetSavedSettings(key) == nullptr || !map->RemoveKey(key)) {
    MessageBox(owner, kMsgDefaultFailed, "", vzk::ui::kMbOk);
    return;
  }
  vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile_), TSL_CFG_READWRITE);
  if (!db.ok()) {
    MessageBox(owner, kMsgDefaultOpenFailed, "", vzk::ui::kMbOk);
    return;
  }
  const long rc = TSL_CfgDelete(db.get(), SavedSettingsPath().c_str(), key.c_str(), 1);
  db.Close();
  // Zero counts as a failure too, unlike the writes in OnSaveSettings, where only a negative
  // result does.
  if (rc <= 0) MessageBox(owner, kMsgDefaultDeleteFailed, "", vzk::ui::kMbOk);
}
