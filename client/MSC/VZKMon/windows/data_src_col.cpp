#include "vzkmon/data_src_col.h"

#include <array>

VZK_IMPLEMENT_SERIAL(CTarnDataSrcCol, Object, 0)

CTarnDataSrcCol::CTarnDataSrcCol(const std::string& name, const std::string& label, long type, long size, long offset,
                                 long format, long dictAttr8, long width, long dictAttr20, long dictAttr24, long block)
    : name_(name),
      label_(label),
      type_(static_cast<int32_t>(type)),
      size_(static_cast<int32_t>(size)),
      offset_(static_cast<int32_t>(offset)),
      format_(static_cast<int32_t>(format)),
      dictAttr8_(static_cast<int32_t>(dictAttr8)),
      width_(static_cast<int32_t>(width)),
      dictAttr20_(static_cast<int32_t>(dictAttr20)),
      dictAttr24_(static_cast<int32_t>(dictAttr24)),
      block_(static_cast<int32_t>(block)) {}

void CTarnDataSrcCol::Serialize(vzk::ui::Archive& ar) {
  std::array<int32_t*, 9> longs = {&type_, &size_, &offset_, &format_, &dictAttr8_, &width_, &dictAttr20_, &dictAttr24_, &block_};
  if (ar.IsStoring()) {
    ar.WriteString(name_);
    ar.WriteString(label_);
    for (int32_t* v : longs) ar.WriteInt32(*v);
    return;
  }
  std::string name, label;
  std::array<int32_t, 9> read{};
  ar.ReadString(name);
  ar.ReadString(label);
  for (int32_t& v : read) ar.ReadInt32(v);
  if (!ar.ok()) return;
  name_ = std::move(name);
  label_ = std::move(label);
  for (size_t i = 0; i < longs.size(); ++i) *longs[i] = read[i];
}
