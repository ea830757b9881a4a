#pragma once
// The program's menu resources: menu tables by resource id, as a Windows program reads the
// menus built into it. A context menu is the first popup of its table. Set by the program
// at start (or by a test).
#include <cstdint>
#include <optional>

#include "vzk/ui/frame.h"

// Sets the table of that id (a menu bar: its items are popups); replaces any before.
void SetMenuResource(uint32_t id, vzk::ui::MenuDef menu);
void RemoveMenuResource(uint32_t id);
void ClearMenuResources();
// The table of that id; nothing when there is none.
std::optional<vzk::ui::MenuDef> LoadMenuResource(uint32_t id);
