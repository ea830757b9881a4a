/*
 * Reads a metric's definition from the configuration, ties it to a column of a data source and
 * then fetches numbers from that column's cells. Loading leaves the definition unbound; Bind finds
 * the column by name, checks the type, copies the column's layout into the definition and checks
 * the format. GetMetricDoubleValue relies on that copied layout, so it needs a successful bind, or
 * a definition built directly from a column, before it can give a value. Failures are recorded in
 * the caller's error array.
 */
#include "vzkmon/metric_def.h"

#include <vector>

#include "metric_list.h"
#include "tsl/strings.h"
#include "vzkmon/value_format.h"
#include "vzkmon/value_type.h"

VZK_IMPLEMENT_SERIAL(CTarnCMetricDef, Object, 0)

namespace {

constexpr long kTextMax = 254;  // a 255-byte buffer

// A code without a name comes out as its digits, for instance 42 as "42", so error messages can
// still show it.
std::string TypeText(long code) {
  const char* name = CTarnTypeName(code);
  return name != nullptr ? name : std::to_string(code);
}

}  // namespace

void CTarnCMetricDef::Serialize(vzk::ui::Archive& ar) {
  // These two tables fix the stream order for writing and reading alike; moving or inserting an
  // entry shifts everything stored after it.
  std::string* texts[] = {&id_, &metric_, &type_, &format_};
  int32_t* longs[] = {&blankWhenZero_,   &columnIndex_,      &columnType_,       &columnSize_,
                      &columnOffset_,    &columnFormat_,     &columnDictAttr8_,  &columnWidth_,
                      &columnDictAttr20_, &columnDictAttr24_, &columnBlock_};
  if (ar.IsStoring()) {
    for (const std::string* t : texts) ar.WriteString(*t);
    for (const int32_t* v : longs) ar.WriteInt32(*v);
    ar.WriteString(label_);
    ar.WriteInt32(required_);
    ar.WriteInt32(bindFailed_);
    return;
  }
  // Reading goes into locals first, so an archive that fails halfway leaves the definition as it
  // was.
  std::string t[4], label;
  int32_t v[11] = {}, required = 0, failed = 0;
  for (std::string& s : t) ar.ReadString(s);
  for (int32_t& x : v) ar.ReadInt32(x);
  ar.ReadString(label);
  ar.ReadInt32(required);
  ar.ReadInt32(failed);
  if (!ar.ok()) return;
  for (size_t i = 0; i < 4; ++i) *texts[i] = std::move(t[i]);
  for (size_t i = 0; i < 11; ++i) *longs[i] = v[i];
  label_ = std::move(label);
  required_ = required;
  bindFailed_ = failed;
}

// Metric and Type must exist; Format, BlankWhenZero and Required may be absent. The setters run
// only after every read has succeeded, so a result of 0 leaves the definition untouched.
int CTarnCMetricDef::LoadAt(const std::string& cfgFile, const std::string& path, const std::string& id, bool upperType) {
  using vzkmon_def::IsReadError;
  std::string metric, type, format;
  int32_t blank = 0, required = 0;
  bool haveFormat = false;
  {
    vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
    if (!db.ok()) return 0;
    long rc = vzkmon_cfg::ReadText(db.get(), path, "Metric", kTextMax, &metric);
    // IsReadError lets -3, an absent entry, pass, so a required entry needs the second test as
    // well.
    if (IsReadError(rc) || rc == -3) return 0;
    rc = vzkmon_cfg::ReadText(db.get(), path, "Type", kTextMax, &type);
    if (IsReadError(rc) || rc == -3) return 0;
    if (upperType) type = CTarnUpper(type);
    rc = vzkmon_cfg::ReadText(db.get(), path, "Format", kTextMax, &format);
    if (IsReadError(rc)) return 0;
    haveFormat = rc != -3;
    if (IsReadError(vzkmon_cfg::ReadLong(db.get(), path, "BlankWhenZero", &blank))) return 0;
    if (IsReadError(vzkmon_cfg::ReadLong(db.get(), path, "Required", &required))) return 0;
    // Without a Format the type's default applies, such as "%d" for SHORT. The type name is
    // compared exactly, so an unknown one gives code -1, no default, and the load fails. When a
    // Format is present, an unknown type gets through here and is refused only by BindType.
    if (!haveFormat) {
      const char* def = CTarnDefaultFormat(CTarnTypeCode(type));
      if (def == nullptr) return 0;
      format = def;
    } else {
      // The call gets a writable, zero-terminated copy, and the text up to the first zero byte
      // becomes the format.
      std::vector<char> buf(format.begin(), format.end());
      buf.push_back(0);
      TSL_StrFormatChars(buf.data());
      format = buf.data();
    }
  }
  SetID(id);
  SetMetric(metric);
  SetType(type);
  SetFormat(format);
  SetBlankWhenZero(blank);
  // A reload drops any earlier binding, because the old index and offset may not suit the new
  // metric name.
  Unbind();
  SetLabel("");
  SetRequired(required);
  return 1;
}

