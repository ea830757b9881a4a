#pragma once
// FONTSTRUCT: a font of a settings string,
//   {NAME=<face>;SIZELO=<low 32 bits>;SIZEHI=<high 32 bits>;WEIGHT=<w>;ITALIC=<0|n>;
//    UNDERLINE=<0|n>;STRIKETHROUGH=<0|n>}
// with the size in points times 10,000 as a 64-bit integer split in halves (8 points:
// SIZELO 80000, SIZEHI 0).
#include <string>

#include "vzk/ole/font_object.h"

class QWidget;

namespace tarnctl {

// The stock font of the grid, form and tree controls: 8-point Arial of that weight.
inline vzk::ole::FontDesc StockFont(int16_t weight) {
  vzk::ole::FontDesc d;
  d.face = "Arial";
  d.size = 8 * vzk::ole::kFontSizeUnit;
  d.weight = weight;
  return d;
}

// The FONTSTRUCT of font; false, nothing written, without an out text or a font.
bool GetFontStruct(const vzk::ole::FontObject* font, std::string* out);

// Parses text (the pairs, without the outer braces) and sets the font's name, size, weight,
// italic, underline and strikethrough in this order. False after a message box: the text is
// no parameter list, one of the seven keys is missing, or the font refused a value (the ones
// set before it stay set).
bool SetFontStruct(vzk::ole::FontObject* font, const std::string& text, QWidget* owner);

}  // namespace tarnctl
