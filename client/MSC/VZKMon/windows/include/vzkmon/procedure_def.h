#pragma once
// A procedure of a control: one typed step its actions carry out (open a window, run a
// program, collect now, send a command, show help ...), with its parameter text and the
// alternative texts of MapToParms by name.
#include <map>
#include <memory>
#include <string>

#include "vzk/ui/archive.h"
#include "vzk/ui/runtime_class.h"

class CTarnCProcedureDef : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCProcedureDef)

 public:
  // The procedure types, and those a definition may store (the others only the control
  // definition's full load adds).
  static bool IsProcedureType(const std::string& upperType);
  static bool IsStorableType(const std::string& upperType);

  // Stores and reads nothing.
  void Serialize(vzk::ui::Archive&) override {}

  virtual int SetName(const std::string& v) { return name_ = v, 1; }
  virtual std::string GetName() const { return name_; }
  // Upper-cases the text; 1 when it is a procedure type, else 0 and the type unchanged.
  virtual int SetType(const std::string& text);
  virtual std::string GetType() const { return type_; }
  // Type, Parms and MapToParms of the procedure at path; 1 or 0.
  virtual int Load(const std::string& cfgFile, const std::string& path, const std::string& name);

  int SetParms(const std::string& v) { return parms_ = v, 1; }
  std::string GetParms() const { return parms_; }
  // The texts of MapToParms by entry name; nullptr when the procedure has none.
  const std::map<std::string, std::string>* GetMapToParms() const { return mapToParms_.get(); }

  int IsCreateWindow() const { return type_ == "CREATEWINDOW"; }
  int IsExternal() const { return type_ == "EXTERNAL"; }
  int IsTdataNow() const { return type_ == "TDATA_NOW"; }
  int IsTdataSuspend() const { return type_ == "TDATA_SUSPEND"; }
  int IsTdataResume() const { return type_ == "TDATA_RESUME"; }
  int IsTsessCmd() const { return type_ == "TSESS_CMD"; }
  int IsQuickHelp() const { return type_ == "QUICKHELP"; }
  int IsSaveWindowSettings() const { return type_ == "SAVEWINDOWSETTINGS"; }
  int IsToggleSmallMode() const { return type_ == "TOGGLESMALLMODE"; }

 private:
  std::string name_, type_, parms_;
  std::unique_ptr<std::map<std::string, std::string>> mapToParms_;
};
