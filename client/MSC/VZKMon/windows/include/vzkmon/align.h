#pragma once
// The alignment of a cell: horizontal and vertical placement, text direction, wrapping, and
// whether the definition left the horizontal alignment to the value type (Automatic).
#include <cstdint>
#include <string>

#include "vzk/ui/archive.h"
#include "vzk/ui/runtime_class.h"

enum : int16_t { kTarnAlignLeft = 0, kTarnAlignCenter = 1, kTarnAlignRight = 2 };
enum : int16_t { kTarnVAlignTop = 0, kTarnVAlignCenter = 1, kTarnVAlignBottom = 2 };
enum : int16_t { kTarnDirLeftRight = 0, kTarnDirTopBottom = 1, kTarnDirLBottomTop = 2, kTarnDirRBottomTop = 3 };

class CTarnAlign : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnAlign)

 public:
  CTarnAlign() = default;
  CTarnAlign(const CTarnAlign&) = default;
  CTarnAlign& operator=(const CTarnAlign&) = default;

  // Writes and reads nothing.
  void Serialize(vzk::ui::Archive&) override {}

  // Store the value unchecked; 1.
  int SetHorizontal(int16_t code);
  int SetVertical(int16_t code);
  int SetDirection(int16_t code);
  int SetWrapText(long flag);
  int SetAutomatic(long flag);
  // 1 after storing the code of an exactly matching name ("RIGHT", "BOTTOM", "TOPBOTTOM");
  // 0, the value unchanged, for any other name.
  int SetHorizontalName(const std::string& name);
  int SetVerticalName(const std::string& name);
  int SetDirectionName(const std::string& name);

  int16_t GetHorizontal() const { return horizontal_; }
  int16_t GetVertical() const { return vertical_; }
  int16_t GetDirection() const { return direction_; }
  long GetWrapText() const { return wrapText_; }
  long GetAutomatic() const { return automatic_; }

 private:
  int16_t horizontal_ = kTarnAlignLeft;
  int16_t vertical_ = kTarnVAlignCenter;
  int16_t direction_ = kTarnDirLeftRight;
  int32_t wrapText_ = 0;
  int32_t automatic_ = 1;
};
