#include "vzkmon/version_info.h"

#include <memory>

#include "vzkmon/cfg_read.h"
#include "vzkmon/entity.h"
#include "vzkmon/program_path.h"

VZK_IMPLEMENT_DYNCREATE(CTarnCVersionInfo, Object)

namespace {

constexpr long kTextMax = 255;

}  // namespace

void CTarnCVersionInfo::Serialize(vzk::ui::Archive& ar) {
  if (ar.IsStoring()) {
    for (const std::string* s : {&product_, &version_, &company_, &description_}) ar.WriteString(*s);
    return;
  }
  std::string texts[4];
  for (std::string& s : texts) ar.ReadString(s);
  if (!ar.ok()) return;
  product_ = std::move(texts[0]);
  version_ = std::move(texts[1]);
  company_ = std::move(texts[2]);
  description_ = std::move(texts[3]);
}

int CTarnCVersionInfo::SetProduct(const std::string& text) {
  product_ = text;
  return 1;
}
int CTarnCVersionInfo::SetVersion(const std::string& text) {
  version_ = text;
  return 1;
}
int CTarnCVersionInfo::SetCompany(const std::string& text) {
  company_ = text;
  return 1;
}
int CTarnCVersionInfo::SetDescription(const std::string& text) {
  description_ = text;
  return 1;
}

int CTarnCVersionInfo::Load(const std::string& configFile) {
  vzkmon_cfg::OpenCfg cfg(CTarnResolvePath(configFile), 0);
  if (!cfg.ok()) return 0;
  std::string product, version, company, description;
  if (vzkmon_cfg::ReadText(cfg.get(), kKey, "Product", kTextMax, &product) < 0) return 0;
  if (vzkmon_cfg::ReadText(cfg.get(), kKey, "Version", kTextMax, &version) < 0) return 0;
  for (auto [name, out] : {std::pair{"Company", &company}, std::pair{"Description", &description}}) {
    const long rc = vzkmon_cfg::ReadText(cfg.get(), kKey, name, kTextMax, out);
    if (rc < 0 && rc != -3) return 0;
  }
  SetProduct(product);
  SetVersion(version);
  SetCompany(company);
  SetDescription(description);
  return 1;
}

int CTarnCVersionInfoArray::Load(const std::string& consoleConfigFile, const std::optional<std::string>& product,
                                 const std::optional<std::string>& version,
                                 const std::optional<std::string>& company,
                                 const std::optional<std::string>& description) {
  RemoveAll();
  if (product) {
    auto own = std::make_unique<CTarnCVersionInfo>();
    own->SetProduct(*product);
    if (version) own->SetVersion(*version);
    if (company) own->SetCompany(*company);
    if (description) own->SetDescription(*description);
    Add(std::move(own));
  }
  Add(nullptr);
  const std::string consoleFile = CTarnResolvePath(consoleConfigFile);
  auto console = std::make_unique<CTarnCVersionInfo>();
  if (console->Load(consoleFile) == 0) return 0;
  Add(std::move(console));
  vzkmon_cfg::OpenCfg cfg(consoleFile, 0);
  if (!cfg.ok()) return 0;
  std::vector<std::string> names;
  if (!vzkmon_cfg::ReadNames(cfg.get(), "Modules", T_KEY, &names) || names.empty()) return 0;
  for (const std::string& n : names) {
    const std::string name = CTarnUpper(n);
    if (name == "ALERTER") continue;
    std::string file;
    if (vzkmon_cfg::ReadText(cfg.get(), "Modules/" + name, "ConfigurationFile", kTextMax, &file) < 0) return 0;
    auto module = std::make_unique<CTarnCVersionInfo>();
    if (module->Load(file) == 0) return 0;
    Add(std::move(module));
  }
  return static_cast<int>(names.size());
}
