#pragma once
// An action a display control offers: an item of its menu or the default action of its list,
// offered for entities whose attributes hold the action's Attributes, and carried out by the
// procedures it names.
#include <memory>
#include <string>
#include <vector>

#include "tsl/parms.h"
#include "vzk/ui/archive.h"
#include "vzk/ui/runtime_class.h"

class CTarnCActionDef : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCActionDef)

 public:
  CTarnCActionDef() = default;
  // Stores and reads nothing.
  void Serialize(vzk::ui::Archive&) override {}

  // Default, ShowInMenu, MenuText (when shown), Attributes and the names below Procedures of
  // the action at path; 1, or 0 when it cannot be read or names no procedure.
  virtual int Load(const std::string& cfgFile, const std::string& path);

  int SetDefault(long v) { return default_ = static_cast<int32_t>(v), 1; }
  long GetDefault() const { return default_; }
  int SetShowInMenu(long v) { return showInMenu_ = static_cast<int32_t>(v), 1; }
  long GetShowInMenu() const { return showInMenu_; }
  int SetMenuText(const std::string& v) { return menuText_ = v, 1; }
  std::string GetMenuText() const { return menuText_; }
  // Parses the text into the attribute list; 1 when a list was made.
  int SetAttributes(const std::string& text);
  std::string GetAttributes() const { return attributes_; }
  const TPARMLIST* GetAttributeList() const { return attributeList_.get(); }
  std::vector<std::string>& GetProcedureNames() { return procedureNames_; }
  const std::vector<std::string>& GetProcedureNames() const { return procedureNames_; }
  // 1 when every parameter of the attributes is in list (names in any case) with the same
  // first value (in any case) where the attributes give one; an action without attributes
  // matches every list.
  int MatchesAttributes(const TPARMLIST* list) const;

 private:
  struct ParmFree {
    void operator()(TPARMLIST* p) const { TSL_ParmFree(p); }
  };
  int32_t default_ = 0;
  int32_t showInMenu_ = 1;
  std::string menuText_;
  std::string attributes_;
  std::unique_ptr<TPARMLIST, ParmFree> attributeList_;
  std::vector<std::string> procedureNames_;
};
