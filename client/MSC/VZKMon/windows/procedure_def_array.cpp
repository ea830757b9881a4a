/*
 * Loads the procedures stored below an owner's path and finds them by name. Load empties the array
 * first and stops at the first entry that fails.
 */
#include "vzkmon/procedure_def_array.h"

#include "metric_list.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCProcedureDefArray, Object)

int CTarnCProcedureDefArray::Load(const std::string& cfgFile, const std::string& ownerPath) {
  RemoveAll();
  const std::string list = ownerPath + "/Procedures";
  vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
  if (!db.ok()) return 0;
  std::vector<std::string> names;
  if (!vzkmon_cfg::ReadNames(db.get(), list, T_ANY, &names)) return 0;
  // An owner without procedures is a success, so 1 means either none or one; GetSize tells them
  // apart.
  if (names.empty()) return 1;
  SetSize(static_cast<int>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    std::string type;
    const long rc = vzkmon_cfg::ReadText(db.get(), list + "/" + names[i], "Type", 254, &type);
    if (vzkmon_def::IsReadError(rc) || rc == -3) return 0;
    // The procedure's own Load would also accept the built-in types, so they are refused here.
    if (!CTarnCProcedureDef::IsStorableType(CTarnUpper(type))) return 0;
    auto p = std::make_unique<CTarnCProcedureDef>();
    if (!p->Load(cfgFile, list + "/" + names[i], names[i])) return 0;
    SetAtGrow(static_cast<int>(i), std::move(p));
  }
  return static_cast<int>(names.size());
}

CTarnCProcedureDef* CTarnCProcedureDefArray::FindProcedureDef(const std::string& name) const {
  for (int i = 0; i < GetSize(); ++i) {
    CTarnCProcedureDef* p = GetAt(i);
    // Slots are sized before they are filled, so a load that stopped early can leave null ones.
    // The name must match in case.
    if (p != nullptr && p->GetName() == name) return p;
  }
  return nullptr;
}