int CTarnCMetricDef::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                          const std::string& version, const std::string& control, const std::string& metric) {
  return LoadAt(cfgFile, CTarnControlPath(entity, window, version, control) + "/Metrics/" + metric, metric, false);
}

int CTarnCMetricDef::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                          const std::string& version, const std::string& control, const std::string& column,
                          const std::string& metric) {
  // The metric's entry name also becomes its id. Here the type is upper-cased on loading, while
  // the overload without a column keeps it as written.
  return LoadAt(cfgFile,
                CTarnControlPath(entity, window, version, control) + "/Columns/" + column + "/Data/Metrics/" + metric,
                metric, true);
}

// An index of -1 is the mark for "not bound" that BoundColumn and GetMetricDoubleValue test.
void CTarnCMetricDef::Unbind() {
  for (int32_t* v : {&columnIndex_, &columnType_, &columnSize_, &columnOffset_, &columnFormat_, &columnDictAttr8_,
                     &columnWidth_, &columnDictAttr20_, &columnDictAttr24_, &columnBlock_})
    *v = -1;
}

// The layout comes straight from the column, so the result is already bound and needs no Bind. For
// a type code without a name the fields are still filled, with "UNDEFINED" as the type, but the
// result is 0.
int CTarnCMetricDef::BuildFromDataSourceColumn(const CTarnDataSrcCol& column, long index) {
  const long code = column.GetType();
  const char* type = CTarnTypeName(code);
  SetID("METRIC_00");
  SetMetric(column.GetName());
  SetType(type != nullptr ? type : "UNDEFINED");
  SetFormat(type != nullptr ? CTarnDefaultFormat(code) : "Undefined");
  SetBlankWhenZero(0);
  SetColumnIndex(index);
  SetColumnType(code);
  SetColumnSize(column.GetSize());
  SetColumnOffset(column.GetOffset());
  SetColumnFormat(column.GetFormat());
  SetColumnDictAttr8(column.GetDictAttr8());
  SetColumnWidth(column.GetWidth());
  SetColumnDictAttr20(column.GetDictAttr20());
  SetColumnDictAttr24(column.GetDictAttr24());
  SetColumnBlock(column.GetBlock());
  SetLabel(column.GetLabel());
  SetRequired(0);
  return type != nullptr ? 1 : 0;
}

// Returns 1 so that a bind step can record and leave in one statement. The flag it sets is what
// BindList looks at when it removes optional definitions.
int CTarnCMetricDef::Fail(CTarnCErrorArray* errors, const char* location, const std::string& message) {
  CTarnRecordError(errors, location, message);
  SetBindFailed(1);
  return 1;
}

int CTarnCMetricDef::Bind(const CTarnDataSrc* source, CTarnCErrorArray* errors) {
  return BindSteps(source, errors, "CTarnCMetricDef::Bind");
}

