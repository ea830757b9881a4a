// The tree control's module: its control and "Colors" page classes by class id, the
// registration entry points, and the base library's thread layer started while the module
// is loaded.
#include "tarnctl/ctl_ids.h"
#include "tarntree_ctrl.h"
#include "tarntree_ppg.h"
#include "tsl/threads.h"
#include "vzk/ole/module.h"

namespace {

// The module's copy of the base library needs its locks before anything of it runs.
struct ThreadLayer {
  ThreadLayer() { TSL_InitThreads(); }
  ~ThreadLayer() { TSL_TermThreads(); }
} g_threadLayer;

vzk::ole::Control* MakeControl() { return new CTARNTreeCtrl; }
vzk::ole::ControlPage* MakePage() { return new CTARNTreePropPage; }

const tarnctl::CtlIdentity& kTree = tarnctl::CtlIdentityOf(tarnctl::CtlKind::kTree);
const tarnctl::CtlPageIdentity& ColorsPage() {
  for (const tarnctl::CtlPageIdentity& p : tarnctl::CtlPageTable())
    if (p.kind == tarnctl::CtlKind::kTree && p.progId[0] != '\0') return p;
  return tarnctl::CtlPageTable().back();
}
const tarnctl::CtlPageIdentity& kPage = ColorsPage();

const VzkOleClass kClasses[] = {
    {kTree.classId, kTree.progId, kTree.typeName, kVzkOleControl, &MakeControl, nullptr},
    {kPage.classId, kPage.progId, "TARN Tree Property Page", kVzkOlePropertyPage, nullptr, &MakePage},
};

int32_t Register();
int32_t Unregister();

const VzkOleModule kModule = {kVzkOleAbiVersion, "tarntree", 2, kClasses, &Register, &Unregister};

int32_t Register() { return vzk::ole::RegisterModuleClasses(kModule); }
int32_t Unregister() { return vzk::ole::UnregisterModuleClasses(kModule); }

}  // namespace

VZKOLE_EXPORT_MODULE(kModule)
