#pragma once
// A data object that a display control attaches: its name, a type text and the option text
// (Parms) sent with the attach, read from the window definition or from the run-time
// parameter string of the window; placeholders in them are filled from that string before
// the attach.
#include <string>

#include "vzkmon/entity.h"
#include "vzk/ui/archive.h"
#include "vzk/ui/runtime_class.h"

class CTarnCDataObMgrDef : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCDataObMgrDef)

 public:
  // The name, then the type.
  void Serialize(vzk::ui::Archive& ar) override;

  virtual int SetName(const std::string& v) { return name_ = v, 1; }
  virtual std::string GetName() const { return name_; }
  virtual int SetType(const std::string& v) { return type_ = v, 1; }
  virtual std::string GetType() const { return type_; }
  virtual int SetParms(const std::string& v) { return parms_ = v, 1; }
  virtual std::string GetParms() const { return parms_; }
  virtual CTarnCDataObMgrDef* GetDataObMgrDef() { return this; }
  virtual int Set(const std::string& name, const std::string& type, const std::string& parms);
  // Type (required) and Parms of Controls/<control>/DataObjects/<name>; 1 or 0.
  virtual int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                   const std::string& version, const std::string& control, const std::string& name);
  // Replaces each @NAME@ of Parms, then of the name, by the first value of NAME in the
  // run-time parameter string. 1 when both texts were resolved or held no placeholder; 0 when
  // one could not be, which then stays as it was. A value that would change the structure of
  // the parameter text (a ";", "=" or "," outside braces, a brace or double quote) goes in
  // braces, and is refused when braces cannot hold it.
  virtual int ResolvePlaceholders(const std::string& runtimeParms);

  // Splits a run-time value "name,type,parms" (blanks and tabs before the type and the Parms
  // are dropped; one comma: the rest is the type). false for a value without a comma.
  static bool SplitRuntimeValue(const std::string& value, std::string* name, std::string* type, std::string* parms);

 private:
  std::string name_, type_, parms_;
};
