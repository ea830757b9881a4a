#pragma once
// The actions of a control, of a grid's rows, of a form row or of a tree's nodes, in their
// order; the array owns them.
#include "vzkmon/action_def.h"
#include "vzkmon/object_array.h"

class CTarnCActionDefArray : public vzk::ui::Object, public CTarnObArray<CTarnCActionDef> {
  VZK_DECLARE_DYNCREATE(CTarnCActionDefArray)

 public:
  // The actions below <owner>/Actions: their number; 1 when there are none; 0 on failure.
  int Load(const std::string& cfgFile, const std::string& ownerPath);
  // The first action whose Default is set, or nullptr.
  CTarnCActionDef* GetDefaultAction() const;
  int GetCount() const { return GetSize(); }
};
