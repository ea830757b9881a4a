#pragma once
// The driver's two dialogs live in a companion module, libtarnodbcui.so beside the driver,
// which links Qt; the driver loads it only when a caller passes a window (on Linux a
// QWidget* of a Qt application running in the calling process).
#include <string>

#include "tarnodbcui.h"

namespace tarnodbc {

// The module's entry points, or nullptr (with why) when it cannot be loaded.
const TARNODBCUI_ENTRY* DialogModule(std::string* why);

}  // namespace tarnodbc
