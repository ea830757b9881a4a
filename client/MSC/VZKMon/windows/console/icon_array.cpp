/*
 * Loads icons by name into an owning array and finds them again there; LoadIcon does not look for
 * an existing entry first.
 */
#include "vzkmon/icon_array.h"

#include "vzkmon/cfg_read.h"
#include "vzkmon/program_path.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCIconArray, Object)

int CTarnCIconArray::LoadIcon(const std::string& cfgFile, const std::string& name) {
  vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
  if (!db.ok()) return 0;
  auto icon = std::make_unique<CTarnCIcon>();
  if (!icon->Load(db.get(), name)) return 0;
  Add(std::move(icon));
  return 1;
}

const QIcon* CTarnCIconArray::FindIcon(const std::string& name) const {
  for (int i = 0; i < GetSize(); ++i) {
    const CTarnCIcon* icon = GetAt(i);
    // The pointer refers into the array's entry, so it must not outlive that entry.
    if (icon != nullptr && icon->GetName() == name) return &icon->GetIconHandle();
  }
  return nullptr;
}
