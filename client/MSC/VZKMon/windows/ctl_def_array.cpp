#include "vzkmon/ctl_def_array.h"

#include "metric_list.h"
#include "vzkmon/ctl_def_edit.h"
#include "vzkmon/ctl_def_form.h"
#include "vzkmon/ctl_def_graph.h"
#include "vzkmon/ctl_def_grid.h"
#include "vzkmon/ctl_def_tree.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCCtlDefArray, Object)

namespace {

// The typed definition of a kind, loaded; nullptr for another kind or a failed load.
std::unique_ptr<CTarnCCtlDef> LoadTyped(const std::string& kind, const std::string& cfgFile, const CTarnCEntity& entity,
                                        const std::string& window, const std::string& version,
                                        const std::string& control) {
  const auto load = [&](auto def) -> std::unique_ptr<CTarnCCtlDef> {
    if (!def->Load(cfgFile, entity, window, version, control)) return nullptr;
    return def;
  };
  if (kind == "GRID") return load(std::make_unique<CTarnCCtlDefGrid>());
  if (kind == "TREE") return load(std::make_unique<CTarnCCtlDefTree>());
  if (kind == "FORM") return load(std::make_unique<CTarnCCtlDefForm>());
  if (kind == "EDIT") return load(std::make_unique<CTarnCCtlDefEdit>());
  if (kind == "GRAPH") {
    auto graph = std::make_unique<CTarnCCtlDefGraph>();
    if (!graph->Load(cfgFile, entity, window, version, control, nullptr)) return nullptr;
    return graph;
  }
  return nullptr;
}

}  // namespace

int CTarnCCtlDefArray::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                            const std::string& version, long commonOnly) {
  RemoveAll();
  const std::string listPath = CTarnVersionPath(entity, window, version) + "/Controls";
  vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
  if (!db.ok()) return 0;
  std::vector<std::string> names;
  if (!vzkmon_cfg::ReadNames(db.get(), listPath, T_ANY, &names) || names.empty()) return 0;
  SetSize(static_cast<int>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    std::unique_ptr<CTarnCCtlDef> def;
    if (commonOnly) {
      def = std::make_unique<CTarnCCtlDef>();
      if (!def->Load(cfgFile, entity, window, version, names[i], 1)) return 0;
    } else {
      std::string type;
      const long rc = vzkmon_cfg::ReadText(db.get(), listPath + "/" + names[i], "Type", 254, &type);
      if (vzkmon_def::IsReadError(rc) || rc == -3) return 0;
      def = LoadTyped(CTarnUpper(type), cfgFile, entity, window, version, names[i]);
      if (def == nullptr) return 0;
    }
    SetAtGrow(static_cast<int>(i), std::move(def));
  }
  return static_cast<int>(names.size());
}
