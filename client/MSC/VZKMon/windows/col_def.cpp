/*
 * Loads and serializes what CSTYLE and BARGRAPH columns have in common, such as width, format
 * type, alignment and borders. Load reads the database into locals preset with defaults, then
 * hands them to the setters, which check the alignment and style names. The derived classes call
 * it before they read their own parts.
 */
#include "vzkmon/col_def.h"

#include "metric_list.h"

VZK_IMPLEMENT_SERIAL(CTarnCColDef, Object, 0)

std::string CTarnColumnPath(const CTarnCEntity& entity, const std::string& window, const std::string& version,
                            const std::string& control, const std::string& column) {
  return CTarnControlPath(entity, window, version, control) + "/Columns/" + column;
}

void CTarnCColDef::Serialize(vzk::ui::Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(id_);
    ar.WriteInt32(width_);
    ar.WriteString(formatType_);
  } else {
    std::string id, formatType;
    int32_t width = 0;
    ar.ReadString(id);
    ar.ReadInt32(width);
    ar.ReadString(formatType);
    // A failed read leaves these three members as they were and stops before align_ and border_,
    // which must follow in the order they were written.
    if (!ar.ok()) return;
    id_ = std::move(id);
    width_ = width;
    formatType_ = std::move(formatType);
  }
  align_.Serialize(ar);
  border_.Serialize(ar);
}

namespace {

struct SideKeys {
  const char* key;
  const char* rightBottomInGrid;  // nullptr: "WHITE" in grids and forms alike
};
// Entries stand in the order of the border's side indexes, since Load uses one counter for both.
constexpr SideKeys kSides[CTarnBorder::kSides] = {
    {"/Border/Outline", nullptr}, {"/Border/Left", nullptr}, {"/Border/Right", "LTGRAY"},
    {"/Border/Top", nullptr},     {"/Border/Bottom", "LTGRAY"}};

}  // namespace

int CTarnCColDef::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                       const std::string& version, const std::string& control, const std::string& column, long form) {
  using vzkmon_def::IsReadError;
  const std::string path = CTarnColumnPath(entity, window, version, control, column);
  int32_t width = 100, wrap = 0, required = 0;
  std::string formatType = "CSTYLE";
  std::string align[3] = {"LEFT", "CENTER", "LEFTRIGHT"};
  std::string style[CTarnBorder::kSides], color[CTarnBorder::kSides];
  bool automatic = true;
  {
    vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
    if (!db.ok()) return 0;
    const auto text = [&](const std::string& at, const char* name, std::string* out) {
      // The default is saved because *out is also the target of the read; an absent key (-3)
      // brings it back. Upper-casing lets "left" in the database match the case-sensitive name
      // tables.
      const std::string fallback = *out;
      const long rc = vzkmon_cfg::ReadText(db.get(), at, name, 254, out);
      if (rc == -3) *out = fallback;
      *out = CTarnUpper(*out);
      return rc;
    };
    if (IsReadError(vzkmon_cfg::ReadLong(db.get(), path, "Width", &width))) return 0;
    if (IsReadError(text(path, "FormatType", &formatType))) return 0;
    const char* alignKeys[] = {"Horizontal", "Vertical", "Orientation"};
    for (int i = 0; i < 3; ++i) {
      const long rc = text(path + "/Alignment", alignKeys[i], &align[i]);
      if (IsReadError(rc)) return 0;
      // A key that is present turns automatic off even if it repeats the default; a CSTYLE bind
      // then leaves the horizontal alignment as loaded.
      if (rc != -3) automatic = false;
    }
    const long rc = vzkmon_cfg::ReadLong(db.get(), path + "/Alignment", "WrapText", &wrap);
    if (IsReadError(rc)) return 0;
    if (rc != -3) automatic = false;
    for (int s = 0; s < CTarnBorder::kSides; ++s) {
      style[s] = "SOLID_1";
      // Right and Bottom default to LTGRAY in a grid and BLACK in a form; the other sides are
      // WHITE in both.
      color[s] = kSides[s].rightBottomInGrid == nullptr ? "WHITE" : form ? "BLACK" : kSides[s].rightBottomInGrid;
      if (IsReadError(text(path + kSides[s].key, "Style", &style[s]))) return 0;
      if (IsReadError(text(path + kSides[s].key, "Color", &color[s]))) return 0;
    }
    if (IsReadError(vzkmon_cfg::ReadLong(db.get(), path, "Required", &required))) return 0;
  }
  SetID(column);
  SetWidth(width);
  SetFormatType(formatType);
  // Names are checked after id, width and format type are set, so a 0 from here on leaves a partly
  // filled column, which CTarnCColDefArray::Load drops.
  if (!align_.SetHorizontalName(align[0]) || !align_.SetVerticalName(align[1]) || !align_.SetDirectionName(align[2]))
    return 0;
  align_.SetWrapText(wrap);
  align_.SetAutomatic(automatic ? 1 : 0);
  for (int s = 0; s < CTarnBorder::kSides; ++s) {
    if (!border_.SetStyleName(s, style[s])) return 0;
    border_.SetColorName(s, color[s]);
  }
  SetRequired(required);
  return 1;
}
