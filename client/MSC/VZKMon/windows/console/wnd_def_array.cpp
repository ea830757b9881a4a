/*
 * Finds the windows of an entity's type that belong to a class, loads a definition for each and
 * shows their names in a list box. Load builds on ListWindowNames but keeps only the windows whose
 * definition loads, so it can return fewer than were listed.
 */
#include "vzkmon/wnd_def_array.h"

#include <QListWidget>
#include <algorithm>

#include "vzkmon/cfg_read.h"
#include "vzkmon/program_path.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCWndDefArray, Object)

int CTarnCWndDefArray::ListWindowNames(std::vector<std::string>& names, const std::string& cfgFile,
                                       const CTarnCEntity& entity, const std::string& wantedClass) {
  vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
  if (!db.ok()) return 0;
  std::vector<std::string> windows, listed;
  const std::string type = "Windows/" + entity.GetType();
  if (!vzkmon_cfg::ReadNames(db.get(), type, T_ANY, &windows)) return 0;
  for (const std::string& w : windows) {
    std::string cls;
    const long rc = vzkmon_cfg::ReadText(db.get(), type + "/" + w, "Class", 254, &cls);
    if (rc < 0 && rc != -3 && rc != -8) return 0;
    if (rc == -3) cls = "PRIMARY";
    // The wanted class must come in capitals, as only the stored one is converted.
    if (wantedClass != "ALL" && CTarnUpper(cls) != wantedClass) continue;
    if (std::find(listed.begin(), listed.end(), w) == listed.end()) listed.push_back(w);
  }
  // The caller's list is touched only here, so a read error halfway adds nothing to it.
  names.insert(names.end(), listed.begin(), listed.end());
  return static_cast<int>(listed.size());
}

int CTarnCWndDefArray::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& wantedClass) {
  RemoveAll();
  if (wantedClass != "PRIMARY" && wantedClass != "DETAIL" && wantedClass != "GRAPH" && wantedClass != "ALL") return 0;
  std::vector<std::string> names;
  ListWindowNames(names, cfgFile, entity, wantedClass);
  for (const std::string& name : names) {
    auto def = std::make_unique<CTarnCWndDef>();
    // A window that fails to load is skipped and the rest go on.
    if (def->Load(cfgFile, entity, name)) Add(std::move(def));
  }
  return GetSize();
}

int CTarnCWndDefArray::FillListBox(QListWidget* listBox) const {
  if (listBox == nullptr) return 0;
  listBox->clear();
  int n = 0;
  for (int i = 0; i < GetSize(); ++i) {
    const CTarnCWndDef* d = GetAt(i);
    // An empty entry still gets a row, which keeps row numbers equal to array indexes.
    listBox->addItem(QString::fromStdString(d != nullptr ? d->GetName() : std::string()));
    ++n;
  }
  return n;
}
