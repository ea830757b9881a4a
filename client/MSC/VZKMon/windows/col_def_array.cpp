/*
 * Holds the columns of a control or of one of its rows and takes them from definition to display.
 * Load, or BuildFromDataSource when the columns come from the data itself, fills the array.
 * BindColDefArray then ties the columns to a data source and drops optional ones that failed, and
 * AutoScaleColDefArray finds the highest values for the bar graphs that ask for it. In the bind, a
 * negative result means stop and a positive one counts failures.
 */
#include "vzkmon/col_def_array.h"

#include "metric_list.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCColDefArray, Object)

namespace {
constexpr const char* kBind = "CTarnCColDefArray::BindColDefArray";
}

int CTarnCColDefArray::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                            const std::string& version, const std::string& control, const std::string& row,
                            long form) {
  RemoveAll();
  // A row's columns lie one level deeper, so "Rows/<row>" is joined to the control name; the same
  // joined name goes to each column's Load, which builds its path from it.
  const std::string controlPath = row.empty() ? control : control + "/Rows/" + row;
  const std::string listPath = CTarnControlPath(entity, window, version, controlPath) + "/Columns";
  vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
  if (!db.ok()) return 0;
  std::vector<std::string> names;
  if (!vzkmon_cfg::ReadNames(db.get(), listPath, T_ANY, &names)) return 0;
  // A control may have no columns of its own and still loads, with 1; a row without columns is a
  // failure. Otherwise the result is the number of columns.
  if (names.empty()) return row.empty() ? 1 : 0;
  SetSize(static_cast<int>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    // The format type is read ahead of the column's own Load because it decides which class to
    // create; absent means CSTYLE, and a type other than the two below fails the load.
    std::string kind = "CSTYLE";
    const long rc = vzkmon_cfg::ReadText(db.get(), listPath + "/" + names[i], "FormatType", 254, &kind);
    if (vzkmon_def::IsReadError(rc)) return 0;
    if (rc == -3) kind = "CSTYLE";
    kind = CTarnUpper(kind);
    std::unique_ptr<CTarnCColDef> col;
    if (kind == "CSTYLE") col = std::make_unique<CTarnCColDefCStyle>();
    else if (kind == "BARGRAPH") col = std::make_unique<CTarnCColDefBarGraph>();
    else return 0;
    if (!col->Load(cfgFile, entity, window, version, controlPath, names[i], form)) return 0;
    SetAtGrow(static_cast<int>(i), std::move(col));
  }
  return static_cast<int>(names.size());
}

int CTarnCColDefArray::BuildFromDataSource(const CTarnDataSrc* source) {
  RemoveAll();
  if (source == nullptr) return 0;
  const CTarnDataSrcColArray& cols = source->GetColumns();
  for (int i = 0; i < cols.GetSize(); ++i) {
    auto col = std::make_unique<CTarnCColDefCStyle>();
    if (cols.GetAt(i) == nullptr || !col->BuildFromDataSourceColumn(*cols.GetAt(i), i)) return 0;
    Add(std::move(col));
  }
  // A source without columns also gives 0, the same answer as a failure.
  return cols.GetSize();
}

