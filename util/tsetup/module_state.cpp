#include "module_state.h"

#include "bounded_text.h"

namespace tsetup {

ModuleState& State() {
  static ModuleState state;
  return state;
}

void RememberPath(const char* cfg) { CopyBounded(State().cfgPath, sizeof State().cfgPath, cfg); }

}  // namespace tsetup
