#pragma once
// The procedures of a control, in their order; the array owns them.
#include "vzkmon/object_array.h"
#include "vzkmon/procedure_def.h"

class CTarnCProcedureDefArray : public vzk::ui::Object, public CTarnObArray<CTarnCProcedureDef> {
  VZK_DECLARE_DYNCREATE(CTarnCProcedureDefArray)

 public:
  // The procedures below <owner>/Procedures: their number; 1 when there are none; 0 on
  // failure, a type a definition may not store among them.
  int Load(const std::string& cfgFile, const std::string& ownerPath);
  // The first procedure of exactly that name (case counts), or nullptr.
  CTarnCProcedureDef* FindProcedureDef(const std::string& name) const;
  int GetCount() const { return GetSize(); }
};