// The order matters: BindName sets the index that BindType and BindOther look up, and BindOther
// stores the column type that BindFormat checks. The first failure ends the chain and adds a
// message naming the step after the step's own.
int CTarnCMetricDef::BindSteps(const CTarnDataSrc* source, CTarnCErrorArray* errors, const char* location) {
  const char* failed = nullptr;
  if (BindName(source, errors) != 0) failed = "BindName failed!";
  else if (BindType(source, errors) != 0) failed = "BindType failed!";
  else if (BindOther(source, errors) != 0) failed = "BindOther failed!";
  else if (BindFormat(errors) != 0) failed = "BindFormat failed!";
  if (failed == nullptr) return 0;
  return Fail(errors, location, failed);
}

int CTarnCMetricDef::BindName(const CTarnDataSrc* source, CTarnCErrorArray* errors) {
  static constexpr const char* kWhere = "CTarnCMetricDef::BindName";
  if (source == nullptr) return Fail(errors, kWhere, "NULL data source!");
  const std::string sourceName = CTarnUpper(source->GetName());
  // Names compare without regard to case, and only the first dot separates the source from the
  // column. With a source named PS, "ps.1234.rss" passes the prefix check and then looks for the
  // column "1234.RSS"; "rss" has no dot and is looked up whole.
  const std::string metric = CTarnUpper(metric_);
  std::string column = metric;
  const size_t dot = metric.find('.');
  if (dot != std::string::npos) {
    if (metric.substr(0, dot) != sourceName)
      return Fail(errors, kWhere,
                  "Data object name for the metric (" + metric + ") and the data source (" + sourceName + ") do not match!");
    column = metric.substr(dot + 1);
  }
  const CTarnDataSrcColArray& cols = source->GetColumns();
  for (int i = 0; i < cols.GetSize(); ++i) {
    const CTarnDataSrcCol* c = cols.GetAt(i);
    if (c == nullptr) return Fail(errors, kWhere, "Metric (" + metric_ + ") encountered NULL pointer in the data source!");
    // The first match wins if two columns share a name.
    if (CTarnUpper(c->GetName()) == column) {
      SetColumnIndex(i);
      return 0;
    }
  }
  return Fail(errors, kWhere, "Metric (" + metric_ + ") not found in the data source!");
}

// Looks the stored index up again and checks its range, since the source passed now may have fewer
// columns than the one BindName saw. On nullptr the error is already recorded, so callers just
// return 1.
const CTarnDataSrcCol* CTarnCMetricDef::BoundColumn(const CTarnDataSrc* source, const char* location,
                                                    CTarnCErrorArray* errors) {
  const std::string m = "Metric (" + metric_ + ") ";
  if (columnIndex_ == -1) {
    Fail(errors, location, m + "data source column is -1!");
    return nullptr;
  }
  if (source == nullptr || columnIndex_ < 0 || columnIndex_ >= source->GetColumnCount()) {
    Fail(errors, location, m + "data source column (" + std::to_string(columnIndex_) + ") is invalid!");
    return nullptr;
  }
  const CTarnDataSrcCol* c = source->GetColumns().GetAt(columnIndex_);
  if (c == nullptr) Fail(errors, location, m + "encountered NULL pointer in the data source!");
  return c;
}

int CTarnCMetricDef::BindType(const CTarnDataSrc* source, CTarnCErrorArray* errors) {
  static constexpr const char* kWhere = "CTarnCMetricDef::BindType";
  const std::string type = CTarnUpper(type_);
  const std::string m = "Metric (" + metric_ + ") type (" + type;
  const long code = CTarnTypeCode(type);
  if (code < 0) return Fail(errors, kWhere, m + ") is invalid!");
  const CTarnDataSrcCol* c = BoundColumn(source, kWhere, errors);
  if (c == nullptr) return 1;
  // Types must be identical, with no conversion: a metric declared LONG doesn't bind to a DOUBLE
  // column.
  if (c->GetType() != code)
    return Fail(errors, kWhere, m + ") does not match data source column type (" + TypeText(c->GetType()) + ")!");
  return 0;
}

