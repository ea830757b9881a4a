// The form control's module: its control and property page classes by class id, the
// registration entry points, and the base library's thread layer started while the module
// is loaded.
#include "tarnctl/ctl_ids.h"
#include "tarnform_ctrl.h"
#include "tarnform_ppg.h"
#include "tsl/threads.h"
#include "vzk/ole/module.h"

namespace {

// The module's copy of the base library needs its locks before anything of it runs.
struct ThreadLayer {
  ThreadLayer() { TSL_InitThreads(); }
  ~ThreadLayer() { TSL_TermThreads(); }
} g_threadLayer;

vzk::ole::Control* MakeControl() { return new CTARNFormCtrl; }
vzk::ole::ControlPage* MakePage() { return new CTARNFormPropPage; }

const tarnctl::CtlIdentity& kForm = tarnctl::CtlIdentityOf(tarnctl::CtlKind::kForm);
const tarnctl::CtlPageIdentity& OwnPage() {
  for (const tarnctl::CtlPageIdentity& p : tarnctl::CtlPageTable())
    if (p.kind == tarnctl::CtlKind::kForm && p.listed == 0) return p;
  return tarnctl::CtlPageTable().back();
}
const tarnctl::CtlPageIdentity& kPage = OwnPage();

const VzkOleClass kClasses[] = {
    {kForm.classId, kForm.progId, kForm.typeName, kVzkOleControl, &MakeControl, nullptr},
    {kPage.classId, kPage.progId, "TARN Form Property Page", kVzkOlePropertyPage, nullptr, &MakePage},
};

int32_t Register();
int32_t Unregister();

const VzkOleModule kModule = {kVzkOleAbiVersion, "tarnform", 2, kClasses, &Register, &Unregister};

int32_t Register() { return vzk::ole::RegisterModuleClasses(kModule); }
int32_t Unregister() { return vzk::ole::UnregisterModuleClasses(kModule); }

}  // namespace

VZKOLE_EXPORT_MODULE(kModule)
