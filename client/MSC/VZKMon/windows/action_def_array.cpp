/*
 * Loads the actions listed under an owner's path, each through its own Load, and finds the default
 * one among them.
 */
#include "vzkmon/action_def_array.h"

#include "metric_list.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCActionDefArray, Object)

int CTarnCActionDefArray::Load(const std::string& cfgFile, const std::string& ownerPath) {
  const std::string list = ownerPath + "/Actions";
  return static_cast<int>(vzkmon_def::LoadList(*this, cfgFile, list, 1, [&](CTarnCActionDef& a, const std::string& name) {
    return a.Load(cfgFile, list + "/" + name);
  }));
}

// The first marked action wins; null when none is marked.
CTarnCActionDef* CTarnCActionDefArray::GetDefaultAction() const {
  for (int i = 0; i < GetSize(); ++i) {
    CTarnCActionDef* a = GetAt(i);
    if (a != nullptr && a->GetDefault() != 0) return a;
  }
  return nullptr;
}
