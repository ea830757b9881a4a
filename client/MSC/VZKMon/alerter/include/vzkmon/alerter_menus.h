#pragma once
// The context menus of the alerter's parameter (709) and action type (710) nodes: a popup
// "Edit" with "Insert", "Edit" and "Delete". Registered with the program's menu resources.
#include <cstdint>

inline constexpr uint32_t kTarnParameterMenuId = 709;
inline constexpr uint32_t kTarnActionTypeMenuId = 710;

void TarnRegisterAlerterMenus();
