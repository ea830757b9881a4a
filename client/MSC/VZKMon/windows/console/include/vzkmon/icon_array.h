#pragma once
// The console's cache of window icons; it owns them.
#include "vzkmon/icon.h"
#include "vzkmon/object_array.h"

class CTarnCIconArray : public vzk::ui::Object, public CTarnObArray<CTarnCIcon> {
  VZK_DECLARE_DYNCREATE(CTarnCIconArray)

 public:
  // Loads the icon of that name from the database and appends it; 1 or 0 (the array as it was).
  int LoadIcon(const std::string& cfgFile, const std::string& name);
  // The icon of the first entry of exactly that name (case counts), or nullptr.
  const QIcon* FindIcon(const std::string& name) const;
};
