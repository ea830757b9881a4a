// What the library leaves in the user-interface layer, which outlives it, is taken back
// before the library goes: the list view's factory (code of this library) is replaced by
// none when the caller unloads the library. At the process's exit the layer's table goes
// after this, because it was made before the guard below.
#include "migration.h"
#include "module.h"
#include "vzk/ui/dialog_template.h"

namespace tsetup {
namespace {

struct UiLayerGuard {
  ~UiLayerGuard() { vzk::ui::RegisterControlClass(kListViewClass, nullptr); }
};

}  // namespace

void GuardUiLayer() { static UiLayerGuard guard; }

}  // namespace tsetup
