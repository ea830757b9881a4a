#pragma once
// Colours as the settings and controls hand them over: 0x00BBGGRR words. System colours
// come from the application's palette.
#include <QColor>
#include <cstdint>

namespace vzk::ui {

inline QColor ColorFromRef(uint32_t ref) {
  return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF), static_cast<int>((ref >> 16) & 0xFF));
}
inline uint32_t RefFromColor(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 | static_cast<uint32_t>(c.blue()) << 16;
}

enum class SysColor { kWindow, kWindowText, kButtonFace, kButtonText, kHighlight, kHighlightText, kShadow };
QColor SystemColor(SysColor which);

}  // namespace vzk::ui
