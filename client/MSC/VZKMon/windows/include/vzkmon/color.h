#pragma once
// A colour of a window definition: one of sixteen named codes and its RGB value (0x00BBGGRR),
// with the look-ups between names, codes and RGB values, and the names of the fill patterns.
#include <cstddef>
#include <cstdint>
#include <string>

#include "vzk/ui/archive.h"
#include "vzk/ui/runtime_class.h"

using COLORREF = uint32_t;

class CTarnCColor : public vzk::ui::Object {
  VZK_DECLARE_DYNCREATE(CTarnCColor)

 public:
  CTarnCColor() = default;
  CTarnCColor(const CTarnCColor&) = default;
  CTarnCColor& operator=(const CTarnCColor&) = default;

  // The RGB value, then the code, each as 32 bits.
  void Serialize(vzk::ui::Archive& ar) override;

  // Stores the code and its RGB value; a code outside the table keeps RGB 0.
  void SetColor(long code);
  COLORREF GetRGB() const { return rgb_; }
  long GetCode() const { return code_; }

  // The RGB value of a code (0 for any other code).
  static COLORREF CodeToRGB(long code);
  // The code of a name, any case; 0 ("BLACK") for any other name.
  static long NameToCode(const std::string& name);
  // 1 after copying the name (with its zero byte) into buffer. 0 with nothing written when
  // the buffer is null or holds 10 bytes or fewer; 0 with an empty text for an unknown code.
  static int CodeToName(long code, char* buffer, size_t size);
  // The pattern code of a name, any case; 0 ("SOLID") for any other name.
  static long PatternNameToCode(const std::string& name);
  // As CodeToName, for the eight patterns; the buffer must hold more than 14 bytes.
  static int PatternCodeToName(long code, char* buffer, size_t size);

 private:
  COLORREF rgb_ = 0;
  int32_t code_ = 0;
};

// Colour codes the definitions name as defaults.
inline constexpr long kTarnColorBlack = 0;
inline constexpr long kTarnColorLtBlue = 1;
inline constexpr long kTarnColorLtYellow = 6;
inline constexpr long kTarnColorWhite = 7;
inline constexpr long kTarnColorLtGray = 15;
