#pragma once
// The document of one monitor window: the entity and its QOR, the console's session, the
// window definition loaded for the entity's version from the configuration database of its
// type, the run-time parameters the window was opened with, the window's size, interval,
// toolbar and status bar, its placement to restore, its controls' settings, the ambient
// properties its controls ask for, and the container items of its controls.
//
// Its stored form is the .qxm file: the configuration file and window name, height, width and
// interval, the toolbar type, the toolbar and status bar flags, the run-time parameters and
// row, the normal rectangle, show state, small rectangle and small flag, the save-with-
// workspace flag and the control settings, the QOR and the entity, then the number of items
// and each item's position and extent.
#include <QIcon>
#include <QRect>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tmsg/session.h"
#include "vzk/ui/document.h"
#include "vzkmon/ambient_props.h"
#include "vzkmon/entity.h"
#include "vzkmon/qor.h"
#include "vzkmon/qxmon_cntr_item.h"
#include "vzkmon/wnd_def.h"

class CChildFrame;
class CTarnQXMonView;

class CTarnQXMonDoc : public vzk::ui::Document {
  VZK_DECLARE_DYNCREATE(CTarnQXMonDoc)

 public:
  CTarnQXMonDoc();
  ~CTarnQXMonDoc() override;

  bool OnNewDocument() override;
  bool OnOpenDocument(const std::string& path) override;
  void OnCloseDocument() override;
  // Closing a monitor window never asks whether to save.
  bool SaveModified() { return true; }
  void Serialize(vzk::ui::Archive& ar) override;
  // With the configuration file, entity and window name set: the definition, icon and key.
  bool LoadWindowDefinition();

  std::string GetCfgFile() const { return cfgFile_; }
  const CTarnCQOR& GetQOR() const { return qor_; }
  const CTarnCEntity& GetEntity() const { return entity_; }
  std::string GetWindowName() const { return windowName_; }
  HTSESS GetSession() const { return session_; }
  CTarnCWndDef* GetWindowDef() const { return wndDef_.get(); }
  // The window icon; a null icon when the definition names NULL.ICO.
  QIcon GetIcon() const { return icon_; }
  int32_t GetWindowHeight() const { return windowHeight_; }
  int32_t GetWindowWidth() const { return windowWidth_; }
  bool SetInterval(int32_t seconds) { return interval_ = seconds, true; }
  // With refresh, from the window's frame where the frame answers.
  int32_t GetInterval(bool refresh) const;
  std::string GetActivitiesToolbarType() const { return toolbarType_; }
  bool GetActivitiesToolbarVisible(bool refresh) const;
  bool GetStatusbarVisible(bool refresh) const;
  bool GetSaveWithWorkspace() const { return saveWithWorkspace_; }
  std::string GetWindowParms() const { return parms_; }
  std::string GetRow() const { return row_; }
  QRect GetNormalRect(bool refresh) const;
  int32_t GetShowState(bool refresh) const;
  QRect GetSmallModeRect(bool refresh) const;
  bool GetSmallWindow(bool refresh) const;
  std::string GetListCtlStruct(bool refresh) const;
  bool IsRestoring() const { return restoring_; }
  bool IsClosing() const { return closing_; }

  // The window's saved-settings set under its key; without a set (or a definition that keeps
  // none) the values of a window that has no saved settings.
  bool HasSavedControlSettings() const;
  bool GetSavedToolbarVisible() const;
  bool GetSavedStatusbarVisible() const;
  int32_t GetSavedInterval() const;
  std::string GetSavedListCtlStruct() const;
  // Save Settings and Default Settings (the window menu's commands).
  void OnSaveSettings();
  void OnDefaultSettings();

  // Ambient properties.
  void InitAmbientProperties();
  const CTarnAmbientEntry* FindAmbientByID(int32_t id) const { return ambients_.FindByID(id); }
  const CTarnAmbientEntry* FindAmbientByName(const std::string& name) const { return ambients_.FindByName(name); }
  const CTarnAmbientTable& Ambients() const { return ambients_; }

  // The container items, in creation order (one per control definition).
  const std::vector<std::unique_ptr<CTarnQXMonCntrItem>>& Items() const { return items_; }
  CTarnQXMonCntrItem* AddItem();
  void RemoveItem(CTarnQXMonCntrItem* item);
  // Releases every item's control (closing).
  void ReleaseItems();

  CTarnQXMonView* FirstView() const;
  CChildFrame* FirstFrame() const;

 private:
  bool ResolveIcon();
  CTarnCSavedSettingsDef* SavedSet() const;
  // Windows/<type>/<window>/Versions/<ver>/SavedSettings/MapToSavedSettings of the definition.
  std::string SavedSettingsPath() const;
  // The keys of the run-time parameters: save with workspace (first opening only), the
  // saved-settings key and the row. False when the string or a present key is unusable.
  bool ApplyParms(bool firstOpening);

  std::string cfgFile_;
  CTarnCQOR qor_;
  CTarnCEntity entity_;
  std::string windowName_;
  HTSESS session_ = nullptr;
  std::unique_ptr<CTarnCWndDef> wndDef_;
  QIcon icon_;
  int32_t windowHeight_ = -1, windowWidth_ = -1, interval_ = -1;
  std::string toolbarType_ = "NONE";
  bool toolbarVisible_ = false, statusbarVisible_ = false, saveWithWorkspace_ = true;
  std::string ctlStruct_;
  std::string parms_;
  std::string row_;
  bool closing_ = false;
  QRect normalRect_;
  int32_t showState_ = 0;
  QRect smallRect_;
  bool smallWindow_ = false;
  bool restoring_ = false;
  CTarnAmbientTable ambients_;
  std::vector<std::unique_ptr<CTarnQXMonCntrItem>> items_;
};
