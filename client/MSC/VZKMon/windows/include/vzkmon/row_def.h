#pragma once
// What applies to every row of a grid: the highlight column and the row actions.
#include "vzkmon/action_def_array.h"
#include "vzkmon/entity.h"

class CTarnCRowDef : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCRowDef)

 public:
  // Stores and reads nothing.
  void Serialize(vzk::ui::Archive&) override {}
  // HighlightColumnID and the actions below Controls/<control>/Rows; 1 or 0 (no Rows key
  // loads an empty definition).
  virtual int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                   const std::string& version, const std::string& control);

  std::string GetHighlightColumnID() const { return highlightColumnId_; }
  CTarnCActionDefArray* GetActionDefArray() { return &actions_; }
  CTarnCActionDef* GetDefaultAction() const { return actions_.GetDefaultAction(); }

 private:
  std::string highlightColumnId_;
  CTarnCActionDefArray actions_;
};
