#pragma once
// The columns of a grid, or of one row of a form, in their order; the array owns them.
#include "vzkmon/col_def_bargraph.h"
#include "vzkmon/col_def_cstyle.h"
#include "vzkmon/object_array.h"

class CTarnCColDefArray : public vzk::ui::Object, public CTarnObArray<CTarnCColDef> {
  VZK_DECLARE_DYNCREATE(CTarnCColDefArray)

 public:
  // The columns of a control (row empty) or of one of its form rows (form set): their
  // number; 1 for a control without columns; 0 on failure or for a form row without any.
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
           const std::string& version, const std::string& control, const std::string& row, long form);
  // One CSTYLE column per data-source column ("COLUMN_00" ...): their number, or 0.
  int BuildFromDataSource(const CTarnDataSrc* source);
  // -1 when a required column, metric, point or marker failed; else the failures counted
  // (the optional columns that failed are removed).
  int BindColDefArray(const CTarnDataSrc* source, CTarnCErrorArray* errors);
  // 1 when a BARGRAPH column scales itself.
  int HasAutoScaleColumn() const;
  // Scales every BARGRAPH column that scales itself; 0 or -1.
  int AutoScaleColDefArray(const CTarnDataSrc* source, CTarnCErrorArray* errors);
  int GetCount() const { return GetSize(); }

 private:
  // One column's bind: 0 bound, 1 counted as a failure, -1 ends the whole bind.
  int BindColumn(CTarnCColDef& col, const CTarnDataSrc* source, CTarnCErrorArray* errors);
};
