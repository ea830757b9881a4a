/*
 * Builds a fixed table of ambient properties, each with an id, a name and a value, and looks them
 * up by either key. Init empties the table, derives the fonts from the default font and then fills
 * the rows, so lookups see what the last Init stored. CopyAmbientValue passes a value on to a
 * caller.
 */
#include "vzkmon/ambient_props.h"

#include "vzk/ole/dispatch.h"
#include "vzk/ui/colors.h"

namespace {
using vzk::ole::Variant;

// The user's default locale, as a locale identifier.
constexpr int32_t kLocaleUserDefault = 0x0400;

int32_t SysColorRef(vzk::ui::SysColor which) {
  return static_cast<int32_t>(vzk::ui::RefFromColor(vzk::ui::SystemColor(which)));
}
}  // namespace

// The count has to return to 0 because Init appends from there.
void CTarnAmbientTable::Clear() {
  for (auto& e : entries_) e = CTarnAmbientEntry();
  count_ = 0;
  for (auto& f : fonts_) f.reset();
}

// With no font, or one that isn't loaded, the descriptor keeps its own defaults.
void CTarnAmbientTable::Init(const CTarnCDefaultFont* font) {
  Clear();
  vzk::ole::FontDesc desc;  // Arial, 8 points, 400
  if (font != nullptr && font->IsLoaded()) {
    desc.face = font->GetFaceName();
    // Widened to 64 bits before the multiplication, so scaling the points can't overflow 32 bits.
    desc.size = static_cast<int64_t>(font->GetPointSize()) * vzk::ole::kFontSizeUnit;
    desc.weight = static_cast<int16_t>(font->GetWeight());
    desc.italic = font->GetItalic() != 0;
    desc.underline = font->GetUnderline() != 0;
    desc.strikethrough = font->GetStrikeout() != 0;
  }
  // Font and DataFont take the weight; the headings, keys, labels and time stamps are bold.
  for (int i = 0; i < kFontCount; ++i) {
    vzk::ole::FontDesc d = desc;
    if (i != 0 && i != 2) d.weight = 700;
    fonts_[static_cast<size_t>(i)] = vzk::ole::FontObject::Create(d);
  }
  // The font indexes used here must agree with the weight rule above: 0 and 2 keep the configured
  // weight, 1, 3, 4 and 5 get 700. System colours are read at this moment, so a later change shows
  // only after another Init.
  const struct {
    int32_t id;
    const char* name;
    Variant value;
  } rows[] = {
      {vzk::ole::kAmbientUserMode, "UserMode", Variant::Bool(true)},
      {vzk::ole::kAmbientUIDead, "UIDead", Variant::Bool(false)},
      {vzk::ole::kAmbientShowHatching, "DisplayHatching", Variant::Bool(false)},
      {vzk::ole::kAmbientShowGrabHandles, "DisplayGrabHandles", Variant::Bool(false)},
      {vzk::ole::kAmbientTextAlign, "TextAlign", Variant::Int16(0)},
      {vzk::ole::kAmbientBackColor, "BackColor", Variant::Int32(SysColorRef(vzk::ui::SysColor::kWindow))},
      {vzk::ole::kAmbientFont, "Font", Variant::Font(fonts_[0])},
      {vzk::ole::kAmbientForeColor, "ForeColor", Variant::Int32(SysColorRef(vzk::ui::SysColor::kWindowText))},
      {vzk::ole::kAmbientScaleUnits, "ScaleUnits", Variant::String("")},
      {vzk::ole::kAmbientDisplayName, "DisplayName", Variant::String("")},
      {vzk::ole::kAmbientLocaleId, "LocaleID", Variant::Int32(kLocaleUserDefault)},
      {vzk::ole::kAmbientMessageReflect, "MessageReflect", Variant::Bool(false)},
      {7, "HeadingFont", Variant::Font(fonts_[1])},
      {8, "DataFont", Variant::Font(fonts_[2])},
      {13, "KeyFont", Variant::Font(fonts_[3])},
      {14, "LabelFont", Variant::Font(fonts_[4])},
      {15, "TimeStampFont", Variant::Font(fonts_[5])},
  };
  // entries_ needs room for each row above, 17 in all; a new row must fit as well.
  for (const auto& r : rows) entries_[static_cast<size_t>(count_++)] = {r.id, r.name, r.value};
}

// A row with an empty value counts as not found. The pointer leads into the table, so the next
// Init or Clear changes what it shows.
const CTarnAmbientEntry* CTarnAmbientTable::FindByID(int32_t id) const {
  for (int i = 0; i < count_; ++i)
    if (entries_[static_cast<size_t>(i)].id == id && !entries_[static_cast<size_t>(i)].value.IsEmpty())
      return &entries_[static_cast<size_t>(i)];
  return nullptr;
}

// The name must match exactly, including case.
const CTarnAmbientEntry* CTarnAmbientTable::FindByName(const std::string& name) const {
  for (int i = 0; i < count_; ++i)
    if (entries_[static_cast<size_t>(i)].name == name && !entries_[static_cast<size_t>(i)].value.IsEmpty())
      return &entries_[static_cast<size_t>(i)];
  return nullptr;
}

void CopyAmbientValue(const Variant& value, Variant* result) {
  // A caller that wants no result may pass null.
  if (result == nullptr) return;
  // A font that has gone hands out a font-typed null; strings and numbers copy.
  if (value.type() == vzk::ole::VarType::kFont && value.AsFont() == nullptr) {
    *result = Variant::Font(nullptr);
    // Leaves early so that the general copy below doesn't replace the typed null.
    return;
  }
  *result = value;
}
