#pragma once
// The end-of-label-edit notification of a report-style list: what an in-place cell editor
// sends when editing ends. It goes as a window message (vzk/ui/message.h) kTarnWmNotify to
// the editor's report target, with the editor's control id as wParam and a
// CTarnEndLabelEdit* as lParam (valid during the call). The high word of the record's
// item data names the editor (10075 the unit list, 10076 the value edit); the unit list puts
// the picked position + 1 in the low word.
#include <cstdint>
#include <optional>
#include <string>

class QObject;

inline constexpr uint32_t kTarnWmNotify = 0x004E;
inline constexpr int32_t kTarnLvnEndLabelEdit = -106;
inline constexpr uint32_t kTarnLvifText = 0x1;
inline constexpr uint32_t kTarnLvifParam = 0x4;
inline constexpr int kTarnInPlaceListId = 10075;
inline constexpr int kTarnInPlaceEditId = 10076;

struct CTarnEndLabelEdit {
  QObject* from = nullptr;  // the editor
  int32_t id = 0;           // its control id
  int32_t code = kTarnLvnEndLabelEdit;
  uint32_t mask = 0;
  int32_t item = 0;     // row
  int32_t subItem = 0;  // column
  std::optional<std::string> text;  // none when cancelled
  intptr_t lParam = 0;
};

inline int TarnEndEditorId(const CTarnEndLabelEdit& r) { return static_cast<int>((r.lParam >> 16) & 0xFFFF); }
inline int TarnEndPick(const CTarnEndLabelEdit& r) { return static_cast<int>(r.lParam & 0xFFFF); }
