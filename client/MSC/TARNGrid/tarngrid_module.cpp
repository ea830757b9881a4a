// The grid control's module: its control, "General", sort and post-filter page classes by class id, the
// registration entry points, and the base library's thread layer started while the module
// is loaded.
#include "tarnctl/ctl_ids.h"
#include "tarngrid_ctrl.h"
#include "tarngrid_filter_ppg.h"
#include "tarngrid_ppg.h"
#include "tarngrid_sort_ppg.h"
#include "tsl/threads.h"
#include "vzk/ole/module.h"
#include "vzkmon/dib_surface.h"

namespace {

// The module's copy of the base library needs its locks before anything of it runs.
struct ThreadLayer {
  ThreadLayer() {
    TSL_InitThreads();
    LoadDrawDibLibrary();
  }
  ~ThreadLayer() { TSL_TermThreads(); }
} g_threadLayer;

vzk::ole::Control* MakeControl() { return new CTarngridCtrl; }
vzk::ole::ControlPage* MakePage() { return new CTarngridPropPage; }
vzk::ole::ControlPage* MakeSortPage() { return new CSortPropPage; }
vzk::ole::ControlPage* MakeFilterPage() { return new CPostFilterPropPage; }

const tarnctl::CtlIdentity& kGrid = tarnctl::CtlIdentityOf(tarnctl::CtlKind::kGrid);
const tarnctl::CtlPageIdentity& GridPage(int listed) {
  for (const tarnctl::CtlPageIdentity& p : tarnctl::CtlPageTable())
    if (p.kind == tarnctl::CtlKind::kGrid && p.listed == listed) return p;
  return tarnctl::CtlPageTable().back();
}
const tarnctl::CtlPageIdentity& kPage = GridPage(0);
const tarnctl::CtlPageIdentity& kSortPage = GridPage(1);
const tarnctl::CtlPageIdentity& kFilterPage = GridPage(2);

const VzkOleClass kClasses[] = {
    {kGrid.classId, kGrid.progId, kGrid.typeName, kVzkOleControl, &MakeControl, nullptr},
    {kPage.classId, kPage.progId, "Grid Property Page", kVzkOlePropertyPage, nullptr, &MakePage},
    {kSortPage.classId, kSortPage.progId, "Grid Sort Property Page", kVzkOlePropertyPage, nullptr, &MakeSortPage},
    {kFilterPage.classId, kFilterPage.progId, "Grid Post Filter Property Page", kVzkOlePropertyPage, nullptr,
     &MakeFilterPage},
};

int32_t Register();
int32_t Unregister();

const VzkOleModule kModule = {kVzkOleAbiVersion, "tarngrid", 4, kClasses, &Register, &Unregister};

int32_t Register() { return vzk::ole::RegisterModuleClasses(kModule); }
int32_t Unregister() { return vzk::ole::UnregisterModuleClasses(kModule); }

}  // namespace

VZKOLE_EXPORT_MODULE(kModule)
