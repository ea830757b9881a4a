// The edit control's module: its control and property page classes by class id, the
// registration entry points, and the base library's thread layer started while the module
// is loaded.
#include "tarnctl/ctl_ids.h"
#include "tarnedit_ctrl.h"
#include "tarnedit_ppg.h"
#include "tsl/threads.h"
#include "vzk/ole/module.h"

namespace {

// The module's copy of the base library needs its locks before anything of it runs.
struct ThreadLayer {
  ThreadLayer() { TSL_InitThreads(); }
  ~ThreadLayer() { TSL_TermThreads(); }
} g_threadLayer;

vzk::ole::Control* MakeControl() { return new CTarneditCtrl; }
vzk::ole::ControlPage* MakePage() { return new CTarneditPropPage; }

const tarnctl::CtlIdentity& kEdit = tarnctl::CtlIdentityOf(tarnctl::CtlKind::kEdit);
const tarnctl::CtlPageIdentity& EditPage() {
  for (const tarnctl::CtlPageIdentity& p : tarnctl::CtlPageTable())
    if (p.kind == tarnctl::CtlKind::kEdit) return p;
  return tarnctl::CtlPageTable().back();
}
const tarnctl::CtlPageIdentity& kPage = EditPage();

const VzkOleClass kClasses[] = {
    {kEdit.classId, kEdit.progId, kEdit.typeName, kVzkOleControl, &MakeControl, nullptr},
    {kPage.classId, kPage.progId, "Tarnedit Property Page", kVzkOlePropertyPage, nullptr, &MakePage},
};

int32_t Register();
int32_t Unregister();

const VzkOleModule kModule = {kVzkOleAbiVersion, "tarnedit", 2, kClasses, &Register, &Unregister};

int32_t Register() { return vzk::ole::RegisterModuleClasses(kModule); }
int32_t Unregister() { return vzk::ole::UnregisterModuleClasses(kModule); }

}  // namespace

VZKOLE_EXPORT_MODULE(kModule)
