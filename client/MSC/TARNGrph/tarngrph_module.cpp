// The graph control's module: its control class by class id, the registration entry points,
// and the base library's thread layer started while the module is loaded. The graph's
// property pages come with its drawing.
#include "tarnctl/ctl_ids.h"
#include "tarngrph_ctrl.h"
#include "tsl/threads.h"
#include "vzk/ole/module.h"

namespace {

// The module's copy of the base library needs its locks before anything of it runs.
struct ThreadLayer {
  ThreadLayer() { TSL_InitThreads(); }
  ~ThreadLayer() { TSL_TermThreads(); }
} g_threadLayer;

vzk::ole::Control* MakeControl() { return new CTARNGrphCtrl; }

const tarnctl::CtlIdentity& kGraph = tarnctl::CtlIdentityOf(tarnctl::CtlKind::kGraph);

const VzkOleClass kClasses[] = {
    {kGraph.classId, kGraph.progId, kGraph.typeName, kVzkOleControl, &MakeControl, nullptr},
};

int32_t Register();
int32_t Unregister();

const VzkOleModule kModule = {kVzkOleAbiVersion, "tarngrph", 1, kClasses, &Register, &Unregister};

int32_t Register() { return vzk::ole::RegisterModuleClasses(kModule); }
int32_t Unregister() { return vzk::ole::UnregisterModuleClasses(kModule); }

}  // namespace

VZKOLE_EXPORT_MODULE(kModule)
