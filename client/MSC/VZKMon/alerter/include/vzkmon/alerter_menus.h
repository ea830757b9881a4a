#pragma once
// The context menus of the alerter's parameter (709), action type (710), template (711),
// event handler (712) and event action (713) nodes: a popup
// "Edit" with "Insert", "Edit" and "Delete". Registered with the program's menu resources.
#include <cstdint>

inline constexpr uint32_t kTarnParameterMenuId = 709;
inline constexpr uint32_t kTarnActionTypeMenuId = 710;
inline constexpr uint32_t kTarnActionDefMenuId = 711;
inline constexpr uint32_t kTarnEventHandlerMenuId = 712;
inline constexpr uint32_t kTarnEventActionMenuId = 713;

void TarnRegisterAlerterMenus();
