/*
 * Loads what the rows of a control share: the column to highlight and the actions stored below the
 * Rows key.
 */
#include "vzkmon/row_def.h"

#include "metric_list.h"

VZK_IMPLEMENT_SERIAL(CTarnCRowDef, Object, 0)

int CTarnCRowDef::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                       const std::string& version, const std::string& control) {
  const std::string path = CTarnControlPath(entity, window, version, control) + "/Rows";
  std::string highlight;
  {
    vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
    if (!db.ok()) return 0;
    // Only a read error fails here; the -3 that fails required keys elsewhere is let through.
    if (vzkmon_def::IsReadError(vzkmon_cfg::ReadText(db.get(), path, "HighlightColumnID", 254, &highlight))) return 0;
  }
  highlightColumnId_ = highlight;
  return actions_.Load(cfgFile, path) ? 1 : 0;
}
