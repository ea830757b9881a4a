#pragma once
// One value a display control shows: the data-source column that holds it (optionally after a
// data object's name and a point), the type the window definition expects of it, its display
// format, whether a zero shows as a blank and whether the window can do without it. Binding
// finds the column by name, checks its type and copies its attributes; failures go to an
// error list.
#include <cstdint>
#include <string>

#include "vzkmon/data_src.h"
#include "vzkmon/entity.h"
#include "vzkmon/error.h"

class CTarnCMetricDef : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCMetricDef)

 public:
  CTarnCMetricDef() = default;

  // The eighteen fields in declaration order.
  void Serialize(vzk::ui::Archive& ar) override;

  int SetID(const std::string& v) { return id_ = v, 1; }
  std::string GetID() const { return id_; }
  int SetMetric(const std::string& v) { return metric_ = v, 1; }
  std::string GetMetric() const { return metric_; }
  int SetType(const std::string& v) { return type_ = v, 1; }
  std::string GetType() const { return type_; }
  int SetFormat(const std::string& v) { return format_ = v, 1; }
  std::string GetFormat() const { return format_; }
  int SetBlankWhenZero(long v) { return blankWhenZero_ = static_cast<int32_t>(v), 1; }
  long GetBlankWhenZero() const { return blankWhenZero_; }
  int SetColumnIndex(long v) { return columnIndex_ = static_cast<int32_t>(v), 1; }
  long GetColumnIndex() const { return columnIndex_; }
  int SetColumnType(long v) { return columnType_ = static_cast<int32_t>(v), 1; }
  long GetColumnType() const { return columnType_; }
  int SetColumnSize(long v) { return columnSize_ = static_cast<int32_t>(v), 1; }
  long GetColumnSize() const { return columnSize_; }
  int SetColumnOffset(long v) { return columnOffset_ = static_cast<int32_t>(v), 1; }
  long GetColumnOffset() const { return columnOffset_; }
  int SetColumnFormat(long v) { return columnFormat_ = static_cast<int32_t>(v), 1; }
  long GetColumnFormat() const { return columnFormat_; }
  int SetColumnDictAttr8(long v) { return columnDictAttr8_ = static_cast<int32_t>(v), 1; }
  long GetColumnDictAttr8() const { return columnDictAttr8_; }
  int SetColumnWidth(long v) { return columnWidth_ = static_cast<int32_t>(v), 1; }
  long GetColumnWidth() const { return columnWidth_; }
  int SetColumnDictAttr20(long v) { return columnDictAttr20_ = static_cast<int32_t>(v), 1; }
  long GetColumnDictAttr20() const { return columnDictAttr20_; }
  int SetColumnDictAttr24(long v) { return columnDictAttr24_ = static_cast<int32_t>(v), 1; }
  long GetColumnDictAttr24() const { return columnDictAttr24_; }
  int SetColumnBlock(long v) { return columnBlock_ = static_cast<int32_t>(v), 1; }
  long GetColumnBlock() const { return columnBlock_; }
  int SetLabel(const std::string& v) { return label_ = v, 1; }
  std::string GetLabel() const { return label_; }
  int SetRequired(long v) { return required_ = v != 0, 1; }
  long GetRequired() const { return required_; }
  int SetBindFailed(long v) { return bindFailed_ = v != 0, 1; }
  long GetBindFailed() const { return bindFailed_; }

  CTarnCMetricDef* GetMetricDef() { return this; }

  // A control metric (Controls/<control>/Metrics/<metric>) and a column metric
  // (Controls/<control>/Columns/<column>/Data/Metrics/<metric>); 1, or 0 when it could not
  // be read. control may name a form row ("<control>/Rows/<row>"). Series, points and markers
  // have loads of their own.
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                   const std::string& version, const std::string& control, const std::string& metric);
  int Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                   const std::string& version, const std::string& control, const std::string& column,
                   const std::string& metric);

  // Fills the definition from the data-source column at index; 0 for a type outside 0-13.
  int BuildFromDataSourceColumn(const CTarnDataSrcCol& column, long index);

  // 0 when bound, 1 on failure (each failing step records its entries).
  virtual int Bind(const CTarnDataSrc* source, CTarnCErrorArray* errors);
  // The value in a row of the data source as a double; 0, or -1 with 0.0.
  virtual int GetMetricDoubleValue(const CTarnDataSrc* source, long row, double* value, CTarnCErrorArray* errors) const;
  virtual int BindName(const CTarnDataSrc* source, CTarnCErrorArray* errors);
  virtual int BindType(const CTarnDataSrc* source, CTarnCErrorArray* errors);
  virtual int BindOther(const CTarnDataSrc* source, CTarnCErrorArray* errors);
  // The Format against the bound column's type (see vzkmon/value_format.h).
  int BindFormat(CTarnCErrorArray* errors);

 protected:
  // Reads Metric, Type, Format, BlankWhenZero and Required below path (see Load). Only the
  // column metrics upper-case their Type.
  int LoadAt(const std::string& cfgFile, const std::string& path, const std::string& id, bool upperType);
  // The checks of the bound column index shared by BindType and BindOther; the column, or
  // nullptr after recording the failure under location.
  const CTarnDataSrcCol* BoundColumn(const CTarnDataSrc* source, const char* location, CTarnCErrorArray* errors);
  // Records under location, sets BindFailed; 1.
  int Fail(CTarnCErrorArray* errors, const char* location, const std::string& message);
  void Unbind();
  // BindName (the class's own), BindType, BindOther and BindFormat, in this order; a failing
  // step is named in an entry under location.
  int BindSteps(const CTarnDataSrc* source, CTarnCErrorArray* errors, const char* location);

 private:
  std::string id_, metric_, type_, format_;
  int32_t blankWhenZero_ = 0;
  int32_t columnIndex_ = -1, columnType_ = -1, columnSize_ = -1, columnOffset_ = -1;
  int32_t columnFormat_ = -1, columnDictAttr8_ = -1, columnWidth_ = -1, columnDictAttr20_ = -1,
          columnDictAttr24_ = -1, columnBlock_ = -1;
  std::string label_;
  int32_t required_ = 0;
  int32_t bindFailed_ = 0;
};