int CTarnCMetricDef::BindOther(const CTarnDataSrc* source, CTarnCErrorArray* errors) {
  const CTarnDataSrcCol* c = BoundColumn(source, "CTarnCMetricDef::BindOther", errors);
  if (c == nullptr) return 1;
  // GetMetricDoubleValue works from these copies and doesn't consult the column again, so they
  // hold only for sources with the same row layout.
  SetColumnType(c->GetType());
  SetColumnSize(c->GetSize());
  SetColumnOffset(c->GetOffset());
  SetColumnFormat(c->GetFormat());
  SetColumnDictAttr8(c->GetDictAttr8());
  SetColumnWidth(c->GetWidth());
  SetColumnDictAttr20(c->GetDictAttr20());
  SetColumnDictAttr24(c->GetDictAttr24());
  SetColumnBlock(c->GetBlock());
  // The column's name stands in when it has no label.
  SetLabel(c->GetLabel().empty() ? c->GetName() : c->GetLabel());
  return 0;
}

int CTarnCMetricDef::BindFormat(CTarnCErrorArray* errors) {
  // Checks against the type BindOther stored; a "%s" on a LONG column, for example, is refused
  // here before anything is formatted with it.
  if (CTarnFormatFitsType(format_, columnType_)) return 0;
  return Fail(errors, "CTarnCMetricDef::BindFormat",
              "Metric (" + metric_ + ") format (" + format_ + ") does not fit data source column type (" +
                  TypeText(columnType_) + ")!");
}

// A row holds pointers to cells, not the values themselves. With a row size of 24, row 2 and
// offset 8, the pointer is read at byte 56 of the table and the number from where it points. On
// failure the result is -1 and *value is 0.0; value may be null when only the check is wanted.
int CTarnCMetricDef::GetMetricDoubleValue(const CTarnDataSrc* source, long row, double* value,
                                          CTarnCErrorArray* errors) const {
  static constexpr const char* kWhere = "CTarnCMetricDef::GetMetricDoubleValue";
  const auto fail = [&](const std::string& message) {
    CTarnRecordError(errors, kWhere, message);
    if (value != nullptr) *value = 0.0;
    return -1;
  };
  if (source == nullptr || source->GetRowTable() == nullptr) return fail("NULL data source!");
  if (row < 0 || row >= source->GetRowCount()) return fail("Data source row is invalid!");
  const long rowSize = source->GetRowSize();
  if (rowSize == -1) return fail("Data source row size is invalid!");
  if (columnIndex_ == -1) return fail("Data source column not bound for metric (" + metric_ + ")!");
  // The whole pointer has to lie inside the row: with 8-byte pointers and a row size of 24, offset
  // 16 is the last one accepted. An unbound offset of -1 stops here too.
  if (columnOffset_ < 0 || columnOffset_ + CTarnDataSrc::kCellPointerSize > rowSize)
    return fail("Data source column offset is invalid for metric (" + metric_ + ")!");
  if (!CTarnIsNumericType(columnType_)) return fail("Data source column type is invalid for metric (" + metric_ + ")!");
  // The cell holds the column's size in bytes: never read more than that.
  if (columnSize_ < static_cast<long>(CTarnNumericWidth(columnType_)))
    return fail("Data source column size is invalid for metric (" + metric_ + ")!");
  const unsigned char* cell =
      CTarnReadCellPointer(source->GetRowTable(), static_cast<size_t>(row * rowSize + columnOffset_));
  if (cell == nullptr) return fail("NULL data source!");
  if (value != nullptr) *value = CTarnReadNumber(columnType_, cell);
  return 0;
}
