#pragma once
// Command and bar ids that the layer itself acts on. Button ids OK (1), Cancel (2), Yes (6)
// and No (7) are the answers of notifier.h.
#include <cstdint>

namespace vzk::ui {

inline constexpr uint32_t kCmdFileNew = 57600;
inline constexpr uint32_t kCmdFileOpen = 57601;
inline constexpr uint32_t kCmdWindowArrange = 57649;
inline constexpr uint32_t kCmdWindowCascade = 57650;
inline constexpr uint32_t kCmdWindowTileHorizontal = 57651;
inline constexpr uint32_t kCmdWindowTileVertical = 57652;
inline constexpr uint32_t kCmdHelp = 57669;   // a sheet's Help button and F1
inline constexpr uint32_t kCmdApply = 0xEA00;  // a sheet's Apply button (59904)
// A wizard's buttons; Finish is also the result of a wizard that finished.
inline constexpr uint32_t kCmdWizBack = 0x3023;
inline constexpr uint32_t kCmdWizNext = 0x3024;
inline constexpr uint32_t kCmdWizFinish = 0x3025;

inline constexpr uint32_t kBarToolBar = 59392;    // the standard toolbar
inline constexpr uint32_t kBarStatusBar = 59393;  // the status bar

}  // namespace vzk::ui
