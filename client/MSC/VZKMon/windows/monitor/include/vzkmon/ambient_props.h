#pragma once
// The ambient properties a monitor window's controls ask their site for, kept once per
// window: the standard ones (user mode, colours, the font, the locale ...) and the five named
// fonts of the display controls, all fonts made from the console's default font.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "vzk/ole/font_object.h"
#include "vzk/ole/variant.h"
#include "vzkmon/default_font.h"

struct CTarnAmbientEntry {
  int32_t id = 0;
  std::string name;
  vzk::ole::Variant value;  // empty: the entry does not count
};

class CTarnAmbientTable {
 public:
  static constexpr int kMaxEntries = 32;
  // The six fonts, in the order of the table: Font, HeadingFont, DataFont, KeyFont,
  // LabelFont, TimeStampFont.
  static constexpr int kFontCount = 6;

  CTarnAmbientTable() = default;
  ~CTarnAmbientTable() { Clear(); }
  CTarnAmbientTable(const CTarnAmbientTable&) = delete;
  CTarnAmbientTable& operator=(const CTarnAmbientTable&) = delete;

  // Fills the table and makes the fonts from the default font (Arial 8 points when it was
  // not read); fonts made before are let go first.
  void Init(const CTarnCDefaultFont* font);
  void Clear();

  // The first entry of that id, or of exactly that name (case counts), with a value; none.
  const CTarnAmbientEntry* FindByID(int32_t id) const;
  const CTarnAmbientEntry* FindByName(const std::string& name) const;

  int Count() const { return count_; }
  const std::shared_ptr<vzk::ole::FontObject>& Font(int i) const { return fonts_[static_cast<size_t>(i)]; }

 private:
  std::array<CTarnAmbientEntry, kMaxEntries> entries_;
  int count_ = 0;
  std::array<std::shared_ptr<vzk::ole::FontObject>, kFontCount> fonts_;
};

// How the site hands a value out: a copy (strings copied, a font shared).
void CopyAmbientValue(const vzk::ole::Variant& value, vzk::ole::Variant* result);
