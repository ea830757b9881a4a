#pragma once
// The window classes of the wizard's tables: page label, transparent bitmap, entity-name
// edit, IP address control and the progress bar.
#include "vzk/ui/dialog_template.h"

namespace dbfinder {

inline constexpr const char* kProgressClass = "msctls_progress32";

// Registers them; any number of calls.
void RegisterControls();

vzk::ui::ControlDef ProgressBar(int id, int x, int y, int cx, int cy, uint32_t style = 0);

}  // namespace dbfinder
