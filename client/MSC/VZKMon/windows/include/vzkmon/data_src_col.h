#pragma once
// One column of a data source: the dictionary column's name, label, type code (0-13), value
// size, the byte offset of its cell pointer within a row of the row table, and the dictionary
// attributes it carries for the definitions that bind to it.
#include <cstdint>
#include <string>

#include "vzk/ui/archive.h"
#include "vzk/ui/runtime_class.h"

class CTarnDataSrcCol : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnDataSrcCol)

 public:
  CTarnDataSrcCol() = default;
  CTarnDataSrcCol(const std::string& name, const std::string& label, long type, long size, long offset, long format,
                  long dictAttr8, long width, long dictAttr20, long dictAttr24, long block);
  CTarnDataSrcCol(const CTarnDataSrcCol&) = default;
  CTarnDataSrcCol& operator=(const CTarnDataSrcCol&) = default;

  // Name, label, then the nine longs in field order, 4 bytes each.
  void Serialize(vzk::ui::Archive& ar) override;

  std::string GetName() const { return name_; }
  int SetName(const std::string& v) { return name_ = v, 1; }
  std::string GetLabel() const { return label_; }
  int SetLabel(const std::string& v) { return label_ = v, 1; }
  long GetType() const { return type_; }
  int SetType(long v) { return type_ = static_cast<int32_t>(v), 1; }
  long GetSize() const { return size_; }
  int SetSize(long v) { return size_ = static_cast<int32_t>(v), 1; }
  long GetOffset() const { return offset_; }
  int SetOffset(long v) { return offset_ = static_cast<int32_t>(v), 1; }
  long GetFormat() const { return format_; }
  int SetFormat(long v) { return format_ = static_cast<int32_t>(v), 1; }
  long GetDictAttr8() const { return dictAttr8_; }
  int SetDictAttr8(long v) { return dictAttr8_ = static_cast<int32_t>(v), 1; }
  long GetWidth() const { return width_; }
  int SetWidth(long v) { return width_ = static_cast<int32_t>(v), 1; }
  long GetDictAttr20() const { return dictAttr20_; }
  int SetDictAttr20(long v) { return dictAttr20_ = static_cast<int32_t>(v), 1; }
  long GetDictAttr24() const { return dictAttr24_; }
  int SetDictAttr24(long v) { return dictAttr24_ = static_cast<int32_t>(v), 1; }
  long GetBlock() const { return block_; }
  int SetBlock(long v) { return block_ = static_cast<int32_t>(v), 1; }

 private:
  std::string name_, label_;
  int32_t type_ = 0, size_ = 0, offset_ = 0, format_ = 0, dictAttr8_ = 0, width_ = 0, dictAttr20_ = 0,
          dictAttr24_ = 0, block_ = 0;
};