int CTarnCColDefArray::BindColumn(CTarnCColDef& col, const CTarnDataSrc* source, CTarnCErrorArray* errors) {
  const std::string id = "for column (ID: " + col.GetID() + ")!";
  const std::string kind = CTarnUpper(col.GetFormatType());
  // A failure counted; a required column ends the bind.
  const auto failed = [&](const std::string& message) {
    // The mark is what lets BindColDefArray find the column for removal later. A required column
    // turns the failure into -1, an optional one into a count of 1.
    col.SetBindFailed(1);
    CTarnRecordError(errors, kBind, message);
    return col.GetRequired() ? -1 : 1;
  };
  auto* cstyle = dynamic_cast<CTarnCColDefCStyle*>(&col);
  auto* bar = dynamic_cast<CTarnCColDefBarGraph*>(&col);
  // The format text and the actual class must agree; a mismatch ends at the invalid format type
  // below.
  if (kind == "CSTYLE" && cstyle != nullptr) {
    CTarnCMetricDefArray& metrics = *cstyle->GetMetricDefArray();
    const int r = metrics.BindMetricDefArray(source, errors);
    if (r != 0) CTarnRecordError(errors, kBind, "Bind (CSTYLE) metrics failed " + id);
    if (r < 0) {
      col.SetBindFailed(1);
      return -1;
    }
    // The metric bind can leave the array empty, and then the column has nothing to show. If some
    // metrics remain, the errors are recorded but the column returns 0.
    if (metrics.GetCount() == 0) return failed("Bind (CSTYLE) failed for all metrics within column (ID: " + col.GetID() + ")!");
    const CTarnCMetricDef* first = metrics.GetAt(0);
    // Automatic alignment follows the data type of the first metric and has to wait for the bind,
    // which is when that type is looked at.
    if (!col.GetBindFailed() && first != nullptr && col.GetAlign()->GetAutomatic() &&
        !cstyle->SetAlignmentByType(first->GetColumnType()))
      return failed("Set alignment (CSTYLE) failed " + id);
    return 0;
  }
  if (kind == "BARGRAPH" && bar != nullptr) {
    int counted = 0;
    const int p = bar->GetPointDefArray()->BindPointDefArray(source, errors);
    if (p != 0) CTarnRecordError(errors, kBind, "Bind (BARGRAPH) points failed " + id);
    if (p < 0) {
      col.SetBindFailed(1);
      return -1;
    }
    // Adds 1 however many points failed, so points and markers together give at most 2.
    counted += p > 0;
    const int m = bar->GetMarkerDefArray()->BindMarkerDefArray(source, errors);
    if (m != 0) CTarnRecordError(errors, kBind, "Bind (BARGRAPH) markers failed " + id);
    if (m < 0) {
      col.SetBindFailed(1);
      return -1;
    }
    counted += m > 0;
    if (bar->GetPointDefArray()->GetCount() == 0 && bar->GetMarkerDefArray()->GetCount() == 0) {
      const int r = failed("Bind (BARGRAPH) failed for all points and markers within column (ID: " + col.GetID() + ")!");
      // An empty bar graph adds one more: if points and markers both reported failures and none is
      // left, an optional column returns 3.
      return r < 0 ? -1 : counted + 1;
    }
    return counted;
  }
  return failed("Bind failed due to invalid format type, " + kind + ", " + id);
}

int CTarnCColDefArray::BindColDefArray(const CTarnDataSrc* source, CTarnCErrorArray* errors) {
  int count = 0;
  for (int i = 0; i < GetSize(); ++i) {
    CTarnCColDef* col = GetAt(i);
    if (col == nullptr) continue;
    const int r = BindColumn(*col, source, errors);
    if (r < 0) return -1;
    count += r;
  }
  // BindColumn returns nonzero whenever it marks a column as failed, so a zero sum means this run
  // has nothing to remove.
  if (count == 0) return 0;
  // Runs from the end because a removal shifts the later entries down. With columns 1 and 2
  // failed, removing 2 leaves 1 in place; going upward, removing 1 would move 2 into its slot and
  // skip it.
  for (int i = GetSize() - 1; i >= 0; --i) {
    CTarnCColDef* col = GetAt(i);
    if (col == nullptr || col->GetRequired() || !col->GetBindFailed()) continue;
    CTarnRecordError(errors, kBind, "Removing optional column (ID: " + col->GetID() + ") which failed bind!");
    RemoveAt(i);
  }
  FreeExtra();
  return count;
}

int CTarnCColDefArray::HasAutoScaleColumn() const {
  for (int i = 0; i < GetSize(); ++i) {
    const auto* bar = dynamic_cast<const CTarnCColDefBarGraph*>(GetAt(i));
    if (bar != nullptr && bar->GetAutoScaleColumn()) return 1;
  }
  return 0;
}

int CTarnCColDefArray::AutoScaleColDefArray(const CTarnDataSrc* source, CTarnCErrorArray* errors) {
  for (int i = 0; i < GetSize(); ++i) {
    auto* bar = dynamic_cast<CTarnCColDefBarGraph*>(GetAt(i));
    if (bar == nullptr || !bar->GetAutoScaleColumn()) continue;
    // The first failing bar graph ends the pass; columns scaled before it keep their new highest
    // value.
    if (bar->AutoScaleColDef(source, errors) != 0) {
      CTarnRecordError(errors, "CTarnCColDefArray::AutoScaleColDefArray", "Determine highest (BARGRAPH) points failed!");
      return -1;
    }
  }
  return 0;
}
