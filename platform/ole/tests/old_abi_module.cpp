// A module built for another interface version of the control layer.
#include "vzk/ole/module.h"

namespace {
const VzkOleModule kModule = {kVzkOleAbiVersion + 6, "old", 0, nullptr, nullptr, nullptr};
}

VZKOLE_EXPORT_MODULE(kModule)
