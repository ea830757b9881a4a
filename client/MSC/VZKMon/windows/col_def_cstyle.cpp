/*
 * Specializes the common column for text shown through metrics, loaded from the database or built
 * from a data source column.
 */
#include "vzkmon/col_def_cstyle.h"

#include <cstdio>

#include "vzkmon/value_type.h"

VZK_IMPLEMENT_SERIAL(CTarnCColDefCStyle, CTarnCColDef, 0)

void CTarnCColDefCStyle::Serialize(vzk::ui::Archive& ar) { CTarnCColDef::Serialize(ar); }

int CTarnCColDefCStyle::SetAlignmentByType(long type) {
  // The range test comes first, so an unknown type changes nothing and returns 0. Numbers go
  // right, other types left.
  if (type < 0 || type >= kTarnTypeCount) return 0;
  GetAlign()->SetHorizontal(CTarnIsNumericType(type) ? kTarnAlignRight : kTarnAlignLeft);
  return 1;
}

int CTarnCColDefCStyle::BuildFromDataSourceColumn(const CTarnDataSrcCol& column, long index) {
  char id[32];
  // Pads to two digits: index 3 gives COLUMN_03 and 120 gives COLUMN_120.
  std::snprintf(id, sizeof id, "COLUMN_%02ld", index);
  SetID(id);
  SetWidth(100);
  SetFormatType("CSTYLE");
  SetMultiLine(0);
  return metrics_.BuildFromDataSourceColumn(column, index);
}

int CTarnCColDefCStyle::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                             const std::string& version, const std::string& control, const std::string& column,
                             long form) {
  if (!CTarnCColDef::Load(cfgFile, entity, window, version, control, column, form)) return 0;
  if (!metrics_.Load(cfgFile, entity, window, version, control, column)) return 0;
  if (!heading_.Load(cfgFile, entity, window, version, control, column)) return 0;
  // Asks the loaded metrics, so it must come after metrics_.Load.
  SetMultiLine(metrics_.HasMultiLineFormat());
  return 1;
}
