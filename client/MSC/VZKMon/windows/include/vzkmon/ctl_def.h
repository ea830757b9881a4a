#pragma once
// One display control of a monitor window: its name, kind (Type: GRID, GRAPH, TREE, FORM or
// EDIT), place, title, border and help, and, once fully loaded, its procedures and actions
// with the built-in ones. The console reads the common part of every control; each control
// reads its own typed definition (vzkmon/ctl_def_grid.h and the others).
#include <memory>
#include <string>

#include "vzkmon/action_def_array.h"
#include "vzkmon/ctl_location.h"
#include "vzkmon/entity.h"
#include "vzkmon/procedure_def_array.h"

class CTarnCCtlDef : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCCtlDef)

 public:
  CTarnCCtlDef();
  // Name, Type, help file, help keyword, the location, DisplayTitle, title, DisplayBorder.
  void Serialize(vzk::ui::Archive& ar) override;

  virtual int SetID(const std::string& v) { return id_ = v, 1; }
  virtual int SetID(const char* v) { return SetID(std::string(v != nullptr ? v : "")); }
  virtual std::string GetID() const { return id_; }
  virtual int SetType(const std::string& v) { return type_ = v, 1; }
  virtual std::string GetType() const { return type_; }
  virtual int SetHelpTopicFile(const std::string& v) { return helpFile_ = v, 1; }
  virtual std::string GetHelpTopicFile() const { return helpFile_; }
  virtual int SetHelpID(const std::string& v) { return helpId_ = v, 1; }
  virtual std::string GetHelpID() const { return helpId_; }
  // Copies the corners; nullptr: the whole client area.
  virtual int SetLocation(const CTarnCRect* rect);
  virtual CTarnCRect* GetLocation() { return &location_; }
  virtual int SetDisplayTitle(long v) { return displayTitle_ = static_cast<int32_t>(v), 1; }
  virtual long GetDisplayTitle() const { return displayTitle_; }
  virtual int SetTitleText(const std::string& v) { return titleText_ = v, 1; }
  virtual int SetTitleText(const char* v) { return SetTitleText(std::string(v != nullptr ? v : "")); }
  virtual int SetDisplayBorder(long v) { return displayBorder_ = static_cast<int32_t>(v), 1; }
  virtual long GetDisplayBorder() const { return displayBorder_; }
  virtual std::string GetTitleText() const { return titleText_; }
  virtual int SetSmallModeAvailable(long v) { return smallModeAvailable_ = static_cast<int32_t>(v), 1; }
  virtual long GetSmallModeAvailable() const { return smallModeAvailable_; }
  virtual CTarnCProcedureDefArray* GetProcedureDefArray() { return procedures_.get(); }
  virtual CTarnCActionDefArray* GetActionDefArray() { return actions_.get(); }
  virtual CTarnCActionDef* GetDefaultAction() const;
  virtual CTarnCProcedureDef* FindProcedureDef(const std::string& name) const;
  virtual CTarnCCtlDef* GetCtlDef() { return this; }
  // The control at Windows/<type>/<window>/Versions/<version>/Controls/<control>: its common
  // keys only, or (commonOnly 0) also its procedures and actions and the built-in actions.
  // 1, or 0 with the definition as a new one.
  virtual int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                   const std::string& version, const std::string& control, long commonOnly);

 protected:
  // Back to a new definition (a failed load leaves nothing half read).
  void ResetCommon();

 private:
  int LoadCommon(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                 const std::string& version, const std::string& control, long commonOnly);
  int AddBuiltIn(const char* procedure, const char* menuText);

  std::string id_, type_, helpFile_, helpId_;
  CTarnCRect location_;
  int32_t displayTitle_ = 0;
  std::string titleText_;
  int32_t displayBorder_ = 0;
  std::unique_ptr<CTarnCProcedureDefArray> procedures_;
  std::unique_ptr<CTarnCActionDefArray> actions_;
  int32_t smallModeAvailable_ = 0;
};
