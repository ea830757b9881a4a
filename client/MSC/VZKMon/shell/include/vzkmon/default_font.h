#pragma once
// The console's default font for the monitor windows, kept under Options/Font of the
// console's configuration database; the display controls read the same entries.
#include <cstdint>
#include <string>

#include "vzk/ui/archive.h"
#include "vzk/ui/common_dialogs.h"
#include "vzk/ui/notifier.h"
#include "vzk/ui/runtime_class.h"

class CTarnCDefaultFont : public vzk::ui::Object {
  VZK_DECLARE_DYNAMIC(CTarnCDefaultFont)

 public:
  static constexpr const char* kDefaultConfigFile = "..\\cfg\\vzkccom.cfg";
  static constexpr const char* kParentKey = "Options";
  static constexpr const char* kKey = "Font";

  // The console's database ("..\cfg\vzkccom.cfg" of the program's folder).
  CTarnCDefaultFont();
  // Another database (a path of the program's folder when relative).
  explicit CTarnCDefaultFont(const std::string& configFile);

  // Nothing is archived.
  void Serialize(vzk::ui::Archive&) override {}

  // Reads the seven entries in order, stopping at the first one missing; the loaded flag
  // (set only when all seven were read).
  int Load();
  // Clears the loaded flag and deletes Options/Font; 1, or 0 when the file cannot be opened.
  int Reset();
  // Lets the user choose the font in the font dialog and saves it, or resets it when the
  // chosen face is empty. 1 on success or cancel, 0 on failure (the reason shown).
  int ChooseDefaultFont(vzk::ui::CommonDialogs& dialogs, vzk::ui::Notifier& notifier);
  // The same with the program's font dialog and notifier (callers link vzkui).
  int ChooseDefaultFont() { return ChooseDefaultFont(vzk::ui::GetCommonDialogs(), vzk::ui::GetNotifier()); }

  int32_t IsLoaded() const { return loaded_; }
  std::string GetFaceName() const { return faceName_; }
  int32_t GetHeight() const { return height_; }
  int32_t GetWeight() const { return weight_; }
  int32_t GetItalic() const { return italic_; }
  uint8_t GetStrikeout() const { return strikeout_; }
  uint8_t GetUnderline() const { return underline_; }
  int32_t GetPointSize() const { return pointSize_; }
  std::string GetConfigFile() const { return configFile_; }

 private:
  std::string configFile_;
  std::string parentKey_ = kParentKey;
  std::string key_ = kKey;
  std::string faceName_;
  int32_t height_ = 0;
  int32_t weight_ = 0;
  int32_t italic_ = 0;
  uint8_t strikeout_ = 0;
  uint8_t underline_ = 0;
  int32_t pointSize_ = 0;
  int32_t loaded_ = 0;
};
