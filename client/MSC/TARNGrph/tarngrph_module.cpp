// The graph control's module: its control class and its three property pages by class id,
// the registration entry points, and the base library's thread layer started while the
// module is loaded.
#include <iterator>
#include <string>

#include "tarnctl/ctl_ids.h"
#include "graph_pages.h"
#include "style_combos.h"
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

// The Color / Style page's lists are window classes of its table.
template <class Page>
vzk::ole::ControlPage* MakePage() {
  static const bool registered = (RegisterStyleCombos(), true);
  (void)registered;
  return new Page;
}

const tarnctl::CtlIdentity& kGraph = tarnctl::CtlIdentityOf(tarnctl::CtlKind::kGraph);

const tarnctl::CtlPageIdentity& PageOf(const char* className) {
  for (const tarnctl::CtlPageIdentity& p : tarnctl::CtlPageTable())
    if (p.kind == tarnctl::CtlKind::kGraph && std::string(p.className) == className) return p;
  return tarnctl::CtlPageTable().front();
}

const tarnctl::CtlPageIdentity& kScalePage = PageOf("CTARNGrphPropPage");
const tarnctl::CtlPageIdentity& kStylePage = PageOf("CTARNStylePropPage");
const tarnctl::CtlPageIdentity& kIntervalPage = PageOf("CIntervalPropPage");

const VzkOleClass kClasses[] = {
    {kGraph.classId, kGraph.progId, kGraph.typeName, kVzkOleControl, &MakeControl, nullptr},
    {kScalePage.classId, kScalePage.progId, "Property Page (General)", kVzkOlePropertyPage, nullptr,
     &MakePage<CTARNGrphPropPage>},
    {kStylePage.classId, kStylePage.progId, "Property Page (Color / Style)", kVzkOlePropertyPage, nullptr,
     &MakePage<CTARNStylePropPage>},
    {kIntervalPage.classId, kIntervalPage.progId, "Property Page (Interval)", kVzkOlePropertyPage, nullptr,
     &MakePage<CIntervalPropPage>},
};

int32_t Register();
int32_t Unregister();

const VzkOleModule kModule = {kVzkOleAbiVersion, "tarngrph", static_cast<uint32_t>(std::size(kClasses)), kClasses,
                               &Register, &Unregister};

int32_t Register() { return vzk::ole::RegisterModuleClasses(kModule); }
int32_t Unregister() { return vzk::ole::UnregisterModuleClasses(kModule); }

}  // namespace

VZKOLE_EXPORT_MODULE(kModule)
